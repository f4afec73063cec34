// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/path_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using setup::PathStyle;

// Feeds tables of typed paths to the installation path check, one table per path style, and
// compares each result with either the completed path or the exact rejection text. The rows pass
// through one helper, which decides from the presence of an accepted path which of the two to
// expect. The last test joins both functions: the default path made for a home folder has to be
// accepted by the same check.
const std::string kPlain = "Invalid installation path.";
// This and the constants after it copy kPlain while they are initialized. Within one source file
// that happens in order of definition, so kPlain has to stay first.
const std::string kNetwork = kPlain + " (network path invalid)";
const std::string kColons = kPlain + " (contains more than one colons)";
const std::string kCharacters = kPlain + " (invalid characters: /,*,?,\",<,>,|,.)";
const std::string kPosixCharacters = kPlain + " (invalid characters: *,?,\",<,>,|)";
const std::string kPosixDotFolder = kPlain + " (no folder may be named . or ..)";

struct PathCase {
    const char* typed;
    const char* accepted;  // the checked path, or nullptr when rejected
    // Points at one of the constants above. It must be set wherever `accepted` is nullptr, since
    // checkCases dereferences it for those rows; accepted rows leave it null.
    const std::string* message;
};

void checkCases(PathStyle style, std::initializer_list<PathCase> cases) {
    for (const PathCase& c : cases) {
        // All rows share the same EXPECT lines, so the typed path is added to a failure to tell
        // which row it came from.
        SCOPED_TRACE(c.typed);
        const setup::PathCheck check = setup::checkInstallPath(c.typed, style);
        if (c.accepted) {
            EXPECT_TRUE(check.accepted) << check.message;
            // The result must match to the last character, so the closing separator counts: "C:"
            // has to come back as "C:\", while "c:\QEL\" comes back unchanged, its small letter
            // included.
            EXPECT_EQ(check.path, c.accepted);
        } else {
            EXPECT_FALSE(check.accepted);
            EXPECT_EQ(check.message, *c.message);
        }
    }
}

TEST(InstallPathCheck, DriveAndNetworkPaths) {
    checkCases(PathStyle::Windows, {
                                       {"", nullptr, &kPlain},
                                       {"C", nullptr, &kPlain},
                                       {"C:", "C:\\", nullptr},
                                       {"C:\\QEL", "C:\\QEL\\", nullptr},
                                       {"c:\\QEL\\", "c:\\QEL\\", nullptr},
                                       {"D:\\Tools\\Lambda Calculus", "D:\\Tools\\Lambda Calculus\\", nullptr},
                                       {"C:QEL", nullptr, &kPlain},
                                       {"1:\\QEL", nullptr, &kPlain},
                                       {"QEL\\x", nullptr, &kPlain},
                                       {"\\QEL", nullptr, &kPlain},
                                       {"\\\\server\\share", "\\\\server\\share\\", nullptr},
                                       {"\\\\server\\share\\QEL\\", "\\\\server\\share\\QEL\\", nullptr},
                                       {"\\\\server", nullptr, &kNetwork},
                                       {"\\\\server\\", nullptr, &kNetwork},
                                       {"\\\\\\server\\share", nullptr, &kNetwork},
                                       {"\\\\", nullptr, &kNetwork},
                                       {"C:\\Q.EL", nullptr, &kCharacters},
                                       {"C:\\QEL/x", nullptr, &kCharacters},
                                       {"C:\\Q*EL", nullptr, &kCharacters},
                                       {"C:\\Q?EL", nullptr, &kCharacters},
                                       {"C:\\Q\"EL", nullptr, &kCharacters},
                                       {"C:\\Q<EL", nullptr, &kCharacters},
                                       {"C:\\Q>EL", nullptr, &kCharacters},
                                       {"C:\\Q|EL", nullptr, &kCharacters},
                                       {"\\\\server\\sh.are", nullptr, &kCharacters},
                                       {"C:\\QEL:2", nullptr, &kColons},
                                       {"\\\\server\\share:", nullptr, &kColons},
                                       {"C:\\\\QEL", nullptr, &kPlain},
                                       {"C:\\QEL\\\\x", nullptr, &kPlain},
                                       {"\\\\server\\share\\\\x", nullptr, &kPlain},
                                   });
}

// Colon, backslash and dots are ordinary characters in these names: "/opt/qel:2\x" and "a..b"
// pass, and just a folder named exactly . or .. is refused. One closing slash is accepted and two
// are not. The root alone is refused, and so is "~/QEL", because it does not begin with a slash.
TEST(InstallPathCheck, AbsolutePosixPaths) {
    checkCases(PathStyle::Posix, {
                                     {"", nullptr, &kPlain},
                                     {"/", nullptr, &kPlain},
                                     {"/opt/QEL", "/opt/QEL/", nullptr},
                                     {"/opt/QEL/", "/opt/QEL/", nullptr},
                                     {"/home/ann/my lambda/QEL", "/home/ann/my lambda/QEL/", nullptr},
                                     {"/opt/.hidden/QEL.1/a..b", "/opt/.hidden/QEL.1/a..b/", nullptr},
                                     {"/opt/qel:2\\x", "/opt/qel:2\\x/", nullptr},
                                     {"opt/QEL", nullptr, &kPlain},
                                     {"~/QEL", nullptr, &kPlain},
                                     {"C:\\QEL", nullptr, &kPlain},
                                     {"//opt/QEL", nullptr, &kPlain},
                                     {"/opt//QEL", nullptr, &kPlain},
                                     {"/opt/QEL//", nullptr, &kPlain},
                                     {"/opt/Q*EL", nullptr, &kPosixCharacters},
                                     {"/opt/Q?EL", nullptr, &kPosixCharacters},
                                     {"/opt/Q\"EL", nullptr, &kPosixCharacters},
                                     {"/opt/Q<EL", nullptr, &kPosixCharacters},
                                     {"/opt/Q>EL", nullptr, &kPosixCharacters},
                                     {"/opt/Q|EL", nullptr, &kPosixCharacters},
                                     {"/opt/./QEL", nullptr, &kPosixDotFolder},
                                     {"/opt/../etc", nullptr, &kPosixDotFolder},
                                     {"/opt/QEL/..", nullptr, &kPosixDotFolder},
                                     {"/.", nullptr, &kPosixDotFolder},
                                 });
}

// The home folder may end in a slash or not; "/home/ann" and "/home/ann/" both give
// "/home/ann/QEL/", and an empty one is treated like the root. The Windows style leaves the home
// folder out and gives C:\QEL\.
TEST(InstallPathCheck, DefaultPathIsHomeFolderAndPassesTheCheck) {
    struct Case {
        PathStyle style;
        const char* home;
        const char* expected;
    };
    for (const Case& c : {Case{PathStyle::Posix, "/home/ann", "/home/ann/QEL/"},
                          Case{PathStyle::Posix, "/home/ann/", "/home/ann/QEL/"}, Case{PathStyle::Posix, "/", "/QEL/"},
                          Case{PathStyle::Posix, "", "/QEL/"}, Case{PathStyle::Windows, "/home/ann", "C:\\QEL\\"}}) {
        SCOPED_TRACE(c.home);
        const std::string path = setup::defaultInstallPath(c.style, c.home);
        EXPECT_EQ(path, c.expected);
        // Both calls must use the same style, since a default made for one style is not a valid
        // path in the other.
        EXPECT_TRUE(setup::checkInstallPath(path, c.style).accepted);
    }
}

}  // namespace
