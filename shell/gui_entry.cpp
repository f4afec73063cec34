#include "shell/gui_entry.h"

#include <cstdio>

int runGui(int, char**) {
    std::fputs("usage: qel --execute FILE [options]   (see qel --help)\n", stderr);
    return 2;
}
