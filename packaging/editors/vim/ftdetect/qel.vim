" SPDX-License-Identifier: GPL-3.0-or-later
" Lambda programs and libraries of Qelwright.
autocmd BufNewFile,BufRead *.lcp,*.lcl setfiletype qel
