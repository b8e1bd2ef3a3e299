/*
 * Makes a uniquely named folder in the constructor, and the destructor removes it with its
 * contents.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zeltest-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    fPath = pattern;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports failure without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
}

std::string TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
    std::string path = (fPath / name).string();
    // A name such as "a/b.txt" needs folder a first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TempDir::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace test
