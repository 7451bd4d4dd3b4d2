// Starting a program without a shell, shared by the program start and the scheme registration.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zunta::platform::xdg {

// Starts `arguments[0]` with `arguments`, the launcher's environment and current folder; the
// process id, or nothing when it could not be started.
std::optional<pid_t> Spawn(const std::vector<std::string>& arguments);

// Waits for the process to end, through interrupted waits; its exit code, or -1 when it did not
// exit normally or could not be waited for.
int WaitForExit(pid_t pid);

}  // namespace zunta::platform::xdg
