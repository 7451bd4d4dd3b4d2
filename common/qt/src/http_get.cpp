#include "zunta/qt/http_get.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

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
    request.setTransferTimeout(get.timeoutMs);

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
    if (get.deadlineMs > 0) {
        // Owned by the reply, so it goes with it.
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [reply, gathered] {
            gathered->pastDeadline = true;
            reply->abort();  // `done` runs before this returns
        });
        deadline->start(get.deadlineMs);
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
            done(result);
        });
    return reply;
}

}  // namespace zunta::qt
