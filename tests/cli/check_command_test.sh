#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs qel --check as a teacher and a build server would: the lines and the
# exit statuses, test files that do not compile, several files at once, the
# JUnit report against its schema and the TAP stream read by prove, and the
# exercise set of the samples.
#   check_command_test.sh QEL SCHEMA SAMPLES
set -u
qel="$1"; schema="$2"; samples="$3"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"; mkdir -p "$TMPDIR"
source "$(dirname "$0")/script_checks.sh"
cd "$work"

cat >good.lct <<'LCT'
include "std.lcl"
define _double = ~n. _add n n

check _double _3 = _6
check _double _2 == 4
check [applicative] _exp _2 _3 = _8
check _omega diverges
LCT
cat >mixed.lct <<'LCT'
include "std.lcl"
check _pred _0 = _1
check _mul _2 _3 == 6
check _mul _2 _3 == 7
check _I _I diverges
LCT
cat >broken.lct <<'LCT'
include "std.lcl"
check _I = _I
check _nosuch _1 == 1
check [fast] _I = _I
LCT

"$qel" --check good.lct >out.txt 2>err.txt; status=$?
check "all checks passing exit 0" test $status -eq 0
cat >want.txt <<'OUT'
PASS line 4: _double _3 = _6 (7 steps)
PASS line 5: _double _2 == 4 (7 steps)
PASS line 6: _exp _2 _3 = _8 (340 steps)
PASS line 7: _omega diverges (10000 steps)
4 passed, 0 failed
OUT
same "the lines of a passing file" want.txt out.txt
check "a passing file writes nothing to standard error" test ! -s err.txt

"$qel" --check mixed.lct >out.txt 2>err.txt; status=$?
check "a failing check exits 5" test $status -eq 5
cat >want.txt <<'OUT'
FAIL line 2: _pred _0 = _1: got (~f.(~x.x)), retranslated _0
PASS line 3: _mul _2 _3 == 6 (7 steps)
FAIL line 4: _mul _2 _3 == 7: got 6
FAIL line 5: _I _I diverges: has a normal form: got (~x.x), retranslated _I
1 passed, 3 failed
OUT
same "the lines of failing checks" want.txt out.txt

"$qel" --check broken.lct >out.txt 2>err.txt; status=$?
check "a test file that does not compile exits 1" test $status -eq 1
cat >want.txt <<'ERR'
'broken.lct' (4,8): error: unknown option fast (the options are normal, applicative, leftmost, steps N and objects N)
'broken.lct' (3,7): error: unknown definition _nosuch
broken.lct: 2 errors; no check was run
ERR
same "the compiler's messages for a broken test file" want.txt err.txt
check "no check of a broken file runs" bash -c "! grep -q '^PASS\|^FAIL' out.txt"
"$qel" --check broken.lct --diagnostics=gnu >/dev/null 2>err.txt
check "messages in the GNU form on request" grep -qx 'broken.lct:3:7: error: unknown definition _nosuch' err.txt
"$qel" --check missing.lct >/dev/null 2>err.txt; status=$?
check "a missing test file exits 1" test $status -eq 1
check "a missing test file is named" grep -q "^'missing.lct' (1,1): error: cannot read the test file: file not found" err.txt

# Several files: each file's lines under its name, one summary.
"$qel" --check good.lct mixed.lct >out.txt 2>/dev/null; status=$?
check "several files: a failure exits 5" test $status -eq 5
check "several files: each under its name" bash -c "grep -qx 'good.lct:' out.txt && grep -qx 'mixed.lct:' out.txt"
check "several files: one summary" bash -c "tail -n 1 out.txt | grep -qx '5 passed, 3 failed'"
"$qel" --check good.lct broken.lct >out.txt 2>/dev/null; status=$?
check "several files: one that does not compile exits 1" test $status -eq 1
check "several files: the others still run" grep -qx '4 passed, 0 failed' out.txt
check "several files: the broken one is named" grep -qx 'broken.lct: does not compile; no check was run' out.txt

