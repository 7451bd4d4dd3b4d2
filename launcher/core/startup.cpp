/*
 * Plans the launcher's start from its arguments, derives the install folders from My Documents,
 * and claims the start and test-client guards. The caller Takes the claim before fetching, calls
 * ReleaseTestGuard just before starting the test client, and ends with Release or destruction.
 */
#include "launcher/core/startup.h"

#include "launcher/core/launch_params.h"
#include "zunta/platform/process.h"
#include "zunta/platform/special_folders.h"
#include "zunta/text.h"

namespace zunta::launcher {

StartPlan PlanStart(const std::vector<std::string>& arguments) {
    StartPlan plan;
    const std::size_t last = arguments.empty() ? 0 : arguments.size() - 1;
    plan.firstArgumentUpper = arguments.size() > 1 ? AsciiUpper(arguments[1]) : std::string();
    plan.handOffText = JoinArguments(arguments, 0, last);
    plan.launchList = JoinArguments(arguments, 1, last);
    // Any RERUN in argument 1 counts, in any case: "zurun:rerun/7" becomes "ZURUN:RERUN/7", so the
    // plan skips the guard check.
    plan.checksGuard = plan.firstArgumentUpper.find("RERUN") == std::string::npos;
    // An empty first argument plans a registration, just as a missing one does.
    plan.mode =
        plan.firstArgumentUpper.empty() ? StartPlan::Mode::Registration : StartPlan::Mode::Launch;
    return plan;
}

std::string InstallFolder(const std::string& myDocumentsDir) {
    return myDocumentsDir + "ZUNTA" + platform::PathSeparator();
}

std::string InstallRunFolder(const std::string& myDocumentsDir) {
    return InstallFolder(myDocumentsDir) + "ZUNTA_RUN";
}

bool TestStartClaim::Take(const std::string& localAppDataDir) {
    using Outcome = platform::InstanceGuard::Outcome;
    // Drops the guards of an earlier Take first, so a failed Take holds none.
    Release();
    const std::string folder = RunDataFolder(localAppDataDir);
    start_ = platform::InstanceGuard::Acquire(kTestStartGuardName, folder);
    // A start guard that could not be made (Failed) lets the claim go on; only AlreadyRunning
    // stops it, and the test guard is then never asked for.
    if (start_->outcome() != Outcome::AlreadyRunning) {
        test_ = platform::InstanceGuard::Acquire(kTestClientGuardName, folder);
        if (test_->outcome() != Outcome::AlreadyRunning) {
            return true;
        }
    }
    Release();
    return false;
}

void TestStartClaim::ReleaseTestGuard() {
    if (test_) {
        test_->Release();
        test_.reset();
    }
}

void TestStartClaim::Release() {
    ReleaseTestGuard();
    if (start_) {
        start_->Release();
        start_.reset();
    }
}

}  // namespace zunta::launcher
