/*
 * Runs the shared part of a sound: its record, volume, fades, loading, activation and messages,
 * while the IActually calls do the device work. fPlaying records that the sound should play, which
 * can be true while it is silent, out of range or still loading. Play and ISynchedPlay set that
 * wish and start the device if conditions allow; UpdateSoftVolume and Update start it later once
 * the sound becomes audible or its data arrives. Fades advance on time messages, with
 * fCurrFadeParams naming the one in progress. Data is reached through a key whose reference is
 * held while fDataBufferLoaded is true.
 */
#include "voAudio/voSound.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/vogAudioSys.h"
#include "voDispatchBase.h"
#include "voIntersect/voSoftVolume.h"
#include "voMessage/voListenerMsg.h"
#include "voPlate.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

uint32_t voSound::fIncidentalsPlaying = 0;
// While this is set, Read leaves loading for later and IActuallyStop frees buffers, unless the
// sound's properties say otherwise.
bool voSound::fLoadOnDemandFlag = true;
bool voSound::fLoadFromDiskOnDemand = true;
voGraphPlate* voSound::fDebugPlate = nullptr;
voSound* voSound::fCurrDebugPlateSound = nullptr;
voSound::ProxyShapes voSound::fProxyShapes;

namespace {

// Takes a flag stored as a full 32-bit word, where a nonzero word means true. On a short stream
// the caller's value is left untouched.
bool ReadFlag32(crCheckedReader& in, bool* value) {
    uint32_t word = 0;
    if (!in.LE32(&word))
        return false;
    *value = word != 0;
    return true;
}

// The one-byte counterpart of ReadFlag32; the two widths are not interchangeable in a record.
bool ReadBool(crCheckedReader& in, bool* value) {
    uint8_t byte = 0;
    if (!in.Byte(&byte))
        return false;
    *value = byte != 0;
    return true;
}

bool ReadI16(crCheckedReader& in, int16_t* value) {
    uint16_t word = 0;
    if (!in.LE16(&word))
        return false;
    *value = int16_t(word);
    return true;
}

bool ReadI32(crCheckedReader& in, int32_t* value) {
    uint32_t word = 0;
    if (!in.LE32(&word))
        return false;
    *value = int32_t(word);
    return true;
}

} // namespace

// ---- Effect settings ----

bool voEAXSourceSoftSettings::Read(crStream* stream) {
    // Stops at the first failed field, leaving later fields at their earlier values.
    crCheckedReader in(stream);
    return ReadI16(in, &fOcclusion) && in.Float(&fOcclusionLFRatio) &&
           in.Float(&fOcclusionRoomRatio) && in.Float(&fOcclusionDirectRatio);
}

void voEAXSourceSoftSettings::Write(crStream* stream) const {
    stream->WriteLE16(uint16_t(fOcclusion));
    stream->WriteLEFloat(fOcclusionLFRatio);
    stream->WriteLEFloat(fOcclusionRoomRatio);
    stream->WriteLEFloat(fOcclusionDirectRatio);
}

// Restores the defaults but carries the enabled flag across, which the whole-object assignment
// would otherwise overwrite.
void voEAXSourceSettings::Reset() {
    const bool enabled = fEnabled;
    *this = voEAXSourceSettings();
    fEnabled = enabled;
}

// Blends the start and end settings: 0 gives the starts, 1 the ends, and 0.25 gives 0.75 of the
// start plus 0.25 of the end. An unchanged value returns early and does not mark occlusion dirty.
void voEAXSourceSettings::SetOcclusionSoftValue(float value) {
    if (value == fOcclusionSoftValue && !std::isnan(value) && !std::isnan(fOcclusionSoftValue))
        return;
    fOcclusionSoftValue = value;
    fDirtyParams |= kOcclusion;
    const float a = 1.f - value;
    fCurrSoftValues.fOcclusionLFRatio =
        a * fSoftStarts.fOcclusionLFRatio + value * fSoftEnds.fOcclusionLFRatio;
    fCurrSoftValues.fOcclusionRoomRatio =
        a * fSoftStarts.fOcclusionRoomRatio + value * fSoftEnds.fOcclusionRoomRatio;
    fCurrSoftValues.fOcclusionDirectRatio =
        a * fSoftStarts.fOcclusionDirectRatio + value * fSoftEnds.fOcclusionDirectRatio;
    const float occlusion = a * fSoftStarts.fOcclusion + value * fSoftEnds.fOcclusion;
    // Converting NaN or an out-of-range float to int16_t is undefined, so NaN becomes 0 and the
    // rest is clamped first. Truncation goes towards zero: -500.5 becomes -500.
    fCurrSoftValues.fOcclusion =
        int16_t(std::clamp(std::trunc(std::isnan(occlusion) ? 0.f : occlusion), -32768.f, 32767.f));
}

