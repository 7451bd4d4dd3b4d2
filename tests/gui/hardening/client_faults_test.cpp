// The test client when its media folder fills up during the test: the study log is still sent
// when the server answers; when it does not, the student is told it was not kept, and the run
// log (written elsewhere) still holds the request. A package that holds no test that can run is
// refused with a message, and nothing reaches the server.
#include <gtest/gtest.h>
#include <QLabel>
#include <QSignalSpy>

#include "testclient/app/main_window.h"
#include "testclient/app/message_box.h"
#include "testclient/core/outbox.h"
#include "tests/gui/hardening/devserver_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "tests/unit/hardening/small_disk.h"
#include "zunta/text.h"

namespace zunta::testclient {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;

TEST(ClientDiskFault, MediaFullBeforeTheReport) {
    struct Case {
        const char* name;
        bool serverUp;
    };
    for (const Case c : {Case{"server answers", true}, Case{"server down", false}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder temp;
        zunta::testing::DevServerHarness server;
        ASSERT_TRUE(server.started()) << server.error();
        const fs::path appDir = temp.path() / "app";
        const fs::path cwd = temp.path() / "cwd";
        ASSERT_TRUE(platform::CreateFolders(cwd));
        zunta::testing::SmallDisk disk(appDir / "media", 64);
        ZUNTA_NEED_DISK(disk);
        ASSERT_TRUE(platform::WriteFileReplacing(disk.dir() / "MyDataStudy.txt",
                                                 zunta::testing::kDevPackage));
        std::string closedBase;
        {
            testsupport::HttpTestServer gone;
            closedBase = gone.baseUrl();
        }
        MessageBox::ResetRecord();
        MainWindowOptions options;
        options.appDir = appDir;
        options.currentDir = cwd;
        options.serverBase = c.serverUp ? server.baseUrl() : closedBase;
        options.transferTimeoutMs = 2000;
        MainWindow window(options);
        QSignalSpy reported(&window, &MainWindow::resultReported);
        ASSERT_TRUE(window.Start());
        // Loaded; the report comes with the first timer tick, on a disk with no room left.
        ASSERT_TRUE(disk.FillLeaving(0));
        window.show();
        ZUNTA_WAIT_FOR(reported.count() == 1, 10000);

        EXPECT_TRUE(Outbox(disk.dir()).Pending().empty());
        const std::vector<std::string> log = SplitLines(ReadBytes(cwd / "Result.txt"));
        ASSERT_GE(log.size(), 2u);
        EXPECT_NE(log[log.size() - 2].find("/admin/api_sendlog.php?idkey=7&testidkey=8&uid=u1"),
                  std::string::npos)
            << log[log.size() - 2];
        auto* notice = window.findChild<QLabel*>(QStringLiteral("Lb_SendNotice"));
        if (c.serverUp) {
            EXPECT_EQ(server.RecordedLogs(), 1);
            EXPECT_EQ(log.back().rfind(">>>RS=", 0), 0u) << log.back();
            EXPECT_FALSE(notice->isVisible());
        } else {
            EXPECT_EQ(log.back().rfind(">>>ERR=", 0), 0u) << log.back();
            EXPECT_TRUE(notice->isVisible());
            EXPECT_TRUE(notice->text().contains(QStringLiteral("저장하지도 못했습니다")));
        }
    }
}

// As the launcher stores what a broken server (or anyone on the plain-HTTP path) sent. The
// program ends when the start fails, so what has happened by then is all that happens.
TEST(ClientBrokenPackage, IsRefusedAndNothingIsSent) {
    const std::string head =
        "<SUBJECT>s</SUBJECT><UID>u1</UID><IDKEY>7</IDKEY><TESTIDKEY>8</TESTIDKEY>";
    struct Case {
        const char* name;
        std::string package;
        std::string says;  // part of the message; empty: the test runs to its report
    };
    const Case cases[] = {
        {"empty reply", "", "비어 있습니다"},
        {"no count", head + "<QLIST></QLIST>", "문제 수(QCOUNT)가 없거나"},
        {"count not a number", head + "<QCOUNT>ten</QCOUNT><QLIST>a</QLIST>",
         "문제 수(QCOUNT)가 없거나"},
        {"count -1", head + "<QCOUNT>-1</QCOUNT><QLIST>a</QLIST>", "-1이(가) 0에서 1000"},
        {"count 1001", head + "<QCOUNT>1001</QCOUNT><QLIST>a</QLIST>", "1001이(가) 0에서 1000"},
        {"count 2^31", head + "<QCOUNT>2147483648</QCOUNT><QLIST>a</QLIST>",
         "2147483648이(가) 0에서 1000"},
        // A count of 0 as sent is a test of no questions, which reports at once (the last row:
        // the server holds no study log before it).
        {"count 0", zunta::testing::kDevPackage, ""},
    };
    testsupport::TempFolder temp;
    zunta::testing::DevServerHarness server;
    ASSERT_TRUE(server.started()) << server.error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path appDir = temp.path() / c.name / "app";
        const fs::path cwd = temp.path() / c.name / "cwd";
        ASSERT_TRUE(platform::CreateFolders(appDir / "media"));
        ASSERT_TRUE(platform::CreateFolders(cwd));
        ASSERT_TRUE(platform::WriteFileReplacing(appDir / "media" / "MyDataStudy.txt", c.package));
        MessageBox::ResetRecord();
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        MainWindowOptions options;
        options.appDir = appDir;
        options.currentDir = cwd;
        options.serverBase = server.baseUrl();
        MainWindow window(options);
        QSignalSpy reported(&window, &MainWindow::resultReported);
        if (c.says.empty()) {
            ASSERT_TRUE(window.Start());
            window.show();
            ZUNTA_WAIT_FOR(reported.count() == 1, 10000);
            EXPECT_EQ(server.RecordedLogs(), 1);
            continue;
        }
        EXPECT_FALSE(window.Start());
        EXPECT_EQ(MessageBox::AskedCount(), 1);
        EXPECT_TRUE(MessageBox::LastText().contains(QString::fromStdString(c.says)))
            << MessageBox::LastText().toStdString();
        EXPECT_EQ(server.RecordedLogs(), 0);
        EXPECT_FALSE(fs::exists(cwd / "Result.txt"));
        EXPECT_TRUE(Outbox(appDir / "media").Pending().empty());
    }
}

}  // namespace
}  // namespace zunta::testclient
