// voArmatureMod: an avatar, as the animation, camera and decal code sees it.
//
// An avatar is an animation master (voAGMasterMod) over its skeleton whose
// brains apply its animations themselves each frame. What other subsystems
// ask of it is declared here as abstract operations: its bones by id, its
// simulated placement, the keys told of its behaviours, and the subworld and
// velocity of its physical controller. The avatar subsystem supplies the class
// that implements them. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crQuat.h"
#include "voAnimation/voAGMasterMod.h"

#include <cstdint>
#include <vector>

class voSceneObject;

class voArmatureMod : public voAGMasterMod {
    VO_CREATABLE(voArmatureMod, voAGMasterMod)
public:
    // Ids of the human bone table that other subsystems look up.
    enum BoneId : uint32_t {
        kLFootPrint = 4,
        kRFootPrint = 9,
        kHead = 16,
    };

    // The bone's scene object registered under that id, or null.
    virtual voSceneObject* FindBone(uint32_t id) const = 0;
    // The avatar's simulated position and, when rot is given, rotation.
    virtual void GetPositionAndRotationSim(crPoint3* position, crQuat* rotation) = 0;
    // The keys that receive the avatar's behaviour notifications; callers
    // add themselves once (without duplicates).
    virtual std::vector<voKey>& GetNotifyKeys() = 0;
    // The key of the subworld the avatar's physical controller stands in,
    // or null.
    virtual voKey GetControllerSubworld() const = 0;
    // The linear velocity of the avatar's physical controller; false (vel
    // untouched) while the avatar has no controller.
    virtual bool GetControllerLinearVelocity(crVector3& vel) const {
        (void)vel;
        return false;
    }
};
