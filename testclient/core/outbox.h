// Study log requests the server has not taken yet, kept in StudyLogOutbox.txt of the media
// folder and sent again to the configured server at the next start of the test client: one
// request target (path and query, encoded as sent) per line. A log the server refuses for good,
// and a line that is no study-log request, move to StudyLogSetAside.txt beside it, kept for the
// school: one line per entry, the reason, a tab, the entry as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zunta::testclient {

// The largest outbox or set-aside file that is read, and the largest either may grow to. A
// 1000-question test with long wrong answers makes a request of some 100 KB, and a school's
// computers may gather hundreds of unsent tests while the server is away. A larger file is
// neither read nor written: what it holds stays as it is.
inline constexpr std::size_t kMaxOutboxBytes = 64u * 1024u * 1024u;

// The reason a line that is no study-log request is set aside with.
inline constexpr std::string_view kNotAStudyLogRequest = "not a study-log request";

// The study-log target of one outbox line: the line itself when it is one (IsStudyLogTarget);
// for a whole address as earlier versions kept it (http or https, any host, a path that ends in
// the study-log path, a query that begins with "idkey="), that path's target; nothing for any
// other line.
std::optional<std::string> OutboxEntryTarget(std::string_view line);

// The lines of an outbox file that are not blank, sorted.
struct OutboxLines {
    std::vector<std::string> pending;  // the study-log targets, oldest first
    std::vector<std::string> strays;   // every other line, as it was
};
OutboxLines SortOutboxLines(std::string_view bytes);

class Outbox {
  public:
    explicit Outbox(const std::filesystem::path& mediaDir);

    std::filesystem::path FilePath() const { return file_; }
    std::filesystem::path SetAsideFilePath() const { return setAside_; }

    // The study-log targets waiting, oldest first; none when the file cannot be read whole.
    std::vector<std::string> Pending() const;
    // Keeps `target` unless it is pending already. False when it is not kept: the file cannot
    // be read whole (it is then left as it is), would grow past the limit or cannot be written.
    bool Add(std::string_view target);
    // Drops `target` once the server took it; false when the file cannot be changed.
    bool Remove(std::string_view target);
    // Moves `target` to the set-aside file after `reason`; false when it stays pending because
    // one of the two files cannot be read whole or written.
    bool SetAside(std::string_view target, std::string_view reason);
    // Moves every line that is no study-log request to the set-aside file (kNotAStudyLogRequest);
    // returns how many there were. `moved` is false when they stay in the outbox (never sent).
    std::size_t SetAsideStrays(bool& moved);

  private:
    // Moves the outbox lines `take` chooses to the set-aside file, each after `reason`.
    template <class Take>
    bool MoveAside(Take take, std::string_view reason, std::size_t& taken);

    std::filesystem::path file_;
    std::filesystem::path setAside_;
};

}  // namespace zunta::testclient
