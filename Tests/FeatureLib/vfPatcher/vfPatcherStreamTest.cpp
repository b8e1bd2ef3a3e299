/*
 * Feeds patcher streams by hand against a bare worker, with no network. Building a stream adds its
 * expected size to the worker's total, and writing raises the worker's current count.
 */
#include "vfPatcher/vfPatcherStream.h"
#include "vfPatcher/vfPatcherWorker.h"
#include "voNetGameLib/voNetCliFile.h"

#include <gtest/gtest.h>

#include <string>

namespace test {
namespace {

TEST(PatcherStreamTest, AnAuthDownloadReadsBackExactlyAfterRewind) {
    vfPatcherWorker worker; // no progress callback: only the counting
    vfPatcherStream stream(&worker, "Python/a.pak", 10);
    EXPECT_EQ(worker.fTotalBytes.load(), 10u);
    ASSERT_TRUE(stream.Begin());
    EXPECT_EQ(stream.Write(4, "abcd"), 4u);
    EXPECT_FALSE(stream.HoldsWholeData());
    EXPECT_EQ(stream.Write(6, "efghij"), 6u);
    EXPECT_EQ(worker.fCurrBytes.load(), 10u);
    EXPECT_TRUE(stream.HoldsWholeData());
    stream.Rewind();
    // Zeroed and longer than the data, so the ten bytes read end in a null and compare as a
    // string.
    char bytes[16] = {};
    EXPECT_EQ(stream.Read(16, bytes), 10u);
    EXPECT_EQ(std::string(bytes), "abcdefghij");
    EXPECT_TRUE(stream.AtEnd());
}

TEST(PatcherStreamTest, AGzipEntryCountsItsCompressedSize) {
    vfPatcherWorker worker;
    vfPatcherQueuedFile file;
    file.fClientPath = "dat/a.vrp";
    file.fServerPath = "dat/a.vrp.GZ";
    file.fFileSize = 1000;
    file.fZipSize = 40;
    file.fFlags = NetCliFileManifestEntry::kSndFlagCacheSplit;
    vfPatcherStream zipped(&worker, file);
    EXPECT_TRUE(zipped.IsZipped());
    EXPECT_TRUE(zipped.RequiresSfxCache());
    EXPECT_EQ(worker.fTotalBytes.load(), 40u);
    // Sizes and flags stay the same, so the path's suffix alone turns the counted 40 into 1000,
    // and the shared total becomes 40 + 1000.
    file.fServerPath = "dat/a.vrp";
    vfPatcherStream plain(&worker, file);
    EXPECT_FALSE(plain.IsZipped());
    EXPECT_EQ(worker.fTotalBytes.load(), 1040u);
}

} // namespace
} // namespace test
