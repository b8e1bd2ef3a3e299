/*
 * Checks the record, the deep copy and the refusal of malformed input for voNetSharedState, a
 * named list of variables with a server-may-delete flag. The record holds the name, the variable
 * count, that flag and then the variables. Read and Copy both replace what the target held, so the
 * tests fill the target first and look for leftovers.
 */
#include "NetTestSupport.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voNetSharedState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using nettest::ReadView;
using test::RefusalLines;
using test::StreamBytes;
using Bytes_t = std::vector<uint8_t>;

namespace {

std::unique_ptr<voGenericVar> MakeVar(const char* name, int32_t value) {
    auto var = std::make_unique<voGenericVar>();
    var->SetName(name);
    var->Value().SetInt(value);
    return var;
}

} // namespace

TEST(voNetSharedState, EmptyStateRecord) {
    voNetSharedState state("abc");
    state.SetServerMayDelete(true);
    crRAMStream stream;
    state.Write(&stream);
    // A 16-bit name length of 3, the letters of the name, a 32-bit count of 0 and the flag byte;
    // the numbers are stored low byte first.
    EXPECT_EQ(StreamBytes(stream), (Bytes_t{0x03, 0x00, 0x61, 0x62, 0x63, 0, 0, 0, 0, 0x01}));
}

TEST(voNetSharedState, RoundTripReplacesWhatTheStateHeld) {
    voNetSharedState state("door");
    state.AddVar(MakeVar("open", 1));
    auto text = std::make_unique<voGenericVar>();
    text->SetName("who");
    text->Value().SetString("Kira");
    state.AddVar(std::move(text));
    crRAMStream stream;
    state.Write(&stream);

    voNetSharedState back;
    // The old variable and the flag both differ from the source, so a Read that merged instead of
    // replacing would show.
    back.AddVar(MakeVar("stale", 9));
    back.SetServerMayDelete(true);
    ReadView view(StreamBytes(stream));
    ASSERT_TRUE(back.Read(view.Get()));
    EXPECT_EQ(back.GetName(), "door");
    EXPECT_FALSE(back.GetServerMayDelete());
    ASSERT_EQ(back.GetNumVars(), 2u);
    EXPECT_EQ(back.GetVar(0)->GetName(), ST::string("open"));
    EXPECT_EQ(back.GetVar(0)->Value().ToInt(), 1);
    EXPECT_EQ(back.GetVar(1)->Value().ToString(), ST::string("Kira"));
    // Two variables were read, so index 2 is one past the end and yields null.
    EXPECT_EQ(back.GetVar(2), nullptr);
}

TEST(voNetSharedState, CopyIsDeep) {
    voNetSharedState source("s");
    source.SetServerMayDelete(true);
    source.AddVar(MakeVar("a", 1));
    voNetSharedState copy;
    copy.AddVar(MakeVar("old", 2));
    copy.Copy(&source);
    // Changing and then removing the source variable would reach the copy if the two shared it.
    source.GetVar(0)->Value().SetInt(5);
    source.RemoveVar(0);
    ASSERT_EQ(copy.GetNumVars(), 1u);
    EXPECT_EQ(copy.GetVar(0)->Value().ToInt(), 1);
    EXPECT_EQ(copy.GetName(), "s");
    EXPECT_TRUE(copy.GetServerMayDelete());
}

TEST(voNetSharedState, MalformedRecordsAreRefusedAndLeaveTheStateEmpty) {
    const std::vector<std::pair<const char*, Bytes_t>> cases = {
        // A count of 0x40000000 variables in a few bytes: refused before
        // anything is made for them.
        {"count beyond the bytes left", {0x01, 0x00, 0x78, 0x00, 0x00, 0x00, 0x40, 0x00}},
        {"ends before the count", {0x01, 0x00, 0x78, 0x01, 0x00}},
        // Two variables announced, the second one cut short.
        {"variable cut short",
         {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF, 0x00, 0xF0, 0x00, 0x01}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        voNetSharedState state;
        // The old variable must go even when the record fails before its count has been read.
        state.AddVar(MakeVar("old", 1));
        const size_t before = RefusalLines().size();
        ReadView view(bytes);
        EXPECT_FALSE(state.Read(view.Get()));
        EXPECT_EQ(state.GetNumVars(), 0u);
        // Only the fact that something is logged is fixed here, not the number of lines.
        EXPECT_GT(RefusalLines().size(), before);
    }
}

TEST(voNetSharedState, NameLongerThanTheRecordReadsEmpty) {
    // The name's length (0x10) runs past the record: the name is empty and
    // the bytes after the length word are read as the rest of the record.
    ReadView view({0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01});
    voNetSharedState state("x");
    // After the length word, the four zero bytes serve as the count and the final 0x01 as the
    // delete flag, so the read succeeds with no variables.
    ASSERT_TRUE(state.Read(view.Get()));
    EXPECT_EQ(state.GetName(), "");
    EXPECT_TRUE(state.GetServerMayDelete());
}
