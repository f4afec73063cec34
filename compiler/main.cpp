// SPDX-License-Identifier: GPL-3.0-or-later
// vrk: the lambda compiler.  All of its work is in the qel_compiler library.
#include "compiler/compiler.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return vrk::runCommandLine(argc, argv, std::cout, std::cerr);
}
