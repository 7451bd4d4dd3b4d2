// What both programs know of each other's single-instance guards. The test client holds its own
// guard while a test is open; a launcher that finds it held starts no test. The lock files of the
// guards (where the system has no named mutexes), the test client's request channel and the
// launcher's hand-off file lie in the run-data folder.
#pragma once

#include <string>

#include "zunta/platform/special_folders.h"

namespace zunta {

inline constexpr char kTestClientGuardName[] = "ZUNTA_TEST-2019";

// Local application data + "ZUNTA_RUN" + separator.
inline std::string RunDataFolder(const std::string& localAppDataDir) {
    return localAppDataDir + "ZUNTA_RUN" + platform::PathSeparator();
}

}  // namespace zunta
