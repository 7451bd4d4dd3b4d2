// The scheme handler as a desktop entry (the XDG way): the entry in the user's applications
// folder and the default handler for x-scheme-handler/<scheme>.
#include <unistd.h>

#include <sstream>
#include <vector>

#include "process_posix.h"
#include "xdg_dirs.h"
#include "zunta/platform/files.h"
#include "zunta/platform/url_scheme.h"

namespace zunta::platform {
namespace {

using xdg::BaseFolder;

// The path as one quoted argument of an Exec key: inside the quotes ", `, $ and \ take a
// backslash; the key's own string rules then double every backslash, and a % is doubled.
bool QuotedExecArgument(std::string_view path, std::string& out) {
    out = "\"";
    for (const char c : path) {
        if (c == '\n' || c == '\r') {
            return false;
        }
        if (c == '"' || c == '`' || c == '$') {
            out += "\\\\";
        } else if (c == '\\') {
            out += "\\\\\\";
        } else if (c == '%') {
            out += '%';
        }
        out += c;
    }
    out += '"';
    return true;
}

std::string FindOnPath(const std::string& program) {
    std::stringstream dirs(xdg::Environment("PATH"));
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) {
            continue;
        }
        const std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Sets "<mime>=<desktopFileName>" in the [Default Applications] group of a mimeapps.list
// text, keeping every other line; the group is added when missing.
std::string WithDefaultApplication(std::string_view listText, std::string_view mime,
                                   std::string_view desktopFileName) {
    const std::string entry = std::string(mime) + "=" + std::string(desktopFileName);
    std::istringstream in{std::string(listText)};
    std::string line;
    std::string out;
    bool inGroup = false;
    bool written = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[') {
            if (inGroup && !written) {
                out += entry + "\n";
                written = true;
            }
            inGroup = line == "[Default Applications]";
        } else if (inGroup && line.rfind(std::string(mime) + "=", 0) == 0) {
            if (!written) {
                out += entry + "\n";
                written = true;
            }
            continue;
        }
        out += line + "\n";
    }
    if (!written) {
        if (!inGroup) {
            out += "[Default Applications]\n";
        }
        out += entry + "\n";
    }
    return out;
}

// Where xdg-mime is missing: the user's mimeapps.list, edited in place.
bool SetDefaultInMimeAppsList(const std::string& mime, std::string_view desktopFileName) {
    const std::string config = BaseFolder("XDG_CONFIG_HOME", "/.config");
    if (config.empty()) {
        return false;
    }
    CreateFolders(config);
    const std::string listPath = config + "/mimeapps.list";
    const ReadResult existing = ReadWholeFile(listPath, 1024 * 1024);
    if (existing.status != ReadStatus::Ok && existing.status != ReadStatus::Missing) {
        return false;  // an unreadable or huge list is left as it is
    }
    return WriteFileReplacing(listPath,
                              WithDefaultApplication(existing.bytes, mime, desktopFileName));
}

}  // namespace

bool RegisterUrlScheme(const UrlScheme& scheme, const std::string& launcherPath) {
    std::string exec;
    const std::string data = BaseFolder("XDG_DATA_HOME", "/.local/share");
    if (data.empty() || !QuotedExecArgument(launcherPath, exec)) {
        return false;
    }
    std::string name(scheme.name);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const std::string mime = "x-scheme-handler/" + name;
    const std::string desktopFileName(scheme.desktopFileName);
    const std::string applications = data + "/applications";
    CreateFolders(applications);
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=" + std::string(scheme.description) +
        "\nExec=" + exec + " %u\nNoDisplay=true\nTerminal=false\nMimeType=" + mime + ";\n";
    if (!WriteFileReplacing(applications + "/" + desktopFileName, entry)) {
        return false;
    }
    const std::string xdgMime = FindOnPath("xdg-mime");
    if (xdgMime.empty()) {
        return SetDefaultInMimeAppsList(mime, desktopFileName);
    }
    const std::optional<pid_t> pid = xdg::Spawn({xdgMime, "default", desktopFileName, mime});
    return pid && xdg::WaitForExit(*pid) == 0;
}

}  // namespace zunta::platform
