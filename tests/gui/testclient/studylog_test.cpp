// The study log request against a real server: what counts as received, what happens when it
// is not, and the outbox that sends it again at the next start.
#include <QLabel>
#include <QSignalSpy>
#include <algorithm>

#include "testclient/core/outbox.h"
#include "tests/gui/testclient/client_fixture.h"

namespace zunta::testclient {
namespace {

// kTarget is the request these tests expect from this package: the idkey, testidkey and uid values
// reappear in its query, with zero counts and an empty odap, matching a QCOUNT of 0.
constexpr const char* kPackage =
    "<UID>u1</UID><IDKEY>7</IDKEY><TESTIDKEY>8</TESTIDKEY><QCOUNT>0</QCOUNT>";
constexpr const char* kTarget =
    "/admin/api_sendlog.php?idkey=7&testidkey=8&uid=u1&tcnt=0&scnt=0&stat=Y&odap=";

class StudyLogTest : public ClientTest {
  protected:
    // Runs a test of no questions to the end of the report against `base`.
    void RunToReport(const std::string& base, int timeoutMs = 30000) {
        WritePackage(kPackage);
        ASSERT_TRUE(StartClient(base, timeoutMs));
        // The spy waits for exactly one resultReported within 10 s; timeoutMs is passed only to
        // StartClient.
        QSignalSpy reported(window_.get(), &MainWindow::resultReported);
        ZUNTA_WAIT_EQ(reported.count(), 1, 10000);
    }
    // Entries are compared without the current server's base URL, so a kept request equals
    // kTarget; an entry for another address keeps its full URL.
    std::vector<std::string> PendingTargets() {
        std::vector<std::string> targets;
        for (const auto& address : Outbox(appDir_ / "media").Pending()) {
            targets.push_back(ReplaceAll(address, server_->baseUrl(), ""));
        }
        return targets;
    }
    // rfind at position 0 is a prefix test, so every query counts but the /ok redirect target does
    // not.
    std::size_t LogRequests() {
        std::size_t n = 0;
        for (const auto& r : server_->requests()) {
            n += r.target.rfind("/admin/api_sendlog.php", 0) == 0 ? 1 : 0;
        }
        return n;
    }
    // The run log in the current folder, which each start extends.
    std::vector<std::string> ResultLines() { return SplitLines(ReadBytes(cwd_ / "Result.txt")); }
};

// Each case starts the client with one reply on the study log path, then checks where the request
// ended up: Received leaves it nowhere, Kept leaves it in the outbox for the next start, and
// SetAside moves it to the set-aside file together with its reason.
TEST_F(StudyLogTest, ReceivedOnlyWithASuccessStatusAndSetAsideWhenRefusedForGood) {
    enum class Outcome { Received, Kept, SetAside };
    struct Case {
        const char* name;
        testsupport::Reply reply;
        Outcome outcome;
        // One request is the default; only the closed-connection case expects two, because of the
        // retry noted there.
        std::size_t requests = 1;
    };
    // The 302 points at /ok, which gets a 200 below; the request counts as received after the
    // client follows it, and LogRequests still counts 1 because /ok is not the study log path.
    testsupport::Reply redirect{302, ""};
    redirect.headers = {{"Location", "/ok"}};
    const Case cases[] = {
        {"empty 200", {200, ""}, Outcome::Received},
        {"204", {204, ""}, Outcome::Received},
        {"redirect to a 200", redirect, Outcome::Received},
        {"server error", {500, "oops"}, Outcome::Kept},
        {"request time-out", {408, "later"}, Outcome::Kept},
        {"too many requests", {429, "later"}, Outcome::Kept},
        {"not found", {404, "nope"}, Outcome::SetAside},
        {"too long", {414, "URI Too Long"}, Outcome::SetAside},
        {"reply dripping past the deadline",
         {.body = std::string(100, 'x'), .dripMs = 300},
         Outcome::Kept},
        {"connection closed without a reply",
         [] {
             testsupport::Reply r;
             r.closeWithoutReply = true;
             return r;
         }(),
         Outcome::Kept, 2},  // Qt tries a GET once more on a connection closed without a reply
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's own TearDown and SetUp give each case a fresh start, so one case's outbox,
        // set-aside file and run log do not carry into the next.
        TearDown();
        SetUp();
        // The dripping reply needs 100 bytes × 300 ms = 30 s, well past this 2 s deadline, even
        // though no single gap between bytes is long enough to time out.
        studyLogDeadlineMs_ = 2000;
        server_->setReply("/admin/api_sendlog.php", c.reply);
        server_->setReply("/ok", {200, "moved fine"});
        RunToReport(server_->baseUrl());
        EXPECT_EQ(LogRequests(), c.requests);
        const std::vector<std::string> lines = ResultLines();
        ASSERT_GE(lines.size(), 3u);
        // The log ends with the request address and then its result line, and a set-aside request
        // adds one more line; for example, with 10 lines and SetAside, the address is at index 7,
        // the result at 8 and >>>SETASIDE at 9.
        const std::size_t request = lines.size() - (c.outcome == Outcome::SetAside ? 3 : 2);
        EXPECT_EQ(lines[request], server_->baseUrl() + kTarget);
        // A set-aside request logs >>>ERR= as well; only a received one logs >>>RS=.
        EXPECT_EQ(
            lines[request + 1].rfind(c.outcome == Outcome::Received ? ">>>RS=" : ">>>ERR=", 0), 0u)
            << lines[request + 1];
        // Only a kept request stays in the outbox; set-aside and received ones leave it empty.
        EXPECT_EQ(PendingTargets(), c.outcome == Outcome::Kept ? std::vector<std::string>{kTarget}
                                                               : std::vector<std::string>{});
        const fs::path setAsideFile = Outbox(appDir_ / "media").SetAsideFilePath();
        auto* notice = Find<QLabel>("Lb_SendNotice");
        EXPECT_EQ(notice->isVisible(), c.outcome != Outcome::Received);
        if (c.outcome == Outcome::SetAside) {
            // For example, "HTTP 414"; the set-aside line holds the reason, a tab, the target
            // without the base URL, and CRLF.
            const std::string reason = "HTTP " + std::to_string(c.reply.status);
            EXPECT_EQ(ReadBytes(setAsideFile), reason + "\t" + kTarget + "\r\n");
            EXPECT_EQ(lines.back(), ">>>SETASIDE=" + reason + " -> " + setAsideFile.string());
            EXPECT_TRUE(notice->text().contains(QStringLiteral("받지 않았습니다")));
            EXPECT_TRUE(notice->text().contains(QStringLiteral("선생님께 알려")));
            // A single screenshot, taken for the 414 case, is enough to show the refused notice.
            if (c.reply.status == 414) {
                SaveScreenshot(*window_, "testclient_result_refused.png");
            }
        } else {
            // Received and kept requests never create the set-aside file.
            EXPECT_FALSE(fs::exists(setAsideFile));
        }
        // The click still ends the program.
        QTest::mouseClick(Find<QWidget>("Img_OK"), Qt::LeftButton);
        // The window hides within 5 s of the click.
        ZUNTA_WAIT_FOR(!window_->isVisible(), 5000);
    }
}

// With the server down, the request is kept and the notice promises sending it automatically; the
// next start sends it to whichever server is configured then and empties the outbox only once it
// is answered.
TEST_F(StudyLogTest, ServerDownKeepsTheRequestAndTheNextStartSendsIt) {
    const std::string base = server_->baseUrl();
    // The base is read before stopping, so the client is pointed at an address where nothing
    // listens and the connection fails.
    server_->stop();
    RunToReport(base);
    EXPECT_EQ(PendingTargets(), std::vector<std::string>{kTarget});
    EXPECT_TRUE(Find<QLabel>("Lb_SendNotice")->isVisible());
    EXPECT_TRUE(Find<QLabel>("Lb_SendNotice")->text().contains(QStringLiteral("자동으로 전송")));
    SaveScreenshot(*window_, "testclient_result_not_sent.png");
    EXPECT_EQ(ResultLines().back().rfind(">>>ERR=", 0), 0u);
    // Clicking the result panel itself ends the program too, not only Img_OK.
    QTest::mouseClick(Find<QWidget>("Panel_RESULT"), Qt::LeftButton);
    ZUNTA_WAIT_FOR(!window_->isVisible(), 5000);

    // The next start, with the server back at another address and failing once: the request
    // goes to the server configured now, and stays kept.
    server_ = std::make_unique<testsupport::HttpTestServer>();
    // The first resend is refused with 503, a kept outcome.
    server_->setReply("/admin/api_sendlog.php", {503, "busy"});
    // A package with one question keeps the client in the test, which shows that sending the
    // outbox does not hold up the start.
    WritePackage("<QCOUNT>1</QCOUNT><QLIST>x</QLIST><Q1>1|1|0</Q1>");
    ASSERT_TRUE(StartClient(server_->baseUrl()));
    ZUNTA_WAIT_FOR(!server_->requests().empty(), 5000);
    // The kept request arrives first on the new server with its query unchanged, sent as a plain
    // GET.
    EXPECT_EQ(server_->requests()[0].requestLine, std::string("GET ") + kTarget + " HTTP/1.1");
    ZUNTA_WAIT_EQ(Find<QLabel>("Lb_Step")->text(), QStringLiteral("1/1"),
                  5000);  // the test goes on
    // After the 503 the entry is still kept for a later start.
    EXPECT_EQ(PendingTargets(), std::vector<std::string>{kTarget});

    // And once more, answered: the outbox is emptied.
    server_->setReply("/admin/api_sendlog.php", {200, "OK"});
    // Cleared so that the wait below sees only this start's request.
    server_->clearRequests();
    ASSERT_TRUE(StartClient(server_->baseUrl()));
    ZUNTA_WAIT_FOR(!server_->requests().empty(), 5000);
    ZUNTA_WAIT_FOR(PendingTargets().empty(), 5000);
    // Emptying the outbox removes its file instead of leaving an empty one.
    EXPECT_FALSE(fs::exists(Outbox(appDir_ / "media").FilePath()));
}

TEST_F(StudyLogTest, TheNextStartSendsOnlyStudyLogsAndOnlyToTheConfiguredServer) {
    // Lines an earlier version or someone else left: the whole address of a study log queued
    // for an old server address, and lines pointing elsewhere, which are never requested.
    testsupport::HttpTestServer elsewhere;
    // A relative target whose query holds a second '?', which must reach the server unchanged.
    const std::string queued = "/admin/api_sendlog.php?idkey=1&odap=X&qa1=a?b";
    // A full address on port 1 of an old server; it is sent to the current server with the same
    // path and query.
    const std::string old = "http://127.0.0.1:1/admin/api_sendlog.php?idkey=2&odap=O";
    const std::vector<std::string> strays = {elsewhere.baseUrl() + "/steal.php?idkey=3",
                                             elsewhere.baseUrl() + "/admin/other.php?idkey=4",
                                             "garbage"};
    const Outbox outbox(appDir_ / "media");
    ASSERT_TRUE(platform::WriteFileReplacing(
        outbox.FilePath(), JoinLines({strays[0], queued, old, strays[1], "", strays[2]})));
    server_->setReply("/admin/api_sendlog.php", {200, "OK"});
    RunToReport(server_->baseUrl());
    // The two kept logs and this test's own.
    ASSERT_TRUE(server_->waitForRequests(3, 5000));
    std::vector<std::string> targets;
    for (const auto& r : server_->requests()) {
        targets.push_back(r.target);
    }
    // Sorted because the arrival order is not fixed; idkey=1, 2 and 7 then come out in that order.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets,
              (std::vector<std::string>{queued, "/admin/api_sendlog.php?idkey=2&odap=O", kTarget}));
    EXPECT_TRUE(elsewhere.requests().empty());
    // The outbox file goes once every log is sent and every stray is set aside.
    ZUNTA_WAIT_FOR(!fs::exists(outbox.FilePath()), 5000);
    std::string setAside;
    for (const std::string& stray : strays) {
        setAside += "not a study-log request\t" + stray + "\r\n";
    }
    // Each stray keeps its outbox order under one reason; the empty line adds nothing.
    EXPECT_EQ(ReadBytes(outbox.SetAsideFilePath()), setAside);
    // The run log of this start notes each.
    const std::vector<std::string> lines = ResultLines();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(),
                   ">>>SETASIDE=not a study-log request -> " + outbox.SetAsideFilePath().string()),
        3);
}

