// The activator, condition-reference, exclude-region, responder-enable,
// interest, confirmation and console messages: each made by the factory with its defaults (or known
// to it but never made), written with exactly its record's bytes, and read
// back into a new object that writes the same bytes again.

#include "MsgTestSupport.h"
#include "vnFactory/voFactory.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace test;

namespace {

// One row of the table. The name serves twice, as the class name the factory must report and as
// the test's name, so it has to be a plain identifier.
struct LogicMsgCase {
    std::string name;
    uint16_t index;
    bool made;             // the factory makes it by index
    uint32_t defaultFlags; // of a default-constructed object
    std::function<voMessage*()> make;
    Bytes record; // without the class index
    // Runs on the object read back, before it is written again; left null where the byte
    // comparison says enough.
    std::function<void(voMessage*)> check = nullptr;
};

// Found by the test framework through the argument's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const LogicMsgCase& c, std::ostream* os) {
    *os << c.name;
}

// The lambdas put off making messages and asking for keys until a test runs. The records are built
// together with the table, which works because Cam() spells out fixed numbers and asks the manager
// for nothing.
std::vector<LogicMsgCase> LogicCases() {
    std::vector<LogicMsgCase> cases;

    // The keys stay in this process: they read back empty.
    cases.push_back({"voActivatorMsg", 0x0219, true, 0x800,
                     [] {
                         auto* m = new voActivatorMsg;
                         m->SetTriggerType(voActivatorMsg::kVolumeEnter);
                         // Real keys are set on purpose: if one of them were streamed, the written
                         // bytes would no longer match a record that holds only the type, 9, and
                         // the point.
                         m->fPickedObj = CamKey();
                         m->fHiteeObj = CamKey();
                         m->fHitterObj = AvatarKey();
                         m->fHitPoint = crPoint3(1.f, 2.f, 3.f);
                         return m;
                     },
                     Bytes().Base().U32(9).Pt(1.f, 2.f, 3.f),
                     [](voMessage* m) {
                         auto* msg = As<voActivatorMsg>(m);
                         EXPECT_TRUE(msg->TriggerType());
                         EXPECT_EQ(msg->fTriggerType, uint32_t(voActivatorMsg::kVolumeEnter));
                         EXPECT_EQ(msg->fHitPoint, crPoint3(1.f, 2.f, 3.f));
                         EXPECT_FALSE(msg->fPickedObj);
                         EXPECT_FALSE(msg->fHiteeObj);
                         EXPECT_FALSE(msg->fHitterObj);
                     }});
    // No slot: -1 is the byte 0xFF after the reference record.
    cases.push_back(
        {"voCondRefMsg", 0x024E, true, 0x800,
         [] {
             auto* m = new voCondRefMsg;
             // With a receiver the base record is spelled out by hand: empty sender, a count of 1,
             // the key, time stamp 0.0 and flags 0x800.
             m->AddReceiver(CamKey());
             m->SetContext(voRefMsg::kOnCreate);
             return m;
         },
         Bytes().NoKey().U32(1).Cam().F64(0.0).U32(0x800).U8(1).NoKey().NoKey().U8(0xFF),
         [](voMessage* m) {
             // The byte must be read as signed, or the slot would come back as 255.
             EXPECT_EQ(As<voCondRefMsg>(m)->fWhich, -1);
             EXPECT_EQ(As<voCondRefMsg>(m)->GetContext(), voRefMsg::kOnCreate);
             EXPECT_EQ(m->GetReceiver(0), CamKey());
         }});
    cases.push_back({"voExcludeRegionMsg", 0x0335, true, 0x800,
                     [] {
                         auto* m = new voExcludeRegionMsg;
                         // The command takes one byte and the synch flags four, so the record ends
                         // in U8(1) and U32(8).
                         m->SetCmd(voExcludeRegionMsg::kRelease);
                         m->fSynchFlags = 0x8; // send immediately
                         return m;
                     },
                     Bytes().Base().U8(1).U32(8),
                     [](voMessage* m) {
                         EXPECT_EQ(As<voExcludeRegionMsg>(m)->GetCmd(),
                                   voExcludeRegionMsg::kRelease);
                         EXPECT_EQ(As<voExcludeRegionMsg>(m)->fSynchFlags, 8u);
                     }});
    // Any non-zero byte enables.
    cases.push_back({"voResponderEnableMsg", 0x0302, true, 0x800,
                     [] { return new voResponderEnableMsg(false); }, Bytes().Base().U8(0),
                     [](voMessage* m) { EXPECT_FALSE(As<voResponderEnableMsg>(m)->fEnable); }});
    // The modifier's type is not streamed.
    cases.push_back({"voInterestingModMsg", 0x0249, true, 0x800,
                     [] {
                         auto* m = new voInterestingModMsg;
                         // Adds 0x10 to the default 0x800, which is why the record starts with
                         // flags 0x810 while a fresh object is still expected to have 0x800.
                         m->SetBCastFlag(voMessage::kPropagateToModifiers);
                         m->fWeight = 0.5f;
                         m->fRadius = 10.f;
                         m->fSize = 2.f;
                         m->fPos = crPoint3(4.f, 5.f, 6.f);
                         m->fObj = CamKey();
                         // A value other than the default, so that the 0 found after reading
                         // proves the field was left out.
                         m->fType = 3;
                         return m;
                     },
                     Bytes().Base(0x810).F32(0.5f).F32(10.f).F32(2.f).Pt(4.f, 5.f, 6.f).Cam(),
                     [](voMessage* m) {
                         auto* msg = As<voInterestingModMsg>(m);
                         EXPECT_EQ(msg->fObj, CamKey());
                         EXPECT_EQ(msg->fPos, crPoint3(4.f, 5.f, 6.f));
                         EXPECT_EQ(msg->fType, 0);
                     }});
    // No check function: the record is the base alone, and the flags 0x808 are already compared on
    // the fresh object and in the bytes.
    cases.push_back({"voInterestingPing", 0x025B, true, 0x808, [] { return new voInterestingPing; },
                     Bytes().Base(0x808)});
    // Confirmations never leave the process: no record, never made.
    cases.push_back(
        {"voConfirmationMsg", 0x04A7, false, 0x800,
         [] { return new voConfirmationMsg("Quit?", voConfirmationMsg::Type::YesNo, CamKey()); },
         Bytes()});
    cases.push_back({"voLocalizedConfirmationMsg", 0x04A8, false, 0x800,
                     [] {
                         // Text and arguments are filled in, yet the record must stay empty.
                         return new voLocalizedConfirmationMsg("Global.Ask", {"a", "b"},
                                                               voConfirmationMsg::Type::OK);
                     },
                     Bytes()});
    // A line command with an empty line: the command, then a zero length.
    cases.push_back({"voConsoleMsg", 0x02F4, true, 0x808,
                     [] { return new voConsoleMsg(voConsoleMsg::kExecuteLine, ""); },
                     Bytes().Base(0x808).U32(2).U16(0),
                     [](voMessage* m) {
                         EXPECT_EQ(As<voConsoleMsg>(m)->GetCmd(),
                                   uint32_t(voConsoleMsg::kExecuteLine));
                         EXPECT_TRUE(As<voConsoleMsg>(m)->GetString().empty());
                     }});
    return cases;
}