bool voEAXSourceSettings::Read(crStream* stream) {
    crCheckedReader in(stream);
    float soft = 0.f;
    if (!ReadI16(in, &fRoom) || !ReadI16(in, &fRoomHF) || !ReadBool(in, &fRoomAuto) ||
        !ReadBool(in, &fRoomHFAuto) || !ReadI16(in, &fOutsideVolHF) ||
        !in.Float(&fAirAbsorptionFactor) || !in.Float(&fRoomRolloffFactor) ||
        !in.Float(&fDopplerFactor) || !in.Float(&fRolloffFactor) || !fSoftStarts.Read(stream) ||
        !fSoftEnds.Read(stream) || !in.Float(&soft))
        return false;
    // The stored strength may equal the one already held, and the setter would then skip the
    // blend. Starting from -1 makes a strength between 0 and 1 count as a change, so
    // fCurrSoftValues is rebuilt from the settings just read.
    fOcclusionSoftValue = -1.f;
    SetOcclusionSoftValue(soft);
    return true;
}

// Mirrors the order and widths in Read. The blended values are not stored, since Read derives them
// again.
void voEAXSourceSettings::Write(crStream* stream) const {
    stream->WriteLE16(uint16_t(fRoom));
    stream->WriteLE16(uint16_t(fRoomHF));
    stream->WriteBool(fRoomAuto);
    stream->WriteBool(fRoomHFAuto);
    stream->WriteLE16(uint16_t(fOutsideVolHF));
    stream->WriteLEFloat(fAirAbsorptionFactor);
    stream->WriteLEFloat(fRoomRolloffFactor);
    stream->WriteLEFloat(fDopplerFactor);
    stream->WriteLEFloat(fRolloffFactor);
    fSoftStarts.Write(stream);
    fSoftEnds.Write(stream);
    stream->WriteLEFloat(fOcclusionSoftValue);
}

// ---- Fades ----

float voSound::voFadeParams::InterpValue() const {
    // A fade without length is already at its end, and this also avoids dividing by zero.
    if (fLengthInSecs <= 0.f)
        return fVolEnd;
    // Not clamped: IAdvanceFade asks for a value only while the time is below the length, which
    // keeps t under 1.
    const float t = fCurrTime / fLengthInSecs;
    float f;
    switch (fType) {
    case kLinear:
        f = t;
        break;
    // The curves differ in the middle. Halfway from 0 to 1, linear gives 0.5, this one 0.25 and
    // the square root about 0.71.
    case kLogarithmic:
        f = t * t;
        break;
    case kExponential:
        f = std::sqrt(t);
        break;
    // The type byte comes from the record unchecked, so an unknown one is silent until the fade
    // ends and fVolEnd is applied.
    default:
        return 0.f;
    }
    return fVolStart + f * (fVolEnd - fVolStart);
}

bool voSound::voFadeParams::Read(crStream* stream) {
    // The type is one byte, but both flags are 32-bit words, as Write stores them.
    crCheckedReader in(stream);
    return in.Float(&fLengthInSecs) && in.Float(&fVolStart) && in.Float(&fVolEnd) &&
           in.Byte(&fType) && in.Float(&fCurrTime) && ReadFlag32(in, &fStopWhenDone) &&
           ReadFlag32(in, &fFadeSoftVol);
}

void voSound::voFadeParams::Write(crStream* stream) const {
    stream->WriteLEFloat(fLengthInSecs);
    stream->WriteLEFloat(fVolStart);
    stream->WriteLEFloat(fVolEnd);
    stream->WriteByte(fType);
    stream->WriteLEFloat(fCurrTime);
    stream->WriteLE32(fStopWhenDone ? 1 : 0);
    stream->WriteLE32(fFadeSoftVol ? 1 : 0);
}

// ---- Life cycle ----

voSound::voSound() = default;

voSound::~voSound() {
    // The graph must not follow a sound that is gone.
    if (fCurrDebugPlateSound == this)
        fCurrDebugPlateSound = nullptr;
    // The first argument keeps ISetActualVolume from being called on an object being torn down;
    // time messages are still cancelled.
    IStopFade(true, false);
    // Gives back the reference taken by ILoadDataBuffer, if one is held.
    IUnloadDataBuffer();
}

double voSound::INow() {
    return crTimer::GetSysSeconds();
}

void voSound::IPrintDbgMessage(const char* text, bool isError) {
    const ST::string name = GetKey() ? GetKeyName() : ST::string("unkeyed");
    if (isError)
        voStatusLog::AddLineSF("audio.log", 0xFFFF0000, "ERROR: {} ({})", text, name);
    else
        voStatusLog::AddLineSF("audio.log", "{} ({})", text, name);
}

// ---- Record ----

