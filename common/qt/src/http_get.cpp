#include "zunta/qt/http_get.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#include "zunta/qt/proxy.h"

namespace zunta::qt {

QUrl EncodedUrl(const std::string& address) {
    return QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode);
}

QNetworkReply* StartGet(QNetworkAccessManager& network, const QUrl& url, const GetRequest& get,
                        QObject* context, std::function<void(const GetResult&)> done) {
    QNetworkRequest request(url);
    if (!get.userAgent.isEmpty()) {
        request.setHeader(QNetworkRequest::UserAgentHeader, get.userAgent);
    }
    if (!get.accept.isEmpty()) {
        request.setRawHeader("Accept", get.accept);
    }
    if (get.maxRedirects == 0) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(get.maxRedirects);
    }

    QNetworkReply* reply = network.get(request);
    auto gathered = std::make_shared<GetResult>();
    const qint64 cap = get.maxBodyBytes;
    const bool keepFirst = get.overCap == GetRequest::OverCap::KeepFirst;
    auto read = [reply, gathered, cap, keepFirst] {
        if (gathered->tooLarge || !reply->isOpen()) {
            return;  // an aborted reply has nothing more to read
        }
        QByteArray& body = gathered->body;
        if (cap >= 0 && !keepFirst) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if ((length.isValid() && length.toLongLong() > cap) ||
                body.size() + reply->bytesAvailable() > cap) {
                gathered->tooLarge = true;
                reply->abort();  // ends the reply at once: `done` runs before this returns
                return;
            }
        }
        const QByteArray chunk = reply->readAll();
        body += cap >= 0 ? chunk.left(qMax<qint64>(0, cap - body.size())) : chunk;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, read);
    // Both timers are owned by the reply, so they go with it. Qt's own transfer time-out would
    // run on while the student types a proxy login, with the request held up by it.
    if (get.timeoutMs > 0) {
        auto* idle = new QTimer(reply);
        idle->setSingleShot(true);
        idle->setInterval(get.timeoutMs);
        // Aborted, the reply ends as Qt's own time-out ends it.
        QObject::connect(idle, &QTimer::timeout, reply, &QNetworkReply::abort);
        const auto restart = [idle] {
            if (!ProxyLoginPause::Instance().asking()) {
                idle->start();
            }
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, restart);
        QObject::connect(reply, &QNetworkReply::downloadProgress, idle, restart);
        QObject::connect(reply, &QNetworkReply::redirected, idle, restart);
        QObject::connect(&ProxyLoginPause::Instance(), &ProxyLoginPause::askingChanged, idle,
                         [idle](bool asking) { asking ? idle->stop() : idle->start(); });
        restart();
    }
    if (get.deadlineMs > 0) {
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [reply, gathered] {
            gathered->pastDeadline = true;
            reply->abort();  // `done` runs before this returns
        });
        auto left = std::make_shared<int>(get.deadlineMs);
        QObject::connect(&ProxyLoginPause::Instance(), &ProxyLoginPause::askingChanged, deadline,
                         [deadline, left](bool asking) {
                             if (asking && deadline->isActive()) {
                                 *left = qMax(1, deadline->remainingTime());
                                 deadline->stop();
                             } else if (!asking && *left > 0) {
                                 deadline->start(*left);
                             }
                         });
        if (!ProxyLoginPause::Instance().asking()) {
            deadline->start(*left);  // else once the login is answered
        }
    }
    QObject::connect(
        reply, &QNetworkReply::finished, context, [reply, gathered, read, done = std::move(done)] {
            read();  // bytes that arrived with the end of the reply
            reply->deleteLater();
            GetResult result = std::move(*gathered);
            result.error = reply->error();
            result.errorText = reply->errorString();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid()) {
                result.status = status.toInt();
            }
            // The transfer time-out cancels the reply; so do the cap and the deadline, told apart.
            result.timedOut = !result.tooLarge && !result.pastDeadline &&
                              (result.error == QNetworkReply::OperationCanceledError ||
                               result.error == QNetworkReply::TimeoutError);
            // The 407 (or a proxy's 401 for a wrong login) is the proxy's, not the server's.
            result.proxyLoginFailed =
                result.error == QNetworkReply::ProxyAuthenticationRequiredError ||
                ProxyRefusedLogin(*reply);
            if (result.proxyLoginFailed) {
                result.status.reset();
            }
            done(result);
        });
    return reply;
}

}  // namespace zunta::qt
