// voConditionalObject: one condition of the level logic, something that is
// satisfied or not (a region entered, an object clicked, a key pressed, an
// animation event reached).
//
// The logic modifier that owns a condition tells it so with SetLogicMod; the
// condition keeps a plain pointer back, no reference, and the modifier
// outlives its conditions. The concrete conditions decide how they become
// satisfied (Evaluate, Verify) and how they reset. With kNOT the answer of
// Satisfied is inverted; the raw state stays in bSatisfied. Abstract: the
// factory knows the class but makes none. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnKeyedObject/crKeyedObject.h"

class voLogicModBase;
class voMessage;

class voConditionalObject : public crKeyedObject {
    VO_CREATABLE(voConditionalObject, crKeyedObject)
public:
    // Bit numbers of fFlags.
    enum {
        kLocalElement = 0,
        kNOT = 1, // the condition is inverted
    };

    voConditionalObject() = default;

    // The owning logic modifier (not counted).
    virtual void SetLogicMod(voLogicModBase* mod) { fLogicMod = mod; }
    voLogicModBase* GetLogicMod() const { return fLogicMod; }
    // The condition's state, inverted under kNOT.
    virtual bool Satisfied() { return HasFlag(kNOT) ? !bSatisfied : bSatisfied; }
    // Whether msg really satisfies the condition; true unless a kind checks.
    virtual bool Verify(voMessage* msg) {
        (void)msg;
        return true;
    }
    virtual void Evaluate() = 0;
    virtual void Reset() = 0;
    // Whether the condition resets when its modifier triggers.
    virtual bool ResetOnTrigger() { return fReset; }

    // State
    void SetSatisfied(bool satisfied) { bSatisfied = satisfied; }
    bool IsToggle() const { return fToggle; }
    void SetToggle(bool toggle) { fToggle = toggle; }
    bool HasFlag(int bit) const { return fFlags.IsBitSet(static_cast<uint32_t>(bit)); }
    void SetFlag(int bit) { fFlags.SetBit(static_cast<uint32_t>(bit)); }
    void ClearFlag(int bit) { fFlags.ClearBit(static_cast<uint32_t>(bit)); }

    // Record: the keyed-object record, u8 satisfied, u8 toggle. The flags,
    // the reset setting and the modifier pointer are not streamed.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    bool bSatisfied = false;             // raw state
    bool fToggle = false;                // the condition toggles
    voLogicModBase* fLogicMod = nullptr; // owner, not counted
    crBitVector fFlags;                  // kLocalElement, kNOT
    bool fReset = false;                 // resets when the modifier triggers
};
