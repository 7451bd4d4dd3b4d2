/*
 * Saves the answers of a running test after each question to TestProgress.txt and, at the next
 * start, offers to resume from them. Answered appends the answer just graded and rewrites the
 * whole record, which ends in an FNV-1a checksum of everything above it. Find parses the file,
 * checks that it belongs to this package, these keys and this question count, and replays the
 * answers through TimerTick and NextQuestion on a copy of the run, keeping the copy only when its
 * marks match those saved. Resume then moves that copy into the live run, while StartOver drops it
 * with the file. A file that fails a check is moved to the set-aside file and logged.
 */
#include "testclient/core/progress.h"

#include <algorithm>
#include <charconv>

#include "testclient/core/flow.h"
#include "testclient/core/outbox.h"
#include "testclient/core/study_log.h"
#include "zunta/platform/codepage.h"
#include "zunta/platform/files.h"
#include "zunta/url_encode.h"

namespace zunta::testclient {
namespace {

// The first line of every record; a file with any other first line is not read as progress.
constexpr std::string_view kHeader = "ZUNTA test progress 1";

// Always 16 lowercase digits, padded with zeros: 255 becomes 00000000000000ff.
std::string Hex16(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

std::optional<std::uint64_t> ReadHex16(std::string_view text) {
    // Only what Hex16 writes is accepted: exactly 16 digits, lowercase only, so the checksum and
    // package hash each have one spelling.
    if (text.size() != 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && !(c >= 'a' && c <= 'f')) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit ? c - '0' : c - 'a' + 10);
    }
    return value;
}

// A decimal as the writer writes it: digits only, no leading zero, at most `max`.
std::optional<std::int64_t> ReadDecimal(std::string_view text, std::int64_t max) {
    // At most 18 digits keeps the value below the int64 limit, so from_chars cannot overflow and
    // its result need not be checked; 0 is accepted, 07 is not.
    if (text.empty() || text.size() > 18 || (text.size() > 1 && text.front() == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

// The inverse of UrlEncode, for its own output only: any other spelling is refused.
std::optional<std::string> ReadEncoded(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.push_back(text[i]);
            continue;
        }
        unsigned value = 0;
        const char* first = text.data() + i + 1;
        // A percent sign needs two hex characters after it: at the end of the text, or before a
        // non-hex pair, the value is refused.
        if (i + 2 >= text.size() || std::from_chars(first, first + 2, value, 16).ptr != first + 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(value));
        i += 2;
    }
    // Any text that decodes but is not exactly what UrlEncode writes for those bytes is refused,
    // so each stored value has only one spelling.
    if (UrlEncode(bytes) != text) {
        return std::nullopt;
    }
    return bytes;
}

// The value of a line "<key> <value>"; nothing for any other line.
std::optional<std::string_view> Field(std::string_view line, std::string_view key) {
    // The key must be followed by exactly one space; a line that is only the key, or a key that
    // runs on into a longer word, is no match. The value may be empty.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') {
        return std::nullopt;
    }
    return line.substr(key.size() + 1);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // Always yields at least one piece: empty text gives one empty piece, and a,,b gives a, an
        // empty piece and b. At npos, substr takes the rest.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

std::string AnswerLine(int n, char mark, const AnswerInput& input) {
    // Question 2 graded right with only the first box checked gives answer 2 O 10000, a space,
    // then the five encoded fields joined by commas. ReadAnswerLine splits on spaces and commas,
    // so the encoded fields must contain neither.
    std::string line = "answer " + std::to_string(n) + " " + mark + " ";
    for (const bool checked : input.checked) {
        line += checked ? '1' : '0';
    }
    line += ' ';
    for (std::size_t k = 0; k < kAnswerFields; ++k) {
        line += (k ? "," : "") + UrlEncode(input.written[k]);
    }
    return line + "\n";
}

// "answer <n> <mark> <checks> <fields>" for question `n`.
bool ReadAnswerLine(std::string_view line, int n, ProgressRecord& record) {
    const std::optional<std::string_view> rest = Field(line, "answer");
    if (!rest) {
        return false;
    }
    const std::vector<std::string_view> parts = Split(*rest, ' ');
    // The number must equal the line's position, so answers run 1, 2, 3 with no gap or repeat, and
    // exactly four space-separated parts are allowed.
    if (parts.size() != 4 || ReadDecimal(parts[0], kMaxQuestions) != n ||
        (parts[1] != "O" && parts[1] != "X") || parts[2].size() != kAnswerFields) {
        return false;
    }
    AnswerInput input;
    for (std::size_t k = 0; k < kAnswerFields; ++k) {
        if (parts[2][k] != '0' && parts[2][k] != '1') {
            return false;
        }
        input.checked[k] = parts[2][k] == '1';
    }
    const std::vector<std::string_view> fields = Split(parts[3], ',');
    if (fields.size() != kAnswerFields) {
        return false;
    }
    for (std::size_t k = 0; k < kAnswerFields; ++k) {
        std::optional<std::string> text = ReadEncoded(fields[k]);
        if (!text) {
            return false;
        }
        input.written[k] = std::move(*text);
    }
    record.answers.push_back(std::move(input));
    record.marks += parts[1][0];
    return true;
}

// Each answer as given: the timer's step shows the question, the next arrow grades it.
void Replay(TestRun& run, const std::vector<AnswerInput>& answers) {
    // The copy's log gets the same grading lines the live run wrote, and QNo ends one past the
    // last answer.
    for (const AnswerInput& input : answers) {
        TimerTick(run);
        NextQuestion(run, input);
    }
}

std::string Marks(const TestRunState& state, std::size_t answered) {
    std::string marks;
    for (std::size_t i = 0; i < answered; ++i) {
        // Any QPoint above zero reads as O, the same rule Answered uses when saving the mark.
        marks += state.QPoint[i] > 0 ? 'O' : 'X';
    }
    return marks;
}

bool SameTest(const ProgressRecord& record, const TestRun& run) {
    const TestRunState& s = run.State();
    // Everything that identifies the test must match, so the answers kept for one package are not
    // replayed against another.
    return record.packageHash == run.PackageHash() && record.idKey == s.IdKey &&
           record.testIdKey == s.TestIdKey && record.uid == s.Uid &&
           record.questionCount == s.QCount;
}

std::string PathUtf8(const std::filesystem::path& path) {
    // u8string gives the path as UTF-8 bytes for the run log, copied byte for byte into a
    // std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string TwoDigits(std::int64_t n) {
    // The modulo keeps two digits: 125 becomes 25.
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace

std::uint64_t Fnv1a64(std::string_view bytes) {
    // The FNV-1a 64-bit offset basis and prime: each byte is XORed in, then the hash is
    // multiplied, wrapping modulo 2^64.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string FormatProgress(const ProgressRecord& record) {
    std::string text = std::string(kHeader) + "\n";
    text += "package " + Hex16(record.packageHash) + "\n";
    text += "idkey " + UrlEncode(record.idKey) + "\n";
    text += "testidkey " + UrlEncode(record.testIdKey) + "\n";
    text += "uid " + UrlEncode(record.uid) + "\n";
    text += "qcount " + std::to_string(record.questionCount) + "\n";
    text += "clock " + std::to_string(record.clockMs) + "\n";
    // marks must hold a letter for every answer; Answered and ReadAnswerLine add both together.
    for (std::size_t i = 0; i < record.answers.size(); ++i) {
        text += AnswerLine(static_cast<int>(i + 1), record.marks[i], record.answers[i]);
    }
    // The checksum covers every byte before its own line, including the newline that ends the
    // clock or last answer line.
    return text + "checksum " + Hex16(Fnv1a64(text)) + "\n";
}

std::optional<ProgressRecord> ParseProgress(std::string_view bytes) {
    // The checksum line is the last one, whole; everything before it is what it sums.
    if (bytes.size() > kMaxProgressBytes || bytes.empty() || bytes.back() != '\n') {
        return std::nullopt;
    }
    const std::string_view unbroken = bytes.substr(0, bytes.size() - 1);
    const std::size_t lastBreak = unbroken.rfind('\n');
    if (lastBreak == std::string_view::npos) {
        return std::nullopt;
    }
    // unbroken drops the final newline and lastBreak finds the newline before the checksum line,
    // so body is exactly the text FormatProgress summed, its own last newline included.
    const std::string_view body = bytes.substr(0, lastBreak + 1);
    const std::optional<std::string_view> sum = Field(unbroken.substr(lastBreak + 1), "checksum");
    if (!sum || ReadHex16(*sum) != Fnv1a64(body)) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines = Split(body.substr(0, body.size() - 1), '\n');
    // Seven lines precede the answers: header, package, idkey, testidkey, uid, qcount and clock.
    if (lines.size() < 7 || lines[0] != kHeader) {
        return std::nullopt;
    }
    ProgressRecord record;
    const auto hash = Field(lines[1], "package");
    const auto idKey = Field(lines[2], "idkey");
    const auto testIdKey = Field(lines[3], "testidkey");
    const auto uid = Field(lines[4], "uid");
    const auto count = Field(lines[5], "qcount");
    const auto clock = Field(lines[6], "clock");
    if (!hash || !idKey || !testIdKey || !uid || !count || !clock) {
        return std::nullopt;
    }
    const auto hashValue = ReadHex16(*hash);
    auto idKeyText = ReadEncoded(*idKey);
    auto testIdKeyText = ReadEncoded(*testIdKey);
    auto uidText = ReadEncoded(*uid);
    const auto countValue = ReadDecimal(*count, kMaxQuestions);
    const auto clockValue = ReadDecimal(*clock, 999999999999999999);
    if (!hashValue || !idKeyText || !testIdKeyText || !uidText || !countValue || !clockValue) {
        return std::nullopt;
    }
    record.packageHash = *hashValue;
    record.idKey = std::move(*idKeyText);
    record.testIdKey = std::move(*testIdKeyText);
    record.uid = std::move(*uidText);
    record.questionCount = static_cast<int>(*countValue);
    record.clockMs = *clockValue;
    const std::size_t answers = lines.size() - 7;
    // More answer lines than questions cannot come from Answered, which stops at QCount.
    if (answers > static_cast<std::size_t>(record.questionCount)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < answers; ++i) {
        if (!ReadAnswerLine(lines[7 + i], static_cast<int>(i + 1), record)) {
            return std::nullopt;
        }
    }
    return record;
}

std::string ResumedLogLine(int answered, int questionCount, std::int64_t clockMs) {
    // A negative clock reads as zero. For 3725000 ms, 3725 s gives 01:02:05. The text is converted
    // from UTF-8 with Utf8ToAnsi before it joins the log.
    const std::int64_t seconds = std::max<std::int64_t>(clockMs, 0) / 1000;
    return platform::Utf8ToAnsi("-- 이어서 하기: 답한 문제 " + std::to_string(answered) + "/" +
                                std::to_string(questionCount) + ", 걸린 시간 " +
                                TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) +
                                ":" + TwoDigits(seconds % 60));
}

Progress::Progress(const std::filesystem::path& mediaDir)
    : file_(mediaDir / "TestProgress.txt"), setAside_(mediaDir / "TestProgress.setaside.txt") {}

std::optional<UnfinishedTest> Progress::Find(TestRun& run) {
    // Cleared first, so a Resume after a failed Find does nothing and Answered cannot continue an
    // old record.
    record_ = {};
    replayed_.reset();
    const platform::ReadResult file = platform::ReadWholeFile(file_, kMaxProgressBytes);
    // No file means no unfinished test; nothing is set aside.
    if (file.status == platform::ReadStatus::Missing) {
        return std::nullopt;
    }
    std::optional<ProgressRecord> found;
    if (file.status == platform::ReadStatus::Ok) {
        found = ParseProgress(file.bytes);
    }
    // An unreadable or oversized file is treated like a damaged one and set aside.
    if (!found) {
        SetAside(run, kProgressDamaged);
        return std::nullopt;
    }
    if (!SameTest(*found, run)) {
        SetAside(run, kProgressOfAnotherTest);
        return std::nullopt;
    }
    // A record with no answers holds nothing to resume and is simply removed.
    if (found->answers.empty()) {
        Drop();
        return std::nullopt;
    }
    // The replay runs on a copy so the live run stays untouched if the student chooses to start
    // over.
    TestRun replayed = run;
    Replay(replayed, found->answers);
    // Graded otherwise now: not what this program wrote for this package.
    if (Marks(replayed.State(), found->answers.size()) != found->marks) {
        SetAside(run, kProgressDamaged);
        return std::nullopt;
    }
    if (found->answers.size() == static_cast<std::size_t>(found->questionCount)) {
        // Finished: the program stopped between keeping its study log and dropping this file.
        TestRunState scored = replayed.State();
        // The target is rebuilt from the replayed state; only when the outbox already holds it is
        // the file dropped, otherwise the finished test is offered for resuming like any other.
        const std::string target = StudyLogTarget(scored, ScoreTest(scored));
        const std::vector<std::string> outbox = Outbox(run.MediaDir()).Pending();
        if (std::find(outbox.begin(), outbox.end(), target) != outbox.end()) {
            Drop();
            return std::nullopt;
        }
    }
    // Held until Resume or StartOver; the record stays so Answered can go on appending to it after
    // a resume.
    replayed_ = std::move(replayed);
    record_ = std::move(*found);
    return UnfinishedTest{static_cast<int>(record_.answers.size()), record_.questionCount,
                          record_.clockMs};
}

void Progress::Resume(TestRun& run) {
    // Resume needs a successful Find before it; the replayed run is moved in once and cannot be
    // resumed twice.
    if (!replayed_) {
        return;
    }
    run = std::move(*replayed_);
    replayed_.reset();
    run.Log().Append(ResumedLogLine(static_cast<int>(record_.answers.size()), record_.questionCount,
                                    record_.clockMs));
}

void Progress::StartOver() {
    replayed_.reset();
    record_ = {};
    Drop();
}

bool Progress::Answered(const TestRun& run, const AnswerInput& input, std::int64_t clockMs) {
    const TestRunState& s = run.State();
    // Called after NextQuestion has advanced QNo, so the question just answered is QNo - 1; before
    // the first answer this is 0 and nothing is saved.
    const int q = s.QNo - 1;
    if (q < 1 || q > s.QCount) {
        return false;
    }
    if (q == 1) {
        // The first answer always starts a fresh record, so the next write replaces any file left
        // behind.
        record_ = {run.PackageHash(), s.IdKey, s.TestIdKey, s.Uid, s.QCount, 0, {}, {}};
    }
    if (record_.answers.size() != static_cast<std::size_t>(q - 1)) {
        return false;  // not the run this record follows
    }
    record_.answers.push_back(input);
    // The mark is read from QPoint, which NextQuestion has already set for this question.
    record_.marks += s.QPoint[static_cast<std::size_t>(q - 1)] > 0 ? 'O' : 'X';
    record_.clockMs = clockMs;
    const std::string bytes = FormatProgress(record_);
    // When the record is too large or cannot be written, false is returned and the old file stays,
    // while the in-memory record already holds the answer.
    return bytes.size() <= kMaxProgressBytes && platform::WriteFileReplacing(file_, bytes);
}

void Progress::Drop() {
    std::error_code ignored;
    // Removal errors, including a missing file, are ignored.
    std::filesystem::remove(file_, ignored);
}

void Progress::SetAside(TestRun& run, std::string_view reason) {
    // When it cannot be moved it stays, and the first answer of this test writes over it.
    const bool moved = platform::ReplaceFileWith(file_, setAside_);
    // The log names the set-aside file when the move worked and the progress file itself when it
    // did not.
    RecordSetAside(run, reason, PathUtf8(moved ? setAside_ : file_));
}

}  // namespace zunta::testclient
