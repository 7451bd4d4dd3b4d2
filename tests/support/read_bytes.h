// A file's bytes as a test reads them back, independent of the product's own file routines.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zunta::testsupport {

// The whole file; empty when it is missing or cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zunta::testsupport
