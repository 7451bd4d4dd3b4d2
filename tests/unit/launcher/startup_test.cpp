#include "launcher/core/startup.h"
#include "tests/support/temp_folder.h"
#include "zunta/guards.h"
#include "zunta/platform/files.h"
#include "zunta/platform/process.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace zunta::launcher {
namespace {

TEST(PlanStart, ChoosesTheModeFromTheFirstArgument) {
    const StartPlan none = PlanStart({"/opt/ZUNTA_Run"});
    EXPECT_EQ(none.mode, StartPlan::Mode::Registration);
    EXPECT_EQ(none.handOffText, "&/opt/ZUNTA_Run");  // what a second start without a link hands off
    EXPECT_EQ(none.launchList, "");
    EXPECT_TRUE(none.checksGuard);

    EXPECT_EQ(PlanStart({"/opt/ZUNTA_Run", ""}).mode, StartPlan::Mode::Registration);

    const StartPlan link = PlanStart({"/opt/ZUNTA_Run", "zurun:UID=a", "b&SNO=3"});
    EXPECT_EQ(link.mode, StartPlan::Mode::Launch);
    EXPECT_EQ(link.firstArgumentUpper, "ZURUN:UID=A");
    EXPECT_EQ(link.launchList, "&zurun:UID=a&b&SNO=3");
    EXPECT_EQ(link.handOffText, "&/opt/ZUNTA_Run&zurun:UID=a&b&SNO=3");
}

TEST(PlanStart, RerunInTheFirstArgumentOnlySkipsTheGuard) {
    struct Case {
        std::vector<std::string> arguments;
        bool checksGuard;
    };
    const Case cases[] = {
        {{"run", "zurun:ReRuN&UID=1"}, false},
        {{"run", "xRERUNx"}, false},
        {{"run", "zurun:UID=1", "RERUN"}, true},
        {{"run", "zurun:UID=1"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlanStart(c.arguments).checksGuard, c.checksGuard) << c.arguments[1];
    }
}

// The claim a launcher takes before it fetches, step by step through two launchers and the test
// client they start. Where the system has named mutexes the guards are the system's own.
TEST(TestStartClaim, IsRefusedWhileATestIsOpenOrBeingStarted) {
    using Outcome = platform::InstanceGuard::Outcome;
    const zunta::testsupport::TempFolder temp("claim");
    const std::string local = (temp.path() / "").string();
    const std::string folder = RunDataFolder(local);
    // True when nobody holds the guard `name`; it is given up again at once.
    const auto isFree = [&](const char* name) {
        const auto guard = platform::InstanceGuard::Acquire(name, folder);
        guard->Release();
        return guard->outcome() == Outcome::Acquired;
    };

    TestStartClaim first;
    ASSERT_TRUE(first.Take(local));
    EXPECT_FALSE(isFree(kTestClientGuardName));  // a test client started by hand now ends
    TestStartClaim second;
    EXPECT_FALSE(second.Take(local));  // a RERUN start while the first one fetches
    EXPECT_FALSE(isFree(kTestStartGuardName));

    first.ReleaseTestGuard();  // the first launcher starts the test client, which takes it
    const auto testClient = platform::InstanceGuard::Acquire(kTestClientGuardName, folder);
    ASSERT_EQ(testClient->outcome(), Outcome::Acquired);
    EXPECT_FALSE(second.Take(local));  // the first launcher has not ended yet
    first.Release();                   // it has
    EXPECT_FALSE(second.Take(local));  // the test is open
    EXPECT_TRUE(isFree(kTestStartGuardName)) << "a refused claim keeps nothing";

    testClient->Release();  // the test has ended
    EXPECT_TRUE(second.Take(local));
    second.Release();
    EXPECT_TRUE(isFree(kTestStartGuardName));
    EXPECT_TRUE(isFree(kTestClientGuardName));

    // A guard that cannot be made stops no test, as the launcher's own does not.
    EXPECT_TRUE(TestStartClaim().Take("/proc/no-such/"));
}

}  // namespace
}  // namespace zunta::launcher
