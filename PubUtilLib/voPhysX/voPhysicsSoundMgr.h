// voPhysicsSoundMgr: the noises of bodies that knock and rub together.
//
// Owned by the simulation manager. During a frame's steps the contact report
// hands it every touching pair of two physicals that both have a sound
// group; after the steps, Update compares them with the pairs of the frame
// before: a new contact plays an impact sound (when the bodies met fast
// enough), a lasting one keeps a slide sound going with a volume that
// follows the relative speed, and an ended one stops it.
//
// The sets hold keys, never pointers: a physical unloaded between two frames
// simply drops out. A pair is ordered by the identity of its two physicals,
// so the same two bodies always form the same pair whichever way round the
// report names them.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"

#include <set>

class voPXPhysical;

class voPhysicsSoundMgr {
public:
    // Squared relative speed at and above which a new contact is an impact.
    static constexpr float kImpactSpeedSq = 20.f;

    struct CollidePair {
        voKey firstPhysKey;
        voKey secondPhysKey;
        crPoint3 point;
        crVector3 normalForce;

        bool operator<(const CollidePair& other) const;
    };

    void AddContact(voPXPhysical* phys1, voPXPhysical* phys2, const crPoint3& point,
                    const crVector3& normal);
    void Update();

private:
    std::set<CollidePair> fPrevCollisions;
    std::set<CollidePair> fCurCollisions;
};
