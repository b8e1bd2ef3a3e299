/*
 * Passes calls made on one audible to the sounds in its slots, commands mostly through IForSounds
 * and queries about one sound through ISound. Read asks for the sounds' references with the slot
 * number in each message, and MsgReceive fills or empties that slot when the message comes.
 * SetSceneObject and SetSceneNode keep the two bindings and send or release the references that go
 * with them. Since sounds come and go one by one, a command reaches just those present at that
 * moment, and every walk over the list must expect null slots.
 */
#include "voAudible/voWinAudible.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudible/voWinAudibleProxy.h"
#include "voAudio/voSound.h"
#include "voAudio/voWin32StreamingSound.h"
#include "voAudio/vogAudioSys.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voModifier/voSoundSDLModifier.h"
#include "voStatusLog/voStatusLog.h"

#include <cstring>

voWinAudible::voWinAudible() : fProxyGen(std::make_unique<voWinAudibleProxy>()) {
    fProxyGen->Init(this);
    // Its sounds' proxies are built here, of shapes that the sounds cannot
    // reach themselves.
    voSound::SetProxyShapes({&voDrawableGenerator::GenerateSphericalDrawable,
                             &voDrawableGenerator::GenerateConicalDrawable});
}

voWinAudible::~voWinAudible() {
    IReleaseSDLMod();
    // The sounds belong to their keys: the audible's references to them go
    // with its key.
    fProxyGen.reset();
}

void voWinAudible::IReleaseSDLMod() {
    if (!fSDLMod)
        return;
    // The glue's target is the object it sits on, while that object lives
    // (a scene object that goes takes its modifiers' targets away first).
    if (voSceneObject* so = fSDLMod->GetTarget())
        so->RemoveModifier(fSDLMod);
    // Drops the reference that came with new in SetSceneObject. It comes after RemoveModifier
    // because that call still needs the pointer.
    fSDLMod->UnRef();
    // Cleared so that a second call finds nothing to do; SetSceneObject may call this twice in a
    // row.
    fSDLMod = nullptr;
}

// Here -1 does not mean every sound: it gives null like any other negative index. A query such as
// GetMin with its default index therefore answers 0.
voSound* voWinAudible::ISound(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= fSoundObjs.size())
        return nullptr;
    return fSoundObjs[static_cast<size_t>(index)];
}

voSound* voWinAudible::GetSound(size_t index) const {
    return index < fSoundObjs.size() ? fSoundObjs[index] : nullptr;
}

// ---- Properties and placement ----

voAudible& voWinAudible::SetProperty(int prop, bool on) {
    (void)prop;
    (void)on;
    return *this;
}

bool voWinAudible::GetProperty(int prop) const {
    (void)prop;
    return false;
}

voAudible& voWinAudible::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l, int index) {
    // Kept even when the index names a single sound, because CreateProxy places all the ranges by
    // this one matrix.
    fLocalToWorld = l2w;
    // The translation is the last column, indexed as row then column: a first row of 1, 0, 0, 5
    // gives x = 5.
    const crPoint3 pos(l2w.fMap[0][3], l2w.fMap[1][3], l2w.fMap[2][3]);
    IForSounds(index, [&](voSound* sound) {
        sound->SetPosition(pos);
        // The cone points along the object's -Z axis.
        sound->SetConeOrientation(-l2w.fMap[0][2], -l2w.fMap[1][2], -l2w.fMap[2][2]);
    });
    if (fProxyGen)
        fProxyGen->SetTransform(l2w, w2l);
    return *this;
}

// ---- Owner and scene node ----

void voWinAudible::SetSceneObject(const voKey& obj) {
    // The old owner must lose the glue even when the new key is null or its object is not loaded,
    // in which case the block below does not run.
    if (fSDLMod && obj != fSceneObj)
        IReleaseSDLMod();
    const voKey old = fSceneObj;
    fSceneObj = obj;
    // Only a loaded object can be given a modifier. The key is stored and passed to the sounds
    // either way.
    crKeyedObject* loaded = obj ? obj->ObjectIsLoaded() : nullptr;
    if (voSceneObject* so = loaded ? voSceneObject::ConvertNoRef(loaded) : nullptr) {
        // One glue an object, however often the audible is bound to it.
        IReleaseSDLMod();
        fSDLMod = new voSoundSDLModifier;
        so->AddModifier(fSDLMod);
    }
    for (voSound* sound : fSoundObjs) {
        if (!sound || !sound->GetKey())
            continue;
        if (obj) {
            // The message is addressed to the sound, not to this audible, so each sound learns its
            // parent scene object directly.
            auto* msg = new voGenRefMsg(sound->GetKey(), voRefMsg::kOnReplace, 0,
                                        voSound::kRefParentSceneObject);
            crgResMgr::SendRef(obj, msg, voRefFlags::kPassiveRef);
        } else if (old) {
            // With no new owner there is no reference to put in place of the old one, so each
            // sound lets the old owner go explicitly.
            sound->GetKey()->Release(old);
        }
    }
}

