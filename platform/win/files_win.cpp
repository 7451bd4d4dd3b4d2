/*
 * Replaces one file with another on Windows: the source is first flushed to disk, then moved over
 * the target with write-through, so the move itself is on disk when the call returns.
 */
#include <windows.h>

#include "zunta/platform/files.h"

namespace zunta::platform {

bool ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to) {
    // FlushFileBuffers needs write access. Share mode 0 makes the open fail while another handle
    // holds the file, and then nothing is moved.
    const HANDLE file = CreateFileW(from.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed && MoveFileExW(from.c_str(), to.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace zunta::platform
