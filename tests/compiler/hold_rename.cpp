// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a compile to hold it at the moment its finished output is
// about to be renamed into place: the temporary file exists, and the test can
// end the compile there without racing it.  rename() writes "held" to the FIFO
// named by QEL_HOLD_RENAME and then waits for a signal.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int rename(const char* from, const char* to) {
    const char* fifo = std::getenv("QEL_HOLD_RENAME");
    if (fifo) {
        int fd = open(fifo, O_WRONLY);
        if (fd >= 0) {
            (void)!write(fd, "held\n", 5);
            close(fd);
            for (;;)
                pause();
        }
    }
    using Rename = int (*)(const char*, const char*);
    auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}
