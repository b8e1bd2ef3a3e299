/*
 * Contacts are gathered in one set and turned into sound commands by comparing it with the set of
 * the Update before. AddContact fills fCurCollisions; Update walks that for new pairs, then walks
 * fPrevCollisions for lasting and ended ones, and last keeps the current set as the previous. A
 * pair has to be added again before each Update, or it counts as ended.
 */
#include "voPhysX/voPhysicsSoundMgr.h"

#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPhysicalSndGroup.h"

#include <functional>
#include <tuple>

namespace {

// The identity of the object behind a key: the key's record.
const void* Identity(const voKey& key) {
    return key ? static_cast<const void*>(&*key) : nullptr;
}

voPXPhysical* Loaded(const voKey& key) {
    return key ? voPXPhysical::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

float RelativeSpeedSq(voPXPhysical* a, voPXPhysical* b) {
    crVector3 v1, v2;
    a->GetLinearVelocitySim(v1);
    b->GetLinearVelocitySim(v2);
    const float dx = v1.fX - v2.fX, dy = v1.fY - v2.fY, dz = v1.fZ - v2.fZ;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// Point and normal take no part, so a pair is still found in the other set after its touching spot
// has moved, and of several contacts of one pair in a frame the first inserted stays.
bool voPhysicsSoundMgr::CollidePair::operator<(const CollidePair& other) const {
    const std::less<const void*> less;
    const void* a1 = Identity(firstPhysKey);
    const void* b1 = Identity(other.firstPhysKey);
    if (a1 != b1)
        return less(a1, b1);
    return less(Identity(secondPhysKey), Identity(other.secondPhysKey));
}

void voPhysicsSoundMgr::AddContact(voPXPhysical* phys1, voPXPhysical* phys2, const crPoint3& point,
                                   const crVector3& normal) {
    // Pairs are stored and looked up by key, so a physical without one cannot be tracked.
    if (!phys1 || !phys2 || !phys1->GetKey() || !phys2->GetKey())
        return;
    // The same two bodies form the same pair whichever way round they come.
    if (std::less<const void*>()(Identity(phys2->GetKey()), Identity(phys1->GetKey())))
        std::swap(phys1, phys2);
    fCurCollisions.insert({phys1->GetKey(), phys2->GetKey(), point, normal});
}

void voPhysicsSoundMgr::Update() {
    for (const CollidePair& pair : fCurCollisions) {
        if (fPrevCollisions.count(pair))
            continue;
        voPXPhysical* p1 = Loaded(pair.firstPhysKey);
        voPXPhysical* p2 = Loaded(pair.secondPhysKey);
        voPhysicalSndGroup* sg1 = p1 ? p1->GetSoundGroup() : nullptr;
        voPhysicalSndGroup* sg2 = p2 ? p2->GetSoundGroup() : nullptr;
        if (!sg1 || !sg2)
            continue;
        const bool has1 = sg1->HasImpactSound(sg2->GetGroup());
        const bool has2 = sg2->HasImpactSound(sg1->GetGroup());
        if (!has1 && !has2)
            continue;
        // Squares are compared: velocities of 3 and -2 along one axis give 25 and sound, 2 and -2
        // give 16 and stay silent. One group plays per impact, the first if it has a sound.
        if (RelativeSpeedSq(p1, p2) >= kImpactSpeedSq) {
            if (has1)
                sg1->PlayImpactSound(sg2->GetGroup());
            else
                sg2->PlayImpactSound(sg1->GetGroup());
        }
    }

    for (const CollidePair& pair : fPrevCollisions) {
        voPXPhysical* p1 = Loaded(pair.firstPhysKey);
        voPXPhysical* p2 = Loaded(pair.secondPhysKey);
        if (!p1 || !p2)
            continue;
        voPhysicalSndGroup* sg1 = p1->GetSoundGroup();
        voPhysicalSndGroup* sg2 = p2->GetSoundGroup();
        if (!sg1 || !sg2)
            continue;
        // Which group played the slide is not recorded, so both are checked.
        if (!fCurCollisions.count(pair)) {
            // The contact ended.
            if (sg1->HasSlideSound(sg2->GetGroup()) && sg1->IsSliding())
                sg1->StopSlideSound(sg2->GetGroup());
            if (sg2->HasSlideSound(sg1->GetGroup()) && sg2->IsSliding())
                sg2->StopSlideSound(sg1->GetGroup());
            continue;
        }
        // The factor is 1/128, so a squared speed of 32 gives 0.25. Below 0.0128 the volume
        // becomes zero, which is still passed on but starts no sound.
        float volume = RelativeSpeedSq(p1, p2) * 0.0078125f;
        if (volume < 0.0001f)
            volume = 0.f;
        voPhysicalSndGroup* player = sg1;
        uint32_t against = sg2->GetGroup();
        if (!sg1->HasSlideSound(against)) {
            player = sg2;
            against = sg1->GetGroup();
        }
        player->SetSlideSoundVolume(against, volume);
        if (volume > 0.0001f && !player->IsSliding())
            player->PlaySlideSound(against);
    }

    fPrevCollisions = fCurCollisions;
    fCurCollisions.clear();
}
