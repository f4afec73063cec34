// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one run of the interpreter is asked to do.  The host fills it in from
// the settings store (and, on the command line, from its options) when the run
// is created; the run reads nothing else.

#include "core/settings_table.h"

#include <cstdint>
#include <functional>

namespace qel {

enum class Strategy { NormalOrder, ApplicativeOrder, LeftmostOutermost };

namespace engine {
enum class RetranslationMode { None, Low, Deep };
}  // namespace engine

struct RunOptions {
    std::uint64_t maxSteps = static_cast<std::uint32_t>(settings::MaxSteps.intDefault);
    std::int32_t maxObjects = settings::MaxObjects.intDefault;  // compared as unsigned
    Strategy strategy = Strategy::NormalOrder;
    engine::RetranslationMode retranslation = engine::RetranslationMode::Deep;
    bool showRenaming = false;
    bool debugTrace = false;  // the debug trace of every step
    bool outputFile = true;   // copy the run's text into the .lco file
};

// The options the interpreter's settings hold, read through the host's
// readers of the store (each read with its key's default).  The step limit is
// read as an unsigned 64-bit value; the three retranslation flags are
// reconciled into one mode.
using IntSettingReader = std::function<std::int32_t(const settings::Key&)>;
using Unsigned64SettingReader = std::function<std::uint64_t(const settings::Key&)>;
RunOptions runOptionsFromSettings(const IntSettingReader& readInt, const Unsigned64SettingReader& readUnsigned64);

// The same, for a store that holds 32-bit values only: the step limit is the
// unsigned value of the stored one.
RunOptions runOptionsFromSettings(const IntSettingReader& readInt);

}  // namespace qel
