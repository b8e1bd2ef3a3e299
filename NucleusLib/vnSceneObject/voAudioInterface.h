// voAudioInterface: ties a scene object to the audible that holds its
// sounds.
//
// It passes the owner's key, scene node, property bits and transforms to the
// audible, turns sound messages into audible calls, and follows the audio
// system: while it has an owner it is registered for audio-system messages,
// and a sound plays only after the audio system has activated the interface
// (kActivate, broadcast when the audio system starts, or the answer to the
// ping the interface sends when its audible arrives). The audible is
// initialised once per interface. It is a plain pointer filled by a
// reference message; its lifetime is that of its key.
//
// Main thread only.
#pragma once

#include "vnSceneObject/voObjInterface.h"

#include <cstddef>

class voAudible;
class voAudioSysMsg;
class voSound;
class voSoundMsg;

class voAudioInterface : public voObjInterface {
    VO_CREATABLE(voAudioInterface, voObjInterface)
public:
    enum voAudioProperties { kNumProps = 1 };

    voAudioInterface() = default;
    // Drops the audio-system registration.
    ~voAudioInterface() override;

    voAudible* GetAudible() const { return fAudible; }
    // The audible's sound, or null without an audible.
    voSound* GetSound(size_t index) const;
    bool IsRegisteredForAudioSys() const { return fRegisteredForASysMsg; }
    bool IsAudibleInited() const { return fAudibleInited; }

    // Object interface
    void ISetOwner(voSceneObject* owner) override;
    void ISetSceneNode(const voKey& node) override;
    void SetProperty(int prop, bool on) override;
    int32_t GetNumProperties() const override { return kNumProps; }
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    void ReleaseData() override;

    // Audible references, sound commands, audio-system commands, enable and
    // proxy-draw messages; the rest goes to the object interface. A sound
    // message without an audible is not handled.
    bool MsgReceive(voMessage* msg) override;

    // Record: the object-interface record, the audible's key reference.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void IRunSoundCommands(voSoundMsg* msg);
    // True when it was handled.
    bool IHandleAudioSys(voAudioSysMsg* msg);
    void IUnregisterAudioSys();

    voAudible* fAudible = nullptr;      // not counted
    bool fRegisteredForASysMsg = false; // the key is registered for audio-system messages
    bool fAudibleInited = false;        // the audible has had its Init
};
