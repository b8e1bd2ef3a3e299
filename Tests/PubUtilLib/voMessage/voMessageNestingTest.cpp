// Messages that hold messages (a clone message's trigger, the callbacks of a
// message with callbacks, and chains mixing the two) are read by recursion.
// The engine's own writers make the few levels real records use, which read
// back whole; a record nested past the bound, however deep, is refused with
// one line and leaves the outermost message inert and holding nothing.
#include "MsgTestSupport.h"
#include "support/NestedRecord.h"
#include "support/UserData.h"
#include "vnMessage/voMessageWithCallbacks.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voMessageCreatable.h"
#include "voNestedCreatable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace test;

struct NestingFamily {
    const char* name;
    // A new holder holding child (a reference of its own; child may be null).
    std::function<voMessage*(voMessage* child)> make;
};

voMessage* MakeClone(voMessage* child) {
    auto* msg = new voLoadCloneMsg;
    msg->AddReceiver(CamKey());
    msg->SetTriggerMsg(child);
    return msg;
}

voMessage* MakeWithCallbacks(voMessage* child) {
    auto* msg = new voMessageWithCallbacks;
    msg->AddReceiver(CamKey());
    msg->AddCallback(child);
    return msg;
}

voMessage* ChildOf(voMessage* holder) {
    if (auto* clone = voLoadCloneMsg::ConvertNoRef(holder))
        return clone->GetTriggerMsg();
    if (auto* withCallbacks = voMessageWithCallbacks::ConvertNoRef(holder))
        return withCallbacks->GetNumCallbacks() ? withCallbacks->GetCallback(0) : nullptr;
    return nullptr;
}

// A chain of `levels` holders made by make, innermost first (holding none).
crRef<voMessage> Chain(const std::function<voMessage*(voMessage*)>& make, int levels) {
    crRef<voMessage> inner;
    for (int i = 0; i < levels; i++)
        inner = crRef<voMessage>(make(inner.Get()), crStealRef);
    return inner;
}

std::vector<uint8_t> Written(voMessage* msg) {
    crRAMStream s;
    Mgr().WriteCreatable(&s, msg);
    return StreamBytes(s);
}

int Depth(voMessage* msg) {
    int depth = 0;
    for (voMessage* m = msg; m; m = ChildOf(m))
        depth++;
    return depth;
}

class MessageNestingTest : public testing::TestWithParam<NestingFamily> {};

TEST_P(MessageNestingTest, EngineRecordsReadWholeDeepOnesAreRefusedOnce) {
    const NestingFamily& f = GetParam();
    // Two holders a level for the mixed family.
    const int perLevel = Depth(Chain(f.make, 1).Get());
    std::vector<uint8_t> oneLevel = Written(Chain(f.make, 1).Get());
    // A message with callbacks holding none writes a count of 0, not a null
    // entry: give it one null entry by hand, the slot the chain nests in.
    const bool countOfNone = oneLevel[oneLevel.size() - 1] != 0x80;
    if (countOfNone) {
        oneLevel.resize(oneLevel.size() - 4);
        for (uint8_t b : {1, 0, 0, 0, 0x00, 0x80})
            oneLevel.push_back(b);
    }

    // A few levels, as the engine writes them: the hand-made chain matches
    // the writer's bytes, and reads back whole without a line.
    {
        const crRef<voMessage> written = Chain(f.make, 3);
        if (!countOfNone) {
            ASSERT_EQ(Written(written.Get()), NestedRecord(oneLevel, 0, 3));
        }
        const size_t before = RefusalLines().size();
        crRAMStream s;
        Fill(s, Written(written.Get()));
        crRef<voCreatable> read(Mgr().ReadCreatable(&s), crStealRef);
        EXPECT_EQ(Depth(voMessage::ConvertNoRef(read.Get())), 3 * perLevel);
        EXPECT_EQ(RefusalLines().size(), before);
    }

    // Every holder below the outermost, and the none of the last, is one
    // nested read: the outermost holder plus kMaxCreatableNesting - 1 below
    // it is the deepest chain that reads.
    const int deepest = kMaxCreatableNesting / perLevel;
    const struct {
        int levels;
        bool whole;
    } cases[] = {{deepest, true}, {deepest + 1, false}, {100000, false}};
    for (const auto& c : cases) {
        const size_t before = RefusalLines().size();
        crRAMStream s;
        Fill(s, NestedRecord(oneLevel, 0, c.levels));
        crRef<voCreatable> read;
        EXPECT_NO_THROW(read = crRef<voCreatable>(Mgr().ReadCreatable(&s), crStealRef));
        voMessage* outer = voMessage::ConvertNoRef(read.Get());
        ASSERT_NE(outer, nullptr) << c.levels;
        const std::vector<std::string> lines = RefusalLines();
        if (c.whole) {
            EXPECT_EQ(Depth(outer), c.levels * perLevel) << c.levels;
            EXPECT_EQ(lines.size(), before) << c.levels;
            continue;
        }
        EXPECT_EQ(Depth(outer), 1) << c.levels;
        EXPECT_EQ(outer->GetNumReceivers(), 0u) << c.levels;
        EXPECT_EQ(outer->GetAllBCastFlags(), 0u) << c.levels;
        ASSERT_EQ(lines.size(), before + 1) << c.levels;
        EXPECT_NE(lines.back().find("creatables nest deeper than 32 levels"), std::string::npos)
            << lines.back();
    }

    // The bound holds for one record: the next reads normally.
    crRAMStream s;
    Fill(s, NestedRecord(oneLevel, 0, 2));
    crRef<voCreatable> again(Mgr().ReadCreatable(&s), crStealRef);
    EXPECT_EQ(Depth(voMessage::ConvertNoRef(again.Get())), 2 * perLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Families, MessageNestingTest,
    testing::Values(NestingFamily{"CloneTrigger", MakeClone},
                    NestingFamily{"Callbacks", MakeWithCallbacks},
                    NestingFamily{"CloneAndCallbacks",
                                  [](voMessage* child) {
                                      crRef<voMessage> inner(MakeWithCallbacks(child), crStealRef);
                                      return MakeClone(inner.Get());
                                  }}),
    [](const testing::TestParamInfo<NestingFamily>& info) { return info.param.name; });

} // namespace
