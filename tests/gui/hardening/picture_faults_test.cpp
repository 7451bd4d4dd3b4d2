// The question page against hostile picture addresses, on the real page widget offscreen with a
// real server on 127.0.0.1: only http(s) pictures and small data: ones are loaded. A file of the
// student's computer, a picture of the program itself or any other scheme is drawn as a picture
// that cannot be loaded is, and not a byte of the file is read (the kernel reports every open).
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <algorithm>
#include <fstream>
#include <set>

#include "testclient/app/question_browser.h"
#include "testclient/core/question_view.h"
#include "tests/gui/testclient/client_fixture.h"

namespace zunta::testclient {
namespace {

// The names of the files opened in the watched folders since the last call.
class OpenedFiles {
  public:
    OpenedFiles() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenedFiles() { close(fd_); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool Watch(const fs::path& folder) {
        return inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS) >= 0;
    }
    std::set<std::string> Take() {
        std::set<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) {
                    names.insert(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

  private:
    int fd_;
};

// While it lives, the process may map only `headroom` bytes more than it has now: a load that
// reads without end fails within a second or two instead of taking the machine's memory.
class AddressSpaceCap {
  public:
    explicit AddressSpaceCap(rlim_t headroom) {
        getrlimit(RLIMIT_AS, &saved_);
        rlim_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit capped = saved_;
        capped.rlim_cur = std::min<rlim_t>(
            saved_.rlim_cur, pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom);
        setrlimit(RLIMIT_AS, &capped);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

  private:
    rlimit saved_{};
};

// The process's current folder, for a relative address to be resolved against.
class CurrentFolder {
  public:
    explicit CurrentFolder(const fs::path& folder) : saved_(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(folder.string()));
    }
    ~CurrentFolder() { QDir::setCurrent(saved_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    QString saved_;
};

// A data: address of exactly `length` characters holding `png`: a media-type parameter pads it.
std::string DataAddress(const std::string& png, std::size_t length) {
    const std::string head = "data:image/png;p=";
    const std::string payload =
        ";base64," + QByteArray::fromStdString(png).toBase64().toStdString();
    return head + std::string(length - head.size() - payload.size(), 'x') + payload;
}

struct PictureCase {
    std::string name;
    std::string address;
    bool shown;  // else drawn as a picture that cannot be loaded
};

class PictureFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::CreateFolders(appDir_ / "media"));
        ASSERT_TRUE(platform::CreateFolders(secretDir_));
        // Each local file is a picture that would show if it were read.
        for (const fs::path& file :
             {appDir_ / "local.png", appDir_ / "media" / "local.png", secretDir_ / "secret.png"}) {
            ASSERT_TRUE(platform::WriteFileReplacing(file, picture_));
        }
        ASSERT_TRUE(platform::WriteFileReplacing(secretDir_ / "style.css",
                                                 "td, body { background-color: #FF0000; }"));
        for (const fs::path& folder : {appDir_, appDir_ / "media", secretDir_}) {
            ASSERT_TRUE(opened_.Watch(folder)) << folder;
        }
        server_.setReply("/q.png", {200, picture_});
        server_.setReply("/to-file", {302, "", {{"Location", FileUrl("secret.png")}}});
        page_.resize(565, 714);
        page_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));

        // What the page draws for a picture the server does not have.
        ShowPicture(server_.baseUrl() + "/missing.png");
        ASSERT_TRUE(server_.waitForRequests(1, 5000));
        ZUNTA_WAIT_FOR(Settled(), 5000);
        unreachable_ = page_.grab().toImage();
        server_.clearRequests();
    }

    std::string FileUrl(const char* name) const {
        return QUrl::fromLocalFile(QString::fromStdString((secretDir_ / name).string()))
            .toString()
            .toStdString();
    }
    void ShowPicture(const std::string& address) {
        page_.ShowPage(QString::fromStdString(QuestionPageHtml("1", address)));
    }
    // Every request the page started has ended.
    bool Settled() const { return network_.findChildren<QNetworkReply*>().isEmpty(); }
    QSize PictureSize(const std::string& address) const {
        return page_.document()
            ->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(address)))
            .value<QImage>()
            .size();
    }

    void Check(const PictureCase& c) {
        opened_.Take();
        const AddressSpaceCap cap(512 * 1024 * 1024);
        ShowPicture(c.address);
        if (c.shown) {
            ZUNTA_WAIT_EQ(PictureSize(c.address), QSize(200, 120), 5000);
            EXPECT_TRUE(page_.grab().toImage() != unreachable_) << "the picture is not drawn";
        } else {
            ZUNTA_WAIT_FOR(Settled(), 5000);
            EXPECT_TRUE(page_.grab().toImage() == unreachable_) << "a picture or a mark is drawn";
        }
        EXPECT_EQ(opened_.Take(), std::set<std::string>{});
    }

    testsupport::TempFolder temp_{"picture"};
    const fs::path appDir_ = temp_.path() / "app";
    const fs::path secretDir_ = temp_.path() / "private";
    const std::string picture_ = PicturePng(200, 120, QColor(60, 110, 200));
    OpenedFiles opened_;
    testsupport::HttpTestServer server_;
    QNetworkAccessManager network_;
    QuestionBrowser page_{&network_, nullptr};
    QImage unreachable_;
};

