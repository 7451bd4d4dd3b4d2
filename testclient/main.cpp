// ZUNTA_Test: the test client a student uses. It reads media/MyDataStudy.txt beside its own
// program file; the command line is not read. One test at a time per user: a start while
// another test client runs brings that one's window to the front and ends.
#include <QApplication>
#include <QDir>
#include <filesystem>

#include "testclient/app/main_window.h"
#include "zunta/guards.h"
#include "zunta/platform/front_window.h"
#include "zunta/platform/instance_guard.h"
#include "zunta/platform/special_folders.h"
#include "zunta/qt/display_scaling.h"
#include "zunta/qt/front_request.h"
#include "zunta/server.h"
#include "zunta/trace.h"

namespace {

// The test window, and a message box open above it.
void BringToFront(QWidget& window) {
    for (QWidget* widget : {&window, QApplication::activeModalWidget()}) {
        if (widget && widget->isVisible()) {
            if (widget->isMinimized()) {
                widget->showNormal();
            }
            widget->raise();
            widget->activateWindow();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    zunta::TraceEvent("client_start");
    // First of all: a second test client must not touch the media folder, the outbox or
    // Result.txt of the test that is open.
    const std::string guardFolder =
        zunta::RunDataFolder(zunta::platform::InitSpecialFolders().localAppDataDir);
    const auto guard =
        zunta::platform::InstanceGuard::Acquire(zunta::kTestClientGuardName, guardFolder);
    const std::string channel =
        zunta::platform::FrontRequestChannel(zunta::kTestClientGuardName, guardFolder);
    if (guard->outcome() == zunta::platform::InstanceGuard::Outcome::AlreadyRunning) {
        QCoreApplication app(argc, argv);
        zunta::qt::AskToComeToFront(channel);
        zunta::TraceEvent("client_already_open");
        return 0;
    }

    QApplication app(argc, argv);  // drawn at the system's display scale, as Qt draws by default
    zunta::testclient::MainWindowOptions options;
    options.appDir = std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
    options.currentDir = std::filesystem::path(QDir::currentPath().toStdU16String());
    options.serverBase = zunta::ServerBaseUrl();
    // Smaller where the window at that scale would not fit the screen's work area.
    options.shrink = zunta::qt::ShrinkToFit(zunta::testclient::MainWindow::kDesignSize);

    zunta::testclient::MainWindow window(options);
    const zunta::qt::FrontRequestListener front(channel, [&window] { BringToFront(window); });
    if (!window.Start()) {
        return 1;
    }
    window.show();
    zunta::TraceEvent("client_window_shown");
    return app.exec();
}
