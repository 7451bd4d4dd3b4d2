/*
 * Collects the platform's special folders once into a SpecialFolders value, each path ending in
 * the platform's separator so that a file name can be appended directly.
 */
#include "zunta/platform/special_folders.h"

namespace zunta::platform {

SpecialFolders InitSpecialFolders() {
    const auto value = [](SpecialFolderKind kind) {
        // A folder that comes back empty still gets the separator, so its field then holds just
        // "\" or "/" rather than an empty string.
        return GetSpecialFolder(kind) + PathSeparator();
    };
    SpecialFolders folders;
    folders.programFilesDir = value(SpecialFolderKind::ProgramFiles);
    folders.localAppDataDir = value(SpecialFolderKind::LocalAppData);
    folders.myDocumentsDir = value(SpecialFolderKind::MyDocuments);
    folders.commonAppDataDir = value(SpecialFolderKind::CommonAppData);
    folders.commonDocumentsDir = value(SpecialFolderKind::CommonDocuments);
    return folders;
}

}  // namespace zunta::platform
