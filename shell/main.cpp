#include "shell/cli/command_line.h"
#include "shell/gui_entry.h"

int main(int argc, char** argv) {
    if (qel::isCommandLineMode(argc, argv))
        return qel::runCommandLine(argc, argv);
    return runGui(argc, argv);
}
