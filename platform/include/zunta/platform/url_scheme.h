// Making a program the handler of a URL scheme for the current user: keys below the classes
// root in the registry on Windows (registry.h), a desktop entry made the scheme's default
// handler elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace zunta::platform {

struct UrlScheme {
    std::string_view name;             // as written in links; desktop MIME types take it lower case
    std::string_view description;      // the handler's name as the system shows it
    std::string_view desktopFileName;  // the desktop entry, where schemes are bound through one
};

// Binds the scheme to `launcherPath`, which then gets the whole link as its one argument.
// True when the binding is complete.
//
// Windows: RegisterUrlSchemeInRegistry (registry.h) below the classes root, else below the
// current user's classes.
// Elsewhere: "<XDG data folder>/applications/<desktopFileName>" with
// MimeType=x-scheme-handler/<lower-case name> and Exec="<launcherPath>" %u, made the default
// handler with xdg-mime when it is on the PATH, else in the user's mimeapps.list. False without
// a data folder (neither XDG_DATA_HOME nor HOME set).
bool RegisterUrlScheme(const UrlScheme& scheme, const std::string& launcherPath);

}  // namespace zunta::platform
