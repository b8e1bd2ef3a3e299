// The axis animation modifier with the real input-interface manager and
// dispatcher: a drag starts on an activating notification, mouse events
// step the animations through the modifier's input layer, all-or-nothing
// mode plays the whole animation once and ends the drag, and animation
// events come back as drag notifications.
#include "NucleusLib/vnSceneObject/SceneTestSupport.h"

#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voInputManager.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voMessageCreatable.h"
#include "voModifier/voAxisAnimModifier.h"
#include "voModifier/voModifierCreatable.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Drives a lever modifier through whole drags and watches what it sends. Link hands it the two
// animated objects and the logic object, Activate starts the drag and puts an input layer on the
// manager, and Mouse events then travel through that layer to become animation commands. Recording
// receivers stand in for the animations and the script, and their notes land in fAnimLogs and
// fDrags. Tests call Link before Activate, and clear the logs in between where they count
// commands, because linking already sends one command to each animation.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

class AxisAnimTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        fInput = new voInputInterfaceMgr; // its fixed key holds it after Init
        fInput->Init();
        fX = Anim("X", &fXKey);
        fY = Anim("Y", &fYKey);
        fLogic = fMgr->AddLoaded<test::RecordingReceiver>("Logic", &fLogicKey);
        fScript = fMgr->AddLoaded<test::RecordingReceiver>("Script", &fScriptKey);
        // Copies what the checks need while the message is being delivered. An event record that
        // is missing shows up as -1 or a null key, which differs from the positions 0 and 1 and
        // from the expected events.
        fScript->fOnReceive = [this](voMessage* msg) {
            if (auto* n = voNotifyMsg::ConvertNoRef(msg)) {
                auto* drag = static_cast<proClickDragEventData*>(
                    n->FindEventRecord(proEventData::kClickDrag));
                auto* cb =
                    static_cast<proCallbackEventData*>(n->FindEventRecord(proEventData::kCallback));
                fDrags.push_back({drag ? drag->animPos : -1.f, cb ? cb->fEventType : -1,
                                  n->GetSender(), drag ? drag->picked : voKey()});
            }
        };

        fObj = fMgr->AddLoaded<voSceneObject>("LeverObj");
        fMod = fMgr->AddLoaded<voAxisAnimModifier>("Lever", &fModKey);
        // The label has to be set before Link, since the callback request sent when an animation
        // arrives already carries it.
        fMod->SetAnimLabel("Pull");
        auto* notify = new voNotifyMsg(voKey(), fScriptKey);
        fMod->SetNotify(notify);
        // Gives up the test's own reference; the modifier keeps the template alive from here on.
        notify->UnRef();
        fObj->AddModifier(fMod);
    }
    // The input manager is shut down while the scene's objects still exist. The recorded drags
    // hold keys too, so they are emptied along with the key members before the base fixture takes
    // the resource manager down.
    void TearDown() override {
        if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
            mgr->Shutdown();
        fDrags.clear();
        fXKey = fYKey = fLogicKey = fScriptKey = fModKey = nullptr;
        SceneFixture::TearDown();
    }

    // An animated object that notes the animation commands it gets.
    struct AnimLog {
        std::vector<std::vector<int>> cmds;
        std::vector<size_t> callbacks;
        std::vector<std::string> names;
    };
    // Returns a log that the receiver's callback keeps writing to for the rest of the test. Entry
    // n of the three lists in it belongs to the same message.
    AnimLog* Anim(const char* name, voKey* key) {
        auto* rec = fMgr->AddLoaded<test::RecordingReceiver>(name, key);
        auto* log = &fAnimLogs.emplace_back();
        rec->fOnReceive = [log](voMessage* msg) {
            if (auto* anim = voAnimCmdMsg::ConvertNoRef(msg)) {
                std::vector<int> bits;
                for (int n = 0; n < voAnimCmdMsg::kNumCmds; ++n)
                    if (anim->Cmd(n))
                        bits.push_back(n);
                log->cmds.push_back(bits);
                log->callbacks.push_back(anim->GetNumCallbacks());
                log->names.push_back(anim->GetAnimName().c_str());
            }
        };
        return log;
    }

    // The three references as a page load delivers them.
    void Link() {
        fMgr->AddViaNotify(
            fXKey, new voGenRefMsg(fModKey, voRefMsg::kOnCreate, 0, voAxisAnimModifier::kTypeX),
            voRefFlags::kActiveRef);
        fMgr->AddViaNotify(
            fYKey, new voGenRefMsg(fModKey, voRefMsg::kOnCreate, 0, voAxisAnimModifier::kTypeY),
            voRefFlags::kActiveRef);
        fMgr->AddViaNotify(
            fLogicKey,
            new voGenRefMsg(fModKey, voRefMsg::kOnCreate, 0, voAxisAnimModifier::kTypeLogic),
            voRefFlags::kActiveRef);
    }
    // A notification whose activate events say these in order. The adders
    // keep one activate event a message, so the list is put together from
    // the writer's records of single-event notifications, as another
    // client's record may hold it.
    void Activate(std::vector<bool> activates) {
        // Writes a notification with no event or one activate event. Both forms share the same
        // leading bytes apart from the event count, which is what makes the splicing below work.
        auto record = [&](int events, bool activate) {
            crRef<voNotifyMsg> msg(new voNotifyMsg(fLogicKey, fModKey), crStealRef);
            msg->SetState(1.f);
            if (events)
                msg->AddActivateEvent(activate);
            crRAMStream s;
            msg->Write(&s, fMgr);
            return test::StreamBytes(s);
        };
        std::vector<uint8_t> bytes = record(0, false);
        const size_t head = bytes.size();
        // The count is the last four bytes of the record without events, lowest byte first. Only
        // that byte is written, so the list may hold up to 255 entries.
        bytes[head - 4] = static_cast<uint8_t>(activates.size()); // the event count
        for (bool a : activates) {
            const std::vector<uint8_t> one = record(1, a);
            // Skips the shared head and appends the event alone. For {false, true} the result is
            // the head with a count of 2, then the false event, then the true one.
            bytes.insert(bytes.end(), one.begin() + std::ptrdiff_t(head), one.end());
        }
        crRAMStream in;
        in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        in.Rewind();
        auto* msg = new voNotifyMsg;
        msg->Read(&in, fMgr);
        // Confirms that the spliced bytes were read as the intended number of events before the
        // message is sent.
        ASSERT_EQ(msg->GetEventCount(), activates.size());
        msg->SetTimeStamp(0);
        msg->Send();
    }
    // Position and delta are set independently, so a test can make them disagree. A button of 0
    // stands for plain movement.
    static void Mouse(float x, float y, float dx, float dy, int16_t button = 0) {
        auto* msg = new voMouseEventMsg;
        msg->SetXPos(x);
        msg->SetYPos(y);
        msg->SetDX(dx);
        msg->SetDY(dy);
        msg->SetButton(button);
        msg->SetTimeStamp(0);
        msg->Send();
    }
    // An active drag shows up here as one interface, so 0 means that mouse events no longer reach
    // the modifier.
    size_t Layers() const { return fInput->GetNumInterfaces(); }

    struct Drag {
        float pos;
        int32_t event;
        voKey sender;
        voKey dragee;
    };

    voInputInterfaceMgr* fInput = nullptr;
    // A deque, because the receivers' callbacks and fX and fY hold pointers to its elements, and
    // adding at the end of a deque does not move them. A vector could reallocate and leave them
    // dangling.
    std::deque<AnimLog> fAnimLogs;
    AnimLog* fX = nullptr;
    AnimLog* fY = nullptr;
    voKey fXKey, fYKey, fLogicKey, fScriptKey, fModKey;
    test::RecordingReceiver* fLogic = nullptr;
    test::RecordingReceiver* fScript = nullptr;
    voSceneObject* fObj = nullptr;
    voAxisAnimModifier* fMod = nullptr;
    std::vector<Drag> fDrags;
    test::NetAppScope fApp;
};

