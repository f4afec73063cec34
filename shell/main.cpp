#include "shell/gui_entry.h"
#ifdef QEL_HAVE_CLI
#include "shell/cli/command_line.h"
#endif

int main(int argc, char** argv) {
#ifdef QEL_HAVE_CLI
    if (qel::isCommandLineMode(argc, argv))
        return qel::runCommandLine(argc, argv);
#endif
    return runGui(argc, argv);
}
