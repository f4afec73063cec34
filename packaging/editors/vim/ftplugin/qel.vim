" SPDX-License-Identifier: GPL-3.0-or-later
" Lambda programs and libraries of Qelwright: comments begin with //.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1
setlocal commentstring=//\ %s comments=://
let b:undo_ftplugin = 'setlocal commentstring< comments<'
