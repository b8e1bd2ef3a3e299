/*
 * Keeps one counted reference to a volume beside a soft distance, and streams the two in a fixed
 * order.
 */
#include "voInterp/voModulator.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voIntersect/voVolumeIsect.h"

voModulator::~voModulator() {
    if (fVolume)
        fVolume->UnRef();
}

void voModulator::SetVolume(voVolumeIsect* volume) {
    if (fVolume == volume)
        return;
    if (fVolume)
        fVolume->UnRef();
    fVolume = volume;
}

void voModulator::Read(crStream* stream, crResMgr* mgr) {
    // Without a manager no volume bytes are read, matching what Write leaves out, and SetVolume
    // then releases the volume held before.
    voCreatable* cre = mgr ? mgr->ReadCreatable(stream) : nullptr;
    voVolumeIsect* volume = voVolumeIsect::ConvertNoRef(cre);
    if (cre && !volume)
        cre->UnRef(); // not a volume: dropped
    SetVolume(volume);
    fSoftDist = stream->ReadLEFloat();
}

void voModulator::Write(crStream* stream, crResMgr* mgr) {
    if (mgr)
        mgr->WriteCreatable(stream, fVolume);
    stream->WriteLEFloat(fSoftDist);
}
