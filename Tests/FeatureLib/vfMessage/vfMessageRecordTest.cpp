// Every feature-layer message class, one row each: made by the factory with
// its defaults, answering for itself and its bases, written with exactly the
// record's bytes (none for the classes that never leave the client), and read
// back into a new object that writes the same bytes again. Then the records
// cut short, which each class refuses without reading past the end.

#include "FeatMsgTestSupport.h"
#include "support/UserData.h"
#include "vfMessage/vfMessageCreatable.h"
#include "vnFactory/voFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace featmsg;
using M = voMessage;

namespace {

constexpr uint32_t kLocal = M::kLocalPropagate;
constexpr uint32_t kExact = M::kLocalPropagate | M::kBCastByExactType;

struct FeatMsgCase {
    std::string name;                                 // the class name
    uint16_t index;                                   // its class index
    std::vector<uint16_t> bases;                      // the indices it answers for besides its own
    bool abstract;                                    // the factory makes none
    uint32_t flags;                                   // broadcast flags of a new object
    std::function<voMessage*()> make;                 // a filled message; the caller owns it
    Bytes plain;                                      // its record, without the class index
    std::function<void(voMessage*)> check = nullptr;  // on the read-back
    bool versioned = false;                           // the class has a versioned record ...
    Bytes vplain = {};                                // ... which is this
    std::function<void(voMessage*)> vcheck = nullptr; // on the versioned read-back
    size_t keyAt = 0; // where a key reference followed by few bytes starts in plain
};

void PrintTo(const FeatMsgCase& c, std::ostream* os) {
    *os << c.name;
}

using test::As;
using test::Make;

// The name field of the GUI message: the bytes, then zeros up to 128.
Bytes& NameField(Bytes& b, const std::string& name) {
    b.Raw(name);
    for (size_t i = name.size(); i < 128; ++i)
        b.U8(0);
    return b;
}

// A score with one reference held by the caller.
crRef<vfGameScore> Score(uint32_t id, int32_t points) {
    return crRef<vfGameScore>(new vfGameScore(id, 7, "Pellets", 1, points), crStealRef);
}

std::vector<FeatMsgCase> Cases() {
    const std::vector<uint16_t> msgBase = {voMessageIDX};
    const std::vector<uint16_t> scoreBases = {voMessageIDX, vfGameScoreMsgIDX};
    std::vector<FeatMsgCase> cases;
    const auto add = [&cases](FeatMsgCase c) { cases.push_back(std::move(c)); };

    add({"vfTakMsg", 0x0364, msgBase, false, kExact, Make<vfTakMsg>([](vfTakMsg& m) {
             m.fCommand = vfTakMsg::kTakOKDialog;
             m.fUser = "Ann";
             m.fPlayerID = 0x1234;
             m.fString = "Hi \xC3\xA9";
             m.fFlags = vfTakMsg::kPrivateMsg | (5 << 8);
             m.fDelay = 2.5f;
             m.fValue = -7;
         }),
         Bytes()
             .Base(kExact)
             .U8(37)
             .Safe("Ann")
             .U32(0x1234)
             .WSafe(u"Hi \u00E9")
             .U32(0x0501)
             .F32(2.5f)
             .I32(-7),
         [](voMessage* m) {
             auto* tak = As<vfTakMsg>(m);
             EXPECT_EQ(tak->fCommand, vfTakMsg::kTakOKDialog);
             EXPECT_EQ(tak->fUser, ST::string("Ann"));
             EXPECT_EQ(tak->fPlayerID, 0x1234u);
             EXPECT_EQ(tak->fString, ST::string("Hi \xC3\xA9"));
             EXPECT_EQ(tak->fFlags, 0x0501u);
             EXPECT_EQ(tak->fDelay, 2.5f);
             EXPECT_EQ(tak->fValue, -7);
         }});
    add({"vfGameGUIMsg", 0x0322, msgBase, false, kExact, Make<vfGameGUIMsg>([](vfGameGUIMsg& m) {
             m.fCommand = vfGameGUIMsg::kLoadDialog;
             m.fString = "KIMini";
             m.fAge = "GUI";
         }),
         [] {
             Bytes b;
             b.Base(kExact).U8(2);
             return NameField(b, "KIMini").Safe("GUI");
         }(),
         [](voMessage* m) {
             auto* gui = As<vfGameGUIMsg>(m);
             EXPECT_EQ(gui->fCommand, vfGameGUIMsg::kLoadDialog);
             EXPECT_EQ(gui->fString, ST::string("KIMini"));
             EXPECT_EQ(gui->fAge, ST::string("GUI"));
         }});
    add({"vfGUINotifyMsg", 0x0359, msgBase, false, kLocal,
         Make<vfGUINotifyMsg>([](vfGUINotifyMsg& m) {
             m.fControlKey = ItemKey();
             m.fEvent = vfGUINotifyMsg::kValueChanged;
         }),
         Bytes().Base(kLocal).Item().U32(3),
         [](voMessage* m) {
             EXPECT_EQ(As<vfGUINotifyMsg>(m)->fControlKey, ItemKey());
             EXPECT_EQ(As<vfGUINotifyMsg>(m)->fEvent, 3u);
         },
         false, Bytes(), nullptr, Bytes().Base().Get().size()});
    add({"vfBackdoorMsg", 0x0465, msgBase, false, kLocal,
         [] { return new vfBackdoorMsg("Target", "some text"); },
         Bytes().Base(kLocal).Safe("Target").Safe("some text"),
         [](voMessage* m) {
             EXPECT_EQ(As<vfBackdoorMsg>(m)->fTarget, ST::string("Target"));
             EXPECT_EQ(As<vfBackdoorMsg>(m)->fString, ST::string("some text"));
         }});
    add({"vfMarkerMsg", 0x045A, msgBase, false, kExact,
         Make<vfMarkerMsg>([](vfMarkerMsg& m) { m.fMarkerID = 42; }),
         Bytes().Base(kExact).U8(0).U32(42),
         [](voMessage* m) { EXPECT_EQ(As<vfMarkerMsg>(m)->fMarkerID, 42u); }});
    add({"vfMovieEventMsg", 0x048C, msgBase, false, kLocal,
         [] { return new vfMovieEventMsg("avi/intro.webm"); },
         Bytes().Base(kLocal).U8(0).Safe("avi/intro.webm"),
         [](voMessage* m) {
             EXPECT_EQ(As<vfMovieEventMsg>(m)->fMovieName.AsString(), ST::string("avi/intro.webm"));
         }});

    // Score results never leave the client: no bytes, and what is read back
    // is a message with the defaults. The base has a creator too.
    add({"vfGameScoreMsg", 0x049F, msgBase, false, kLocal,
         [] { return new vfGameScoreMsg(static_cast<ENetError>(5)); }, Bytes()});
    add({"vfGameScoreListMsg", 0x04A0, scoreBases, false, kLocal,
         [] {
             crRef<vfGameScore> a = Score(1, 10), b = Score(2, 20);
             return new vfGameScoreListMsg(static_cast<ENetError>(5), {a.Get(), b.Get()}, 7,
                                           "Pellets");
         },
         Bytes(),
         [](voMessage* m) {
             auto* list = As<vfGameScoreListMsg>(m);
             EXPECT_EQ(list->fResult, static_cast<ENetError>(0));
             EXPECT_TRUE(list->fScores.empty());
             EXPECT_EQ(list->fOwnerId, 0u);
             EXPECT_TRUE(list->fName.empty());
         }});
    add({"vfGameScoreTransferMsg", 0x04A1, scoreBases, false, kLocal,
         [] {
             return new vfGameScoreTransferMsg(static_cast<ENetError>(5), Score(1, 10).Get(),
                                               Score(2, 20).Get());
         },
         Bytes(),
         [](voMessage* m) {
             EXPECT_FALSE(As<vfGameScoreTransferMsg>(m)->fSource);
             EXPECT_FALSE(As<vfGameScoreTransferMsg>(m)->fDestination);
         }});
    add({"vfGameScoreUpdateMsg", 0x04A2, scoreBases, false, kLocal,
         [] { return new vfGameScoreUpdateMsg(static_cast<ENetError>(5), Score(1, 10).Get()); },
         Bytes(), [](voMessage* m) { EXPECT_FALSE(As<vfGameScoreUpdateMsg>(m)->fScore); }});
    add({"voArmatureEffectMsg",
         0x0392,
         {voMessageIDX, voEventCallbackMsgIDX},
         false,
         kLocal,
         Make<voArmatureEffectMsg>([](voArmatureEffectMsg& m) {
             m.fTriggerIdx = 3;
             m.SetEvent(voEventCallbackMsg::kTime);
             m.AddReceiver(ItemKey());
         }),
         Bytes(),
         [](voMessage* m) {
             auto* effect = As<voArmatureEffectMsg>(m);
             EXPECT_EQ(effect->fTriggerIdx, -1);
             EXPECT_EQ(effect->GetEvent(), voEventCallbackMsg::kStart);
             EXPECT_EQ(effect->GetRepeats(), -1);
             EXPECT_EQ(effect->GetNumReceivers(), 0u);
         }});

    add({"voArmatureEffectStateMsg", 0x0393, msgBase, false, kLocal,
         Make<voArmatureEffectStateMsg>([](voArmatureEffectStateMsg& m) {
             m.fSurface = 4;
             m.fAddSurface = true;
         }),
         Bytes().Base(kLocal).U8(4).U8(1), [](voMessage* m) {
             EXPECT_EQ(As<voArmatureEffectStateMsg>(m)->fSurface, 4);
             EXPECT_TRUE(As<voArmatureEffectStateMsg>(m)->fAddSurface);
         }});
    add({"voClothingMsg", 0x0357, msgBase, false, kLocal, Make<voClothingMsg>([](voClothingMsg& m) {
             m.fCommands = voClothingMsg::kAddItem | voClothingMsg::kTintItem;
             m.fItemKey = ItemKey();
             m.fColor = crColorRGBA(0.5f, 0.25f, 1.f, 0.75f);
             m.fLayer = 2;
             m.fDelta = 3;
             m.fWeight = 0.625f;
         }),
         Bytes()
             .Base(kLocal)
             .U32(0x9)
             .U8(1)
             .Item()
             .F32(0.5f)
             .F32(0.25f)
             .F32(1.f)
             .F32(0.75f)
             .U8(2)
             .U8(3)
             .F32(0.625f),
         [](voMessage* m) {
             auto* cloth = As<voClothingMsg>(m);
             EXPECT_EQ(cloth->fCommands, 0x9u);
             EXPECT_EQ(cloth->fItemKey, ItemKey());
             EXPECT_EQ(cloth->fColor.g, 0.25f);
             EXPECT_EQ(cloth->fLayer, 2);
             EXPECT_EQ(cloth->fDelta, 3);
             EXPECT_EQ(cloth->fWeight, 0.625f);
         },
         true,
         Bytes().VBase(kLocal).Bits({0x7}).U32(0x9).U8(1).Item().F32(0.5f).F32(0.25f).F32(1.f).F32(
             0.75f),
         // Layer, delta and weight are not part of the versioned record: the
         // receiver keeps its defaults.
         [](voMessage* m) {
             auto* cloth = As<voClothingMsg>(m);
             EXPECT_EQ(cloth->fCommands, 0x9u);
             EXPECT_EQ(cloth->fItemKey, ItemKey());
             EXPECT_EQ(cloth->fColor.a, 0.75f);
             EXPECT_EQ(cloth->fLayer, 0);
             EXPECT_EQ(cloth->fDelta, 0);
             EXPECT_EQ(cloth->fWeight, 0.f);
         }});
    add({"voClothingUpdateBCMsg", 0x02EC, msgBase, false, kExact,
         [] { return new voClothingUpdateBCMsg; }, Bytes().Base(kExact)});
    // Name and layer stay behind: the record is the reference message's.
    add({"voElementRefMsg",
         0x0356,
         {voMessageIDX, voRefMsgIDX, voGenRefMsgIDX},
         false,
         kLocal,
         [] { return new voElementRefMsg(voKey(), voRefMsg::kOnCreate, 4, 2, "Face", 3); },
         Bytes().Base(kLocal).U8(voRefMsg::kOnCreate).NoKey().NoKey().U8(2).I32(4),
         [](voMessage* m) {
             auto* ref = As<voElementRefMsg>(m);
             EXPECT_EQ(ref->GetContext(), voRefMsg::kOnCreate);
             EXPECT_EQ(ref->GetWhich(), 4);
             EXPECT_EQ(ref->GetType(), 2);
             EXPECT_TRUE(ref->fElementName.empty());
             EXPECT_EQ(ref->fLayer, 1u);
         }});
    return cases;
}

std::string Expected(uint16_t index, const Bytes& record) {
    Bytes b;
    b.U16(index).Raw(record.Get());
    return test::Hex(b.Get());
}

class FeatMsgRecordTest : public ::testing::TestWithParam<FeatMsgCase> {};

TEST_P(FeatMsgRecordTest, DefaultsInterfacesAndRecords) {
    const FeatMsgCase& c = GetParam();

    // The factory knows the class by index and makes it with the defaults
    // (the abstract base makes nothing).
    EXPECT_STREQ(voFactory::GetNameOfClass(c.index), c.name.c_str());
    crRef<voCreatable> fresh(voFactory::Create(c.index), crStealRef);
    if (c.abstract) {
        EXPECT_EQ(fresh.Get(), nullptr);
    } else {
        ASSERT_NE(fresh.Get(), nullptr);
        voMessage* msg = voMessage::ConvertNoRef(fresh.Get());
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->ClassName(), c.name);
        EXPECT_EQ(msg->GetAllBCastFlags(), c.flags);
        EXPECT_FALSE(msg->GetSender());
        EXPECT_EQ(msg->GetNumReceivers(), 0u);
        EXPECT_EQ(msg->GetTimeStamp(), 0.0);
    }

