#include "zunta/qt/proxy.h"

#include <QAuthenticator>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QWidget>
#include <initializer_list>

#include "zunta/qt/proxy_login_dialog.h"

namespace zunta::qt {
namespace {

constexpr char kRefusedProperty[] = "zuntaProxyRefusedLogin";

bool IsLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive)) {
        return true;
    }
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// Host names compare without case and without the root's trailing dot.
QString NormalHost(QString host) {
    host = host.toLower();
    while (host.endsWith(QLatin1Char('.'))) {
        host.chop(1);
    }
    return host;
}

// One no_proxy entry: "*" (everything), a host and the domain below it ("school.kr",
// ".school.kr", "*.school.kr"), an address or a subnet ("10.0.0.0/8"); each with an optional
// ":port" that limits it to that port.
bool Exempts(QString entry, const QUrl& url) {
    if (entry == QLatin1String("*")) {
        return true;
    }
    int port = -1;
    if (entry.startsWith(QLatin1Char('['))) {  // [IPv6 address]:port
        const qsizetype close = entry.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return false;
        }
        if (entry.mid(close + 1).startsWith(QLatin1Char(':'))) {
            port = entry.mid(close + 2).toInt();
        }
        entry = entry.mid(1, close - 1);
    } else if (entry.count(QLatin1Char(':')) == 1) {  // more than one: an IPv6 address
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        port = entry.mid(colon + 1).toInt();
        entry.truncate(colon);
    }
    const int urlPort = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    if (port > 0 && port != urlPort) {
        return false;
    }
    const QString host = NormalHost(url.host());
    QHostAddress address;
    const bool hostIsAddress = address.setAddress(host);
    if (entry.contains(QLatin1Char('/'))) {
        const auto subnet = QHostAddress::parseSubnet(entry);
        return hostIsAddress && !subnet.first.isNull() && address.isInSubnet(subnet);
    }
    if (QHostAddress entryAddress; entryAddress.setAddress(entry)) {
        return hostIsAddress && address.isEqual(entryAddress);
    }
    QString domain = NormalHost(entry);
    while (domain.startsWith(QLatin1Char('*')) || domain.startsWith(QLatin1Char('.'))) {
        domain.remove(0, 1);
    }
    return !domain.isEmpty() &&
           (host == domain || host.endsWith(QLatin1Char('.') + domain, Qt::CaseSensitive));
}

// "proxy:3128", "http://user:password@proxy:3128/" or "socks5://proxy"; nullopt for a kind of
// proxy Qt cannot use.
std::optional<QNetworkProxy> ParseProxy(const QByteArray& value) {
    QString text = QString::fromLocal8Bit(value.trimmed());
    if (!text.contains(QLatin1String("://"))) {
        text.prepend(QLatin1String("http://"));
    }
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    QNetworkProxy proxy;
    if (scheme == QLatin1String("http")) {
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), url.port(8080));
    } else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h")) {
        proxy = QNetworkProxy(QNetworkProxy::Socks5Proxy, url.host(), url.port(1080));
    } else {
        return std::nullopt;
    }
    proxy.setUser(url.userName(QUrl::FullyDecoded));
    proxy.setPassword(url.password(QUrl::FullyDecoded));
    return proxy;
}

