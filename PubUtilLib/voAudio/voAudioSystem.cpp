#include "voAudio/voAudioSystem.h"

#include "CoreLib/crSanitizer.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnTimer/crTimer.h"
#include "voAudio/voEAXListenerMod.h"
#include "voAudio/voSound.h"
#include "voAudio/vogAudioSys.h"
#include "voAudioCore/voSoundBuffer.h"
#include "voDispatchBase.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

namespace {

constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kMaxProbedSources = 128;
const crPoint3 kFarAway(-1e30f, -1e30f, -1e30f);

template <typename... Args>
void Log(uint32_t color, const char* fmt, const Args&... args) {
    voStatusLog::AddLineSF("audio.log", color, fmt, args...);
}

// A list of zero-terminated names ended by an empty one.
void AppendNames(const ALCchar* list, std::vector<ST::string>* names) {
    if (!list)
        return;
    while (*list) {
        names->push_back(ST::string(list, ST::substitute_invalid));
        list += std::char_traits<char>::length(list) + 1;
    }
}

bool IsDefaultName(const ST::string& name) {
    return name.empty() || name == vogAudioSys::kDefaultDeviceMagic;
}

} // namespace

int32_t voAudioSystem::fMaxNumSounds = 16;
int32_t voAudioSystem::fNumSoundsSlop = 8;

voAudioSystem::voAudioSystem()
    : fCaptureLevel(std::make_unique<voNullAudioEndpointVolume>()), fCurrListenerPos(kFarAway) {}

voAudioSystem::~voAudioSystem() {
    delete fDebugActiveSoundDisplay;
}

// ---- Device life cycle ----

bool voAudioSystem::Init() {
    vogAudioSys::fRestarting = false;
    Log(kBlue, "ASYS: -- Init --");
    if (!gLoaderThread.IsRunning())
        gLoaderThread.Init();
    fMaxNumSources = 0;
    fCaptureLevel->SetDevice(kCapture,
                             vogAudioSys::GetFriendlyDeviceName(vogAudioSys::fCaptureDeviceName));

    const std::vector<ST::string> devices = GetPlaybackDevices();
    for (const ST::string& device : devices)
        if (device != vogAudioSys::kDefaultDeviceMagic)
            Log(kGreen, "ASYS: Found device {}", device);

    const ST::string chosen = vogAudioSys::fPlaybackDeviceName;
    Log(kBlue, "ASYS: Device '{}' selected", chosen);
    if (!IsDefaultName(chosen)) {
        if (std::find(devices.begin(), devices.end(), chosen) == devices.end())
            Log(kYellow, "ASYS: WARNING! Device not in list.");
        fPlaybackDevice = alcOpenDevice(chosen.c_str());
        if (!fPlaybackDevice)
            Log(kRed, "ASYS: ERROR! alcOpenDevice failed, retrying with default device.");
    }
    if (!fPlaybackDevice) {
        vogAudioSys::fPlaybackDeviceName = vogAudioSys::kDefaultDeviceMagic;
        fPlaybackDevice = alcOpenDevice(nullptr);
        if (!fPlaybackDevice) {
            Log(kRed, "ASYS: ERROR! alcOpenDevice failed on default device.");
            return false;
        }
    }

    Log(kGreen, "ASYS: Device Init Success!");
    alGetError();
    fContext = alcCreateContext(fPlaybackDevice, nullptr);
    alcMakeContextCurrent(fContext);
    if (!fContext || alGetError() != AL_NO_ERROR || alcGetError(fPlaybackDevice) != ALC_NO_ERROR) {
        Log(kRed, "ASYS: ERROR alcMakeContextCurrent failed");
        return false;
    }

    auto text = [](ALenum what) {
        const ALchar* s = alGetString(what);
        return s ? ST::string(s, ST::substitute_invalid) : ST::string();
    };
    Log(kWhite, "OpenAL vendor: {}", text(AL_VENDOR));
    Log(kWhite, "OpenAL version: {}", text(AL_VERSION));
    Log(kWhite, "OpenAL renderer: {}", text(AL_RENDERER));
    Log(kWhite, "OpenAL extensions: {}", text(AL_EXTENSIONS));

    Log(kGreen, "ASYS: Detecting caps...");
    std::vector<ALuint> sources;
    alGetError();
    while (sources.size() < kMaxProbedSources) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            break;
        sources.push_back(source);
    }
    if (!sources.empty())
        alDeleteSources(ALsizei(sources.size()), sources.data());
    alGetError();
    fMaxNumSources = uint32_t(sources.size());
    Log(kWhite, "Max Number of sources: {}", fMaxNumSources);
    SetMaxNumberOfActiveSounds();

    if (vogAudioSys::fEnableEAX) {
        voStatusLog::AddLineS("audio.log", "EAX disabled in this build");
        Log(kRed, "ASYS: EAX support NOT detected. EAX effects disabled.");
    }
    fUsingEAX = false;

    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    fWaitingForShutdown = false;
    vogDispatch::Dispatch()->RegisterForExactType(voAgeLoadedMsg::Index(), GetKey());
    return true;
}

