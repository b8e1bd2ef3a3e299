/*
 * Drives a checksum through its cycle of start, add, finish and read, and compares the digest with
 * known hex text or with the same bytes hashed another way. Calls made out of order must throw
 * voChecksumException with an exact message, which ExpectThrows checks. A finished checksum can
 * also come directly from hex text, a memory buffer, a file or a stream, and those routes are
 * checked against each other.
 */
#include "vnEncryption/voChecksum.h"

#include "CoreLib/crStream.h"
#include "CoreLib/voFileName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pointer borrows the string's storage. A temporary made from a literal lives until the end of
// the full expression, long enough for the call that receives it.
const uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Passes only if the action throws voChecksumException with exactly this text. Another exception
// type is not caught here and fails the whole test.
void ExpectThrows(const char* text, const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    } catch (const voChecksumException& error) {
        EXPECT_STREQ(error.what(), text);
    }
}

} // namespace

TEST(voChecksumTest, DigestsOfEachKind) {
    struct Case {
        voChecksum::Type type;
        size_t size;
        const char* abc;
    };
    const Case cases[] = {
        {voChecksum::kMD5, 16, "900150983cd24fb0d6963f7d28e17f72"},
        {voChecksum::kSHA0, 20, "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880"},
        {voChecksum::kSHA1, 20, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {voChecksum::kSHA256, 32,
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const Case& c : cases) {
        voChecksum sum(c.type);
        sum.Start();
        // Splitting "abc" into one byte and two bytes shows that state carries over between calls;
        // the second round below adds all three at once and must give the same digest.
        sum.AddTo(1, Bytes("a"));
        sum.AddTo(2, Bytes("bc"));
        sum.Finish();
        EXPECT_EQ(sum.GetSize(), c.size);
        EXPECT_EQ(sum.GetAsHexString(), c.abc);
        // A finished checksum starts again from nothing.
        sum.Start();
        sum.AddTo(3, Bytes("abc"));
        sum.Finish();
        EXPECT_EQ(sum.GetAsHexString(), c.abc);
    }
}

TEST(voChecksumTest, MisuseThrowsBeforeAnythingChanges) {
    voChecksum sum(voChecksum::kMD5);
    ExpectThrows("Checksum not started", [&] { sum.AddTo(1, Bytes("a")); });
    ExpectThrows("Checksum not started", [&] { sum.Finish(); });
    ExpectThrows("Checksum not finished", [&] { sum.GetValue(); });
    sum.Start();
    ExpectThrows("Checksum in use", [&] { sum.Start(); });
    ExpectThrows("Checksum in use", [&] { sum.SetFromHexString("00"); });
    ExpectThrows("Checksum not finished", [&] { sum.GetValue(); });
    // The refused calls above must leave the running checksum untouched. It is still started, and
    // adding "abc" afterwards gives the plain digest of "abc".
    EXPECT_EQ(sum.GetStatus(), voChecksum::kStarted);
    sum.AddTo(3, Bytes("abc"));
    sum.Finish();
    EXPECT_EQ(sum.GetAsHexString(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(voChecksumTest, HexTextSetsAFinishedChecksum) {
    voChecksum sum(voChecksum::kMD5);
    // Upper-case digits are accepted, but the text read back is lower case. No Start or Finish is
    // needed on this route.
    sum.SetFromHexString("900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(sum.GetStatus(), voChecksum::kFinished);
    EXPECT_EQ(sum.GetAsHexString(), "900150983cd24fb0d6963f7d28e17f72");

    voChecksum computed(voChecksum::kMD5, 3, Bytes("abc"));
    EXPECT_TRUE(sum == computed);

    // A bad first digit counts as 15; a bad second digit makes the byte 0xFF.
    voChecksum odd(voChecksum::kMD5);
    // The pair "x1" becomes 15 * 16 + 1 = 0xF1. In the pair "1y" the bad second digit overrides
    // the valid first one, so the byte is 0xFF and not 0x1F.
    odd.SetFromHexString("x11y0000000000000000000000000000");
    EXPECT_EQ(odd.GetValue()[0], 0xF1);
    EXPECT_EQ(odd.GetValue()[1], 0xFF);

    // The length must match the kind exactly: MD5 takes 32 digits, so both 4 and 34 are refused.
    ExpectThrows("Invalid string in ISetFromHexString", [&] { odd.SetFromHexString("0011"); });
    ExpectThrows("Invalid string in ISetFromHexString",
                 [&] { odd.SetFromHexString("900150983cd24fb0d6963f7d28e17f7200"); });
}

TEST(voChecksumTest, EqualityNeedsTheSameKindAndBytes) {
    voChecksum md5(voChecksum::kMD5, 3, Bytes("abc"));
    voChecksum md5Other(voChecksum::kMD5, 3, Bytes("abd"));
    voChecksum sha0(voChecksum::kSHA0, 3, Bytes("abc"));
    voChecksum sha1(voChecksum::kSHA1, 3, Bytes("abc"));
    voChecksum unfinished(voChecksum::kMD5);
    voChecksum unfinished2(voChecksum::kMD5);
    EXPECT_TRUE(md5 == voChecksum(voChecksum::kMD5, 3, Bytes("abc")));
    EXPECT_TRUE(md5 != md5Other);
    // Both kinds give 20 bytes, so the size alone cannot tell them apart.
    EXPECT_TRUE(sha0 != sha1);
    // Without a finished value two checksums count as different, even when their kind and status
    // match.
    EXPECT_TRUE(unfinished != unfinished2);
}

TEST(voChecksumTest, FilesAndStreams) {
    test::TempDir dir;
    // Larger than the 1 MiB piece so that the file is read in several parts.
    std::string content(1024 * 1024 + 777, '\0');
    // The pattern repeats every 251 bytes, which does not divide 1 MiB evenly. The second piece
    // therefore starts at value 149 and not 0, so pieces read twice or in the wrong order would
    // change the digest.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251);
    const std::string path = dir.WriteFile("data.bin", content);

    voChecksum fromFile(voChecksum::kMD5, voFileName(path.c_str()));
    voChecksum fromBuffer(voChecksum::kMD5, content.size(), Bytes(content));
    // Stops here if the file was not read, since an unfinished checksum would only show up below
    // as an unexplained mismatch.
    ASSERT_EQ(fromFile.GetStatus(), voChecksum::kFinished);
    EXPECT_TRUE(fromFile == fromBuffer);

    crRAMStream stream;
    stream.Write(static_cast<uint32_t>(content.size()), content.data());
    // Goes back to the start so that the checksum reads the bytes just written.
    stream.Rewind();
    voChecksum fromStream(voChecksum::kMD5, &stream);
    EXPECT_TRUE(fromStream == fromBuffer);

    // A missing file leaves the checksum as it was.
    voChecksum missing(voChecksum::kMD5);
    missing.CalcFromFile(voFileName((dir / "missing.bin").c_str()));
    EXPECT_EQ(missing.GetStatus(), voChecksum::kReady);

    voChecksum busy(voChecksum::kMD5);
    busy.Start();
    // A checksum already under way refuses a file, with a different message from the one Start
    // gives.
    ExpectThrows("Checksum already started", [&] { busy.CalcFromFile(voFileName(path.c_str())); });
}
