// voOneShotMod: a place in an age where an avatar plays one animation once.
//
// A responder or a script sends the modifier a one-shot message naming an
// avatar; the modifier answers with an avatar one-shot message to that
// avatar, which brings the avatar to the modifier's first target (unless
// the no-seek flag says to play where it stands) and plays the animation
// of the avatar's own prefix. The modifier keeps nothing between messages
// and has no per-frame work.
//
// It registers itself with the avatar manager under the key name of its
// first target when it gets a target, and withdraws every entry when it
// goes, so the manager never hands out a destroyed modifier. Main thread
// only.
#pragma once

#include "CoreLib/stString.h"
#include "vnModifier/voModifier.h"

class voOneShotMod : public voMultiModifier {
    VO_CREATABLE(voOneShotMod, voMultiModifier)
public:
    voOneShotMod() = default;
    ~voOneShotMod() override;
    voOneShotMod(const voOneShotMod&) = delete;
    voOneShotMod& operator=(const voOneShotMod&) = delete;

    // Settings, handed on in each avatar one-shot message.
    const ST::string& GetAnimName() const { return fAnimName; }
    void SetAnimName(const ST::string& name) { fAnimName = name; }
    bool IsDrivable() const { return fDrivable; }
    void SetDrivable(bool drivable) { fDrivable = drivable; }
    bool IsReversable() const { return fReversable; }
    void SetReversable(bool reversable) { fReversable = reversable; }
    float GetSeekDuration() const { return fSeekDuration; }
    void SetSeekDuration(float seconds) { fSeekDuration = seconds; }
    // Stored as 0.0 or 1.0 only.
    float GetSmartSeek() const { return fSmartSeek; }
    void SetSmartSeek(bool smart) { fSmartSeek = smart ? 1.f : 0.f; }
    bool GetNoSeek() const { return fNoSeek; }
    void SetNoSeek(bool noSeek) { fNoSeek = noSeek; }

    // Targets: the first one is the seek point and names the registry entry.
    void AddTarget(voSceneObject* so) override;

    // A one-shot message becomes an avatar one-shot message; it is always
    // taken, also when no avatar could be told.
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Record: the multi-modifier record, the animation name (safe string),
    // f32 seek duration, then one byte each for drivable, reversable,
    // smart seek and no seek.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    ST::string fAnimName;      // without the avatar's animation prefix
    float fSeekDuration = 1.f; // seconds
    float fSmartSeek = 0.f;    // 0.0 plain seek, 1.0 smart seek
    bool fDrivable = false;
    bool fReversable = false;
    bool fNoSeek = false; // play where the avatar stands
};
