/*
 * Keeps a set of reverb values from a page and makes its object known to the audio system. Read
 * restores the values, asks for the soft region and registers; evaluation repeats the attempt, and
 * MsgReceive follows the region and audio starting or stopping. Two flags, one for the audio
 * system's reference and one for the message subscription, make repeated calls harmless and tell
 * the destructor what to undo. The listener cache at the end is separate state with a single
 * shared instance.
 */
#include "voAudio/voEAXListenerMod.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/vogAudioSys.h"
#include "voDispatchBase.h"
#include "voIntersect/voSoftVolume.h"

namespace {

// Looked up again on each call. Without a resource manager the result is an empty key, which
// callers take as "not now".
voKey AudioSystemKey() {
    crResMgr* mgr = crgResMgr::ResMgr();
    return mgr ? mgr->FindKey(voUoid(kAudioSystem_KEY)) : voKey();
}

} // namespace

// The property set is allocated here because Read and Write dereference it without a null test.
voEAXListenerMod::voEAXListenerMod() : fListenerProps(std::make_unique<voEAXReverbProperties>()) {}

voEAXListenerMod::~voEAXListenerMod() {
    // No release message here: it would carry this half-destroyed object.
    // The audio system forgets it at once instead, and the request on this
    // key goes with the key.
    if (fRegistered) {
        if (voAudioSystem* sys = vogAudioSys::Sys())
            sys->ForgetEAXRegion(this);
    }
    fRegistered = false;
    // Undone separately from the registration above, since either can have succeeded without the
    // other.
    if (fGetsMessages && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->UnRegisterForExactType(voAudioSysMsg::Index(), GetKey());
    }
    fGetsMessages = false;
}

bool voEAXListenerMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    // Retries what Read could not do, for example when the audio system had no key yet. Once both
    // flags are set this costs two tests.
    IRegister();
    return false;
}

// Makes two independent registrations, each behind its own flag, so a call that achieves one
// leaves the other for a later call.
void voEAXListenerMod::IRegister() {
    if (!GetKey())
        return;
    // The subscription comes first and does not depend on the audio system's key, so a later
    // activation message can complete the registration.
    if (!fGetsMessages) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
            dispatch->RegisterForExactType(voAudioSysMsg::Index(), GetKey());
            fGetsMessages = true;
        }
    }
    if (fRegistered)
        return;
    if (voKey sys = AudioSystemKey()) {
        auto* msg = new voGenRefMsg(sys, voRefMsg::kOnCreate, 0, 0);
        crgResMgr::SendRef(this, msg, voRefFlags::kPassiveRef);
        // Set only after the request is sent; if the key was missing, the next call tries again.
        fRegistered = true;
    }
}

// Gives up the audio system's reference but keeps the message subscription, without which a later
// kActivate would not arrive here. The flag is cleared even if the audio system can no longer be
// found.
void voEAXListenerMod::IUnRegister() {
    if (fRegistered && GetKey()) {
        if (voKey sys = AudioSystemKey())
            sys->Release(GetKey());
    }
    fRegistered = false;
}

