// Each user runs the test client from a copy in the user's own install folder (My Documents +
// "ZUNTA"), where the launcher starts it and where its media folder lies. An installation keeps
// the master copy of the test client and its runtime in a folder beside the launcher, readable by
// every user; before each test the launcher brings the running user's copy up to date from it,
// so a student whose account installed nothing gets the program, and an upgrade reaches everyone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zunta::launcher {

// The master copy's folder beside the launcher.
inline constexpr const char* kMasterFolderName = "testclient";
// Written into the install folder last, after every file of a copy is in place: it names the
// files of the copy and the master state they came from. A copy without it is incomplete.
inline constexpr const char* kCopyListName = "ZUNTA_Test.files";

// Names in the install folder that belong to the user, never to the program: a master holding
// one of them is refused rather than copied over the student's files.
inline constexpr std::string_view kUserOwnedNames[] = {"media", "ZUNTA_RUN", "Result.txt",
                                                       kCopyListName};

// A master larger than these is no test client (ours has a few dozen files, ~30 MB); copying
// it would fill the student's disk.
inline constexpr std::size_t kMaxMasterFiles = 2000;
inline constexpr std::uintmax_t kMaxMasterBytes = 1024ull * 1024 * 1024;

// One file of a copy: where it lies below the folder ('/'-separated), its size, the master's
// modification time and that of the copy as the copy's file system keeps it.
struct CopiedFile {
    std::string relativePath;
    std::uintmax_t size = 0;
    std::int64_t masterTime = 0;
    std::int64_t copyTime = 0;
};

std::string FormatCopyList(const std::vector<CopiedFile>& files);
// False for text that is not a whole list (a list is written in one step, so a damaged one means
// a copy to make again).
bool ParseCopyList(std::string_view text, std::vector<CopiedFile>& files);

struct UserCopyResult {
    enum class Outcome {
        NoMaster,  // nothing beside the launcher: the install folder is used as it is
        Current,   // the copy was complete and up to date
        Copied,    // the copy was made or brought up to date
        Failed,    // it could not be: the test client must not be started
    };
    Outcome outcome = Outcome::NoMaster;
    std::string problem;  // for Failed: what went wrong, for the run's trace
};

// Makes `installFolder` hold a complete, current copy of every file below `masterFolder`.
// Current when the copy list matches the master and every listed file is in place with its size
// and time. Otherwise the files are copied into a staging folder inside the install folder's
// run folder, moved into place one by one, files of an earlier copy no longer in the master
// removed, and the list written last; an interrupted copy thus leaves no list and is made again.
// Nothing in the install folder other than the program's files is read, changed or removed.
UserCopyResult EnsureUserCopy(const std::filesystem::path& masterFolder,
                              const std::filesystem::path& installFolder);

}  // namespace zunta::launcher
