/*
 * The front request channel is the path <lockFolder><guardName>.sock, so lockFolder must already
 * end in a separator. Coming to the front needs no step here.
 */
#include "zunta/platform/front_window.h"

namespace zunta::platform {

std::string FrontRequestChannel(const std::string& guardName, const std::string& lockFolder) {
    return lockFolder + guardName + ".sock";
}

void AllowOtherProgramToComeToFront() {}

}  // namespace zunta::platform
