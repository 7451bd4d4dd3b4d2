// The hand-off file on real files, and the launch list read from a later start's hand-off.
#include "launcher/core/hand_off.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "zunta/platform/special_folders.h"

namespace zunta::launcher {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadBytes;

TEST(HandOff, IsWrittenAsCrLfLinesAndTakenOnce) {
    const zunta::testsupport::TempFolder temp("hand-off");
    const std::string local = temp.dir();
    EXPECT_FALSE(TakeHandOff(local).has_value());
    ASSERT_TRUE(WriteHandOff(local, "&/opt/ZUNTA_Run&zurun:UID=\xB0\xA1"));
    EXPECT_EQ(ReadBytes(HandOffPath(local)), "&/opt/ZUNTA_Run&zurun:UID=\xB0\xA1\r\n");
    EXPECT_EQ(HandOffPath(local).string(),
              local + "ZUNTA_RUN" + platform::PathSeparator() + "ZUNTA_RUN.DAT");
    EXPECT_EQ(TakeHandOff(local), "&/opt/ZUNTA_Run&zurun:UID=\xB0\xA1");
    EXPECT_FALSE(fs::exists(HandOffPath(local)));  // taken means gone

    ASSERT_TRUE(WriteHandOff(local, "a\nb\r\nc\r"));
    EXPECT_EQ(ReadBytes(HandOffPath(local)), "a\r\nb\r\nc\r\n");
    DeleteHandOff(local);
    EXPECT_FALSE(fs::exists(HandOffPath(local)));

    // A file far larger than any command line is dropped, not read.
    std::ofstream(HandOffPath(local), std::ios::binary) << std::string(kHandOffLimit + 1, 'x');
    EXPECT_FALSE(TakeHandOff(local).has_value());
    EXPECT_FALSE(fs::exists(HandOffPath(local)));
}

TEST(LaunchListFromHandOff, TakesWhatFollowsTheProgramPath) {
    EXPECT_EQ(LaunchListFromHandOff("&/opt/ZUNTA_Run&zurun:UID=2&SNO=4", "/opt/ZUNTA_Run"),
              "&zurun:UID=2&SNO=4");
    EXPECT_EQ(LaunchListFromHandOff("&/opt/ZUNTA_Run", "/opt/ZUNTA_Run"), "");
    // Started from another place: the path is the first pair.
    EXPECT_EQ(LaunchListFromHandOff("&/usr/bin/ZUNTA_Run&zurun:UID=2", "/opt/ZUNTA_Run"),
              "&zurun:UID=2");
    // A program path that holds "&" is recognised when it is this program's.
    EXPECT_EQ(LaunchListFromHandOff("&/opt/A&B/ZUNTA_Run&zurun:UID=2", "/opt/A&B/ZUNTA_Run"),
              "&zurun:UID=2");
}

}  // namespace
}  // namespace zunta::launcher
