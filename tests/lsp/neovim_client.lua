-- SPDX-License-Identifier: GPL-3.0-or-later
-- Neovim's own language client attached to qel-lsp: a broken program gets
-- its diagnostics, and go to definition on a name of an included library
-- opens that library at the definition.  Run by neovim_test.sh.
local server = os.getenv('QEL_LSP')
local fixtures = os.getenv('LSP_FIXTURES')
local timeout = 30000
local failures = 0

local function check(condition, what)
  if not condition then
    failures = failures + 1
    io.stderr:write('FAILED: ' .. what .. '\n')
  end
end

local function session()
  vim.cmd('edit ' .. fixtures .. '/program/broken.lcp')
  local program = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({
    name = 'qel-lsp',
    cmd = { server, '--libpath', fixtures .. '/library' },
    root_dir = fixtures,
  })
  check(client ~= nil, 'the client starts qel-lsp')
  vim.lsp.buf_attach_client(program, client)

  local arrived = vim.wait(timeout, function() return #vim.diagnostic.get(program) >= 3 end, 20)
  check(arrived, 'the diagnostics of the broken program arrive')
  local messages = {}
  for _, d in ipairs(vim.diagnostic.get(program)) do
    messages[d.lnum .. ':' .. d.col] = d.message
  end
  -- Neovim counts columns in bytes: "é" before the name takes two.
  check(messages['2:35'] == 'error: unknown definition _missing', 'an unknown name is marked where it stands')
  check(messages['1:8'] ~= nil and messages['1:8']:find('in the included file', 1, true) == 1,
    'an error in an included library is marked at its include')

  -- "_twice" in "'café' define _three = _twice _id _missing" (line 3, byte 25).
  vim.api.nvim_win_set_cursor(0, { 3, 25 })
  vim.lsp.buf.definition()
  local landed = vim.wait(timeout, function()
    return vim.api.nvim_buf_get_name(0):match('/library/tools%.lcl$') ~= nil
  end, 20)
  check(landed, 'go to definition opens the included library')
  if landed then
    local cursor = vim.api.nvim_win_get_cursor(0)
    check(cursor[1] == 4 and cursor[2] == 7, 'go to definition lands on the definition of _twice')
  end
  vim.lsp.stop_client(client, true)
end

-- An error in the session fails the test as a failed check does.
local ok, problem = xpcall(session, debug.traceback)
check(ok, 'the session runs to its end: ' .. tostring(problem))
if failures > 0 then
  vim.cmd('cquit 1')
end
io.stdout:write('all checks passed\n')
vim.cmd('qall!')