# The settings' limits hold for checks that name none; --max-steps overrides them.
mkdir -p config/TRVA; printf '[Settings]\nInterpreter\\MaxSteps=5\n' >config/TRVA/Qelwright.ini
"$qel" --check good.lct >out.txt 2>/dev/null
check "the stored step limit holds" grep -qx 'FAIL line 4: _double _3 = _6: no normal form within 5 steps' out.txt
"$qel" --check good.lct --max-steps 100000 >out.txt 2>/dev/null
check "--max-steps overrides the stored limit" grep -qx 'PASS line 7: _omega diverges (100000 steps)' out.txt
rm config/TRVA/Qelwright.ini

# JUnit XML, valid against the schema, with the counts of the run.
"$qel" --check good.lct mixed.lct broken.lct --report junit report.xml >/dev/null 2>&1; status=$?
check "--report junit keeps the exit status" test $status -eq 1
valid() {  # XML file: valid against the schema, else xmllint says why
  xmllint --noout --schema "$schema" "$1" 2>xmllint.txt || { cat xmllint.txt; return 1; }
}
check "the JUnit report is valid" valid report.xml
check "the JUnit report counts tests, failures and errors" \
  grep -q '<testsuites name="qel --check" tests="9" failures="3" errors="1"' report.xml
check "a failure carries its detail" grep -q '<failure message="got 6" type="check">' report.xml
check "a broken file is a test case in error" grep -q "<error message=\"'broken.lct' (4,8): error: unknown option" report.xml
"$qel" --check good.lct --report junit "$work/no/such/folder/r.xml" >/dev/null 2>err.txt; status=$?
check "an unwritable report exits 1" test $status -eq 1
check "an unwritable report is named" grep -q 'cannot write the report' err.txt
echo "an earlier report" >kept.xml; chmod a-w kept.xml
"$qel" --check good.lct --report junit kept.xml >/dev/null 2>err.txt; status=$?
check "a read-only report exits 1 (not $status) and stays as it was" \
  bash -c "test $status -eq 1 && test \"\$(cat kept.xml)\" = 'an earlier report'"
"$qel" --check good.lct >/dev/full 2>err.txt; status=$?
check "checks whose results cannot be written exit 1 (not $status)" test $status -eq 1
check "checks whose results cannot be written say so" \
  grep -qx 'qel: cannot write standard output: No space left on device' err.txt
(ulimit -f 0; "$qel" --check good.lct 2>&1) | cat >out.txt
check "a check that cannot be written into a temporary folder says why" \
  grep -q 'the compiled check cannot be written into a temporary folder: File too large' out.txt

# TAP, read by prove (perl's TAP harness).
"$qel" --check good.lct mixed.lct --report tap >out.tap 2>/dev/null
check "TAP: one test line each, the plan last" bash -c \
  "head -n 1 out.tap | grep -qx 'TAP version 13' && grep -c '^ok ' out.tap | grep -qx 5 &&
   grep -c '^not ok ' out.tap | grep -qx 3 && grep -qx '1..8' out.tap"
check "TAP: a failure's detail is a comment" grep -qx '# got 6' out.tap
prove --exec "$qel --report tap --check" good.lct >prove.txt 2>&1
check "prove passes a passing file ($(tail -n 1 prove.txt))" grep -q '^Result: PASS' prove.txt
prove --exec "$qel --report tap --check" mixed.lct >prove.txt 2>&1
check "prove counts the failures of a failing file" grep -q 'Failed 3/4 subtests' prove.txt
prove --exec "$qel --report tap --check" broken.lct >prove.txt 2>&1
check "prove fails a file that does not compile" grep -q 'Failed 1/1 subtests' prove.txt

# Bad command lines.
for args in "--check good.lcp" "--check good.lct --debug" "--check good.lct --report" \
            "--check good.lct --report junit" "--check good.lct --report xml" "--check good.lct --time-limit 0" \
            "--check good.lct --output x" "--grade good.lct" "--grade good.lct d --report tap" \
            "--check good.lct --grade good.lct d" "--execute x.vrk --check good.lct" "--jobs 2"; do
  "$qel" $args >/dev/null 2>&1; status=$?
  check "qel $args exits 2" test $status -eq 2
done

# The exercise set of the samples passes its own checks.
"$qel" --check "$samples/exercises/exercises.lct" >out.txt 2>err.txt; status=$?
check "the samples' exercises pass ($(grep FAIL out.txt))" test $status -eq 0
check "the samples' exercises compile cleanly" test ! -s err.txt

finish
