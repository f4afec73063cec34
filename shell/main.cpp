// qel: the command line, which hands over to the window program when a
// window is wanted.
#include "shell/cli/command_line.h"

int main(int argc, char** argv) { return qel::runQel(argc, argv); }
