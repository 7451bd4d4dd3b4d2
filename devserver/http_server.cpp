#include "devserver/http_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

namespace zunta::devserver {
namespace {

using Clock = std::chrono::steady_clock;

int Milliseconds(time_t seconds, time_t microseconds) {
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

// True when `events` came on `socket` within `ms`.
bool Await(int socket, short events, int ms) {
    pollfd watch{socket, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&watch, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

void Address(int socket, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(socket, raw, &length) : ::getsockname(socket, raw, &length)) != 0) {
        return;
    }
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

// One connection as the library reads and writes it. Bytes read ahead stay here from one
// request to the next, so a client that sends its requests back to back loses none.
class Connection : public httplib::Stream {
  public:
    Connection(int socket, int readMs, int writeMs)
        : socket_(socket), readMs_(readMs), writeMs_(writeMs) {}

    // Waits up to `idleMs` for the next request; false when the client sent none or `stopped`
    // said the server stops.
    template <class Stopped>
    bool AwaitRequest(int idleMs, Stopped stopped) {
        const auto end = Clock::now() + std::chrono::milliseconds(idleMs);
        while (next_ == buffer_.size()) {
            if (stopped() || Clock::now() >= end) {
                return false;
            }
            if (Await(socket_, POLLIN, 10)) {
                return true;
            }
        }
        return true;
    }

    // Reads the request line and hides from the library every "?" of its target after the
    // first. A line longer than the limit is handed on as it came, for the library's 414.
    void ReadRequestLine() {
        target_.reset();
        std::size_t lineEnd = std::string::npos;
        while ((lineEnd = buffer_.find('\n', next_)) == std::string::npos &&
               buffer_.size() - next_ <= kMaxRequestLineBytes && Fill()) {
        }
        if (lineEnd == std::string::npos) {
            return;
        }
        const std::size_t targetStart = buffer_.find(' ', next_);
        if (targetStart >= lineEnd) {
            return;
        }
        const std::size_t targetEnd = std::min(buffer_.find(' ', targetStart + 1), lineEnd);
        const std::size_t firstMark = buffer_.find('?', targetStart);
        if (firstMark >= targetEnd || buffer_.find('?', firstMark + 1) >= targetEnd) {
            return;
        }
        target_ = buffer_.substr(targetStart + 1, targetEnd - targetStart - 1);
        std::replace(buffer_.begin() + static_cast<std::ptrdiff_t>(firstMark + 1),
                     buffer_.begin() + static_cast<std::ptrdiff_t>(targetEnd), '?', '/');
    }

    // Gives the handlers the target as it came.
    void RestoreTarget(httplib::Request& request) const {
        if (target_) {
            request.target = *target_;
        }
    }

    bool is_readable() const override {
        return next_ < buffer_.size() || Await(socket_, POLLIN, readMs_);
    }
    bool is_writable() const override { return Await(socket_, POLLOUT, writeMs_); }

    ssize_t read(char* ptr, size_t size) override {
        if (next_ == buffer_.size() && !Fill()) {
            return -1;
        }
        const std::size_t n = std::min(size, buffer_.size() - next_);
        std::memcpy(ptr, buffer_.data() + next_, n);
        next_ += n;
        if (next_ == buffer_.size()) {
            buffer_.clear();
            next_ = 0;
        }
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        ssize_t sent = 0;
        do {
            sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(socket_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(socket_, false, ip, port);
    }
    socket_t socket() const override { return socket_; }

  private:
    // Appends what the socket has; false at its end, on an error or after the read time-out.
    bool Fill() {
        if (!Await(socket_, POLLIN, readMs_)) {
            return false;
        }
        char chunk[4096];
        ssize_t n = 0;
        do {
            n = ::recv(socket_, chunk, sizeof chunk, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int socket_;
    int readMs_;
    int writeMs_;
    std::string buffer_;    // read from the socket
    std::size_t next_ = 0;  // the first byte of it the library has not had
    std::optional<std::string> target_;
};

}  // namespace

bool HttpServer::process_and_close_socket(socket_t socket) {
    Connection connection(socket, Milliseconds(read_timeout_sec_, read_timeout_usec_),
                          Milliseconds(write_timeout_sec_, write_timeout_usec_));
    const auto stopped = [this] { return svr_sock_ == INVALID_SOCKET; };
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_;
         left > 0 && connection.AwaitRequest(Milliseconds(keep_alive_timeout_sec_, 0), stopped);
         --left) {
        connection.ReadRequestLine();
        bool closed = false;
        ok = process_request(connection, left == 1, closed,
                             [&connection](httplib::Request& r) { connection.RestoreTarget(r); });
        if (!ok || closed) {
            break;
        }
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return ok;
}

}  // namespace zunta::devserver
