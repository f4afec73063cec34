" SPDX-License-Identifier: GPL-3.0-or-later
" Vim syntax file for lambda programs (.lcp) and libraries (.lcl) of Qelwright.
" The rules follow the compiler's lexer: comments run from // to the line's
" end or lie between two apostrophes on one line (an apostrophe without a
" partner comments out the rest of its line); a file name in double quotes
" ends at its closing quote or at the line's end; a definition name is "_"
" and letters, digits and "_", and neither it nor a keyword may stand right
" after such a character.

if exists('b:current_syntax')
  finish
endif

syntax case match

syntax match qelKeyword "\%([A-Za-z0-9_]\)\@<!\%(define\|include\|program\)[A-Za-z0-9_]\@!"
syntax match qelDefName "\%([A-Za-z0-9_]\)\@<!_[A-Za-z0-9_]\+"
syntax match qelLambda "[~\\λ]"
syntax match qelSymbol "[.=;()]"
syntax region qelFileName start=+"+ end=+"+ end=+$+ oneline
syntax region qelComment start=+'+ end=+'+ end=+$+ oneline contains=@Spell
syntax match qelComment "//.*$" contains=@Spell

highlight default link qelKeyword Keyword
highlight default link qelDefName Function
highlight default link qelLambda Operator
highlight default link qelSymbol Delimiter
highlight default link qelFileName String
highlight default link qelComment Comment

let b:current_syntax = 'qel'
