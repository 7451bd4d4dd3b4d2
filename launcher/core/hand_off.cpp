/*
 * Keeps the hand-off text in one file of the run-data folder. Writing normalises its line ends,
 * taking reads the file once and deletes it, and LaunchListFromHandOff cuts the program path off
 * the taken text.
 */
#include "launcher/core/hand_off.h"

#include <system_error>

#include "launcher/core/startup.h"
#include "zunta/platform/files.h"
#include "zunta/text.h"

namespace zunta::launcher {

std::filesystem::path HandOffPath(const std::string& localAppDataDir) {
    return std::filesystem::path(RunDataFolder(localAppDataDir) + "ZUNTA_RUN.DAT");
}

bool WriteHandOff(const std::string& localAppDataDir, std::string_view handOffText) {
    // Its result is not checked; only the write's result is returned.
    platform::CreateFolders(std::filesystem::path(RunDataFolder(localAppDataDir)));
    return platform::WriteFileReplacing(HandOffPath(localAppDataDir),
                                        JoinLines(SplitLines(handOffText)));
}

std::optional<std::string> TakeHandOff(const std::string& localAppDataDir) {
    platform::ReadResult read =
        platform::ReadWholeFile(HandOffPath(localAppDataDir), kHandOffLimit);
    if (read.status == platform::ReadStatus::Missing) {
        return std::nullopt;
    }
    // Deleted before the status is checked, so an unreadable or too-large file is removed rather
    // than read again at the next start.
    DeleteHandOff(localAppDataDir);
    if (read.status != platform::ReadStatus::Ok) {
        return std::nullopt;
    }
    std::string text = std::move(read.bytes);
    // Only the final CR LF is dropped: text written as "a\nb" comes back as "a\r\nb".
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
        text.resize(text.size() - 2);
    }
    return text;
}

void DeleteHandOff(const std::string& localAppDataDir) {
    std::error_code ignored;
    std::filesystem::remove(HandOffPath(localAppDataDir), ignored);
}

std::string LaunchListFromHandOff(std::string_view handOffText, std::string_view ownProgramPath) {
    const std::string own = "&" + std::string(ownProgramPath);
    // The check for '&' or the end stops a longer path that merely starts with ours, such as
    // C:\L.exe2 against C:\L.exe, from matching.
    if (handOffText.substr(0, own.size()) == own &&
        (handOffText.size() == own.size() || handOffText[own.size()] == '&')) {
        return std::string(handOffText.substr(own.size()));
    }
    // Another program path: the list begins at the second "&".
    const std::size_t second = handOffText.find('&', 1);
    return second == std::string_view::npos ? std::string()
                                            : std::string(handOffText.substr(second));
}

}  // namespace zunta::launcher
