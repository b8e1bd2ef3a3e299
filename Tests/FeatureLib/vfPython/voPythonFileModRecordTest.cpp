// The script modifier's record: read from bytes written by hand, written
// back, and refused when it does not fit.
#include "support/PageResMgr.h"
#include "support/RecordBytes.h"
#include "vfPython/voPythonFileMod.h"

#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a record byte by byte. The class passes itself to its base, so the chained calls hand
// back a Rec and Head and Str can be mixed with the base's own writers. Order matters: Head first,
// then the receiver count and receivers, then the parameter count and, for each parameter, id,
// type and value.
class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
    // The multi-modifier part of a modifier without key, then the file name.
    Rec& Head(const std::string& file = "xSwitch") { return NoKey().U32(0).U32(0).Safe(file); }
    // The count includes the closing zero, so "abc" becomes 4, 'a', 'b', 'c', 0. An empty string
    // is the count 0 alone, with no closing zero after it.
    Rec& Str(const std::string& text) {
        if (text.empty())
            return U32(0);
        return U32(static_cast<uint32_t>(text.size() + 1)).Raw(text).U8(0);
    }
};

class PythonFileModRecordTest : public test::PageResMgrFixture {
protected:
    // Reads bytes into a new modifier; the refusals it caused.
    uint32_t Read(voPythonFileMod& mod, const std::vector<uint8_t>& bytes) {
        crRAMStream stream;
        test::Fill(stream, bytes);
        // The counter keeps running for the whole thread, so only the difference across the read
        // belongs to this record. Anything else on this thread that refuses between the two calls
        // would be counted too.
        const uint32_t before = voStatusLog::RefusalsOnThisThread();
        mod.Read(&stream, fMgr);
        return voStatusLog::RefusalsOnThisThread() - before;
    }
    std::vector<uint8_t> Written(voPythonFileMod& mod) {
        crRAMStream stream;
        mod.Write(&stream, fMgr);
        return test::StreamBytes(stream);
    }
};

// Covers both directions with one record: the fields show that each value was understood, and the
// byte comparison at the end shows that writing loses nothing, ids included, which no other line
// here checks.
TEST_F(PythonFileModRecordTest, ValuesOfEachKindRoundTrip) {
    ASSERT_TRUE(fMgr->CreatePage(voLocation(0x150), "RecAge", "Page"));
    auto* target = new voPythonFileMod;
    const voKey key = fMgr->NewKey("Receiver", target, voLocation(0x150));
    fKeys.push_back(key);

    // After the one receiver come eight parameters with ids 1 to 8. Their types are 1 (int -5), 2
    // (float 2.5), 3 (bool), 4 ("abc"), 13 (an empty string), 7 (a key), 24 and 99. The last two
    // end after their type, so a reader that took value bytes for 24 would swallow the start of
    // the next parameter.
    const std::vector<uint8_t> bytes = Rec(fMgr)
                                           .Head()
                                           .U32(1)
                                           .Key(key)
                                           .U32(8)
                                           .I32(1)
                                           .I32(1)
                                           .I32(-5)
                                           .I32(2)
                                           .I32(2)
                                           .F32(2.5f)
                                           .I32(3)
                                           .I32(3)
                                           .U32(1)
                                           .I32(4)
                                           .I32(4)
                                           .Str("abc")
                                           .I32(5)
                                           .I32(13)
                                           .Str("")
                                           .I32(6)
                                           .I32(7)
                                           .Key(key)
                                           .I32(7)
                                           .I32(24)
                                           .I32(8)
                                           .I32(99)
                                           .Get();
    voPythonFileMod mod;
    ASSERT_EQ(Read(mod, bytes), 0u);
    EXPECT_EQ(mod.GetPythonFile(), "xSwitch");
    ASSERT_EQ(mod.GetReceivers().size(), 1u);
    EXPECT_EQ(mod.GetReceivers()[0], key);
    ASSERT_EQ(mod.GetNumParameters(), 8u);
    EXPECT_EQ(mod.GetParameter(0).datarecord.fIntNumber, -5);
    EXPECT_EQ(mod.GetParameter(1).datarecord.fFloatNumber, 2.5f);
    EXPECT_TRUE(mod.GetParameter(2).datarecord.fBool);
    EXPECT_EQ(mod.GetParameter(3).fString, "abc");
    EXPECT_TRUE(mod.GetParameter(4).fString.empty());
    EXPECT_EQ(mod.GetParameter(5).fObjectKey, key);
    EXPECT_EQ(mod.GetParameter(6).fValueType, voPythonParameter::kNone);
    // This parameter is the last in the record, so a reader expecting a value here would run past
    // the end and the refusal count above would not be 0.
    EXPECT_EQ(mod.GetParameter(7).fValueType, 99) << "an unknown type is kept";
    EXPECT_EQ(test::Hex(Written(mod)), test::Hex(bytes));
}

