// Both enciphered formats share one layout and one reader, so each case runs
// over both.

#include "voFile/voEncryptedStream.h"
#include "voFile/voSecureStream.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crUNIXStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Format { kEncrypted, kSecure };

std::unique_ptr<voBlockCipherStream> MakeStream(Format format, const uint32_t* key = nullptr) {
    if (format == Format::kEncrypted)
        return std::make_unique<voEncryptedStream>(key);
    return std::make_unique<voSecureStream>(false, key);
}

const char* Magic(Format format) {
    return format == Format::kEncrypted ? voEncryptedStream::kMagicString
                                        : voSecureStream::kMagicString;
}

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + 7) % 256);
    return data;
}

bool WriteFile(Format format, const std::string& path, const std::string& data,
               const uint32_t* key = nullptr) {
    auto stream = MakeStream(format, key);
    if (!stream->Open(voFileName(path.c_str()), "wb"))
        return false;
    EXPECT_EQ(stream->Write(static_cast<uint32_t>(data.size()), data.data()), data.size());
    return stream->Close();
}

uint32_t LE32(const std::string& bytes, size_t offset) {
    return crByteOrder::GetLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

std::string ReadSome(crStream& stream, uint32_t count) {
    std::string out(count, '\0');
    out.resize(stream.Read(count, out.data()));
    return out;
}

class BlockCipherStreamTest : public ::testing::TestWithParam<Format> {
protected:
    test::TempDir fDir;
};

} // namespace

// Round trips at the sizes that matter: empty, one partial block, the
// largest file read into memory and the smallest read in place; each with a
// script of reads, skips and rewinds that start and end inside blocks.
TEST_P(BlockCipherStreamTest, RoundTripsAtEverySize) {
    const Format format = GetParam();
    for (size_t size : {0u, 9u, 10240u, 10241u, 30000u}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const std::string data = Pattern(size);
        const std::string path = fDir / "file.dat";
        ASSERT_TRUE(WriteFile(format, path, data));

        const std::string raw = test::TempDir::ReadFile(path);
        ASSERT_EQ(raw.size(), 16 + (size + 7) / 8 * 8);
        EXPECT_EQ(raw.substr(0, 12), Magic(format));
        EXPECT_EQ(LE32(raw, 12), size);
        if (size >= 16) {
            EXPECT_EQ(raw.find(data.substr(0, 16)), std::string::npos) << "stored in the clear";
        }

        auto stream = MakeStream(format);
        ASSERT_TRUE(stream->Open(voFileName(path.c_str()), "rb"));
        EXPECT_EQ(stream->GetActualFileSize(), size);
        EXPECT_EQ(stream->GetEOF(), size);

        // Each step: skip this many bytes, then read that many; -1 rewinds.
        struct Step {
            int skip;
            uint32_t read;
        };
        const Step script[] = {{0, 3},     {0, 13}, {5, 8},     {1, 1},    {0, 1000},
                               {-1, 7},    {2, 9},  {0, 4093},  {0, 6000}, {-1, 0},
                               {0, 10240}, {0, 5},  {0, 100000}};
        size_t expectedPos = 0;
        for (const Step& step : script) {
            if (step.skip < 0) {
                stream->Rewind();
                expectedPos = 0;
            } else if (step.skip > 0) {
                stream->Skip(static_cast<uint32_t>(step.skip));
                expectedPos += static_cast<size_t>(step.skip);
            }
            const std::string got = ReadSome(*stream, step.read);
            const std::string want =
                expectedPos < size ? data.substr(expectedPos, step.read) : std::string();
            ASSERT_EQ(got, want) << "at " << expectedPos << " reading " << step.read;
            expectedPos += want.size();
            EXPECT_EQ(stream->GetPosition(), expectedPos);
        }
        EXPECT_TRUE(stream->AtEnd());
        stream->Rewind();
        EXPECT_EQ(stream->AtEnd(), size == 0);
        stream->FastFwd();
        EXPECT_EQ(stream->GetPosition(), size);
        EXPECT_TRUE(stream->AtEnd());
        if (size > 10) {
            stream->SetPosition(static_cast<uint32_t>(size / 2 + 3));
            EXPECT_EQ(ReadSome(*stream, 4), data.substr(size / 2 + 3, 4));
        }
    }
}

