// The outbox reader: whatever the file holds, only study-log targets are sent, each to the
// configured server alone, and every line that is not blank is either sent or set aside, as it
// was. The second part of the input makes a study log of its own, which must read back as one.
#include <string>
#include <vector>

#include "testclient/core/outbox.h"
#include "testclient/core/study_log.h"
#include "tests/fuzz/fuzz_input.h"
#include "zunta/text.h"

namespace {

constexpr const char* kBase = "http://127.0.0.1:8080";

// The host and port an address names: from the scheme's "//" to the first byte that ends them.
std::string Authority(const std::string& address) {
    const std::size_t start = address.find("://");
    if (start == std::string::npos) {
        return {};
    }
    const std::string rest = address.substr(start + 3);
    return rest.substr(0, rest.find_first_of("/?#\\"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using zunta::fuzz::Check;
    namespace tc = zunta::testclient;
    const auto parts = zunta::fuzz::SplitInput(data, size, 2);

    const tc::OutboxLines sorted = tc::SortOutboxLines(parts[0]);
    std::size_t pending = 0;
    std::size_t strays = 0;
    for (const std::string& line : zunta::SplitLines(parts[0])) {
        if (zunta::Trim(line).empty()) {
            continue;
        }
        if (const auto target = tc::OutboxEntryTarget(line)) {
            Check(pending < sorted.pending.size() && sorted.pending[pending] == *target,
                  "a study log is not pending in its place");
            ++pending;
        } else {
            Check(strays < sorted.strays.size() && sorted.strays[strays] == line,
                  "a line that is no study log is not set aside as it was");
            ++strays;
        }
    }
    Check(pending == sorted.pending.size() && strays == sorted.strays.size(),
          "pending and set-aside lines do not account for the input");

    for (const std::string& target : sorted.pending) {
        Check(tc::IsStudyLogTarget(target), "a pending entry is no study-log target");
        Check(tc::OutboxEntryTarget(target) == target, "a kept target does not read back");
        const std::string address = tc::ServerAddress(kBase, target);
        Check(Authority(address) == "127.0.0.1:8080", "a pending entry would go to another host");
        for (const char c : address) {
            const auto b = static_cast<unsigned char>(c);
            Check(b > 0x20 && b < 0x7F && c != '#' && c != '\\',
                  "an address byte that a request line or a URL parser could misread");
        }
    }

    // What the client itself makes is always sent.
    tc::TestRunState state;
    state.IdKey = parts[1];
    state.Uid = parts[1];
    state.QCount = 1;
    state.QPoint = {0};
    state.QWrongAnswer = {parts[1]};
    const std::string own = tc::StudyLogTarget(state, tc::ScoreTest(state));
    Check(tc::OutboxEntryTarget(own) == own, "the client's own study log would be set aside");
    return 0;
}
