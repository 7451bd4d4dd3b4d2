/*
 * Brings a user's copy of the test client up to date from the master folder and keeps the copy
 * list that records it. EnsureUserCopy lists the master, compares it with the list read from the
 * install folder and, when they differ or a listed file changed, has ReplaceCopy stage every file,
 * remove the old list, move the files into place, remove stale ones and write a new list. The list
 * is the only state kept between runs, and every path taken from the master or the list passes
 * IsProgramFilePath.
 */
#include "launcher/core/user_copy.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "zunta/platform/files.h"
#include "zunta/platform/process.h"
#include "zunta/text.h"

namespace zunta::launcher {
namespace fs = std::filesystem;
namespace {

// ParseCopyList demands exactly this line plus a line break, so changing it makes every existing
// list unreadable and forces a full copy.
constexpr std::string_view kListHeader = "ZUNTA test client copy 1";
// A longer list is not read; ReadList then treats the copy as having no list.
constexpr std::size_t kMaxListBytes = 4 * 1024 * 1024;
constexpr std::string_view kStagingName = "testclient.new";

using Outcome = UserCopyResult::Outcome;

UserCopyResult Failure(std::string problem) {
    return UserCopyResult{Outcome::Failed, std::move(problem)};
}

// "lib/x/a.so" gives "lib"; a path without '/' gives itself, since npos takes the rest.
std::string FirstComponent(std::string_view relativePath) {
    return std::string(relativePath.substr(0, relativePath.find('/')));
}

// A path below the install folder that may be written or removed as a program file: relative,
// no way out of the folder, no name of the user's. The list is a file the user can change, so
// its paths are checked before anything is removed by them.
bool IsProgramFilePath(std::string_view path) {
    // Rejects absolute paths, Windows separators and drive colons, and tabs or line breaks, which
    // would break the tab- and line-separated list.
    if (path.empty() || path.front() == '/' || path.back() == '/' ||
        path.find_first_of("\\:\t\r\n") != std::string_view::npos) {
        return false;
    }
    // Each '/'-separated part is checked; "bin/a" yields "bin", then "a" with start 6 past the end
    // of 5. "a//b" gives an empty part and "a/./b" a dot, both refused.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    // Compared without regard to case, so "MEDIA/x" or "result.TXT" is refused too.
    const std::string first = AsciiUpper(FirstComponent(path));
    return std::none_of(std::begin(kUserOwnedNames), std::end(kUserOwnedNames),
                        [&](std::string_view name) { return AsciiUpper(name) == first; });
}

// The raw tick count of the file clock, used only for equality; on an error ec is set and the
// value means nothing.
std::int64_t TimeOf(const fs::path& file, std::error_code& ec) {
    return static_cast<std::int64_t>(fs::last_write_time(file, ec).time_since_epoch().count());
}

// Every file below the master, in path order, with its size and time.
UserCopyResult ListMaster(const fs::path& master, std::vector<CopiedFile>& files) {
    std::error_code ec;
    std::uintmax_t total = 0;
    for (fs::recursive_directory_iterator it(master, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status does not follow links, so a link to a file or folder is neither a
        // directory nor a regular file and is refused below.
        const fs::file_status status = it->symlink_status(ec);
        if (ec || fs::is_directory(status)) {
            continue;
        }
        // With master "/opt/testclient", "/opt/testclient/lib/a.so" becomes "lib/a.so".
        const std::string path = it->path().lexically_relative(master).generic_string();
        if (!fs::is_regular_file(status) || !IsProgramFilePath(path)) {
            return Failure("the master holds " + path + ", which is not a program file");
        }
        // copyTime stays 0 until ReplaceCopy reads back the moved file.
        CopiedFile file{path, it->file_size(ec), TimeOf(it->path(), ec), 0};
        total += file.size;
        // Checked before the push, so at most 2000 files; a total above 1 GiB fails on the file
        // that crosses it.
        if (ec || files.size() >= kMaxMasterFiles || total > kMaxMasterBytes) {
            return Failure(ec ? "cannot read " + path + ": " + ec.message()
                              : std::string("the master is larger than a test client"));
        }
        files.push_back(std::move(file));
    }
    if (ec) {
        return Failure("cannot list the master: " + ec.message());
    }
    // The iterator's order is unspecified; sorting makes the list comparable with the stored one,
    // which was written from a sorted list.
    std::sort(files.begin(), files.end(), [](const CopiedFile& a, const CopiedFile& b) {
        return a.relativePath < b.relativePath;
    });
    return UserCopyResult{Outcome::Copied, {}};
}

// Lengths must match too; copyTime is not compared. An empty earlier list never matches, since a
// usable master holds at least the program file.
bool SameMasterState(const std::vector<CopiedFile>& a, const std::vector<CopiedFile>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const CopiedFile& x, const CopiedFile& y) {
                          return x.relativePath == y.relativePath && x.size == y.size &&
                                 x.masterTime == y.masterTime;
                      });
}

// Each listed file must still be a regular file with the size and copy time recorded; a file the
// user edited gets a new time and triggers a new copy.
bool CopyInPlace(const fs::path& installFolder, const std::vector<CopiedFile>& list) {
    for (const CopiedFile& file : list) {
        std::error_code ec;
        const fs::path copy = installFolder / fs::path(file.relativePath);
        const fs::file_status status = fs::symlink_status(copy, ec);
        if (ec || !fs::is_regular_file(status) || fs::file_size(copy, ec) != file.size || ec ||
            TimeOf(copy, ec) != file.copyTime || ec) {
            return false;
        }
    }
    return true;
}

// A missing, unreadable, too large or unparsable list gives an empty one: nothing is current and
// nothing is removed as stale.
std::vector<CopiedFile> ReadList(const fs::path& installFolder) {
    std::vector<CopiedFile> list;
    const platform::ReadResult read =
        platform::ReadWholeFile(installFolder / kCopyListName, kMaxListBytes);
    if (read.status != platform::ReadStatus::Ok || !ParseCopyList(read.bytes, list)) {
        list.clear();
    }
    return list;
}

// Copies every master file into the staging folder, with its permissions.
UserCopyResult Stage(const fs::path& master, const fs::path& staging,
                     const std::vector<CopiedFile>& files) {
    std::error_code ec;
    fs::remove_all(staging, ec);  // what an interrupted copy left
    for (const CopiedFile& file : files) {
        const fs::path from = master / fs::path(file.relativePath);
        const fs::path to = staging / fs::path(file.relativePath);
        // overwrite_existing covers a file the remove_all above could not remove.
        if (!platform::CreateFolders(to.parent_path()) ||
            !fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
            return Failure("cannot copy " + file.relativePath + ": " +
                           (ec ? ec.message() : std::string("no folder for it")));
        }
        // Carries the execute bits over, which systems with POSIX permissions need to start the
        // test client.
        fs::permissions(to, fs::status(from, ec).permissions(), ec);
        if (ec) {
            return Failure("cannot copy the permissions of " + file.relativePath);
        }
    }
    return UserCopyResult{Outcome::Copied, {}};
}

// Stages the master's files, moves them over the install folder's, removes an earlier copy's
// files the master no longer has and writes the list.
UserCopyResult ReplaceCopy(const fs::path& masterFolder, const fs::path& installFolder,
                           const fs::path& staging, std::vector<CopiedFile> master,
                           const std::vector<CopiedFile>& earlier) {
    std::error_code ec;
    // A failed stage leaves the install folder and its list untouched.
    if (UserCopyResult staged = Stage(masterFolder, staging, master);
        staged.outcome == Outcome::Failed) {
        return staged;
    }
    // From here until the new list is written the copy is incomplete.
    fs::remove(installFolder / kCopyListName, ec);
    // The list goes before the first file is replaced, so an interruption from here on leaves no
    // list and the next run copies everything again.
    if (ec) {
        return Failure("cannot remove the earlier copy list: " + ec.message());
    }
    for (CopiedFile& file : master) {
        const fs::path target = installFolder / fs::path(file.relativePath);
        if (!platform::CreateFolders(target.parent_path()) ||
            !platform::ReplaceFileWith(staging / fs::path(file.relativePath), target)) {
            return Failure("cannot put " + file.relativePath + " in place");
        }
        // The time the target reports after the move, which is what CopyInPlace will compare with
        // later.
        file.copyTime = TimeOf(target, ec);
        if (ec) {
            return Failure("cannot read back " + file.relativePath + ": " + ec.message());
        }
    }
    // Files of an earlier version that this one no longer has.
    std::set<std::string> kept;
    // Upper-cased, so a file whose name only changed case ("Lib.dll" to "lib.dll") is not removed:
    // on a file system that ignores case the old name would reach the new file.
    for (const CopiedFile& file : master) {
        kept.insert(AsciiUpper(file.relativePath));
    }
    // Earlier paths passed IsProgramFilePath in ParseCopyList, so removals stay below the install
    // folder and miss the user's names.
    for (const CopiedFile& old : earlier) {
        if (!kept.count(AsciiUpper(old.relativePath))) {
            const fs::path stale = installFolder / fs::path(old.relativePath);
            // Errors of these removals are not checked, so a leftover stale file or folder does
            // not fail the copy.
            fs::remove(stale, ec);
            // Only the direct parent is tried: for "a/b/c.dll" that is "a/b", never "a"; removing
            // a folder that is not empty fails and leaves it.
            if (stale.parent_path() != installFolder) {
                fs::remove(stale.parent_path(), ec);  // only when that left it empty
            }
        }
    }
    // Written last and in one step; only now is the copy complete.
    if (!platform::WriteFileReplacing(installFolder / kCopyListName, FormatCopyList(master))) {
        return Failure("cannot write the copy list");
    }
    return UserCopyResult{Outcome::Copied, {}};
}

}  // namespace

