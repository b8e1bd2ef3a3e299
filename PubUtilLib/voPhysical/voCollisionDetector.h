// voCollisionDetector: turns the collide messages that the simulation sends
// after each physics step into activator messages for its receivers.
//
// fType says which events are reported. In bump mode contact is debounced:
// one contact message when the first collide message arrives, then one
// un-trigger at the first evaluation after a whole frame without contact;
// the detector is registered for evaluation messages only in between.
// Collide messages from an avatar whose current brain is a drive brain are
// refused. Outside bump mode the detector keeps no state between messages.
//
// Main thread only.
#pragma once

#include "voPhysical/voDetectorModifier.h"

class voArmatureMod;

class voCollisionDetector : public voDetectorModifier {
    VO_CREATABLE(voCollisionDetector, voDetectorModifier)
public:
    // Bits of fType.
    enum {
        kTypeEnter = 0x01,
        kTypeExit = 0x02,
        kTypeAny = 0x04,
        kTypeUnEnter = 0x08,
        kTypeUnExit = 0x10,
        kTypeBump = 0x20,
    };

    voCollisionDetector() = default;

    // True when handled; false for a refused collide message.
    bool MsgReceive(voMessage* msg) override;

    // ORs the bits in; bits are never cleared.
    void SetType(int8_t type) override { fType = static_cast<int8_t>(fType | type); }
    int8_t GetType() const { return fType; }
    bool IsBumped() const { return fBumped; }
    bool IsTriggered() const { return fTriggered; }

    // Record: the detector record, then fType as one byte.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The avatar modifier of the scene object behind key, or null.
    static voArmatureMod* IGetAvatarModifier(const voKey& key);
    // An avatar being driven does not set off regions.
    static bool IIsDisabledAvatar(const voKey& key);

    int8_t fType = 0;
    bool fBumped = false;    // a collide message arrived since the last evaluation
    bool fTriggered = false; // a contact went out and its un-trigger is due
};
