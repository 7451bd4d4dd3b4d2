// The progress file on a media folder that fills up during the test: the test never waits or
// stops for it, and what was kept before the disk filled up is still whole and goes on.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testclient/app/main_window.h"
#include "testclient/app/message_box.h"
#include "testclient/core/progress.h"
#include "tests/support/http_test_server.h"
#include "tests/support/read_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "tests/unit/hardening/small_disk.h"
#include "zunta/platform/files.h"

namespace zunta::testclient {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;

// The test has three phases: one answer on a disk with room, a second answer after the disk is
// full, then a restart that must resume from what the first answer kept.
TEST(ProgressDiskFault, AFullDiskNeverStopsTheTestAndKeepsWhatWasWrittenBefore) {
    testsupport::TempFolder temp;
    const fs::path appDir = temp.path() / "app";
    // The media folder sits on a small disk of its own, so filling it later touches only that
    // folder's files.
    zunta::testing::SmallDisk disk(appDir / "media", 256);
    ZUNTA_NEED_DISK(disk);
    ASSERT_TRUE(platform::WriteFileReplacing(
        disk.dir() / "MyDataStudy.txt",
        "<UID>u1</UID><IDKEY>7</IDKEY><TESTIDKEY>8</TESTIDKEY><QCOUNT>3</QCOUNT>"
        "<QLIST>a\r\nb\r\nc</QLIST><Q1>1|one|1</Q1><Q2>2|two|1</Q2><Q3>3|three|1</Q3>"));
    // A server that is started and at once destroyed leaves an address nothing listens on, so
    // every network call of the window fails without a reply.
    std::string closedBase;
    {
        testsupport::HttpTestServer gone;
        closedBase = gone.baseUrl();
    }
    MainWindowOptions options;
    options.appDir = appDir;
    options.currentDir = temp.path();
    options.serverBase = closedBase;
    // Built on the same folder, it names the progress file the window writes, so the test can read
    // it.
    const Progress progress(disk.dir());
    MessageBox::ResetRecord();

    auto window = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window->Start());
    window->show();
    const auto step = [&] { return window->findChild<QLabel*>("Lb_Step")->text(); };
    const auto answer = [&](const char* text) {
        QTest::keyClicks(window->findChild<QLineEdit*>("Ed_1"), text);
        QTest::mouseClick(window->findChild<QWidget*>("Img_Btn_Next"), Qt::LeftButton);
    };
    ZUNTA_WAIT_EQ(step(), QStringLiteral("1/3"), 5000);
    answer("one");
    ZUNTA_WAIT_EQ(step(), QStringLiteral("2/3"), 5000);
    // This copy is the reference: whatever happens while the disk is full, the file must still
    // equal it byte for byte.
    const std::string afterOne = ReadBytes(progress.FilePath());
    ASSERT_TRUE(ParseProgress(afterOne).has_value());

    // Leaves no free space, so the next progress write cannot complete.
    ASSERT_TRUE(disk.FillLeaving(0));
    answer("two");
    ZUNTA_WAIT_EQ(step(), QStringLiteral("3/3"), 5000);   // the test goes on
    EXPECT_EQ(ReadBytes(progress.FilePath()), afterOne);  // the earlier file, whole
    window.reset();                                       // the program is killed

    // Removing the filler frees space before the restart.
    fs::remove(disk.dir() / ".filler");
    // The resume question is answered ahead of time, so the restarted window goes on where it
    // stopped.
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    window = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window->Start());
    window->show();
    EXPECT_EQ(MessageBox::AskedCount(), 1);
    EXPECT_TRUE(MessageBox::LastText().contains(QStringLiteral("3문제 중 1문제를 풀었습니다")));
    ZUNTA_WAIT_EQ(step(), QStringLiteral("2/3"), 5000);
    // Only the first answer was kept, so QPoint holds 1 for it and 0 for the rest.
    EXPECT_EQ(window->Run().State().QPoint, (std::vector<int>{1, 0, 0}));
    window.reset();
    // Cleared again so that later tests start with no recorded questions or answers.
    MessageBox::ResetRecord();
}

}  // namespace
}  // namespace zunta::testclient
