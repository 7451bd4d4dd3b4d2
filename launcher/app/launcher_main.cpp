/*
 * Entry point of the launcher. It turns the command line into a StartPlan and deletes any leftover
 * hand-off file. Then it either leaves the parameters for a launcher already running, registers
 * the URL scheme, or shows the splash window and runs a LauncherSession. In the last case the Qt
 * event loop runs until the session emits finished. The guard and the session both live until
 * RunLauncher returns, so the session can use the guard to the end.
 */
#include "launcher/app/launcher_main.h"

#include <QApplication>
#include <QString>
#include <cstdio>
#include <memory>
#include <vector>

#include "launcher/app/launcher_session.h"
#include "launcher/app/launcher_window.h"
#include "launcher/app/splash_picture.h"
#include "launcher/core/hand_off.h"
#include "launcher/core/launch_params.h"
#include "launcher/core/registration.h"
#include "launcher/core/startup.h"
#include "launcher/core/user_copy.h"
#include "zunta/platform/instance_guard.h"
#include "zunta/platform/process.h"
#include "zunta/platform/special_folders.h"
#include "zunta/platform/url_scheme.h"
#include "zunta/qt/display_scaling.h"
#include "zunta/server.h"

namespace zunta::launcher {
namespace {

// Keeps the trailing separator, so "dir/ZUNTA_Run" gives "dir/" and a file name can be appended
// directly. A path with no separator gives an empty string. Both the platform separator and '/'
// count.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(std::string(1, platform::PathSeparator()) + "/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Paths are in the system's own 8-bit encoding (code page 949 on Windows, UTF-8 here).
QString PathToQString(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace

int RunLauncher(int argc, char** argv) {
    const std::string ownPath = platform::OwnProgramPath();
    std::vector<std::string> argumentVector;
    for (int i = 0; i < argc; ++i) {
        argumentVector.push_back(platform::ArgumentAsAnsi(argv[i]));
    }
    const std::vector<std::string> arguments =
        LauncherArguments(platform::RawCommandLine(), argumentVector, ownPath);
    const StartPlan plan = PlanStart(arguments);
    const platform::SpecialFolders folders = platform::InitSpecialFolders();
    DeleteHandOff(folders.localAppDataDir);

    std::unique_ptr<platform::InstanceGuard> guard;
    // When another instance holds the guard, this start only leaves its hand-off text for that
    // instance. It returns 0 without opening a window, or 1 when the file cannot be written.
    if (plan.checksGuard) {
        guard =
            platform::InstanceGuard::Acquire(kGuardName, RunDataFolder(folders.localAppDataDir));
        if (guard->outcome() == platform::InstanceGuard::Outcome::AlreadyRunning) {
            if (!WriteHandOff(folders.localAppDataDir, plan.handOffText)) {
                std::fprintf(stderr, "ZUNTA_Run: the hand-off file could not be written\n");
                return 1;
            }
            return 0;
        }
    }

    // Registration returns before any QApplication exists, so no window is ever shown.
    if (plan.mode == StartPlan::Mode::Registration) {
        // Failures are not reported: a start without a link has no one to tell.
        platform::RegisterUrlScheme(kLauncherScheme, ownPath);
        return 0;
    }

    QApplication app(argc, argv);  // drawn at the system's display scale, as Qt draws by default
    QImage picture;
    // The picture may stay null when loading fails; SizeFor then falls back to the design size.
    LoadSplashPicture(PathToQString(FolderOf(ownPath) + "ZUNTA_Run.png"), picture);
    // Smaller where the splash at that scale would not fit the screen's work area.
    const double shrink = qt::ShrinkToFit(LauncherWindow::SizeFor(picture));
    LauncherWindow window(std::move(picture), shrink);
    LaunchSettings settings;
    settings.baseAddress = ServerBaseUrl();
    settings.launchList = plan.launchList;
    settings.myDocumentsDir = folders.myDocumentsDir;
    settings.localAppDataDir = folders.localAppDataDir;
    settings.ownProgramPath = ownPath;
    settings.masterFolder = FolderOf(ownPath) + kMasterFolderName;
    // guard.get() is null when the plan skipped the guard check; otherwise the session can release
    // the guard when it closes.
    LauncherSession session(std::move(settings), window, guard.get());
    // Queued, so quit reaches the application through the event loop rather than from inside the
    // session's emit.
    QObject::connect(&session, &LauncherSession::finished, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    session.Begin();
    return app.exec();
}

}  // namespace zunta::launcher
