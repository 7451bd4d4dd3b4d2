// The end of a test on real files: the outbox around the study log request, the notice, and
// Result.txt written once whichever of the reply and the end of the program comes first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testclient/core/outbox.h"
#include "testclient/core/report.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "zunta/platform/files.h"
#include "zunta/text.h"

namespace zunta::testclient {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;

constexpr const char* kTarget =
    "/admin/api_sendlog.php?idkey=&testidkey=&uid=&tcnt=0&scnt=0&stat=Y&odap=";
const std::string kAddress = std::string("http://s") + kTarget;

// A test of no questions in its program folder, with the current folder beside it.
struct Ending {
    explicit Ending(bool mediaWritable = true) {
        EXPECT_TRUE(platform::CreateFolders(cwd()));
        if (mediaWritable) {
            EXPECT_TRUE(platform::CreateFolders(run.MediaDir()));
        }  // else the outbox cannot be written: its folder is missing
        report.StartTesting();
    }
    fs::path cwd() const { return temp.path() / "cwd"; }
    fs::path resultTxt() const { return cwd() / "Result.txt"; }
    std::vector<std::string> Pending() const { return Outbox(run.MediaDir()).Pending(); }
    std::string LastSavedLine() const { return SplitLines(ReadBytes(resultTxt())).back(); }
    fs::path setAsideFile() const { return Outbox(run.MediaDir()).SetAsideFilePath(); }
    // The run log's line for an entry set aside for `reason`, kept now in `file`.
    static std::string SetAsideLine(std::string_view reason, const fs::path& file) {
        return ">>>SETASIDE=" + std::string(reason) + " -> " + file.string();
    }

