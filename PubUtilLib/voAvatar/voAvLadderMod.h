// voAvLadderMod: the place at the foot or the head of a ladder where avatars
// mount it.
//
// A region there reports by collision messages when the local player's
// avatar enters and leaves. While the avatar is inside, the modifier checks
// every frame whether it walks forward on the ground facing along the
// ladder view (within 45 degrees); when it does, the modifier asks for a
// mount with a notification from the avatar to itself, which travels to the
// other clients too. Each copy of the modifier that receives the request
// builds a generic brain of ladder stages (mount, climb in a loop,
// dismount), seeks the avatar to the modifier's target and pushes the brain.
// One modifier serves one direction: up from the foot or down from the head.
//
// The modifier owns nothing but its settings and its per-frame
// registration, which it drops when the avatar leaves or the modifier goes.
// A request that came from another client never moves the local player's
// avatar: only the player's own client asks for that. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <cstdint>

class voAvLadderMod : public voSingleModifier {
    VO_CREATABLE(voAvLadderMod, voSingleModifier)
public:
    // Ladder sizes; stored, read by nothing.
    enum { kBig, kFourFeet, kTwoFeet, kNumOfTypeFields };

    voAvLadderMod() = default;
    voAvLadderMod(bool goingUp, int32_t type, int32_t loops, bool enabled,
                  const crVector3& ladderView);
    ~voAvLadderMod() override;
    voAvLadderMod(const voAvLadderMod&) = delete;
    voAvLadderMod& operator=(const voAvLadderMod&) = delete;

    // Settings
    bool GetGoingUp() const { return fGoingUp; }
    void SetGoingUp(bool up) { fGoingUp = up; }
    int32_t GetLoops() const { return fLoops; }
    void SetLoops(int32_t loops) { fLoops = loops; }
    int32_t GetType() const { return fType; }
    void SetType(int32_t type) { fType = type; }
    bool GetEnabled() const { return fEnabled; }
    void SetEnabled(bool enabled) { fEnabled = enabled; }
    const crVector3& GetLadderView() const { return fLadderView; }
    void SetLadderView(const crVector3& view) { fLadderView = view; }

    // State
    bool IsAvatarInBox() const { return fAvatarInBox; }
    bool IsAvatarMounting() const { return fAvatarMounting; }

    // Collision, evaluation and notification messages are the ladder's own;
    // enable messages switch it and go on to the modifier base.
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Whether the local player's avatar may mount now.
    bool IIsReadyToClimb() const;
    // Requests a mount for that avatar (only while enabled).
    void ITriggerSelf(const voKey& avatarKey);

    // Record: the single-modifier record, i32 type, i32 loops, u8 going up,
    // u8 enabled, the ladder view as three f32.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Builds the ladder brain for the avatar of avatarKey and sends it.
    void IMount(const voKey& avatarKey);
    void IRegisterForEval(bool on);

    bool fGoingUp = true;
    int32_t fType = kBig;
    int32_t fLoops = 0; // climbing cycles; 0: no climb stage
    crVector3 fLadderView;
    bool fEnabled = true;
    bool fAvatarInBox = false;    // the local player is in the region
    bool fAvatarMounting = false; // asked for a mount; the brain has not started
    bool fRegistered = false;     // for the per-frame evaluation
};
