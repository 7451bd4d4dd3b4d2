// A school network whose only way out is its proxy: both programs on real widgets offscreen,
// with the proxy environment variables pointing at Debian's tinyproxy on 127.0.0.1 (with and
// without a login) in front of a real HTTP server. Every request must reach the server through
// the proxy (tinyproxy's Via header); a login is asked once per run, a wrong one asked again on
// the next try, and a login that fails leaves the student a clear message and loses nothing.
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/messages.h"
#include "testclient/app/main_window.h"
#include "testclient/app/message_box.h"
#include "testclient/core/messages.h"
#include "testclient/core/outbox.h"
#include "tests/gui/launcher/session_fixture.h"
#include "tests/gui/testclient/client_fixture.h"
#include "tests/support/tinyproxy.h"
#include "zunta/qt/proxy_login_dialog.h"

namespace zunta {
namespace {

namespace fs = std::filesystem;
using qt::ProxyCredentials;
using qt::ProxyLoginDialog;
using qt::ProxyLoginQuestion;
using testsupport::HttpTestServer;
using testsupport::ReadBytes;
using testsupport::Tinyproxy;

const ProxyCredentials kRight{QStringLiteral("kim"), QStringLiteral("school-pw")};
const ProxyCredentials kWrong{QStringLiteral("kim"), QStringLiteral("typo")};

// Two questions, each with a picture from the server, then the study log.
constexpr const char* kPackage =
    "<RESULT>OK</RESULT><SUBJECT>proxy</SUBJECT><UID>u1</UID><IDKEY>7</IDKEY>"
    "<TESTIDKEY>8</TESTIDKEY><QCOUNT>2</QCOUNT><QLIST>q1\nq2</QLIST>"
    "<QDATA>1={SERVER}/pictures/q1.png@@@BR@@@2={SERVER}/pictures/q2.png</QDATA>"
    "<Q1>1|3|0</Q1><Q2>1|2|0</Q2>";
constexpr const char* kLogPath = "/admin/api_sendlog.php";

struct ProxyRow {
    const char* name;
    bool login;  // tinyproxy asks for one
};

void PrintTo(const ProxyRow& row, std::ostream* os) {
    *os << row.name;
}

const ProxyRow kProxyRows[] = {{"open", false}, {"with a login", true}};

std::string RowName(const ::testing::TestParamInfo<ProxyRow>& info) {
    return info.param.login ? "WithLogin" : "Open";
}

class SchoolNetworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Tinyproxy::Executable().isEmpty()) {
            GTEST_SKIP() << "tinyproxy is not installed: scripts/setup installs it";
        }
        ProxyLoginDialog::SetAnswerForTests([this](const ProxyLoginQuestion& question) {
            asked_.push_back(question);
            if (answers_.empty()) {
                return std::optional<ProxyCredentials>();
            }
            const std::optional<ProxyCredentials> answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        });
        testclient::MessageBox::ResetRecord();
    }
    void TearDown() override { ProxyLoginDialog::SetAnswerForTests({}); }

    // Starts tinyproxy, with the login kRight or none, and points the environment at it.
    void StartProxy(bool login) {
        proxy_ =
            login ? std::make_unique<Tinyproxy>("kim", "school-pw") : std::make_unique<Tinyproxy>();
        ASSERT_TRUE(proxy_->started()) << proxy_->error();
        environment_ = std::make_unique<testsupport::ProxyEnvironment>(proxy_->address());
    }
    // The server's requests for `path` (without the query), each with whether it came through
    // tinyproxy.
    std::vector<bool> ThroughProxy(const std::string& path) const {
        std::vector<bool> through;
        for (const auto& request : server_.requests()) {
            if (request.target.substr(0, request.target.find('?')) == path) {
                through.push_back(request.header("Via").find("tinyproxy") != std::string::npos);
            }
        }
        return through;
    }

    // The files below `root` that hold the login's password, as UTF-8 or as UTF-16: the
    // password lives in memory only.
    static std::vector<std::string> FilesHoldingThePassword(const fs::path& root) {
        const std::string utf8 = kRight.password.toStdString();
        const std::string utf16(reinterpret_cast<const char*>(kRight.password.utf16()),
                                static_cast<std::size_t>(kRight.password.size()) * 2);
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::string bytes = ReadBytes(entry.path());
            if (bytes.find(utf8) != std::string::npos || bytes.find(utf16) != std::string::npos) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    HttpTestServer server_;
    std::unique_ptr<Tinyproxy> proxy_;
    std::unique_ptr<testsupport::ProxyEnvironment> environment_;
    std::vector<std::optional<ProxyCredentials>> answers_;  // nullopt: cancelled
    std::vector<ProxyLoginQuestion> asked_;
};

