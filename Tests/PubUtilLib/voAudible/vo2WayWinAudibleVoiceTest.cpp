// The voice side of the avatar's audible: the voice parts Init makes,
// push-to-talk and evaluations reaching the recorder, the voice sound's
// place, and a recorded voice message handed from the network application
// double to another avatar's audible, which plays it.
#include "AudibleTestSupport.h"
#include "PubUtilLib/voAudio/AudioTestSupport.h"
#include "PubUtilLib/voAudio/VoiceTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudible/vo2WayWinAudible.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voVoiceCodec.h"
#include "voAudio/voVoicePlayer.h"
#include "voAudio/voVoiceRecorder.h"
#include "voAudio/vogAudioSys.h"
#include "voDispatchBase.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voPlate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using audibletest::SetAudibleRecord;

// Makes an audible with no sound slots and loads it. The record has to be set before VerifyLoaded,
// which reads it. The key goes out through the pointer so that the caller holds it; the returned
// pointer is a plain one and carries no reference.
vo2WayWinAudible* NewAudible(test::TestResMgr& mgr, const char* name, voKey* key) {
    *key = mgr.AddKey(name, vo2WayWinAudible::Index());
    SetAudibleRecord(mgr, *key, vo2WayWinAudible::Index(), {});
    return vo2WayWinAudible::ConvertNoRef((*key)->VerifyLoaded());
}

// Hands the control event straight to MsgReceive, without the dispatcher, so the effect is there
// when the call returns. `down` is true for the press and false for the release. Another `code`
// lets a test show that the audible takes the event but does nothing with it.
void PushToTalk(vo2WayWinAudible* audible, bool down, int code = S_PUSH_TO_TALK) {
    crRef<voControlEventMsg> control(new voControlEventMsg, crStealRef);
    control->SetControlCode(code);
    control->SetControlActivated(down);
    EXPECT_TRUE(audible->MsgReceive(control.Get()));
}

class TwoWayVoiceTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        // Has to be in place before a test calls Init(true), which makes the recorder's two icons.
        voPlateManager::SetInstance(&fPlates);
        // The voice flags are static and outlast the test, so the old value is kept for TearDown
        // to put back.
        fSavedFlags = voVoiceRecorder::VoiceFlags();
        fInput = fMgr->AddLoaded<test::RecordingReceiver>("Input");
        fMgr->GetDispatch()->RegisterForExactType(voCmdIfaceModMsg::Index(), fInput->GetKey());
        // Each command has to come from the audible that fKey names at that moment. A test with
        // several audibles must therefore point fKey at the one about to send before it calls Init
        // or DeActivate.
        fInput->fOnReceive = [this](voMessage* msg) {
            if (auto* cmd = voCmdIfaceModMsg::ConvertNoRef(msg)) {
                EXPECT_EQ(cmd->GetSender(), fKey);
                fInputCmds.push_back(cmd->Cmd(voCmdIfaceModMsg::kAdd) ? "add" : "remove");
            }
        };
    }
    void TearDown() override {
        // The plates go while the materials their images live in still
        // exist; the manager unloads the newest objects first.
        while (voPlate* plate = fPlates.GetFirstPlate())
            fPlates.DestroyPlate(plate);
        fKey = voKey();
        voVoiceRecorder::SetVoiceFlags(fSavedFlags);
        // Recording is a static switch too, and one test turns it off; without this the tests
        // after it would find it off.
        voVoiceRecorder::EnableRecording(true);
        test::TestResMgrFixture::TearDown();
        // Cleared last, so that objects unloaded by the base TearDown still find a plate manager.
        // The instance must not stay set beyond this, as fPlates goes with the fixture.
        voPlateManager::SetInstance(nullptr);
    }

    voPlateManager fPlates;
    voKey fKey;
    test::RecordingReceiver* fInput = nullptr;
    std::vector<std::string> fInputCmds;
    uint8_t fSavedFlags = 0;
};