// One header line, then per file "size\tmasterTime\tcopyTime\tpath\n", e.g.
// "1024\t5\t7\tbin/a.dll".
std::string FormatCopyList(const std::vector<CopiedFile>& files) {
    std::string text = std::string(kListHeader) + "\n";
    for (const CopiedFile& file : files) {
        text += std::to_string(file.size) + "\t" + std::to_string(file.masterTime) + "\t" +
                std::to_string(file.copyTime) + "\t" + file.relativePath + "\n";
    }
    return text;
}

bool ParseCopyList(std::string_view text, std::vector<CopiedFile>& files) {
    files.clear();
    // A text that lacks its final line break was cut off and is refused.
    if (text.substr(0, kListHeader.size() + 1) != std::string(kListHeader) + "\n" ||
        text.back() != '\n') {  // the header's own line break makes text non-empty here
        return false;
    }
    text.remove_prefix(kListHeader.size() + 1);
    while (!text.empty()) {
        // The text ends with '\n', so find always succeeds and end is never npos.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        CopiedFile file;
        // Reads decimal digits that must be followed by a tab and moves the line past it; an empty
        // field fails in from_chars, and "-1" fails for the unsigned size.
        auto number = [&line](auto& value) {
            const auto [rest, error] =
                std::from_chars(line.data(), line.data() + line.size(), value);
            if (error != std::errc() || rest == line.data() + line.size() || *rest != '\t') {
                return false;
            }
            line.remove_prefix(static_cast<std::size_t>(rest - line.data()) + 1);
            return true;
        };
        // After three numbers the rest of the line is the path, checked like a master path.
        if (!number(file.size) || !number(file.masterTime) || !number(file.copyTime) ||
            !IsProgramFilePath(line)) {
            return false;
        }
        file.relativePath = std::string(line);
        files.push_back(std::move(file));
    }
    return true;
}