void voAudioSystem::Shutdown() {
    Log(kBlue, "ASYS: -- Shutdown --");
    if (gLoaderThread.IsRunning())
        gLoaderThread.Shutdown();

    delete fDebugActiveSoundDisplay;
    fDebugActiveSoundDisplay = nullptr;

    // Deactivation unregisters a sound (erasing its entry), so each entry is
    // taken out of its list before its sound is told.
    for (auto* list : {&fSoftRegionSounds, &fActiveSofts}) {
        while (!list->empty()) {
            voSoftSound entry = std::move(list->back());
            list->pop_back();
            if (voSound* sound = ISoundOf(entry)) {
                sound->DeActivate();
                sound->SetRegistered(false);
            }
        }
    }
    voSound::HideDebugPlate();
    fCurrDebugSound = voKey();

    std::set<voEAXListenerMod*> regions = std::move(fEAXRegions);
    fEAXRegions.clear();
    for (voEAXListenerMod* region : regions)
        if (GetKey() && region->GetKey())
            GetKey()->Release(region->GetKey());
    voEAXListener::GetInstance().ClearProcessCache();

    if (fCaptureDevice) {
        alcCaptureStop(fCaptureDevice);
        alcCaptureCloseDevice(fCaptureDevice);
        fCaptureDevice = nullptr;
    }

    alcMakeContextCurrent(nullptr);
    if (fContext)
        alcDestroyContext(fContext);
    if (fPlaybackDevice)
        alcCloseDevice(fPlaybackDevice);
    fContext = nullptr;
    fPlaybackDevice = nullptr;
    fUsingEAX = false;
    fCurrListenerPos = kFarAway;

    if (GetKey())
        vogDispatch::Dispatch()->UnRegisterForExactType(voAgeLoadedMsg::Index(), GetKey());
    fWaitingForShutdown = false;

    if (fRestartOnDestruct) {
        fRestartOnDestruct = false;
        vogAudioSys::Activate(true);
    }
}

void voAudioSystem::SetActive(bool active) {
    fActive = active;
    if (active) {
        voAudioSysMsg* msg = new voAudioSysMsg(voAudioSysMsg::kActivate);
        msg->SetBCastFlag(voMessage::kBCastByExactType);
        msg->SetBCastFlag(voMessage::kLocalPropagate);
        msg->Send();
    }
}

bool voAudioSystem::MsgReceive(voMessage* msg) {
    if (voAudioSysMsg* sys = voAudioSysMsg::ConvertNoRef(msg)) {
        switch (sys->GetAudFlag()) {
        case voAudioSysMsg::kPing:
            if (fListenerInit) {
                voAudioSysMsg* reply = new voAudioSysMsg(voAudioSysMsg::kActivate);
                reply->SetBCastFlag(voMessage::kBCastByExactType, false);
                reply->AddReceiver(sys->GetSender());
                reply->Send();
                return true;
            }
            break;
        case voAudioSysMsg::kSetVol:
            return true;
        case voAudioSysMsg::kDestroy:
            if (fWaitingForShutdown)
                Shutdown();
            return true;
        case voAudioSysMsg::kUnmuteAll:
            // A broadcast to every audio interface is not the mute switch.
            if (!sys->HasBCastFlag(voMessage::kBCastByExactType))
                vogAudioSys::SetMuted(false);
            return true;
        default:
            break;
        }
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (auto* region = voEAXListenerMod::ConvertNoRef(ref->GetRef())) {
            const uint8_t context = ref->GetContext();
            if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
                fEAXRegions.insert(region);
                voEAXListener::GetInstance().ClearProcessCache();
            } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                fEAXRegions.erase(region);
                voEAXListener::GetInstance().ClearProcessCache();
            }
            return true;
        }
    }
    if (voRenderMsg::ConvertNoRef(msg)) {
        const double now = crTimer::GetMilliSeconds();
        if (now - fLastUpdateTimeMs > 100.0) {
            IUpdateSoftSounds(fCurrListenerPos);
            fLastUpdateTimeMs = now;
        }
        return true;
    }
    if (voAgeLoadedMsg* age = voAgeLoadedMsg::ConvertNoRef(msg))
        fListenerInit = age->fLoaded;
    return crKeyedObject::MsgReceive(msg);
}