bool voSound::IRead(crStream* stream, crResMgr* mgr) {
    // Returns false as soon as a checked field is missing. Fields read before that keep their new
    // values, so the caller must not go on to use the sound.
    crCheckedReader in(stream);
    bool playing = false;
    uint32_t props = 0;
    if (!ReadBool(in, &playing))
        return false;
    fVirtualStartTime = INow();
    if (!in.Double(&fTime) || !ReadI32(in, &fMaxFalloff) || !ReadI32(in, &fMinFalloff) ||
        !in.Float(&fCurrVolume) || !in.Float(&fDesiredVol) || !ReadI32(in, &fOuterVol) ||
        !ReadI32(in, &fInnerCone) || !ReadI32(in, &fOuterCone) || !in.Float(&fFadedVolume) ||
        !in.LE32(&props) || !in.Byte(&fType) || !in.Byte(&fPriority))
        return false;
    // Volumes above 1 are cut to 1 before fMaxVolume copies the desired one, so the maximum obeys
    // the same limit.
    fCurrVolume = std::min(fCurrVolume, 1.f);
    fDesiredVol = std::min(fDesiredVol, 1.f);
    fMaxVolume = fDesiredVol;
    fOuterVol = std::clamp(fOuterVol, -5000, 0);
    fProperties = int32_t(props);
    // A sound saved while playing is turned into an auto-start sound, which Read then starts.
    if (playing)
        fProperties |= kPropAutoStart;
    if (!fFadeInParams.Read(stream) || !fFadeOutParams.Read(stream))
        return false;

    // The region arrives through MsgReceive, whereas the data buffer below is read as a bare key
    // and resolved in ILoadDataBuffer.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefSoftVolume),
                         voRefFlags::kActiveRef);
    fDataBufferKey = mgr->ReadKey(stream);

    bool eax = false;
    if (!ReadBool(in, &eax))
        return false;
    fEAXSettings.Enable(eax);
    if (eax) {
        if (!fEAXSettings.Read(stream))
            return false;
    } else {
        // The record holds no settings when effects are off, so old values are replaced by
        // defaults.
        fEAXSettings.Reset();
    }
    fEAXSettings.SetDirty(voEAXSourceSettings::kAll);
    mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefSoftOcclusionRegion),
        voRefFlags::kActiveRef);
    return true;
}

void voSound::IWrite(crStream* stream, crResMgr* mgr) {
    stream->WriteBool(fPlaying);
    stream->WriteLEDouble(fTime);
    stream->WriteLE32(uint32_t(fMaxFalloff));
    stream->WriteLE32(uint32_t(fMinFalloff));
    stream->WriteLEFloat(fCurrVolume);
    stream->WriteLEFloat(fDesiredVol);
    stream->WriteLE32(uint32_t(fOuterVol));
    stream->WriteLE32(uint32_t(fInnerCone));
    stream->WriteLE32(uint32_t(fOuterCone));
    stream->WriteLEFloat(fFadedVolume);
    stream->WriteLE32(uint32_t(fProperties));
    stream->WriteByte(fType);
    stream->WriteByte(fPriority);
    fFadeInParams.Write(stream);
    fFadeOutParams.Write(stream);
    mgr->WriteKey(stream, fSoftRegion);
    // A buffer in hand is the authority for the key; the stored key serves when nothing is loaded.
    if (fDataBuffer)
        mgr->WriteKey(stream, fDataBuffer->GetKey());
    else
        mgr->WriteKey(stream, fDataBufferKey);
    stream->WriteBool(fEAXSettings.IsEnabled());
    // Written conditionally because IRead expects the settings only after a true flag.
    if (fEAXSettings.IsEnabled())
        fEAXSettings.Write(stream);
    fEAXSettings.SetDirty(voEAXSourceSettings::kAll);
    mgr->WriteKey(stream, fSoftOcclusionRegion);
}

void voSound::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);
    // A short record stops here, before the sound can start or load with half-read values.
    if (!IRead(stream, mgr)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("{}: sound record cut short", GetKeyName()));
        return;
    }
    if (fProperties & kPropAutoStart)
        Play();
    if (fProperties & kPropLocalOnly)
        SetSynchFlagsBit(kLocalOnly);
    // Marks a fade-in as waiting. While this is set, SetVolume changes the target volume but not
    // the current one.
    if (!fPlaying)
        fFading = fFadeInParams.fLengthInSecs > 0.f;
    ILoadDataBuffer();
    // Loads at once when loading on demand is off or the sound opts out. Otherwise data is fetched
    // ahead only if disk loading on demand is off and the priority number is not above the cutoff.
    if (!fLoadOnDemandFlag || (fProperties & kPropDisableLOD)) {
        LoadSound((fProperties & kPropIs3DSound) != 0);
        return;
    }
    if (fLoadFromDiskOnDemand || (fProperties & kPropLoadOnlyOnCall))
        return;
    if (fPriority <= vogAudioSys::GetPriorityCutoff())
        IPreLoadBuffer(false, false);
}

void voSound::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    IWrite(stream, mgr);
}

// ---- Volume ----

float voSound::IGetChannelVolume() const {
    float volume = vogAudioSys::GetChannelVolume(vogAudioSys::ASChannel(fType));
    // The global fade scales the channel volume unless the sound is marked as exempt.
    if (!(fProperties & kPropDontFade))
        volume *= vogAudioSys::GetGlobalFadeVolume();
    return volume;
}

