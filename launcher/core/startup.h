// The decisions of the launcher's start, before any window exists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zunta/guards.h"
#include "zunta/platform/instance_guard.h"

namespace zunta::launcher {

inline constexpr const char* kGuardName = "ZUNTA_RUN-2019";
// Held by a launcher from the moment it decides to fetch a test until it ends: a RERUN start
// skips kGuardName but not this one.
inline constexpr const char* kTestStartGuardName = "ZUNTA_START-2019";

struct StartPlan {
    enum class Mode { Registration, Launch };
    Mode mode = Mode::Registration;
    std::string firstArgumentUpper;  // argument 1 with a-z made A-Z; empty when there is none
    std::string handOffText;         // JoinArguments over arguments 0..n
    std::string launchList;          // JoinArguments over arguments 1..n
    bool checksGuard = true;         // false when the first argument holds "RERUN"
};

// `arguments[0]` is the launcher's own program path.
StartPlan PlanStart(const std::vector<std::string>& arguments);

// My Documents + "ZUNTA" + separator: the folder of the test client and the media folder.
std::string InstallFolder(const std::string& myDocumentsDir);

// The folder that a launch creates beside the media folder: install folder + "ZUNTA_RUN".
std::string InstallRunFolder(const std::string& myDocumentsDir);

// A launcher starts a test only while no test is open and no other launcher is starting one.
// It holds the start guard from its fetch to its end, and the test client's guard until just
// before it starts the test client, which takes it over. A second launcher, RERUN or not, thus
// neither fetches nor writes the media folder under an open test or one that is being started.
// The start guard bridges the moment between the test client's start and its taking its guard.
class TestStartClaim {
  public:
    ~TestStartClaim() { Release(); }

    // Takes both guards (the start guard first); false, holding neither, when either is held
    // elsewhere. A guard that cannot be made does not stop a test, as the launcher's own does not.
    bool Take(const std::string& localAppDataDir);
    // Gives up the test client's guard, for the test client about to start.
    void ReleaseTestGuard();
    // Gives up both, before the next Take.
    void Release();

  private:
    std::unique_ptr<platform::InstanceGuard> start_;
    std::unique_ptr<platform::InstanceGuard> test_;
};

}  // namespace zunta::launcher
