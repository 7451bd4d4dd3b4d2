// A running program's windows come to the front when a later start asks: the program listens on
// the channel of its single-instance guard (platform::FrontRequestChannel); a later start
// connects, the running program brings its windows to the front and answers with one byte, so
// that the asking program knows what now lies on top.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>
#include <string>

namespace zunta::qt {

class FrontRequestListener : public QObject {
  public:
    // Listens on `channel` (in the system's 8-bit encoding) from now on; `bringToFront` runs on
    // each request. Only the holder of the guard listens, so a socket file left there by a holder
    // that crashed is stale and is removed first.
    FrontRequestListener(const std::string& channel, std::function<void()> bringToFront,
                         QObject* parent = nullptr);

    bool isListening() const { return server_.isListening(); }

  private:
    QLocalServer server_;
    std::function<void()> bringToFront_;
};

// Lets the program listening on `channel` take the foreground, asks it to come to the front and
// waits for its answer. True when it answered; false when nothing listens there, or when it did
// not answer within `timeoutMs` twice over (to connect, to answer): a program that answers at all
// does so in milliseconds, and the asking program's window waits meanwhile.
bool AskToComeToFront(const std::string& channel, int timeoutMs = 1000);

}  // namespace zunta::qt
