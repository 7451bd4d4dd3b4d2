// One HTTP GET with Qt Network, set up from its caller's arguments (user agent, Accept, time-out,
// redirect rule, size cap), with the body gathered and the end told in one result.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QObject;

namespace zunta::qt {

// How long a request waits for its next byte, connecting included, unless its caller says.
inline constexpr int kTransferTimeoutMs = 30000;

struct GetRequest {
    // Each program sends the user agent it has always sent, unchanged: the server may tell the
    // two programs apart by it. Empty: Qt's own.
    QByteArray userAgent;
    QByteArray accept;  // empty: no Accept header
    // An inactivity timer, not a deadline: every pause in the transfer is bounded by it.
    int timeoutMs = kTransferTimeoutMs;
    // The whole request's deadline from its start, connecting included; <= 0: none. A server
    // that sends a byte now and then restarts the time-out each time and only this ends it.
    int deadlineMs = 0;
    // Redirects followed at most, never to a less safe scheme. 0: a 3xx is the reply itself
    // (Qt then ends without an error: the caller reads the status).
    int maxRedirects = 0;
    // The body's cap in bytes; -1: none.
    qint64 maxBodyBytes = -1;
    // Past the cap: abort the request (too large), or keep the first maxBodyBytes and read on.
    enum class OverCap { Abort, KeepFirst };
    OverCap overCap = OverCap::Abort;
};

struct GetResult {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    std::optional<int> status;  // the HTTP status when the server sent one
    QByteArray body;            // what arrived, up to the cap
    bool timedOut = false;      // the time-out passed without a byte
    bool pastDeadline = false;  // aborted at the deadline, bytes still coming
    bool tooLarge = false;      // aborted at the cap
    // The proxy wanted a login and did not get one that it took (cancelled or wrong): the
    // server was never reached, and status holds none.
    bool proxyLoginFailed = false;
};

// The address taken byte for byte as an encoded URL, so Qt sends its query exactly as given: a
// QUrl made from a QString would encode it again.
QUrl EncodedUrl(const std::string& address);

// Sends the GET. The time-out and the deadline stand still while a proxy login is asked.
// `done` runs once, on `context`'s thread, when the request has ended, and not
// at all when `context` is gone by then. The reply is returned for its progress signals; it is
// deleted after `done`.
QNetworkReply* StartGet(QNetworkAccessManager& network, const QUrl& url, const GetRequest& get,
                        QObject* context, std::function<void(const GetResult&)> done);

}  // namespace zunta::qt
