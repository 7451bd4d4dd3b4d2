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

constexpr const char* kAddress =
    "http://s/admin/api_sendlog.php?idkey=&testidkey=&uid=&tcnt=0&scnt=0&stat=Y&odap=";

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
        SendNotice notice;
        const char* noticeSays;  // a part of the notice's text
        bool keptAfter;          // the request is still in the outbox
        const char* lastLine;    // of Result.txt
    };
    const Case cases[] = {
        {"taken", true, true, SendNotice::None, "", false, ">>>RS=OK"},
        {"refused, kept for the next start", true, false, SendNotice::Kept, "자동으로 전송", true,
         ">>>ERR=timeout"},
        {"refused, outbox not writable", false, false, SendNotice::NotKept, "선생님께 알려", false,
         ">>>ERR=timeout"},
        {"taken, outbox not writable", false, true, SendNotice::None, "", false, ">>>RS=OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ending e(c.mediaWritable);
        const std::optional<std::string> address = e.report.BeginReporting("http://s");
        ASSERT_EQ(address, kAddress);
        EXPECT_EQ(e.report.Stage(), TestStage::Reporting);
        EXPECT_EQ(e.run.Log().Lines().back(), kAddress);
        // Kept before the window sends it, so an end of the program during the request
        // loses nothing.
        EXPECT_EQ(e.Pending(), c.mediaWritable ? Addresses{kAddress} : Addresses{});
        EXPECT_FALSE(fs::exists(e.resultTxt()));

        const ReportEnd end = c.received ? e.report.Received("OK") : e.report.Failed("timeout");
        EXPECT_EQ(end.notice, c.notice);
        EXPECT_NE(NoticeText(end.notice).find(c.noticeSays), std::string_view::npos);
        EXPECT_EQ(NoticeText(end.notice).empty(), c.notice == SendNotice::None);
        EXPECT_FALSE(end.endNow);
        EXPECT_EQ(e.Pending(), c.keptAfter ? Addresses{kAddress} : Addresses{});
        EXPECT_EQ(e.report.Stage(), TestStage::Reported);
        EXPECT_EQ(e.report.ResultFile(), e.resultTxt());
        EXPECT_EQ(ReadBytes(e.resultTxt()), e.run.Log().Text());
        EXPECT_EQ(e.LastSavedLine(), c.lastLine);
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
        {"close during the request, the reply later", true, {Close, Reply}, 1, kAddress, false},
        {"close during the request, the failure later", true, {Close, Fail}, 1, kAddress, true},
        {"closed twice during the request", true, {Close, Close, Reply}, 1, kAddress, false},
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
                e.report.Failed("timeout");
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
        EXPECT_EQ(e.Pending(), c.keptAfter ? Addresses{kAddress} : Addresses{});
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
        const ReportEnd end = c.received ? e.report.Received("OK") : e.report.Failed("timeout");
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
    EXPECT_EQ(e.Pending(), Addresses{kAddress});
}

TEST(ReportTest, EarlierRequestsLeaveTheOutboxOnlyWhenTaken) {
    Ending e;
    ASSERT_TRUE(Outbox(e.run.MediaDir()).Add("http://s/a"));
    ASSERT_TRUE(Outbox(e.run.MediaDir()).Add("http://s/b"));
    EXPECT_EQ(e.report.Undelivered(), (Addresses{"http://s/a", "http://s/b"}));
    e.report.Redelivered("http://s/a", false);
    EXPECT_EQ(e.Pending(), (Addresses{"http://s/a", "http://s/b"}));
    e.report.Redelivered("http://s/b", true);
    EXPECT_EQ(e.Pending(), Addresses{"http://s/a"});
}

}  // namespace
}  // namespace zunta::testclient
