// Built on every system: the Windows registration uses it, and tests check its writes anywhere
// through the recording fake.
#include "zunta/platform/registry.h"

namespace zunta::platform {

bool WriteUrlSchemeKeys(RegistryWriter& registry, const UrlScheme& scheme,
                        std::string_view command) {
    // Opening a key is not checked on its own: a key that could not be opened makes the next
    // value write fail.
    registry.OpenOrCreateKey(scheme.name);
    const std::string title =
        "URL:" + std::string(scheme.name) + " (" + std::string(scheme.description) + ")";
    bool ok = registry.SetString("", title) && registry.SetDword("EditFlags", 2) &&
              registry.SetString("Source Filter", "") && registry.SetString("URL Protocol", "");
    // A sub-key that cannot be opened ends the registration: the next key would otherwise be
    // opened below the root, and the command written into a key of nobody's.
    ok = ok && registry.OpenOrCreateKey("shell") && registry.OpenOrCreateKey("open") &&
         registry.OpenOrCreateKey("command") && registry.SetString("", command);
    registry.CloseKey();
    return ok;
}

std::string UrlSchemeOpenCommand(std::string_view launcherPath) {
    return "\"" + std::string(launcherPath) + "\" %1";
}

bool RegisterUrlSchemeInRegistry(const RegistryOpener& openRegistry, const UrlScheme& scheme,
                                 std::string_view launcherPath) {
    const std::string command = UrlSchemeOpenCommand(launcherPath);
    for (const auto root : {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUserClasses}) {
        if (auto registry = openRegistry(root);
            registry && WriteUrlSchemeKeys(*registry, scheme, command)) {
            return true;
        }
    }
    return false;
}

}  // namespace zunta::platform
