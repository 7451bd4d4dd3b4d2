// The environment and the XDG base folders, shared by the services of this folder.
#pragma once

#include <string>
#include <string_view>

namespace zunta::platform::xdg {

// The variable's value; empty when it is not set.
std::string Environment(const char* name);

// The path without trailing slashes ("/" stays "/").
std::string WithoutTrailingSlash(std::string path);

// An XDG base folder: the variable's value when it is an absolute path (relative values are
// ignored, as the XDG rules say), else $HOME + `homeFallback`. Empty when neither is set: a
// folder below the file-system root is never made up. No trailing slash.
std::string BaseFolder(const char* variable, std::string_view homeFallback);

}  // namespace zunta::platform::xdg
