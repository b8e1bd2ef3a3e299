// voDecalArmature: what the decal managers ask of an avatar whose feet and
// body leave prints, puddles and ripples: the bone under an id, and the key
// the decal's notices name. The avatar (voArmatureMod) lives above the
// drawables and fills it in; the managers reach it from the object a message
// names. Main thread only, like the managers.
#pragma once

#include <cstdint>

class crKeyedObject;
class voArmatureMod;
class voKey;
class voSceneObject;

class voDecalArmature {
public:
    // The ids of the bones that leave the left and the right footprint.
    static constexpr uint32_t kLFootPrint = 4;
    static constexpr uint32_t kRFootPrint = 9;

    // The bone registered under the id, or null.
    virtual voSceneObject* FindBone(uint32_t id) const = 0;
    virtual const voKey& GetDecalKey() const = 0;

    // The avatar that object is, or null.
    static voDecalArmature* Of(crKeyedObject* object);
    // The armature a queued avatar message points at while the sender's key
    // still leads to it, else null (see voArmatureMod::SenderArmature).
    static voDecalArmature* OfSender(voArmatureMod* armature, const voKey& sender);

protected:
    ~voDecalArmature() = default;

private:
    // Which armature this is, to compare with the pointer a message holds.
    virtual const voArmatureMod* IArmature() const = 0;
};