class LogicMsgRecordTest : public ::testing::TestWithParam<LogicMsgCase> {};

// Takes one case through its whole round: make by index, write, read, write again. The second
// write matters because it shows a field that was read wrongly even where the case's check does
// not look at it. The ASSERT lines stop the test before a null or wrong object is used.
TEST_P(LogicMsgRecordTest, DefaultsWriteReadAndRewrite) {
    const LogicMsgCase& c = GetParam();

    // The factory knows the class; it makes those that may come from a
    // stream, with their defaults.
    EXPECT_STREQ(voFactory::GetNameOfClass(c.index), c.name.c_str());
    // The handle takes over the reference the factory returns instead of adding one, so the object
    // goes when the test ends. A null result just leaves the handle empty.
    crRef<voCreatable> fresh(voFactory::Create(c.index), crStealRef);
    if (c.made) {
        ASSERT_NE(fresh.Get(), nullptr);
        // The cast adds no reference, so msg is valid only as long as fresh holds the object.
        voMessage* msg = voMessage::ConvertNoRef(fresh.Get());
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->ClassName(), c.name);
        EXPECT_EQ(msg->GetAllBCastFlags(), c.defaultFlags);
        EXPECT_FALSE(msg->GetSender());
        EXPECT_EQ(msg->GetNumReceivers(), 0u);
        EXPECT_EQ(msg->GetTimeStamp(), 0.0);
    } else {
        EXPECT_EQ(fresh.Get(), nullptr);
        // The base class comes first, the derived one second. The class hierarchy is known by
        // index even where no object can be made.
        EXPECT_TRUE(voFactory::DerivesFrom(voMessageIDX, c.index));
    }

    // Written through the resource manager: class index, then the record.
    crRef<voMessage> made(c.make(), crStealRef);
    // Guards the table itself: the lambda must build the class whose index the row names.
    ASSERT_EQ(made->ClassIndex(), c.index);
    crRAMStream written;
    Mgr().WriteCreatable(&written, made.Get());
    Bytes expected;
    // The record in the case leaves out the index, so it is put in front here; 0x025B, for
    // example, goes out as 5B 02.
    expected.U16(c.index);
    for (uint8_t byte : c.record.Get())
        expected.U8(byte);
    EXPECT_EQ(Hex(written), Hex(expected.Get()));

    // Read back into a new object, which writes the same bytes again; a
    // class the factory never makes reads back as nothing and consumes only
    // its index.
    written.Rewind();
    // Writing left the position at the end, so the stream had to be rewound before this read.
    crRef<voCreatable> read(Mgr().ReadCreatable(&written), crStealRef);
    // Catches a reader that stops short of its record. It holds for the classes never made as
    // well, because their record is empty and the index is the whole stream.
    EXPECT_EQ(written.GetSizeLeft(), 0u);
    if (!c.made) {
        EXPECT_EQ(read.Get(), nullptr);
        return;
    }
    voMessage* readMsg = voMessage::ConvertNoRef(read.Get());
    ASSERT_NE(readMsg, nullptr);
    // Calling an empty std::function would throw, so cases without a check are passed over.
    if (c.check)
        c.check(readMsg);
    crRAMStream rewritten;
    Mgr().WriteCreatable(&rewritten, readMsg);
    EXPECT_EQ(Hex(rewritten), Hex(expected.Get()));
}

