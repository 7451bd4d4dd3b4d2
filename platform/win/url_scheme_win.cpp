/*
 * Registers a URL scheme through RegisterUrlSchemeInRegistry, passing OpenRegistry and the
 * launcher path.
 */
#include "zunta/platform/registry.h"
#include "zunta/platform/url_scheme.h"

namespace zunta::platform {

bool RegisterUrlScheme(const UrlScheme& scheme, const std::string& launcherPath) {
    return RegisterUrlSchemeInRegistry(OpenRegistry, scheme, launcherPath);
}

}  // namespace zunta::platform
