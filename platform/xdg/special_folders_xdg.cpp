// The special folders as the XDG folders of the current user.
#include <fstream>
#include <string>

#include "xdg_dirs.h"
#include "zunta/platform/special_folders.h"

namespace zunta::platform {
namespace {

using xdg::BaseFolder;
using xdg::Environment;
using xdg::WithoutTrailingSlash;

// A folder of user-dirs.dirs (`XDG_DOCUMENTS_DIR="$HOME/Documents"`), else $HOME + fallback;
// empty when neither gives an absolute path.
std::string UserDir(const std::string& key, const std::string& homeFallback) {
    const std::string home = Environment("HOME");
    const std::string config = BaseFolder("XDG_CONFIG_HOME", "/.config");
    std::ifstream in;
    if (!config.empty()) {
        in.open(config + "/user-dirs.dirs");
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=\"", 0) != 0 || line.size() < key.size() + 3 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) {
                continue;  // a folder below an unknown home is no folder
            }
            value = home + value.substr(5);
        }
        if (!value.empty() && value.front() == '/') {
            return WithoutTrailingSlash(value);
        }
    }
    return home.empty() ? std::string() : WithoutTrailingSlash(home + homeFallback);
}

// The first entry of XDG_DATA_DIRS when it is an absolute path, else /usr/local/share.
std::string FirstSystemDataFolder() {
    const std::string dirs = Environment("XDG_DATA_DIRS");
    const std::string first = dirs.substr(0, dirs.find(':'));
    return (!first.empty() && first.front() == '/') ? WithoutTrailingSlash(first)
                                                    : std::string("/usr/local/share");
}

}  // namespace

char PathSeparator() {
    return '/';
}

std::string GetSpecialFolder(SpecialFolderKind kind) {
    switch (kind) {
        case SpecialFolderKind::MyDocuments:
            return UserDir("XDG_DOCUMENTS_DIR", "/Documents");
        case SpecialFolderKind::LocalAppData:
            return BaseFolder("XDG_DATA_HOME", "/.local/share");
        case SpecialFolderKind::CommonAppData:
            return FirstSystemDataFolder();
        case SpecialFolderKind::ProgramFiles:
            return BaseFolder("XDG_BIN_HOME", "/.local/bin");
        case SpecialFolderKind::CommonDocuments:
            return UserDir("XDG_PUBLICSHARE_DIR", "/Public");
    }
    return {};
}

}  // namespace zunta::platform
