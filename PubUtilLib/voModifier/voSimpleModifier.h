// voSimpleModifier: the base of modifiers driven by one animation time
// converter of their own.
//
// The modifier owns its converter by value. It starts and stops it on
// animation commands, evaluates it every frame while it runs, and hands each
// new animation time to the subclass through IApplyDynamic. It runs while
// the converter is not stopped and a target is set: it registers for
// evaluation messages when it begins with a target and unregisters when it
// ends with one. The target is a plain pointer (the scene object tells the
// modifier when it goes). Abstract: the factory makes none.
//
// Main thread only.
#pragma once

#include "vnModifier/voModifier.h"
#include "voInterp/voAnimTimeConvert.h"

class voAnimCmdMsg;

class voSimpleModifier : public voModifier {
    VO_CREATABLE(voSimpleModifier, voModifier)
public:
    voSimpleModifier();
    ~voSimpleModifier() override;

    // Targets: one slot, counted only while filled.
    size_t GetNumTargets() const override { return fTarget ? 1 : 0; }
    voSceneObject* GetTarget(size_t index) const override {
        (void)index;
        return fTarget;
    }
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;

    // Messages: reference messages add or remove the target, animation
    // commands go to the converter, the rest to the modifier base.
    bool MsgReceive(voMessage* msg) override;
    // Converts secs to animation time and applies it when it changed.
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Play control
    virtual bool IHandleCmd(voAnimCmdMsg* msg);
    virtual void IBegin();
    virtual void IEnd();
    virtual voAnimTimeConvert& GetTimeConvert() { return fTimeConvert; }

    // Record: the synchronised-object record, then the converter's.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    float GetCurrentTime() const { return fCurrentTime; }

protected:
    // Applies fCurrentTime to whatever the subclass animates.
    virtual void IApplyDynamic() = 0;

    voSceneObject* fTarget = nullptr; // not counted
    double fLastTime = 0.0;
    voAnimTimeConvert fTimeConvert;
    float fCurrentTime = 0.f; // the time last handed to IApplyDynamic
};