UserCopyResult EnsureUserCopy(const fs::path& masterFolder, const fs::path& installFolder) {
    try {
        std::error_code ec;
        // A missing folder, or one that cannot be examined, means no master.
        if (!fs::is_directory(masterFolder, ec)) {
            return UserCopyResult{Outcome::NoMaster, {}};
        }
        std::vector<CopiedFile> master;
        if (UserCopyResult listed = ListMaster(masterFolder, master);
            listed.outcome == Outcome::Failed) {
            return listed;
        }
        // Must lie at the top of the master with exactly this case: "ZUNTA_Test.EXE" on Windows,
        // "ZUNTA_Test" elsewhere.
        const std::string program = platform::ExecutableFileName("ZUNTA_Test");
        if (std::none_of(master.begin(), master.end(),
                         [&](const CopiedFile& f) { return f.relativePath == program; })) {
            return Failure("the master holds no " + program);
        }
        const std::vector<CopiedFile> earlier = ReadList(installFolder);
        if (SameMasterState(master, earlier) && CopyInPlace(installFolder, earlier)) {
            return UserCopyResult{Outcome::Current, {}};
        }

        // ZUNTA_RUN is a user-owned name, so no master or listed path can reach the staging
        // folder.
        const fs::path staging = installFolder / "ZUNTA_RUN" / fs::path(kStagingName);
        UserCopyResult result = ReplaceCopy(masterFolder, installFolder, staging, master, earlier);
        // After a success only emptied folders are left of it, since every staged file was moved
        // into place.
        fs::remove_all(staging, ec);  // whatever is left of it, after a failure too
        return result;
    } catch (const std::exception& e) {  // a name the system cannot convert, or no memory
        return Failure(e.what());
    }
}

}  // namespace zunta::launcher
