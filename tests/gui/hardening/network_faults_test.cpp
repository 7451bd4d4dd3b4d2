// Both requests against the development server's fault modes: the launcher's package fetch
// (failure panel or test client started) and the test client's study log (recorded, or kept
// in the outbox for the next start). Time-outs are set short for the test.
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "testclient/app/main_window.h"
#include "testclient/app/message_box.h"
#include "testclient/core/outbox.h"
#include "tests/gui/hardening/devserver_fixture.h"
#include "tests/gui/launcher/session_fixture.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "zunta/platform/instance_guard.h"
#include "zunta/text.h"

namespace zunta {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;

constexpr int kTimeoutMs = 1000;
const std::string kList = "&zurun:UID=u1&CHK=c&IDKEY=7&SNO=1";

template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

struct FaultRow {
    const char* name;
    std::string control;  // armed before the request; empty: none
    // What the student sees: empty when the test client starts, else part of the panel text.
    QString panelText;
};

void PrintTo(const FaultRow& row, std::ostream* os) {
    *os << row.name;
}

// The four modes that carry the request out still hand over the reply, except when it
// arrives too late or not whole.
const FaultRow kFetchRows[] = {
    {"no fault", "", {}},
    {"delay within the time-out", "mode=delay&ms=150", {}},
    {"delay past the time-out", "mode=delay&ms=3000", QStringLiteral("시간 초과")},
    {"stall half way", "mode=stall", QStringLiteral("시간 초과")},
    // Qt sends a GET once more on a connection closed without a reply.
    {"connection closed once", "mode=close&count=1", {}},
    {"connection closed each time", "mode=close&count=5", QStringLiteral("연결할 수 없습니다")},
    {"connection reset each time", "mode=rst&count=5", QStringLiteral("연결할 수 없습니다")},
    {"redirect", "mode=status&status=302", QStringLiteral("상태 302")},
    {"server error", "mode=status&status=500", QStringLiteral("상태 500")},
    {"service unavailable", "mode=status&status=503", QStringLiteral("상태 503")},
    // A successful reply that holds nothing is no test: retry may bring one.
    {"empty body", "mode=empty", QStringLiteral("빈 시험 자료")},
    {"body cut short", "mode=cut", QStringLiteral("연결이 끊어졌습니다")},
};

class LauncherFaultTest : public ::testing::TestWithParam<FaultRow> {
  protected:
    testsupport::TempFolder temp_;
    testing::DevServerHarness server_;
};

TEST_P(LauncherFaultTest, ShowsThePanelOrStartsTheTestClient) {
    const FaultRow& row = GetParam();
    ASSERT_TRUE(server_.started()) << server_.error();
    ASSERT_TRUE(server_.Arm("/admin/api_getdata.php", row.control));
    const std::string myDocs = (temp_.path() / "docs" / "").string();
    const std::string local = (temp_.path() / "local" / "").string();
    const std::string install = launcher::InstallFolder(myDocs);
    const fs::path standIn = launcher::InstallStandIn(install);
    fs::create_directories(fs::path(install) / "media");
    ASSERT_TRUE(
        platform::WriteFileReplacing(fs::path(install) / "media" / "MyDataStudy.txt", "earlier"));

    launcher::LaunchSettings settings =
        launcher::TestLaunchSettings(server_.baseUrl(), kList, myDocs, local);
    settings.timeoutMs = kTimeoutMs;
    launcher::LauncherWindow window{QImage()};
    launcher::LauncherSession session(settings, window, nullptr);
    QSignalSpy finished(&session, &launcher::LauncherSession::finished);
    session.Begin();

    auto* panel = window.findChild<QWidget*>(QStringLiteral("Panel_Failure"));
    ZUNTA_WAIT_FOR(finished.count() == 1 || panel->isVisible(), 10000);
    const std::string stored = ReadBytes(fs::path(install) / "media" / "MyDataStudy.txt");
    if (row.panelText.isEmpty()) {
        EXPECT_FALSE(panel->isVisible());
        ZUNTA_WAIT_FOR(launcher::ReadStandInRecord(standIn).present, 5000);
        EXPECT_EQ(stored, testing::kDevPackage);
    } else {
        const QString text = window.findChild<QLabel*>(QStringLiteral("Lb_Failure"))->text();
        EXPECT_TRUE(text.contains(row.panelText)) << text.toStdString();
        EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("Btn_Retry"))->isVisible());
        EXPECT_EQ(stored, "earlier");  // nothing written
        EXPECT_FALSE(launcher::ReadStandInRecord(standIn).present);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, LauncherFaultTest, ::testing::ValuesIn(kFetchRows),
                         RowName<FaultRow>);

// What becomes of the study log: received (the run log ends in ">>>RS=", the outbox is empty),
// kept in the outbox for the next start, or set aside beside it because the server refused it
// for good.
enum class Sent { Received, Kept, SetAside };

struct LogRow {
    const char* name;
    std::string control;
    Sent sent;
    int recorded;  // study logs the server holds afterwards; -1: either
};

void PrintTo(const LogRow& row, std::ostream* os) {
    *os << row.name;
}