// Writes single parameters without a modifier around them, so a wrong form shows up in the
// parameter's own bytes and cannot be hidden by a reader that makes the same mistake.
TEST_F(PythonFileModRecordTest, StringsAndValuelessTypesHaveTheirExactForms) {
    struct Case {
        const char* fWhat;
        voPythonParameter fParam;
        std::vector<uint8_t> fBytes; // after id and type
    };
    voPythonParameter abc;
    abc.fValueType = voPythonParameter::kString;
    abc.fString = "abc";
    voPythonParameter empty;
    empty.fValueType = voPythonParameter::kString;
    voPythonParameter zero;
    zero.fValueType = 0;
    // Stays as constructed; nothing may follow its id and type.
    voPythonParameter none;
    const std::vector<Case> cases = {
        {"abc", abc, {0x04, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"empty string", empty, {0, 0, 0, 0}},
        {"type 0", zero, {}},
        {"type 24", none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        crRAMStream stream;
        c.fParam.Write(&stream, fMgr);
        const std::vector<uint8_t> written = test::StreamBytes(stream);
        // Id and type take four bytes each, so "abc" gives 8 + 8 = 16 bytes and the empty string 8
        // + 4 = 12. This has to stop the test on failure, because the next line steps 8 bytes into
        // the vector.
        ASSERT_EQ(written.size(), 8 + c.fBytes.size());
        EXPECT_EQ(std::vector<uint8_t>(written.begin() + 8, written.end()), c.fBytes);
    }
}

// Here the bytes written differ from those read: the values survive, but in their normal form.
TEST_F(PythonFileModRecordTest, BoolStoredAsTwoComesBackAsOneAndStringEndAsZero) {
    // The bool is stored as 2. The string's count of 3 covers "ab" and a last byte of 7, which the
    // reader drops whatever its value.
    const std::vector<uint8_t> bytes = Rec(fMgr)
                                           .Head()
                                           .U32(0)
                                           .U32(2)
                                           .I32(1)
                                           .I32(3)
                                           .U32(2)
                                           .I32(2)
                                           .I32(4)
                                           .U32(3)
                                           .Raw("ab")
                                           .U8(7)
                                           .Get();
    voPythonFileMod mod;
    ASSERT_EQ(Read(mod, bytes), 0u);
    EXPECT_TRUE(mod.GetParameter(0).datarecord.fBool);
    EXPECT_EQ(mod.GetParameter(1).fString, "ab");
    // Differs from the input in two places only: the bool's 2 is now 1, and the string's last byte
    // 7 is now 0.
    const std::vector<uint8_t> expected = Rec(fMgr)
                                              .Head()
                                              .U32(0)
                                              .U32(2)
                                              .I32(1)
                                              .I32(3)
                                              .U32(1)
                                              .I32(2)
                                              .I32(4)
                                              .U32(3)
                                              .Raw("ab")
                                              .U8(0)
                                              .Get();
    EXPECT_EQ(test::Hex(Written(mod)), test::Hex(expected));
}

// Two zero counts after the file name make a complete record, so reading it must not count as a
// refusal.
TEST_F(PythonFileModRecordTest, EmptyListsReadAsNothing) {
    voPythonFileMod mod;
    ASSERT_EQ(Read(mod, Rec(fMgr).Head().U32(0).U32(0).Get()), 0u);
    EXPECT_TRUE(mod.GetReceivers().empty());
    EXPECT_EQ(mod.GetNumParameters(), 0u);
}

// Each record must raise the counter by exactly one: none means bad data was accepted, two or more
// that a single fault was reported repeatedly.
TEST_F(PythonFileModRecordTest, RecordsThatDoNotFitAreRefusedWithOneLine) {
    const std::vector<uint8_t> full =
        Rec(fMgr).Head().U32(0).U32(1).I32(4).I32(4).Str("text").Get();
    struct Case {
        const char* fWhat;
        std::vector<uint8_t> fBytes;
    };
    // The counts promise far more than the bytes that follow. With at least 8 bytes per parameter,
    // 0x40000000 of them come to 2^33, which wraps to 0 in 32 bits, so a size check done in that
    // width would let the count through. In the UTF-8 case 0xC3 opens a two-byte character, but
    // 0x28 cannot continue it. The last record stops where the file name should begin.
    std::vector<Case> cases = {
        {"huge receiver count", Rec(fMgr).Head().U32(0xFFFFFFF0).Get()},
        {"huge parameter count", Rec(fMgr).Head().U32(0).U32(0x40000000).Get()},
        {"string count past the end", Rec(fMgr).Head().U32(0).U32(1).I32(1).I32(4).U32(500).Get()},
        {"text not UTF-8",
         Rec(fMgr).Head().U32(0).U32(1).I32(1).I32(4).U32(3).U8(0xC3).U8(0x28).U8(0).Get()},
        {"unreadable receiver key", Rec(fMgr).Head().U32(1).U8(1).U8(0).Get()},
        {"no file name", Rec(fMgr).NoKey().U32(0).U32(0).Get()},
    };
    // The string at the end of the full record takes 9 bytes: a count of 5, "text" and a zero.
    // Cuts of 1 to 4 leave too little text, 5 leaves the count alone, and 6 and 7 break into the
    // count itself.
    for (size_t cut = 1; cut < 8; ++cut)
        cases.push_back({"truncated", std::vector<uint8_t>(full.begin(), full.end() - cut)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        voPythonFileMod mod;
        EXPECT_EQ(Read(mod, c.fBytes), 1u);
        // Holds even where the count of 1 was read and the parameter's id and type were present: a
        // parameter that fails halfway must not remain in the list.
        EXPECT_EQ(mod.GetNumParameters(), 0u);
    }
}

} // namespace