// Sounds are activated on the step from no node to a node and deactivated on the step back to
// none. A move from one node to another does neither; it only changes which node refers to the
// audible.
void voWinAudible::SetSceneNode(const voKey& node) {
    if (node == fSceneNode)
        return;
    if (!fSceneNode)
        Activate();
    if (node && GetKey()) {
        auto* msg = new voNodeRefMsg(node, voRefMsg::kOnRequest, -1, voNodeRefMsg::kAudible);
        crgResMgr::SendRef(GetKey(), msg, voRefFlags::kPassiveRef);
    }
    const voKey old = fSceneNode;
    // Stored before the old node lets go, so that code reached from the release already reads the
    // new node.
    fSceneNode = node;
    if (old && GetKey())
        old->Release(GetKey());
    if (!node)
        DeActivate();
}

// ---- Playback ----

void voWinAudible::Play(int index) {
    IForSounds(index, [](voSound* s) { s->Play(); });
}

// Starts the addressed sound at the position of the first playing one in slot order, so that the
// two run in step; if none is playing, nothing starts. The position is a byte offset, so it marks
// the same moment only in sounds of the same format.
void voWinAudible::SynchedPlay(int index) {
    voSound* playing = nullptr;
    for (voSound* sound : fSoundObjs) {
        if (sound && sound->IsPlaying()) {
            playing = sound;
            break;
        }
    }
    if (!playing)
        return;
    if (voSound* sound = ISound(index))
        sound->SynchedPlay(playing->GetByteOffset());
}

void voWinAudible::Stop(int index) {
    IForSounds(index, [](voSound* s) { s->Stop(); });
}

void voWinAudible::FastForwardPlay(int index) {
    IForSounds(index, [](voSound* s) { s->FastForwardPlay(); });
}

void voWinAudible::FastForwardToggle(int index) {
    IForSounds(index, [](voSound* s) { s->FastForwardToggle(); });
}

// ---- Distances and motion ----

void voWinAudible::SetMin(float minDist, int index) {
    // Sounds take whole distances and the cast cuts off the fraction: 7.9 is passed on as 7.
    IForSounds(index, [=](voSound* s) { s->SetMin(static_cast<int32_t>(minDist)); });
}

void voWinAudible::SetMax(float maxDist, int index) {
    IForSounds(index, [=](voSound* s) { s->SetMax(static_cast<int32_t>(maxDist)); });
}

float voWinAudible::GetMin(int index) const {
    const voSound* sound = ISound(index);
    return sound ? static_cast<float>(sound->GetMin()) : 0.f;
}

float voWinAudible::GetMax(int index) const {
    const voSound* sound = ISound(index);
    return sound ? static_cast<float>(sound->GetMax()) : 0.f;
}

void voWinAudible::SetVelocity(const crVector3& vel, int index) {
    IForSounds(index, [&](voSound* s) { s->SetVelocity(vel); });
}

crVector3 voWinAudible::GetVelocity(int index) const {
    const voSound* sound = ISound(index);
    return sound ? sound->GetVelocity() : crVector3(0.f, 0.f, 0.f);
}

crPoint3 voWinAudible::GetPosition(int index) {
    const voSound* sound = ISound(index);
    return sound ? sound->GetPosition() : crPoint3(0.f, 0.f, 0.f);
}

// ---- State ----

void voWinAudible::SetLooping(bool loop, int index) {
    IForSounds(index, [=](voSound* s) { s->SetProperty(voSound::kPropLooping, loop); });
}

bool voWinAudible::IsPlaying(int index) {
    // For -1 the question is whether at least one sound plays. IForSounds cannot stop early or
    // give a result, hence the separate loop.
    if (index == -1) {
        for (voSound* sound : fSoundObjs)
            if (sound && sound->IsPlaying())
                return true;
        return false;
    }
    const voSound* sound = ISound(index);
    return sound && sound->IsPlaying();
}

