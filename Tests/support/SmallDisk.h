// A file system of its own for one test: a tmpfs of a chosen size mounted on
// a fresh temporary folder, for tests of what a program does when the disk
// is full or mounted read-only, for root as well.
//
// Mounting needs root. Before its first mount the test program moves into
// a mount namespace of its own (private, so nothing propagates out): the
// mount is seen by the program and the programs it starts, and goes with
// the program even when it crashes. Where that cannot be done (no rights, or
// threads already running) Mounted() is false and the test says so.
#pragma once

#include "support/TempDir.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace test {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return fMounted; }
    const std::filesystem::path& Path() const { return fDir.Path(); }
    std::string operator/(const std::string& name) const { return fDir / name; }

    // Fills the free space with one file, so the next write fails.
    bool Fill();
    // Mounts it again read-only: nothing in it can be written, by root
    // neither.
    bool MakeReadOnly();

private:
    TempDir fDir;
    size_t fBytes;
    bool fMounted = false;
};

} // namespace test
