// The user's copy of the test client before a test: the first copy for a student (the whole
// master through the staging folder, each file flushed), the check at every later start, and
// the copy again after an upgrade changed the master. The master has the files and sizes of the
// Windows test client as deployed (29 MB in 16 files); ZUNTA_BENCH_MASTER=<folder> takes a real
// one instead. Files go to the system's temporary folder.
//   zunta_user_copy_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "launcher/core/user_copy.h"
#include "zunta/platform/files.h"
#include "zunta/platform/process.h"

namespace {

namespace fs = std::filesystem;
using zunta::launcher::EnsureUserCopy;
using Outcome = zunta::launcher::UserCopyResult::Outcome;

const std::pair<const char*, std::size_t> kDeployedTestClient[] = {
    {"Qt6Gui.dll", 8789257},
    {"Qt6Widgets.dll", 6683333},
    {"Qt6Core.dll", 6477014},
    {"libstdc++-6.dll", 1956716},
    {"Qt6Network.dll", 1649570},
    {"ZUNTA_Test", 1602624},  // named for this system below
    {"platforms/qwindows.dll", 963714},
    {"imageformats/qjpeg.dll", 514519},
    {"imageformats/qwebp.dll", 503178},
    {"imageformats/qtiff.dll", 474882},
    {"tls/qschannelbackend.dll", 235784},
    {"styles/qwindowsvistastyle.dll", 195285},
    {"libgcc_s_seh-1.dll", 105651},
    {"libwinpthread-1.dll", 57597},
    {"imageformats/qico.dll", 42122},
    {"imageformats/qgif.dll", 40434},
};

struct Folders {
    fs::path root = fs::temp_directory_path() / "zunta-user-copy-bench";
    fs::path master = root / "testclient";
    fs::path install = root / "Documents" / "ZUNTA";

    Folders() {
        fs::remove_all(root);
        if (const char* real = std::getenv("ZUNTA_BENCH_MASTER")) {
            master = real;
            return;
        }
        for (const auto& [name, size] : kDeployedTestClient) {
            const std::string file = std::string(name) == "ZUNTA_Test"
                                         ? zunta::platform::ExecutableFileName("ZUNTA_Test")
                                         : std::string(name);
            zunta::platform::CreateFolders((master / file).parent_path());
            zunta::platform::WriteFileReplacing(master / file, std::string(size, 'x'));
        }
    }
    ~Folders() { fs::remove_all(root); }
};

void Ensure(benchmark::State& state, const Folders& folders, Outcome expected) {
    if (EnsureUserCopy(folders.master, folders.install).outcome != expected) {
        state.SkipWithError("unexpected outcome");
    }
}

void BM_FirstCopy(benchmark::State& state) {
    const Folders folders;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folders.install);
        state.ResumeTiming();
        Ensure(state, folders, Outcome::Copied);
    }
}
BENCHMARK(BM_FirstCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckOfACurrentCopy(benchmark::State& state) {
    const Folders folders;
    EnsureUserCopy(folders.master, folders.install);
    for (auto _ : state) {
        Ensure(state, folders, Outcome::Current);
    }
}
BENCHMARK(BM_CheckOfACurrentCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// An upgrade: every file of the master is new, the copy is made over the earlier one.
void BM_CopyAfterAnUpgrade(benchmark::State& state) {
    const Folders folders;
    EnsureUserCopy(folders.master, folders.install);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(folders.install / zunta::launcher::kCopyListName);
        state.ResumeTiming();
        Ensure(state, folders, Outcome::Copied);
    }
}
BENCHMARK(BM_CopyAfterAnUpgrade)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
