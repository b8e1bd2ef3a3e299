#include "voAvatar/voSpawnModifier.h"

#include "voAvatar/voAvatarMgr.h"

#include <algorithm>

voSpawnModifier::~voSpawnModifier() {
    // A page may drop the modifier before its targets let go of it: the
    // manager must not keep pointing at it.
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance()) {
        for (size_t i = 0; i < fTargets.size(); ++i)
            mgr->RemoveSpawnPoint(this);
    }
}

void voSpawnModifier::AddTarget(voSceneObject* so) {
    voMultiModifier::AddTarget(so);
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->AddSpawnPoint(this);
}

void voSpawnModifier::RemoveTarget(voSceneObject* so) {
    // One entry goes with each target, so an object that is no target takes
    // none of the others' entries away.
    if (std::find(fTargets.begin(), fTargets.end(), so) == fTargets.end())
        return;
    voMultiModifier::RemoveTarget(so);
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->RemoveSpawnPoint(this);
}
