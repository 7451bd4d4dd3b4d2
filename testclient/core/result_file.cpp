/*
 * Saves the run log as Result.txt, trying the current folder first and then the program's folder.
 */
#include "testclient/core/result_file.h"

#include "zunta/platform/files.h"

namespace zunta::testclient {

std::optional<std::filesystem::path> SaveResultFile(std::string_view runLogText,
                                                    const std::filesystem::path& currentDir,
                                                    const std::filesystem::path& appDir) {
    for (const auto& dir : {currentDir, appDir}) {
        // An empty folder is skipped, and a failed write moves on to the next folder.
        if (dir.empty()) {
            continue;
        }
        const std::filesystem::path file = dir / "Result.txt";
        if (platform::WriteFileReplacing(file, runLogText)) {
            return file;
        }
    }
    return std::nullopt;
}

}  // namespace zunta::testclient
