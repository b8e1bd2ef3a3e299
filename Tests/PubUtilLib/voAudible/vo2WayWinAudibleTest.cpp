// The avatar's audible and the null audible.
#include "voAudible/vo2WayWinAudible.h"
#include "AudibleTestSupport.h"
#include "support/RecordingReceiver.h"
#include "vnMessage/voTimeMsg.h"
#include "voAudible/voAudibleCreatable.h"
#include "voAudible/voAudibleNull.h"
#include "voDispatchBase.h"
#include "voMessage/voInputEventMsg.h"

#include <gtest/gtest.h>

namespace {

using audibletest::SetAudibleRecord;
using audibletest::SoundKey;
using audibletest::SoundOf;

// Both keys are fixture members, not locals, so that they are let go at a fixed point in TearDown,
// even when an ASSERT leaves a test early.
class TwoWayAudibleTest : public test::TestResMgrFixture {
protected:
    void TearDown() override {
        // Dropped ahead of the base TearDown, which takes down the manager these keys came from.
        fKey = fSound = voKey();
        test::TestResMgrFixture::TearDown();
    }
    voKey fKey, fSound;
};

TEST_F(TwoWayAudibleTest, ActivatesOnceAndDeactivatesOnce) {
    fSound = SoundKey(*fMgr, "voice");
    fKey = fMgr->AddKey("avatarAudible", vo2WayWinAudible::Index());
    SetAudibleRecord(*fMgr, fKey, vo2WayWinAudible::Index(), {fSound});
    auto* audible = vo2WayWinAudible::ConvertNoRef(fKey->VerifyLoaded());
    ASSERT_NE(audible, nullptr);
    EXPECT_FALSE(audible->IsActive());

    audible->Init(true);
    EXPECT_TRUE(audible->IsActive());
    EXPECT_TRUE(SoundOf(fSound)->IsActive());

    // A second activation leaves a sound deactivated meanwhile alone.
    SoundOf(fSound)->DeActivate();
    // Init has already made the audible active, so this call returns without touching its sounds.
    // If it passed the activation on, the sound switched off just above would come back on.
    audible->Activate();
    EXPECT_FALSE(SoundOf(fSound)->IsActive());

    // Switched on by hand so that the first DeActivate has something to turn off. The same step
    // before the second DeActivate shows that an inactive audible leaves its sounds alone.
    SoundOf(fSound)->Activate(false);
    audible->DeActivate();
    EXPECT_FALSE(audible->IsActive());
    EXPECT_FALSE(SoundOf(fSound)->IsActive());
    SoundOf(fSound)->Activate(false);
    audible->DeActivate();
    EXPECT_TRUE(SoundOf(fSound)->IsActive());
}

TEST_F(TwoWayAudibleTest, ReadingRegistersForEvaluationsAndControlEventsAreTaken) {
    fKey = fMgr->AddKey("avatarAudible", vo2WayWinAudible::Index());
    SetAudibleRecord(*fMgr, fKey, vo2WayWinAudible::Index(), {});
    auto* audible = vo2WayWinAudible::ConvertNoRef(fKey->VerifyLoaded());
    ASSERT_NE(audible, nullptr);

    // The evaluation broadcast reaches it.
    EXPECT_EQ(fMgr->GetDispatch()->GetRegistered(voEvalMsg::Index()), std::vector<voKey>{fKey});

    crRef<voControlEventMsg> control(new voControlEventMsg, crStealRef);
    // Init has not run here, so the message is taken without the voice parts that Init makes. Two
    // different codes get the same answer.
    control->SetControlCode(58);
    EXPECT_TRUE(audible->MsgReceive(control.Get()));
    control->SetControlCode(3);
    EXPECT_TRUE(audible->MsgReceive(control.Get()));
}

TEST_F(TwoWayAudibleTest, NullAudibleIsSilentAndHeldByItsNode) {
    voKey nodeKey;
    auto* node = fMgr->AddLoaded<test::RecordingReceiver>("node", &nodeKey);
    voAudibleNull* audible = fMgr->AddLoaded<voAudibleNull>("silent", &fKey);

    audible->Play(-1);
    audible->SetVolume(1.f, 0);
    EXPECT_EQ(audible->GetNumSounds(), 0u);
    EXPECT_EQ(audible->GetSound(0), nullptr);
    EXPECT_EQ(audible->GetSoundIndex("x"), -1);
    EXPECT_FALSE(audible->IsPlaying(-1));
    EXPECT_FALSE(audible->GetProperty(0));
    EXPECT_EQ(audible->GetMin(0), 0.f);
    EXPECT_EQ(audible->GetPosition(0), crPoint3(0.f, 0.f, 0.f));
    // The scene object is ignored and reads back as an empty key, while the scene node given next
    // is kept.
    audible->SetSceneObject(nodeKey);
    EXPECT_EQ(audible->GetSceneObject(), voKey());

    audible->SetSceneNode(nodeKey);
    EXPECT_EQ(audible->GetSceneNode(), nodeKey);
    ASSERT_EQ(node->Count(voNodeRefMsg::Index()), 1u);
    EXPECT_EQ(node->fReceived.back().fRef, audible);
    // The node's reference is an active one: the audible stays while the
    // node holds it.
    EXPECT_EQ(fKey->GetActiveRefs(), 1u);
    // Its last reference goes with the node's.
    audible->SetSceneNode(voKey());
    // The object is gone although fKey is still held, so the raw pointer `audible` must not be
    // used from here on.
    EXPECT_EQ(fKey->ObjectIsLoaded(), nullptr);
}

} // namespace