bool voEAXListenerMod::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() == kRefSoftRegion) {
            if (ref->GetContext() &
                (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
                // The conversion gives null for an object of another kind, and then no tracking is
                // switched on.
                fSoftRegion = voSoftVolume::ConvertNoRef(ref->GetRef());
                if (fSoftRegion)
                    fSoftRegion->SetCheckListener(true);
            } else if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                // The pointer is not counted, so it must be dropped when the region goes.
                fSoftRegion = nullptr;
            }
        }
    }
    if (voAudioSysMsg* sys = voAudioSysMsg::ConvertNoRef(msg)) {
        if (sys->GetAudFlag() == voAudioSysMsg::kActivate)
            IRegister();
        else if (sys->GetAudFlag() == voAudioSysMsg::kDeActivate)
            IUnRegister();
        // Audio-system messages end here whatever their flag; reference messages go on to the base
        // class.
        return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

void voEAXListenerMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    // The region is delivered as a kRefSoftRegion message to MsgReceive, not returned here. Its
    // key must be read at this point to keep the stream in step.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefSoftRegion),
                         voRefFlags::kActiveRef);

    voEAXReverbProperties& p = *fListenerProps;
    p.ulEnvironment = stream->ReadLE32();
    p.flEnvironmentSize = stream->ReadLEFloat();
    p.flEnvironmentDiffusion = stream->ReadLEFloat();
    // Signed levels travel as 32-bit words and are cast back: -1000 is stored as 0xFFFFFC18.
    p.lRoom = static_cast<int32_t>(stream->ReadLE32());
    p.lRoomHF = static_cast<int32_t>(stream->ReadLE32());
    p.lRoomLF = static_cast<int32_t>(stream->ReadLE32());
    p.flDecayTime = stream->ReadLEFloat();
    p.flDecayHFRatio = stream->ReadLEFloat();
    p.flDecayLFRatio = stream->ReadLEFloat();
    p.lReflections = static_cast<int32_t>(stream->ReadLE32());
    p.flReflectionsDelay = stream->ReadLEFloat();
    p.lReverb = static_cast<int32_t>(stream->ReadLE32());
    p.flReverbDelay = stream->ReadLEFloat();
    p.flEchoTime = stream->ReadLEFloat();
    p.flEchoDepth = stream->ReadLEFloat();
    p.flModulationTime = stream->ReadLEFloat();
    p.flModulationDepth = stream->ReadLEFloat();
    p.flAirAbsorptionHF = stream->ReadLEFloat();
    p.flHFReference = stream->ReadLEFloat();
    p.flLFReference = stream->ReadLEFloat();
    p.flRoomRolloffFactor = stream->ReadLEFloat();
    p.ulFlags = stream->ReadLE32();

    IRegister();
}

// Must write the same fields in the same order and widths as Read, because the record carries no
// field tags.
void voEAXListenerMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    mgr->WriteKey(stream, fSoftRegion);

    const voEAXReverbProperties& p = *fListenerProps;
    stream->WriteLE32(p.ulEnvironment);
    stream->WriteLEFloat(p.flEnvironmentSize);
    stream->WriteLEFloat(p.flEnvironmentDiffusion);
    stream->WriteLE32(static_cast<uint32_t>(p.lRoom));
    stream->WriteLE32(static_cast<uint32_t>(p.lRoomHF));
    stream->WriteLE32(static_cast<uint32_t>(p.lRoomLF));
    stream->WriteLEFloat(p.flDecayTime);
    stream->WriteLEFloat(p.flDecayHFRatio);
    stream->WriteLEFloat(p.flDecayLFRatio);
    stream->WriteLE32(static_cast<uint32_t>(p.lReflections));
    stream->WriteLEFloat(p.flReflectionsDelay);
    stream->WriteLE32(static_cast<uint32_t>(p.lReverb));
    stream->WriteLEFloat(p.flReverbDelay);
    stream->WriteLEFloat(p.flEchoTime);
    stream->WriteLEFloat(p.flEchoDepth);
    stream->WriteLEFloat(p.flModulationTime);
    stream->WriteLEFloat(p.flModulationDepth);
    stream->WriteLEFloat(p.flAirAbsorptionHF);
    stream->WriteLEFloat(p.flHFReference);
    stream->WriteLEFloat(p.flLFReference);
    stream->WriteLEFloat(p.flRoomRolloffFactor);
    stream->WriteLE32(p.ulFlags);
}

// ---- voEAXListener ----

voEAXListener& voEAXListener::GetInstance() {
    static voEAXListener instance;
    return instance;
}

// The count of -1 matches no real number of regions, so a comparison with it fails after clearing.
// fInited is left as it was.
void voEAXListener::ClearProcessCache() {
    fLastBigRegion = nullptr;
    fLastModCount = -1;
    fLastWasEmpty = false;
    fLastSingleStrength = -1.f;
}