// Multiplies all the factors that reduce a volume. For a 3D sound at 0.8 with soft volume 0.5,
// distance factor 0.5 and channel volume 1, the result is 0.2; a sound ranked too low gets 0.
float voSound::IAttenuatedVolume(float volume) const {
    if (fNotHighEnoughPriority) {
        volume = 0.f;
    } else {
        volume *= fSoftVolume;
        if (fProperties & kPropIs3DSound)
            volume *= fDistAttenuation;
    }
    return IGetChannelVolume() * volume;
}

// The target is stored in any case, but a mute or a fade owns the current volume, so it is left
// alone then.
void voSound::SetVolume(float volume) {
    fDesiredVol = volume;
    if (!fMuted && !fFading)
        fCurrVolume = volume;
    RefreshVolume();
}

void voSound::SetMuted(bool muted) {
    if (muted == fMuted)
        return;
    fMuted = muted;
    if (muted)
        fCurrVolume = 0.f;
    else if (!fFading)
        fCurrVolume = fDesiredVol;
    RefreshVolume();
}

void voSound::SetConeAngles(int32_t inner, int32_t outer) {
    fInnerCone = inner;
    fOuterCone = outer;
}

void voSound::SetProperty(int32_t prop, bool on) {
    if (on)
        fProperties |= prop;
    else
        fProperties &= ~prop;
}

// ---- Fades ----

void voSound::SetFadeInEffect(uint8_t type, float length) {
    fFadeInParams.fType = type;
    fFadeInParams.fLengthInSecs = length;
    fFadeInParams.fVolStart = 0.f;
    fFadeInParams.fVolEnd = 1.f;
    // A time of -1 marks a fade that is not running; IStartFade sets it to 0.
    fFadeInParams.fCurrTime = -1.f;
    if (!fPlaying)
        fFading = length > 0.f;
}

void voSound::SetFadeOutEffect(uint8_t type, float length) {
    fFadeOutParams.fType = type;
    fFadeOutParams.fLengthInSecs = length;
    fFadeOutParams.fVolStart = 1.f;
    fFadeOutParams.fVolEnd = 0.f;
    // Lets the end of the fade stop the device, which Stop relies on when it starts a fade-out.
    fFadeOutParams.fStopWhenDone = true;
    fFadeOutParams.fCurrTime = -1.f;
}

void voSound::IStartFade(voFadeParams* fade, float) {
    // Starts from the current volume, not the configured start, so a sound stopped while at 0.4
    // fades down from 0.4 without a jump. A fade other than these two keeps the range its caller
    // set.
    fFading = true;
    if (fade == &fFadeOutParams) {
        fade->fVolStart = fCurrVolume;
        fade->fVolEnd = fFadedVolume;
    } else if (fade == &fFadeInParams) {
        fade->fVolStart = fCurrVolume;
        fade->fVolEnd = fDesiredVol;
        voStatusLog::AddLineSF("audio.log", "Fading in {}", GetKeyName());
    }
    fCurrFadeParams = fade;
    fade->fCurrTime = 0.f;
    ISetActualVolume(fade->InterpValue());
    // Registers once even if one fade replaces another. Without a key no time messages can come,
    // so the fade would not advance.
    if (!fRegisteredForTime && GetKey()) {
        vogDispatch::Dispatch()->RegisterForExactType(voTimeMsg::Index(), GetKey());
        fRegisteredForTime = true;
    }
}

void voSound::IStopFade(bool shuttingDown, bool setVolEnd) {
    // Ends the running fade early. With setVolEnd the volume it was driving jumps to the end
    // value; otherwise it stays where it is. fStopWhenDone is not acted on here.
    if (fCurrFadeParams) {
        if (setVolEnd) {
            if (fCurrFadeParams->fFadeSoftVol)
                fSoftVolume = fCurrFadeParams->fVolEnd;
            else
                fCurrVolume = fCurrFadeParams->fVolEnd;
        }
        if (!shuttingDown)
            ISetActualVolume(fCurrVolume);
        fCurrFadeParams->fCurrTime = -1.f;
    }
    // Cleared even when no fade was running, because Read and SetFadeInEffect set it for a fade
    // that is merely waiting.
    fFading = false;
    fCurrFadeParams = nullptr;
    if (fRegisteredForTime) {
        if (GetKey() && vogDispatch::Dispatch())
            vogDispatch::Dispatch()->UnRegisterForExactType(voTimeMsg::Index(), GetKey());
        fRegisteredForTime = false;
    }
}

