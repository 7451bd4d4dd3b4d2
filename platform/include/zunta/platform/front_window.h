// Bringing a running program's window to the front when a later start asks for it. The running
// program takes requests on a local channel that belongs with its single-instance guard; the
// later start lets it take the foreground and asks.
#pragma once

#include <string>

namespace zunta::platform {

// The channel of the holder of the guard `guardName`, named as Qt's local sockets take it: on
// Linux a socket file beside the guard's lock file, private to the user; on Windows a pipe of
// this session (a pipe name is seen by every session, a named mutex only by its own).
std::string FrontRequestChannel(const std::string& guardName, const std::string& lockFolder);

// Windows gives the foreground only to the program the user works with and to those it lets:
// the asking program, started by the user, passes that right on until the next input. Elsewhere
// the window manager decides, and nothing is done.
void AllowOtherProgramToComeToFront();

}  // namespace zunta::platform
