// voSeekPointMod: names a scene object of an age as a point that avatars can
// be sent to.
//
// A passive marker: seek and one-shot messages carry the scene object's own
// key, so the modifier registers nowhere, does no per-frame work and acts on
// no message of its own. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnModifier/voModifier.h"

class voSeekPointMod : public voMultiModifier {
    VO_CREATABLE(voSeekPointMod, voMultiModifier)
public:
    voSeekPointMod() = default;
    explicit voSeekPointMod(const ST::string& name) : fName(name) {}

    const ST::string& GetName() const { return fName; }
    void SetName(const ST::string& name) { fName = name; }

    // Every message goes to the modifier base.
    bool MsgReceive(voMessage* msg) override { return voMultiModifier::MsgReceive(msg); }
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    // Only lists the object.
    void AddTarget(voSceneObject* so) override { voMultiModifier::AddTarget(so); }

    // Record: the multi-modifier record, then the name as a u32 byte count
    // and that many bytes of UTF-8, without a terminator. A count of zero,
    // or of 0x80000000 and more, reads nothing and leaves the name as it
    // was; bytes that are not UTF-8 make Read throw the string library's
    // error, which the page loader turns into a refused record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    ST::string fName;
};