    crRef<voMessage> made(c.make(), crStealRef);
    ASSERT_EQ(made->ClassIndex(), c.index);
    EXPECT_EQ(made->GetInterface(c.index), made.Get());
    for (uint16_t base : c.bases) {
        SCOPED_TRACE(base);
        EXPECT_EQ(made->GetInterface(base), made.Get());
        EXPECT_EQ(made->GetConstInterface(base), made.Get());
        EXPECT_TRUE(voFactory::DerivesFrom(base, c.index));
    }
    const uint16_t unrelated = c.index == vfTakMsgIDX ? vfMarkerMsgIDX : vfTakMsgIDX;
    EXPECT_EQ(made->GetInterface(unrelated), nullptr);

    // Plain: written through the resource manager, read into a new object
    // that writes the same bytes again.
    crRAMStream written;
    Mgr().WriteCreatable(&written, made.Get());
    EXPECT_EQ(test::Hex(written), Expected(c.index, c.plain));
    if (c.abstract)
        return;
    written.Rewind();
    crRef<voCreatable> read(Mgr().ReadCreatable(&written), crStealRef);
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_EQ(written.GetSizeLeft(), 0u);
    voMessage* readMsg = voMessage::ConvertNoRef(read.Get());
    ASSERT_NE(readMsg, nullptr);
    if (c.check)
        c.check(readMsg);
    crRAMStream rewritten;
    Mgr().WriteCreatable(&rewritten, readMsg);
    EXPECT_EQ(test::Hex(rewritten), test::Hex(written));

