/*
 * A Winsock implementation of TestSocket, giving tests TCP sockets on 127.0.0.1. Listen binds port
 * 0 so that Windows picks a free port, which localPort reads back, and Connect dials a given port
 * on the same address. Accept and Read first poll for input with a time-out, so a test waits a
 * bounded time instead of blocking. A failed step does not throw: it closes the socket, leaving it
 * not valid() for the caller to check.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <climits>

#include "tests/support/test_socket.h"

namespace zunta::testsupport {
namespace {

// The handle is kept as an integer and turned back into a SOCKET for each Winsock call.
SOCKET Sock(std::uintptr_t handle) {
    return static_cast<SOCKET>(handle);
}

// Winsock is started once for the whole program and left running until it ends.
void StartWinsock() {
    // A function-local static is initialised once, even across threads, so WSAStartup runs at most
    // once; a failed start is not retried, and later socket calls fail instead.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// Not inherited: a program a test starts must not hold the server's port open.
SOCKET NewSocket() {
    StartWinsock();
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                      WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

// The address and port are put in network byte order; for example, port 8080 is stored as the
// bytes 0x1F 0x90.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
}

// Gives false both on a time-out, where WSAPoll returns 0, and on an error, where it returns a
// negative value.
bool WaitForInput(SOCKET socket, int timeoutMs) {
    WSAPOLLFD watch{socket, POLLIN, 0};
    return WSAPoll(&watch, 1, timeoutMs) > 0;
}

}  // namespace

// No SO_REUSEADDR: on Windows it would let another socket take the port over.
TestSocket TestSocket::Listen() {
    // Binding port 0 lets the system choose the port, and 16 is the backlog of pending
    // connections.
    TestSocket socket(NewSocket());
    const sockaddr_in address = Loopback(0);
    if (socket.valid() && (bind(Sock(socket.handle_), reinterpret_cast<const sockaddr*>(&address),
                                sizeof address) != 0 ||
                           listen(Sock(socket.handle_), 16) != 0)) {
        socket.Close();
    }
    return socket;
}

TestSocket TestSocket::Connect(int port) {
    TestSocket socket(NewSocket());
    const sockaddr_in address = Loopback(port);
    if (socket.valid() && connect(Sock(socket.handle_), reinterpret_cast<const sockaddr*>(&address),
                                  sizeof address) != 0) {
        socket.Close();
    }
    return socket;
}

// Gives 0 when getsockname fails, for example on a closed socket.
int TestSocket::localPort() const {
    sockaddr_in address{};
    int length = sizeof address;
    if (getsockname(Sock(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

// An empty TestSocket stands for a time-out.
TestSocket TestSocket::Accept(int timeoutMs) const {
    if (!WaitForInput(Sock(handle_), timeoutMs)) {
        return {};
    }
    TestSocket accepted(accept(Sock(handle_), nullptr, nullptr));
    if (accepted.valid()) {
        // The accepted socket is not made with WSA_FLAG_NO_HANDLE_INHERIT, so inheritance is
        // switched off here for the same reason as in NewSocket.
        SetHandleInformation(reinterpret_cast<HANDLE>(accepted.handle_), HANDLE_FLAG_INHERIT, 0);
    }
    return accepted;
}

TestSocket::ReadResult TestSocket::Read(std::string& into, int timeoutMs) const {
    if (!WaitForInput(Sock(handle_), timeoutMs)) {
        return ReadResult::Nothing;
    }
    // One recv per call, of at most 4096 bytes, so a caller loops to collect a longer reply.
    char chunk[4096];
    const int n = recv(Sock(handle_), chunk, sizeof chunk, 0);
    // A result of 0 (an orderly close) and a negative result (an error) are both reported as
    // Closed.
    if (n <= 0) {
        return ReadResult::Closed;
    }
    into.append(chunk, static_cast<std::size_t>(n));
    return ReadResult::Data;
}

bool TestSocket::WriteAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        // send takes an int length, so a longer view is sent in pieces of at most INT_MAX, and
        // partial sends are looped over.
        const int size = bytes.size() < INT_MAX ? static_cast<int>(bytes.size()) : INT_MAX;
        const int n = send(Sock(handle_), bytes.data(), size, 0);
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void TestSocket::ShutdownWrite() const {
    shutdown(Sock(handle_), SD_SEND);
}

void TestSocket::Shutdown() const {
    shutdown(Sock(handle_), SD_BOTH);
}

void TestSocket::Close() {
    if (valid()) {
        // std::exchange sets the handle to kNone before closing, so a second Close does nothing.
        closesocket(Sock(std::exchange(handle_, kNone)));
    }
}

}  // namespace zunta::testsupport
