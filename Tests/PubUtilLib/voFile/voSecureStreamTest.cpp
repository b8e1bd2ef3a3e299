/*
 * Checks that voSecureStream writes, recognises and deciphers its format, with and without a
 * caller's key. SecureBytes writes a real file through the stream and returns its bytes, which the
 * tests then open from memory whole, cut, altered or followed by other data. The cases rest on a
 * 16-byte header, beginning with a 12-byte signature, and 8-byte cipher blocks after it.
 */
#include "voFile/voSecureStream.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A secure file made by the stream's own writer, as bytes.
std::string SecureBytes(const std::string& data, const uint32_t* key = nullptr) {
    test::TempDir dir;
    const std::string path = dir / "file.dat";
    // Close must come before the read-back, so that the bytes returned are those of the finished
    // file.
    voSecureStream writer(false, key);
    EXPECT_TRUE(writer.Open(voFileName(path.c_str()), "wb"));
    writer.Write(static_cast<uint32_t>(data.size()), data.data());
    EXPECT_TRUE(writer.Close());
    return test::TempDir::ReadFile(path);
}

std::string ReadAll(crStream& stream) {
    // Asking for 10 bytes more than GetEOF reports makes block padding or trailing bytes show up
    // as a longer string if Read ever hands them out.
    std::string out(stream.GetEOF() + 10, '\0');
    out.resize(stream.Read(static_cast<uint32_t>(out.size()), out.data()));
    return out;
}

} // namespace

TEST(voSecureStreamTest, DeciphersFromMemoryAndPutsTheSourceBack) {
    const std::string file = SecureBytes("hello");
    // Five data bytes take one whole block after the header: 16 + 8 = 24.
    ASSERT_EQ(file.size(), 24u);

    crRAMStream source;
    source.Write(static_cast<uint32_t>(file.size()), file.data());
    // The file starts at offset 0, so Open has to find the header there whatever the position,
    // then restore 7.
    source.SetPosition(7);
    voSecureStream stream(false, nullptr);
    ASSERT_TRUE(stream.Open(&source));
    EXPECT_EQ(source.GetPosition(), 7u);
    EXPECT_EQ(stream.GetEOF(), 5u);
    EXPECT_EQ(ReadAll(stream), "hello");
    EXPECT_TRUE(stream.AtEnd());
}

// Bytes after the stated data size are not data: they are ignored, never
// appended to the file.
TEST(voSecureStreamTest, StopsAtTheStatedSize) {
    const std::string file = SecureBytes("hello") + std::string(37, 'z') + SecureBytes("more data");
    crReadOnlyStream source(static_cast<int>(file.size()), file.data());
    voSecureStream stream(&source, nullptr);
    EXPECT_EQ(stream.GetOpenMode(), voBlockCipherStream::kOpenRead);
    EXPECT_EQ(ReadAll(stream), "hello");

    // A memory view that ends inside a block or before the stated size is
    // refused, never read past its end; it tells what it holds.
    const std::string big = SecureBytes(std::string(40, 'q'));
    // The whole file is 16 + 40 = 56 bytes. Cuts below 16 hold just the cut itself; 21 leaves 5
    // bytes, no full block, so 0; 55 leaves 39, so 4 blocks or 32.
    for (size_t cut : {size_t(12), size_t(14), size_t(16), size_t(21), size_t(32), size_t(55)}) {
        SCOPED_TRACE(cut);
        crReadOnlyStream shortSource(static_cast<int>(cut), big.data());
        voSecureStream shortStream(false, nullptr);
        EXPECT_FALSE(shortStream.Open(&shortSource));
        EXPECT_TRUE(shortStream.IsCutShort());
        EXPECT_EQ(shortStream.IsHeaderCut(), cut < 16);
        EXPECT_EQ(shortStream.GetHeldSize(), cut < 16 ? cut : (cut - 16) / 8 * 8);
        EXPECT_EQ(shortSource.GetPosition(), 0u);
    }
    crReadOnlyStream wholeSource(static_cast<int>(big.size()), big.data());
    voSecureStream wholeStream(false, nullptr);
    ASSERT_TRUE(wholeStream.Open(&wholeSource));
    EXPECT_EQ(ReadAll(wholeStream), std::string(40, 'q'));
}

TEST(voSecureStreamTest, RefusesOtherSources) {
    const std::string plain = "plain text that is no secure file at all";
    crReadOnlyStream source(static_cast<int>(plain.size()), plain.data());
    voSecureStream stream(false, nullptr);
    EXPECT_FALSE(stream.Open(&source));
    EXPECT_EQ(source.GetPosition(), 0u);

    // Eight bytes cannot hold even the signature.
    const std::string tiny = "ewiajkuk";
    crReadOnlyStream tinySource(static_cast<int>(tiny.size()), tiny.data());
    EXPECT_FALSE(stream.Open(&tinySource));

    // The encrypted stream's signature is not this format's.
    std::string other = SecureBytes("abc");
    other.replace(0, 12, "fzklwzolmysu");
    crReadOnlyStream otherSource(static_cast<int>(other.size()), other.data());
    EXPECT_FALSE(stream.Open(&otherSource));
}

TEST(voSecureStreamTest, ServerKey) {
    const uint32_t key[4] = {0xDEADBEEF, 0x01234567, 0x89ABCDEF, 0xFEDCBA98};
    const std::string file = SecureBytes("game code", key);
    crReadOnlyStream source(static_cast<int>(file.size()), file.data());
    voSecureStream right(&source, key);
    EXPECT_EQ(ReadAll(right), "game code");
    // Only the text has to differ here; the test does not require Open to refuse a wrong key.
    voSecureStream wrong(&source, nullptr);
    EXPECT_NE(ReadAll(wrong), "game code");
}