void voAudioSystem::ForgetEAXRegion(voEAXListenerMod* region) {
    if (fEAXRegions.erase(region))
        voEAXListener::GetInstance().ClearProcessCache();
}

// ---- Listener ----

void voAudioSystem::SetListenerPos(const crPoint3& pos) {
    fCurrListenerPos = pos;
    alListener3f(AL_POSITION, pos.fX, pos.fZ, -pos.fY);
}

void voAudioSystem::SetListenerOrientation(const crVector3& view, const crVector3& up) {
    const ALfloat orientation[6] = {view.fX, view.fZ, -view.fY, up.fX, up.fZ, -up.fY};
    alListenerfv(AL_ORIENTATION, orientation);
}

void voAudioSystem::SetListenerVelocity(const crVector3&) {
    // Doppler shifts from the avatar's jumpy velocity sound wrong.
    alListener3f(AL_VELOCITY, 0.f, 0.f, 0.f);
}

// ---- Limits and settings ----

void voAudioSystem::SetMaxNumberOfActiveSounds() {
    const uint32_t n = fMaxNumSources;
    if (n >= 1 && n <= 23) {
        fMaxNumSounds = int32_t(n / 2);
        fNumSoundsSlop = fMaxNumSounds / 2;
    } else {
        fMaxNumSounds = 24;
        fNumSoundsSlop = 12;
    }
    Log(kWhite, "Max Number of Sounds Set to: {}", fMaxNumSounds);
}

void voAudioSystem::SetDistanceModel(int model) {
    static const ALenum kModels[] = {
        AL_NONE,
        AL_INVERSE_DISTANCE,
        AL_INVERSE_DISTANCE_CLAMPED,
        AL_LINEAR_DISTANCE,
        AL_LINEAR_DISTANCE_CLAMPED,
        AL_EXPONENT_DISTANCE,
        AL_EXPONENT_DISTANCE_CLAMPED,
    };
    if (model >= 0 && model < int(std::size(kModels)))
        alDistanceModel(kModels[model]);
}

std::vector<ST::string> voAudioSystem::GetPlaybackDevices() {
    std::vector<ST::string> names{vogAudioSys::kDefaultDeviceMagic};
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT")) {
        AppendNames(alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER), &names);
    } else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT")) {
        Log(kYellow, "ASYS: WARNING! ALC_ENUMERATE_ALL_EXT not available.");
        AppendNames(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), &names);
    } else {
        Log(kRed, "ASYS: Unable to fetch list of playback devices.");
    }
    return names;
}

std::vector<ST::string> voAudioSystem::GetCaptureDevices() {
    std::vector<ST::string> names{vogAudioSys::kDefaultDeviceMagic};
    AppendNames(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), &names);
    return names;
}

// ---- Capture ----

bool voAudioSystem::OpenCaptureDevice() {
    const uint32_t rate = vogAudioSys::fCaptureSampleRate;
    const ALCsizei frames = ALCsizei(rate * 8);
    ST::string& name = vogAudioSys::fCaptureDeviceName;
    if (!IsDefaultName(name)) {
        fCaptureDevice = alcCaptureOpenDevice(name.c_str(), rate, AL_FORMAT_MONO16, frames);
        if (fCaptureDevice)
            return true;
        Log(kRed, "ASYS: ERROR! Failed to open capture device '{}'.", name);
    }
    if (name.empty())
        name = vogAudioSys::kDefaultDeviceMagic;
    if (!fCaptureDevice) {
        name = vogAudioSys::kDefaultDeviceMagic;
        fCaptureDevice = alcCaptureOpenDevice(nullptr, rate, AL_FORMAT_MONO16, frames);
        if (!fCaptureDevice)
            Log(kRed, "ASYS: ERROR! Failed to open default capture device.");
    }
    return fCaptureDevice != nullptr;
}

