/*
 * Checks the enciphered stream as its callers meet it: the bytes it stores, the choice between a
 * plain and an enciphered stream on opening, and the refusal of a truncated file. Most cases write
 * a real file in a fresh temporary directory with the default key, sometimes alter its raw bytes,
 * then reopen it through the static helpers. Those helpers go by the 12-byte signature at the
 * start of a file, so swapping or cutting raw bytes is enough to steer them. Written content may
 * be read back only after the writing stream is closed or destroyed.
 */
#include "voFile/voEncryptedStream.h"

#include "CoreLib/crUNIXStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Collects the stream in pieces of up to 100 bytes. The zero-read check ends the loop even if a
// stream delivers nothing yet never reports its end.
std::string ReadAll(crStream& stream) {
    std::string out;
    char piece[100];
    while (!stream.AtEnd()) {
        const uint32_t got = stream.Read(sizeof(piece), piece);
        if (got == 0)
            break;
        out.append(piece, got);
    }
    return out;
}

// Returns void because the ASSERT macros need it; a failed one leaves only this helper, and the
// calling test runs on.
void WriteEnciphered(const std::string& path, const std::string& data) {
    voEncryptedStream stream;
    ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
    stream.Write(static_cast<uint32_t>(data.size()), data.data());
    ASSERT_TRUE(stream.Close());
}

} // namespace

TEST(voEncryptedStreamTest, EmptyAndNineByteFiles) {
    test::TempDir dir;
    const std::string empty = dir / "empty.ini";
    WriteEnciphered(empty, "");
    // The explicit length 16 keeps the four zero size bytes; without it the string would stop at
    // the first zero, after 12. No data means no cipher block, just the header.
    EXPECT_EQ(test::TempDir::ReadFile(empty), std::string("fzklwzolmysu\0\0\0\0", 16));

    const std::string nine = dir / "nine.ini";
    WriteEnciphered(nine, "123456789");
    // 16 header bytes plus nine data bytes padded to two 8-byte blocks: 16 + 16 = 32. The size in
    // the header lets the reader drop the padding.
    EXPECT_EQ(test::TempDir::ReadFile(nine).size(), 32u);
    voEncryptedStream reader;
    ASSERT_TRUE(reader.Open(voFileName(nine.c_str()), "rb"));
    EXPECT_EQ(ReadAll(reader), "123456789");
}

TEST(voEncryptedStreamTest, OpenEncryptedFileReadsBothForms) {
    test::TempDir dir;
    const std::string plainText = "[section]\nkey = value\n";
    const std::string plain = dir.WriteFile("plain.ini", plainText);
    auto plainStream = voEncryptedStream::OpenEncryptedFile(voFileName(plain.c_str()));
    ASSERT_TRUE(plainStream);
    EXPECT_NE(dynamic_cast<crUNIXStream*>(plainStream.get()), nullptr);
    EXPECT_EQ(ReadAll(*plainStream), plainText);
    EXPECT_FALSE(voEncryptedStream::IsEncryptedFile(voFileName(plain.c_str())));

    // The second signature is read like the first.
    const std::string other = dir / "other.ini";
    WriteEnciphered(other, plainText);
    std::string raw = test::TempDir::ReadFile(other);
    // Both signatures are 12 bytes long, so the size field and the blocks behind them stay where
    // they were.
    raw.replace(0, 12, "LbpgbVtEbden");
    dir.WriteFile("other.ini", raw);
    EXPECT_TRUE(voEncryptedStream::IsEncryptedFile(voFileName(other.c_str())));
    auto otherStream = voEncryptedStream::OpenEncryptedFile(voFileName(other.c_str()));
    ASSERT_TRUE(otherStream);
    EXPECT_NE(dynamic_cast<voEncryptedStream*>(otherStream.get()), nullptr);
    EXPECT_EQ(ReadAll(*otherStream), plainText);

    EXPECT_FALSE(voEncryptedStream::OpenEncryptedFile(voFileName((dir / "none.ini").c_str())));
    // Shorter than a signature: plain.
    const std::string tiny = dir.WriteFile("tiny.ini", "fzk");
    EXPECT_FALSE(voEncryptedStream::IsEncryptedFile(voFileName(tiny.c_str())));
}