TEST_F(AxisAnimTest, ArrivingAnimationsAreAskedForBeginAndEndCallbacks) {
    Link();
    EXPECT_EQ(fMod->GetXAnim(), fXKey);
    EXPECT_EQ(fMod->GetYAnim(), fYKey);
    EXPECT_EQ(fMod->GetNotificationKey(), fLogicKey);
    for (AnimLog* log : {fX, fY}) {
        ASSERT_EQ(log->cmds.size(), 1u);
        EXPECT_EQ(log->cmds[0], (std::vector<int>{voAnimCmdMsg::kAddCallbacks}));
        // One command carries both callbacks, begin and end, so the log has a single entry with a
        // count of 2.
        EXPECT_EQ(log->callbacks[0], 2u);
        EXPECT_EQ(log->names[0], "Pull");
    }

    // A destroyed reference clears its key; the others stay.
    auto* gone = new voGenRefMsg(fModKey, voRefMsg::kOnDestroy, 0, voAxisAnimModifier::kTypeX);
    // The message is handed straight to MsgReceive instead of being sent, so the test keeps its
    // reference and releases it afterwards.
    gone->SetRef(fXKey->ObjectIsLoaded());
    EXPECT_TRUE(fMod->MsgReceive(gone));
    gone->UnRef();
    EXPECT_FALSE(fMod->GetXAnim());
    EXPECT_EQ(fMod->GetYAnim(), fYKey);
}