    if (!c.versioned)
        return;
    crRAMStream vwritten;
    Mgr().WriteCreatableVersion(&vwritten, made.Get());
    EXPECT_EQ(test::Hex(vwritten), Expected(c.index, c.vplain));
    vwritten.Rewind();
    crRef<voCreatable> vread(Mgr().ReadCreatableVersion(&vwritten), crStealRef);
    ASSERT_NE(vread.Get(), nullptr);
    EXPECT_EQ(vwritten.GetSizeLeft(), 0u);
    voMessage* vreadMsg = voMessage::ConvertNoRef(vread.Get());
    ASSERT_NE(vreadMsg, nullptr);
    if (c.vcheck)
        c.vcheck(vreadMsg);
}

// Every record of the class's own cut short anywhere after the base record
// is refused: one line in the log, and the message is inert (no broadcast
// flags), so sending it would deliver nothing.
class FeatMsgCutTest : public ::testing::TestWithParam<FeatMsgCase> {};

// The classes with fields of their own on the stream (the element reference
// is read by its base class).
std::vector<FeatMsgCase> CutCases() {
    std::vector<FeatMsgCase> out;
    for (FeatMsgCase& c : Cases()) {
        if (c.plain.Get().size() > Bytes().Base().Get().size() && c.index != voElementRefMsgIDX)
            out.push_back(std::move(c));
    }
    return out;
}

