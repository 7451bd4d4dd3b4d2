// The five special folders the launcher looks up at start-up. Values are paths with one
// separator appended; a folder that cannot be looked up gives the separator alone.
#pragma once

#include <string>

namespace zunta::platform {

// "\" on Windows, "/" elsewhere: the separator that ends every folder value.
char PathSeparator();

// Windows looks each kind up by its folder code; Linux maps it to the nearest XDG folder.
enum class SpecialFolderKind {
    MyDocuments,      // the XDG documents folder
    CommonAppData,    // the first system data folder
    LocalAppData,     // the XDG data folder
    ProgramFiles,     // the user's own programs
    CommonDocuments,  // the public share
};

// The folder's current path, without a trailing separator; empty text when it cannot be
// looked up.
std::string GetSpecialFolder(SpecialFolderKind kind);

struct SpecialFolders {
    std::string myDocumentsDir;
    std::string commonAppDataDir;
    std::string localAppDataDir;
    std::string programFilesDir;
    std::string commonDocumentsDir;
};

// Looks the folders up (program files, local application data, My Documents, common
// application data, common documents, in this order) and appends the separator to each.
SpecialFolders InitSpecialFolders();

}  // namespace zunta::platform