const LogRow kLogRows[] = {
    {"no fault", "", Sent::Received, 1},
    {"delay within the time-out", "mode=delay&ms=150", Sent::Received, 1},
    // The server still records the late request; the client keeps it and resends it, which
    // the server stores once.
    {"delay past the time-out", "mode=delay&ms=3000", Sent::Kept, -1},
    {"stall half way", "mode=stall", Sent::Kept, 1},
    {"connection closed each time", "mode=close&count=5", Sent::Kept, 0},
    {"connection reset each time", "mode=rst&count=5", Sent::Kept, 0},
    // The study log follows a redirect; the default target is the request's own.
    {"redirect to itself", "mode=status&status=302", Sent::Received, 1},
    {"server error", "mode=status&status=500", Sent::Kept, 0},
    {"service unavailable", "mode=status&status=503", Sent::Kept, 0},
    // Refusals that ask for a later try.
    {"request time-out", "mode=status&status=408", Sent::Kept, 0},
    {"too many requests", "mode=status&status=429", Sent::Kept, 0},
    // Refusals for good: sent again, the log would be refused again at every start.
    {"bad request", "mode=status&status=400", Sent::SetAside, 0},
    {"not found", "mode=status&status=404", Sent::SetAside, 0},
    {"too long", "mode=status&status=414", Sent::SetAside, 0},
    {"empty body", "mode=empty", Sent::Received, 1},
    {"body cut short", "mode=cut", Sent::Kept, 1},
};

class StudyLogFaultTest : public ::testing::TestWithParam<LogRow> {
  protected:
    void SetUp() override {
        testclient::MessageBox::ResetRecord();
        ASSERT_TRUE(platform::CreateFolders(appDir_ / "media"));
        ASSERT_TRUE(platform::CreateFolders(cwd_));
    }
    // A test of no questions run to the end of its report.
    void RunToReport() {
        ASSERT_TRUE(platform::WriteFileReplacing(appDir_ / "media" / "MyDataStudy.txt",
                                                 testing::kDevPackage));
        testclient::MainWindowOptions options;
        options.appDir = appDir_;
        options.currentDir = cwd_;
        options.serverBase = server_.baseUrl();
        options.transferTimeoutMs = kTimeoutMs;
        window_ = std::make_unique<testclient::MainWindow>(options);
        QSignalSpy reported(window_.get(), &testclient::MainWindow::resultReported);
        ASSERT_TRUE(window_->Start());
        window_->show();
        ZUNTA_WAIT_FOR(reported.count() == 1, 10000);
    }
    std::vector<std::string> Pending() const {
        return testclient::Outbox(appDir_ / "media").Pending();
    }

    testsupport::TempFolder temp_;
    testing::DevServerHarness server_;
    fs::path appDir_ = temp_.path() / "app";
    fs::path cwd_ = temp_.path() / "cwd";
    std::unique_ptr<testclient::MainWindow> window_;
};

TEST_P(StudyLogFaultTest, IsRecordedKeptForTheNextStartOrSetAside) {
    const LogRow& row = GetParam();
    ASSERT_TRUE(server_.started()) << server_.error();
    ASSERT_TRUE(server_.Arm("/admin/api_sendlog.php", row.control));
    RunToReport();
    std::vector<std::string> log = SplitLines(ReadBytes(cwd_ / "Result.txt"));
    const testclient::Outbox outbox(appDir_ / "media");
    if (row.sent == Sent::SetAside) {
        // The line after the failure says where the log is kept for the school.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), ">>>SETASIDE=HTTP " + row.control.substr(row.control.size() - 3) +
                                  " -> " + outbox.SetAsideFilePath().string());
        log.pop_back();
    }
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back().rfind(row.sent == Sent::Received ? ">>>RS=" : ">>>ERR=", 0), 0u)
        << log.back();
    auto* notice = window_->findChild<QLabel*>(QStringLiteral("Lb_SendNotice"));
    EXPECT_EQ(notice->isVisible(), row.sent != Sent::Received);
    if (row.recorded >= 0) {
        EXPECT_EQ(server_.RecordedLogs(), row.recorded);
    }
    if (row.sent == Sent::Received) {
        EXPECT_TRUE(Pending().empty());
        return;
    }
    const std::string& address = log[log.size() - 2];  // the request the run log names
    if (row.sent == Sent::SetAside) {
        EXPECT_TRUE(Pending().empty());
        EXPECT_EQ(ReadBytes(outbox.SetAsideFilePath()),
                  "HTTP " + row.control.substr(row.control.size() - 3) + "\t" +
                      address.substr(server_.baseUrl().size()) + "\r\n");
        EXPECT_TRUE(notice->text().contains(QStringLiteral("받지 않았습니다")));
        return;
    }
    ASSERT_EQ(Pending().size(), 1u);
    EXPECT_EQ(server_.baseUrl() + Pending().front(), address);
    EXPECT_TRUE(notice->text().contains(QStringLiteral("자동으로 전송")));

    // The next start, with the fault used up or disarmed: the kept log reaches the server
    // once, and the outbox empties.
    ASSERT_TRUE(server_.ResetFaults());
    window_.reset();
    RunToReport();
    ZUNTA_WAIT_FOR(Pending().empty(), 10000);
    EXPECT_EQ(server_.RecordedLogs(), 1);  // the resent log and the new one are the same
}

INSTANTIATE_TEST_SUITE_P(Faults, StudyLogFaultTest, ::testing::ValuesIn(kLogRows), RowName<LogRow>);

}  // namespace
}  // namespace zunta