void voSound::IAdvanceFade(float seconds) {
    voFadeParams* fade = fCurrFadeParams;
    if (!fade)
        return;
    // With a length of 2 seconds and steps of 0.5, the first step of a linear fade from 0 to 1
    // gives 0.25, and the fourth reaches 2.0 and takes the ending path below.
    fade->fCurrTime += seconds;
    if (fade->fCurrTime < fade->fLengthInSecs) {
        const float value = fade->InterpValue();
        // A soft-volume fade drives fSoftVolume and leaves fCurrVolume alone, so the sound's own
        // level survives it.
        if (fade->fFadeSoftVol) {
            fSoftVolume = value;
            ISetActualVolume(fCurrVolume);
        } else {
            fCurrVolume = value;
            ISetActualVolume(value);
        }
        return;
    }
    // The exact end value is used, so a large time step cannot overshoot.
    if (fade->fFadeSoftVol) {
        fSoftVolume = fade->fVolEnd;
        ISetActualVolume(fCurrVolume);
    } else {
        fCurrVolume = fade->fVolEnd;
        ISetActualVolume(fCurrVolume);
    }
    fade->fCurrTime = -1.f;
    if (fRegisteredForTime && GetKey())
        vogDispatch::Dispatch()->UnRegisterForExactType(voTimeMsg::Index(), GetKey());
    fRegisteredForTime = false;
    // fPlaying is not changed here, so a sound silenced by the soft-volume fade can be started
    // again by UpdateSoftVolume.
    if (fade->fStopWhenDone)
        IActuallyStop();
    fCurrFadeParams = nullptr;
    fFading = false;
}

// ---- Soft volume, distance and rank ----
//
// The audio system's ranking pass runs these for every registered sound on
// every pass. They read the sound's own bounds, position and play state
// through voSound's accessors, called directly (no kind of sound replaces
// them), so that the compiler can inline them; CalcSoftVolume is in the
// header.

float voSound::ISoftRegionStrength() const {
    // The caller must make sure that fSoftRegion is set; there is no null test.
    return fSoftRegion->GetListenerStrength();
}

// Brings the device in line with what can be heard. A sound that should play is started when its
// soft volume, distance factor and rank allow it, and faded to silence when they do not.
void voSound::UpdateSoftVolume(bool enable, bool firstTime) {
    fNotHighEnoughPriority = !enable;
    if (voSound::IsPlaying()) {
        if (fSoftVolume * fDistAttenuation > 0.f && enable) {
            if (fCurrFadeParams == &fCoolSoftVolumeTrickParams)
                IStopFade(false, false);
            if (!IActuallyPlaying()) {
                // Auto-start background music begins afresh. Other sounds keep their virtual start
                // time, so they are judged as if they had been running all along.
                if ((fProperties & kPropAutoStart) && fType == kBackgroundMusic)
                    fVirtualStartTime = INow();
                ISynchedPlay(fVirtualStartTime);
            }
        } else if (fCurrFadeParams != &fCoolSoftVolumeTrickParams && IActuallyPlaying()) {
            voFadeParams& trick = fCoolSoftVolumeTrickParams;
            trick.fType = voFadeParams::kLinear;
            trick.fCurrTime = 0.f;
            trick.fVolStart = fSoftVolume;
            trick.fVolEnd = 0.f;
            trick.fStopWhenDone = true;
            trick.fFadeSoftVol = true;
            // For a length of 10 with GetTime() at 4 the fade lasts 16 seconds. On the first pass
            // it has no length, so its value is the end volume at once.
            trick.fLengthInSecs = firstTime ? 0.f : float(fLength + (fLength - GetTime()));
            IStartFade(&trick);
        }
    }
    RefreshVolume();
}

// ---- Playing ----

namespace {

crPoint3 ListenerPos() {
    return vogAudioSys::GetCurrListenerPos();
}

} // namespace

// Sends the stored 3D values through their setters again, just before Play starts the device.
void voSound::IRefreshParams() {
    SetMax(GetMax());
    SetMin(GetMin());
    SetOuterVolume(fOuterVol);
    SetConeAngles(fInnerCone, fOuterCone);
    SetConeOrientation(fConeOrientation.fX, fConeOrientation.fY, fConeOrientation.fZ);
    SetPosition(f3DPosition);
    SetVelocity(f3DVelocity);
}

void voSound::Play() {
    // A load in progress already knows from fPlayWhenLoaded whether to start the sound.
    if (fLoading)
        return;
    if (!fActive) {
        fPlayOnReactivate = true;
        return;
    }
    // Set before loading so that the wish outlives a pending load, after which Update calls Play
    // again.
    fPlaying = true;
    if (IPreLoadBuffer(true, false) == kPending)
        return;
    fVirtualStartTime = INow();
    if (!vogAudioSys::IsInitialized())
        IActuallyPlay();
    // Silent or distant sounds stop here with fPlaying still true, leaving UpdateSoftVolume to
    // start them when they become audible.
    if (fSoftVolume == 0.f)
        return;
    if (!IsWithinRange(ListenerPos()))
        return;
    IRefreshParams();
    if (fFadeInParams.fLengthInSecs > 0.f) {
        IStartFade(&fFadeInParams);
    } else {
        // A waiting or running fade must be ended first, because SetVolume would not touch the
        // current volume while fFading is set.
        if (fFading)
            IStopFade(false, true);
        SetVolume(fDesiredVol);
    }
    IActuallyPlay();
}

