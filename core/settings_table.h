// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The complete table of the settings store: every section, value name, type
// and default.  Plain C++ so that the engine can name its settings too.  Every
// reader passes the key from here to the store at the moment of use; nothing
// caches a value.

#include <array>
#include <cstdint>

namespace qel::settings {

enum class ValueType { Int, String };

struct Key {
    const char* section;  // backslashes open nested sections
    const char* name;
    ValueType type;
    std::int32_t intDefault;
    const char* stringDefault;
};

constexpr Key intKey(const char* section, const char* name, std::int32_t def) {
    return {section, name, ValueType::Int, def, ""};
}
constexpr Key stringKey(const char* section, const char* name, const char* def) {
    return {section, name, ValueType::String, 0, def};
}

inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kCompiler = "Settings\\Compiler";
inline constexpr const char* kInterpreter = "Settings\\Interpreter";
inline constexpr const char* kProjects = "Settings\\Projects\\";  // followed by a workspace key
inline constexpr const char* kRecentFileList = "Recent File List";
inline constexpr const char* kBars = "Settings\\Bars\\";

inline constexpr Key AutoLoadProjectOnStartup = intKey(kSettings, "AutoLoadProjectOnStartup", 1);
inline constexpr Key ShowSplashScreen = intKey(kSettings, "ShowSplashScreen", 1);
inline constexpr Key PreviewPages = intKey(kSettings, "PreviewPages", 0);

inline constexpr Key FCCode = intKey(kCompiler, "FCCode", 0);
inline constexpr Key NoOptimizing = intKey(kCompiler, "NoOptimizing", 0);
inline constexpr Key Silent = intKey(kCompiler, "Silent", 0);
inline constexpr Key Verbose = intKey(kCompiler, "Verbose", 0);
inline constexpr Key NoWarnings = intKey(kCompiler, "NoWarnings", 0);
inline constexpr Key LibraryPath = stringKey(kCompiler, "LibraryPath", "");
inline constexpr Key SwapVrkToLcp = intKey(kCompiler, "SwapVrkToLcp", 1);
inline constexpr Key UseLastShownProgram = intKey(kCompiler, "UseLastShownProgram", 1);

inline constexpr Key DebugPrint = intKey(kInterpreter, "DebugPrint", 0);
inline constexpr Key MaxSteps = intKey(kInterpreter, "MaxSteps", 10000);      // unsigned
inline constexpr Key MaxObjects = intKey(kInterpreter, "MaxObjects", 30000);  // unsigned
inline constexpr Key OutputFile = intKey(kInterpreter, "OutputFile", 1);
inline constexpr Key NormalOrder = intKey(kInterpreter, "NormalOrder", 1);
inline constexpr Key ApplicativeOrder = intKey(kInterpreter, "ApplicativeOrder", 0);
inline constexpr Key RetranslationNone = intKey(kInterpreter, "RetranslationNone", 0);
inline constexpr Key RetranslationLow = intKey(kInterpreter, "RetranslationLow", 0);
inline constexpr Key RetranslationDeep = intKey(kInterpreter, "RetranslationDeep", 1);
inline constexpr Key ShowRenaming = intKey(kInterpreter, "ShowRenaming", 0);
// The third strategy has a key of its own, so that a store written without
// it keeps its meaning and a reader that knows only NormalOrder still finds a
// strategy there: choosing leftmost outermost stores NormalOrder 1 (it is a
// normal order too), which such a reader runs as the pass-based normal order.
// NOLINTNEXTLINE(readability-identifier-naming): a key is named as its value is, like the others
inline constexpr Key LeftmostOutermost = intKey(kInterpreter, "LeftmostOutermost", 0);

// The value name under kProjects + workspace key; its section varies.
inline constexpr const char* AutoLoadFileName = "AutoLoadFile";

// Every fixed key, in table order (the per-workspace, recent-file and bar
// values have variable sections and are not listed).
// NOLINTNEXTLINE(readability-identifier-naming): the name its readers use
inline constexpr std::array<Key, 22> allKeys = {
    AutoLoadProjectOnStartup,
    ShowSplashScreen,
    PreviewPages,
    FCCode,
    NoOptimizing,
    Silent,
    Verbose,
    NoWarnings,
    LibraryPath,
    SwapVrkToLcp,
    UseLastShownProgram,
    DebugPrint,
    MaxSteps,
    MaxObjects,
    OutputFile,
    NormalOrder,
    ApplicativeOrder,
    RetranslationNone,
    RetranslationLow,
    RetranslationDeep,
    ShowRenaming,
    LeftmostOutermost,
};

// Leftmost outermost holds only together with NormalOrder: a store that a
// reader without the third strategy switched to applicative order since
// means applicative order.
constexpr bool leftmostChosen(std::int32_t normalOrder, std::int32_t leftmostOutermost) {
    return normalOrder != 0 && leftmostOutermost != 0;
}

// The retranslation depth is stored as three flags; wherever they are used they
// are reduced to exactly one: deep wins over low, low over none.
struct Retranslation {
    std::int32_t none, low, deep;
};
constexpr Retranslation reconcile(std::int32_t /*storedNone*/, std::int32_t low, std::int32_t deep) {
    Retranslation r{0, low, deep};
    r.none = (r.low == 0 && r.deep == 0) ? 1 : 0;
    r.low = (r.none == 0 && r.deep == 0) ? 1 : 0;
    return r;
}

}  // namespace qel::settings
