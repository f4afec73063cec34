# SPDX-License-Identifier: GPL-3.0-or-later
"""Programs of the kinds a teacher writes, each with a normal form, for
run_leftmost.py: Church arithmetic, booleans, pairs, lists and folds,
recursion through _Y, Scott numerals, large normal forms, terms that need
renaming, shadowing, free variables, and divergent terms that a discarding
function drops.

DEFINITIONS go before every program (after the standard library); a
program is (label, term)."""

DEFINITIONS = r"""
define _fact = _Y (~self n. _iszero n _1 (_mul n (self (_pred n))))
define _fib = _Y (~fib n. _leq n _1 n (_add (fib (_pred n)) (fib (_sub n _2))))
define _gcd = _Y (~gcd a b. _iszero b a (_iszero a b (_leq a b (gcd a (_sub b a)) (gcd (_sub a b) b))))
define _g = _Y (~g a. _eq a _0 _5 (_leq a _1 (g a) (g _0)))
define _sum = _Y (~s n. _iszero n _0 (_add n (s (_pred n))))
define _even = ~n. n _not _true
define _half = _Y (~h n. _leq n _1 _0 (_succ (h (_sub n _2))))
define _ack = ~m. m (~f n. n f (f _1)) _succ
define _twice = ~f x. f (f x)

define _szero = ~z s. z
define _ssucc = ~n z s. s n
define _spred = ~n. n _szero (~p. p)
define _sadd = _Y (~add m n. m n (~p. _ssucc (add p n)))
define _smul = _Y (~mul m n. m _szero (~p. _sadd n (mul p n)))
define _tochurch = _Y (~c n. n _0 (~p. _succ (c p)))
define _toscott = ~n. n _ssucc _szero
define _sisz = ~n. n _true (~p. _false)

define _range = _Y (~r n. _iszero n _nil (_cons n (r (_pred n))))
define _sumlist = ~l. _foldr _add _0 l
define _list3 = _cons _1 (_cons _2 (_cons _3 _nil))
define _filter = ~p l. l (~h r. p h (_cons h r) r) _nil
define _reverse = ~l. l (~h r. _append r (_cons h _nil)) _nil
define _nth = _Y (~nth n l. _iszero n (_head l) (nth (_pred n) (_tail l)))
define _zeros = _Y (~z. _cons _0 z)
define _take = _Y (~take n l. _iszero n _nil (_cons (_head l) (take (_pred n) (_tail l))))

define _swap = ~p. _pair (_snd p) (_fst p)
define _apply = ~f x. f x
define _capture = ~x y. x y
define _shadow = ~x. (~x. x) x
"""

N = ["_0", "_1", "_2", "_3", "_4"]


def _arithmetic():
    for a in N:
        for b in N:
            yield "add %s %s" % (a, b), "_add %s %s" % (a, b)
            yield "mul %s %s" % (a, b), "_mul %s %s" % (a, b)
            yield "sub %s %s" % (a, b), "_sub %s %s" % (a, b)
    for a, b in [("_2", "_0"), ("_2", "_1"), ("_2", "_3"), ("_3", "_2"), ("_2", "_4"), ("_1", "_5"), ("_0", "_2"),
                 ("_4", "_2")]:
        yield "exp %s %s" % (a, b), "_exp %s %s" % (a, b)
    for n in N + ["_5", "_7", "_10"]:
        yield "pred " + n, "_pred " + n
        yield "succ " + n, "_succ " + n
        yield "iszero " + n, "_iszero " + n
        yield "even " + n, "_even " + n
    for a, b in [("_2", "_3"), ("_3", "_3"), ("_4", "_1"), ("_0", "_0")]:
        yield "leq %s %s" % (a, b), "_leq %s %s" % (a, b)
        yield "eq %s %s" % (a, b), "_eq %s %s" % (a, b)
    yield "numeral applied", "_3 _2"
    yield "numeral tower", "_2 _2 _2"
    yield "numeral to free", "_3 f x"
    yield "partial add", "_add _2"
    yield "succ of free", "_succ n"
    yield "ackermann 1 2", "_ack _1 _2"
    yield "ackermann 2 2", "_ack _2 _2"


def _booleans():
    for a in ["_true", "_false"]:
        yield "not " + a, "_not " + a
        for b in ["_true", "_false"]:
            yield "and %s %s" % (a, b), "_and %s %s" % (a, b)
            yield "or %s %s" % (a, b), "_or %s %s" % (a, b)
            yield "if %s" % a, "_if %s %s _omega" % (a, b) if a == "_true" else "_if %s _omega %s" % (a, b)
    yield "booleans free", "_if c a b"
    yield "not not", "_not (_not (_not _true))"


