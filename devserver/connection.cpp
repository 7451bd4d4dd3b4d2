/*
 * Finds the socket behind an HTTP request and acts on it directly. FindConnectionSocket scans this
 * process's descriptors under /proc/self/fd for an IPv4 connection whose local port, peer port and
 * loopback peer match. The other functions take that descriptor and shut it, reset it or wait for
 * the peer to hang up. Each of them treats a negative descriptor as absent.
 */
#include "devserver/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace zunta::devserver {
namespace {

int Port(const sockaddr_in& address) {
    return ntohs(address.sin_port);
}

}  // namespace

int FindConnectionSocket(int localPort, int peerPort) {
    std::error_code error;
    // With the error_code overload, a directory that cannot be opened leaves the loop empty, so
    // the result is -1 instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // A descriptor that is not a socket, or not connected, fails getsockname or getpeername
        // and is skipped. IPv6 sockets are skipped as well.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
            local.sin_family != AF_INET || peer.sin_family != AF_INET) {
            continue;
        }
        if (Port(local) == localPort && Port(peer) == peerPort &&
            peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
            return fd;
        }
    }
    return -1;
}

void ShutDownConnection(int socket) {
    if (socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);
    }
}

void ResetConnection(int socket) {
    if (socket < 0) {
        return;
    }
    // The fields are {on, 0 seconds}.
    const linger abort{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    // The connection's last descriptor goes, and with a zero linger the system resets it.
    const int unconnected = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // dup2 swaps the socket in under the same number, so the library's later calls and its close
    // act on the new, unconnected socket.
    if (unconnected >= 0) {
        ::dup2(unconnected, socket);
        ::close(unconnected);
    }
}

void WaitForPeerClose(int socket, const std::atomic<bool>& stopping,
                      std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!stopping && std::chrono::steady_clock::now() < deadline) {
        if (socket < 0) {
            // Without the socket only the limit and the server's stop end the wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // POLLRDHUP reports that the peer shut its writing side. The 100 ms timeout makes the loop
        // recheck `stopping` and the deadline about ten times a second.
        pollfd watch{socket, POLLRDHUP, 0};
        if (::poll(&watch, 1, 100) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
            return;
        }
    }
}

}  // namespace zunta::devserver