void voSound::ISynchedPlay(double virtualStartTime) {
    if (fLoading)
        return;
    fVirtualStartTime = virtualStartTime;
    if (!fActive) {
        fPlayOnReactivate = true;
        return;
    }
    fPlaying = true;
    fPlayOnReactivate = false;
    if (fSoftVolume == 0.f || !IsWithinRange(ListenerPos()) || !vogAudioSys::IsInitialized())
        return;
    // With a virtual start at 100 and a length of 10, a call at 103.5 is 3.5 seconds in and plays.
    // At 112 the sound would be over, so it plays only if it loops and is stopped otherwise.
    const double elapsed = INow() - fVirtualStartTime;
    if (elapsed >= 0.0 && elapsed <= GetLength())
        Play();
    else if (fProperties & kPropLooping)
        Play();
    else
        Stop();
}

void voSound::SynchedPlay(uint32_t byteOffset) {
    if (fFading)
        IStopFade(false, true);
    if (fLoading)
        return;
    if (!fActive) {
        fPlayOnReactivate = true;
        return;
    }
    fPlaying = true;
    fPlayOnReactivate = false;
    if (fSoftVolume == 0.f)
        return;
    if (IsWithinRange(ListenerPos())) {
        // The start position has to be in place before Play starts the device.
        SetStartPos(byteOffset);
        Play();
    }
}

void voSound::Stop() {
    fPlaying = false;
    fPlayOnReactivate = false;
    // Tells Update to release the data if a load still in progress finishes after this stop.
    fFreeData = true;
    // With a fade-out the device is stopped later, when the fade ends. During an audio restart it
    // is stopped at once.
    if (fFadeOutParams.fLengthInSecs > 0.f && !vogAudioSys::IsRestarting()) {
        IStartFade(&fFadeOutParams);
    } else {
        if (fFading)
            IStopFade(false, true);
        fCurrVolume = 0.f;
        ISetActualVolume(0.f);
        IActuallyStop();
    }
    // Cancels a start that was waiting for data.
    fPlayWhenLoaded = false;
}

void voSound::FastForwardPlay() {
    // Fast-forwarding starts looping sounds alone, since a one-shot would be over by then.
    if (fProperties & kPropLooping)
        Play();
}

void voSound::FastForwardToggle() {
    if (fPlaying)
        Stop();
    else
        FastForwardPlay();
}

void voSound::SetTime(double seconds) {
    // Moves the virtual start into the past to match: at time 50, setting 8 seconds gives a start
    // of 42. The device is moved only if the sound is loaded there.
    fVirtualStartTime = INow() - seconds;
    if (IActuallyLoaded())
        ISetActualTime(seconds);
}

void voSound::IActuallyStop() {
    // Buffers are kept for sounds that opt out of on-demand loading or are loaded only on call.
    if (fLoadOnDemandFlag && !(fProperties & (kPropDisableLOD | kPropLoadOnlyOnCall)))
        IFreeBuffers();
}

// ---- Activation and registration ----

void voSound::Activate(bool forcePlay) {
    // Must come before ISynchedPlay, which for an inactive sound merely notes the wish and
    // returns.
    fActive = true;
    if (forcePlay || fPlayOnReactivate) {
        ISynchedPlay(INow());
        fPlayOnReactivate = false;
    }
    RegisterOnAudioSys();
    SetMuted(vogAudioSys::IsMuted());
}

void voSound::DeActivate() {
    if (fRegistered)
        UnregisterOnAudioSys();
    if (fActive) {
        if (fPlaying) {
            Stop();
            // Set after Stop, which clears it, so that Activate resumes the sound.
            fPlayOnReactivate = true;
        } else {
            fPlayOnReactivate = false;
        }
    }
    fActive = false;
}

void voSound::RegisterOnAudioSys() {
    if (fRegistered)
        return;
    if (voAudioSystem* sys = vogAudioSys::Sys()) {
        sys->RegisterSoftSound(GetKey());
        fCurrDebugPlateSound = nullptr;
        HideDebugPlate();
    }
    fRegistered = true;
}

void voSound::UnregisterOnAudioSys() {
    if (voAudioSystem* sys = vogAudioSys::Sys())
        sys->UnregisterSoftSound(GetKey());
    fRegistered = false;
}

// ---- Loading ----

bool voSound::ILoadDataBuffer() {
    if (fDataBufferLoaded)
        return true;
    // Takes a reference on the buffer object. fDataBufferLoaded records that it is held, so that
    // it is given back exactly once.
    crKeyedObject* object = fDataBufferKey ? fDataBufferKey->RefObject() : nullptr;
    if (voSoundBuffer* buffer = voSoundBuffer::ConvertNoRef(object)) {
        fDataBuffer = buffer;
        SetLength(buffer->GetDataLengthInSecs());
        fDataBufferLoaded = true;
        return true;
    }
    // An object of the wrong kind was still referenced, so that reference is returned before
    // failing.
    if (object)
        fDataBufferKey->UnRefObject();
    fDataBuffer = nullptr;
    voStatusLog::AddLineSF("audio.log", "Unable to load sound buffer: {}", GetKeyName());
    return false;
}

