/*
 * Checks voZlibStream from outside: gzip data made in memory goes in through Write, and the file
 * on disk is compared with the plain data. The usual order is Open, any number of Writes,
 * DecompressedOk, then Close or the destructor; the named file is read only after that. Close
 * returns whether the result was kept, so failing input is judged by both its return value and the
 * state of the directory. Every test works in its own temporary directory, which lets a simple
 * entry count reveal leftover files.
 */
#include "voCompression/voZlibStream.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>

namespace {

// Compresses with zlib's own writer; windowBits 31 gives gzip framing, 15
// plain zlib framing.
std::string Deflate(const std::string& data, int windowBits) {
    z_stream z{};
    EXPECT_EQ(
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY),
        Z_OK);
    // deflateBound gives an upper limit for compressing the whole input in one call, so the single
    // Z_FINISH below can reach Z_STREAM_END. With a smaller buffer deflate would stop early and
    // return Z_OK.
    std::string out(deflateBound(&z, data.size()), '\0');
    // zlib only reads the input; the cast is there because next_in may be declared without const.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Drops the unused tail of the bound, which would otherwise follow the gzip trailer as stray
    // zero bytes.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Repeatable text whose lines differ by the length so far modulo 97: the first line holds 0 and is
// 29 characters long, so the second holds 29 and the third 59. The final resize may cut the last
// line.
std::string Text(size_t size) {
    std::string text;
    while (text.size() < size)
        text += "The quick brown fox " + std::to_string(text.size() % 97) + " jumps.\n";
    text.resize(size);
    return text;
}

// Counts direct children only; a subdirectory counts as one entry.
size_t CountEntries(const std::filesystem::path& dir) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

TEST(voZlibStreamTest, PiecesOfAnySizeGiveTheSameFile) {
    test::TempDir dir;
    const std::string plain = Text(50000);
    const std::string gz = Deflate(plain, 31);
    // Pieces of one byte split the gzip header and trailer across calls, while gz.size() passes
    // everything in one call. The path is the same each round, so later rounds also replace an
    // existing file.
    for (size_t piece : {size_t(1), size_t(7), size_t(4096), gz.size()}) {
        SCOPED_TRACE(testing::Message() << "piece " << piece);
        const std::string path = dir / "out.txt";
        voZlibStream stream;
        ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
        for (size_t at = 0; at < gz.size(); at += piece) {
            // The last piece may be shorter: 16 bytes in pieces of 7 go as 7, 7 and 2.
            const uint32_t count = static_cast<uint32_t>(std::min(piece, gz.size() - at));
            ASSERT_EQ(stream.Write(count, gz.data() + at), count);
        }
        EXPECT_TRUE(stream.DecompressedOk());
        EXPECT_TRUE(stream.Close());
        EXPECT_EQ(test::TempDir::ReadFile(path), plain);
    }
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

// Data that inflates to a hundred times its size in one Write comes out
// whole, through many output pieces.
TEST(voZlibStreamTest, HighlyCompressedDataInflatesWhole) {
    test::TempDir dir;
    const std::string plain(200000, '\0');
    const std::string gz = Deflate(plain, 31);
    // Guards the premise of the test: under 2048 bytes for 200000 means a ratio of at least about
    // 97.
    ASSERT_LT(gz.size(), 2048u);
    const std::string path = dir / "zeros.bin";
    voZlibStream stream;
    ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
    stream.Write(static_cast<uint32_t>(gz.size()), gz.data());
    EXPECT_TRUE(stream.DecompressedOk());
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(test::TempDir::ReadFile(path), plain);
}

// Bad or cut-off data never reaches the named file: an old file stays, a
// new one is not made, and no temporary file is left.
TEST(voZlibStreamTest, BrokenDataLeavesTheFileAlone) {
    test::TempDir dir;
    const std::string plain = Text(20000);
    const std::string gz = Deflate(plain, 31);
    std::string badCheck = gz;
    // The deflate data stays intact, so the fault shows only at the trailer, after all the output
    // has been produced.
    badCheck[badCheck.size() - 8] ^= 0x01; // the CRC-32 of the gzip trailer
    struct Case {
        const char* name;
        std::string data;
        // True where the first Write meets an error, which makes the second return 0. Data that
        // merely stops early is not an error yet, so more is still accepted, but Close fails all
        // the same.
        bool errorFlag;
    };
    const Case cases[] = {
        {"zlib framing", Deflate(plain, 15), true},
        {"cut short", gz.substr(0, gz.size() / 2), false},
        {"bad check value", badCheck, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that every case starts from the old content.
        const std::string existing = dir.WriteFile("existing.txt", "old content");
        const std::string fresh = dir / "fresh.txt";
        for (const std::string& path : {existing, fresh}) {
            voZlibStream stream;
            ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
            const uint32_t count = static_cast<uint32_t>(c.data.size());
            // The Write that meets the error still reports its full count; only DecompressedOk and
            // later writes show the failure.
            EXPECT_EQ(stream.Write(count, c.data.data()), count);
            EXPECT_FALSE(stream.DecompressedOk());
            // After an error further writes are refused.
            EXPECT_EQ(stream.Write(count, c.data.data()), c.errorFlag ? 0u : count);
            EXPECT_FALSE(stream.Close());
        }
        EXPECT_EQ(test::TempDir::ReadFile(existing), "old content");
        EXPECT_FALSE(std::filesystem::exists(fresh));
        EXPECT_EQ(CountEntries(dir.Path()), 1u);
    }
}

TEST(voZlibStreamTest, RewindStartsAgainAfterAFailure) {
    test::TempDir dir;
    const std::string path = dir / "out.txt";
    const std::string plain = Text(3000);
    voZlibStream stream;
    ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "rb")); // the mode is only kept
    stream.Write(10, "not gzip!!");
    EXPECT_EQ(stream.Write(1, "x"), 0u);
    // Clears the failure without another Open, and the file must then hold only what is written
    // from here on.
    stream.Rewind();
    const std::string gz = Deflate(plain, 31);
    EXPECT_EQ(stream.Write(static_cast<uint32_t>(gz.size()), gz.data()), gz.size());
    EXPECT_TRUE(stream.DecompressedOk());
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(test::TempDir::ReadFile(path), plain);

    // The other slots of a write-only stream.
    EXPECT_TRUE(stream.AtEnd());
    char byte;
    EXPECT_EQ(stream.Read(1, &byte), 0u);
    EXPECT_EQ(stream.GetEOF(), 0u);
    EXPECT_EQ(stream.GetPosition(), 0u);

    voZlibStream nowhere;
    // The parent directories do not exist, so Open fails and the stream takes no bytes afterwards.
    EXPECT_FALSE(nowhere.Open(voFileName((dir / "no/such/dir.txt").c_str()), "wb"));
    EXPECT_EQ(nowhere.Write(gz.size(), gz.data()), 0u);
}

namespace {

// A derived stream that passes bytes through unchanged, as the updater does
// for downloads that are not compressed.
class PassThroughStream : public voZlibStream {
public:
    // Writes straight to the output behind the inflater, so Open must have succeeded first.
    void WritePlain(const std::string& bytes) {
        fOutput->Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    }
};

} // namespace

TEST(voZlibStreamTest, OutputWrittenWithoutInflatingIsKept) {
    test::TempDir dir;
    const std::string path = dir / "plain.bin";
    {
        PassThroughStream stream;
        ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
        stream.WritePlain("raw bytes");
    } // the destructor closes
    EXPECT_EQ(test::TempDir::ReadFile(path), "raw bytes");
}
