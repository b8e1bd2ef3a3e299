// The WebM segment read from a file: the parser seeks over what it does not
// need, and frames are read from the file when a track asks for them, so a
// movie of any size loads without its bytes in memory. The large movie is
// a small one whose segment ends in a void element of several gigabytes,
// written as a sparse file (it takes no room on disk).
#include "vfMoviePlayer/voWebmSegment.h"

#include "support/PeakHeap.h"
#include "support/TempDir.h"
#include "support/WebmFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every frame of every track, in the order the tracks give them.
std::vector<std::vector<uint8_t>> AllFrames(const voWebmSegment& segment) {
    std::vector<std::vector<uint8_t>> frames;
    for (const voWebmTrack& track : segment.GetTracks()) {
        TrackMgr reader(&segment, &track);
        std::vector<uint8_t> frame;
        while (reader.NextFrame(INT64_MAX, frame) == TrackMgr::kFrameDue)
            frames.push_back(frame);
    }
    return frames;
}

// The movie with a void element of `tail` bytes at the end of its segment
// (the segment's eight-byte size grown to hold it); only its header is
// written, the file is then extended to its full length.
std::string WriteWithVoidTail(const test::TempDir& dir, const std::string& movie, uint64_t tail) {
    std::string bytes = movie;
    const size_t segment = bytes.find("\x18\x53\x80\x67");
    EXPECT_NE(segment, std::string::npos);
    uint64_t size = 0;
    for (int i = 0; i < 7; ++i)
        size = (size << 8) | uint8_t(bytes[segment + 5 + size_t(i)]);
    const std::string head = test::EbmlId(0xEC) + '\x01';
    size += head.size() + 7 + tail;
    for (int i = 6; i >= 0; --i, size >>= 8)
        bytes[segment + 5 + size_t(i)] = char(size & 0xFF);
    bytes += head;
    for (int shift = 48; shift >= 0; shift -= 8)
        bytes.push_back(char((tail >> shift) & 0xFF));
    const std::string path = dir.WriteFile("large.webm", bytes);
    EXPECT_EQ(truncate(path.c_str(), off_t(bytes.size() + tail)), 0);
    return path;
}

TEST(voWebmSegmentTest, AMovieLargerThanMemoryWouldHoldLoadsFromItsFile) {
    test::TempDir dir;
    test::WebmMovie movie;
    movie.colours.resize(3, movie.colours[0]);
    const std::string bytes = test::WriteWebm(movie);
    voWebmSegment inMemory;
    ASSERT_EQ(inMemory.Load(std::vector<uint8_t>(bytes.begin(), bytes.end())), voWebmSegment::kOk);
    const std::vector<std::vector<uint8_t>> expected = AllFrames(inMemory);
    ASSERT_FALSE(expected.empty());

    // 6 GB: past what a 32-bit size holds.
    const std::string path = WriteWithVoidTail(dir, bytes, uint64_t(6) << 30);
    voWebmSegment fromFile;
    ASSERT_EQ(fromFile.Load(voFileName(path)), voWebmSegment::kOk);
    EXPECT_EQ(fromFile.GetTracks().size(), inMemory.GetTracks().size());
    EXPECT_EQ(AllFrames(fromFile), expected);
}

TEST(voWebmSegmentTest, FramesAreReadWhenAskedForAndNotOnceTheFileIsCutShort) {
    test::TempDir dir;
    test::WebmMovie movie;
    movie.colours.resize(2, movie.colours[0]);
    const std::string bytes = test::WriteWebm(movie);
    const std::string path = dir.WriteFile("movie.webm", bytes);
    voWebmSegment segment;
    ASSERT_EQ(segment.Load(voFileName(path)), voWebmSegment::kOk);
    voWebmSegment inMemory;
    ASSERT_EQ(inMemory.Load(std::vector<uint8_t>(bytes.begin(), bytes.end())), voWebmSegment::kOk);
    EXPECT_EQ(AllFrames(segment), AllFrames(inMemory));
    // Cut before its clusters: the frames it named are no longer there.
    ASSERT_EQ(truncate(path.c_str(), 64), 0);
    EXPECT_TRUE(AllFrames(segment).empty());
}

// A track hands its frames over one at a time, and holds no list of the
// blocks it has read: one cluster of 8,000 laced blocks (two million frames
// of one byte, 4 MB) is walked within a fixed heap, where the parser once
// kept every block of the cluster until its end.
TEST(voWebmSegmentTest, ACrowdedClusterIsWalkedWithinAFixedHeap) {
    if (!test::PeakHeap::Available())
        GTEST_SKIP() << "no allocation hooks in this build";
    test::TempDir dir;
    const std::string path = dir.WriteFile("crowded.webm", test::SameTimeFramesMovie(8000));
    voWebmSegment segment;
    ASSERT_EQ(segment.Load(voFileName(path)), voWebmSegment::kOk);
    test::PeakHeap::Reset();
    size_t frames = 0;
    {
        TrackMgr reader(&segment, &segment.GetTracks()[0]);
        std::vector<uint8_t> frame;
        while (reader.NextFrame(0, frame) == TrackMgr::kFrameDue)
            ++frames;
    }
    EXPECT_EQ(frames, size_t(8000) * 256);
    // The read buffer (64 KB), the parser and the current block.
    EXPECT_LT(test::PeakHeap::Peak(), size_t(256) << 10);
}

} // namespace
