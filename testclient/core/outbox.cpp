/*
 * Keeps the outbox file of unsent study-log targets and the set-aside file of entries taken out of
 * it. Each change reads the whole outbox, edits its non-blank lines in memory and writes it back
 * in one step, so a file that cannot be read whole is not rewritten. Lines are matched by the
 * target OutboxEntryTarget derives, so a line holding a whole http or https address counts as the
 * same request as its bare target. MoveAside writes the set-aside file before the outbox, so a
 * failure between the two leaves an entry in both.
 */
#include "testclient/core/outbox.h"

#include <algorithm>

#include "testclient/core/study_log.h"
#include "zunta/platform/files.h"
#include "zunta/text.h"

namespace zunta::testclient {
namespace {

std::vector<std::string> NonBlankLines(std::string_view bytes) {
    std::vector<std::string> lines = SplitLines(bytes);
    // Blank and whitespace-only lines are dropped, so they never become strays or pending entries.
    std::erase_if(lines, [](const std::string& line) { return Trim(line).empty(); });
    return lines;
}

// The file's lines that are not blank; false when it is there but cannot be read whole.
bool ReadFileLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
    const platform::ReadResult read = platform::ReadWholeFile(file, kMaxOutboxBytes);
    // A missing file reads as an empty list, so Add can create the outbox; any other failure, such
    // as a file over kMaxOutboxBytes, returns false and the caller leaves the file untouched.
    if (read.status == platform::ReadStatus::Missing) {
        lines.clear();
        return true;
    }
    if (read.status != platform::ReadStatus::Ok) {
        return false;
    }
    lines = NonBlankLines(read.bytes);
    return true;
}

// Writes `lines` in one step, or removes the file when there are none; false when it cannot be
// written or would grow past the limit (it stays as it was then).
bool WriteFileLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        std::error_code ec;
        // Removing a file that is already gone sets no error, so emptying a missing outbox reports
        // success.
        std::filesystem::remove(file, ec);
        return !ec;
    }
    const std::string bytes = JoinLines(lines);
    return bytes.size() <= kMaxOutboxBytes && platform::WriteFileReplacing(file, bytes);
}

bool Targets(std::string_view line, std::string_view target) {
    const std::optional<std::string> own = OutboxEntryTarget(line);
    // A line that is no study-log request has no target and so matches nothing.
    return own && *own == target;
}

}  // namespace

std::optional<std::string> OutboxEntryTarget(std::string_view line) {
    if (IsStudyLogTarget(line)) {
        return std::string(line);
    }
    const std::size_t schemeEnd = line.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    // The scheme is compared in upper case, so http, HTTP and Https are all accepted.
    const std::string scheme = AsciiUpper(line.substr(0, schemeEnd));
    if (scheme != "HTTP" && scheme != "HTTPS") {
        return std::nullopt;
    }
    const std::string_view afterScheme = line.substr(schemeEnd + 3);
    const std::size_t authorityEnd = afterScheme.find_first_of("/?#");
    // The authority must end at a slash: an address with no path, or with a query or fragment
    // right after the host, is refused.
    if (authorityEnd == std::string_view::npos || afterScheme[authorityEnd] != '/') {
        return std::nullopt;
    }
    const std::string_view pathAndQuery = afterScheme.substr(authorityEnd);
    const std::size_t mark = pathAndQuery.find('?');
    if (mark == std::string_view::npos || !pathAndQuery.substr(0, mark).ends_with(kStudyLogPath)) {
        return std::nullopt;
    }
    // Host and any leading path segments are dropped: an address whose path ends in kStudyLogPath
    // and whose query is ?idkey=1 yields kStudyLogPath followed by ?idkey=1. The rebuilt target is
    // then checked again as a whole.
    std::string target = std::string(kStudyLogPath) + std::string(pathAndQuery.substr(mark));
    if (!IsStudyLogTarget(target)) {
        return std::nullopt;
    }
    return target;
}

OutboxLines SortOutboxLines(std::string_view bytes) {
    OutboxLines sorted;
    for (std::string& line : NonBlankLines(bytes)) {
        // Order is kept in both lists, so pending stays oldest first.
        if (std::optional<std::string> target = OutboxEntryTarget(line)) {
            sorted.pending.push_back(std::move(*target));
        } else {
            sorted.strays.push_back(std::move(line));
        }
    }
    return sorted;
}