TEST_F(TwoWayVoiceTest, InitMakesThePlayerAndTheLocalRecorder) {
    vo2WayWinAudible* remote = NewAudible(*fMgr, "remote", &fKey);
    remote->Init(false);
    EXPECT_NE(remote->GetVoicePlayer(), nullptr);
    EXPECT_EQ(remote->GetVoiceRecorder(), nullptr);
    EXPECT_TRUE(remote->IsActive());
    EXPECT_TRUE(remote->GetVoicePlayer()->GetSoundPtr()->IsActive());
    EXPECT_TRUE(fInputCmds.empty()); // no recorder, no control events wanted
    // The slot list is empty, yet the voice sound goes inactive: it follows the audible's state
    // without being one of its slots.
    remote->DeActivate();
    EXPECT_FALSE(remote->GetVoicePlayer()->GetSoundPtr()->IsActive());

    // Reusing fKey is needed here, since the receiver in SetUp compares each command's sender with
    // it.
    vo2WayWinAudible* local = NewAudible(*fMgr, "local", &fKey);
    local->Init(true);
    ASSERT_NE(local->GetVoiceRecorder(), nullptr);
    EXPECT_NE(local->GetVoiceRecorder()->GetTalkIcon(), nullptr);
    EXPECT_NE(local->GetVoiceRecorder()->GetDisabledIcon(), nullptr);
    local->Activate(); // already active: nothing more
    local->DeActivate();
    local->DeActivate();
    // Four calls give two commands: Init(true) sends the add and the first DeActivate the remove.
    // The repeated Activate and DeActivate change no state and send nothing.
    EXPECT_EQ(fInputCmds, (std::vector<std::string>{"add", "remove"}));
}

TEST_F(TwoWayVoiceTest, PushToTalkWithRecordingOffShowsTheDisabledIconWhileHeld) {
    test::NetAppScope app;
    voicetest::ToneCapture mic;
    vo2WayWinAudible* audible = NewAudible(*fMgr, "local", &fKey);
    audible->Init(true);
    voVoiceRecorder* recorder = audible->GetVoiceRecorder();
    voVoiceRecorder::EnableRecording(false);
    // With recording off, the press still gets an answer on screen, but the microphone stays
    // closed. The release takes the icon away again.
    PushToTalk(audible, true);
    EXPECT_TRUE(recorder->GetDisabledIcon()->IsVisible());
    EXPECT_FALSE(recorder->GetTalkIcon()->IsVisible());
    EXPECT_FALSE(mic.fOpen);
    PushToTalk(audible, false);
    EXPECT_FALSE(recorder->GetDisabledIcon()->IsVisible());

    // Other control codes are taken and change nothing.
    voVoiceRecorder::EnableRecording(true);
    // Recording is back on, so a closed microphone can now be due only to the control code.
    PushToTalk(audible, true, S_INCREASE_MIC_VOL);
    EXPECT_FALSE(mic.fOpen);
    EXPECT_FALSE(recorder->GetTalkIcon()->IsVisible());
}

TEST_F(TwoWayVoiceTest, PushToTalkAndEvaluationsSendVoice) {
    test::NetAppScope app;
    voicetest::ToneCapture mic;
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedSpeex);
    vo2WayWinAudible* audible = NewAudible(*fMgr, "local", &fKey);
    audible->Init(true);
    PushToTalk(audible, true);
    EXPECT_TRUE(mic.fOpen);
    EXPECT_TRUE(audible->GetVoiceRecorder()->IsMicOpen());
    EXPECT_TRUE(audible->GetVoiceRecorder()->GetTalkIcon()->IsVisible());
    mic.Speak(800);
    // The evaluation broadcast the audible registered for drives the
    // recorder.
    auto* eval = new voEvalMsg;
    // No receiver is named. The dispatcher finds the audible through its registration for exactly
    // this type, which reading its record made.
    eval->SetBCastFlag(voMessage::kBCastByExactType);
    eval->Send();
    EXPECT_EQ(mic.fTaken, 800u);
    // Checked before the release: the message goes out during the evaluation, while the button is
    // still held.
    ASSERT_EQ(app->fNetSent.size(), 1u);
    PushToTalk(audible, false);
    EXPECT_FALSE(mic.fOpen);
    EXPECT_FALSE(audible->GetVoiceRecorder()->GetTalkIcon()->IsVisible());
}

TEST_F(TwoWayVoiceTest, VoiceSitsAtHeadHeightFacingForward) {
    vo2WayWinAudible* audible = NewAudible(*fMgr, "remote", &fKey);
    audible->Init(false);
    crMatrix44 l2w;
    l2w.Reset();
    l2w.SetTranslate(crPoint3(1.f, 2.f, 3.f));
    crMatrix44 w2l;
    l2w.GetInverse(&w2l);
    audible->SetTransform(l2w, w2l);
    voVoiceSound* voice = audible->GetVoicePlayer()->GetSoundPtr();
    const crPoint3 pos = voice->GetPosition();
    EXPECT_FLOAT_EQ(pos.fX, 1.f);
    EXPECT_FLOAT_EQ(pos.fY, 2.f);
    // Only the height changes: 3 from the matrix plus 6.33 gives 9.33. The sum is not exact in
    // floats, hence the tolerance.
    EXPECT_NEAR(pos.fZ, 9.33f, 1e-5f);
    audible->SetVelocity(crVector3(4.f, 5.f, 6.f));
    EXPECT_EQ(voice->GetVelocity(), crVector3(4.f, 5.f, 6.f));
}

