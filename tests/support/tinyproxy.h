// A real HTTP proxy for tests: Debian's tinyproxy on a free port of 127.0.0.1, with or without
// a login, its configuration and log in a temporary folder; and the proxy environment variables
// pointed at it for the length of a test, this computer's own addresses included.
//
// The Windows build runs it under Wine, which starts a Linux program as any other: Wine's Z:
// drive is the Linux root. Wine keeps no handle on such a process, so a shell runs it and ends
// it once a file of its folder is gone; a test that crashes leaves it ten minutes at most.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/read_bytes.h"

namespace zunta::testsupport {

namespace tinyproxy_detail {
#ifdef Q_OS_WIN
inline constexpr bool kUnderWine = true;
inline QString Program() {
    for (const char* path : {"Z:/usr/bin/tinyproxy", "Z:/usr/sbin/tinyproxy"}) {
        if (QFileInfo(QString::fromLatin1(path)).isFile() &&
            QFileInfo(QStringLiteral("Z:/bin/sh")).isFile()) {
            return QString::fromLatin1(path);
        }
    }
    return {};
}
inline QString TempBase() {
    return QStringLiteral("Z:/tmp");  // where tinyproxy finds it
}
#else
inline constexpr bool kUnderWine = false;
inline QString Program() {
    QString found = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(
            QStringLiteral("tinyproxy"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")});
    }
    return found;
}
inline QString TempBase() {
    return QDir::tempPath();
}
#endif
// A path as tinyproxy names it: without Wine's "Z:".
inline std::string Unix(const std::filesystem::path& path) {
    const std::string text = path.generic_string();
    return kUnderWine ? text.substr(2) : text;
}
}  // namespace tinyproxy_detail

class Tinyproxy {
  public:
    // The program, or empty when it is not installed (scripts/setup installs it).
    static QString Executable() { return tinyproxy_detail::Program(); }

    // Starts it; `user` empty: no login asked. See started() and error().
    explicit Tinyproxy(std::string user = {}, std::string password = {}) {
        using tinyproxy_detail::Unix;
        const QString program = Executable();
        if (program.isEmpty()) {
            error_ = "tinyproxy is not installed (scripts/setup installs it)";
            return;
        }
        if (!folder_.isValid()) {
            error_ = "cannot create a folder in " + tinyproxy_detail::TempBase().toStdString();
            return;
        }
        // The free port found may be taken before tinyproxy binds it: then it ends, and
        // another port is tried.
        for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
            port_ = FreePort();
            std::string config = "Port " + std::to_string(port_) +
                                 "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\n"
                                 "Allow 127.0.0.1\nLogLevel Connect\nLogFile \"" +
                                 Unix(LogPath()) + "\"\n";
            if (!user.empty()) {
                config += "BasicAuth " + user + " " + password + "\n";
            }
            const std::filesystem::path configPath = Path() / "tinyproxy.conf";
            if (!Write(configPath, config)) {
                return;
            }
            if (tinyproxy_detail::kUnderWine) {
                const std::filesystem::path script = Path() / "run.sh";
                if (!Write(RunningPath(), "") ||
                    !Write(script, "/usr/bin/timeout 600 " + Unix(program.toStdString()) +
                                       " -d -c " + Unix(configPath) + " </dev/null >/dev/null 2>" +
                                       Unix(Path() / "stderr.txt") + " &\nwhile [ -e " +
                                       Unix(RunningPath()) + " ]; do sleep 0.2; done\nkill $!\n")) {
                    return;
                }
                process_.start(QStringLiteral("Z:/bin/sh"), {QString::fromStdString(Unix(script))});
            } else {
                process_.start(program, {QStringLiteral("-d"), QStringLiteral("-c"),
                                         QString::fromStdString(configPath.string())});
            }
            started_ = process_.waitForStarted(5000) && AwaitListening();
            if (!started_) {
                error_ =
                    "tinyproxy did not start: " + process_.readAllStandardError().toStdString() +
                    ReadBytes(Path() / "stderr.txt") + Log();
                Stop();
            }
        }
    }
    ~Tinyproxy() { Stop(); }
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Log() const { return ReadBytes(LogPath()); }

  private:
    std::filesystem::path Path() const { return folder_.path().toStdString(); }
    std::filesystem::path RunningPath() const { return Path() / "running"; }
    std::filesystem::path LogPath() const { return Path() / "tinyproxy.log"; }
    bool Write(const std::filesystem::path& path, const std::string& bytes) {
        if (!(std::ofstream(path, std::ios::binary) << bytes)) {
            error_ = "cannot write " + path.string();
            return false;
        }
        return true;
    }

    static int FreePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Under Wine only the port tells whether it runs.
    bool Running() const {
        return tinyproxy_detail::kUnderWine || process_.state() == QProcess::Running;
    }
    bool Listening() const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
        return socket.waitForConnected(200);
    }
    bool AwaitListening() {
        // Ended while waiting: the port was taken.
        return QTest::qWaitFor([this] { return !Running() || Listening(); }, 5000) && Running();
    }

    void Stop() {
        if (tinyproxy_detail::kUnderWine) {
            std::error_code ignored;
            std::filesystem::remove(RunningPath(), ignored);  // the shell ends tinyproxy
            // Closed in time or not, the test goes on.
            [[maybe_unused]] const bool closed =
                QTest::qWaitFor([this] { return !Listening(); }, 5000);
        }
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(3000);
            }
        }
    }

    QTemporaryDir folder_{tinyproxy_detail::TempBase() + QStringLiteral("/zunta-tinyproxy-XXXXXX")};
    QProcess process_;
    int port_ = 0;
    bool started_ = false;
    std::string error_;
};

// Points the proxy environment variables at `proxy` (empty: at none) for its lifetime, with
// no_proxy set and blank, so that even 127.0.0.1 goes through it; restores them afterwards.
class ProxyEnvironment {
  public:
    explicit ProxyEnvironment(const std::string& proxy) {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                          ? std::optional<QByteArray>(qgetenv(name))
                                          : std::nullopt);
            qunsetenv(name);
        }
        if (!proxy.empty()) {
            qputenv("http_proxy", QByteArray::fromStdString(proxy));
        }
        qputenv("no_proxy", " ");  // blank: Windows removes a variable set empty
    }
    ~ProxyEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

  private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

}  // namespace zunta::testsupport