// The launcher: its package fetch, the failure panel and its retry.
class LauncherThroughProxyTest : public SchoolNetworkTest {
  protected:
    void Begin() {
        window_ = std::make_unique<launcher::LauncherWindow>(QImage());
        session_ = std::make_unique<launcher::LauncherSession>(
            launcher::TestLaunchSettings(server_.baseUrl(), "&zurun:UID=u1&CHK=c&IDKEY=7&SNO=1",
                                         myDocs_, local_),
            *window_, nullptr);
        finished_ =
            std::make_unique<QSignalSpy>(session_.get(), &launcher::LauncherSession::finished);
        session_->Begin();
    }
    QWidget* Panel() const { return window_->findChild<QWidget*>(QStringLiteral("Panel_Failure")); }

    testsupport::TempFolder temp_;
    const std::string myDocs_ = (temp_.path() / "docs" / "").string();
    const std::string local_ = (temp_.path() / "local" / "").string();
    const std::string install_ = launcher::InstallFolder(myDocs_);
    const fs::path standIn_ = launcher::InstallStandIn(install_);
    std::unique_ptr<launcher::LauncherWindow> window_;
    std::unique_ptr<launcher::LauncherSession> session_;
    std::unique_ptr<QSignalSpy> finished_;
};

class LauncherProxyRowTest : public LauncherThroughProxyTest,
                             public ::testing::WithParamInterface<ProxyRow> {};

TEST_P(LauncherProxyRowTest, FetchesThePackageThroughTheProxy) {
    StartProxy(GetParam().login);
    server_.setReply(launcher::kPackagePath, {200, "<QLIST>a</QLIST>"});
    answers_ = {kRight};
    Begin();
    ZUNTA_WAIT_FOR(launcher::ReadStandInRecord(standIn_).present || Panel()->isVisible(), 10000);
    EXPECT_FALSE(Panel()->isVisible());
    EXPECT_EQ(ThroughProxy(launcher::kPackagePath), std::vector<bool>{true});
    EXPECT_EQ(ReadBytes(fs::path(install_) / "media" / "MyDataStudy.txt"), "<QLIST>a</QLIST>");
    EXPECT_EQ(asked_.size(), GetParam().login ? 1u : 0u);
    EXPECT_EQ(FilesHoldingThePassword(temp_.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Proxies, LauncherProxyRowTest, ::testing::ValuesIn(kProxyRows), RowName);

TEST_F(LauncherThroughProxyTest, AFailedLoginShowsThePanelAndRetryAsksAgain) {
    StartProxy(true);
    server_.setReply(launcher::kPackagePath, {200, "<QLIST>a</QLIST>"});
    answers_ = {kWrong};
    Begin();
    ZUNTA_WAIT_FOR(Panel()->isVisible(), 10000);
    EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("Lb_Failure"))->text(),
              QString::fromUtf8(launcher::messages::kProxyLoginFailed));
    testsupport::SaveScreenshot(*window_, "launcher_proxy_login_failed.png");
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_FALSE(fs::exists(fs::path(install_) / "media" / "MyDataStudy.txt"));
    ASSERT_EQ(asked_.size(), 1u);

    // Cancelled at the retry: the same panel again.
    answers_ = {std::nullopt};
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("Btn_Retry")),
                      Qt::LeftButton);
    ZUNTA_WAIT_EQ(asked_.size(), 2u, 10000);
    ZUNTA_WAIT_FOR(Panel()->isVisible(), 10000);
    EXPECT_TRUE(asked_[1].refused) << "not told the last login was wrong";
    EXPECT_EQ(asked_[1].user, QStringLiteral("kim"));

    answers_ = {kRight};
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("Btn_Retry")),
                      Qt::LeftButton);
    ZUNTA_WAIT_FOR(launcher::ReadStandInRecord(standIn_).present, 10000);
    EXPECT_EQ(asked_.size(), 3u);
    EXPECT_EQ(ThroughProxy(launcher::kPackagePath), std::vector<bool>{true});
}

// The test client: its pictures and its study log.
class ClientThroughProxyTest : public SchoolNetworkTest {
  protected:
    void SetUp() override {
        SchoolNetworkTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(platform::CreateFolders(appDir_ / "media"));
        ASSERT_TRUE(platform::CreateFolders(cwd_));
        server_.setReply("/pictures/q1.png", {200, testclient::PicturePng(300, 200, Qt::blue)});
        server_.setReply("/pictures/q2.png", {200, testclient::PicturePng(300, 200, Qt::red)});
        server_.setReply(kLogPath, {200, "OK"});
    }