// The generator names each test after its class instead of a running number; the names must be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(EveryClass, LogicMsgRecordTest, ::testing::ValuesIn(LogicCases()),
                         [](const ::testing::TestParamInfo<LogicMsgCase>& info) {
                             return info.param.name;
                         });

// ---- small behaviours ----

TEST(LogicMsgBehavior, ActivatorWithoutATypeAnswersFalse) {
    voActivatorMsg msg;
    EXPECT_FALSE(msg.TriggerType());
    msg.SetTriggerType(voActivatorMsg::kPickedTrigger);
    EXPECT_TRUE(msg.TriggerType());
}

TEST(LogicMsgBehavior, ConditionReferenceForAReceiver) {
    // The constructor alone sets the receiver, the slot and the kOnCreate context, where the
    // table's case starts from the default slot -1 and sets the others by hand.
    crRef<voCondRefMsg> msg(new voCondRefMsg(CamKey(), 4), crStealRef);
    EXPECT_EQ(msg->GetContext(), voRefMsg::kOnCreate);
    EXPECT_EQ(msg->fWhich, 4);
    ASSERT_EQ(msg->GetNumReceivers(), 1u);
    EXPECT_EQ(msg->GetReceiver(0), CamKey());
    EXPECT_TRUE(voFactory::DerivesFrom(voRefMsgIDX, voCondRefMsgIDX));
}