void voSound::IUnloadDataBuffer() {
    // A buffer that came by message was not referenced through ILoadDataBuffer. The flag is then
    // false and nothing is released.
    if (!fDataBufferLoaded)
        return;
    fDataBuffer = nullptr;
    fDataBufferLoaded = false;
    if (fDataBufferKey)
        fDataBufferKey->UnRefObject();
}

voSound::ELoadReturnVal voSound::IPreLoadBuffer(bool playWhenLoaded, bool) {
    // Checks whether a load can run, then asks the buffer for its data. Update calls this again
    // while the answer is kPending, so it also serves as the poll.
    if (!ILoadDataBuffer() || !fDataBuffer || !fDataBuffer->IsValid() || !gLoaderThread.IsRunning())
        return kError;
    const auto type = fDataBuffer->HasFlag(voSoundBuffer::kStreamCompressed)
                          ? voAudioFileReader::kStreamNative
                          : voAudioFileReader::kStreamWAV;
    const auto result = ELoadReturnVal(fDataBuffer->AsyncLoad(type, 0));
    if (result == kPending) {
        fPlayWhenLoaded = playWhenLoaded;
        // Blocks Play and its variants until Update sees the load end.
        fLoading = true;
    }
    return result;
}

void voSound::Update() {
    if (!fLoading)
        return;
    switch (IPreLoadBuffer(fPlayWhenLoaded, false)) {
    case kError:
        fLoading = false;
        fPlayWhenLoaded = false;
        break;
    case kPending:
        break;
    case kSuccess:
        // Cleared before Play and FreeSoundData, because both do nothing while a load is in
        // progress.
        fLoading = false;
        if (fPlayWhenLoaded)
            Play();
        fPlayWhenLoaded = false;
        if (fFreeData) {
            fFreeData = false;
            FreeSoundData();
        }
        break;
    }
}

double voSound::GetLength() {
    // Length is known only once the buffer is found, so a zero length triggers the lookup. It
    // stays 0 if that fails.
    if (fLength == 0.0)
        ILoadDataBuffer();
    return fLength;
}

void voSound::ForceLoad() {
    if (fProperties & kPropLoadOnlyOnCall)
        LoadSound((fProperties & kPropIs3DSound) != 0);
}

void voSound::ForceUnload() {
    if (fProperties & kPropLoadOnlyOnCall) {
        Stop();
        // Freed explicitly, because IActuallyStop skips sounds that are loaded only on call.
        IFreeBuffers();
    }
}

void voSound::FreeSoundData() {
    // Data is not unloaded while the loader may still be working on it.
    if (fDataBuffer && !fLoading)
        fDataBuffer->UnLoad();
}

void voSound::ISetSoftOcclusionRegion(voSoftVolume* region) {
    if (region == fSoftOcclusionRegion)
        return;
    // Listener messages are needed only while a region exists, so the subscription changes when
    // one appears or goes. Swapping one region for another leaves it alone.
    if (GetKey()) {
        if (region && !fSoftOcclusionRegion)
            vogDispatch::Dispatch()->RegisterForExactType(voListenerMsg::Index(), GetKey());
        else if (!region && fSoftOcclusionRegion)
            vogDispatch::Dispatch()->UnRegisterForExactType(voListenerMsg::Index(), GetKey());
    }
    fSoftOcclusionRegion = region;
}

// ---- Messages ----

