// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's life on two file descriptors: it reads messages as they
// arrive, waits for them only until the next check is due, and writes each
// reply and notification whole.

#include "lsp/server.h"

namespace qel::lsp {

// Serves until the client sends exit or closes `input`; returns the exit
// status: 0 after shutdown and exit, else 1.
int serve(int input, int output, Server::Setup setup);

}  // namespace qel::lsp
