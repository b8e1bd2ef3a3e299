// Every message class of this directory: made by the factory with its
// defaults, written with exactly its record's bytes, and read back into a new
// object that writes the same bytes again.

#include "MsgTestSupport.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace test;

namespace {

// One row of the plain-record table. The rows are braced aggregates, so the order of these fields
// is the order of values in PlainCases(), and a row may stop after the record because the last two
// members default to null. The index and the default flags stand apart from the record: the test
// puts the index before the bytes itself, and compares the flags with an object the factory made,
// not with the filled message.
struct MsgCase {
    // Compared with the factory's name for the index and with ClassName() of the object made, and
    // reused as the name of the generated test. It must therefore be unique in the table and made
    // only of letters, digits and underscores.
    std::string name;                                // the class name
    uint16_t index;                                  // its class index
    uint32_t defaultFlags;                           // broadcast flags of a factory-made object
    // Called while the test runs, not while the table is built, so a row holds no live message.
    // The test takes over the returned reference with crStealRef; a function returning a pointer
    // it did not hand over would lead to one release too many.
    std::function<voMessage*()> make;                // a filled message; the caller owns it
    // An empty Bytes() is a real expectation: the class writes nothing after its index, so the
    // whole output is two bytes.
    Bytes record;                                    // its plain record, without the class index
    // Runs after the read and before the rewrite. Besides fields that survive, it is the place to
    // show that a field set by make but absent from the record comes back with its default;
    // comparing bytes alone cannot show that.
    std::function<void(voMessage*)> check = nullptr; // on the message read back
    // Releases what the message carries without owning (tasks, brains,
    // coordinators), on the message made and on the one read back.
    std::function<void(voMessage*)> dropCarried = nullptr;
};

template <class Carried, class Msg, class Get>
std::function<void(voMessage*)> Drop(Get get) {
    return [get](voMessage* msg) {
        if (Carried* carried = get(*As<Msg>(msg)))
            carried->UnRef();
    };
}

// Builds the table for MsgRecordTest. The flags of a message appear twice in a row that writes the
// base part: once as defaultFlags and once inside the record, where a value other than 0x800 is
// passed to Base(), as in Base(0x808). A change of a class's default flags needs both places
// changed. Fields are given values unlike their defaults where possible, so that a skipped or
// swapped field alters the bytes.
std::vector<MsgCase> PlainCases() {
    std::vector<MsgCase> cases;

    // ---- client and input-interface messages ----
    cases.push_back({"voClientMsg", 0x0284, 0x800,
                     [] {
                         // The command, the room and the age name are set to prove that none of
                         // them reaches the stream; the expected record is empty.
                         auto* m = new voClientMsg(voClientMsg::kLoadRoom);
                         m->AddRoomLoc(voLocation(0x21));
                         m->SetAgeName("Teledahn");
                         return m;
                     },
                     Bytes(),
                     [](voMessage* m) {
                         // One room was added to the message written, so a count of 0 shows that
                         // the new object got nothing from the stream.
                         EXPECT_EQ(As<voClientMsg>(m)->GetNumRoomLocs(), 0u);
                         // The width is the constructor's own value, since no settings are in the
                         // record.
                         EXPECT_EQ(As<voClientMsg>(m)->GetGraphicsSettings().fWidth, 800);
                     }});
    // Type and which are left at their default of -1. Each goes out as the single byte 0xFF, so
    // the reader has to take it as signed: read as unsigned it would give 255 and fail the check.
    cases.push_back({"voClientRefMsg", 0x0285, 0x800, MakeDefault<voClientRefMsg>(),
                     Bytes().Base().U8(0).NoKey().NoKey().U8(0xFF).U8(0xFF), [](voMessage* m) {
                         EXPECT_EQ(As<voClientRefMsg>(m)->GetType(), -1);
                         EXPECT_EQ(As<voClientRefMsg>(m)->GetWhich(), -1);
                     }});
    // Both values take 32 bits. kNullCursor is 12, so the record ends in 12 and then the priority
    // 1.
    cases.push_back({"voCursorChangeMsg", 0x02EF, 0x800,
                     [] { return new voCursorChangeMsg(voCursorChangeMsg::kNullCursor, 1); },
                     Bytes().Base().I32(12).I32(1),
                     [](voMessage* m) {
                         EXPECT_EQ(As<voCursorChangeMsg>(m)->GetType(), 12);
                         EXPECT_EQ(As<voCursorChangeMsg>(m)->GetPriority(), 1);
                     }});
    cases.push_back({"voCmdIfaceModMsg", 0x02E8, 0x808,
                     Make<voCmdIfaceModMsg>([](voCmdIfaceModMsg& m) {
                         // The command, control code and index are set here, but the record is the
                         // base part alone. The check then finds the command clear and both
                         // numbers 0.
                         m.SetCmd(voCmdIfaceModMsg::kPushInterface);
                         m.SetControlCode(7);
                         m.SetIndex(3);
                     }),
                     Bytes().Base(0x808), [](voMessage* m) {
                         auto* msg = As<voCmdIfaceModMsg>(m);
                         EXPECT_FALSE(msg->Cmd(voCmdIfaceModMsg::kPushInterface));
                         EXPECT_EQ(msg->GetControlCode(), 0u);
                         EXPECT_EQ(msg->GetIndex(), 0);
                     }});
    // Commands are bits numbered from 0: command 3 sets 1 << 3, the word 0x8.
    cases.push_back({"voFakeOutMsg", 0x02EE, 0x810,
                     Make<voFakeOutMsg>([](voFakeOutMsg& m) { m.SetCmd(3); }),
                     Bytes().Base(0x810).Bits({0x8}),
                     [](voMessage* m) { EXPECT_TRUE(As<voFakeOutMsg>(m)->Cmd(3)); }});

    // ---- camera messages ----
    cases.push_back({"voCameraMsg", 0x020A, 0x800,
                     [] {
                         // The constructor takes the time stamp by address. The value 1.5 shows up
                         // in the base part as the 64-bit float between the receiver and the
                         // flags.
                         const double stamp = 1.5;
                         // The first key is the sender and the second the receiver, which is why
                         // the base part is spelled out below: sender, a receiver count of 1, the
                         // receiver, the stamp, the flags.
                         auto* m = new voCameraMsg(AvatarKey(), CamKey(), &stamp);
                         // This command is bit 36. Words hold 32 bits, so it is bit 36 - 32 = 4 of
                         // the second word, 1 << 4 = 0x10, and the first word is written as 0.
                         m->SetCmd(voCameraMsg::kRefreshFOV);
                         m->SetTransTime(2.5);
                         m->SetActivated(true);
                         m->SetNewCam(CamKey());
                         voCameraConfig& c = m->GetConfig();
                         // Not part of the record. It is set to 3 so that the check for 0 on the
                         // message read back proves the field was left out.
                         c.fType = 3;
                         // The eight floats from here get the values 1 to 8 in the order they are
                         // written, so two fields swapped in the writer show up as two numbers out
                         // of order.
                         c.fAccel = 1;
                         c.fDecel = 2;
                         c.fVel = 3;
                         c.fFPAccel = 4;
                         c.fFPDecel = 5;
                         c.fFPVel = 6;
                         c.fFOVw = 7;
                         c.fFOVh = 8;
                         c.fOffset = crPoint3(10, 20, 30);
                         c.fWorldspace = true;
                         return m;
                     },
                     // Bit 36 lies in the second word; the offset follows the speeds.
                     Bytes()
                         .Avatar()
                         .U32(1)
                         .Cam()
                         .F64(1.5)
                         .U32(0x800)
                         .Bits({0x0, 0x10})
                         .F64(2.5)
                         .U8(1)
                         .Cam()
                         .NoKey()
                         .F32(1)
                         .F32(2)
                         .F32(3)
                         .F32(4)
                         .F32(5)
                         .F32(6)
                         .F32(7)
                         .F32(8)
                         .Pt(10, 20, 30)
                         .U8(1),
                     [](voMessage* m) {
                         auto* msg = As<voCameraMsg>(m);
                         EXPECT_EQ(msg->GetConfig().fType, 0);
                         EXPECT_TRUE(msg->Cmd(voCameraMsg::kRefreshFOV));
                         EXPECT_EQ(msg->GetNewCam(), CamKey());
                         EXPECT_EQ(msg->GetSender(), AvatarKey());
                         // The null key after the new camera in the record is the triggerer, which
                         // make leaves unset.
                         EXPECT_FALSE(msg->GetTriggerer());
                         EXPECT_EQ(msg->GetConfig().fOffset, crPoint3(10, 20, 30));
                         EXPECT_EQ(msg->GetSubject(), nullptr);
                     }});
    // The subject key comes first and the fade flag follows as one byte, not as the 32-bit bool
    // the input events use.
    cases.push_back({"voCameraTargetFadeMsg", 0x0341, 0x800,
                     Make<voCameraTargetFadeMsg>([](voCameraTargetFadeMsg& m) {
                         m.SetSubjectKey(AvatarKey());
                         m.SetFadeOut(true);
                     }),
                     Bytes().Base().Avatar().U8(1), [](voMessage* m) {
                         EXPECT_EQ(As<voCameraTargetFadeMsg>(m)->GetSubjectKey(), AvatarKey());
                         EXPECT_TRUE(As<voCameraTargetFadeMsg>(m)->FadeOut());
                     }});
    cases.push_back({"voIfaceFadeAvatarMsg", 0x0452, 0x800,
                     Make<voIfaceFadeAvatarMsg>([](voIfaceFadeAvatarMsg& m) {
                         m.SetFadeOut(true);
                         // Disable() leaves enable clear. Of the three flag bytes 1, 0, 1 the zero
                         // is therefore the enable flag, and the other two are the fade and
                         // disable flags.
                         m.Disable();
                     }),
                     Bytes().Base().NoKey().U8(1).U8(0).U8(1), [](voMessage* m) {
                         auto* msg = As<voIfaceFadeAvatarMsg>(m);
                         EXPECT_TRUE(msg->FadeOut());
                         EXPECT_TRUE(msg->GetDisable());
                         EXPECT_FALSE(msg->GetEnable());
                     }});

    // ---- input events (bools are 32-bit) ----
    cases.push_back({"voInputEventMsg", 0x020B, 0x801,
                     Make<voInputEventMsg>([](voInputEventMsg& m) { m.SetEvent(5); }),
                     Bytes().Base(0x801).I32(5)});
    // The event is the first field after the base part in the derived input records too. Rows that
    // do not set it expect -1 there, the constructor's value.
    cases.push_back({"voControlEventMsg", 0x0210, 0x810,
                     Make<voControlEventMsg>([](voControlEventMsg& m) {
                         m.SetEvent(1);
                         m.SetControlCode(3);
                         m.SetControlActivated(true);
                         m.SetControlPct(0.5f);
                         m.SetTurnToPt(crPoint3(1, 2, 3));
                         // The string is written in the MsgStr form, unlike the age, animation and
                         // loop names in this table, which use Safe. The two helpers are not
                         // interchangeable in an expected record.
                         m.SetCmdString("Jump");
                     }),
                     Bytes().Base(0x810).I32(1).I32(3).U32(1).F32(0.5f).Pt(1, 2, 3).MsgStr("Jump"),
                     [](voMessage* m) {
                         auto* msg = As<voControlEventMsg>(m);
                         EXPECT_TRUE(msg->ControlActivated());
                         EXPECT_EQ(msg->GetCmdString(), ST::string("Jump"));
                     }});
    cases.push_back({"voKeyEventMsg", 0x020C, 0x801, Make<voKeyEventMsg>([](voKeyEventMsg& m) {
                         m.SetEvent(2);
                         // The character is not in the record, only the key code is, so it reads
                         // back as 0.
                         m.SetKeyChar(U'a');
                         m.SetKeyCode(4);
                         m.SetKeyDown(true);
                         // The flags set are down, shift and repeat, with caps lock and ctrl left
                         // clear. The five 32-bit values then alternate 1, 0, 1, 0, 1, which
                         // exposes a flag written in a neighbour's place.
                         m.SetShiftKeyDown(true);
                         m.SetRepeat(true);
                     }),
                     Bytes().Base(0x801).I32(2).I32(4).U32(1).U32(0).U32(1).U32(0).U32(1),
                     [](voMessage* m) {
                         auto* msg = As<voKeyEventMsg>(m);
                         EXPECT_EQ(msg->GetKeyChar(), 0u);
                         EXPECT_EQ(msg->GetKeyCode(), 4);
                         EXPECT_TRUE(msg->GetKeyDown());
                         EXPECT_FALSE(msg->GetCapsLockKeyDown());
                         EXPECT_TRUE(msg->GetShiftKeyDown());
                         EXPECT_FALSE(msg->GetCtrlKeyDown());
                         EXPECT_TRUE(msg->GetRepeat());
                     }});
    // Four flags here, with no repeat flag at the end. Shift is the one left clear, so its place
    // is the third: 1, 1, 0, 1. The leading -1 is the event, which is not set.
    cases.push_back({"voDebugKeyEventMsg", 0x024A, 0x801,
                     Make<voDebugKeyEventMsg>([](voDebugKeyEventMsg& m) {
                         m.SetKeyCode(9);
                         m.SetKeyDown(true);
                         m.SetCapsLockKeyDown(true);
                         m.SetCtrlKeyDown(true);
                     }),
                     Bytes().Base(0x801).I32(-1).I32(9).U32(1).U32(1).U32(0).U32(1)});
    // The float position is followed by the integer one, each 32 bits wide. The vertical message
    // below has the same layout.
    cases.push_back({"voIMouseXEventMsg", 0x0273, 0x801,
                     Make<voIMouseXEventMsg>([](voIMouseXEventMsg& m) {
                         m.SetX(0.25f);
                         m.SetWx(200);
                     }),
                     Bytes().Base(0x801).I32(-1).F32(0.25f).I32(200)});
    cases.push_back({"voIMouseYEventMsg", 0x0274, 0x801,
                     Make<voIMouseYEventMsg>([](voIMouseYEventMsg& m) {
                         m.SetY(0.75f);
                         m.SetWy(450);
                     }),
                     Bytes().Base(0x801).I32(-1).F32(0.75f).I32(450)});
    // The button takes only 16 bits, although the event before it takes 32.
    cases.push_back({"voIMouseBEventMsg", 0x0275, 0x801,
                     Make<voIMouseBEventMsg>([](voIMouseBEventMsg& m) { m.SetButton(3); }),
                     Bytes().Base(0x801).I32(-1).U16(3)});
    // The button comes before the wheel delta.
    cases.push_back(
        {"voMouseEventMsg", 0x020D, 0x801, Make<voMouseEventMsg>([](voMouseEventMsg& m) {
             // The two positions and two deltas have four different values, so the expected floats
             // also fix their order: x, y, dx, dy.
             m.SetXPos(0.1f);
             m.SetYPos(0.2f);
             m.SetDX(0.3f);
             m.SetDY(0.4f);
             m.SetWheelDelta(1.5f);
             m.SetButton(2);
         }),
         Bytes().Base(0x801).I32(-1).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).U16(2).F32(1.5f),
         [](voMessage* m) {
             EXPECT_EQ(As<voMouseEventMsg>(m)->GetWheelDelta(), 1.5f);
             EXPECT_EQ(As<voMouseEventMsg>(m)->GetButton(), 2);
         }});
    cases.push_back(
        {"voAvatarInputStateMsg", 0x0347, 0x800,
         Make<voAvatarInputStateMsg>([](voAvatarInputStateMsg& m) { m.SetState(0x881); }),
         Bytes().Base().U16(0x881)});
    // The command, kSetOfferBookMode, is one byte of value 4, and the number 0x1234 follows in 32
    // bits. After them come the age name, the age file name, the spawn point and the avatar key.
    cases.push_back({"voInputIfaceMgrMsg", 0x0363, 0x808,
                     [] {
                         auto* m =
                             new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kSetOfferBookMode, 0x1234);
                         m->SetAgeName("Relto");
                         m->SetAgeFileName("Personal");
                         m->SetSpawnPoint("LinkInPointDefault");
                         voUUID guid;
                         guid.FromString("0f2d4c6e-8a1b-4c3d-9e5f-112233445566");
                         // Neither this guid nor the interface set below is written. Both are
                         // filled in so that the null guid and null interface found on the message
                         // read back mean something.
                         m->SetAgeInstanceGuid(guid);
                         m->SetAvKey(AvatarKey());
                         crRef<TestCounted> iface(new TestCounted, crStealRef);
                         m->SetIFace(iface.Get());
                         return m;
                     },
                     Bytes()
                         .Base(0x808)
                         .U8(4)
                         .U32(0x1234)
                         .Safe("Relto")
                         .Safe("Personal")
                         .Safe("LinkInPointDefault")
                         .Avatar(),
                     [](voMessage* m) {
                         auto* msg = As<voInputIfaceMgrMsg>(m);
                         EXPECT_EQ(msg->GetCommand(), voInputIfaceMgrMsg::kSetOfferBookMode);
                         EXPECT_EQ(msg->GetSpawnPoint(), ST::string("LinkInPointDefault"));
                         EXPECT_TRUE(msg->GetAgeInstanceGuid().IsNull());
                         EXPECT_EQ(msg->GetIFace<TestCounted>(), nullptr);
                     }});

    // ---- animation commands ----
    cases.push_back({"voAnimCmdMsg", 0x0206, 0x800, Make<voAnimCmdMsg>([](voAnimCmdMsg& m) {
                         // The two commands are bits 4 and 7, and 0x10 + 0x80 gives the single
                         // word 0x90. The commands only mark which values matter: the record holds
                         // all seven floats whether or not their command is set.
                         m.SetCmd(voAnimCmdMsg::kSetBegin);
                         m.SetCmd(voAnimCmdMsg::kSetLoopBegin);
                         m.fBegin = 1.0f;
                         m.fLoopBegin = 2.5f;
                         m.SetAnimName("Door");
                         m.SetLoopName("Loop1");
                         // The callback is nested whole inside the record: the count 1, its own
                         // class index 0x0250, its own base part, then its fields. Its default
                         // repeat count of -1 goes out as 0xFFFF in 16 bits and must come back as
                         // -1.
                         crRef<voEventCallbackMsg> cb(new voEventCallbackMsg, crStealRef);
                         m.AddCallback(cb.Get());
                     }),
                     // The loop begin is the fourth float, after the loop end.
                     Bytes()
                         .Base()
                         .U32(1)
                         .U16(0x0250)
                         .Base()
                         .F32(0)
                         .U16(0)
                         .U16(0)
                         .U16(0xFFFF)
                         .U16(0)
                         .Bits({0x90})
                         .F32(1.0f)
                         .F32(0)
                         .F32(0)
                         .F32(2.5f)
                         .F32(0)
                         .F32(0)
                         .F32(0)
                         .Safe("Door")
                         .Safe("Loop1"),
                     [](voMessage* m) {
                         auto* msg = As<voAnimCmdMsg>(m);
                         // A failed ASSERT leaves only this lambda, since it returns from the
                         // function it stands in. It protects the accesses below it, while the
                         // test that called check goes on to the rewrite.
                         ASSERT_EQ(msg->GetNumCallbacks(), 1u);
                         ASSERT_NE(msg->GetEventCallback(0), nullptr);
                         EXPECT_EQ(msg->GetEventCallback(0)->GetRepeats(), -1);
                         EXPECT_EQ(msg->fLoopBegin, 2.5f);
                         EXPECT_EQ(msg->GetLoopName(), ST::string("Loop1"));
                     }});
    cases.push_back(
        {"voAGCmdMsg", 0x0332, 0x800, Make<voAGCmdMsg>([](voAGCmdMsg& m) {
             // Command 2 gives the word 0x4. The command travels but its time does not: after the
             // read Cmd(kSetAnimTime) is true while fAnimTime is 0, because only the blend, the
             // amplitude and their rates are written.
             m.SetCmd(voAGCmdMsg::kSetAnimTime);
             m.fBlend = 0.5f;
             m.fBlendRate = 1.0f;
             m.fAmp = 0.25f;
             m.fAmpRate = 2.0f;
             m.fAnimTime = 3.0f;
             m.SetAnimName("Walk");
         }),
         Bytes().Base().Bits({0x4}).F32(0.5f).F32(1.0f).F32(0.25f).F32(2.0f).Safe("Walk"),
         [](voMessage* m) {
             EXPECT_TRUE(As<voAGCmdMsg>(m)->Cmd(voAGCmdMsg::kSetAnimTime));
             EXPECT_EQ(As<voAGCmdMsg>(m)->fAnimTime, 0.0f);
         }});
    // With an empty record the name set here is lost, and the repeat count of -1 is what the
    // constructor gave the new object.
    cases.push_back(
        {"voAGDetachCallbackMsg", 0x048B, 0x800,
         Make<voAGDetachCallbackMsg>([](voAGDetachCallbackMsg& m) { m.SetAnimName("Idle"); }),
         Bytes(), [](voMessage* m) {
             EXPECT_TRUE(As<voAGDetachCallbackMsg>(m)->GetAnimName().empty());
             EXPECT_EQ(As<voAGDetachCallbackMsg>(m)->GetRepeats(), -1);
         }});
    cases.push_back({"voAGInstanceCallbackMsg", 0x0391, 0x800,
                     MakeDefault<voAGInstanceCallbackMsg>(), Bytes()});

    // ---- avatar messages ----
    cases.push_back({"voAvatarMsg", 0x0297, 0x800, MakeDefault<voAvatarMsg>(), Bytes().Base()});
    // Built with constructor arguments instead of setters; none of them is in the record, which is
    // empty. The default flags of 0x808 are checked on the factory's object alone.
    cases.push_back({"voArmatureUpdateMsg", 0x03A9, 0x808,
                     [] { return new voArmatureUpdateMsg(AvatarKey(), true, true, nullptr); },
                     Bytes()});
    // One byte, without the base record.
    cases.push_back({"voAvatarSetTypeMsg", 0x03B2, 0x800,
                     Make<voAvatarSetTypeMsg>([](voAvatarSetTypeMsg& m) { m.SetIsPlayer(true); }),
                     Bytes().U8(1),
                     [](voMessage* m) { EXPECT_TRUE(As<voAvatarSetTypeMsg>(m)->IsPlayer()); }});
    cases.push_back({"voAvTaskMsg", 0x0298, 0x800, Make<voAvTaskMsg>([](voAvTaskMsg& m) {
                         // The local reference ends with this lambda, before the test writes the
                         // message, so the row relies on the message keeping the task alive until
                         // then. The brain row further down works the same way.
                         crRef<TestTask> task(new TestTask, crStealRef);
                         task->fValue = 7;
                         m.SetTask(task.Get());
                     }),
                     Bytes().Base().U8(1).U16(TestTaskIDX).U32(7), [](voMessage* m) {
                         TestTask* task = As<voAvTaskMsg>(m)->GetTask<TestTask>();
                         // Guards the access to fValue below: a reader that skips the task leaves
                         // a null pointer here.
                         ASSERT_NE(task, nullptr);
                         EXPECT_EQ(task->fValue, 7u);
                     }});
    // With a seek point the target points are not written.
    cases.push_back(
        {"voAvSeekMsg", 0x0299, 0x800, Make<voAvSeekMsg>([](voAvSeekMsg& m) {
             // A seek point that is set decides the layout. The key is followed at once by the
             // duration, so the target position given next is dropped and reads back as a default
             // point. The one-shot row shows the other case: a null key, then both points.
             m.fSeekPoint = CamKey();
             m.fTargetPos = crPoint3(1, 1, 1);
             m.fDuration = 2.0f;
             m.fSmartSeek = false;
             m.fNoSeek = true;
             m.fAnimName = "SitDown";
             m.fAlignType = kAlignWorld;
             // 0x5 sets bits 0 and 2 in the flag byte. The check reads them as the finish and
             // timeout options and finds the option for the start clear.
             m.fFlags = 0x5;
             m.fFinishKey = AvatarKey();
         }),
         Bytes().Base().U8(0).Cam().F32(2.0f).U8(0).Safe("SitDown").U16(2).U8(1).U8(5).Avatar(),
         [](voMessage* m) {
             auto* msg = As<voAvSeekMsg>(m);
             EXPECT_EQ(msg->fTargetPos, crPoint3());
             EXPECT_TRUE(msg->UnForce3rdPersonOnFinish());
             EXPECT_TRUE(msg->NoWarpOnTimeout());
             EXPECT_FALSE(msg->Force3rdPersonOnStart());
             EXPECT_EQ(msg->GetFinishCallbackKey(), AvatarKey());
         }});
    // The one-shot record carries the animation name twice.
    cases.push_back({"voAvOneShotMsg", 0x029A, 0x800, Make<voAvOneShotMsg>([](voAvOneShotMsg& m) {
                         // With no seek point, both points are written straight after the null
                         // key. Values not set here show the seek defaults in the bytes: smart
                         // seek is 1, the alignment 0 and the flag byte 2.
                         m.fTargetPos = crPoint3(1, 2, 3);
                         m.fTargetLookAt = crPoint3(4, 5, 6);
                         m.fAnimName = "Wave";
                         m.fDrivable = true;
                         // The callbacks object is carried in memory only. It adds no byte to the
                         // record, and the message read back has none.
                         crRef<TestCounted> callbacks(new TestCounted, crStealRef);
                         m.SetCallbacks(callbacks.Get());
                     }),
                     Bytes()
                         .Base()
                         .U8(0)
                         .NoKey()
                         .Pt(1, 2, 3)
                         .Pt(4, 5, 6)
                         .F32(0)
                         .U8(1)
                         .Safe("Wave")
                         .U16(0)
                         .U8(0)
                         .U8(2)
                         .NoKey()
                         .Safe("Wave")
                         .U8(1)
                         .U8(0),
                     [](voMessage* m) {
                         auto* msg = As<voAvOneShotMsg>(m);
                         EXPECT_EQ(msg->fTargetLookAt, crPoint3(4, 5, 6));
                         EXPECT_EQ(msg->GetCallbacks<TestCounted>(), nullptr);
                     }});
    // The zero after the base part is the place of the absent task. The brain follows as its class
    // index and value with no presence byte of its own. The row for removing a brain ends at that
    // same zero.
    cases.push_back({"voAvPushBrainMsg", 0x0367, 0x800,
                     Make<voAvPushBrainMsg>([](voAvPushBrainMsg& m) {
                         crRef<TestBrain> brain(new TestBrain, crStealRef);
                         brain->fValue = 9;
                         m.SetBrain(brain.Get());
                     }),
                     Bytes().Base().U8(0).U16(TestBrainIDX).U32(9), [](voMessage* m) {
                         TestBrain* brain = As<voAvPushBrainMsg>(m)->GetBrain<TestBrain>();
                         ASSERT_NE(brain, nullptr);
                         EXPECT_EQ(brain->fValue, 9u);
                     }});
    cases.push_back(
        {"voAvPopBrainMsg", 0x0368, 0x800, MakeDefault<voAvPopBrainMsg>(), Bytes().Base().U8(0)});
    cases.push_back({"voAvTaskSeekDoneMsg", 0x02C0, 0x800,
                     Make<voAvTaskSeekDoneMsg>([](voAvTaskSeekDoneMsg& m) { m.fAborted = true; }),
                     Bytes().Base().U8(1)});
    cases.push_back({"voAvBrainGenericMsg", 0x038F, 0x800,
                     Make<voAvBrainGenericMsg>([](voAvBrainGenericMsg& m) {
                         // kSetLoopCount is the 3 at the start of the fields, yet the loop count
                         // itself is not written: 3 is set below and 0 comes back. The record ends
                         // with the transition time.
                         m.fType = voAvBrainGenericMsg::kSetLoopCount;
                         m.fWhichStage = 2;
                         m.fSetTime = true;
                         m.fNewTime = 1.5f;
                         m.fSetDirection = true;
                         // The direction takes two bytes, one saying that it is to be set and one
                         // with its value. The pair 1, 0 keeps them apart, which equal values
                         // would not.
                         m.fNewDirection = false;
                         m.fTransitionTime = 0.5f;
                         m.fNewLoopCount = 3;
                     }),
                     Bytes().Base().U32(3).I32(2).U8(1).F32(1.5f).U8(1).U8(0).F32(0.5f),
                     [](voMessage* m) {
                         EXPECT_EQ(As<voAvBrainGenericMsg>(m)->fNewLoopCount, 0);
                         EXPECT_EQ(As<voAvBrainGenericMsg>(m)->fTransitionTime, 0.5f);
                     }});
    // The mode and the level have no place in the record; a message of this class read from a
    // stream holds what its constructor gave it.
    cases.push_back({"voAvatarStealthModeMsg", 0x044E, 0x808,
                     Make<voAvatarStealthModeMsg>([](voAvatarStealthModeMsg& m) {
                         m.fMode = voAvatarStealthModeMsg::kStealthCloaked;
                         m.fLevel = 3;
                     }),
                     Bytes()});
    cases.push_back({"voAvatarBehaviorNotifyMsg", 0x03AE, 0x800,
                     Make<voAvatarBehaviorNotifyMsg>([](voAvatarBehaviorNotifyMsg& m) {
                         m.fType = 4;
                         m.state = true;
                     }),
                     Bytes()});
    cases.push_back(
        {"voAvatarSpawnNotifyMsg", 0x03C1, 0x800, MakeDefault<voAvatarSpawnNotifyMsg>(), Bytes()});
    // The keys and the flag given to the constructor are not written. The check shows the state of
    // a fresh object instead: a time event, repeats of -1 and not the left foot.
    cases.push_back({"voAvatarFootMsg", 0x03AA, 0x808,
                     [] { return new voAvatarFootMsg(AvatarKey(), nullptr, CamKey(), true); },
                     Bytes(),
                     [](voMessage* m) {
                         EXPECT_EQ(As<voAvatarFootMsg>(m)->GetEvent(), voEventCallbackMsg::kTime);
                         EXPECT_EQ(As<voAvatarFootMsg>(m)->GetRepeats(), -1);
                         EXPECT_FALSE(As<voAvatarFootMsg>(m)->IsLeft());
                     }});
    cases.push_back({"voAvatarOpacityCallbackMsg", 0x048A, 0x800,
                     MakeDefault<voAvatarOpacityCallbackMsg>(), Bytes()});
    cases.push_back({"voAvatarPhysicsEnableCallbackMsg", 0x0216, 0x800,
                     MakeDefault<voAvatarPhysicsEnableCallbackMsg>(), Bytes()});

    // ---- co-operation, creature-AI and climbing ----
    // Without a coordinator a single zero byte stands before the initiator.
    cases.push_back({"voAvCoopMsg", 0x045E, 0x800, Make<voAvCoopMsg>([](voAvCoopMsg& m) {
                         // The id takes 32 bits, while the serial and the command take 16 each.
                         // kGuestSeeked is the 3 at the end.
                         m.fInitiatorID = 0x11223344;
                         m.fInitiatorSerial = 7;
                         m.fCommand = voAvCoopMsg::kGuestSeeked;
                     }),
                     Bytes().Base().U8(0).U32(0x11223344).U16(7).U16(3)});
    cases.push_back(
        {"voAIMsg", 0x0466, 0x800, Make<voAIMsg>([](voAIMsg& m) { m.BrainUserString("Quab"); }),
         Bytes().Base().Safe("Quab"),
         [](voMessage* m) { EXPECT_EQ(As<voAIMsg>(m)->BrainUserString(), ST::string("Quab")); }});
    cases.push_back(
        {"voAIBrainCreatedMsg", 0x0467, 0x800,
         Make<voAIBrainCreatedMsg>([](voAIBrainCreatedMsg& m) { m.BrainUserString("a"); }),
         Bytes().Base().Safe("a")});
    cases.push_back({"voAIBrainDestroyedMsg", 0x04AC, 0x800, MakeDefault<voAIBrainDestroyedMsg>(),
                     Bytes().Base().Safe("")});
    // The goal of this message and of the next comes after the brain string, which belongs to the
    // record of the class they build on and is written even when it was not set.
    cases.push_back(
        {"voAIArrivedAtGoalMsg", 0x0482, 0x800,
         Make<voAIArrivedAtGoalMsg>([](voAIArrivedAtGoalMsg& m) { m.Goal(crPoint3(1, 2, 3)); }),
         Bytes().Base().Safe("").Pt(1, 2, 3)});
    cases.push_back({"voAIGoToGoalMsg", 0x04AD, 0x800,
                     Make<voAIGoToGoalMsg>([](voAIGoToGoalMsg& m) {
                         m.Goal(crPoint3(4, 5, 6));
                         m.AvoidingAvatars(true);
                     }),
                     Bytes().Base().Safe("").Pt(4, 5, 6).U8(1),
                     [](voMessage* m) { EXPECT_TRUE(As<voAIGoToGoalMsg>(m)->AvoidingAvatars()); }});
    // Command and direction are 32-bit values, kRelease being 8 and kUp 1. The status is one byte,
    // and the target key ends the record.
    cases.push_back({"voClimbMsg", 0x0451, 0x800, Make<voClimbMsg>([](voClimbMsg& m) {
                         m.fCommand = voClimbMsg::kRelease;
                         m.fDirection = voClimbMsg::kUp;
                         m.fStatus = true;
                         m.fTarget = CamKey();
                     }),
                     Bytes().Base().U32(8).U32(1).U8(1).Cam(), [](voMessage* m) {
                         // make set kRelease, not this name. For this check and the rewrite below
                         // to hold together, the two names must share the value 8, so a record
                         // cannot tell one command from the other.
                         EXPECT_EQ(As<voClimbMsg>(m)->fCommand, voClimbMsg::kStartClimbing);
                         EXPECT_EQ(As<voClimbMsg>(m)->fTarget, CamKey());
                     }});
    cases.push_back(
        {"voClimbEventMsg", 0x0498, 0x800, MakeDefault<voClimbEventMsg>(), Bytes().Base()});
    return cases;
}