TEST_P(BlockCipherStreamTest, OnlyExactModesOpen) {
    const Format format = GetParam();
    const std::string path = fDir / "file.dat";
    ASSERT_TRUE(WriteFile(format, path, "abc"));
    for (const char* mode : {"r", "wb+", "w", "RB", "rb+", ""}) {
        auto stream = MakeStream(format);
        EXPECT_FALSE(stream->Open(voFileName(path.c_str()), mode)) << mode;
        EXPECT_EQ(stream->GetOpenMode(), voBlockCipherStream::kOpenFail);
        uint8_t byte;
        EXPECT_EQ(stream->Read(1, &byte), 0u);
        EXPECT_EQ(stream->Write(1, "x"), 0u);
    }
    auto plain = fDir.WriteFile("plain.txt", "just some plain text here");
    auto missing = fDir / "missing.dat";
    for (const std::string& name : {plain, missing}) {
        auto stream = MakeStream(format);
        EXPECT_FALSE(stream->Open(voFileName(name.c_str()), "rb")) << name;
    }
    // A reading stream does not write.
    auto reader = MakeStream(format);
    ASSERT_TRUE(reader->Open(voFileName(path.c_str()), "rb"));
    EXPECT_EQ(reader->Write(1, "x"), 0u);
}

// A file cut short (a broken copy or download) is refused, never read short:
// it would pass for a complete file. The stream tells what the file holds in
// whole blocks against what its header states, and nothing waits for bytes
// that never come.
TEST_P(BlockCipherStreamTest, AFileCutShortIsRefused) {
    const Format format = GetParam();
    struct Case {
        size_t fSize;    // plain bytes written
        uint64_t fCutTo; // file bytes kept
        uint64_t fHeld;  // data bytes the stream says the file holds
    };
    const Case cases[] = {
        {300, 200, 184},       // half a small file
        {300, 319, 296},       // one byte of the last block missing
        {300, 17, 0},          // one byte after the header
        {300, 16, 0},          // the header alone
        {20000, 10016, 10000}, // a file read in place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fSize << " bytes cut to " << c.fCutTo);
        const std::string path = fDir / "cut.dat";
        ASSERT_TRUE(WriteFile(format, path, Pattern(c.fSize)));
        std::filesystem::resize_file(path, c.fCutTo);

        auto stream = MakeStream(format);
        EXPECT_FALSE(stream->Open(voFileName(path.c_str()), "rb"));
        EXPECT_TRUE(stream->IsCutShort());
        EXPECT_FALSE(stream->IsHeaderCut());
        EXPECT_EQ(stream->GetHeldSize(), c.fHeld);
        EXPECT_EQ(stream->GetActualFileSize(), c.fSize);
        EXPECT_EQ(stream->GetOpenMode(), voBlockCipherStream::kOpenFail);
        EXPECT_EQ(stream->Read(10, std::string(10, '\0').data()), 0u);
    }

    // A header that claims 2 GB over no data is refused at once.
    std::string header(Magic(format));
    header += std::string("\x00\x00\x00\x80", 4);
    const std::string huge = fDir.WriteFile("huge.dat", header);
    auto stream = MakeStream(format);
    EXPECT_FALSE(stream->Open(voFileName(huge.c_str()), "rb"));
    EXPECT_TRUE(stream->IsCutShort());
    EXPECT_EQ(stream->GetHeldSize(), 0u);
    EXPECT_EQ(stream->GetActualFileSize(), 0x80000000u);

    // A header cut inside its size field holds no size at all.
    const std::string stub = fDir.WriteFile("stub.dat", std::string(Magic(format)) + "\x05");
    EXPECT_FALSE(stream->Open(voFileName(stub.c_str()), "rb"));
    EXPECT_TRUE(stream->IsHeaderCut());
    EXPECT_EQ(stream->GetHeldSize(), 13u);

    // A whole file after a refused one opens, and bytes after its last
    // block are ignored.
    const std::string whole = fDir / "whole.dat";
    ASSERT_TRUE(WriteFile(format, whole, Pattern(300)));
    {
        std::ofstream out(whole, std::ios::binary | std::ios::app);
        out << "trailing";
    }
    ASSERT_TRUE(stream->Open(voFileName(whole.c_str()), "rb"));
    EXPECT_FALSE(stream->IsCutShort());
    EXPECT_EQ(ReadSome(*stream, 1000), Pattern(300));

    // Plain bytes are no file of the format, not a cut one.
    const std::string plain = fDir.WriteFile("plain.dat", std::string(40, 'p'));
    EXPECT_FALSE(stream->Open(voFileName(plain.c_str()), "rb"));
    EXPECT_FALSE(stream->IsCutShort());
}