TEST_P(FeatMsgCutTest, RecordsCutShortAreRefused) {
    const FeatMsgCase& c = GetParam();
    const size_t baseSize = Bytes().Base().Get().size();

    // A key reference cut short reads as null at the key layer, which cannot
    // tell it from a key that names nothing loaded; the fields after it are
    // then read from the key's own bytes. Cuts there are left out.
    const size_t keySize = Bytes().Item().Get().size();
    const auto insideKey = [&](size_t cut) {
        return c.keyAt != 0 && cut > c.keyAt && cut < c.keyAt + keySize;
    };
    for (int pass = 0; pass < (c.versioned ? 2 : 1); ++pass) {
        const bool versioned = pass == 1;
        const std::vector<uint8_t>& whole = versioned ? c.vplain.Get() : c.plain.Get();
        // A versioned record that ends after its base has an empty content
        // vector (no field present), so the cuts start one byte later.
        const size_t ownStart = versioned ? Bytes().VBase().Get().size() + 1 : baseSize;
        for (size_t cut = ownStart; cut < whole.size(); ++cut) {
            if (!versioned && insideKey(cut))
                continue;
            SCOPED_TRACE(testing::Message() << (versioned ? "versioned, " : "") << cut << " of "
                                            << whole.size() << " bytes");
            const size_t refusalsBefore = test::RefusalLines().size();
            crRef<voMessage> msg(voMessage::ConvertNoRef(voFactory::Create(c.index)), crStealRef);
            ASSERT_NE(msg.Get(), nullptr);
            ReadInto(msg.Get(), std::vector<uint8_t>(whole.begin(), whole.begin() + cut),
                     versioned);
            EXPECT_EQ(msg->GetAllBCastFlags(), 0u);
            const std::vector<std::string> lines = test::RefusalLines();
            ASSERT_EQ(lines.size(), refusalsBefore + 1);
            EXPECT_NE(lines.back().find(c.name), std::string::npos) << lines.back();
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<FeatMsgCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(AllClasses, FeatMsgRecordTest, ::testing::ValuesIn(Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(StreamedClasses, FeatMsgCutTest, ::testing::ValuesIn(CutCases()),
                         CaseName);

} // namespace
