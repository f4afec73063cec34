// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store's reader against the ini writer's own reader on any
// bytes: both find the same keys with the same texts.
#include "tests/platform/ini_reading_difference.h"

#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder(QDir::tempPath() + "/qel-fuzz-settings-XXXXXX");
    static std::uint64_t count = 0;
    // A fresh name each time: the writer's reader keeps what it read of a
    // file for as long as its size and time stay the same.
    const QString scratch = folder.filePath(QString::number(count++) + ".ini");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> difference = qel::testing::iniReadingDifference(bytes, scratch)) {
        std::fprintf(stderr, "the readings differ: %s\n", difference->c_str());
        std::abort();
    }
    return 0;
}
