// voSittingModifier: turns a scene object of an age into a seat.
//
// A click on the seat (a notification of state 1.0 naming an avatar) makes
// the avatar sit down: the modifier picks the side to sit from (left, right
// or front, as the seat allows) by whichever sit-down animation starts
// closest to the avatar, builds a generic brain of three stages (sit down,
// sit idle, stand up), sends the avatar a smart seek to the animation's
// start and a brain task that pushes the sit brain. While somebody sits the
// seat is taken; the exit notification that the sit brain sends when it
// ends (over the network, from the seat's own key) frees it on every
// client. For the local player the seat also resets the camera and can
// switch off walking forward while seated.
//
// The modifier owns nothing but its settings; the notifications it makes
// belong to the sit brain once built. A click that came from another client
// never moves the local player's avatar: that avatar's own client decides.
// Main thread only.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <vector>

struct crPoint3;
class voArmatureMod;
class voAvBrainGeneric;
class voNotifyMsg;

class voSittingModifier : public voSingleModifier {
    VO_CREATABLE(voSittingModifier, voSingleModifier)
public:
    // Bits of fMiscFlags.
    enum {
        kApproachFront = 0x01, // also sends every stand-up to the front
        kApproachLeft = 0x02,
        kApproachRight = 0x04,
        kApproachRear = 0x08, // stored only
        kApproachMask = 0x0F,
        kDisableForward = 0x10, // no walking forward while the local player sits
    };

    voSittingModifier() = default;
    voSittingModifier(bool hasFront, bool hasLeft, bool hasRight);

    // Settings
    uint8_t GetMiscFlags() const { return fMiscFlags; }
    void SetMiscFlags(uint8_t flags) { fMiscFlags = flags; }
    // Receivers of the enter and exit notifications.
    void AddNotifyKey(const voKey& key) { fNotifyKeys.push_back(key); }
    const std::vector<voKey>& GetNotifyKeys() const { return fNotifyKeys; }
    // The avatar (its armature's key) on the seat; null while it is free.
    const voKey& GetTriggeredAvatarKey() const { return fTriggeredAvatarKey; }

    // Clicks, exit notifications and stage notifications of the sit brain.
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Seats the armature. Takes over the caller's references on both
    // notifications (either may be null); they go with the sit brain, or
    // are dropped when nobody can sit.
    virtual void Trigger(voArmatureMod* avatar, voNotifyMsg* enterNotify, voNotifyMsg* exitNotify);
    // Frees the seat and gives the local player camera and controls back.
    virtual void UnTrigger();

    // Record: the single-modifier record, u8 flags, u32 notify key count,
    // the keys. The sitting avatar is not stored.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Copies the click's events into notifyMsg, addresses it to the notify
    // keys from this seat and makes it start a cascade of its own.
    void ISetupNotify(voNotifyMsg* notifyMsg, const voNotifyMsg* originalNotify) const;
    voAvBrainGeneric* IBuildSitBrain(const ST::string& sitAnim, const ST::string& standAnim,
                                     voNotifyMsg* enterNotify, voNotifyMsg* exitNotify) const;

    uint8_t fMiscFlags = 0;
    std::vector<voKey> fNotifyKeys;
    voKey fTriggeredAvatarKey; // not stored
};

// Whether the avatar's sit-down animation of that base name starts closer to
// position than closest (0.0: nothing found yet) when it ends on the seat;
// if so, closest becomes its distance. An animation without a "Handle"
// matrix channel has no start point and never answers true.
bool IIsClosestAnim(const ST::string& baseName, const crMatrix44& seatTransform, float& closest,
                    const crPoint3& position, const voArmatureMod* avatar);
