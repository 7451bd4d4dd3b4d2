/*
 * POSIX process handling: the own path from /proc/self/exe, arguments converted from UTF-8 to the
 * ANSI code page, and programs started by posix_spawn without a shell. StartProgram uses the
 * argument list and ignores any command line. xdg::Spawn and WaitForExit are also used by the
 * scheme registration.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "process_posix.h"
#include "zunta/platform/codepage.h"
#include "zunta/platform/process.h"

// The process environment, handed unchanged to each spawned program.
extern char** environ;

namespace zunta::platform {

std::string ExecutableFileName(std::string_view stem) {
    return std::string(stem);
}

std::string OwnProgramPath() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length. A result of -1
    // or 0 gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string ArgumentAsAnsi(std::string_view argument) {
    return Utf8ToAnsi(argument);
}

std::string RawCommandLine() {
    // This platform offers no raw command line, so callers get an empty string.
    return {};
}

// `hidden` has no meaning for a program without a window system handshake here: the started
// program decides how it shows itself.
bool StartProgram(const ProgramCommand& command, bool /*hidden*/, bool wait) {
    // An empty list names no program, and argv[0] in Spawn would then be the closing null.
    if (command.arguments.empty()) {
        return false;
    }
    const std::optional<pid_t> pid = xdg::Spawn(command.arguments);
    if (!pid) {
        return false;
    }
    if (wait) {
        xdg::WaitForExit(*pid);
    }
    return true;
}

namespace xdg {

std::optional<pid_t> Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        // posix_spawn takes char* const*, but the strings are only read. They live in the caller's
        // vector until the call returns.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn, unlike posix_spawnp, does not search PATH, so arguments[0] must be a path to
    // the program. No file actions or attributes are given.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return std::nullopt;
    }
    return pid;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // EINTR restarts the wait, so a signal does not end it early. Any other error gives -1.
        if (errno != EINTR) {
            return -1;
        }
    }
    // A process ended by a signal has no exit code and gives -1, the same as a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace xdg

}  // namespace zunta::platform