TEST_F(StudyLogTest, AKeptLogRefusedForGoodAtTheNextStartIsSetAsideAndNotSentAgain) {
    // A kept request from an earlier start, refused with 400 like this run's own.
    const std::string earlier = "/admin/api_sendlog.php?idkey=1&odap=X&qa1=" + std::string(50, 'a');
    const Outbox outbox(appDir_ / "media");
    ASSERT_TRUE(platform::WriteFileReplacing(outbox.FilePath(), earlier + "\r\n"));
    server_->setReply("/admin/api_sendlog.php", {400, "bad"});
    RunToReport(server_->baseUrl());
    // Two requests: the kept one and this run's kTarget.
    ASSERT_TRUE(server_->waitForRequests(2, 5000));
    // Setting the kept request aside happens after start, so the test polls for it.
    ZUNTA_WAIT_FOR(ReadBytes(outbox.SetAsideFilePath()).find(earlier) != std::string::npos, 5000);
    EXPECT_FALSE(fs::exists(outbox.FilePath()));
    const std::string setAside = ReadBytes(outbox.SetAsideFilePath());
    EXPECT_NE(setAside.find("HTTP 400\t" + earlier + "\r\n"), std::string::npos);
    // This run's own request is set aside too, under the same reason.
    EXPECT_NE(setAside.find(std::string("HTTP 400\t") + kTarget + "\r\n"), std::string::npos);
    QTest::mouseClick(Find<QWidget>("Img_OK"), Qt::LeftButton);
    ZUNTA_WAIT_FOR(!window_->isVisible(), 5000);

    // Not sent again at the next start.
    server_->clearRequests();
    server_->setReply("/admin/api_sendlog.php", {200, "OK"});
    RunToReport(server_->baseUrl());
    // Only kTarget is sent, so the set-aside request was not resent.
    EXPECT_EQ(LogRequests(), 1u);  // this test's own
}