// Holds no state of its own; each row becomes a separate test, so a failed row does not stop the
// others.
class MsgRecordTest : public ::testing::TestWithParam<MsgCase> {};

// The expected bytes are compared twice, with the message made and with the one read back. The
// second comparison catches a field that the reader drops or misplaces even where the row has no
// check for it. The row's own check runs between the two, on the object before it is written
// again.
TEST_P(MsgRecordTest, DefaultsWriteReadAndRewrite) {
    const MsgCase& c = GetParam();

    // The factory knows the class and makes it with the defaults.
    EXPECT_STREQ(voFactory::GetNameOfClass(c.index), c.name.c_str());
    {
        // The object is needed only for its defaults, so the reference ends with this block. The
        // flags are read from it because a message filled by make may have had its flags changed.
        crRef<voCreatable> fresh(voFactory::Create(c.index), crStealRef);
        ASSERT_NE(fresh.Get(), nullptr);
        voMessage* msg = voMessage::ConvertNoRef(fresh.Get());
        // The conversion adds no reference: msg is usable only as long as fresh holds the object.
        // It gives null for a creatable that is not a message, which would make the calls below
        // crash.
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->ClassName(), c.name);
        EXPECT_EQ(msg->GetAllBCastFlags(), c.defaultFlags);
        EXPECT_FALSE(msg->GetSender());
        EXPECT_EQ(msg->GetNumReceivers(), 0u);
        EXPECT_EQ(msg->GetTimeStamp(), 0.0);
    }

    // Written through the resource manager: class index, then the record.
    crRef<voMessage> made(c.make(), crStealRef);
    // Stops a row whose index and make function name different classes. Without it the mismatch
    // would show only as a wrong first pair of bytes.
    ASSERT_EQ(made->ClassIndex(), c.index);
    crRAMStream written;
    Mgr().WriteCreatable(&written, made.Get());
    // The index is put in front here so that the rows can list only what follows it. For 0x0284
    // the 16-bit value comes first, then the row's bytes one by one.
    Bytes expected;
    expected.U16(c.index);
    for (uint8_t byte : c.record.Get())
        expected.U8(byte);
    // Both sides are turned into text, so a mismatch prints the two records, and a missing or
    // extra byte at the end fails as well.
    EXPECT_EQ(Hex(written), Hex(expected.Get()));

    // Read back into a new object, which writes the same bytes again.
    written.Rewind();
    crRef<voCreatable> read(Mgr().ReadCreatable(&written), crStealRef);
    ASSERT_NE(read.Get(), nullptr);
    // The reader must use up exactly what the writer produced. In a stream of several records a
    // byte left over would be taken as the start of the next one.
    EXPECT_EQ(written.GetSizeLeft(), 0u);
    voMessage* readMsg = voMessage::ConvertNoRef(read.Get());
    ASSERT_NE(readMsg, nullptr);
    if (c.check)
        c.check(readMsg);
    crRAMStream rewritten;
    Mgr().WriteCreatable(&rewritten, readMsg);
    EXPECT_EQ(Hex(rewritten), Hex(expected.Get()));

    if (c.dropCarried) {
        c.dropCarried(made.Get());
        c.dropCarried(readMsg);
    }
}

