// A stand-alone driver for the fuzz targets, built with the ordinary
// compiler: "fuzz_replay TARGET PATH..." runs the named target once over
// every file named and every file inside every folder named, in name order,
// and fails when a path is missing or the target is unknown. The sanitizers
// of the test build turn any fault into a failing exit status.
#include "FuzzTargetTable.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int (*gTestOneInput)(const uint8_t*, size_t) = nullptr;

int RunOne(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    gTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const fuzz::Target* target = argc >= 2 ? fuzz::FindTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\n");
        return 2;
    }
    gTestOneInput = target->testOneInput;
    fuzz::InitTargetProcess(*target);
    int failures = 0;
    size_t inputs = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                failures += RunOne(file);
                ++inputs;
            }
        } else if (std::filesystem::exists(arg, ec)) {
            failures += RunOne(arg);
            ++inputs;
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            ++failures;
        }
    }
    std::printf("%zu inputs replayed\n", inputs);
    return failures == 0 ? 0 : 1;
}