TEST_F(StudyLogTest, StalledReplyTimesOut) {
    testsupport::Reply stall;
    // The head and the first two bytes, "OK", arrive; then the connection hangs open until the
    // server stops.
    stall.stallAfterBytes = 2;
    stall.body = "OK and more";
    server_->setReply("/admin/api_sendlog.php", stall);
    // The 300 goes to StartClient; the request must still end with an error and stay kept.
    RunToReport(server_->baseUrl(), 300);
    EXPECT_EQ(PendingTargets(), std::vector<std::string>{kTarget});
    EXPECT_EQ(ResultLines().back().rfind(">>>ERR=", 0), 0u);
    EXPECT_TRUE(Find<QLabel>("Lb_SendNotice")->isVisible());
}

TEST_F(StudyLogTest, RunLogIsSavedBesideTheProgramWhenTheCurrentFolderIsGone) {
    server_->setReply("/admin/api_sendlog.php", {200, "OK"});
    // Without the current folder, the run log is written into appDir_ instead.
    fs::remove_all(cwd_);
    RunToReport(server_->baseUrl());
    EXPECT_EQ(window_->ResultFile(), appDir_ / "Result.txt");
    EXPECT_EQ(SplitLines(ReadBytes(appDir_ / "Result.txt")).back(), ">>>RS=OK");
}

TEST_F(StudyLogTest, ClickDuringTheRequestEndsOnceItIsDone) {
    testsupport::Reply slow{200, "OK"};
    // The reply waits 400 ms, so the click below lands while the request is still open.
    slow.delayMs = 400;
    server_->setReply("/admin/api_sendlog.php", slow);
    WritePackage(kPackage);
    ASSERT_TRUE(StartClient(server_->baseUrl()));
    ZUNTA_WAIT_FOR(Find<QWidget>("Panel_RESULT")->isVisible(), 5000);
    QTest::mouseClick(Find<QWidget>("Img_OK"), Qt::LeftButton);
    // Checked right after the click, well inside the 400 ms delay.
    EXPECT_TRUE(window_->isVisible());  // the report is still running
    ZUNTA_WAIT_FOR(!window_->isVisible(), 5000);
    EXPECT_EQ(ResultLines().back(), ">>>RS=OK");
    // The click waited for the reply, so nothing stays in the outbox.
    EXPECT_TRUE(PendingTargets().empty());
}

}  // namespace
}  // namespace zunta::testclient