TEST_F(AxisAnimTest, OnlyTheFirstActivateEventDecides) {
    Link();
    // The later true must not start a drag once the first event says false.
    Activate({false, true});
    EXPECT_FALSE(fMod->IsActive());
    EXPECT_EQ(Layers(), 0u);
    Activate({true});
    EXPECT_TRUE(fMod->IsActive());
    EXPECT_EQ(Layers(), 1u);
    EXPECT_EQ(fInput->GetInputInterface(0), fMod->GetInputInterface());
}

TEST_F(AxisAnimTest, PositionNotSignChoosesTheDirectionAndJumpsAreDropped) {
    Link();
    Activate({true});
    // Drops the callback requests from Link, so the counts below cover mouse steps only.
    fX->cmds.clear();
    fY->cmds.clear();

    // The dropped event also leaves the remembered position alone: the next event at the same 0.6
    // still counts as being to the right.
    Mouse(0.6f, 0.f, 0.06f, -0.01f); // a jump: nothing at all, not even Y
    EXPECT_TRUE(fX->cmds.empty());
    EXPECT_TRUE(fY->cmds.empty());

    // The position goes from 0 to 0.6, which steps forwards despite the delta of -0.5. Then it
    // goes from 0.6 to 0.4, which steps backwards despite the delta of +0.01.
    Mouse(0.6f, 0.f, -0.5f, 0.f); // right of the last position, backwards delta
    Mouse(0.4f, 0.f, 0.01f, 0.f); // left of it, forwards delta
    ASSERT_EQ(fX->cmds.size(), 2u);
    EXPECT_EQ(fX->cmds[0], (std::vector<int>{voAnimCmdMsg::kIncrementForward}));
    EXPECT_EQ(fX->cmds[1], (std::vector<int>{voAnimCmdMsg::kIncrementBackward}));
    EXPECT_EQ(fX->names[1], "Pull");

    // Screen y grows downwards, so 0 to -0.2 is up and -0.2 to 0.1 is down.
    Mouse(0.4f, -0.2f, 0.f, -0.3f); // up: forwards
    Mouse(0.4f, 0.1f, 0.f, 0.04f);  // down: backwards
    ASSERT_EQ(fY->cmds.size(), 2u);
    EXPECT_EQ(fY->cmds[0], (std::vector<int>{voAnimCmdMsg::kIncrementForward}));
    EXPECT_EQ(fY->cmds[1], (std::vector<int>{voAnimCmdMsg::kIncrementBackward}));
    EXPECT_EQ(Layers(), 1u) << "stepping keeps the drag";
}

TEST_F(AxisAnimTest, AllOrNothingPlaysOnceAndDropsTheLayer) {
    fMod->SetAllOrNothing(true);
    Link();
    Activate({true});
    fY->cmds.clear();
    // Switched on first, so that finding it off below shows that ending the drag changed it.
    voInputManager::SetRecenterMouse(true);

    Mouse(0.f, -0.1f, 0.f, -0.02f);
    ASSERT_EQ(fY->cmds.size(), 1u);
    // The whole animation is started in a direction with continue and set-forwards, in place of
    // the single increment that normal stepping sends.
    EXPECT_EQ(fY->cmds[0],
              (std::vector<int>{voAnimCmdMsg::kContinue, voAnimCmdMsg::kSetForewards}));
    EXPECT_FALSE(fMod->IsActive());
    EXPECT_EQ(Layers(), 0u);
    EXPECT_FALSE(voInputManager::RecenterMouse());

    Mouse(0.f, -0.3f, 0.f, -0.02f);
    EXPECT_EQ(fY->cmds.size(), 1u) << "the layer is gone, so is the drag";
}

TEST_F(AxisAnimTest, ReleasingTheLeftButtonRemovesTheLayerOnly) {
    Link();
    Activate({true});
    fX->cmds.clear();
    // The position and deltas are zero, so the button alone causes the change.
    Mouse(0.f, 0.f, 0.f, 0.f, kLeftButtonUp);
    EXPECT_EQ(Layers(), 0u);
    EXPECT_TRUE(fMod->IsActive()) << "the flag stays as it was";
    // The modifier still reports itself active, so the silent X log shows that movement arrives
    // through the layer and is not steered by the flag.
    Mouse(0.5f, 0.f, 0.01f, 0.f);
    EXPECT_TRUE(fX->cmds.empty());
}