bool voAudioSystem::BeginCapture() {
    if (!fCaptureDevice && OpenCaptureDevice())
        alcCaptureStart(fCaptureDevice);
    return fCaptureDevice != nullptr;
}

bool voAudioSystem::CaptureSamples(uint32_t count, int16_t* buffer) {
    if (!fCaptureDevice)
        return false;
    // Never ask for more than the device holds: it would hand out stale data.
    if (count > GetCaptureSampleCount())
        return false;
    // The caller's buffer: the library's copy into it is invisible to the
    // thread sanitizer, so the write is announced first. The device's
    // format is mono, 16 bits.
    crSanitizerWriteRange(buffer, size_t(count) * sizeof(int16_t));
    alcCaptureSamples(fCaptureDevice, buffer, ALCsizei(count));
    return true;
}

uint32_t voAudioSystem::GetCaptureSampleCount() const {
    if (!fCaptureDevice)
        return 0;
    ALCint count = 0;
    alcGetIntegerv(fCaptureDevice, ALC_CAPTURE_SAMPLES, 1, &count);
    return count > 0 ? uint32_t(count) : 0;
}

bool voAudioSystem::EndCapture() {
    if (!fCaptureDevice)
        return false;
    alcCaptureStop(fCaptureDevice);
    std::vector<int16_t> discard(GetCaptureSampleCount());
    if (!discard.empty())
        alcCaptureSamples(fCaptureDevice, discard.data(), ALCsizei(discard.size()));
    alcCaptureCloseDevice(fCaptureDevice);
    fCaptureDevice = nullptr;
    return true;
}

void voAudioSystem::RestartCapture() {
    fCaptureLevel->SetDevice(kCapture,
                             vogAudioSys::GetFriendlyDeviceName(vogAudioSys::fCaptureDeviceName));
    if (fCaptureDevice && EndCapture() && OpenCaptureDevice())
        alcCaptureStart(fCaptureDevice);
}

// ---- Registered sounds ----

// Keys are voKeyImp records (the one implementation), so the loaded object
// is read without a virtual call. A key's objects are all of its class, so
// while the key names the very object last resolved, resolving it again
// would give the same sound; only a changed object is converted (a virtual
// call of its own). Inline: an out-of-line call for each sound of the
// ranking steps cost the pass a tenth of its time.
inline voSound* voAudioSystem::ISoundOf(voSoftSound& entry) {
    const auto* key = static_cast<const voKeyImp*>(entry.fSoundKey.GetKeyData());
    crKeyedObject* object = key ? key->voKeyImp::ObjectIsLoaded() : nullptr;
    if (!object)
        entry.fSound = nullptr;
    else if (object != entry.fSound)
        entry.fSound = voSound::ConvertNoRef(object);
    return entry.fSound;
}

voSound* voAudioSystem::ILoadedSound(const voSoftSound& entry) {
    const auto* key = static_cast<const voKeyImp*>(entry.fSoundKey.GetKeyData());
    if (!key || !entry.fSound || key->voKeyImp::ObjectIsLoaded() != entry.fSound)
        return nullptr;
    return entry.fSound;
}

// The pass's steps share what one pass reads of the settings.
struct voAudioSystem::PassSettings {
    uint8_t cutoff;
    bool muteChange;
    bool muted;
};

void voAudioSystem::IUpdateSoftSounds(const crPoint3& listenerPos) {
    const PassSettings pass{vogAudioSys::GetPriorityCutoff(), vogAudioSys::fMutedStateChange,
                            vogAudioSys::IsMuted()};

    IRerankActive(listenerPos, pass);
    if (fListenerInit)
        IRankCandidates(listenerPos, pass);
    ISortByRank();
    vogAudioSys::fMutedStateChange = false;
    IGiveSources();
}

