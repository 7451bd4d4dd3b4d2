// The progress-file reader: whatever the file holds, it is refused or read as exactly one
// record, which writes back to the very same bytes (so no torn, edited or foreign spelling is
// ever taken for a test to go on with). The second part of the input makes a record of its own,
// which must read back as it was.
#include <string>

#include "testclient/core/progress.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using zunta::fuzz::Check;
    namespace tc = zunta::testclient;
    const auto parts = zunta::fuzz::SplitInput(data, size, 2);

    if (const auto read = tc::ParseProgress(parts[0])) {
        Check(read->answers.size() == read->marks.size(), "answers and verdicts differ in number");
        Check(read->answers.size() <= static_cast<std::size_t>(read->questionCount),
              "more answers than questions");
        Check(tc::FormatProgress(*read) == parts[0], "a file read does not write back the same");
    }

    // What the client itself writes is always read back whole.
    const std::string& text = parts[1];
    tc::ProgressRecord own;
    own.packageHash = tc::Fnv1a64(text);
    own.idKey = text;
    own.uid = text.substr(0, text.size() / 2);
    own.questionCount = static_cast<int>(text.size() % (tc::kMaxQuestions + 1));
    own.clockMs = static_cast<std::int64_t>(text.size()) * 997;
    for (int n = 0; n < own.questionCount && n < 3; ++n) {
        tc::AnswerInput input;
        input.written[static_cast<std::size_t>(n)] = text;
        input.checked[static_cast<std::size_t>(n)] = true;
        own.answers.push_back(input);
        own.marks += n % 2 ? 'X' : 'O';
    }
    const std::string written = tc::FormatProgress(own);
    const auto back = tc::ParseProgress(written);
    Check(back.has_value(), "the client's own progress file is refused");
    Check(back->idKey == own.idKey && back->uid == own.uid && back->clockMs == own.clockMs &&
              back->marks == own.marks && back->answers.size() == own.answers.size(),
          "the client's own progress file reads back otherwise");
    for (std::size_t i = 0; i < own.answers.size(); ++i) {
        Check(back->answers[i].written == own.answers[i].written &&
                  back->answers[i].checked == own.answers[i].checked,
              "an answer reads back otherwise");
    }
    // Torn anywhere, it is refused.
    if (!written.empty()) {
        Check(!tc::ParseProgress(written.substr(0, text.size() % written.size())).has_value(),
              "a torn progress file is read");
    }
    return 0;
}