// The work runs inside InChild, and what it writes to `out` comes back as one string. The single
// comparison at the end therefore covers the message count, the sample rate, the playing state,
// the queue and the log line.
TEST(TwoWayVoiceRoutingTest, RecordedVoiceReachesTheSpeakersAudibleOnAnotherClient) {
    const std::string out = audiotest::InChild(0, [](std::ostream& out) {
        audiotest::StartAudio();
        auto* loaded = new voAgeLoadedMsg;
        loaded->Send();
        vogAudioSys::SetMuted(false);
        // There is no fixture here, so the global manager is used. The cast is unchecked and
        // relies on that manager being a TestResMgr.
        auto& mgr = *static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
        voPlateManager plates;
        voPlateManager::SetInstance(&plates);
        {
            test::NetAppScope app;
            voicetest::ToneCapture mic;
            voKey localKey, remoteKey;
            vo2WayWinAudible* speaker = NewAudible(mgr, "speaker", &localKey);
            speaker->Init(true);
            // The same player seen on the listening client, on its avatar
            // there (a key that is not loaded: nothing binds to it).
            vo2WayWinAudible* heard = NewAudible(mgr, "heard", &remoteKey);
            heard->Init(false);
            const voKey avatar = mgr.AddKey("SpeakersAvatar", voSceneObject::Index());
            heard->SetSceneObject(avatar);
            vogAudioSys::Sys()->IUpdateSoftSounds(vogAudioSys::GetCurrListenerPos());
            // Joins the two audibles without a network: what the speaker sends is played at once
            // on `heard`. Frame count and flags are taken from the message, not from the
            // recorder's static flags, so the listening side depends only on what was sent. The
            // lambda captures by reference, so `heard` must outlive the sending.
            app->fOnNetMessage = [&](voNetMessage* msg) {
                auto* voice = voNetMsgVoice::ConvertNoRef(msg);
                const std::string& data = voice->GetVoiceData();
                heard->PlayNetworkedSpeech(data.data(), uint32_t(data.size()),
                                           voice->GetNumFrames(), voice->GetVoiceFlags());
            };
            const uint8_t saved = voVoiceRecorder::VoiceFlags();
            voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedOpus);
            PushToTalk(speaker, true);
            mic.Speak(1000);
            auto* eval = new voEvalMsg;
            eval->SetBCastFlag(voMessage::kBCastByExactType);
            eval->Send();
            // The count printed below is taken after this release and is still 1, so letting go
            // adds no second message.
            PushToTalk(speaker, false);
            voVoiceRecorder::SetVoiceFlags(saved);

            voVoiceSound* voice = heard->GetVoicePlayer()->GetSoundPtr();
            // A missing device buffer prints -1, which keeps it apart from a buffer with an empty
            // queue, printed as 0.
            out << "sent " << app->fNetSent.size() << " rate " << voice->GetSampleRate()
                << " playing " << voice->IsPlaying() << " queued "
                << (voice->GetDSoundBuffer() ? voice->GetDSoundBuffer()->BuffersQueued() : -1);
            // One line for the voice that set in, naming the avatar.
            const std::string named =
                "Playing voice on " + avatar->GetUoid().StringIze().to_std_string();
            // Each matching line adds its own piece to the output, so a second one would fail the
            // comparison. A line that does not begin with the expected text is printed whole,
            // which puts the wrong name into the failure message.
            for (const std::string& line : audiotest::AudioLog::Lines("voice.log"))
                if (line.find("Playing voice on") != std::string::npos)
                    out << "; " << (line.find(named) == 0 ? "names the avatar" : line);
            heard->SetSceneObject(voKey());
            localKey = remoteKey = voKey();
            speaker->DeActivate();
            heard->DeActivate();
        }
        // `plates` is a local of this lambda, so the instance is cleared before it goes out of
        // scope.
        voPlateManager::SetInstance(nullptr);
    });
    EXPECT_EQ(out, "sent 1 rate 48000 playing 1 queued 1; names the avatar");
}

} // namespace