TEST_F(PictureFaultTest, OnlyServerAndSmallDataPicturesAreLoaded) {
    const std::string server = server_.baseUrl();
    const std::vector<PictureCase> cases = {
        {"http picture", server + "/q.png", true},
        {"small data: picture", DataAddress(picture_, 6000), true},
        {"data: picture at the cap", DataAddress(picture_, kMaxDataPictureAddress), true},
        {"data: picture over the cap", DataAddress(picture_, kMaxDataPictureAddress + 1), false},
        {"file: picture", FileUrl("secret.png"), false},
        {"absolute path", (secretDir_ / "secret.png").string(), false},
        {"relative path in the current folder", "local.png", false},
        {"relative path into the media folder", "media/local.png", false},
        {"qrc: picture of the program", "qrc:/testclient/result.png", false},
        {"resource path of the program", ":/testclient/result.png", false},
        {"ftp:", "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/q.png", false},
        {"http redirect to file:", server + "/to-file", false},
        // Last: read at all, it would be read without end (the cap makes that a failure).
        {"file:///dev/zero", "file:///dev/zero", false},
    };
    const CurrentFolder current(appDir_);  // where a relative address would be looked for
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Check(c);
    }
}

// Markup could name other things to load: style sheets, backgrounds, a picture of its own. The
// page's escaping keeps a package's markup out; were any to get in, none of them is read.
TEST_F(PictureFaultTest, NothingElseInThePageIsReadEither) {
    const std::string file = FileUrl("secret.png");
    const std::string page = "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" +
                             FileUrl("style.css") + "\"><style>@import url(\"" +
                             FileUrl("style.css") + "\");</style></head><body background=\"" +
                             file + "\"><table background=\"" + file +
                             "\" width=100%><tr><td style=\"background-image: url(" + file +
                             ")\">&nbsp;</td></tr></table><img src=\"" + file + "\"></body></html>";
    opened_.Take();
    page_.ShowPage(QString::fromStdString(page));
    ZUNTA_WAIT_FOR(Settled(), 5000);
    const QImage shot = page_.grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            ASSERT_EQ(shot.pixelColor(x, y).name().toStdString(), "#ffffff") << x << "," << y;
        }
    }
    EXPECT_EQ(opened_.Take(), std::set<std::string>{});
}

// Qt opens six connections to a server. A picture still dripping in when the student moves on
// is dropped with its page: seven slow pictures would otherwise leave the study log queued
// behind them until its time-out.
class SlowPictureTest : public ClientTest {};

TEST_F(SlowPictureTest, PicturesLeftBehindDoNotHoldTheStudyLog) {
    constexpr int kQuestions = 7;
    std::string list;
    std::string pictures;
    std::string entries;
    for (int q = 1; q <= kQuestions; ++q) {
        const std::string n = std::to_string(q);
        server_->setReply("/slow" + n + ".png", {.body = std::string(1000, 'x'), .dripMs = 500});
        list += "x\r\n";
        pictures += (q > 1 ? "@@@BR@@@" : "") + n + "={SERVER}/slow" + n + ".png";
        entries += "<Q" + n + ">1|a|1</Q" + n + ">";
    }
    server_->setReply("/admin/api_sendlog.php", {200, "OK"});
    WritePackage("<QCOUNT>" + std::to_string(kQuestions) + "</QCOUNT><QLIST>" + list +
                 "</QLIST><QDATA>" + pictures + "</QDATA>" + entries);
    // Each wait between two bytes of a picture is shorter than the time-out; a study log queued
    // behind the pictures is not.
    ASSERT_TRUE(StartClient(server_->baseUrl(), 3000));
    QSignalSpy reported(window_.get(), &MainWindow::resultReported);
    for (int q = 1; q <= kQuestions; ++q) {
        ZUNTA_WAIT_EQ(server_->requests().size(), static_cast<std::size_t>(q), 5000);
        QTest::mouseClick(Find<QWidget>("Img_Btn_Next"), Qt::LeftButton);
        if (q < kQuestions) {
            ZUNTA_WAIT_EQ(Find<QLabel>("Lb_Step")->text(),
                          QStringLiteral("%1/%2").arg(q + 1).arg(kQuestions), 5000);
        }
    }
    ZUNTA_WAIT_EQ(reported.count(), 1, 10000);
    EXPECT_FALSE(Find<QLabel>("Lb_SendNotice")->isVisible())
        << Find<QLabel>("Lb_SendNotice")->text().toStdString();
    const auto requests = server_->requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& r) {
        return r.target.rfind("/admin/api_sendlog.php", 0) == 0;
    }));
}

}  // namespace
}  // namespace zunta::testclient