def _pairs_and_lists():
    yield "fst", "_fst (_pair _1 _2)"
    yield "snd", "_snd (_pair _1 _2)"
    yield "swap", "_swap (_pair a b)"
    yield "pair of free", "_pair x y"
    yield "length", "_length _list3"
    yield "sum list", "_sumlist _list3"
    yield "map succ", "_map _succ _list3"
    yield "head", "_head _list3"
    yield "tail", "_tail _list3"
    yield "isnil nil", "_isnil _nil"
    yield "isnil list", "_isnil _list3"
    yield "append", "_append _list3 (_cons _4 _nil)"
    yield "reverse", "_reverse _list3"
    yield "filter even", "_filter _even (_range _5)"
    yield "range", "_range _4"
    yield "nth", "_nth _1 _list3"
    yield "take of infinite", "_take _2 _zeros"
    yield "head of infinite", "_head _zeros"
    yield "foldr free", "_foldr f z _list3"
    yield "map free", "_map g (_cons a (_cons b _nil))"


def _recursion():
    for n in ["_0", "_1", "_2", "_3", "_4"]:
        yield "fact " + n, "_fact " + n
        yield "sum " + n, "_sum " + n
        yield "half " + n, "_half " + n
    for n in ["_0", "_1", "_2", "_3", "_4", "_5", "_6"]:
        yield "fib " + n, "_fib " + n
    for a, b in [("_4", "_6"), ("_6", "_4"), ("_3", "_5"), ("_5", "_5"), ("_0", "_3"), ("_3", "_0"), ("_6", "_9"),
                 ("_2", "_7")]:
        yield "gcd %s %s" % (a, b), "_gcd %s %s" % (a, b)
    for n in ["_0", "_2", "_3", "_4"]:
        yield "g " + n, "_g " + n
    yield "Y constant", "_Y (~f. _3)"


def _scott():
    yield "scott add", "_tochurch (_sadd (_toscott _2) (_toscott _3))"
    yield "scott mul", "_tochurch (_smul (_toscott _2) (_toscott _3))"
    yield "scott mul 3 3", "_tochurch (_smul (_toscott _3) (_toscott _3))"
    yield "scott pred", "_tochurch (_spred (_toscott _4))"
    yield "scott is zero", "_sisz (_sadd _szero _szero)"
    yield "scott raw", "_sadd (_ssucc _szero) (_ssucc _szero)"


def _large():
    yield "exp 2 8", "_exp _2 _8"
    yield "mul 10 10", "_mul _10 _10"
    yield "exp 3 4", "_exp _3 _4"
    yield "fact 5", "_fact _5"
    yield "list of numbers", "_range _10"


def _names():
    yield "two two", "_2 _2"
    yield "three two", "_3 _2"
    yield "capture free", "_capture y"
    yield "capture free twice", "_capture y y"
    yield "capture K", "(~x y. x) y"
    yield "capture fresh taken", "(~x y. x y) (y y1)"
    yield "capture fresh taken twice", "(~x y. x y) (y1 y2 y)"
    yield "capture nested", "(~x y z. x y z) (y z)"
    yield "capture renaming chain", "(~x y y1. x y y1) y"
    yield "capture under lambda", "~y. (~x y. x y) y"
    yield "capture in argument", "(~f. f (f y)) (~x y. x)"
    yield "capture S", "_S (~a. b) y"
    yield "capture through definition", "_apply _capture y"
    yield "capture numeral", "_twice (~x y. x y) y"
    yield "capture x1 free", "(~x y. x) (x1 x)"
    yield "capture self", "(~x. x x) (~y x. y x)"
    yield "shadow", "_shadow a"
    yield "shadow inner", "(~x. ~x. x) a"
    yield "shadow both", "(~x. x (~x. x)) (~y. y)"
    yield "shadow under", "(~x. ~y. (~x. x y) x) a"
    yield "shadow then successor", "~x. ~x. _succ x"
    yield "shadow then numerals", "~x. ~x. _2 _2 x"
    yield "free head", "f (_2 g)"
    yield "free applied", "_2 f x"
    yield "free under K", "~z. _K z w"
    yield "free mixed", "(~y. y x) (~x. y)"
    yield "names with digits", "(~x1 x2. x1 x2 x) x2"


def _discarding():
    yield "K omega", "_K _I _omega"
    yield "K z omega", "~z. _K z _omega"
    yield "fst omega", "_fst (_pair _1 _omega)"
    yield "iszero omega", "_iszero _0 _1 _omega"
    yield "false omega", "_false _omega _2"
    yield "K Y", "_K _2 (_Y _I)"
    yield "church zero omega", "_0 _omega a"
    yield "head keeps omega out", "_head (_cons _1 _omega)"


PROGRAMS = [
    *_arithmetic(),
    *_booleans(),
    *_pairs_and_lists(),
    *_recursion(),
    *_scott(),
    *_large(),
    *_names(),
    *_discarding(),
]