// Re-ranks the ranked sounds; those out of range, above the cutoff or silent
// go back to the candidates, in their order. The kept entries are moved down
// in place rather than erased one by one: when the listener jumps away, all
// of them leave in one pass, and erasing each would cost the square.
void voAudioSystem::IRerankActive(const crPoint3& listenerPos, const PassSettings& pass) {
    size_t kept = 0;
    for (size_t i = 0; i < fActiveSofts.size(); ++i) {
        voSoftSound& entry = fActiveSofts[i];
        voSound* sound = ISoundOf(entry);
        bool ranked = false;
        if (sound) {
            sound->Update();
            float d2 = 0.f;
            if (sound->IsWithinRange(listenerPos, &d2) && sound->GetPriority() <= pass.cutoff) {
                if (pass.muteChange)
                    sound->SetMuted(pass.muted);
                sound->CalcSoftVolume(true, d2);
                const float rank = sound->GetVolumeRank();
                if (rank > 0.f) {
                    entry.fRank = float(10 - sound->GetPriority()) * rank;
                    ranked = true;
                }
            } else if (pass.muteChange) {
                sound->SetMuted(pass.muted);
            }
        }
        if (ranked) {
            if (kept != i)
                fActiveSofts[kept] = std::move(entry);
            ++kept;
            continue;
        }
        fSoftRegionSounds.push_back(std::move(entry));
        if (sound)
            sound->UpdateSoftVolume(false, false);
    }
    fActiveSofts.resize(kept);
}

// Ranks the candidates (those the last step gave back too); a ranked one
// joins the ranked list. Compacted in place like the ranked list.
void voAudioSystem::IRankCandidates(const crPoint3& listenerPos, const PassSettings& pass) {
    size_t kept = 0;
    for (size_t i = 0; i < fSoftRegionSounds.size(); ++i) {
        voSoftSound& entry = fSoftRegionSounds[i];
        voSound* sound = ISoundOf(entry);
        if (sound && sound->GetPriority() <= pass.cutoff) {
            sound->Update();
            if (pass.muteChange)
                sound->SetMuted(pass.muted);
            float d2 = 0.f;
            if (sound->IsWithinRange(listenerPos, &d2)) {
                sound->CalcSoftVolume(true, d2);
                const float rank = sound->GetVolumeRank();
                if (rank > 0.f) {
                    entry.fRank = float(10 - sound->GetPriority()) * rank;
                    fActiveSofts.push_back(std::move(entry));
                    continue;
                }
                if (sound->IsPlaying())
                    sound->UpdateSoftVolume(false, false);
            } else {
                sound->CalcSoftVolume(true, d2);
                sound->fDistAttenuation = 0.f;
            }
        }
        if (kept != i)
            fSoftRegionSounds[kept] = std::move(entry);
        ++kept;
    }
    fSoftRegionSounds.resize(kept);
}