bool voSound::MsgReceive(voMessage* msg) {
    if (voTimeMsg* time = voTimeMsg::ConvertNoRef(msg)) {
        IAdvanceFade(time->DelSeconds());
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = ref->GetContext();
        const bool adding =
            context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace);
        // Null for a removal, so the cases below handle "gone" and "wrong kind" with the same
        // test.
        crKeyedObject* object = adding ? ref->GetRef() : nullptr;
        switch (ref->GetType()) {
        case kRefSoftVolume: {
            voSoftVolume* region = voSoftVolume::ConvertNoRef(object);
            if (region && !fSoftRegion)
                RegisterOnAudioSys();
            else if (!region && fSoftRegion && fRegistered)
                UnregisterOnAudioSys();
            fSoftRegion = region;
            // Silent until the strength is worked out again, which keeps Play from starting the
            // sound at a stale volume.
            fSoftVolume = 0.f;
            return true;
        }
        case kRefSoftOcclusionRegion:
            ISetSoftOcclusionRegion(voSoftVolume::ConvertNoRef(object));
            return true;
        case kRefDataBuffer: {
            if (!ref->GetRef())
                return true;
            voSoundBuffer* buffer = voSoundBuffer::ConvertNoRef(ref->GetRef());
            if (adding && buffer) {
                // The old buffer is released before the key is replaced, because the release goes
                // through fDataBufferKey.
                if (fDataBuffer && fDataBuffer != buffer)
                    IUnloadDataBuffer();
                fDataBufferKey = buffer->GetKey();
                fDataBuffer = buffer;
                SetLength(buffer->GetDataLengthInSecs());
            } else if (!adding) {
                IUnloadDataBuffer();
                fDataBuffer = nullptr;
                fDataBufferKey = voKey();
            }
            return true;
        }
        case kRefParentSceneObject:
            fOwningSceneObject = voSceneObject::ConvertNoRef(object);
            return true;
        default:
            break;
        }
    }
    if (voSoundMsg* sound = voSoundMsg::ConvertNoRef(msg)) {
        // Callbacks are this client's own: none from the network.
        if (voIsReadFromNetwork(msg)) {
            voLogRefusedFromOtherClient(msg);
            return true;
        }
        if (sound->Cmd(voSoundMsg::kAddCallbacks)) {
            AddCallbacks(sound);
            return true;
        }
        if (sound->Cmd(voSoundMsg::kRemoveCallbacks)) {
            RemoveCallbacks(sound);
            return true;
        }
        return false;
    }
    if (voListenerMsg* listener = voListenerMsg::ConvertNoRef(msg)) {
        if (fSoftOcclusionRegion) {
            // Full strength means no occlusion: 0.75 in the region gives a soft value of 0.25, and
            // 0 gives 1, the end settings.
            fEAXSettings.SetOcclusionSoftValue(1.f - fSoftOcclusionRegion->GetListenerStrength());
            IRefreshEAXSettings(false);
            return true;
        }
        (void)listener;
    }
    return voSynchedObject::MsgReceive(msg);
}

// ---- Debugging ----

void voSound::HideDebugPlate() {
    if (fDebugPlate)
        fDebugPlate->SetVisible(false);
}

void voSound::IUpdateDebugPlate() {
    // The graph is shared by all sounds, so only the chosen one may feed it.
    if (fCurrDebugPlateSound != this)
        return;
    if (!fDebugPlate) {
        voPlateManager* plates = voPlateManager::Instance();
        if (!plates)
            return; // no pipeline draws plates
        // The plate nulls fDebugPlate when the manager deletes it.
        plates->CreateGraphPlate(&fDebugPlate, 128, 128);
        if (!fDebugPlate)
            return;
        fDebugPlate->SetSize(0.5f, 0.25f);
        fDebugPlate->SetPosition(-0.5f, 0.f);
        fDebugPlate->SetLabelText({"Desired", "Curr", "Soft", "Dist"});
    }
    fDebugPlate->SetTitle(GetKeyName());
    fDebugPlate->SetVisible(true);
    // Volumes are plotted as whole percentages: 0.756 becomes 75.
    fDebugPlate->AddData(int32_t(100.f * fDesiredVol), int32_t(100.f * fCurrVolume),
                         int32_t(100.f * fSoftVolume), int32_t(100.f * fDistAttenuation));
}

voDrawableSpans* voSound::CreateProxy(const crMatrix44& localToWorld, crGMaterial* material,
                                      std::vector<uint32_t>& idx, voDrawableSpans* addTo) {
    // The shape makers are function slots that may be empty; without both, the caller's drawable
    // comes back unchanged.
    if (!fProxyShapes.fSphere || !fProxyShapes.fCone)
        return addTo;
    const crColorRGBA inner(1.f, 0.5f, 0.5f, 1.f);
    const crColorRGBA outer(0.25f, 0.25f, 0.5f, 1.f);
    // A full circle has no cone to draw, so two spheres show the minimum and maximum distances.
    // The result of the first is passed to the second so that both join one drawable.
    if (fOuterCone > 359) {
        voDrawableSpans* draw = fProxyShapes.fSphere(crPoint3(), float(GetMin()), material,
                                                     localToWorld, true, &inner, &idx, addTo);
        return fProxyShapes.fSphere(crPoint3(), float(GetMax()), material, localToWorld, true,
                                    &outer, &idx, draw);
    }
    // A cone from the origin along -z (+z past 179 degrees), as wide as the
    // angle at its length.
    auto cone = [&](float length, int32_t angle, const crColorRGBA& color, voDrawableSpans* to) {
        // Half the angle gives the radius: at 90 degrees and length 10 it is tan 45 times 10, or
        // 10.
        const float radius =
            std::tan(float(angle) * 0.5f * std::numbers::pi_v<float> / 180.f) * length;
        const crVector3 dir(0.f, 0.f, angle > 179 ? length : -length);
        return fProxyShapes.fCone(crPoint3(), dir, radius, material, localToWorld, true, &color,
                                  &idx, to);
    };
    voDrawableSpans* draw = cone(float(GetMax()), fInnerCone, inner, addTo);
    return cone(float(GetMin()), fOuterCone, outer, draw);
}
