/*
 * Runs one package GET and turns its result into a FetchOutcome. Start checks the address, sets
 * the request's limits and keeps the reply, whose download progress is passed on as the progress
 * signal. OnFinished sorts the finished result into one failure kind and emits finished.
 * FailureMessage and CanRetry turn that outcome into the panel's text and its retry choice. reply_
 * is the only state the calls share, and it is null while no request runs.
 */
#include "launcher/app/package_fetcher.h"

#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "launcher/core/messages.h"
#include "launcher/core/package_fetch.h"

namespace zunta::launcher {

// Each failure kind maps to one message. ErrorStatus puts the HTTP status into its text, so a 404
// gives a message containing 404. None, and any value outside the enumeration, give empty text.
QString FailureMessage(const FetchOutcome& outcome) {
    using Failure = FetchOutcome::Failure;
    switch (outcome.failure) {
        case Failure::None:
            return {};
        case Failure::CannotConnect:
            return QString::fromUtf8(messages::kCannotConnect);
        case Failure::TimedOut:
            return QString::fromUtf8(messages::kTimedOut);
        case Failure::TooSlow:
            return QString::fromUtf8(messages::kTooSlow);
        case Failure::ErrorStatus:
            return QString::fromStdString(messages::ErrorStatus(outcome.status));
        case Failure::ConnectionBroken:
            return QString::fromUtf8(messages::kConnectionBroken);
        case Failure::TooLarge:
            return QString::fromUtf8(messages::kTooLarge);
        case Failure::LinkTooLong:
            return QString::fromUtf8(messages::kLinkTooLong);
        case Failure::MediaNotWritable:
            return QString::fromUtf8(messages::kMediaNotWritable);
        case Failure::TestClientNotStarted:
            return QString::fromUtf8(messages::kTestClientNotStarted);
        case Failure::TestClientNotSetUp:
            return QString::fromUtf8(messages::kTestClientNotSetUp);
        case Failure::ProxyLoginFailed:
            return QString::fromUtf8(messages::kProxyLoginFailed);
    }
    return {};
}

// Only a link refused as too long is final; every other failure, a proxy login failure included,
// still offers a retry.
bool CanRetry(const FetchOutcome& outcome) {
    return outcome.failure != FetchOutcome::Failure::LinkTooLong;
}

// The login window has no parent: it stays on top of the splash by itself.
PackageFetcher::PackageFetcher(QObject* parent)
    : QObject(parent), proxyLogin_(qt::UseSystemProxy(network_, nullptr)) {}

PackageFetcher::~PackageFetcher() {
    Abort();
}

void PackageFetcher::Abort() {
    if (reply_) {
        reply_->disconnect(this);  // its end is not reported
        reply_->abort();
        // reply_ is a QPointer, so deleting the reply leaves it null and running() false
        // afterwards.
        delete reply_;
    }
}

void PackageFetcher::Start(const std::string& address) {
    const QUrl url = qt::EncodedUrl(address);
    // An address that does not parse, or that has no host, fails without any request being made.
    if (!url.isValid() || url.host().isEmpty()) {
        FetchOutcome outcome;
        outcome.failure = FetchOutcome::Failure::CannotConnect;
        // Reported from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, [this, outcome] { emit finished(outcome); });
        return;
    }
    proxyLogin_->AskAgain();  // each try may ask for the proxy's login again
    qt::GetRequest get;
    get.userAgent = kUserAgent;
    get.accept = kAccept;
    get.timeoutMs = timeoutMs_;
    get.deadlineMs = deadlineMs_;
    get.maxRedirects = 0;  // a 3xx is a failure like any status outside 200-299
    get.maxBodyBytes = bodyLimit_;
    reply_ = qt::StartGet(network_, url, get, this,
                          [this](const qt::GetResult& result) { OnFinished(result); });
    connect(reply_, &QNetworkReply::downloadProgress, this, &PackageFetcher::progress);
}

void PackageFetcher::OnFinished(const qt::GetResult& result) {
    // Cleared before finished is emitted, so running() is already false inside a handler, and the
    // handler can call Start again.
    reply_ = nullptr;
    using Failure = FetchOutcome::Failure;
    FetchOutcome outcome;
    // A missing HTTP status counts as 0 here. errorStatus needs a real status, so a result without
    // one never takes the ErrorStatus branch.
    outcome.status = result.status.value_or(0);
    const bool errorStatus = result.status && (outcome.status < 200 || outcome.status > 299);
    // The checks run in this order and the first that holds wins. A reply both past the deadline
    // and idle too long is TooSlow, and a 404 with a network error set is ErrorStatus, not
    // ConnectionBroken.
    if (result.proxyLoginFailed) {
        outcome.failure = Failure::ProxyLoginFailed;
    } else if (result.tooLarge) {
        outcome.failure = Failure::TooLarge;
    } else if (result.pastDeadline) {
        outcome.failure = Failure::TooSlow;
    } else if (result.timedOut) {
        outcome.failure = Failure::TimedOut;
    } else if (errorStatus) {
        outcome.failure = Failure::ErrorStatus;
    } else if (result.error != QNetworkReply::NoError || !result.status) {
        // A network error after a status arrived means the transfer broke off; with no status at
        // all, the server was never reached.
        outcome.failure = result.status ? Failure::ConnectionBroken : Failure::CannotConnect;
    }
    // A failed fetch carries no body, even when the server sent an error page.
    if (outcome.ok()) {
        outcome.body = result.body;
    }
    emit finished(outcome);
}

}  // namespace zunta::launcher
