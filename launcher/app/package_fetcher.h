// One GET of the study package with Qt Network: the exact request bytes, no redirects, an
// inactivity time-out, an overall deadline, a size limit, and the reply held whole.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

#include "zunta/qt/http_get.h"
#include "zunta/qt/proxy.h"

class QNetworkReply;

namespace zunta::launcher {

struct FetchOutcome {
    // LinkTooLong and MediaNotWritable are the session's own: the link was refused before any
    // request, or the reply could not be stored.
    enum class Failure {
        None,
        CannotConnect,
        TimedOut,
        TooSlow,  // bytes kept coming, too few to finish before the deadline
        ErrorStatus,
        ConnectionBroken,
        TooLarge,
        LinkTooLong,
        MediaNotWritable,
        TestClientNotStarted,
        TestClientNotSetUp,  // the user's copy of the test client could not be made
        ProxyLoginFailed,    // the proxy's login was cancelled or refused
    };
    Failure failure = Failure::None;
    int status = 0;  // the HTTP status when the server sent one
    QByteArray body;

    bool ok() const { return failure == Failure::None; }
};

// What the student reads when the download failed, in Korean, with what to do next.
QString FailureMessage(const FetchOutcome& outcome);

// False where fetching the same link again cannot help.
bool CanRetry(const FetchOutcome& outcome);

class PackageFetcher : public QObject {
    Q_OBJECT
  public:
    // A study package is a few hundred kilobytes; far more is no package.
    static constexpr qint64 kDefaultBodyLimit = 32 * 1024 * 1024;
    // A class of 30 starting together on a school line of 1 Mbit/s gets about 4 KB/s each, and
    // a 300 KB package then takes about 75 s. Two minutes cover that with room for a slow
    // connection set-up; a server still sending after that will not finish while a student waits.
    static constexpr int kDefaultDeadlineMs = 120000;

    explicit PackageFetcher(QObject* parent = nullptr);
    ~PackageFetcher() override;

    // Connecting and every pause in the transfer are bounded by this.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    // The whole request, however steadily bytes arrive, is bounded by this.
    void setDeadlineMs(int ms) { deadlineMs_ = ms; }
    void setBodyLimit(qint64 bytes) { bodyLimit_ = bytes; }

    // Sends the GET for `address`, taken byte for byte as an encoded address.
    void Start(const std::string& address);
    bool running() const { return !reply_.isNull(); }
    // Drops the request under way, if any; `finished` is not emitted for it.
    void Abort();

  signals:
    // total is -1 while the reply's length is unknown.
    void progress(qint64 received, qint64 total);
    void finished(const zunta::launcher::FetchOutcome& outcome);

  private:
    void OnFinished(const qt::GetResult& result);

    QNetworkAccessManager network_;
    qt::ProxyLogin* proxyLogin_;  // owned by network_
    QPointer<QNetworkReply> reply_;
    int timeoutMs_ = qt::kTransferTimeoutMs;
    int deadlineMs_ = kDefaultDeadlineMs;
    qint64 bodyLimit_ = kDefaultBodyLimit;
};

}  // namespace zunta::launcher
