// A file's bytes as a test reads them back, independent of the product's own file routines.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zunta::testsupport {

// The whole file; empty when it is missing or cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();  // in blocks: a byte-wise copy takes seconds for the outbox's 64 MiB
    return bytes.str();
}

}  // namespace zunta::testsupport
