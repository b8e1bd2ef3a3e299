/*
 * Keeps the avatar manager's marker list in step with the modifier's targets and streams the
 * calibration level, skipping the list when no manager exists.
 */
#include "voAvatar/voMaintainersMarkerModifier.h"

#include "CoreLib/crStream.h"
#include "voAvatar/voAvatarMgr.h"

voMaintainersMarkerModifier::~voMaintainersMarkerModifier() {
    // A page may drop the modifier before its targets let go of it.
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->RemoveMaintainersMarker(this);
}

void voMaintainersMarkerModifier::AddTarget(voSceneObject* so) {
    voMultiModifier::AddTarget(so);
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->AddMaintainersMarker(this);
}

void voMaintainersMarkerModifier::RemoveTarget(voSceneObject* so) {
    voMultiModifier::RemoveTarget(so);
    // The destructor makes the same call again, so the manager can be asked to remove a marker it
    // no longer lists.
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->RemoveMaintainersMarker(this);
}

void voMaintainersMarkerModifier::Read(crStream* stream, crResMgr* mgr) {
    // The base record comes first here and in Write; changing one side alone would misread the
    // stream.
    voMultiModifier::Read(stream, mgr);
    fCalibrated = static_cast<int32_t>(stream->ReadLE32());
}

void voMaintainersMarkerModifier::Write(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fCalibrated));
}
