// voAvatarMgr: the process-wide registry of avatars, as the animation and
// camera code sees it.
//
// Abstract here: the avatar subsystem supplies the manager, which installs
// itself as the instance for as long as it lives (GetInstance gives null
// before that and after). Callers never own the avatars it gives. Main
// thread only.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

class voArmatureMod;

class voAvatarMgr : public crKeyedObject {
    VO_CREATABLE(voAvatarMgr, crKeyedObject)
public:
    // The manager, or null.
    static voAvatarMgr* GetInstance() { return fInstance; }
    // The avatar subsystem installs its manager (and clears it with null).
    static void SetInstance(voAvatarMgr* mgr) { fInstance = mgr; }

    // The local player's avatar, or null.
    virtual voArmatureMod* GetLocalAvatar() const = 0;
    // The avatar of that scene object's key, or null.
    virtual voArmatureMod* FindAvatar(const voKey& key) const = 0;

private:
    inline static voAvatarMgr* fInstance = nullptr; // not owned
};