// PlainCases() is called while the tests are registered, before any of them runs. That is why the
// rows carry functions instead of finished messages.
INSTANTIATE_TEST_SUITE_P(AllClasses, MsgRecordTest, ::testing::ValuesIn(PlainCases()),
                         [](const ::testing::TestParamInfo<MsgCase>& info) {
                             return info.param.name;
                         });

// ---- versioned records ----

struct VersionCase {
    std::string name;
    std::function<voMessage*()> make;
    Bytes record; // the versioned record, without the class index
    std::function<void(voMessage*)> check = nullptr;
};

// In these records a word of content bits stands before a group of fields, one bit for each field
// that follows. A class that adds fields to its parent's adds a word of its own, so a new field
// means a new bit as well as new bytes.
std::vector<VersionCase> VersionCases() {
    std::vector<VersionCase> cases;
    cases.push_back({"voInputEventMsg",
                     Make<voInputEventMsg>([](voInputEventMsg& m) { m.SetEvent(5); }),
                     Bytes().VBase(0x801).Bits({0x1}).I32(5)});
    // A key event's versioned record carries only the event.
    cases.push_back({"voKeyEventMsg", Make<voKeyEventMsg>([](voKeyEventMsg& m) {
                         m.SetEvent(6);
                         // The key code and the down flag are set only to show that they get lost.
                         // The record ends with the event of the parent class, and there is no
                         // second word of bits.
                         m.SetKeyCode(4);
                         m.SetKeyDown(true);
                     }),
                     Bytes().VBase(0x801).Bits({0x1}).I32(6), [](voMessage* m) {
                         EXPECT_EQ(As<voKeyEventMsg>(m)->GetEvent(), 6);
                         EXPECT_EQ(As<voKeyEventMsg>(m)->GetKeyCode(), 0);
                         EXPECT_FALSE(As<voKeyEventMsg>(m)->GetKeyDown());
                     }});
    // Two groups: the parent's word 0x1 with the event, then 0x1F for five fields, namely the
    // code, activated, the percentage, the turn point and the string. Five fields give the bits 0
    // to 4, 1 + 2 + 4 + 8 + 16 = 31.
    cases.push_back({"voControlEventMsg", Make<voControlEventMsg>([](voControlEventMsg& m) {
                         m.SetEvent(1);
                         m.SetControlCode(84);
                         m.SetControlActivated(true);
                         m.SetControlPct(0.25f);
                         m.SetTurnToPt(crPoint3(7, 8, 9));
                         m.SetCmdString("Say hello");
                     }),
                     Bytes()
                         .VBase(0x810)
                         .Bits({0x1})
                         .I32(1)
                         .Bits({0x1F})
                         .I32(84)
                         .U32(1)
                         .F32(0.25f)
                         .Pt(7, 8, 9)
                         .MsgStr("Say hello")});
    cases.push_back(
        {"voAvatarInputStateMsg",
         Make<voAvatarInputStateMsg>([](voAvatarInputStateMsg& m) { m.SetState(0x0F0F); }),
         Bytes().VBase().Bits({0x1}).U16(0x0F0F)});
    cases.push_back(
        {"voAvBrainGenericMsg", Make<voAvBrainGenericMsg>([](voAvBrainGenericMsg& m) {
             // Seven fields follow, so the word is 0x7F. The new time 2.0 is written although its
             // set flag is 0, which means that a value's presence does not depend on its flag. The
             // direction shows its default of 1, and the loop count is left out as in the plain
             // record.
             m.fType = voAvBrainGenericMsg::kGotoStage;
             m.fWhichStage = 4;
             m.fNewTime = 2.0f;
             m.fTransitionTime = 0.25f;
             m.fNewLoopCount = 3;
         }),
         Bytes().VBase().Bits({0x7F}).U32(2).I32(4).U8(0).F32(2.0f).U8(0).U8(1).F32(0.25f),
         [](voMessage* m) { EXPECT_EQ(As<voAvBrainGenericMsg>(m)->fNewLoopCount, 0); }});
    // The versioned form keeps the callbacks but not the commands or names.
    cases.push_back({"voAnimCmdMsg", Make<voAnimCmdMsg>([](voAnimCmdMsg& m) {
                         m.SetCmd(voAnimCmdMsg::kStop);
                         m.fSpeed = 2.0f;
                         m.SetAnimName("Door");
                         // Only the count and the callback's class index 0x0250 appear. The
                         // callback is written in its versioned form too, which for this class is
                         // empty, so nothing follows the index.
                         crRef<voEventCallbackMsg> cb(new voEventCallbackMsg, crStealRef);
                         m.AddCallback(cb.Get());
                     }),
                     Bytes().VBase().Bits({0x1}).U32(1).U16(0x0250), [](voMessage* m) {
                         auto* msg = As<voAnimCmdMsg>(m);
                         EXPECT_EQ(msg->GetNumCallbacks(), 1u);
                         // The message read back has the callback but would not act on a command:
                         // kStop is clear, the speed 0 and the name empty.
                         EXPECT_FALSE(msg->Cmd(voAnimCmdMsg::kStop));
                         EXPECT_EQ(msg->fSpeed, 0.0f);
                         EXPECT_TRUE(msg->GetAnimName().empty());
                     }});
    // Classes without a versioned pair of their own write nothing there.
    cases.push_back({"voCameraMsg",
                     Make<voCameraMsg>([](voCameraMsg& m) { m.SetCmd(voCameraMsg::kPush); }),
                     Bytes()});
    return cases;
}