TEST_F(AxisAnimTest, AnimationEventsBecomeDragNotifications) {
    Link();
    fApp->fLocalPlayer = fScriptKey; // any key stands for the local player
    // The begin event is reported as position 0 and the end event as position 1, whatever the
    // mouse did.
    for (auto event : {voEventCallbackMsg::kBegin, voEventCallbackMsg::kEnd}) {
        auto* cb = new voEventCallbackMsg(fModKey, event, 0, 0.f, -1, 0);
        cb->SetTimeStamp(0);
        cb->Send();
    }
    ASSERT_EQ(fDrags.size(), 2u);
    EXPECT_EQ(fDrags[0].pos, 0.f);
    EXPECT_EQ(fDrags[0].event, voEventCallbackMsg::kBegin);
    EXPECT_EQ(fDrags[1].pos, 1.f);
    EXPECT_EQ(fDrags[1].event, voEventCallbackMsg::kEnd);
    // The notification goes out in the name of the logic object, not the modifier, and the local
    // player is recorded as the one who drags.
    EXPECT_EQ(fDrags[1].sender, fLogicKey);
    EXPECT_EQ(fDrags[1].dragee, fScriptKey);
    ASSERT_NE(fMod->GetNotify(), nullptr);
    EXPECT_EQ(fMod->GetNotify()->GetEventCount(), 3u) << "cleared before each event";
    // The application double outlives TearDown as a member of the fixture, so its key handle is
    // released here, before the resource manager goes.
    fApp->fLocalPlayer = nullptr;
}

TEST_F(AxisAnimTest, TheInterfaceIndexComesFromItsCallback) {
    crRef<voCmdIfaceModMsg> msg(new voCmdIfaceModMsg, crStealRef);
    msg->SetIndex(4);
    // The same message is offered twice and only the command bit differs, so the refusal depends
    // on that bit and not on the index.
    EXPECT_FALSE(fMod->MsgReceive(msg.Get())) << "without kIndexCallback it is not ours";
    msg->SetCmd(voCmdIfaceModMsg::kIndexCallback);
    EXPECT_TRUE(fMod->MsgReceive(msg.Get()));
    EXPECT_EQ(fMod->GetIfaceIndex(), 4);
}

TEST_F(AxisAnimTest, RecordsKeepTheirFieldsAndTheNotificationTemplate) {
    crRef<voAxisAnimModifier> src(new voAxisAnimModifier, crStealRef);
    src->SetAllOrNothing(true);
    src->SetAnimLabel("Crank");
    auto* notify = new voNotifyMsg(voKey(), fScriptKey);
    src->SetNotify(notify);
    notify->UnRef();
    const std::vector<uint8_t> bytes = Record(src.Get());

    crRef<voAxisAnimModifier> copy(new voAxisAnimModifier, crStealRef);
    crRAMStream in;
    in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    in.Rewind();
    copy->Read(&in, fMgr);
    EXPECT_TRUE(copy->GetAllOrNothing());
    EXPECT_EQ(copy->GetAnimLabel(), "Crank");
    ASSERT_NE(copy->GetNotify(), nullptr);
    EXPECT_EQ(copy->GetNotify()->GetReceivers(), std::vector<voKey>{fScriptKey});
    // Writing the copy again must give identical bytes, which also covers stored fields that have
    // no check of their own here.
    EXPECT_EQ(Record(copy.Get()), bytes);

    // A record without a template reads as none, and an animation event
    // then sends nothing.
    src->SetNotify(nullptr);
    // Only the template differs from the first record. The label is checked again below to show
    // that the other fields still read correctly when it is absent.
    std::vector<uint8_t> other = Record(src.Get());
    crRef<voAxisAnimModifier> none(new voAxisAnimModifier, crStealRef);
    crRAMStream in2;
    in2.Write(static_cast<uint32_t>(other.size()), other.data());
    in2.Rewind();
    none->Read(&in2, fMgr);
    EXPECT_EQ(none->GetNotify(), nullptr);
    EXPECT_EQ(none->GetAnimLabel(), "Crank");
    auto* cb = new voEventCallbackMsg(voKey(), voEventCallbackMsg::kEnd);
    // The event still counts as handled although there is no template to send.
    EXPECT_TRUE(none->MsgReceive(cb));
    cb->UnRef();
}

} // namespace
