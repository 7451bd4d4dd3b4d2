/*
 * Names the channel for bringing the running window forward by guard name and Windows session, and
 * lets any process take the foreground.
 */
#include <windows.h>

#include <string>

#include "zunta/platform/front_window.h"

namespace zunta::platform {

std::string FrontRequestChannel(const std::string& guardName, const std::string& /*lockFolder*/) {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    // Adding the session id, as in "guard-1", keeps separate sessions apart. If the lookup fails,
    // the id stays 0.
    return guardName + "-" + std::to_string(session);
}

void AllowOtherProgramToComeToFront() {
    AllowSetForegroundWindow(ASFW_ANY);
}

}  // namespace zunta::platform