Outbox::Outbox(const std::filesystem::path& mediaDir)
    : file_(mediaDir / "StudyLogOutbox.txt"), setAside_(mediaDir / "StudyLogSetAside.txt") {}

std::vector<std::string> Outbox::Pending() const {
    const platform::ReadResult read = platform::ReadWholeFile(file_, kMaxOutboxBytes);
    // Missing, unreadable and oversized files all yield no pending targets.
    if (read.status != platform::ReadStatus::Ok) {
        return {};
    }
    return SortOutboxLines(read.bytes).pending;
}

bool Outbox::Add(std::string_view target) {
    std::vector<std::string> lines;
    if (!ReadFileLines(file_, lines)) {
        return false;
    }
    if (std::any_of(lines.begin(), lines.end(),
                    [target](const std::string& line) { return Targets(line, target); })) {
        // A target already there under either spelling is not added twice, and the file is not
        // rewritten.
        return true;
    }
    lines.emplace_back(target);
    return WriteFileLines(file_, lines);
}

bool Outbox::Remove(std::string_view target) {
    std::vector<std::string> lines;
    if (!ReadFileLines(file_, lines)) {
        return false;
    }
    // erase_if returns the count removed; when it is zero the file is left unwritten. Every line
    // with the same target goes, not just the first.
    if (std::erase_if(lines, [target](const std::string& line) { return Targets(line, target); }) ==
        0) {
        return true;
    }
    return WriteFileLines(file_, lines);
}

bool Outbox::SetAside(std::string_view target, std::string_view reason) {
    // The count is not passed on to the caller of SetAside.
    std::size_t taken = 0;
    return MoveAside([target](const std::string& line) { return Targets(line, target); }, reason,
                     taken);
}

std::size_t Outbox::SetAsideStrays(bool& moved) {
    std::size_t taken = 0;
    // Strays are exactly the lines with no target, the complement of what Pending returns.
    moved = MoveAside([](const std::string& line) { return !OutboxEntryTarget(line); },
                      kNotAStudyLogRequest, taken);
    return taken;
}

template <class Take>
bool Outbox::MoveAside(Take take, std::string_view reason, std::size_t& taken) {
    std::vector<std::string> lines;
    if (!ReadFileLines(file_, lines)) {
        taken = 0;
        return false;
    }
    // stable_partition keeps the relative order of both groups; lines that stay come first and
    // kept marks the first line to move, so lines.end() - kept is how many move.
    const auto kept = std::stable_partition(
        lines.begin(), lines.end(), [&take](const std::string& line) { return !take(line); });
    taken = static_cast<std::size_t>(lines.end() - kept);
    if (taken == 0) {
        return true;
    }
    // Appended to the set-aside file as it is, each entry once: a move whose second step
    // failed is tried again at a later start.
    const platform::ReadResult read = platform::ReadWholeFile(setAside_, kMaxOutboxBytes);
    // A missing set-aside file is started afresh; an unreadable one stops the move with both files
    // unchanged.
    if (read.status != platform::ReadStatus::Ok && read.status != platform::ReadStatus::Missing) {
        return false;
    }
    std::vector<std::string> held = SplitLines(read.bytes);
    std::vector<std::string> added;
    for (auto it = kept; it != lines.end(); ++it) {
        // Each entry is the reason, a tab and the line: a stray abc becomes not a study-log
        // request, a tab, then abc. Comparing against held also drops duplicates within this one
        // call.
        std::string entry = std::string(reason) + "\t" + *it;
        if (std::find(held.begin(), held.end(), entry) == held.end()) {
            held.push_back(entry);
            added.push_back(std::move(entry));
        }
    }
    std::string aside = read.bytes;
    // Without this, the first new entry would run on into the last line of a file that lacks a
    // final line break.
    if (!aside.empty() && aside.back() != '\n' && aside.back() != '\r') {
        aside += "\r\n";
    }
    aside += JoinLines(added);
    // The set-aside file first: when the outbox cannot be written afterwards, the entry is in
    // both files rather than in neither.
    if (aside.size() > kMaxOutboxBytes || !platform::WriteFileReplacing(setAside_, aside)) {
        return false;
    }
    // The moved lines leave the outbox only after the set-aside write has succeeded.
    lines.erase(kept, lines.end());
    return WriteFileLines(file_, lines);
}

}  // namespace zunta::testclient