class MsgVersionTest : public ::testing::TestWithParam<VersionCase> {};

// The same course as the plain test, through the versioned pair of the resource manager. The two
// forms have different layouts, so bytes written by WriteCreatableVersion have to be read by
// ReadCreatableVersion.
TEST_P(MsgVersionTest, WriteReadAndRewrite) {
    const VersionCase& c = GetParam();
    crRef<voMessage> made(c.make(), crStealRef);

    crRAMStream written;
    Mgr().WriteCreatableVersion(&written, made.Get());
    Bytes expected;
    // Taken from the message itself, so this test does not check that the index is the right one
    // for the class name in the row.
    expected.U16(made->ClassIndex());
    for (uint8_t byte : c.record.Get())
        expected.U8(byte);
    EXPECT_EQ(Hex(written), Hex(expected.Get()));

    written.Rewind();
    crRef<voCreatable> read(Mgr().ReadCreatableVersion(&written), crStealRef);
    ASSERT_NE(read.Get(), nullptr);
    // Matters most for the empty record, where the reader must stop right after the index and take
    // nothing more.
    EXPECT_EQ(written.GetSizeLeft(), 0u);
    voMessage* readMsg = voMessage::ConvertNoRef(read.Get());
    ASSERT_NE(readMsg, nullptr);
    if (c.check)
        c.check(readMsg);
    crRAMStream rewritten;
    Mgr().WriteCreatableVersion(&rewritten, readMsg);
    EXPECT_EQ(Hex(rewritten), Hex(expected.Get()));
}

// Class names used in the plain table occur here again. The test names still differ, because the
// suite and the prefix are part of them.
INSTANTIATE_TEST_SUITE_P(Versioned, MsgVersionTest, ::testing::ValuesIn(VersionCases()),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return info.param.name;
                         });

} // namespace
