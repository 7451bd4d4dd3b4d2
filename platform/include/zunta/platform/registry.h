// The registry side of the URL-scheme registration. The key and value sequence is written
// through a RegistryWriter and built on every system, so a recording fake (zunta_platform_fake)
// lets its order and data be checked anywhere; the Windows writer works on the system registry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "zunta/platform/url_scheme.h"

namespace zunta::platform {

enum class RegistryRoot {
    ClassesRoot,         // HKEY_CLASSES_ROOT
    CurrentUserClasses,  // HKEY_CURRENT_USER\Software\Classes: writable without admin rights
};

// Works like the registration does: every key is opened or created (full access,
// non-volatile) below the root or below the key opened last, which it then replaces as the
// current key (the previous one is closed); values go into the current key.
class RegistryWriter {
  public:
    virtual ~RegistryWriter() = default;
    virtual bool OpenOrCreateKey(std::string_view name) = 0;
    // REG_SZ; the size written counts the terminating zero byte. An empty name is the
    // default value.
    virtual bool SetString(std::string_view valueName, std::string_view data) = 0;
    // REG_DWORD, four bytes little-endian.
    virtual bool SetDword(std::string_view valueName, std::uint32_t data) = 0;
    virtual void CloseKey() = 0;
};

using RegistryOpener = std::function<std::unique_ptr<RegistryWriter>(RegistryRoot)>;

// The system registry below `root`; nullptr when the root cannot be opened. Windows only.
std::unique_ptr<RegistryWriter> OpenRegistry(RegistryRoot root);

// Writes below the writer's root, in this order: key <name> with its default value
// "URL:<name> (<description>)", EditFlags = 2 (DWORD), "Source Filter" = "" and
// "URL Protocol" = ""; then shell\open\command with its default value `command`. Stops at the
// first value that cannot be written (the values before it stay) and closes the current key
// in every case. True when every value was written.
bool WriteUrlSchemeKeys(RegistryWriter& registry, const UrlScheme& scheme,
                        std::string_view command);

// The open command: the launcher's path in double quotes, then " %1".
std::string UrlSchemeOpenCommand(std::string_view launcherPath);

// Writes the keys below the classes root, or, when that cannot be written (an account without
// administrator rights), below the current user's classes. True when one of them took every
// value.
bool RegisterUrlSchemeInRegistry(const RegistryOpener& openRegistry, const UrlScheme& scheme,
                                 std::string_view launcherPath);

}  // namespace zunta::platform
