/*
 * Gives a test a small tmpfs over its TempDir, which Fill can use up and MakeReadOnly can lock.
 * Both the constructor's mount and the read-only remount take their options from the same helper.
 */
#include "support/SmallDisk.h"

#include "CoreLib/stFormat.h"

#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <vector>

namespace test {

namespace {

bool InPrivateMountNamespace() {
    // A static, so the move is tried once per process and a failure also holds for later
    // SmallDisks.
    static const bool ready = [] {
        return unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return ready;
}

std::string Options(size_t bytes) {
    return ST::format("size={},mode=0777", bytes).to_std_string();
}

} // namespace

SmallDisk::SmallDisk(size_t bytes) : fBytes(bytes) {
    fMounted = InPrivateMountNamespace() &&
               mount("tmpfs", fDir.Path().c_str(), "tmpfs", 0, Options(bytes).c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // Runs before fDir's destructor removes the folder; detaching works even while files are still
    // open.
    if (fMounted)
        umount2(fDir.Path().c_str(), MNT_DETACH);
}

bool SmallDisk::Fill() {
    FILE* file = std::fopen((fDir / "filler").c_str(), "wb");
    if (!file)
        return false;
    // Each block is flushed, since stdio's buffer would otherwise hide the failing write.
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
           std::fflush(file) == 0) {
    }
    // The last part-block, byte by byte, so that not one byte is left.
    while (std::fputc('f', file) != EOF && std::fflush(file) == 0) {
    }
    std::fclose(file);
    return true;
}

bool SmallDisk::MakeReadOnly() {
    return fMounted && mount(nullptr, fDir.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                             Options(fBytes).c_str()) == 0;
}

} // namespace test