std::optional<QByteArray> FirstSet(const EnvironmentReader& env,
                                   std::initializer_list<QByteArray> names) {
    for (const QByteArray& name : names) {
        if (std::optional<QByteArray> value = env(name.constData())) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> ReadEnvironment(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qgetenv(name);
}

std::optional<QNetworkProxy> ProxyFromEnvironment(const QUrl& url, const EnvironmentReader& env) {
    const QByteArray scheme = url.scheme().toLower().toLatin1();
    std::optional<QNetworkProxy> proxy;
    // The scheme's own proxy, else the one for all, else the web's: the fallback that Qt's and
    // the desktops' readers of these variables make too.
    for (const QByteArray& name :
         {scheme + "_proxy", scheme.toUpper() + "_PROXY", QByteArray("all_proxy"),
          QByteArray("ALL_PROXY"), QByteArray("http_proxy"), QByteArray("HTTP_PROXY")}) {
        if (scheme.isEmpty() && name.startsWith('_')) {
            continue;
        }
        const std::optional<QByteArray> value = env(name.constData());
        if (value && !value->trimmed().isEmpty() && (proxy = ParseProxy(*value))) {
            break;
        }
    }
    if (!proxy) {
        return std::nullopt;
    }
    const QNetworkProxy direct(QNetworkProxy::NoProxy);
    const std::optional<QByteArray> noProxy = FirstSet(env, {"no_proxy", "NO_PROXY"});
    // Unset or not, this computer's own addresses are direct, unless no_proxy is set and blank
    // (Windows keeps no empty variable): then nothing is.
    if (!noProxy || !noProxy->trimmed().isEmpty()) {
        if (IsLoopback(url.host())) {
            return direct;
        }
    }
    if (noProxy) {
        static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
        for (const QString& entry :
             QString::fromLocal8Bit(*noProxy).split(separators, Qt::SkipEmptyParts)) {
            if (Exempts(entry, url)) {
                return direct;
            }
        }
    }
    return proxy;
}

QList<QNetworkProxy> SystemProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
    if (std::optional<QNetworkProxy> proxy = ProxyFromEnvironment(query.url(), env_)) {
        return {*proxy};
    }
    if (IsLoopback(query.peerHostName())) {
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }
    // Windows: the Internet Options through WinHTTP, an automatic configuration script
    // included. Linux: the desktop's settings where Qt reads them.
    QList<QNetworkProxy> proxies = systemProxyForQuery(query);
    if (proxies.isEmpty()) {
        proxies.append(QNetworkProxy(QNetworkProxy::NoProxy));
    }
    return proxies;
}

ProxyLoginPause& ProxyLoginPause::Instance() {
    static ProxyLoginPause pause;
    return pause;
}

void ProxyLoginPause::SetAsking(bool asking) {
    if (asking_ != asking) {
        asking_ = asking;
        emit askingChanged(asking);
    }
}

ProxyLogin::ProxyLogin(QNetworkAccessManager& network, QWidget* dialogParent)
    : QObject(&network), network_(network), dialogParent_(dialogParent) {
    connect(&network, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &ProxyLogin::OnProxyLoginRequired);
    connect(&network, &QNetworkAccessManager::authenticationRequired, this,
            &ProxyLogin::OnServerLoginRequired);
    connect(&network, &QNetworkAccessManager::finished, this, &ProxyLogin::OnFinished);
}

void ProxyLogin::OnProxyLoginRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator) {
    if (gaveUp_) {
        return;  // left as it is, the login fails
    }
    proxyRealm_ = authenticator->realm();
    // Qt asks again with the login the proxy refused.
    const bool refusedNow =
        !authenticator->user().isEmpty() || !authenticator->password().isEmpty();
    if (refusedNow && asks_ >= kMaxAsks) {
        gaveUp_ = true;
        return;
    }
    ProxyLoginQuestion question;
    question.proxy = proxy.hostName() + QLatin1Char(':') + QString::number(proxy.port());
    question.refused = refusedNow || refusedWith401_;
    if (question.refused) {
        question.user = lastUser_;
    }
    question.ask = asks_ + 1;
    question.maxAsks = kMaxAsks;
    // Qt's thread of this manager's connections waits for the answer: no other login request
    // comes meanwhile.
    ProxyLoginPause::Instance().SetAsking(true);
    const std::optional<ProxyCredentials> login = ProxyLoginDialog::Ask(dialogParent_, question);
    ProxyLoginPause::Instance().SetAsking(false);
    if (!login) {
        gaveUp_ = true;
        return;
    }
    ++asks_;
    loginGiven_ = true;
    refusedWith401_ = false;
    lastUser_ = login->user;
    // Qt sends a login again only when it changed: a password typed again as it was must go
    // out too.
    authenticator->setPassword(QString());
    authenticator->setUser(login->user);
    authenticator->setPassword(login->password);
}

void ProxyLogin::OnServerLoginRequired(QNetworkReply* reply, QAuthenticator* authenticator) {
    // Such a proxy names the realm of its own login request again.
    if (!loginGiven_ || proxyRealm_.isEmpty() || authenticator->realm() != proxyRealm_) {
        return;  // the server's own: no login is given, the request fails with its 401
    }
    reply->setProperty(kRefusedProperty, true);
    // This request cannot be sent again with another login: the next try asks (AskAgain).
    gaveUp_ = true;
    refusedWith401_ = true;
}

void ProxyLogin::OnFinished(QNetworkReply* reply) {
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
        reply->error() != QNetworkReply::ProxyAuthenticationRequiredError &&
        !ProxyRefusedLogin(*reply)) {
        asks_ = 0;  // through the proxy, or no proxy in the way
    }
}

void ProxyLogin::AskAgain() {
    if (!gaveUp_) {
        return;
    }
    gaveUp_ = false;
    asks_ = 0;
    network_.clearAccessCache();  // the refused login, kept on the connections
}

bool ProxyRefusedLogin(const QNetworkReply& reply) {
    return reply.property(kRefusedProperty).toBool();
}

ProxyLogin* UseSystemProxy(QNetworkAccessManager& network, QWidget* dialogParent) {
    network.setProxyFactory(new SystemProxyFactory);
    return new ProxyLogin(network, dialogParent);
}

}  // namespace zunta::qt
