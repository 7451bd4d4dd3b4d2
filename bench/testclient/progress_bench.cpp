// The progress file: what keeping one more answer costs at the next arrow (the whole file
// written again, flushed to the disk and moved into place), and what finding a test to go on
// with costs at start (read, check and replay every answer). Files go to the system's
// temporary folder, on the disk the media folder would be on.
//   zunta_progress_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "testclient/core/flow.h"
#include "testclient/core/progress.h"
#include "zunta/platform/files.h"

namespace {

namespace fs = std::filesystem;
using namespace zunta::testclient;

// Answers as students give them: a box, or one or two short words; `longest` fills every
// field to the 100 characters it takes, two bytes each (Korean).
AnswerInput AnswerFor(int n, bool longest) {
    AnswerInput input;
    if (longest) {
        input.written.fill(std::string(2 * kMaxAnswerLength, '\xB0'));
    } else if (n % 2) {
        input.checked[2] = true;
    } else {
        input.written[0] = "went";
        input.written[1] = "gone";
    }
    return input;
}

ProgressRecord Record(int answers, bool longest) {
    ProgressRecord record;
    record.packageHash = 0x0123456789abcdefull;
    record.idKey = "1203";
    record.testIdKey = "5501";
    record.uid = "student01";
    record.questionCount = kMaxQuestions;
    record.clockMs = 1234567;
    for (int n = 1; n <= answers; ++n) {
        record.answers.push_back(AnswerFor(n, longest));
        record.marks += n % 3 ? 'O' : 'X';
    }
    return record;
}

struct Folder {
    Folder() {
        path = fs::temp_directory_path() / "zunta-progress-bench";
        fs::remove_all(path);
        zunta::platform::CreateFolders(path / "media");
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// One answer kept: the record of `answers` written again in one step, as Progress::Answered does.
void BM_KeepAnswer(benchmark::State& state) {
    const Folder folder;
    const ProgressRecord record = Record(static_cast<int>(state.range(0)), state.range(1) != 0);
    const fs::path file = Progress(folder.path / "media").FilePath();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = FormatProgress(record);
        bytes = text.size();
        if (!zunta::platform::WriteFileReplacing(file, text)) {
            state.SkipWithError("the progress file could not be written");
        }
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KeepAnswer)
    ->ArgNames({"answers", "longest"})
    ->Args({1, 0})
    ->Args({50, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// At start: the file of a test stopped after `answers` of 1000 questions, found and replayed.
void BM_FindAtStart(benchmark::State& state) {
    const Folder folder;
    const int answers = static_cast<int>(state.range(0));
    std::string package =
        "<UID>student01</UID><IDKEY>1203</IDKEY><TESTIDKEY>5501</TESTIDKEY>"
        "<QCOUNT>1000</QCOUNT><QLIST>";
    for (int n = 1; n <= kMaxQuestions; ++n) {
        package += "q\r\n";
    }
    package += "</QLIST>";
    for (int n = 1; n <= kMaxQuestions; ++n) {
        const std::string q = std::to_string(n);
        package += "<Q" + q + ">" + q + (n % 2 ? "|3|0" : "|went@@gone|1") + "</Q" + q + ">";
    }
    zunta::platform::WriteFileReplacing(folder.path / "media" / "MyDataStudy.txt", package);
    TestRun loaded(folder.path);
    if (!loaded.LoadStudyPackage().ok()) {
        state.SkipWithError("the package did not load");
        return;
    }
    {
        TestRun run = loaded;
        Progress progress(loaded.MediaDir());
        while (run.State().QNo <= answers) {
            const AnswerInput input = AnswerFor(run.State().QNo, false);
            TimerTick(run);
            NextQuestion(run, input);
            progress.Answered(run, input, 1000);
        }
    }
    for (auto _ : state) {
        TestRun run = loaded;
        Progress progress(loaded.MediaDir());
        if (!progress.Find(run)) {
            state.SkipWithError("the progress file was not found");
        }
        progress.Resume(run);
        benchmark::DoNotOptimize(run.State().QNo);
    }
}
BENCHMARK(BM_FindAtStart)->Arg(50)->Arg(999)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