TEST(LogicMsgBehavior, ConsoleTextTravelsAsLatin1) {
    // C3 A9 is the UTF-8 form of U+00E9, which Latin-1 holds in the single byte E9. The five bytes
    // given here are therefore written with length 4, as 43 61 66 E9.
    crRef<voConsoleMsg> msg(new voConsoleMsg(voConsoleMsg::kAddLine, "Caf\xC3\xA9"), crStealRef);
    crRAMStream stream;
    msg->Write(&stream, &Mgr());
    EXPECT_EQ(Hex(stream),
              Hex(Bytes().Base(0x808).U32(1).U16(4).U8('C').U8('a').U8('f').U8(0xE9).Get()));
    stream.Rewind();
    // Write put out no class index, so the reader is made by hand and not through the manager.
    crRef<voConsoleMsg> read(new voConsoleMsg, crStealRef);
    read->Read(&stream, &Mgr());
    // Reading turns E9 back into C3 A9, so the text equals the original and not the bytes on the
    // stream.
    EXPECT_EQ(read->GetString(), ST::string("Caf\xC3\xA9"));
    EXPECT_EQ(read->GetCmd(), uint32_t(voConsoleMsg::kAddLine));
}

TEST(LogicMsgBehavior, ConfirmationHoldsItsCallbackUntilDestroyed) {
    // Pins the number behind the name, so that reordering the enumerators shows up here.
    EXPECT_EQ(static_cast<int>(voConfirmationMsg::Result::Logout), 62);
    // Two names for one value: a switch cannot have a label for both.
    EXPECT_EQ(voConfirmationMsg::Result::Yes, voConfirmationMsg::Result::OK);

    // A key callback holds the key until the message goes.
    const uint16_t handles = CamKey()->GetRefCount();
    {
        crRef<voConfirmationMsg> msg(
            new voConfirmationMsg("Sure?", voConfirmationMsg::Type::YesNo, CamKey()), crStealRef);
        // Compared with the count taken beforehand, because other handles to this key exist.
        // CamKey() returns a reference, so asking for the count does not change it.
        EXPECT_EQ(CamKey()->GetRefCount(), handles + 1);
        EXPECT_EQ(std::get<voKey>(msg->GetCallback()), CamKey());
        EXPECT_EQ(msg->GetAllBCastFlags(), uint32_t(voMessage::kLocalPropagate));
    }
    // The message died with the block and gave its handle back.
    EXPECT_EQ(CamKey()->GetRefCount(), handles);

    // A callable gets the answer.
    voConfirmationMsg::Result got = voConfirmationMsg::Result::Cancel;
    // A default message has type OK and no callback at all, so whoever answers it has to look at
    // which alternative is held before calling.
    voConfirmationMsg ask;
    EXPECT_EQ(ask.GetType(), voConfirmationMsg::Type::OK);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ask.GetCallback()));
    // The callable refers to got, which is declared before the message and so outlives it.
    ask.SetCallback(std::function<void(voConfirmationMsg::Result)>(
        [&](voConfirmationMsg::Result r) { got = r; }));
    // Alternative 1 is the callable; std::get would throw if another were held. Since got starts
    // as Cancel, finding Logout in it proves that the call arrived with its argument.
    std::get<1>(ask.GetCallback())(voConfirmationMsg::Result::Logout);
    EXPECT_EQ(got, voConfirmationMsg::Result::Logout);

    voLocalizedConfirmationMsg localized;
    // GetArgs hands out the message's own list, so the push changes the message itself.
    localized.GetArgs().push_back("Harbor");
    EXPECT_EQ(localized.GetArgs().size(), 1u);
    // Replaces the whole list; nothing of the earlier argument stays.
    localized.SetArgs({});
    EXPECT_TRUE(localized.GetArgs().empty());
}

} // namespace