// Best first. The ranks are sorted with their positions, then the entries
// moved into that order once: sorting the entries themselves would move
// each key many times.
void voAudioSystem::ISortByRank() {
    // The list keeps its order from the last pass, and ranks move with the
    // listener but seldom cross: most passes find it in order already.
    const auto better = [](const voSoftSound& a, const voSoftSound& b) {
        return a.fRank > b.fRank;
    };
    if (std::is_sorted(fActiveSofts.begin(), fActiveSofts.end(), better))
        return;
    fRankOrder.clear();
    for (size_t i = 0; i < fActiveSofts.size(); ++i)
        fRankOrder.emplace_back(fActiveSofts[i].fRank, uint32_t(i));
    std::sort(fRankOrder.begin(), fRankOrder.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    fSortedSofts.clear();
    for (const auto& [rank, i] : fRankOrder)
        fSortedSofts.push_back(std::move(fActiveSofts[i]));
    fActiveSofts.swap(fSortedSofts);
    fSortedSofts.clear();
}

// The "Active Sounds" display, made on first use. It keeps only its last
// kActiveSoundLines lines, so lines that would scroll out before the pass
// ends are neither formatted nor added: with many sounds that formatting was
// most of the pass. Every ranked entry has a loaded sound (the ranking steps
// only keep those), so the line count is known before the walk. Gives the
// index of the first line shown.
size_t voAudioSystem::IStartActiveSoundDisplay() {
    if (!fDebugActiveSoundDisplay) {
        fDebugActiveSoundDisplay = voStatusLogMgr::GetInstance().CreateStatusLog(
            kActiveSoundLines, "Active Sounds",
            voStatusLog::kFilledBackground | voStatusLog::kDontWriteFile |
                voStatusLog::kDeleteForMe);
        // Deleted with the audio system, not left to the manager.
        fDebugActiveSoundDisplay->Adopt();
    }
    fDebugActiveSoundDisplay->Clear();
    const size_t legendLines = fDisplayNumBuffers ? 7 : 6;
    const size_t totalLines = legendLines + fActiveSofts.size();
    return totalLines > kActiveSoundLines ? totalLines - kActiveSoundLines : 0;
}

// The colour of a sound's line in the display: what kind of stream it is.
static uint32_t ActiveSoundColor(const voSound& sound) {
    if (sound.IsPropertySet(voSound::kPropIncidental))
        return 0xFF00FFFF;
    if (sound.GetType() == 5)
        return 0xFFFF8800;
    switch (sound.GetStreamType()) {
    case voSound::kStreamFromRAM:
        return 0xFFFFFFFF;
    case voSound::kStreamFromDisk:
        return 0xFFFFFF00;
    case voSound::kStreamCompressed:
        return 0xFFFF0000;
    default:
        return 0xFF00FF00;
    }
}

// The best fMaxNumSounds may hold a source; the slop fades out and the rest
// stop at once. Each gets its line in the display.
void voAudioSystem::IGiveSources() {
    const size_t firstShown = IStartActiveSoundDisplay();
    voStatusLog* display = fDebugActiveSoundDisplay;
    size_t line = 0;
    auto shown = [&]() { return line++ >= firstShown; };
    if (fDisplayNumBuffers && shown())
        display->AddLineF("Num Buffers: {}", 0);
    static const std::pair<uint32_t, const char*> kLegend[] = {{0xFF00FF00, "Not streamed"},
                                                               {0xFFFFFF00, "Disk streamed"},
                                                               {0xFFFFFFFF, "RAM streamed"},
                                                               {0xFFFF0000, "Ogg streamed"},
                                                               {0xFF00FFFF, "Incidentals"}};
    for (const auto& [color, text] : kLegend)
        if (shown())
            display->AddLine(color, text);
    if (shown())
        display->AddLine("--------------------");

    int32_t count = 0;
    for (size_t i = 0; i < fActiveSofts.size(); ++i) {
        const voSoftSound& entry = fActiveSofts[i];
        // Looked up in the ranking steps; skipped should its object have gone
        // since (the key no longer names it).
        voSound* sound = ILoadedSound(entry);
        if (!sound)
            continue;
        const bool best = count < fMaxNumSounds;
        const bool show = shown();
        float ratio = 0.f;
        if (show) {
            const float volume = sound->GetVolume();
            ratio = volume == 0.f ? 0.f : sound->GetVolumeRank() / volume;
        }
        if (best)
            sound->UpdateSoftVolume(true, false);
        else
            sound->UpdateSoftVolume(false, count >= fMaxNumSounds + fNumSoundsSlop);
        ++count;
        if (!show)
            continue;
        if (best)
            display->AddLineF(ActiveSoundColor(*sound), "{} {1.2f} {1.2f} {}", sound->GetPriority(),
                              entry.fRank, ratio, sound->GetKeyName());
        else
            display->AddLineF(0xFF808080, "{} {1.2f} {}", sound->GetPriority(), ratio,
                              sound->GetKeyName());
    }
}

void voAudioSystem::RegisterSoftSound(const voKey& soundKey) {
    fSoftRegionSounds.push_back(voSoftSound{soundKey, 0.f});
    fCurrDebugSound = voKey();
    voSound::HideDebugPlate();
}

void voAudioSystem::UnregisterSoftSound(const voKey& soundKey) {
    for (auto* list : {&fActiveSofts, &fSoftRegionSounds}) {
        auto it = std::find_if(list->begin(), list->end(),
                               [&](const voSoftSound& s) { return s.fSoundKey == soundKey; });
        if (it != list->end()) {
            list->erase(it);
            return;
        }
    }
    fCurrDebugSound = voKey();
    voSound::HideDebugPlate();
}