TEST(voEncryptedStreamTest, OpenEncryptedFileWriteKeepsTheFilesForm) {
    test::TempDir dir;
    // A new file is written plain, at once.
    const std::string fresh = dir / "fresh.ini";
    {
        auto stream = voEncryptedStream::OpenEncryptedFileWrite(voFileName(fresh.c_str()));
        ASSERT_TRUE(stream);
        stream->Write(5, "plain");
    }
    EXPECT_EQ(test::TempDir::ReadFile(fresh), "plain");

    // An enciphered file stays enciphered, under the first signature even when
    // it had the second.
    const std::string old = dir / "old.ini";
    WriteEnciphered(old, "old content");
    std::string raw = test::TempDir::ReadFile(old);
    raw.replace(0, 12, "LbpgbVtEbden");
    dir.WriteFile("old.ini", raw);
    {
        auto stream = voEncryptedStream::OpenEncryptedFileWrite(voFileName(old.c_str()));
        ASSERT_TRUE(stream);
        EXPECT_NE(dynamic_cast<voEncryptedStream*>(stream.get()), nullptr);
        // No Close here: the stream's destructor writes the file at the end of this scope, so the
        // checks must stay outside it.
        stream->Write(11, "new content");
    }
    EXPECT_EQ(test::TempDir::ReadFile(old).substr(0, 12), "fzklwzolmysu");
    auto reader = voEncryptedStream::OpenEncryptedFile(voFileName(old.c_str()));
    EXPECT_EQ(ReadAll(*reader), "new content");

    EXPECT_FALSE(
        voEncryptedStream::OpenEncryptedFileWrite(voFileName((dir / "no/such.ini").c_str())));
}

TEST(voEncryptedStreamTest, ICheckMagicStringLeavesTheStreamBehindTheSignature) {
    test::TempDir dir;
    const std::string path = dir / "file.ini";
    WriteEnciphered(path, "x");
    crUNIXStream file;
    ASSERT_TRUE(file.Open(voFileName(path.c_str()), "rb"));
    EXPECT_TRUE(voEncryptedStream::ICheckMagicString(&file));
    EXPECT_EQ(file.GetPosition(), 12u);
    // The check reads on from the current position without rewinding, so this second call meets
    // the size field and the data block, which match no signature.
    EXPECT_FALSE(voEncryptedStream::ICheckMagicString(&file));
}

// The engine's readers refuse an enciphered file cut short rather than read
// it short, and deciphering it in place leaves it as it was.
TEST(voEncryptedStreamTest, AFileCutShortIsRefusedByEveryReader) {
    test::TempDir dir;
    const std::string data(300, 'c');
    const std::string path = dir / "cut.ini";
    WriteEnciphered(path, data);
    // 300 bytes fill 38 blocks, 320 bytes with the header. Keeping 200 leaves 184 data bytes, or
    // 23 whole blocks, the figure in the message below.
    std::filesystem::resize_file(path, 200);
    const std::string cut = test::TempDir::ReadFile(path);

    // The signature survives the cut, so the file still counts as enciphered; opening it must then
    // give null, not a plain stream over cipher bytes.
    EXPECT_TRUE(voEncryptedStream::IsEncryptedFile(voFileName(path.c_str())));
    EXPECT_EQ(voEncryptedStream::OpenEncryptedFile(voFileName(path.c_str())), nullptr);

    const voBlockCipherStream::InPlaceResult result =
        voEncryptedStream::FileDecrypt(voFileName(path.c_str()));
    EXPECT_EQ(result.fOutcome, voBlockCipherStream::InPlaceResult::kCutShort);
    // The text uses the name passed to Describe, not the path that was opened.
    EXPECT_EQ(result.Describe(voFileName("cut.ini")),
              "cut.ini is cut short: it holds 184 of 300 bytes; it is left as it was");
    // Enciphering in place also looks at the existing header first, so the damaged file is
    // reported and not wrapped in a second layer.
    const voBlockCipherStream::InPlaceResult again =
        voEncryptedStream().EncipherFileInPlace(voFileName(path.c_str()));
    EXPECT_EQ(again.fOutcome, voBlockCipherStream::InPlaceResult::kCutShort);
    EXPECT_EQ(test::TempDir::ReadFile(path), cut);
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file stayed";
}
