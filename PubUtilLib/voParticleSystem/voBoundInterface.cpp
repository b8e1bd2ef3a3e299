/*
 * Holds one reference to a convex volume, replaces or drops it, forwards transforms to it and
 * stores it as a nested creatable.
 */
#include "voParticleSystem/voBoundInterface.h"

#include "crResMgr.h"
#include "voNestedCreatable.h"
#include "voParticleSystem/voConvexVolume.h"

voBoundInterface::~voBoundInterface() {
    ReleaseData();
}

void voBoundInterface::ReleaseData() {
    if (fBounds)
        fBounds->UnRef();
    // Clearing the pointer lets the destructor call this again without a second UnRef.
    fBounds = nullptr;
}

void voBoundInterface::SetVolume(voConvexVolume* volume) {
    ReleaseData();
    // No reference is added here, so the caller hands over its own. Null leaves the object without
    // a volume.
    fBounds = volume;
}

void voBoundInterface::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)w2l;
    if (fBounds)
        fBounds->Update(l2w);
}

void voBoundInterface::Read(crStream* stream, crResMgr* mgr) {
    ReleaseData();
    if (!IReadInterface(stream, mgr))
        return;
    voCreatable* cre = nullptr;
    if (!voReadNestedCreatable(stream, mgr, "voBoundInterface", &cre))
        return;
    fBounds = voConvexVolume::ConvertNoRef(cre);
    // A creatable of another type is not kept, so the reference gained by reading it must be given
    // back.
    if (!fBounds && cre)
        cre->UnRef();
}

void voBoundInterface::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);
    mgr->WriteCreatable(stream, fBounds);
}
