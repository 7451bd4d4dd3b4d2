/*
 * Turns one encoded address into a GET with the study log's limits and reduces the result to a
 * SendOutcome for the caller. A bad address never reaches the network, yet its callback runs later
 * from the event loop, like a real reply.
 */
#include "testclient/app/study_log_sender.h"

#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "testclient/core/messages.h"
#include "zunta/qt/http_get.h"

namespace zunta::testclient {

StudyLogSender::StudyLogSender(QNetworkAccessManager* network, int timeoutMs, int deadlineMs,
                               QObject* parent)
    : QObject(parent), network_(network), timeoutMs_(timeoutMs), deadlineMs_(deadlineMs) {}

void StudyLogSender::Send(const std::string& encodedAddress,
                          std::function<void(const SendOutcome&)> done) {
    const QUrl url = qt::EncodedUrl(encodedAddress);
    // An address that does not parse, or has no scheme, is refused here with status 0 and received
    // false.
    if (!url.isValid() || url.scheme().isEmpty()) {
        SendOutcome outcome;
        outcome.reason = QString::fromUtf8(messages::kBadAddress) + url.errorString();
        // Deferred with a zero timer, so done never runs inside Send itself.
        QTimer::singleShot(0, this, [done, outcome] { done(outcome); });
        return;
    }
    qt::GetRequest get;
    get.userAgent = kStudyLogUserAgent;
    get.accept = "text/html, */*";
    get.timeoutMs = timeoutMs_;
    get.deadlineMs = deadlineMs_;
    get.maxRedirects = kStudyLogRedirects;
    get.maxBodyBytes = kMaxReplyBytes;
    get.overCap = qt::GetRequest::OverCap::KeepFirst;
    qt::StartGet(*network_, url, get, this, [done](const qt::GetResult& result) {
        SendOutcome outcome;
        outcome.status = result.status.value_or(0);
        outcome.body = result.body;
        // Received needs both no network error and a 2xx status.
        const bool success = outcome.status >= 200 && outcome.status <= 299;
        if (result.error == QNetworkReply::NoError && success) {
            outcome.received = true;
        } else {
            // The reason is empty when the network succeeded but the status fell outside 200 to
            // 299. It is the time-out text when either limit passed, and Qt's error text
            // otherwise.
            outcome.reason = result.error == QNetworkReply::NoError ? QString()
                             : result.timedOut || result.pastDeadline
                                 ? QString::fromUtf8(messages::kTimedOut)
                                 : result.errorText;
            // A known status is appended, so a 404 gives, for example, the error text followed by
            // " (HTTP 404)".
            if (outcome.status != 0) {
                outcome.reason += QStringLiteral(" (HTTP %1)").arg(outcome.status);
            }
        }
        done(outcome);
    });
}

}  // namespace zunta::testclient