void voWinAudible::SetTime(double seconds, int index) {
    IForSounds(index, [=](voSound* s) { s->SetTime(seconds); });
}

void voWinAudible::Activate() {
    IForSounds(-1, [](voSound* s) { s->Activate(false); });
}

void voWinAudible::DeActivate() {
    IForSounds(-1, [](voSound* s) { s->DeActivate(); });
}

// ---- Callbacks and status ----

void voWinAudible::RemoveCallbacks(voSoundMsg* msg) {
    // Any negative index stands for all sounds here, not just -1. The call below passes a literal
    // -1 because IForSounds would ignore, say, -2.
    if (!msg || (msg->fIndex >= 0 && static_cast<size_t>(msg->fIndex) >= fSoundObjs.size()))
        return;
    if (msg->fIndex >= 0) {
        if (voSound* sound = ISound(msg->fIndex))
            sound->RemoveCallbacks(msg);
        return;
    }
    IForSounds(-1, [msg](voSound* s) { s->RemoveCallbacks(msg); });
}

void voWinAudible::AddCallbacks(voSoundMsg* msg) {
    if (!msg || (msg->fIndex >= 0 && static_cast<size_t>(msg->fIndex) >= fSoundObjs.size()))
        return;
    for (size_t i = 0; i < msg->GetNumCallbacks(); ++i) {
        if (voEventCallbackMsg* cb = msg->GetEventCallback(i)) {
            // Stamped before the sounds take the callbacks, so that each one already names this
            // audible as its sender. For a message to all sounds the stamp is the message's
            // negative index, not the slot of a sound.
            cb->SetIndex(static_cast<int16_t>(msg->fIndex));
            cb->SetSender(GetKey());
        }
    }
    if (msg->fIndex < 0) {
        IForSounds(-1, [msg](voSound* s) { s->AddCallbacks(msg); });
    } else if (voSound* sound = ISound(msg->fIndex)) {
        sound->AddCallbacks(msg);
    }
}

void voWinAudible::GetStatus(voSoundMsg* msg) {
    if (!msg)
        return;
    auto reply = [msg](voSound* sound, int32_t slot) {
        if (voSoundMsg* status = sound->GetStatus(msg)) {
            // The slot is written into each reply so that the receiver can tell the answers apart:
            // a request with -1, with slots 0 and 2 filled, can bring replies marked 0 and 2.
            status->fIndex = slot;
            status->Send();
        }
    };
    if (msg->fIndex == -1) {
        for (size_t i = 0; i < fSoundObjs.size(); ++i)
            if (fSoundObjs[i])
                reply(fSoundObjs[i], static_cast<int32_t>(i));
    } else if (voSound* sound = ISound(msg->fIndex)) {
        reply(sound, msg->fIndex);
    }
}