    testsupport::TempFolder temp{"report"};
    TestRun run{temp.path()};
    Report report{run, cwd()};
};

using Addresses = std::vector<std::string>;

TEST(ReportTest, OutcomeDecidesOutboxNoticeAndResultFile) {
    struct Case {
        const char* name;
        bool mediaWritable;
        bool received;
        int status;  // of the reply; 0: none came
        SendNotice notice;
        const char* noticeSays;  // a part of the notice's text
        bool keptAfter;          // the request is still in the outbox
        bool setAsideAfter;      // it was moved to the set-aside file
    };
    const Case cases[] = {
        {"taken", true, true, 200, SendNotice::None, "", false, false},
        {"no reply, kept for the next start", true, false, 0, SendNotice::Kept, "자동으로 전송",
         true, false},
        {"server error, kept", true, false, 500, SendNotice::Kept, "자동으로 전송", true, false},
        // The two refusals that ask for a later try.
        {"request time-out, kept", true, false, 408, SendNotice::Kept, "자동으로 전송", true,
         false},
        {"too many requests, kept", true, false, 429, SendNotice::Kept, "자동으로 전송", true,
         false},
        // Refused for good: sending it at every start would only be refused again.
        {"too long, set aside", true, false, 414, SendNotice::Refused, "선생님께 알려", false,
         true},
        {"bad request, set aside", true, false, 400, SendNotice::Refused, "받지 않았습니다", false,
         true},
        {"not found, set aside", true, false, 404, SendNotice::Refused, "이 컴퓨터에 보관", false,
         true},
        {"no reply, outbox not writable", false, false, 0, SendNotice::NotKept, "선생님께 알려",
         false, false},
        {"refused, outbox not writable", false, false, 414, SendNotice::NotKept,
         "저장하지도 못했습니다", false, false},
        {"taken, outbox not writable", false, true, 200, SendNotice::None, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ending e(c.mediaWritable);
        const std::optional<std::string> address = e.report.BeginReporting("http://s");
        ASSERT_EQ(address, kAddress);
        EXPECT_EQ(e.report.Stage(), TestStage::Reporting);
        EXPECT_EQ(e.run.Log().Lines().back(), kAddress);
        // Kept before the window sends it, so an end of the program during the request
        // loses nothing. The outbox keeps the request target, sent to the configured server.
        EXPECT_EQ(e.Pending(), c.mediaWritable ? Addresses{kTarget} : Addresses{});
        EXPECT_FALSE(fs::exists(e.resultTxt()));

        const ReportEnd end =
            c.received ? e.report.Received("OK") : e.report.Failed("timeout", c.status);
        EXPECT_EQ(end.notice, c.notice);
        EXPECT_NE(NoticeText(end.notice).find(c.noticeSays), std::string_view::npos);
        EXPECT_EQ(NoticeText(end.notice).empty(), c.notice == SendNotice::None);
        EXPECT_FALSE(end.endNow);
        EXPECT_EQ(e.Pending(), c.keptAfter ? Addresses{kTarget} : Addresses{});
        EXPECT_EQ(e.report.Stage(), TestStage::Reported);
        EXPECT_EQ(e.report.ResultFile(), e.resultTxt());
        EXPECT_EQ(ReadBytes(e.resultTxt()), e.run.Log().Text());
        const std::vector<std::string> saved = SplitLines(ReadBytes(e.resultTxt()));
        ASSERT_GE(saved.size(), 2u);
        const std::string reason = "HTTP " + std::to_string(c.status);
        if (c.received) {
            EXPECT_EQ(saved.back(), ">>>RS=OK");
        } else if (c.setAsideAfter) {
            // The line after the failure says where the log is kept now.
            EXPECT_EQ(saved[saved.size() - 2], ">>>ERR=timeout");
            EXPECT_EQ(saved.back(), Ending::SetAsideLine(reason, e.setAsideFile()));
        } else {
            EXPECT_EQ(saved.back(), ">>>ERR=timeout");
        }
        EXPECT_EQ(ReadBytes(e.setAsideFile()),
                  c.setAsideAfter ? reason + "\t" + kTarget + "\r\n" : std::string());
    }
}

TEST(ReportTest, ResultFileIsWrittenOnceWhicheverComesFirst) {
    enum Step { Close, Reply, Fail };
    struct Case {
        const char* name;
        bool reporting;  // the request was sent before the steps
        std::vector<Step> steps;
        int writes;
        const char* lastLine;  // of the one Result.txt written
        bool keptAfter;
    };
    const Case cases[] = {
        {"close during the request, the reply later",
         true,
         {Close, Reply},
         1,
         kAddress.c_str(),
         false},
        {"close during the request, the failure later",
         true,
         {Close, Fail},
         1,
         kAddress.c_str(),
         true},
        {"closed twice during the request",
         true,
         {Close, Close, Reply},
         1,
         kAddress.c_str(),
         false},
        {"the reply, then the close", true, {Reply, Close}, 1, ">>>RS=OK", false},
        {"the failure, then the close", true, {Fail, Close}, 1, ">>>ERR=timeout", true},
        {"close during the questions", false, {Close}, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ending e;
        if (c.reporting) {
            ASSERT_TRUE(e.report.BeginReporting("http://s"));
        }
        int writes = 0;
        std::string written;
        for (const Step step : c.steps) {
            if (step == Close) {
                e.report.Closing();
            } else if (step == Reply) {
                e.report.Received("OK");
            } else {
                e.report.Failed("timeout", 0);
            }
            // Taken away after each step: a second write would bring it back.
            if (fs::exists(e.resultTxt())) {
                ++writes;
                written = ReadBytes(e.resultTxt());
                fs::remove(e.resultTxt());
            }
        }
        EXPECT_EQ(writes, c.writes);
        if (c.writes > 0) {
            EXPECT_EQ(SplitLines(written).back(), c.lastLine);
            EXPECT_EQ(e.report.ResultFile(), e.resultTxt());
        }
        EXPECT_EQ(e.Pending(), c.keptAfter ? Addresses{kTarget} : Addresses{});
    }
}

TEST(ReportTest, ResultFileBesideTheProgramWhenTheCurrentFolderIsGone) {
    Ending e;
    fs::remove_all(e.cwd());
    ASSERT_TRUE(e.report.BeginReporting("http://s"));
    e.report.Received("OK");
    EXPECT_EQ(e.report.ResultFile(), e.temp.path() / "Result.txt");
    EXPECT_EQ(ReadBytes(e.temp.path() / "Result.txt"), e.run.Log().Text());
}

TEST(ReportTest, TheProgramEndsOnceTheRequestHasEndedAndTheResultWasSeen) {
    enum Seen { NotSeen, ClickedBefore, ClosedBefore };
    struct Case {
        const char* name;
        Seen seen;
        bool received;
        bool endNow;  // at the end of the request
    };
    const Case cases[] = {
        {"nothing yet", NotSeen, true, false},
        {"clicked during the request", ClickedBefore, true, true},
        {"clicked during a failing request", ClickedBefore, false, true},
        {"closed during the request", ClosedBefore, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ending e;
        ASSERT_TRUE(e.report.BeginReporting("http://s"));
        if (c.seen == ClickedBefore) {
            EXPECT_FALSE(e.report.ResultClicked());  // the request still runs
        } else if (c.seen == ClosedBefore) {
            e.report.Closing();
        }
        const ReportEnd end = c.received ? e.report.Received("OK") : e.report.Failed("timeout", 0);
        EXPECT_EQ(end.endNow, c.endNow);
        EXPECT_TRUE(e.report.ResultClicked());  // a click after the request ends at once
    }
}

TEST(ReportTest, OnlyARunningTestReportsAndOnlyOnce) {
    Ending e;
    Report loading(e.run, e.cwd());
    EXPECT_EQ(loading.Stage(), TestStage::Loading);
    EXPECT_EQ(loading.BeginReporting("http://s"), std::nullopt);
    EXPECT_TRUE(e.Pending().empty());

    const std::size_t before = e.run.Log().Lines().size();
    ASSERT_TRUE(e.report.BeginReporting("http://s"));
    EXPECT_EQ(e.report.BeginReporting("http://s"), std::nullopt);  // the timer and the arrow
    EXPECT_EQ(e.run.Log().Lines().size(), before + 1);
    EXPECT_EQ(e.Pending(), Addresses{kTarget});
}

TEST(ReportTest, EarlierRequestsLeaveTheOutboxWhenTakenOrRefusedForGood) {
    struct Case {
        const char* name;
        bool received;
        int status;
        bool pendingAfter;
        bool setAsideAfter;
    };
    const Case cases[] = {
        {"no reply", false, 0, true, false},
        {"server error", false, 503, true, false},
        {"request time-out", false, 408, true, false},
        {"too many requests", false, 429, true, false},
        {"taken", true, 200, false, false},
        {"too long", false, 414, false, true},
        {"forbidden", false, 403, false, true},
    };
    const std::string other = "/admin/api_sendlog.php?idkey=other";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ending e;
        ASSERT_TRUE(Outbox(e.run.MediaDir()).Add(kTarget));
        ASSERT_TRUE(Outbox(e.run.MediaDir()).Add(other));
        EXPECT_EQ(e.report.Undelivered(), (Addresses{kTarget, other}));
        const std::size_t logLines = e.run.Log().Lines().size();

        e.report.Redelivered(kTarget, c.received, c.status);
        EXPECT_EQ(e.Pending(), c.pendingAfter ? (Addresses{kTarget, other}) : Addresses{other});
        const std::string reason = "HTTP " + std::to_string(c.status);
        EXPECT_EQ(ReadBytes(e.setAsideFile()),
                  c.setAsideAfter ? reason + "\t" + kTarget + "\r\n" : std::string());
        // The run log of this start says so.
        EXPECT_EQ(e.run.Log().Lines().size(), logLines + (c.setAsideAfter ? 1 : 0));
        if (c.setAsideAfter) {
            EXPECT_EQ(e.run.Log().Lines().back(), Ending::SetAsideLine(reason, e.setAsideFile()));
        }
    }
}

TEST(ReportTest, AtStartUpLinesThatAreNoStudyLogRequestAreSetAsideAndNoted) {
    Ending e;
    // Earlier versions kept whole addresses: a study log queued for another server address
    // goes to the configured one; every other line is never requested.
    const std::string queued =
        "\r\n"
        "/admin/api_sendlog.php?idkey=1&odap=X\r\n"
        "http://old-server:8080/admin/api_sendlog.php?idkey=2&odap=X&qa1=a?b\r\n"
        "http://elsewhere/steal.php?idkey=3\r\n"
        "   \r\n"
        "garbage\r\n";
    ASSERT_TRUE(platform::WriteFileReplacing(Outbox(e.run.MediaDir()).FilePath(), queued));
    const std::size_t logLines = e.run.Log().Lines().size();

    EXPECT_EQ(e.report.Undelivered(), (Addresses{"/admin/api_sendlog.php?idkey=1&odap=X",
                                                 "/admin/api_sendlog.php?idkey=2&odap=X&qa1=a?b"}));
    EXPECT_EQ(ReadBytes(e.setAsideFile()),
              "not a study-log request\thttp://elsewhere/steal.php?idkey=3\r\n"
              "not a study-log request\tgarbage\r\n");
    EXPECT_EQ(ReadBytes(Outbox(e.run.MediaDir()).FilePath()),
              "/admin/api_sendlog.php?idkey=1&odap=X\r\n"
              "http://old-server:8080/admin/api_sendlog.php?idkey=2&odap=X&qa1=a?b\r\n");
    const std::string noted = Ending::SetAsideLine("not a study-log request", e.setAsideFile());
    EXPECT_EQ(std::vector<std::string>(
                  e.run.Log().Lines().begin() + static_cast<std::ptrdiff_t>(logLines),
                  e.run.Log().Lines().end()),
              (std::vector<std::string>{noted, noted}));

    // The old entry is taken by its target.
    e.report.Redelivered("/admin/api_sendlog.php?idkey=2&odap=X&qa1=a?b", true, 200);
    EXPECT_EQ(e.Pending(), Addresses{"/admin/api_sendlog.php?idkey=1&odap=X"});
}

TEST(ReportTest, AnOutboxThatCannotBeReadWholeIsLeftAsItIsAndTheNoticeSaysNotKept) {
    struct Case {
        const char* name;
        bool folder;  // a folder in the outbox's place, else a file over the limit
        bool received;
        int status;
    };
    const Case cases[] = {
        {"too large, no reply", false, false, 0},
        {"too large, refused for good", false, false, 414},
        {"too large, taken", false, true, 200},
        {"a folder, no reply", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ending e;
        const fs::path outbox = Outbox(e.run.MediaDir()).FilePath();
        std::string held;
        if (c.folder) {
            ASSERT_TRUE(platform::CreateFolders(outbox / "inside"));
        } else {
            ASSERT_TRUE(platform::WriteFileReplacing(outbox, std::string(kTarget) + "\r\n"));
            fs::resize_file(outbox, kMaxOutboxBytes + 1);
            held = ReadBytes(outbox);
        }
        EXPECT_EQ(e.report.Undelivered(), Addresses{});
        ASSERT_TRUE(e.report.BeginReporting("http://s"));
        const ReportEnd end =
            c.received ? e.report.Received("OK") : e.report.Failed("timeout", c.status);
        EXPECT_EQ(end.notice, c.received ? SendNotice::None : SendNotice::NotKept);
        if (c.folder) {
            EXPECT_TRUE(fs::is_directory(outbox / "inside"));
        } else {
            EXPECT_EQ(fs::file_size(outbox), kMaxOutboxBytes + 1);
            EXPECT_TRUE(ReadBytes(outbox) == held);  // not a byte changed
        }
        EXPECT_FALSE(fs::exists(e.setAsideFile()));
    }
}

}  // namespace
}  // namespace zunta::testclient
