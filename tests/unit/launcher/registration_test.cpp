// The registry side of the launcher's scheme registration, through the recording registry: the
// exact keys, value types, sizes and their order, on every system.
#include "launcher/core/registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_registry.h"
#include "zunta/platform/registry.h"

namespace zunta::launcher {
namespace {

using platform::RegisterUrlSchemeInRegistry;
using platform::RegistryRoot;
using platform::WriteUrlSchemeKeys;
using platform::fake::RecordingRegistry;
using Op = platform::fake::RegistryOperation;
using Kind = Op::Kind;

// Appends the terminating NUL, so a string value's recorded bytes and size include it; Sz("") is
// the single byte 0, which is how the two empty values are expected.
std::string Sz(const std::string& text) {
    return text + std::string(1, '\0');
}

const std::string kCommand = "\"C:\\Program Files\\ZUNTA\\ZUNTA_Run.exe\" %1";

// The ten operations of a full registration, in order: the scheme key, its four values, the three
// nested subkeys, the command string, and one close. The failure tests cut this list at the
// failing operation's index.
std::vector<Op> ExpectedWrites() {
    // The EditFlags value is four bytes, the size of a REG_DWORD; the subkeys are opened one level
    // at a time, each under the one before.
    return {
        {Kind::OpenOrCreateKey, "ZURUN", "ZURUN", "", ""},
        {Kind::SetString, "ZURUN", "", "REG_SZ", Sz("URL:ZURUN (ZUNTA Launcher)")},
        {Kind::SetDword, "ZURUN", "EditFlags", "REG_DWORD", std::string("\x02\0\0\0", 4)},
        {Kind::SetString, "ZURUN", "Source Filter", "REG_SZ", Sz("")},
        {Kind::SetString, "ZURUN", "URL Protocol", "REG_SZ", Sz("")},
        {Kind::OpenOrCreateKey, "ZURUN\\shell", "shell", "", ""},
        {Kind::OpenOrCreateKey, "ZURUN\\shell\\open", "open", "", ""},
        {Kind::OpenOrCreateKey, "ZURUN\\shell\\open\\command", "command", "", ""},
        {Kind::SetString, "ZURUN\\shell\\open\\command", "", "REG_SZ", Sz(kCommand)},
        {Kind::CloseKey, "ZURUN\\shell\\open\\command", "", "", ""},
    };
}

TEST(WriteUrlSchemeKeys, WritesTheKeysInOrderWithTypesAndSizes) {
    std::vector<Op> log;
    RecordingRegistry registry(log);
    EXPECT_TRUE(WriteUrlSchemeKeys(registry, kLauncherScheme, kCommand));
    EXPECT_EQ(log, ExpectedWrites());
    EXPECT_EQ(platform::UrlSchemeOpenCommand("C:\\Program Files\\ZUNTA\\ZUNTA_Run.exe"), kCommand);
}

// failAt is the index in the expected log of the operation that fails. With 5, the log is entries
// 0 to 5, the opening of ZURUN\shell is marked failed, and the close then names ZURUN\shell.
TEST(WriteUrlSchemeKeys, StopsAtTheFirstFailedWriteOrSubKeyAndStillClosesTheKey) {
    for (const int failAt : {1, 2, 5, 6, 7, 8}) {
        std::vector<Op> log;
        RecordingRegistry registry(log, failAt);
        EXPECT_FALSE(WriteUrlSchemeKeys(registry, kLauncherScheme, kCommand));
        auto expected = ExpectedWrites();
        // The first failAt+1 operations are kept, since the failing one is still recorded; for
        // failAt 2 that is the open, the default string and the failed EditFlags.
        std::vector<Op> written(expected.begin(), expected.begin() + failAt + 1);
        written.back().ok = false;
        written.push_back({Kind::CloseKey, written.back().key, "", "", ""});
        EXPECT_EQ(log, written) << "failing operation " << failAt;
    }
}

// With failAt 0 the log holds exactly three entries: the open, the first write marked failed, and
// the close, so nothing after that write is tried.
TEST(WriteUrlSchemeKeys, AKeyThatCannotBeOpenedFailsTheFirstWrite) {
    std::vector<Op> log;
    RecordingRegistry registry(log, 0);
    EXPECT_FALSE(WriteUrlSchemeKeys(registry, kLauncherScheme, kCommand));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_FALSE(log[1].ok);
    EXPECT_EQ(log[2].kind, Kind::CloseKey);
}

// The first root's writer fails its first write, so the same ten writes must be repeated in full
// under the user's classes, which are opened second.
TEST(RegisterUrlSchemeInRegistry, FallsBackToTheUserClassesWithTheSameWrites) {
    std::vector<Op> classesRoot, userClasses;
    std::vector<RegistryRoot> opened;
    const auto open = [&](RegistryRoot root) -> std::unique_ptr<platform::RegistryWriter> {
        opened.push_back(root);
        if (root == RegistryRoot::ClassesRoot) {
            return std::make_unique<RecordingRegistry>(classesRoot, 1);  // no admin rights
        }
        return std::make_unique<RecordingRegistry>(userClasses);
    };
    EXPECT_TRUE(RegisterUrlSchemeInRegistry(open, kLauncherScheme,
                                            "C:\\Program Files\\ZUNTA\\ZUNTA_Run.exe"));
    EXPECT_EQ(opened, (std::vector{RegistryRoot::ClassesRoot, RegistryRoot::CurrentUserClasses}));
    EXPECT_EQ(userClasses, ExpectedWrites());
}

// When the first root takes every write, no other root is opened; a factory that yields no writer
// for any root makes registration fail.
TEST(RegisterUrlSchemeInRegistry, WritesTheClassesRootOnlyWhenItCan) {
    std::vector<Op> log;
    int opens = 0;
    const auto open = [&](RegistryRoot) -> std::unique_ptr<platform::RegistryWriter> {
        ++opens;
        return std::make_unique<RecordingRegistry>(log);
    };
    EXPECT_TRUE(RegisterUrlSchemeInRegistry(open, kLauncherScheme,
                                            "C:\\Program Files\\ZUNTA\\ZUNTA_Run.exe"));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(log, ExpectedWrites());
    EXPECT_FALSE(
        RegisterUrlSchemeInRegistry([](RegistryRoot) { return nullptr; }, kLauncherScheme, "x"));
}

}  // namespace
}  // namespace zunta::launcher