// The file is written whole by Close, through a temporary file beside it;
// when it cannot be put in place the caller hears of it and nothing is left
// behind.
TEST_P(BlockCipherStreamTest, WritingReplacesTheFileOnlyWhenComplete) {
    const Format format = GetParam();
    const std::string path = fDir / "out.dat";
    {
        auto stream = MakeStream(format);
        ASSERT_TRUE(stream->Open(voFileName(path.c_str()), "wb"));
        stream->Write(5, "hello");
        EXPECT_FALSE(std::filesystem::exists(path)) << "written before Close";
        stream->Rewind();
        stream->Write(2, "HE");
        stream->Skip(1);
        stream->Truncate();
        EXPECT_EQ(stream->GetEOF(), 3u);
    } // the destructor writes too
    auto reader = MakeStream(format);
    ASSERT_TRUE(reader->Open(voFileName(path.c_str()), "rb"));
    EXPECT_EQ(ReadSome(*reader, 100), "HEl");

    // A directory where the file should go: the rename fails.
    const std::string dirPath = fDir / "adir";
    std::filesystem::create_directory(dirPath);
    EXPECT_FALSE(WriteFile(format, dirPath, "data"));
    EXPECT_TRUE(std::filesystem::is_directory(dirPath));
    // A folder that does not exist: no temporary file can be made.
    EXPECT_FALSE(WriteFile(format, fDir / "nowhere/out.dat", "data"));

    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fDir.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u) << "a temporary file was left behind";

    // An existing file keeps its access mode.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    ASSERT_TRUE(WriteFile(format, path, "again"));
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
}

TEST_P(BlockCipherStreamTest, KeysDecideTheBytes) {
    const Format format = GetParam();
    const uint32_t key[4] = {1, 2, 3, 4};
    const std::string path = fDir / "keyed.dat";
    ASSERT_TRUE(WriteFile(format, path, "sixteen bytes!!!", key));

    auto withKey = MakeStream(format, key);
    ASSERT_TRUE(withKey->Open(voFileName(path.c_str()), "rb"));
    EXPECT_EQ(ReadSome(*withKey, 16), "sixteen bytes!!!");
    auto withDefault = MakeStream(format);
    ASSERT_TRUE(withDefault->Open(voFileName(path.c_str()), "rb"));
    EXPECT_NE(ReadSome(*withDefault, 16), "sixteen bytes!!!");

    // The default key is a setting whose value starts as the built-in one.
    EXPECT_EQ(voBlockCipherStream::GetDefaultKey()[0], voBlockCipherStream::kDefaultKey[0]);
    voBlockCipherStream::SetDefaultKey(key);
    auto withSetting = MakeStream(format);
    voBlockCipherStream::SetDefaultKey(voBlockCipherStream::kDefaultKey);
    ASSERT_TRUE(withSetting->Open(voFileName(path.c_str()), "rb"));
    EXPECT_EQ(ReadSome(*withSetting, 16), "sixteen bytes!!!");
}

