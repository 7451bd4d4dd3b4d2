// The outbox on real files: which lines are study-log requests to send, what leaves it when, the
// set-aside file beside it, and files it must never write over.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testclient/core/outbox.h"
#include "testclient/core/study_log.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "zunta/platform/files.h"

namespace zunta::testclient {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using Targets = std::vector<std::string>;

constexpr const char* kA = "/admin/api_sendlog.php?idkey=1&uid=%B1%E8&odap=X&qa1=a?b%2520c";
constexpr const char* kB = "/admin/api_sendlog.php?idkey=2&odap=O";

TEST(OutboxEntryTest, OnlyStudyLogRequestsAreSentAndOnlyByTheirTarget) {
    struct Case {
        const char* line;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {kA, kA},
        {"/admin/api_sendlog.php?idkey=", "/admin/api_sendlog.php?idkey="},
        // Whole addresses, as earlier versions kept them: sent to the configured server.
        {"http://127.0.0.1:8080/admin/api_sendlog.php?idkey=2&odap=O", kB},
        {"https://school.example/admin/api_sendlog.php?idkey=2&odap=O", kB},
        {"HTTP://old:81/admin/api_sendlog.php?idkey=2&odap=O", kB},
        {"http://old/zunta/admin/api_sendlog.php?idkey=2&odap=O", kB},
        {"http://user@old/admin/api_sendlog.php?idkey=2&odap=O", kB},
        // Anything else is never requested.
        {"http://old/admin/other.php?idkey=2", std::nullopt},
        {"http://old/admin/api_sendlog.php?uid=2&idkey=2", std::nullopt},
        {"http://old/admin/api_sendlog.php", std::nullopt},
        {"http://old/admin/api_sendlog.phpx?idkey=2", std::nullopt},
        {"http://old?/admin/api_sendlog.php?idkey=2", std::nullopt},
        {"http://old#/admin/api_sendlog.php?idkey=2", std::nullopt},
        {"ftp://old/admin/api_sendlog.php?idkey=2", std::nullopt},
        {"file:///admin/api_sendlog.php?idkey=2", std::nullopt},
        {"//elsewhere/admin/api_sendlog.php?idkey=2", std::nullopt},
        {"/admin/api_sendlog.php/../steal.php?idkey=2", std::nullopt},
        {"/admin/api_sendlog.php?idkey=2&qa1=a b", std::nullopt},  // a byte left unencoded
        {"/admin/api_sendlog.php?idkey=2#part", std::nullopt},     // ends the query
        {"/admin/api_sendlog.php?idkey=2&x=@elsewhere", std::nullopt},
        {"/admin/api_sendlog.php?idkey=2&qa1=%2f", std::nullopt},  // not as UrlEncode writes
        {"/admin/api_sendlog.php?idkey=2&qa1=%2", std::nullopt},
        {"/admin/api_sendlog.php?idkey=2&qa1=%ZZ", std::nullopt},
        {" /admin/api_sendlog.php?idkey=2", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<std::string> target = OutboxEntryTarget(c.line);
        EXPECT_EQ(target, c.target);
        if (target) {
            // The address always names the configured server.
            EXPECT_EQ(ServerAddress("http://127.0.0.1:9", *target).rfind("http://127.0.0.1:9/", 0),
                      0u);
        }
    }
}

struct Media {
    Media() { EXPECT_TRUE(platform::CreateFolders(dir)); }
    std::string Read() const { return ReadBytes(outbox.FilePath()); }
    std::string ReadSetAside() const { return ReadBytes(outbox.SetAsideFilePath()); }

    testsupport::TempFolder temp{"outbox"};
    fs::path dir = temp.path() / "media";
    Outbox outbox{dir};
};

TEST(OutboxTest, KeepsTargetsUntilAnswered) {
    Media m;
    EXPECT_TRUE(m.outbox.Pending().empty());
    ASSERT_TRUE(m.outbox.Add(kA));
    ASSERT_TRUE(m.outbox.Add(kB));
    ASSERT_TRUE(m.outbox.Add(kA));  // kept once
    EXPECT_EQ(Outbox(m.dir).Pending(), (Targets{kA, kB}));
    EXPECT_EQ(m.Read(), std::string(kA) + "\r\n" + kB + "\r\n");
    ASSERT_TRUE(m.outbox.Remove(kA));
    EXPECT_EQ(m.outbox.Pending(), Targets{kB});
    ASSERT_TRUE(m.outbox.Remove(kB));
    EXPECT_TRUE(m.outbox.Pending().empty());
    EXPECT_FALSE(fs::exists(m.outbox.FilePath()));
}

TEST(OutboxTest, SetAsideMovesTheEntryAsItWasAndAddsToWhatTheFileHeld) {
    Media m;
    const std::string old = "http://old:8080/admin/api_sendlog.php?idkey=2&odap=O";
    ASSERT_TRUE(
        platform::WriteFileReplacing(m.outbox.FilePath(), std::string(kA) + "\r\n" + old + "\r\n"));
    // What the file held stays byte for byte, a note added by hand included.
    const std::string held = "HTTP 400\tearlier\nnote by hand";
    ASSERT_TRUE(platform::WriteFileReplacing(m.outbox.SetAsideFilePath(), held));

    ASSERT_TRUE(m.outbox.SetAside(kB, "HTTP 414"));
    EXPECT_EQ(m.outbox.Pending(), Targets{kA});
    ASSERT_TRUE(m.outbox.SetAside(kA, "HTTP 404"));
    EXPECT_FALSE(fs::exists(m.outbox.FilePath()));
    ASSERT_TRUE(m.outbox.SetAside(kA, "HTTP 404"));  // no longer pending: nothing to move
    EXPECT_EQ(m.ReadSetAside(), held + "\r\nHTTP 414\t" + old + "\r\nHTTP 404\t" + kA + "\r\n");

    // The same entry again (a move whose second step failed) is not written twice.
    ASSERT_TRUE(m.outbox.Add(kA));
    ASSERT_TRUE(m.outbox.SetAside(kA, "HTTP 404"));
    EXPECT_EQ(m.ReadSetAside(), held + "\r\nHTTP 414\t" + old + "\r\nHTTP 404\t" + kA + "\r\n");
}

TEST(OutboxTest, StraysAreSetAsideWithTheirReasonAndTheRestStays) {
    Media m;
    const std::string lines = std::string("garbage\r\n") + kA + "\r\n\r\nhttp://x/y.php\r\n";
    ASSERT_TRUE(platform::WriteFileReplacing(m.outbox.FilePath(), lines));
    bool moved = false;
    EXPECT_EQ(m.outbox.SetAsideStrays(moved), 2u);
    EXPECT_TRUE(moved);
    EXPECT_EQ(m.ReadSetAside(),
              "not a study-log request\tgarbage\r\n"
              "not a study-log request\thttp://x/y.php\r\n");
    EXPECT_EQ(m.Read(), std::string(kA) + "\r\n");
    EXPECT_EQ(m.outbox.SetAsideStrays(moved), 0u);
    EXPECT_TRUE(moved);

    // Nothing left but strays: the outbox goes.
    ASSERT_TRUE(platform::WriteFileReplacing(m.outbox.FilePath(), "x\r\n"));
    ASSERT_TRUE(m.outbox.Remove(kA));  // not there: the file stays as it is
    EXPECT_EQ(m.Read(), "x\r\n");
    EXPECT_EQ(m.outbox.SetAsideStrays(moved), 1u);
    EXPECT_FALSE(fs::exists(m.outbox.FilePath()));
}

// What each change does with a file that cannot be read whole: nothing.
TEST(OutboxTest, AFileThatCannotBeReadWholeIsNeverWritten) {
    enum class Broken { Outbox, SetAside };
    struct Case {
        const char* name;
        Broken which;
        bool folder;  // a folder in its place, else a file over the limit
    };
    const Case cases[] = {
        {"outbox over the limit", Broken::Outbox, false},
        {"a folder in the outbox's place", Broken::Outbox, true},
        {"set-aside file over the limit", Broken::SetAside, false},
        {"a folder in the set-aside file's place", Broken::SetAside, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Media m;
        const fs::path broken =
            c.which == Broken::Outbox ? m.outbox.FilePath() : m.outbox.SetAsideFilePath();
        if (c.which == Broken::SetAside) {
            ASSERT_TRUE(platform::WriteFileReplacing(m.outbox.FilePath(),
                                                     std::string(kA) + "\r\ngarbage\r\n"));
        }
        if (c.folder) {
            ASSERT_TRUE(platform::CreateFolders(broken / "inside"));
        } else {
            ASSERT_TRUE(platform::WriteFileReplacing(broken, std::string(kA) + "\r\n"));
            fs::resize_file(broken, kMaxOutboxBytes + 1);
        }
        const std::string held = c.folder ? std::string() : ReadBytes(broken);
        const std::string outboxHeld = c.which == Broken::Outbox ? std::string() : m.Read();

        bool moved = true;
        if (c.which == Broken::Outbox) {
            EXPECT_TRUE(m.outbox.Pending().empty());
            EXPECT_FALSE(m.outbox.Add(kB));
            EXPECT_FALSE(m.outbox.Remove(kA));
            EXPECT_FALSE(m.outbox.SetAside(kA, "HTTP 414"));
            EXPECT_EQ(m.outbox.SetAsideStrays(moved), 0u);
            EXPECT_FALSE(moved);
            EXPECT_FALSE(fs::exists(m.outbox.SetAsideFilePath()));
        } else {
            // The entry stays pending, and so does the stray.
            EXPECT_FALSE(m.outbox.SetAside(kA, "HTTP 414"));
            EXPECT_EQ(m.outbox.SetAsideStrays(moved), 1u);
            EXPECT_FALSE(moved);
            EXPECT_EQ(m.outbox.Pending(), Targets{kA});
            EXPECT_EQ(m.Read(), outboxHeld);
        }
        if (c.folder) {
            EXPECT_TRUE(fs::is_directory(broken / "inside"));
        } else {
            EXPECT_EQ(fs::file_size(broken), kMaxOutboxBytes + 1);
            EXPECT_TRUE(ReadBytes(broken) == held);  // not a byte changed
        }
    }
}

TEST(OutboxTest, GrowsNoFurtherThanItCanBeReadAgain) {
    Media m;
    // One entry of nearly the whole limit: one more would make the file unreadable.
    const std::string huge =
        "/admin/api_sendlog.php?idkey=" + std::string(kMaxOutboxBytes - 40, 'a');
    ASSERT_TRUE(m.outbox.Add(huge));
    EXPECT_FALSE(m.outbox.Add(kA));
    EXPECT_EQ(m.outbox.Pending(), Targets{huge});
}

}  // namespace
}  // namespace zunta::testclient
