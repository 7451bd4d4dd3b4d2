#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "zunta/platform/files.h"

namespace zunta::platform {
namespace {

bool Sync(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!Sync(from, O_RDONLY) || std::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    // The new name is on the disk once its folder is; the file is in place either way.
    Sync(to.has_parent_path() ? to.parent_path() : std::filesystem::path("."),
         O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace zunta::platform
