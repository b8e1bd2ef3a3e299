// A folder of the run's own below the temporary folder: the name given, the
// process id and the suffix given. While it lives it stands for the user's
// home, config and data folders, so that the engine's logs and user files
// land there; it is removed with all it holds at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class BenchFolder {
public:
    explicit BenchFolder(const std::string& name, const std::string& suffix = "")
        : fPath(std::filesystem::temp_directory_path() /
                (name + std::to_string(static_cast<long>(getpid())) + suffix)) {
        std::filesystem::create_directories(fPath);
        setenv("HOME", fPath.c_str(), 1);
        setenv("XDG_CONFIG_HOME", fPath.c_str(), 1);
        setenv("XDG_DATA_HOME", fPath.c_str(), 1);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& Path() const { return fPath; }

private:
    std::filesystem::path fPath;
};
