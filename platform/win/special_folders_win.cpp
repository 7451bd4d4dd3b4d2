/*
 * Resolves the special folders through the shell's CSIDL folder codes. The path separator here is
 * the backslash.
 */
#include <shlobj.h>
#include <windows.h>

#include "zunta/platform/special_folders.h"

namespace zunta::platform {
namespace {

// Maps each kind to its CSIDL code. It returns -1 for a value outside the enumeration, which
// GetSpecialFolder turns into an empty path.
int FolderCode(SpecialFolderKind kind) {
    switch (kind) {
        case SpecialFolderKind::MyDocuments:
            return CSIDL_PERSONAL;
        case SpecialFolderKind::CommonAppData:
            return CSIDL_COMMON_APPDATA;
        case SpecialFolderKind::LocalAppData:
            return CSIDL_LOCAL_APPDATA;
        case SpecialFolderKind::ProgramFiles:
            return CSIDL_PROGRAM_FILES;
        case SpecialFolderKind::CommonDocuments:
            return CSIDL_COMMON_DOCUMENTS;
    }
    return -1;
}

}  // namespace

char PathSeparator() {
    return '\\';
}

std::string GetSpecialFolder(SpecialFolderKind kind) {
    const int code = FolderCode(kind);
    char path[MAX_PATH + 1] = {};
    // No owner window, no access token, flags 0: the folder's current path.
    if (code < 0 || SHGetFolderPathA(nullptr, code, nullptr, 0, path) != S_OK) {
        // An unknown kind and a failing lookup both give an empty path rather than an error.
        return {};
    }
    return std::string(path);
}

}  // namespace zunta::platform
