/*
 * Checks the zlib wrapper in its two forms: in place, where the call may replace the caller's
 * buffer and size and can leave a header uncompressed, and one-shot, from one buffer into another.
 * The in-place tests go through a small owner of malloc'd memory, whose pointer and size are
 * handed over by address. Refused calls must leave that buffer as it was. The last test covers the
 * arithmetic for the compressor's output room.
 */
#include "voCompression/voZlibCompress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The in-place forms work on malloc'd buffers that the caller owns.
struct MallocBuffer {
    explicit MallocBuffer(const std::vector<uint8_t>& bytes)
        : data(static_cast<uint8_t*>(std::malloc(bytes.size()))),
          size(static_cast<uint32_t>(bytes.size())) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    // Frees whatever data points to by then, which after a successful in-place call may be a
    // different block from the one allocated here.
    ~MallocBuffer() { std::free(data); }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data, data + size); }
    uint8_t* data;
    uint32_t size;
};

} // namespace

TEST(voZlibCompressTest, IncompressibleDataStaysAsItWas) {
    // The fixed seed gives the same ten bytes on every run. The zlib format adds a 2-byte header
    // and a 4-byte checksum, more than could be saved on so few random bytes.
    std::mt19937 random(1234);
    std::vector<uint8_t> bytes(10);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    MallocBuffer buffer(bytes);
    uint8_t* before = buffer.data;
    voZlibCompress zlib;
    // False here means that nothing was gained; the buffer keeps its address and contents and can
    // be used uncompressed.
    EXPECT_FALSE(zlib.Compress(&buffer.data, &buffer.size, 0));
    EXPECT_EQ(buffer.data, before);
    EXPECT_EQ(buffer.Bytes(), bytes);
}

TEST(voZlibCompressTest, InPlaceRoundTripKeepsTheHeader) {
    std::vector<uint8_t> bytes = {0xDE, 0xAD, 0xBE, 0xEF};
    // A 4-byte header and 1000 zeros, which shrink to far less than the 100 bytes allowed below.
    bytes.resize(1004, 0);
    MallocBuffer buffer(bytes);
    voZlibCompress zlib;
    ASSERT_TRUE(zlib.Compress(&buffer.data, &buffer.size, 4));
    EXPECT_LT(buffer.size, 100u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.data, buffer.data + 4),
              (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    // The 1000 counts the unpacked data without the header; the buffer then holds 1004 bytes
    // again.
    ASSERT_TRUE(zlib.Uncompress(&buffer.data, &buffer.size, 1000, 4));
    EXPECT_EQ(buffer.Bytes(), bytes);
}

// Lengths come from network records, so nonsense is refused before any
// memory is taken for it.
TEST(voZlibCompressTest, RefusesImpossibleLengths) {
    std::vector<uint8_t> bytes(1004, 0);
    MallocBuffer buffer(bytes);
    voZlibCompress zlib;
    ASSERT_TRUE(zlib.Compress(&buffer.data, &buffer.size, 4));
    const std::vector<uint8_t> compressed = buffer.Bytes();
    EXPECT_FALSE(zlib.Uncompress(&buffer.data, &buffer.size, 0xFFFFFFF0u, 4));
    // The data unpacks to 1000 bytes, so a limit of 999 is one short.
    EXPECT_FALSE(zlib.Uncompress(&buffer.data, &buffer.size, 999, 4)); // too small
    EXPECT_FALSE(zlib.Uncompress(&buffer.data, &buffer.size, 1000, -1));
    EXPECT_FALSE(zlib.Uncompress(&buffer.data, &buffer.size, 1000, 100000));
    EXPECT_FALSE(zlib.Compress(&buffer.data, &buffer.size, 100000));
    // One comparison covers all five refusals, since each call works on the buffer the one before
    // it left.
    EXPECT_EQ(buffer.Bytes(), compressed);
}

TEST(voZlibCompressTest, OneShotForms) {
    const std::vector<uint8_t> plain(500, 'a');
    std::vector<uint8_t> packed(600);
    // The length goes in as the room available and comes back as the bytes written, so it must be
    // set before each call.
    uint32_t packedLen = static_cast<uint32_t>(packed.size());
    voZlibCompress zlib;
    ASSERT_TRUE(zlib.Compress(packed.data(), &packedLen, plain.data(), 500));
    std::vector<uint8_t> unpacked(500);
    uint32_t unpackedLen = 500;
    ASSERT_TRUE(zlib.Uncompress(unpacked.data(), &unpackedLen, packed.data(), packedLen));
    EXPECT_EQ(unpackedLen, 500u);
    EXPECT_EQ(unpacked, plain);
    uint32_t tooSmall = 10;
    EXPECT_FALSE(zlib.Uncompress(unpacked.data(), &tooSmall, packed.data(), packedLen));
}

// The room given to the compressor is a tenth more than the data and 12
// bytes, and never wraps past the 32-bit length near 4 GB.
TEST(voZlibCompressTest, CompressBoundHoldsForEveryLength) {
    // For 10 bytes the bound is 10 + 1 + 12 = 23. For 3904515723 the data and its tenth already
    // make 4294967295, so adding 12 in 32 bits would wrap to 11; the bound stays at the maximum
    // instead.
    const struct {
        uint32_t dataLen;
        uint32_t bound;
    } cases[] = {
        {0, 12},
        {10, 23},
        {1000, 1112},
        {3904515723u, 4294967295u}, // 1.1 x + 12 lands just past the 32-bit range
        {4000000000u, UINT32_MAX},
        {UINT32_MAX, UINT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataLen);
        const uint32_t bound = voZlibCompress::CompressBound(c.dataLen);
        EXPECT_EQ(bound, c.bound);
        EXPECT_GE(bound, c.dataLen);
    }
}
