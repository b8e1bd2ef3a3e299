// A fresh directory under the system's temporary folder for one test, removed
// with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return fPath; }
    // The path of a file or folder inside the directory.
    std::string operator/(const std::string& name) const { return (fPath / name).string(); }
    // Writes bytes to a file inside the directory and returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
    // Reads a whole file (empty when it cannot be read).
    static std::string ReadFile(const std::string& path);

private:
    std::filesystem::path fPath;
};

} // namespace test
