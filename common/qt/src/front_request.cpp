#include "zunta/qt/front_request.h"

#include <QLocalSocket>

#include "zunta/platform/front_window.h"

namespace zunta::qt {
namespace {

QString ChannelName(const std::string& channel) {
    return QString::fromLocal8Bit(channel.data(), static_cast<qsizetype>(channel.size()));
}

}  // namespace

FrontRequestListener::FrontRequestListener(const std::string& channel,
                                           std::function<void()> bringToFront, QObject* parent)
    : QObject(parent), bringToFront_(std::move(bringToFront)) {
    const QString name = ChannelName(channel);
    QLocalServer::removeServer(name);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(name);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            bringToFront_();
            socket->write("1", 1);
            socket->disconnectFromServer();
        }
    });
}

bool AskToComeToFront(const std::string& channel, int timeoutMs) {
    platform::AllowOtherProgramToComeToFront();
    QLocalSocket socket;
    socket.connectToServer(ChannelName(channel));
    return socket.waitForConnected(timeoutMs) && socket.waitForReadyRead(timeoutMs) &&
           socket.read(1) == "1";
}

}  // namespace zunta::qt