// The name must match exactly, and the lowest slot wins among equal names. Callers must test for
// -1 before using the result, since most commands would take it as every sound.
int voWinAudible::GetSoundIndex(const char* name) const {
    if (!name)
        return -1;
    for (size_t i = 0; i < fSoundObjs.size(); ++i) {
        const voSound* sound = fSoundObjs[i];
        if (sound && sound->GetKey() && sound->GetKey()->GetName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Volume, file names and fades ----

void voWinAudible::SetVolume(float volume, int index) {
    IForSounds(index, [=](voSound* s) { s->SetVolume(volume); });
}

void voWinAudible::SetMuted(bool muted, int index) {
    IForSounds(index, [=](voSound* s) { s->SetMuted(muted); });
}

void voWinAudible::ToggleMuted(int index) {
    // Each sound flips its own state, so in a mixed list the muted and the audible ones change
    // places.
    IForSounds(index, [](voSound* s) { s->SetMuted(!s->IsMuted()); });
}

void voWinAudible::SetFilename(int index, const char* filename, bool isCompressed) {
    // A file name goes to one slot; -1 finds no sound here and changes nothing.
    voSound* sound = ISound(index);
    if (!sound)
        return;
    if (auto* stream = voWin32StreamingSound::ConvertNoRef(sound)) {
        stream->SetFilename(filename, isCompressed);
        return;
    }
    voStatusLog::AddLineS("audio.log", ST::format("Cannot set filename of non-streaming sound. {}",
                                                  sound->GetKeyName()));
}

void voWinAudible::SetFadeIn(int type, float length, int index) {
    // The type is narrowed to one byte, so only 0 to 255 pass unchanged.
    IForSounds(index, [=](voSound* s) { s->SetFadeInEffect(static_cast<uint8_t>(type), length); });
}

void voWinAudible::SetFadeOut(int type, float length, int index) {
    IForSounds(index, [=](voSound* s) { s->SetFadeOutEffect(static_cast<uint8_t>(type), length); });
}

voDrawableSpans* voWinAudible::CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                           voDrawableSpans* addTo) {
    voDrawableSpans* draw = addTo;
    // Each result is handed to the next sound, which gathers all ranges in one drawable. With no
    // sounds present addTo comes back as it was, null included.
    for (voSound* sound : fSoundObjs)
        if (sound)
            draw = sound->CreateProxy(fLocalToWorld, mat, idx, draw);
    return draw;
}

// ---- Messages ----

bool voWinAudible::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // A reference to something other than a sound is not handled here and falls through to the
        // base class.
        if (voSound* sound = voSound::ConvertNoRef(ref->GetRef())) {
            const int32_t which = ref->GetWhich();
            if (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
                if (which < 0)
                    return true;
                // Sounds may arrive in any order: if slot 2 comes first to an empty list, the list
                // grows to three and slots 0 and 1 stay null until theirs arrive.
                if (static_cast<size_t>(which) >= fSoundObjs.size())
                    fSoundObjs.resize(static_cast<size_t>(which) + 1, nullptr);
                fSoundObjs[static_cast<size_t>(which)] = sound;
                // An earlier Activate could not reach a sound that was not in the list yet, so it
                // is activated on arrival.
                if (vogAudioSys::IsInitialized())
                    sound->Activate(false);
            } else if (ref->GetContext() & (voRefMsg::kOnRemove | voRefMsg::kOnDestroy)) {
                // The slot is emptied, not erased, because erasing would shift the index of every
                // later sound. The pointer is not counted, so it must not outlast the reference.
                if (which >= 0 && static_cast<size_t>(which) < fSoundObjs.size())
                    fSoundObjs[static_cast<size_t>(which)] = nullptr;
            }
            return true;
        }
    }

    // No return here: the base class gets this message too.
    if (voAudioSysMsg* sys = voAudioSysMsg::ConvertNoRef(msg)) {
        if (sys->GetAudFlag() == voAudioSysMsg::kChannelVolChanged)
            IForSounds(-1, [](voSound* s) { s->RefreshVolume(); });
    }

    if (voProxyDrawMsg::ConvertNoRef(msg)) {
        if (fProxyGen)
            fProxyGen->MsgReceive(msg);
        return true;
    }

    return voAudible::MsgReceive(msg);
}

// ---- Record ----

void voWinAudible::Read(crStream* stream, crResMgr* mgr) {
    voAudible::Read(stream, mgr);
    // Each key takes at least one byte: a count beyond the bytes left is a
    // damaged record, refused before any slot is asked for.
    crCheckedReader in(stream);
    uint32_t n = 0;
    if (!in.LE32(&n) || !in.Fits(n, 1)) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("sound count {} past the record", n));
        // The node key is left unread as well, since its place in the stream depends on the count.
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // The slot number travels in the message, so MsgReceive can restore the recorded order
        // whatever order the sounds load in.
        auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(i), 0);
        mgr->ReadKeyNotifyMe(stream, msg, voRefFlags::kActiveRef);
    }
    // The audible learns its node from the audio interface; the record's key
    // only asks the node to take the audible.
    const voKey node = mgr->ReadKey(stream);
    if (node && GetKey()) {
        auto* msg = new voNodeRefMsg(node, voRefMsg::kOnCreate, -1, voNodeRefMsg::kAudible);
        mgr->AddViaNotify(GetKey(), msg, voRefFlags::kPassiveRef);
    }
}

void voWinAudible::Write(crStream* stream, crResMgr* mgr) {
    voAudible::Write(stream, mgr);
    // Empty slots are counted and written in their places. For A, empty, C the count is 3; leaving
    // the gap out would bring C back in slot 1 instead of 2.
    stream->WriteLE32(static_cast<uint32_t>(fSoundObjs.size()));
    for (voSound* sound : fSoundObjs)
        mgr->WriteKey(stream, sound);
    mgr->WriteKey(stream, fSceneNode);
}
