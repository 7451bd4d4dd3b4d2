/*
 * Reads environment variables and derives the XDG base folders from them, falling back to folders
 * below $HOME.
 */
#include "xdg_dirs.h"

#include <cstdlib>

namespace zunta::platform::xdg {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
    // The loop stops at one character, so "///" becomes "/" and the root survives, while "/a/b//"
    // becomes "/a/b".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string BaseFolder(const char* variable, std::string_view homeFallback) {
    const std::string value = Environment(variable);
    if (!value.empty() && value.front() == '/') {
        return WithoutTrailingSlash(value);
    }
    const std::string home = Environment("HOME");
    // With HOME unset the result is empty, never a made-up path below the root such as
    // "/.local/share".
    return home.empty() ? std::string() : WithoutTrailingSlash(home + std::string(homeFallback));
}

}  // namespace zunta::platform::xdg
