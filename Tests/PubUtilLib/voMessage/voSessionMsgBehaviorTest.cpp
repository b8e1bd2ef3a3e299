// Behaviour of the age, load, linking, network and vault messages beyond
// their plain records: what their constructors address and flag when a
// network client application is installed, the local cascade of an echoed
// link-effects trigger, text cut to the byte limits of its fields, refused
// records, and the objects the messages hold.

#include "MsgTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voMessage/voMessageCreatable.h"
#include "voNetApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace test;

namespace {

// A network client application whose player is 77 and whose avatar is
// AvatarKey(), installed as the process's instance for one test.
class WithNetApp : public ::testing::Test {
protected:
    // gtest calls SetUp before the test body, so the instance is in place before a message is
    // built. That matters because the messages under test take their receiver, flags and player id
    // from it in their constructors.
    void SetUp() override {
        fAppKey = Mgr().AddKey("NetClientMgr");
        auto* app = new NetAppDouble; // the key takes over this reference
        app->fPlayerID = 77;
        app->fLocalPlayer = AvatarKey();
        // The key must hold the application before the tests run, since they compare a message's
        // receiver with fAppKey.
        app->SetKey(fAppKey);
        voNetApp::SetInstance(app);
    }
    // The order is the reverse of SetUp: the instance pointer is cleared first, so nothing can
    // reach the application through voNetApp while its key is unregistered. Plain TEST cases in
    // the same process rely on the null instance left here.
    void TearDown() override {
        voNetApp::SetInstance(nullptr);
        static_cast<voKeyImp*>(fAppKey.GetKeyData())->UnRegister();
    }
    // Kept for the whole test, both as the expected receiver and as the handle through which
    // TearDown unregisters the application.
    voKey fAppKey;
};

// ---- with a network client application ----

TEST_F(WithNetApp, OrdersForTheClientAreAddressedToTheApplication) {
    // crStealRef takes over the reference that new hands out, so the count stays at one and the
    // message goes when the crRef does.
    crRef<voQSAInvisibleMsg> invisible(new voQSAInvisibleMsg, crStealRef);
    crRef<voQSABanLinkingMsg> ban(new voQSABanLinkingMsg, crStealRef);
    crRef<voQSASilencePlayerMsg> silence(new voQSASilencePlayerMsg, crStealRef);
    crRef<voSynchEnableMsg> synch(new voSynchEnableMsg(true, false), crStealRef);
    // The loop borrows raw pointers; the four crRefs above own the messages and must outlive it.
    for (voMessage* msg :
         std::vector<voMessage*>{invisible.Get(), ban.Get(), silence.Get(), synch.Get()}) {
        SCOPED_TRACE(msg->ClassName());
        // An ASSERT rather than an EXPECT, because GetReceiver(0) on the next line needs a first
        // entry.
        ASSERT_EQ(msg->GetNumReceivers(), 1u);
        EXPECT_EQ(msg->GetReceiver(0), fAppKey);
    }
    // The invisibility order goes to the game server only.
    EXPECT_EQ(invisible->GetAllBCastFlags(), uint32_t(voMessage::kNetPropagate));
    // Unlike the invisibility order, the ban keeps the local flag and gains no network one,
    // although both are addressed to the same key.
    EXPECT_EQ(ban->GetAllBCastFlags(), uint32_t(voMessage::kLocalPropagate));
}

TEST_F(WithNetApp, KnownCloneIsSentToTheNetworkForThisPlayer) {
    // The arguments are clone key, requestor key, user data and the loading flag; false makes it
    // an unload order. The constructor for an existing clone key looks nothing up and is valid at
    // once.
    voLoadCloneMsg msg(CamKey(), AvatarKey(), 9, false);
    EXPECT_TRUE(msg.IsValidMessage());
    EXPECT_FALSE(msg.GetIsLoading());
    // The same constructor gives 0x800 when no network application is installed, so the bit 0x40
    // is what the application's presence adds.
    EXPECT_EQ(msg.GetAllBCastFlags(), 0x840u);
    ASSERT_EQ(msg.GetNumReceivers(), 1u);
    EXPECT_EQ(msg.GetReceiver(0), fAppKey);
    // The id is fPlayerID of the installed application, not something the caller passed in.
    EXPECT_EQ(msg.GetOriginatingPlayerID(), 77u);

    // Here the fourth argument is the player flag and the fifth the loading flag, so the two
    // booleans are easily swapped. Spawn point and initial task have no place in this constructor
    // and stay empty.
    voLoadAvatarMsg avatar(CamKey(), AvatarKey(), 9, true, true, "Tom");
    EXPECT_EQ(avatar.GetOriginatingPlayerID(), 77u);
    EXPECT_TRUE(avatar.GetIsPlayer());
    EXPECT_FALSE(avatar.GetSpawnPoint());
    EXPECT_EQ(avatar.GetInitialTask<TestTask>(), nullptr);
}

// Without the WithNetApp fixture no instance is set, so the constructor has neither a receiver nor
// a player id to take: the message stays valid with no receivers and player 0.
TEST(LoadCloneMsg, KnownCloneWithoutANetworkStaysLocal) {
    voLoadCloneMsg msg(CamKey(), AvatarKey(), 9, true);
    EXPECT_TRUE(msg.IsValidMessage());
    EXPECT_EQ(msg.GetAllBCastFlags(), 0x800u);
    EXPECT_EQ(msg.GetNumReceivers(), 0u);
    EXPECT_EQ(msg.GetOriginatingPlayerID(), 0u);
}

// The constructor that takes a template's uoid makes the clone key itself. It needs a loaded
// requestor and a template known under that uoid, and the three blocks below fail the first
// condition, then the second, then meet both.
TEST_F(WithNetApp, NewCloneFromATemplate) {
    ScopedResMgr scoped;
    voUoid templateUoid(voLocation(0x40), 1, "Template");
    // Only a key is registered for the template; no object is set on it, and the last block still
    // succeeds. The template has to be known, not loaded.
    voKey templateKey = scoped.Get().AddKey(templateUoid);
    voKey requestorKey = scoped.Get().AddKey("Requestor", 1, voLocation(0x40));

    // The requestor's object is not loaded: invalid, no clone, no receiver.
    {
        // Runs while requestorKey has no object yet, so it has to stay ahead of the SetKey call
        // below.
        voLoadCloneMsg msg(templateUoid, requestorKey, 1);
        EXPECT_FALSE(msg.IsValidMessage());
        EXPECT_FALSE(msg.GetCloneKey());
        EXPECT_EQ(msg.GetNumReceivers(), 0u);
        // Flags and loading state are set even on a refused message. A sender therefore has to ask
        // IsValidMessage(), because the flags look like those of a good one.
        EXPECT_EQ(msg.GetAllBCastFlags(), 0x840u);
        EXPECT_TRUE(msg.GetIsLoading());
    }

    auto* requestor = new crKeyedObject; // the key takes over this reference
    // From here on the same requestorKey counts as loaded, which removes the first reason for
    // refusal.
    requestor->SetKey(requestorKey);

    // No template under that id: invalid.
    {
        // Location and requestor are those of the successful case and only the object name
        // differs, so the failed template lookup is the sole cause of the refusal.
        voLoadCloneMsg msg(voUoid(voLocation(0x40), 1, "Missing"), requestorKey, 1);
        EXPECT_FALSE(msg.IsValidMessage());
        EXPECT_EQ(msg.GetNumReceivers(), 0u);
    }
    // Found and cloned: valid, addressed to the application, this player's.
    {
        // After the user data come the player flag, the spawn point, the initial task (none) and
        // the user text.
        voLoadAvatarMsg msg(templateUoid, requestorKey, 1, true, CamKey(), nullptr, "npc");
        EXPECT_TRUE(msg.IsValidMessage());
        // Asserted because the next checks go through the key to its uoid.
        ASSERT_TRUE(msg.GetCloneKey());
        // The clone shares the template's object name and is told apart by its clone id, here 1.
        EXPECT_EQ(msg.GetCloneKey()->GetUoid().GetCloneID(), 1);
        EXPECT_EQ(msg.GetCloneKey()->GetUoid().GetObjectName(), ST::string("Template"));
        ASSERT_EQ(msg.GetNumReceivers(), 1u);
        EXPECT_EQ(msg.GetReceiver(0), fAppKey);
        EXPECT_EQ(msg.GetOriginatingPlayerID(), 77u);
        EXPECT_EQ(msg.GetSpawnPoint(), CamKey());
        EXPECT_EQ(msg.GetUserStr(), ST::string("npc"));
    }
    // The requestor object belongs to its key, so the test has no UnRef of its own to call; the
    // key is unregistered while scoped still exists.
    static_cast<voKeyImp*>(requestorKey.GetKeyData())->UnRegister();
}

TEST(SetListenerMsg, IsAddressedToTheListenersFixedKey) {
    ScopedResMgr scoped;
    {
        // The receiver is looked up in the constructor. With no key registered under the
        // listener's fixed uoid the message is left without receivers rather than with an empty
        // one.
        voSetListenerMsg none(voSetListenerMsg::kVCam, voKey(), false);
        EXPECT_EQ(none.GetNumReceivers(), 0u); // no listener yet
    }
    // Must come before the next message is constructed; a message built earlier does not pick the
    // listener up.
    voKey listener = scoped.Get().AddKey(voUoid(kListenerMod_KEY));
    voSetListenerMsg msg(voSetListenerMsg::kPosition | voSetListenerMsg::kFacing, CamKey(), true);
    ASSERT_EQ(msg.GetNumReceivers(), 1u);
    EXPECT_EQ(msg.GetReceiver(0), listener);
    // The type is a set of bits: position and facing together make 5, while kListener of the
    // record tests is written as 7.
    EXPECT_EQ(msg.GetType(), 5);
}

// The versioned trigger about the local player's own avatar comes back as a
// local message starting its own cascade; any other keeps its flags.
TEST_F(WithNetApp, EchoedTriggerForTheLocalAvatarBecomesALocalCascade) {
    // Four flags go in so that the expectation can show which are dropped and which are kept.
    const uint32_t sent = voMessage::kLocalPropagate | voMessage::kNetPropagate |
                          voMessage::kNetNonLocal | voMessage::kNetSent;
    struct Case {
        const char* name;
        // SetUp has already installed the application; false takes it away for the time of the
        // read only.
        bool installApp;
        // Chooses AvatarKey(), which the fixture made the local player's avatar, or CamKey(),
        // which is some other object.
        bool localAvatar;
        uint32_t expected;
    };
    // For the local avatar the two network flags go and kNetStartCascade is added, so
    // kLocalPropagate, kNetSent and kNetStartCascade remain. The other two rows show that both
    // conditions are needed: an application must exist and its local player must be the link key.
    const Case cases[] = {
        {"local avatar", true, true,
         (sent & ~(voMessage::kNetPropagate | voMessage::kNetNonLocal)) |
             voMessage::kNetStartCascade},
        {"another avatar", true, false, sent},
        {"no network application", false, true, sent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voLinkEffectsTriggerMsg written;
        written.SetLinkKey(c.localAvatar ? AvatarKey() : CamKey());
        written.SetAllBCastFlags(sent);
        // Written in versioned form, since the rewriting of the flags is tested in ReadVersion.
        const std::vector<uint8_t> bytes = WriteOf(&written, true);

        // The pointer is remembered so that it can be put back. The application stays alive
        // meanwhile because fAppKey holds it.
        voNetApp* app = voNetApp::GetInstance();
        if (!c.installApp)
            voNetApp::SetInstance(nullptr);
        crRef<voLinkEffectsTriggerMsg> read(new voLinkEffectsTriggerMsg, crStealRef);
        crRAMStream stream;
        stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        stream.Rewind();
        // The instance is looked at while reading, so it must already have its final state for
        // this case here.
        read->ReadVersion(&stream, &Mgr());
        // Restored before the checks, so that the next case starts from the state SetUp made.
        voNetApp::SetInstance(app);

        EXPECT_EQ(read->GetAllBCastFlags(), c.expected);
        // Only the flags are rewritten; the link key arrives as it was sent.
        EXPECT_EQ(read->GetLinkKey(), written.GetLinkKey());
    }
}

// ---- text cut to its field ----

TEST(LoadAgeMsg, LongFileNamesAreCutWhereACharacterEnds) {
    struct Case {
        const char* name;
        std::string fileName;
        // Counted in bytes, not characters, since the field's length is a single byte and can say
        // 255 at most.
        size_t kept;
    };
    // With 254 letters and a two-byte character there are 256 bytes; a cut at 255 would leave the
    // lead byte alone, so the cut moves back to 254. With 253 letters and a three-byte character
    // it moves back two bytes to 253. With 253 letters and two bytes the text ends exactly at 255
    // and is kept whole.
    const Case cases[] = {
        {"255 bytes fit", std::string(255, 'a'), 255},
        {"300 bytes", std::string(300, 'a'), 255},
        {"two-byte character across the limit", std::string(254, 'a') + "\xC3\xA9", 254},
        {"three-byte character across the limit", std::string(253, 'a') + "\xE2\x82\xAC", 253},
        {"character ending at the limit", std::string(253, 'a') + "\xC3\xA9", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voLoadAgeMsg msg;
        msg.SetAgeFilename(ST::string(c.fileName));
        const std::vector<uint8_t> bytes = WriteOf(&msg);
        // The base record comes first, so its size is the offset of the name's length byte.
        const size_t nameAt = Bytes().Base().Get().size();
        ASSERT_GT(bytes.size(), nameAt);
        EXPECT_EQ(bytes[nameAt], c.kept);
        // After the base: one length byte, the kept text, one byte for the loading state, four for
        // the player id and sixteen for the guid. No terminating zero follows the name.
        EXPECT_EQ(bytes.size(), nameAt + 1 + c.kept + 1 + 4 + 16);

        crRAMStream stream;
        stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        stream.Rewind();
        voLoadAgeMsg read;
        read.Read(&stream, &Mgr());
        // substr counts bytes too, and kept lies on a character boundary, so the expected string
        // is valid UTF-8.
        EXPECT_EQ(read.GetAgeFilename(), ST::string(c.fileName.substr(0, c.kept)));
        // A shortened name is still a good record: a refused one would have left the flags at 0.
        EXPECT_EQ(read.GetAllBCastFlags(), 0x800u);
    }
}

TEST(NetClientMgrMsg, ReasonTextKeepsAtMost255BytesOfWholeCharacters) {
    struct Case {
        const char* name;
        // A borrowed pointer, which may be null; null has to give an empty text.
        const char* text;
        std::string expected;
    };
    // These two strings must outlive the table, because the cases keep only their c_str()
    // pointers.
    const std::string long300(300, 'x');
    // 254 letters and a two-byte character make 256 bytes, so the whole character is dropped and
    // 254 bytes remain.
    const std::string split = std::string(254, 'a') + "\xC3\xA9";
    const Case cases[] = {
        {"short", "Disconnected", "Disconnected"},
        {"300 bytes", long300.c_str(), std::string(255, 'x')},
        {"character across the limit", split.c_str(), std::string(254, 'a')},
        {"no text", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voNetClientMgrMsg msg(voNetClientMgrMsg::kCmdDisableNet, true, c.text);
        // Building a string from str stops at the first zero, so this also needs the text to be
        // terminated when all 255 bytes are used.
        EXPECT_EQ(std::string(msg.str), c.expected);
        EXPECT_EQ(msg.type, voNetClientMgrMsg::kCmdDisableNet);
        EXPECT_TRUE(msg.yes);
        // Everything after the text is zero.
        for (size_t i = c.expected.size(); i < voNetClientMgrMsg::kStrSize; ++i)
            ASSERT_EQ(msg.str[i], 0) << i;
    }
}

// ---- refused records ----

struct RefusedCase {
    // Becomes part of the gtest test name, so it must be unique in the table and made of letters,
    // digits and underscores.
    std::string name;
    uint16_t index;
    // Chooses ReadVersion or Read, which expect different record layouts for the same class.
    bool versioned;
    // Holds no class index, because the test makes the object from index itself and reads straight
    // into it.
    Bytes record;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionRefusedRecordTest : public ::testing::TestWithParam<RefusedCase> {};

// A record with a count the bytes left cannot hold, or text that is not
// UTF-8, is dropped with a log line: the message is left inert (no
// receivers, no broadcast flags) and nothing is thrown.
TEST_P(SessionRefusedRecordTest, LeavesTheMessageInertAndLogs) {
    const RefusedCase& c = GetParam();
    // created owns the object; msg below is only a borrowed view of it as a message.
    crRef<voCreatable> created(voFactory::Create(c.index), crStealRef);
    voMessage* msg = voMessage::ConvertNoRef(created.Get());
    ASSERT_NE(msg, nullptr);
    // Gives the message something to lose. A fresh object has no receivers anyway, and the
    // vault-notify record has no base part that would replace them, so without this the check for
    // none would prove little.
    msg->AddReceiver(CamKey());

    // The log is shared by the cases, and several of them use the same class. Searching from the
    // old length keeps an earlier case's line from satisfying this one.
    const size_t logged = ResourcesLog().size();
    crRAMStream stream;
    Fill(stream, c.record.Get());
    if (c.versioned)
        msg->ReadVersion(&stream, &Mgr());
    else
        msg->Read(&stream, &Mgr());
    // Most records here carry a complete base with nonzero flags ahead of the bad part, so the
    // message must be cleared after the base was read, not merely left unread.
    EXPECT_EQ(msg->GetAllBCastFlags(), 0u);
    EXPECT_EQ(msg->GetNumReceivers(), 0u);
    const std::string line = ST::format("{}: record dropped", msg->ClassName()).c_str();
    EXPECT_NE(ResourcesLog().find(line, logged), std::string::npos)
        << ResourcesLog().substr(logged);
}

// As a count of four-byte words this is 2^32 bytes, which becomes 0 in 32-bit arithmetic; a size
// check has to compare without that multiplication wrapping.
constexpr uint32_t kHuge = 0x40000000;
const std::string kBadUTF8 = "\xC3\x28"; // a lead byte without its continuation

// In order: clone key, requestor key, originating player, user data, valid byte, loading byte, and
// the index 0x8000 that stands for no trigger. An avatar record continues right after it.
Bytes CloneRecordWithoutTrigger() {
    return Bytes().Base().NoKey().NoKey().U32(0).U32(0).U8(0).U8(1).U16(0x8000);
}

// The text cases put the bad bytes at a spot that is otherwise well formed: AgeNameNotUTF8 has a
// correct length of 2 and all later fields, so only the encoding can be the reason.
// AgeNameLongerThanTheRecord announces 200 bytes and supplies one. The count cases end right after
// the count, whether it is a number of entries, of bit words or of bytes in an argument block.
// OneShotNegativeCount covers the signed count, where -1 must not pass as small.
INSTANTIATE_TEST_SUITE_P(
    CountsAndText, SessionRefusedRecordTest,
    ::testing::Values(
        RefusedCase{
            "AgeNameNotUTF8", voLoadAgeMsgIDX, false,
            Bytes().Base().U8(2).U8(0xC3).U8(0x28).U8(0).I32(-1).U32(0).U32(0).U32(0).U32(0)},
        RefusedCase{"AgeNameLongerThanTheRecord", voLoadAgeMsgIDX, false,
                    Bytes().Base().U8(200).U8(0x41)},
        RefusedCase{"VersionedAgeNameNotUTF8", voLinkOutUnloadMsgIDX, true,
                    Bytes().VBase().Bits({0x1}).Safe(kBadUTF8)},
        RefusedCase{"AvatarUserTextNotUTF8", voLoadAvatarMsgIDX, false,
                    CloneRecordWithoutTrigger().U8(0).NoKey().U8(0).Safe(kBadUTF8)},
        RefusedCase{"AvatarSecondContentBits", voLoadAvatarMsgIDX, true,
                    Bytes().VBase().Bits({}).U32(kHuge)},
        RefusedCase{"CloneContentBits", voLoadCloneMsgIDX, true, Bytes().VBase().U32(kHuge)},
        RefusedCase{"LinkInAnimNameNotUTF8", voLinkToAgeMsgIDX, false,
                    Bytes().Base().U8(0).U16(0).Safe(kBadUTF8)},
        RefusedCase{"SpawnPointContentBits", voLinkToAgeMsgIDX, true,
                    Bytes().VBase().Bits({0x1}).U16(0x0020).U32(kHuge)},
        RefusedCase{"LinkingArgsBlock", voLinkingMgrMsgIDX, false,
                    Bytes().Base().Bits({0x3}).U8(1).U8(0x01).U32(kHuge)},
        RefusedCase{"VaultNotifyArgsBlock", voVaultNotifyMsgIDX, false,
                    Bytes().U16(9).U8(0).U8(0x01).U32(kHuge)},
        RefusedCase{"LinkEffectsContentBits", voLinkEffectsTriggerMsgIDX, true,
                    Bytes().VBase().U32(kHuge)},
        RefusedCase{"OneShotNegativeCount", voOneShotMsgIDX, false, Bytes().Base().I32(-1)},
        RefusedCase{"OneShotCount", voOneShotMsgIDX, false, Bytes().Base().I32(0x10000000)},
        RefusedCase{"OneShotMarkerNotUTF8", voOneShotMsgIDX, false,
                    Bytes().Base().I32(1).Safe(kBadUTF8).NoKey().U16(0)},
        RefusedCase{"MultistageCommands", voMultistageModMsgIDX, false, Bytes().Base().U32(kHuge)},
        RefusedCase{"VoiceListCount", voNetVoiceListMsgIDX, false,
                    Bytes().Base().NoKey().I32(0).U32(kHuge)}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// ---- small rules of single classes ----

TEST(VaultNotifyMsg, EveryResultCodeSurvivesItsOneByte) {
    // -1 is written as 0xFF and must come back as -1, not 255, so the byte has to be read as
    // signed; 48 still fits well below 127.
    for (int32_t code = -1; code <= 48; ++code) {
        voVaultNotifyMsg msg;
        msg.SetResultCode(static_cast<ENetError>(code));
        auto read = ReadFrom<voVaultNotifyMsg>([&] {
            // ReadFrom takes a Bytes object, so the written bytes are copied into one by a lambda
            // that is called on the spot.
            Bytes b;
            for (uint8_t byte : WriteOf(&msg))
                b.U8(byte);
            return b;
        }());
        EXPECT_EQ(static_cast<int32_t>(read->GetResultCode()), code);
    }
}

TEST(NetVoiceListMsg, ReadingResizesTheListToTheCount) {
    voNetVoiceListMsg empty;
    // The constructor stamps the current time, which would make the expected bytes unpredictable.
    empty.SetTimeStamp(0);
    EXPECT_EQ(Hex(WriteOf(&empty)), Hex(Bytes().Base(0x808).NoKey().I32(0).U32(0).Get()));

    crRef<voNetVoiceListMsg> msg(new voNetVoiceListMsg, crStealRef);
    // Four entries are there beforehand and the record brings two. The result must be {7, 8};
    // overwriting without shrinking would leave {7, 8, 3, 4}.
    msg->GetClientList() = {1, 2, 3, 4};
    crRAMStream stream;
    Fill(stream, Bytes().Base(0x808).NoKey().I32(0).U32(2).U32(7).U32(8).Get());
    msg->Read(&stream, &Mgr());
    EXPECT_EQ(msg->GetClientList(), std::vector<uint32_t>({7, 8}));
}

TEST(LinkToAgeMsg, PlayLinkSfxSetsTheMuteBits) {
    struct Case {
        bool linkIn, linkOut;
        // The bits mean muted, the reverse of the arguments: 1 silences the link-out sound and 2
        // the link-in sound, so both sounds playing is 0.
        uint8_t flags;
    };
    for (const Case& c :
         {Case{true, true, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{false, false, 3}}) {
        voLinkToAgeMsg msg;
        // Starting from the opposite makes the second call clear bits as well as set them. For
        // {true, false} the flags go from 2 to 1; a call that only added bits would end at 3.
        msg.PlayLinkSfx(!c.linkIn, !c.linkOut); // start from the opposite
        msg.PlayLinkSfx(c.linkIn, c.linkOut);
        EXPECT_EQ(msg.GetFlags(), c.flags);
        EXPECT_EQ(msg.PlayLinkInSfx(), c.linkIn);
        EXPECT_EQ(msg.PlayLinkOutSfx(), c.linkOut);
    }
}

TEST(LinkToAgeMsg, VersionedRecordWithOnlyTheNameBitLeavesTheLinkEmpty) {
    // Of the versioned content bits, 0x1 announces the link and 0x2 the animation name. With 0x2
    // alone the name follows directly and no link bytes are read.
    auto msg = ReadFrom<voLinkToAgeMsg>(Bytes().VBase().Bits({0x2}).Safe("LinkOutSit"), true);
    EXPECT_EQ(msg->GetLinkInAnimName(), ST::string("LinkOutSit"));
    // A newly made link gives the expected flags, so the test does not repeat the default as a
    // number.
    voAgeLinkStruct fresh;
    EXPECT_EQ(msg->GetAgeLink()->GetFlags(), fresh.GetFlags());
    EXPECT_TRUE(msg->GetAgeLink()->GetAgeInfo()->GetAgeFilename().empty());
    EXPECT_EQ(msg->GetAgeLink()->SpawnPoint(), kDefaultSpawnPoint);
}

TEST(MultistageModMsg, FactoryDefaultsWriteAnEmptyCommandVector) {
    crRef<voCreatable> made(voFactory::Create(voMultistageModMsgIDX), crStealRef);
    auto* msg = voMultistageModMsg::ConvertNoRef(made.Get());
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->GetNumLoops(), 1);
    EXPECT_EQ(msg->GetStageNum(), 0);
    // After the base comes the command vector with no words, then one byte each for the stage (0)
    // and the loop count (1).
    EXPECT_EQ(Hex(WriteOf(msg)), Hex(Bytes().Base().Bits({}).U8(0).U8(1).Get()));
}

TEST(PickedMsg, AnyNonZeroPickedByteReadsAsPicked) {
    // 2 rather than 1, so that a comparison with exactly 1 would fail here.
    auto msg = ReadFrom<voPickedMsg>(Bytes().Base(0x810).U8(2).Pt(0, 0, 0));
    EXPECT_TRUE(msg->fPicked);
}

TEST(NetCommReplyMsg, TheBaseAnswersAsAPlainMessage) {
    // Reply adds nothing, so what it answers is what the reply base inherits: the index and name
    // of voMessage.
    struct Reply : public voNetCommReplyMsg {};
    Reply reply;
    EXPECT_EQ(reply.ClassIndex(), voMessageIDX);
    EXPECT_STREQ(reply.ClassName(), "voMessage");
    EXPECT_EQ(reply.GetAllBCastFlags(), 0x808u);
    EXPECT_TRUE(voNetCommAuthMsg::HasBaseClass(voMessageIDX));
    // A sibling reply class is no ancestor, which shows that the answer follows the real hierarchy
    // and is not yes for every message index.
    EXPECT_FALSE(voNetCommAuthMsg::HasBaseClass(voNetCommLinkToAgeMsgIDX));
}

TEST(QSAMessage, IsKnownButNeverMade) {
    EXPECT_STREQ(voFactory::GetNameOfClass(voQSAMessageIDX), "voQSAMessage");
    // The class has a name and a place in the hierarchy but no instances, so a caller of Create
    // must be ready for null even for a known index.
    EXPECT_EQ(voFactory::Create(voQSAMessageIDX), nullptr);
    // The base class comes first and the derived class second.
    EXPECT_TRUE(voFactory::DerivesFrom(voQSAMessageIDX, voQSAPetitionMsgIDX));
}

// ---- held objects ----

TEST(HeldObjects, EachMessageHoldsOneReferenceUntilItGoes) {
    // Each of the three starts with a count of one, held by its crRef here, so anything above one
    // below belongs to a message.
    crRef<voTriggerMsg> trigger(new voTriggerMsg, crStealRef);
    crRef<voLinkEffectsTriggerMsg> linkTrigger(new voLinkEffectsTriggerMsg, crStealRef);
    crRef<voTimerCallbackMsg> callback(new voTimerCallbackMsg, crStealRef);
    {
        voLoadCloneMsg clone;
        clone.SetTriggerMsg(trigger.Get());
        // Setting the held object again must not count it twice, nor release it before it is taken
        // again.
        clone.SetTriggerMsg(trigger.Get()); // the same one again: still one
        EXPECT_EQ(trigger->RefCnt(), 2u);

        voLinkEffectsTriggerPrepMsg prep;
        prep.SetTrigger(linkTrigger.Get());
        EXPECT_EQ(linkTrigger->RefCnt(), 2u);

        voMovieMsg movie("intro.webm", voMovieMsg::kStart);
        // A callback list does not merge duplicates: the same object added twice holds two
        // references, 1 + 2 = 3, and is also found at position 1. AddCallback returns the movie
        // message, which allows the chaining.
        movie.AddCallback(callback.Get()).AddCallback(callback.Get());
        EXPECT_EQ(callback->RefCnt(), 3u);
        EXPECT_EQ(movie.GetCallback(1), callback.Get());
    }
    // The messages were locals of the block, so their destructors have run and given back every
    // reference they took.
    EXPECT_EQ(trigger->RefCnt(), 1u);
    EXPECT_EQ(linkTrigger->RefCnt(), 1u);
    EXPECT_EQ(callback->RefCnt(), 1u);
}

TEST(HeldObjects, OneShotCallbacksOutliveTheirMessage) {
    // Declared outside the block so that it is still there after the message is destroyed.
    crRef<voOneShotCallbacks> kept;
    {
        voOneShotMsg msg;
        msg.GetCallbacks()->AddCallback("Marker", CamKey(), 1);
        kept = msg.GetCallbacks();
        // One reference is the message's and one is kept's.
        EXPECT_EQ(kept->RefCnt(), 2u);
    }
    EXPECT_EQ(kept->RefCnt(), 1u);
    ASSERT_EQ(kept->GetNumCallbacks(), 1u);
    // The entries are intact as well: the message's destructor gives up its reference without
    // emptying the list.
    EXPECT_EQ(kept->GetCallback(0).fReceiver, CamKey());

    // Every message has a list of its own.
    voOneShotMsg a, b;
    // If messages shared a default list, a callback added to one would fire for the others too.
    EXPECT_NE(a.GetCallbacks(), b.GetCallbacks());
}

// The trigger slot can name any creatable, so its class is checked after reading. The bytes of the
// stranger, an index and the number 5, are consumed, and unlike a refused record the message
// itself stays valid.
TEST(HeldObjects, ReadTriggerThatIsNoMessageIsDropped) {
    // A stand-in creatable where the trigger belongs: read and released.
    auto msg = ReadFrom<voLoadCloneMsg>(
        Bytes().Base().NoKey().NoKey().U32(0).U32(0).U8(1).U8(1).U16(TestPlain::Index()).U32(5));
    EXPECT_EQ(msg->GetTriggerMsg(), nullptr);
    EXPECT_TRUE(msg->IsValidMessage());
}

} // namespace