INSTANTIATE_TEST_SUITE_P(BothFormats, BlockCipherStreamTest,
                         ::testing::Values(Format::kEncrypted, Format::kSecure),
                         [](const auto& info) {
                             return info.param == Format::kEncrypted ? std::string("Encrypted")
                                                                     : std::string("Secure");
                         });

// Published cipher vectors, seen through the file format: the plain block
// and the key are the vectors' words, and a block is stored as its two words
// little-endian. Each vector is checked both ways: writing enciphers the
// plain block into the stored one, reading deciphers it back.
TEST(BlockCipherVectorsTest, XteaAndXxtea) {
    test::TempDir dir;
    struct Case {
        Format format;
        uint32_t key[4];
        uint32_t plain[2];
        uint32_t cipher[2];
    };
    const Case cases[] = {
        // XTEA, 32 cycles: the authors' reference cipher on big-endian words.
        {Format::kEncrypted,
         {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F},
         {0x41424344, 0x45464748},
         {0x497DF3D0, 0x72612CB5}},
        {Format::kEncrypted,
         {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F},
         {0x41414141, 0x41414141},
         {0xE78F2D13, 0x744341D8}},
        {Format::kEncrypted,
         {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F},
         {0x5A5B6E27, 0x8948D77F},
         {0x41414141, 0x41414141}},
        {Format::kEncrypted, {0, 0, 0, 0}, {0x41424344, 0x45464748}, {0xA0390589, 0xF8B8EFA5}},
        {Format::kEncrypted, {0, 0, 0, 0}, {0x41414141, 0x41414141}, {0xED23375A, 0x821A8C2D}},
        {Format::kEncrypted, {0, 0, 0, 0}, {0x70E1225D, 0x6E4E7655}, {0x41414141, 0x41414141}},
        {Format::kEncrypted, {0, 0, 0, 0}, {0, 0}, {0xDEE9D4D8, 0xF7131ED9}},
        // XXTEA (corrected Block TEA) over two words, 6 + 52 / 2 = 32 rounds:
        // the all-zero vector as published, the others from an independent
        // implementation of the published algorithm.
        {Format::kSecure, {0, 0, 0, 0}, {0, 0}, {0x053704AB, 0x575D8C80}},
        {Format::kSecure, {0, 0, 0, 0}, {0x01020304, 0x05060708}, {0xE6911910, 0x0C35DCDA}},
        {Format::kSecure,
         {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10},
         {0, 0},
         {0x85DBFFB1, 0x7C56AA3E}},
        {Format::kSecure,
         {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10},
         {0x01020304, 0x05060708},
         {0x8D6497BE, 0xA639D1C3}},
        {Format::kSecure,
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
         {0xFFFFFFFF, 0xFFFFFFFF},
         {0x09B03D2A, 0xB3560CB2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.plain[0] << " " << c.plain[1] << " -> "
                                        << c.cipher[0] << " " << c.cipher[1]);
        std::string plain(8, '\0');
        crByteOrder::PutLE32(reinterpret_cast<uint8_t*>(plain.data()), c.plain[0]);
        crByteOrder::PutLE32(reinterpret_cast<uint8_t*>(plain.data()) + 4, c.plain[1]);

        const std::string path = dir / "vector.dat";
        ASSERT_TRUE(WriteFile(c.format, path, plain, c.key));
        const std::string stored = test::TempDir::ReadFile(path);
        ASSERT_EQ(stored.size(), 24u);
        EXPECT_EQ(LE32(stored, 16), c.cipher[0]);
        EXPECT_EQ(LE32(stored, 20), c.cipher[1]);

        auto reader = MakeStream(c.format, c.key);
        ASSERT_TRUE(reader->Open(voFileName(path.c_str()), "rb"));
        EXPECT_EQ(ReadSome(*reader, 8), plain);
    }
}
