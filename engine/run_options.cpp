// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/run_options.h"

namespace qel {

// Maps stored integer settings onto one RunOptions value, folding the separate order and
// retranslation flags into single enum choices. The 32-bit overload does no mapping itself: it
// wraps its reader as a 64-bit one and hands both to the first.
RunOptions runOptionsFromSettings(const IntSettingReader& readInt, const Unsigned64SettingReader& readUnsigned64) {
    // Read in the order a run has always read them, each once.
    RunOptions options;
    options.debugTrace = readInt(settings::DebugPrint) != 0;
    options.maxSteps = readUnsigned64(settings::MaxSteps);
    options.outputFile = readInt(settings::OutputFile) != 0;
    options.strategy = readInt(settings::NormalOrder) != 0 ? Strategy::NormalOrder : Strategy::ApplicativeOrder;
    options.maxObjects = readInt(settings::MaxObjects);
    // Separate locals fix the order of the reads, since C++ leaves the evaluation order of call
    // arguments unspecified.
    const std::int32_t none = readInt(settings::RetranslationNone);
    const std::int32_t low = readInt(settings::RetranslationLow);
    const settings::Retranslation mode = settings::reconcile(none, low, readInt(settings::RetranslationDeep));
    options.retranslation = mode.deep  ? engine::RetranslationMode::Deep
                            : mode.low ? engine::RetranslationMode::Low
                                       : engine::RetranslationMode::None;
    options.showRenaming = readInt(settings::ShowRenaming) != 0;
    // Read under applicative order too, but there it has no effect: it can only refine normal
    // order.
    const std::int32_t leftmost = readInt(settings::LeftmostOutermost);
    if (options.strategy == Strategy::NormalOrder && settings::leftmostChosen(1, leftmost))
        options.strategy = Strategy::LeftmostOutermost;
    return options;
}

RunOptions runOptionsFromSettings(const IntSettingReader& readInt) {
    return runOptionsFromSettings(readInt, [&readInt](const settings::Key& key) -> std::uint64_t {
        // Going through uint32_t prevents sign extension: a stored -1 becomes 4294967295, not 2^64
        // - 1.
        return static_cast<std::uint32_t>(readInt(key));
    });
}

}  // namespace qel
