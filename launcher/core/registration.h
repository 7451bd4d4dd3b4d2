// The launcher's URL scheme: a "ZURUN:..." link starts the launcher with the link as its
// argument. A start without arguments registers it (platform::RegisterUrlScheme).
#pragma once

#include "zunta/platform/url_scheme.h"

namespace zunta::launcher {

inline constexpr platform::UrlScheme kLauncherScheme{
    .name = "ZURUN",
    .description = "ZUNTA Launcher",
    .desktopFileName = "zunta-run.desktop",
};

}  // namespace zunta::launcher
