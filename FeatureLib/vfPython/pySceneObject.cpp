/*
 * Keeps a handle's list of scene object keys, its sender key and its net-force flag in step with
 * the draw, physics, avatar and particle parts. Changes go through IAddObjKeyToAll,
 * ISetAllSenderKeys and SetNetForce, which push them into the parts; fSenderKey must be assigned
 * before ISetAllSenderKeys runs. Identity and object lookup work from the front key alone.
 */
#include "vfPython/pySceneObject.h"

#include "vfPython/koAvatar.h"
#include "vfPython/koDraw.h"
#include "vfPython/koParticleSys.h"
#include "vfPython/koPhysics.h"
#include "vnModifier/voModifier.h"
#include "vnSceneObject/voSceneObject.h"

pySceneObject::pySceneObject()
    : fDraw(koDraw::New()), fPhysics(koPhysics::New()), fAvatar(koAvatar::New()),
      fParticle(koParticleSys::New()) {}

// Checks the type before converting, so a part that could not be made comes back as null, which
// the loops below skip.
koDraw* pySceneObject::Draw() const {
    return koDraw::Check(fDraw.Get()) ? koDraw::ConvertFrom(fDraw.Get()) : nullptr;
}

koPhysics* pySceneObject::Physics() const {
    return koPhysics::Check(fPhysics.Get()) ? koPhysics::ConvertFrom(fPhysics.Get()) : nullptr;
}

koAvatar* pySceneObject::Avatar() const {
    return koAvatar::Check(fAvatar.Get()) ? koAvatar::ConvertFrom(fAvatar.Get()) : nullptr;
}

koParticleSys* pySceneObject::Particle() const {
    return koParticleSys::Check(fParticle.Get()) ? koParticleSys::ConvertFrom(fParticle.Get())
                                                 : nullptr;
}

void pySceneObject::IAddObjKeyToAll(const voKey& key) {
    if (!key)
        return;
    fSceneObjects.push_back(key);
    // The casts give the braced list one element type, which pointers to four different classes
    // would lack.
    for (koSceneHelper* part :
         {static_cast<koSceneHelper*>(Draw()), static_cast<koSceneHelper*>(Physics()),
          static_cast<koSceneHelper*>(Avatar()), static_cast<koSceneHelper*>(Particle())}) {
        if (part)
            part->AddRecvr(key);
    }
}

void pySceneObject::ISetAllSenderKeys() {
    for (koSceneHelper* part :
         {static_cast<koSceneHelper*>(Draw()), static_cast<koSceneHelper*>(Physics()),
          static_cast<koSceneHelper*>(Avatar()), static_cast<koSceneHelper*>(Particle())}) {
        if (part)
            part->fSender = fSenderKey;
    }
}

void pySceneObject::SetNetForce(bool state) {
    fNetForce = state;
    for (koSceneHelper* part :
         {static_cast<koSceneHelper*>(Draw()), static_cast<koSceneHelper*>(Physics()),
          static_cast<koSceneHelper*>(Avatar()), static_cast<koSceneHelper*>(Particle())}) {
        if (part)
            part->fNetForce = state;
    }
}

voKey pySceneObject::getObjKey() const {
    return fSceneObjects.empty() ? voKey() : fSceneObjects.front();
}

voSceneObject* pySceneObject::IFirstObject() const {
    return fSceneObjects.empty() ? nullptr : voSceneObject::FromLoadedKey(fSceneObjects.front());
}

bool pySceneObject::operator==(const pySceneObject& other) const {
    const voKey mine = getObjKey();
    const voKey theirs = other.getObjKey();
    // Two empty handles are equal, and an empty one differs from one with keys. Lists [A, B] and
    // [A, C] compare equal, since only A is looked at.
    if (!mine || !theirs)
        return !mine && !theirs;
    return mine->GetUoid() == theirs->GetUoid();
}

voKey pySceneObject::IFirstImageLibMod() const {
    voSceneObject* so = IFirstObject();
    voModifier* mod = so ? so->GetModifierByType(voImageLibModIDX) : nullptr;
    return mod ? mod->GetKey() : voKey();
}