    std::unique_ptr<testclient::MainWindow> Client() const {
        testclient::MainWindowOptions options;
        options.appDir = appDir_;
        options.currentDir = cwd_;
        options.serverBase = server_.baseUrl();
        return std::make_unique<testclient::MainWindow>(options);
    }
    // The picture of the question on screen, as the page holds it (1 x 1 until it arrives).
    static QSize Picture(const testclient::MainWindow& window, const std::string& url) {
        const auto* page = window.findChild<QTextBrowser*>(QStringLiteral("WB_Img"));
        return page->document()
            ->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(url)))
            .value<QImage>()
            .size();
    }
    // Takes the whole test, waiting at each question for its picture when `pictures`.
    void TakeTest(testclient::MainWindow& window, bool pictures) {
        QSignalSpy reported(&window, &testclient::MainWindow::resultReported);
        ASSERT_TRUE(window.Start());
        window.show();
        for (const char* step : {"1", "2"}) {
            ZUNTA_WAIT_EQ(window.findChild<QLabel*>(QStringLiteral("Lb_Step"))->text(),
                          QStringLiteral("%1/2").arg(QLatin1String(step)), 5000);
            const std::string url = server_.baseUrl() + "/pictures/q" + step + ".png";
            if (pictures) {
                ZUNTA_WAIT_EQ(Picture(window, url), QSize(300, 200), 5000);
            }
            QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("CB_3")), Qt::LeftButton);
            QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("Img_Btn_Next")),
                              Qt::LeftButton);
        }
        ZUNTA_WAIT_EQ(reported.count(), 1, 10000);
    }
    std::vector<std::string> Pending() const {
        return testclient::Outbox(appDir_ / "media").Pending();
    }

    testsupport::TempFolder temp_;
    fs::path appDir_ = temp_.path() / "app";
    fs::path cwd_ = temp_.path() / "cwd";
};

class ClientProxyRowTest : public ClientThroughProxyTest,
                           public ::testing::WithParamInterface<ProxyRow> {};

TEST_P(ClientProxyRowTest, PicturesAndTheStudyLogGoThroughTheProxy) {
    StartProxy(GetParam().login);
    ASSERT_TRUE(platform::WriteFileReplacing(appDir_ / "media" / "MyDataStudy.txt",
                                             ReplaceAll(kPackage, "{SERVER}", server_.baseUrl())));
    answers_ = {kRight};
    const auto window = Client();
    TakeTest(*window, true);
    EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("Lb_SendNotice"))->isVisible());
    EXPECT_EQ(ThroughProxy("/pictures/q1.png"), std::vector<bool>{true});
    EXPECT_EQ(ThroughProxy("/pictures/q2.png"), std::vector<bool>{true});
    EXPECT_EQ(ThroughProxy(kLogPath), std::vector<bool>{true});
    EXPECT_TRUE(Pending().empty());
    // Three requests, one login.
    EXPECT_EQ(asked_.size(), GetParam().login ? 1u : 0u);
    EXPECT_EQ(FilesHoldingThePassword(temp_.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Proxies, ClientProxyRowTest, ::testing::ValuesIn(kProxyRows), RowName);

// Cancelled, the login is not asked again in that run: the pictures stay away as unreachable
// ones do, and the study log waits in the outbox, as the notice says. The next start, logged in,
// sends it.
TEST_F(ClientThroughProxyTest, ACancelledLoginKeepsTheStudyLogForTheNextStart) {
    StartProxy(true);
    ASSERT_TRUE(platform::WriteFileReplacing(appDir_ / "media" / "MyDataStudy.txt",
                                             ReplaceAll(kPackage, "{SERVER}", server_.baseUrl())));
    answers_ = {std::nullopt};
    auto window = Client();
    TakeTest(*window, false);
    auto* notice = window->findChild<QLabel*>(QStringLiteral("Lb_SendNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QString::fromUtf8(testclient::messages::kNoticeKept));
    EXPECT_EQ(Picture(*window, server_.baseUrl() + "/pictures/q2.png"), QSize(1, 1));
    testsupport::SaveScreenshot(*window, "testclient_proxy_login_cancelled.png");
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(Pending().size(), 1u);
    EXPECT_EQ(asked_.size(), 1u);
    window.reset();

    answers_ = {kRight};
    window = Client();
    ASSERT_TRUE(window->Start());
    ZUNTA_WAIT_EQ(ThroughProxy(kLogPath), std::vector<bool>{true}, 10000);
    ZUNTA_WAIT_FOR(Pending().empty(), 5000);
    EXPECT_EQ(asked_.size(), 2u);
}

}  // namespace
}  // namespace zunta
