// Sends a study log request: one GET of an address that is already encoded byte for byte.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QNetworkAccessManager;

namespace zunta::testclient {

// The test client's own user agent, not the launcher's: the server may tell the two programs
// apart by it.
inline constexpr char kStudyLogUserAgent[] = "Mozilla/5.0 (compatible; MSIE 7.0;)";
inline constexpr int kStudyLogRedirects = 15;
inline constexpr qint64 kMaxReplyBytes = 1024 * 1024;  // the rest of a longer reply is dropped
// The whole request's deadline. The request and its reply are a few KB; a server that sends a
// byte now and then would otherwise keep the student before the result for ever. The log is in
// the outbox already, and goes out again at the next start.
inline constexpr int kStudyLogDeadlineMs = 60000;

struct SendOutcome {
    bool received = false;  // the server answered with a status of 200 to 299
    int status = 0;         // 0 when no reply came
    QByteArray body;
    QString reason;  // why it was not received, for the run log
};

class StudyLogSender : public QObject {
    Q_OBJECT
  public:
    // `timeoutMs` bounds every pause in the transfer, `deadlineMs` the whole request.
    StudyLogSender(QNetworkAccessManager* network, int timeoutMs, int deadlineMs, QObject* parent);

    // `done` runs once, on this thread, when the request has ended.
    void Send(const std::string& encodedAddress, std::function<void(const SendOutcome&)> done);

  private:
    QNetworkAccessManager* network_;
    int timeoutMs_;
    int deadlineMs_;
};

}  // namespace zunta::testclient
