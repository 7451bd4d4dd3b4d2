/*
 * Implements TestSocket with POSIX sockets. The handle holds a file descriptor widened through
 * intptr_t, so the descriptor -1 maps onto kNone. Each wait polls with a time-out before the call
 * that would block, so Accept and Read return within their time-out when nothing comes; sockets
 * are close-on-exec and bound to loopback.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/test_socket.h"

namespace zunta::testsupport {
namespace {

// Narrows back through intptr_t, so kNone becomes -1 again.
int Fd(std::uintptr_t handle) {
    return static_cast<int>(static_cast<std::intptr_t>(handle));
}

std::uintptr_t Handle(int fd) {
    return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(fd));
}

// Port 0 lets the system choose a free port, which localPort reads back; both the address and the
// port are put in network byte order.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Also true on hang-up or error, so the following recv reports the close; false on time-out or a
// failed poll.
bool WaitForInput(int fd, int timeoutMs) {
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, timeoutMs) > 0;
}

}  // namespace

// Close-on-exec throughout: a program a test starts must not hold the server's port open.
TestSocket TestSocket::Listen() {
    TestSocket socket(Handle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)));
    if (!socket.valid()) {
        return socket;
    }
    const int fd = Fd(socket.handle_);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = Loopback(0);
    // If bind or listen fails, the socket is closed and the caller gets no socket.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        socket.Close();
    }
    return socket;
}

TestSocket TestSocket::Connect(int port) {
    TestSocket socket(Handle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)));
    const sockaddr_in address = Loopback(port);
    // Both a failed socket() and a refused connect give no socket.
    if (socket.valid() && ::connect(Fd(socket.handle_), reinterpret_cast<const sockaddr*>(&address),
                                    sizeof address) != 0) {
        socket.Close();
    }
    return socket;
}

int TestSocket::localPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // A failed getsockname reports port 0.
    if (::getsockname(Fd(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

TestSocket TestSocket::Accept(int timeoutMs) const {
    if (!WaitForInput(Fd(handle_), timeoutMs)) {
        return {};
    }
    // accept4 sets close-on-exec on the new connection in the same call; a failure gives -1, which
    // is no socket.
    return TestSocket(Handle(::accept4(Fd(handle_), nullptr, nullptr, SOCK_CLOEXEC)));
}

TestSocket::ReadResult TestSocket::Read(std::string& into, int timeoutMs) const {
    if (!WaitForInput(Fd(handle_), timeoutMs)) {
        return ReadResult::Nothing;
    }
    char chunk[4096];
    // At most 4096 bytes per call; 0 means an orderly close and a negative value an error, and
    // both count as Closed.
    const ssize_t n = ::recv(Fd(handle_), chunk, sizeof chunk, 0);
    if (n <= 0) {
        return ReadResult::Closed;
    }
    into.append(chunk, static_cast<std::size_t>(n));
    return ReadResult::Data;
}

bool TestSocket::WriteAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        // No SIGPIPE when the other side has gone: the write just fails.
        const ssize_t n = ::send(Fd(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            // An interrupted send is retried, and a partial one loops on the rest.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void TestSocket::ShutdownWrite() const {
    ::shutdown(Fd(handle_), SHUT_WR);
}

void TestSocket::Shutdown() const {
    ::shutdown(Fd(handle_), SHUT_RDWR);
}

void TestSocket::Close() {
    // The handle is reset before closing, so a second Close, including the destructor's, does
    // nothing.
    if (valid()) {
        ::close(Fd(std::exchange(handle_, kNone)));
    }
}

}  // namespace zunta::testsupport
