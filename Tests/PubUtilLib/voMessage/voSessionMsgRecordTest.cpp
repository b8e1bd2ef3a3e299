// Every age-loading, account, QSA, room-load, state, load, listener, movie,
// transition, level-logic, linking, link-effect, net-comm, network-client
// and vault-notify message class, one row each: made by the factory with its
// defaults, written in plain and versioned form with exactly the record's
// bytes, and read back into new objects that write the same bytes again.

#include "MsgTestSupport.h"
#include "vnFactory/voFactory.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voMessageCreatable.h"
#include "voNetCommon/voNetCommonCreatable.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

using namespace test;

namespace {

// Rows are filled by position, so the order of the fields is part of how the table is written. The
// last three have defaults, which lets a row stop after its records.
struct SessionMsgCase {
    // Compared with both the factory's name and ClassName(), and used as the gtest test name, so
    // it must be unique in the table.
    std::string name;                 // the class name
    // Written as a number in the rows rather than through the class's constant, so a shifted index
    // fails the test instead of moving along with it.
    uint16_t index;                   // its class index
    // Only for the object straight from the factory. A message from make may carry other flags, as
    // the voLoadCloneMsg row does.
    uint32_t flags;                   // broadcast flags of a factory-made object
    // A row with true has to set its own time in make, or the written stamp could not be
    // predicted.
    bool stampedNow;                  // the factory-made object carries the current time
    // Called once per test, which takes over the returned reference.
    std::function<voMessage*()> make; // a filled message; the caller owns it
    // Left empty where the class writes nothing at all, not even the base record; the stream then
    // holds just the class index.
    Bytes plain;                      // its plain record, without the class index
    // Empty for the classes without a versioned record of their own.
    Bytes versioned;                  // its versioned record, without the class index
    // Also the place where rows state which fields do not travel, by expecting the defaults of a
    // new object.
    std::function<void(voMessage*)> check = nullptr;  // on the plain read-back
    std::function<void(voMessage*)> vcheck = nullptr; // on the versioned read-back
    // Releases what a message carries without owning it.
    std::function<void(voMessage*)> dropCarried = nullptr;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const SessionMsgCase& c, std::ostream* os) {
    *os << c.name;
}

// Exactly representable in binary, so it survives the stream bit for bit.
constexpr double kStamp = 1.5;

// b followed by a base record without sender or receivers, stamped kStamp.
Bytes StampedBase(Bytes b, uint32_t flags) {
    // The base record is sender key, receiver count, time as a double and flags, in that order.
    // Taking b by value lets a caller put bytes in front, as the versioned transition record does
    // with its content bits.
    b.NoKey().U32(0).F64(kStamp).U32(flags);
    return b;
}

// Appends in place and returns the same object, so calls can be chained. It needs a named Bytes,
// because a temporary does not bind to the reference.
Bytes& Raw(Bytes& b, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        b.U8(data[i]);
    return b;
}

// Adds neither a length nor a terminator; a caller whose field has a length byte writes it first.
Bytes& Text(Bytes& b, const std::string& text) {
    return Raw(b, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

const voUUID kAgeGuid("6a0c4b2e-1d3f-4e5a-8b7c-9d0e1f2a3b4c");

// A fresh age link with the age file name set.
Bytes& LinkBytes(Bytes& b, const std::string& ageName) {
    // Serves the plain and the versioned record of voLinkToAgeMsg alike, since the link inside is
    // written the same way in both. The three bits of 0x7 announce the three strings of the spawn
    // point, the last of them empty.
    return b.U16(0x0023)
        .U8(0x01)
        .MsgStr(ageName)
        .U8(0)
        .Bits({0x7})
        .MsgStr("Default")
        .MsgStr("LinkInPointDefault")
        .MsgStr("");
}

// A creatable list holding the one integer value under id.
Bytes& IntListBytes(Bytes& b, uint16_t id, int32_t value) {
    // The 11 is the number of bytes that follow it: 2 for the count, 2 for the id, 2 for the class
    // index, 1 for the value's type and 4 for the value. A different value type would need another
    // length.
    return b.U8(0x01).U32(11).U16(1).U16(id).U16(voCreatableGenericValueIDX).U8(0).I32(value);
}

// Runs while gtest registers the parameterised tests, before any test body. The expected bytes are
// built at that point, whereas the messages are made later, when a test calls make.
std::vector<SessionMsgCase> Cases() {
    std::vector<SessionMsgCase> cases;
    // Takes the row by value and moves it in, because a row carries two byte records and up to
    // four function objects.
    const auto add = [&cases](SessionMsgCase c) { cases.push_back(std::move(c)); };

    // ---- age loading, account, vault connection ----
    add({"voAgeBeginLoadingMsg", 0x0463, 0x801, false,
         Make<voAgeBeginLoadingMsg>([](voAgeBeginLoadingMsg& m) { m.fLoading = false; }),
         Bytes().Base(0x801).U8(0), Bytes(),
         [](voMessage* m) { EXPECT_FALSE(As<voAgeBeginLoadingMsg>(m)->fLoading); }});
    add({"voAgeLoadedMsg", 0x0342, 0x801, false,
         Make<voAgeLoadedMsg>([](voAgeLoadedMsg& m) { m.fLoaded = false; }),
         Bytes().Base(0x801).U8(0), Bytes(),
         [](voMessage* m) { EXPECT_FALSE(As<voAgeLoadedMsg>(m)->fLoaded); }});
    // With no fields of its own the class writes exactly the base record.
    add({"voAgeLoaded2Msg", 0x0493, 0x801, false, MakeDefault<voAgeLoaded2Msg>(),
         Bytes().Base(0x801), Bytes()});
    add({"voInitialAgeStateLoadedMsg", 0x02B9, 0x801, false,
         MakeDefault<voInitialAgeStateLoadedMsg>(), Bytes().Base(0x801), Bytes()});
    add({"voConnectedToVaultMsg", 0x02B6, 0x801, false, MakeDefault<voConnectedToVaultMsg>(),
         Bytes().Base(0x801), Bytes()});
    // Update type, result and player number follow the base as three 32-bit values, with
    // kActivePlayer written as 4. All three differ, so a changed order shows in the bytes.
    add({"voAccountUpdateMsg", 0x049A, 0x800, false,
         Make<voAccountUpdateMsg>([](voAccountUpdateMsg& m) {
             m.SetUpdateType(voAccountUpdateMsg::kActivePlayer);
             m.SetResult(14);
             m.SetPlayerInt(0x1234);
         }),
         Bytes().Base().U32(4).U32(14).U32(0x1234), Bytes(), [](voMessage* m) {
             EXPECT_EQ(As<voAccountUpdateMsg>(m)->GetResult(), 14u);
             EXPECT_EQ(As<voAccountUpdateMsg>(m)->GetPlayerInt(), 0x1234u);
         }});

    // ---- QSA ----
    // The type byte comes after the note and the title.
    add({"voQSAPetitionMsg", 0x0287, 0x801, false, Make<voQSAPetitionMsg>([](voQSAPetitionMsg& m) {
             // The note is left unset and still appears in the record, as an empty string ahead of
             // the title.
             m.SetTitle("Stuck");
             m.SetType(2);
         }),
         Bytes().Base(0x801).MsgStr("").MsgStr("Stuck").U8(2), Bytes(), [](voMessage* m) {
             EXPECT_EQ(As<voQSAPetitionMsg>(m)->GetTitle(), ST::string("Stuck"));
             EXPECT_EQ(As<voQSAPetitionMsg>(m)->GetType(), 2);
         }});
    // Its flags are 0x040 without the 0x800 that the other rows have, in keeping with an order
    // meant for the server alone.
    add({"voQSAInvisibleMsg", 0x0269, 0x040, false,
         Make<voQSAInvisibleMsg>([](voQSAInvisibleMsg& m) {
             m.SetAvKey(AvatarKey());
             m.SetInvisLevel(1);
         }),
         Bytes().Base(0x040).Avatar().U8(1), Bytes(),
         [](voMessage* m) { EXPECT_EQ(As<voQSAInvisibleMsg>(m)->GetAvKey(), AvatarKey()); }});
    add({"voQSACommunicationMsg", 0x02B7, 0x801, false,
         Make<voQSACommunicationMsg>([](voQSACommunicationMsg& m) {
             // The two UTF-8 bytes C3 A9 become the single byte E9 on the stream and are turned
             // back on reading, so the check expects the original text. Age file names differ in
             // this: they keep their UTF-8 bytes.
             m.SetMessageText("Caf\xC3\xA9"); // Latin-1 on the stream
             m.SetType(voQSACommunicationMsg::kChat);
             m.SetQSAPlayerID(77);
         }),
         Bytes().Base(0x801).MsgStr("Caf\xE9").U32(2).U32(77), Bytes(), [](voMessage* m) {
             EXPECT_EQ(As<voQSACommunicationMsg>(m)->GetMessageText(), ST::string("Caf\xC3\xA9"));
         }});
    // Set to false because true is what a default object of the similar silence message writes; a
    // byte of 0 shows that the member was really used.
    add({"voQSABanLinkingMsg", 0x02CF, 0x800, false,
         Make<voQSABanLinkingMsg>([](voQSABanLinkingMsg& m) { m.fBan = false; }),
         Bytes().Base().U8(0), Bytes(),
         [](voMessage* m) { EXPECT_FALSE(As<voQSABanLinkingMsg>(m)->fBan); }});
    // Default-made, and the record ends in 1: an untouched message orders the player to be
    // silenced.
    add({"voQSASilencePlayerMsg", 0x02D0, 0x800, false, MakeDefault<voQSASilencePlayerMsg>(),
         Bytes().Base().U8(1), Bytes()});

    // ---- room loads, resource helper, updater result, state ----
    add({"voRoomLoadNotifyMsg", 0x0369, 0x808, true,
         Make<voRoomLoadNotifyMsg>([](voRoomLoadNotifyMsg& m) {
             // The constructor stamps the current time, so the row replaces it with kStamp to get
             // fixed bytes. The other rows marked as stamped do the same.
             m.SetTimeStamp(kStamp);
             m.SetRoom(CamKey());
             m.SetWhatHappen(voRoomLoadNotifyMsg::kLoaded);
         }),
         StampedBase(Bytes(), 0x808).Cam().U8(1), Bytes(), [](voMessage* m) {
             // The room key and the state byte, 1 for kLoaded, are the whole record after the
             // base.
             EXPECT_EQ(As<voRoomLoadNotifyMsg>(m)->GetRoom(), CamKey());
             EXPECT_EQ(As<voRoomLoadNotifyMsg>(m)->GetWhatHappen(), voRoomLoadNotifyMsg::kLoaded);
         }});
    // Made as a failure with a text, yet nothing but the class index is written. The reader
    // therefore gets the defaults, success and no error, and the real result is lost on a stream.
    add({"voResPatcherMsg", 0x02C1, 0x808, false,
         [] { return new voResPatcherMsg(false, "disk full"); }, Bytes(), Bytes(),
         [](voMessage* m) {
             EXPECT_TRUE(As<voResPatcherMsg>(m)->Success());
             EXPECT_TRUE(As<voResPatcherMsg>(m)->GetError().empty());
         }});
    add({"voSDLModifierStateMsg", 0x04A6, 0x810, false,
         [] { return new voSDLModifierStateMsg("Door", voSDLModifierMsg::kRecv); }, Bytes(),
         Bytes(),
         [](voMessage* m) {
             // Neither the name nor the state travels, so the message read back has no state
             // object and no duty to free one.
             EXPECT_EQ(As<voSDLModifierStateMsg>(m)->GetState(), nullptr);
             EXPECT_FALSE(As<voSDLModifierStateMsg>(m)->GetManageStateMem());
         }});
    // Enable comes before push.
    add({"voSynchEnableMsg", 0x0449, 0x800, false, [] { return new voSynchEnableMsg(false, true); },
         Bytes().Base().U8(1).U8(0), Bytes(),
         [](voMessage* m) {
             // The constructor takes push first and the record has enable first. Opposite values,
             // false and true, make a swap visible as 0, 1 instead of 1, 0.
             EXPECT_FALSE(As<voSynchEnableMsg>(m)->fPush);
             EXPECT_TRUE(As<voSynchEnableMsg>(m)->fEnable);
         }});

    // ---- age, clone, avatar and clothing loads ----
    const auto cloneMsg = [] {
        // The constructor for an existing clone key, so that no template or loaded requestor is
        // needed to get a valid message.
        auto* m = new voLoadCloneMsg(CamKey(), AvatarKey(), 9, true);
        // Without a network application the constructor leaves the id at 0; setting 5 shows that
        // the field travels.
        m->SetOriginatingPlayerID(5);
        // The local crRef gives up its reference when the lambda returns; the message keeps the
        // trigger alive through its own.
        crRef<voTriggerMsg> trigger(new voTriggerMsg, crStealRef);
        m->SetTriggerMsg(trigger.Get());
        return m;
    };
    // Shared by both forms, because the clone message carries every one of its fields in each.
    const auto cloneCheck = [](voMessage* m) {
        auto* msg = As<voLoadCloneMsg>(m);
        EXPECT_EQ(msg->GetCloneKey(), CamKey());
        EXPECT_EQ(msg->GetRequestorKey(), AvatarKey());
        EXPECT_EQ(msg->GetOriginatingPlayerID(), 5u);
        EXPECT_EQ(msg->GetUserData(), 9u);
        EXPECT_TRUE(msg->IsValidMessage());
        EXPECT_TRUE(msg->GetIsLoading());
        // The conversion would give null for an object of another class, so this checks the
        // trigger's type as well as its presence.
        EXPECT_NE(voTriggerMsg::ConvertNoRef(msg->GetTriggerMsg()), nullptr);
    };
    // The factory's object has 0x840 while the filled one is written with 0x800, because the
    // constructor used by cloneMsg adds the network flag only when an application is installed. In
    // the versioned form the seven bits of 0x7F stand for the seven parts that follow, and the
    // trigger, index 0x0248, is written with its plain base record in both forms.
    add({"voLoadCloneMsg", 0x0253, 0x840, false, cloneMsg,
         Bytes().Base().Cam().Avatar().U32(5).U32(9).U8(1).U8(1).U16(0x0248).Base(0x818),
         Bytes().VBase().Bits({0x7F}).Cam().Avatar().U32(5).U32(9).U8(1).U8(1).U16(0x0248).Base(
             0x818),
         cloneCheck, cloneCheck});

    // The message carries the initial task without owning it, so somebody else has to release it.
    // Messages without a task, such as the versioned read-back, give null here and are skipped.
    const auto dropTask = [](voMessage* m) {
        if (TestTask* task = As<voLoadAvatarMsg>(m)->GetInitialTask<TestTask>())
            task->UnRef();
    };
    // The avatar part follows the clone part: player byte, spawn point, a byte saying that a task
    // follows, the task's index and value, and the user text. The versioned form has its own bits
    // 0x7 for player flag, spawn point and text.
    add({"voLoadAvatarMsg", 0x03B1, 0x840, false,
         [] {
             // Player true and loading false are chosen apart, so that each byte can be told from
             // the other: the clone part ends in 0 for loading and the avatar part begins with 1
             // for player.
             auto* m = new voLoadAvatarMsg(CamKey(), AvatarKey(), 3, true, false, "Tom");
             m->SetSpawnPoint(CamKey());
             // This reference is released by dropTask at the end of the test, not by the message's
             // destructor.
             auto* task = new TestTask;
             task->fValue = 9;
             m->SetInitialTask(task);
             return m;
         },
         // No trigger: the clone record ends with the index 0x8000.
         Bytes()
             .Base()
             .Cam()
             .Avatar()
             .U32(0)
             .U32(3)
             .U8(1)
             .U8(0)
             .U16(0x8000)
             .U8(1)
             .Cam()
             .U8(1)
             .U16(TestTaskIDX)
             .U32(9)
             .Safe("Tom"),
         // The versioned form carries no task.
         Bytes()
             .VBase()
             .Bits({0x7F})
             .Cam()
             .Avatar()
             .U32(0)
             .U32(3)
             .U8(1)
             .U8(0)
             .U16(0x8000)
             .Bits({0x7})
             .U8(1)
             .Cam()
             .Safe("Tom"),
         [](voMessage* m) {
             auto* msg = As<voLoadAvatarMsg>(m);
             EXPECT_TRUE(msg->GetIsPlayer());
             EXPECT_FALSE(msg->GetIsLoading());
             EXPECT_EQ(msg->GetSpawnPoint(), CamKey());
             // Asserted since the task is dereferenced next. A failed ASSERT in a lambda leaves
             // only the lambda, and the test carries on.
             ASSERT_NE(msg->GetInitialTask<TestTask>(), nullptr);
             EXPECT_EQ(msg->GetInitialTask<TestTask>()->fValue, 9u);
             EXPECT_EQ(msg->GetUserStr(), ST::string("Tom"));
         },
         [](voMessage* m) {
             // The message from the versioned record gets null and not an unset pointer, which
             // dropTask relies on.
             EXPECT_EQ(As<voLoadAvatarMsg>(m)->GetInitialTask<TestTask>(), nullptr);
             EXPECT_EQ(As<voLoadAvatarMsg>(m)->GetUserStr(), ST::string("Tom"));
         },
         dropTask});

    // An empty age file name is a single zero byte and nothing else.
    std::vector<uint8_t> guid(kAgeGuid.fData, kAgeGuid.fData + 16);
    {
        // After the empty name's length byte comes a 1 although loading is set to false: the byte
        // states unloading, the reverse of GetLoading(). Then follow the player id 42 and, added
        // by Raw below, the guid.
        Bytes plain = Bytes().Base().U8(0).U8(1).I32(42);
        // Four bits for name, unloading, player id and guid. The name is a safe string here, not a
        // length byte with text.
        Bytes versioned = Bytes().VBase().Bits({0xF}).Safe("").U8(1).I32(42);
        // The guid bytes are appended to the two named records while the row is being built, so
        // plain and versioned are incomplete until then.
        add({"voLoadAgeMsg", 0x0282, 0x800, false, Make<voLoadAgeMsg>([](voLoadAgeMsg& m) {
                 m.SetLoading(false);
                 m.SetPlayerID(42);
                 m.SetAgeGuid(kAgeGuid);
             }),
             Raw(plain, guid.data(), 16), Raw(versioned, guid.data(), 16), [](voMessage* m) {
                 auto* msg = As<voLoadAgeMsg>(m);
                 EXPECT_TRUE(msg->GetAgeFilename().empty());
                 EXPECT_FALSE(msg->GetLoading());
                 EXPECT_EQ(msg->GetPlayerID(), 42);
                 EXPECT_EQ(msg->GetAgeGuid(), kAgeGuid);
             }});
    }
    {
        // The length is in bytes: six letters and one two-byte character make 8.
        Bytes plain = Bytes().Base().U8(8);
        Text(plain, "Kadish\xC3\xA9").U8(1).I32(-1); // UTF-8 bytes as they are
        Bytes versioned = Bytes().VBase().Bits({0xF}).Safe("Kadish\xC3\xA9").U8(1).I32(-1);
        // No guid is set in this row, and its sixteen bytes are written all the same.
        for (int i = 0; i < 16; ++i) {
            plain.U8(0);
            versioned.U8(0);
        }
        // Only the file name is filled in. The 1 for unloading and the player id -1 are the
        // defaults of this class.
        add({"voLinkOutUnloadMsg", 0x032F, 0x800, false,
             Make<voLinkOutUnloadMsg>(
                 [](voLinkOutUnloadMsg& m) { m.SetAgeFilename("Kadish\xC3\xA9"); }),
             plain, versioned, [](voMessage* m) {
                 EXPECT_EQ(As<voLinkOutUnloadMsg>(m)->GetAgeFilename(),
                           ST::string("Kadish\xC3\xA9"));
                 // The unloading byte was 1, so loading must read as false.
                 EXPECT_FALSE(As<voLinkOutUnloadMsg>(m)->GetLoading());
                 EXPECT_EQ(As<voLinkOutUnloadMsg>(m)->GetPlayerID(), -1);
             }});
    }
    // Both forms are the plain base record.
    add({"voLinkInDoneMsg", 0x026A, 0x800, false, MakeDefault<voLinkInDoneMsg>(), Bytes().Base(),
         Bytes().Base()});
    // The file name is used within the process only, and a message read from a stream comes out
    // without a valid one.
    add({"voLoadClothingMsg", 0x04A3, 0x800, false,
         [] { return new voLoadClothingMsg("avatar.clo"); }, Bytes(), Bytes(),
         [](voMessage* m) {
             EXPECT_FALSE(As<voLoadClothingMsg>(m)->GetClothingFile().IsValid());
         }});

    // ---- listener, subtitle, movie, transition ----
    add({"voListenerMsg", 0x02EA, 0x808, true, Make<voListenerMsg>([](voListenerMsg& m) {
             // Replaces the time of construction so that the base record has known bytes.
             m.SetTimeStamp(kStamp);
             m.SetPosition(crPoint3(1, 2, 3));
             // The up vector is never set in this row, yet it is written between direction and
             // velocity as (0, 0, 1), its default.
             m.SetDirection(crVector3(1, 0, 0));
             m.SetVelocity(crVector3(0, 0, -1));
         }),
         StampedBase(Bytes(), 0x808).Pt(1, 2, 3).Pt(1, 0, 0).Pt(0, 0, 1).Pt(0, 0, -1), Bytes(),
         [](voMessage* m) {
             EXPECT_EQ(As<voListenerMsg>(m)->GetDirection(), crVector3(1, 0, 0));
             // Confirms that the third vector of the record is read as up and not as velocity,
             // which was given the opposite sign.
             EXPECT_EQ(As<voListenerMsg>(m)->GetUp(), crVector3(0, 0, 1));
         }});
    add({"voSetListenerMsg", 0x042B, 0x800, true,
         [] {
             // The expected record has a receiver count of 0: with no listener key to be found,
             // the constructor adds none.
             auto* m = new voSetListenerMsg(voSetListenerMsg::kListener, CamKey(), true);
             m->SetTimeStamp(kStamp);
             return m;
         },
         StampedBase(Bytes(), 0x800).U8(7).Cam().U8(1), Bytes(),
         [](voMessage* m) {
             EXPECT_EQ(As<voSetListenerMsg>(m)->GetType(), voSetListenerMsg::kListener);
             EXPECT_EQ(As<voSetListenerMsg>(m)->GetSrcKey(), CamKey());
             EXPECT_TRUE(As<voSetListenerMsg>(m)->IsBinding());
         }});
    // Both texts stay behind, and the message read back has an empty one.
    add({"voSubtitleMsg", 0x04A9, 0x808, false, [] { return new voSubtitleMsg("Hello", "Atrus"); },
         Bytes(), Bytes(),
         [](voMessage* m) { EXPECT_TRUE(As<voSubtitleMsg>(m)->GetText().empty()); }});
    // Only the base record travels: the read message has the defaults.
    add({"voMovieMsg", 0x048D, 0x801, false,
         [] {
             // The settings below all differ from the defaults. If any of them travelled, the
             // read-back would not show the default colour, scale and volume.
             auto* m = new voMovieMsg("avi/intro.webm", voMovieMsg::kStart);
             m->SetTimeStamp(kStamp);
             m->SetColor(0.5f, 0.5f, 0.5f, 0.25f).SetScale(2, 2).SetVolume(0.5f);
             // The movie message takes a reference of its own, so the local one can go at the end
             // of the lambda.
             crRef<voTriggerMsg> cb(new voTriggerMsg, crStealRef);
             m->AddCallback(cb.Get());
             return m;
         },
         StampedBase(Bytes(), 0x801), Bytes(),
         [](voMessage* m) {
             auto* msg = As<voMovieMsg>(m);
             // White and opaque is the default colour of a new message, not a value from the
             // stream.
             EXPECT_EQ(msg->GetColor(), crColorRGBA(1, 1, 1, 1));
             EXPECT_EQ(msg->GetScaleX(), 1.f);
             EXPECT_EQ(msg->GetVolume(), 1.f);
             EXPECT_EQ(msg->GetNumCallbacks(), 0u);
             EXPECT_TRUE(msg->GetFileName().empty());
         }});
    // The versioned form is the callbacks' one: a callback class without a
    // versioned record of its own writes only its index.
    add({"voTransitionMsg", 0x02F3, 0x808, true,
         [] {
             // The plain record puts the callbacks first: a count of 1, the index 0x024F and that
             // message's own record, whose base, id 0 and time 0 are all defaults. Only then come
             // the effect, the length of 2 seconds and the hold state, the latter as a full 32-bit
             // value.
             auto* m = new voTransitionMsg(voTransitionMsg::kFadeOut, 2.0f, true);
             m->SetTimeStamp(kStamp);
             crRef<voTimerCallbackMsg> cb(new voTimerCallbackMsg, crStealRef);
             m->AddCallback(cb.Get());
             return m;
         },
         StampedBase(Bytes(), 0x808)
             .U32(1)
             .U16(0x024F)
             .Base()
             .I32(0)
             .F32(0)
             .U32(1)
             .F32(2.0f)
             .U32(1),
         StampedBase(Bytes().Bits({0xF}), 0x808).Bits({0x1}).U32(1).U16(0x024F),
         [](voMessage* m) {
             // The fields after the callbacks come out right only if the nested message consumed
             // exactly its own bytes.
             auto* msg = As<voTransitionMsg>(m);
             EXPECT_EQ(msg->GetEffect(), voTransitionMsg::kFadeOut);
             EXPECT_EQ(msg->GetLengthInSecs(), 2.0f);
             EXPECT_TRUE(msg->GetHoldState());
             EXPECT_EQ(msg->GetNumCallbacks(), 1u);
         },
         [](voMessage* m) {
             // The callback is made again from its index alone. Effect, length and hold state are
             // not part of the versioned form, so hold is back to its default.
             EXPECT_EQ(As<voTransitionMsg>(m)->GetNumCallbacks(), 1u);
             EXPECT_FALSE(As<voTransitionMsg>(m)->GetHoldState());
         }});

    // ---- responder, one-shot, multistage, trigger, picked, timer callback ----
    add({"voResponderMsg", 0x0306, 0x800, false,
         Make<voResponderMsg>([](voResponderMsg& m) { m.SetPlayerKey(AvatarKey()); }),
         Bytes().Base(), Bytes(),
         [](voMessage* m) { EXPECT_FALSE(As<voResponderMsg>(m)->GetPlayerKey()); }});
    // A signed 32-bit count, then marker, receiver and a 16-bit user value for each entry. The
    // user value -2 is written as 0xFFFE and must be read as signed, otherwise it would return as
    // 65534. The player key is not part of the record.
    add({"voOneShotMsg", 0x0307, 0x800, false, Make<voOneShotMsg>([](voOneShotMsg& m) {
             m.SetPlayerKey(AvatarKey());
             m.GetCallbacks()->AddCallback("Touch", CamKey(), 3);
             m.GetCallbacks()->AddCallback("Release", voKey(), -2);
         }),
         Bytes().Base().I32(2).Safe("Touch").Cam().U16(3).Safe("Release").NoKey().U16(0xFFFE),
         Bytes(), [](voMessage* m) {
             auto* msg = As<voOneShotMsg>(m);
             EXPECT_FALSE(msg->GetPlayerKey());
             // Asserted because the next lines index the list.
             ASSERT_EQ(msg->GetCallbacks()->GetNumCallbacks(), 2u);
             EXPECT_EQ(msg->GetCallbacks()->GetCallback(0).fMarker, ST::string("Touch"));
             EXPECT_EQ(msg->GetCallbacks()->GetCallback(0).fReceiver, CamKey());
             EXPECT_EQ(msg->GetCallbacks()->GetCallback(1).fUser, -2);
         }});
    add({"voMultistageModMsg", 0x03A3, 0x800, false,
         Make<voMultistageModMsg>([](voMultistageModMsg& m) {
             // Commands form a bit vector; kSetLoopCount alone makes it one word with the value 1.
             // Stage and loop count follow as single bytes, so neither can exceed what a byte
             // holds.
             m.SetCommand(voMultistageModMsg::kSetLoopCount);
             m.SetStageNum(2);
             m.SetNumLoops(5);
         }),
         Bytes().Base().Bits({0x1}).U8(2).U8(5), Bytes(), [](voMessage* m) {
             EXPECT_TRUE(As<voMultistageModMsg>(m)->GetCommand(voMultistageModMsg::kSetLoopCount));
             EXPECT_EQ(As<voMultistageModMsg>(m)->GetNumLoops(), 5);
         }});
    // The same base record with 0x818 reappears inside the clone message above, where this class
    // serves as the trigger.
    add({"voTriggerMsg", 0x0248, 0x818, false, MakeDefault<voTriggerMsg>(), Bytes().Base(0x818),
         Bytes()});
    // A byte for picked and then the hit point as three floats.
    add({"voPickedMsg", 0x0246, 0x810, false, Make<voPickedMsg>([](voPickedMsg& m) {
             m.fPicked = false;
             m.fHitPoint = crPoint3(1, 2, 3);
         }),
         Bytes().Base(0x810).U8(0).Pt(1, 2, 3), Bytes(), [](voMessage* m) {
             EXPECT_FALSE(As<voPickedMsg>(m)->fPicked);
             EXPECT_EQ(As<voPickedMsg>(m)->fHitPoint, crPoint3(1, 2, 3));
         }});
    add({"voTimerCallbackMsg", 0x024F, 0x800, false,
         [] {
             // The key given to the constructor becomes a receiver, so the base record is spelled
             // out here with a count of 1 and the key, in place of the Base() helper that has
             // none.
             auto* m = new voTimerCallbackMsg(CamKey(), 7);
             // Like kStamp, a half is exact in binary, so the float bytes are certain.
             m->fTime = 0.5f;
             return m;
         },
         Bytes().NoKey().U32(1).Cam().F64(0).U32(0x800).I32(7).F32(0.5f), Bytes(),
         [](voMessage* m) { EXPECT_EQ(As<voTimerCallbackMsg>(m)->fID, 7); }});

    // ---- linking and link effects ----
    {
        // The leading 1 is the flag byte made by PlayLinkSfx(true, false): link-out muted, link-in
        // heard.
        Bytes plain = Bytes().Base().U8(0x1);
        LinkBytes(plain, "Relto").Safe("LinkIn");
        // Two bits, for the link and the animation name. The flag byte has none, because it is not
        // in this form.
        Bytes versioned = Bytes().VBase().Bits({0x3});
        LinkBytes(versioned, "Relto").Safe("LinkIn");
        add({"voLinkToAgeMsg", 0x02E6, 0x800, false,
             [] {
                 // A local that is destroyed before the message is written, so the message must
                 // not go on using this pointer after construction.
                 voAgeLinkStruct link;
                 link.GetAgeInfo()->SetAgeFilename("Relto");
                 auto* m = new voLinkToAgeMsg(&link);
                 m->PlayLinkSfx(true, false);
                 m->SetLinkInAnimName("LinkIn");
                 return m;
             },
             plain, versioned,
             [](voMessage* m) {
                 EXPECT_FALSE(As<voLinkToAgeMsg>(m)->PlayLinkOutSfx());
                 EXPECT_TRUE(As<voLinkToAgeMsg>(m)->PlayLinkInSfx());
             },
             // The versioned form drops the sound flags: both sounds play.
             [](voMessage* m) {
                 auto* msg = As<voLinkToAgeMsg>(m);
                 // 0 means that nothing is muted, even though the message written had the link-out
                 // sound silenced.
                 EXPECT_EQ(msg->GetFlags(), 0);
                 EXPECT_EQ(msg->GetAgeLink()->GetAgeInfo()->GetAgeFilename(), ST::string("Relto"));
                 EXPECT_EQ(msg->GetLinkInAnimName(), ST::string("LinkIn"));
             }});
    }
    {
        // Two bits announce the command and the argument list. The command takes one byte and the
        // list carries its own length.
        Bytes plain = Bytes().Base().Bits({0x3}).U8(1);
        IntListBytes(plain, 0, 1234);
        // Both forms have the same bytes, including the base record, which is the plain one here
        // and not VBase.
        Bytes versioned = plain;
        // Used for both read-backs, since no field is lost in either form.
        const auto check = [](voMessage* m) {
            EXPECT_EQ(As<voLinkingMgrMsg>(m)->GetCmd(), 1);
            EXPECT_EQ(As<voLinkingMgrMsg>(m)->GetArgs()->GetInt(0), 1234);
        };
        add({"voLinkingMgrMsg", 0x034B, 0x800, false, Make<voLinkingMgrMsg>([](voLinkingMgrMsg& m) {
                 m.SetCmd(1);
                 m.GetArgs()->AddInt(0, 1234);
             }),
             plain, versioned, check, check});
    }
    // The two forms carry different fields. The plain one has the invisibility level, leaving
    // flag, link key, mute flag as 32 bits and animation key. The versioned one has the leaving
    // flag, link key, effects and animation key, so level and muting are missing there and the
    // effects are missing in the plain form.
    add({"voLinkEffectsTriggerMsg", 0x0300, 0x800, false,
         Make<voLinkEffectsTriggerMsg>([](voLinkEffectsTriggerMsg& m) {
             // Every field gets a value other than its default, which makes it visible in each
             // form which ones stay behind.
             m.SetInvisLevel(2);
             m.SetLeavingAge(false);
             m.SetLinkKey(CamKey());
             m.MuteLinkSfx(true);
             m.SetLinkInAnimKey(AvatarKey());
             m.fEffects = 3;
         }),
         Bytes().Base().I32(2).U8(0).Cam().I32(1).Avatar(),
         Bytes().VBase().Bits({0xF}).U8(0).Cam().I32(3).Avatar(),
         [](voMessage* m) {
             // Level 2 and the muting arrive, while the effects, set to 3, come back as 0.
             auto* msg = As<voLinkEffectsTriggerMsg>(m);
             EXPECT_EQ(msg->GetInvisLevel(), 2);
             EXPECT_TRUE(msg->MuteLinkSfx());
             EXPECT_EQ(msg->fEffects, 0);
         },
         [](voMessage* m) {
             // The reverse of the plain check: the effects arrive, and level and muting are back
             // at their defaults.
             auto* msg = As<voLinkEffectsTriggerMsg>(m);
             EXPECT_EQ(msg->GetInvisLevel(), 0);
             EXPECT_FALSE(msg->MuteLinkSfx());
             EXPECT_EQ(msg->fEffects, 3);
             EXPECT_EQ(msg->GetLinkInAnimKey(), AvatarKey());
         }});
    add({"voLinkEffectsTriggerPrepMsg", 0x0345, 0x800, false,
         Make<voLinkEffectsTriggerPrepMsg>([](voLinkEffectsTriggerPrepMsg& m) {
             // The message holds the trigger itself, so the local reference may end with the
             // lambda.
             crRef<voLinkEffectsTriggerMsg> trigger(new voLinkEffectsTriggerMsg, crStealRef);
             m.SetTrigger(trigger.Get());
             m.fLeavingAge = true;
         }),
         Bytes(), Bytes(), [](voMessage* m) {
             // Not even the base record is written, so the message read back has no trigger to
             // pass on.
             EXPECT_EQ(As<voLinkEffectsTriggerPrepMsg>(m)->GetTrigger(), nullptr);
             EXPECT_FALSE(As<voLinkEffectsTriggerPrepMsg>(m)->fLeavingAge);
         }});
    add({"voLinkEffectBCMsg", 0x0301, 0x808, false,
         Make<voLinkEffectBCMsg>([](voLinkEffectBCMsg& m) {
             m.fLinkKey = AvatarKey();
             // The two flags add up to the 3 in the record. They are separate bits, and setting
             // the second must keep the first.
             m.SetLinkFlag(voLinkEffectBCMsg::kLeavingAge);
             m.SetLinkFlag(voLinkEffectBCMsg::kSendCallback);
         }),
         Bytes().Base(0x808).Avatar().U32(3), Bytes(), [](voMessage* m) {
             EXPECT_TRUE(As<voLinkEffectBCMsg>(m)->HasLinkFlag(voLinkEffectBCMsg::kSendCallback));
             EXPECT_FALSE(As<voLinkEffectBCMsg>(m)->HasLinkFlag(voLinkEffectBCMsg::kMute));
         }});
    // Its sibling above writes the same kind of key; here nothing is written and the key comes
    // back empty.
    add({"voLinkEffectPrepBCMsg", 0x0346, 0x808, false,
         Make<voLinkEffectPrepBCMsg>([](voLinkEffectPrepBCMsg& m) { m.fLinkKey = CamKey(); }),
         Bytes(), Bytes(),
         [](voMessage* m) { EXPECT_FALSE(As<voLinkEffectPrepBCMsg>(m)->fLinkKey); }});
    add({"voLinkCallbackMsg", 0x02F2, 0x800, false,
         Make<voLinkCallbackMsg>([](voLinkCallbackMsg& m) {
             // After the base come the time as a float and four 16-bit values: event, index,
             // repeats and user, with kEnd written as 6. The link key of this class is added
             // behind the fields it inherits.
             m.SetEventTime(1.25f);
             m.SetEvent(voEventCallbackMsg::kEnd);
             m.SetIndex(2);
             m.SetUser(4);
             m.fLinkKey = AvatarKey();
         }),
         Bytes().Base().F32(1.25f).U16(6).U16(2).U16(0xFFFF).U16(4).Avatar(), Bytes(),
         [](voMessage* m) {
             EXPECT_EQ(As<voLinkCallbackMsg>(m)->fLinkKey, AvatarKey());
             // Repeats were never set: the default -1 is written as 0xFFFF and must return as -1,
             // not 65535.
             EXPECT_EQ(As<voLinkCallbackMsg>(m)->GetRepeats(), -1);
         }});
    // The row needs no check, because two different keys in the expected bytes already fix their
    // order.
    add({"voPseudoLinkEffectMsg", 0x0494, 0x848, false,
         Make<voPseudoLinkEffectMsg>([](voPseudoLinkEffectMsg& m) {
             m.fLinkObjKey = CamKey();
             m.fAvatarKey = AvatarKey();
         }),
         Bytes().Base(0x848).Cam().Avatar(), Bytes()});
    // The direction byte goes ahead of the avatar key, in the order of the constructor's
    // arguments.
    add({"voPseudoLinkAnimTriggerMsg", 0x0495, 0x808, false,
         [] { return new voPseudoLinkAnimTriggerMsg(true, AvatarKey()); },
         Bytes().Base(0x808).U8(1).Avatar(), Bytes(),
         [](voMessage* m) { EXPECT_TRUE(As<voPseudoLinkAnimTriggerMsg>(m)->fForward); }});
    add({"voPseudoLinkAnimCallbackMsg", 0x0496, 0x800, false,
         Make<voPseudoLinkAnimCallbackMsg>(
             [](voPseudoLinkAnimCallbackMsg& m) { m.fAvatarKey = AvatarKey(); }),
         Bytes().Base().Avatar(), Bytes(), [](voMessage* m) {
             EXPECT_EQ(As<voPseudoLinkAnimCallbackMsg>(m)->fAvatarKey, AvatarKey());
         }});

    // ---- net-comm results: the base record only ----
    static int requesterValue = 0;
    // Makes one row for each reply class. The pointer argument exists only to hand over the type:
    // it is null, and T is what it would point to. The classes share the field names result and
    // param, which a type passed here must have too.
    const auto netComm = [&add](const char* name, uint16_t index, auto* typeTag) {
        using T = std::remove_pointer_t<decltype(typeTag)>;
        add({name, index, 0x808, false,
             [] {
                 // The lambda captures nothing; it can name requesterValue because that variable
                 // is static, which also keeps its address valid after Cases() has returned.
                 auto* m = new T;
                 m->result = static_cast<ENetError>(5);
                 m->param = &requesterValue;
                 return m;
             },
             Bytes().Base(0x808), Bytes(),
             [](voMessage* m) {
                 // Result 5 and the requester's pointer stay in the process. A reply read from a
                 // stream says 0 and has no pointer, so it must not be taken for a real answer.
                 EXPECT_EQ(static_cast<int32_t>(As<T>(m)->result), 0);
                 EXPECT_EQ(As<T>(m)->param, nullptr);
             }});
    };
    netComm("voNetCommAuthMsg", 0x0397, static_cast<voNetCommAuthMsg*>(nullptr));
    netComm("voNetCommFileListMsg", 0x0398, static_cast<voNetCommFileListMsg*>(nullptr));
    netComm("voNetCommLinkToAgeMsg", 0x039A, static_cast<voNetCommLinkToAgeMsg*>(nullptr));
    netComm("voNetCommPlayerListMsg", 0x039B, static_cast<voNetCommPlayerListMsg*>(nullptr));
    netComm("voNetCommActivePlayerMsg", 0x039C, static_cast<voNetCommActivePlayerMsg*>(nullptr));
    netComm("voNetCommCreatePlayerMsg", 0x039D, static_cast<voNetCommCreatePlayerMsg*>(nullptr));
    netComm("voNetCommDeletePlayerMsg", 0x039E, static_cast<voNetCommDeletePlayerMsg*>(nullptr));
    netComm("voNetCommPublicAgeListMsg", 0x039F, static_cast<voNetCommPublicAgeListMsg*>(nullptr));
    netComm("voNetCommPublicAgeMsg", 0x03A0, static_cast<voNetCommPublicAgeMsg*>(nullptr));
    netComm("voNetCommRegisterAgeMsg", 0x03A1, static_cast<voNetCommRegisterAgeMsg*>(nullptr));
    // Kept out of the helper and made with defaults, with the flags 0x808 of the replies above.
    add({"voNetCommAuthConnectedMsg", 0x036D, 0x808, false,
         MakeDefault<voNetCommAuthConnectedMsg>(), Bytes().Base(0x808), Bytes()});

    // ---- network client, ownership, voice list, members, vault ----
    add({"voNetClientMgrMsg", 0x0281, 0x800, false,
         [] { return new voNetClientMgrMsg(voNetClientMgrMsg::kCmdDisableNet, true, "bye"); },
         Bytes(), Bytes(),
         [](voMessage* m) {
             // Type and text are both at their defaults, which shows that the command given to the
             // constructor is not written.
             EXPECT_EQ(As<voNetClientMgrMsg>(m)->type, 0u);
             EXPECT_EQ(As<voNetClientMgrMsg>(m)->str[0], 0);
         }});
    add({"voNetOwnershipMsg", 0x03AB, 0x801, false,
         Make<voNetOwnershipMsg>([](voNetOwnershipMsg& m) {
             // One entry is added so that the count of 0 after reading means that the list was not
             // sent, not that it was empty.
             m.AddGroupInfo({voNetGroupId(voLocation(0x21)), true});
         }),
         Bytes(), Bytes(),
         [](voMessage* m) { EXPECT_EQ(As<voNetOwnershipMsg>(m)->GetNumGroupInfos(), 0u); }});
    add({"voNetVoiceListMsg", 0x0455, 0x808, true,
         [] {
             // The mode is written as a 32-bit 1, after the removed key and ahead of the list's
             // count.
             auto* m = new voNetVoiceListMsg(voNetVoiceListMsg::kDistanceMode);
             m->SetTimeStamp(kStamp);
             m->SetRemovedKey(CamKey());
             // GetClientList() gives access to the list itself, so the assignment fills the
             // message.
             m->GetClientList() = {5, 6};
             return m;
         },
         StampedBase(Bytes(), 0x808).Cam().I32(1).U32(2).U32(5).U32(6), Bytes(),
         [](voMessage* m) {
             EXPECT_EQ(As<voNetVoiceListMsg>(m)->GetClientList(), std::vector<uint32_t>({5, 6}));
             EXPECT_EQ(As<voNetVoiceListMsg>(m)->GetRemovedKey(), CamKey());
         }});
    add({"voMemberUpdateMsg", 0x0217, 0x808, false, MakeDefault<voMemberUpdateMsg>(),
         Bytes().Base(0x808), Bytes()});
    // No base record: the sender does not travel; -1 survives its one byte.
    {
        // The type kRegisteredOwnedAge is 9 in two bytes and the result code -1 is 0xFF in one.
        Bytes plain = Bytes().U16(9).U8(0xFF);
        // 17 is the number of kAgeLinkNode, under which make stores the value below.
        IntListBytes(plain, 17, 1234);
        add({"voVaultNotifyMsg", 0x034C, 0x801, false,
             Make<voVaultNotifyMsg>([](voVaultNotifyMsg& m) {
                 // Set so that the check can show it missing after the read.
                 m.SetSender(CamKey());
                 m.SetType(voVaultNotifyMsg::kRegisteredOwnedAge);
                 m.SetResultCode(static_cast<ENetError>(-1));
                 m.GetArgs()->AddInt(voNetCommon::kAgeLinkNode, 1234);
             }),
             plain, Bytes(), [](voMessage* m) {
                 auto* msg = As<voVaultNotifyMsg>(m);
                 EXPECT_FALSE(msg->GetSender());
                 // With no base record to bring flags, these are the ones the constructor gave the
                 // new object.
                 EXPECT_EQ(msg->GetAllBCastFlags(), 0x801u);
                 EXPECT_EQ(msg->GetType(), voVaultNotifyMsg::kRegisteredOwnedAge);
                 EXPECT_EQ(static_cast<int32_t>(msg->GetResultCode()), -1);
                 EXPECT_EQ(msg->GetArgs()->GetInt(voNetCommon::kAgeLinkNode), 1234);
             }});
    }
    return cases;
}

class SessionMsgRecordTest : public ::testing::TestWithParam<SessionMsgCase> {};

// The resource manager writes the two-byte class index ahead of each record, and the rows leave it
// out. Comparing as hex text makes a failure readable.
std::string Expected(uint16_t index, const Bytes& record) {
    Bytes expected;
    expected.U16(index);
    for (uint8_t byte : record.Get())
        expected.U8(byte);
    return Hex(expected.Get());
}

TEST_P(SessionMsgRecordTest, DefaultsPlainAndVersionedRecords) {
    const SessionMsgCase& c = GetParam();

    // The factory knows the class and makes it with the defaults.
    EXPECT_STREQ(voFactory::GetNameOfClass(c.index), c.name.c_str());
    {
        // A separate object in a block of its own: it must be seen untouched, before any row fills
        // or reads something.
        crRef<voCreatable> fresh(voFactory::Create(c.index), crStealRef);
        ASSERT_NE(fresh.Get(), nullptr);
        voMessage* msg = voMessage::ConvertNoRef(fresh.Get());
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->ClassName(), c.name);
        EXPECT_EQ(msg->GetAllBCastFlags(), c.flags);
        EXPECT_FALSE(msg->GetSender());
        EXPECT_EQ(msg->GetNumReceivers(), 0u);
        // An exact comparison of doubles. It holds as long as the timer's value does not move on
        // between the making of the object and this line.
        EXPECT_EQ(msg->GetTimeStamp(), c.stampedNow ? crTimer::GetSysSeconds() : 0.0);
    }

    // The message stays alive until the end of the test, because it is written twice, once in each
    // form.
    crRef<voMessage> made(c.make(), crStealRef);
    // A row whose make builds another class stops here, before its bytes are compared with the
    // wrong record.
    ASSERT_EQ(made->ClassIndex(), c.index);

    // Plain: written through the resource manager, read into a new object
    // that writes the same bytes again.
    crRAMStream written;
    Mgr().WriteCreatable(&written, made.Get());
    EXPECT_EQ(Hex(written), Expected(c.index, c.plain));
    // Writing has left the position at the end, so reading has to start over from the beginning.
    written.Rewind();
    // The reader learns the class from the index in the stream, not from the row, and hands its
    // reference to the crRef.
    crRef<voCreatable> read(Mgr().ReadCreatable(&written), crStealRef);
    ASSERT_NE(read.Get(), nullptr);
    // Nothing left over means that the reader took as many bytes as the writer produced; a record
    // that reads too little would break whatever follows it in a real stream.
    EXPECT_EQ(written.GetSizeLeft(), 0u);
    voMessage* readMsg = voMessage::ConvertNoRef(read.Get());
    ASSERT_NE(readMsg, nullptr);
    if (c.check)
        c.check(readMsg);
    crRAMStream rewritten;
    Mgr().WriteCreatable(&rewritten, readMsg);
    // Catches a field that is read into the wrong place or altered on the way, also in rows that
    // have no check of their own.
    EXPECT_EQ(Hex(rewritten), Hex(written));

    // Versioned, the same way.
    crRAMStream vwritten;
    Mgr().WriteCreatableVersion(&vwritten, made.Get());
    // For many classes this is the index and nothing more, and the reader below must accept that
    // as a complete record.
    EXPECT_EQ(Hex(vwritten), Expected(c.index, c.versioned));
    vwritten.Rewind();
    crRef<voCreatable> vread(Mgr().ReadCreatableVersion(&vwritten), crStealRef);
    ASSERT_NE(vread.Get(), nullptr);
    // The versioned reader must also stop exactly at the end of its record, which depends on the
    // content bits being followed.
    EXPECT_EQ(vwritten.GetSizeLeft(), 0u);
    voMessage* vreadMsg = voMessage::ConvertNoRef(vread.Get());
    if (c.vcheck)
        c.vcheck(vreadMsg);
    crRAMStream vrewritten;
    Mgr().WriteCreatableVersion(&vrewritten, vreadMsg);
    EXPECT_EQ(Hex(vrewritten), Hex(vwritten));

    // Comes last because writing and checking still need what the messages carry. Each of the
    // three may carry an object of its own, and the callback has to cope with one that carries
    // none.
    if (c.dropCarried) {
        c.dropCarried(made.Get());
        c.dropCarried(readMsg);
        c.dropCarried(vreadMsg);
    }
}

// ValuesIn copies the rows, so the vector returned by Cases() need not live on. Each row becomes a
// test of its own, and one failing class does not hide the others.
INSTANTIATE_TEST_SUITE_P(AllClasses, SessionMsgRecordTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SessionMsgCase>& info) {
                             // Class names consist of letters and digits, as gtest requires of a
                             // test name, and no class appears twice.
                             return info.param.name;
                         });

} // namespace
