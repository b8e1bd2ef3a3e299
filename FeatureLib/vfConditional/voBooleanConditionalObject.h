// The composite conditions: AND and OR over an ordered list of child
// conditions.
//
// Both fill fChildren slot by slot as condition references arrive (a slot
// stays empty until then); empty slots are skipped by every pass and are
// never satisfied. The AND is evaluated (Evaluate) and requests the trigger
// of its logic modifier when every child is satisfied; its children get no
// logic modifier from it. The OR is satisfied while any child is and hands
// its own logic modifier to its children. Neither owns its children, which
// are keyed objects of their page.
//
// Composites may hold composites. A composite never holds itself, and
// passes over nested composites stop at kMaxNesting levels or after
// entering kMaxEntered composites, so a record whose composites name each
// other in a ring, nest without end or list one child many times cannot
// recurse or walk without bound. Main thread only.
#pragma once

#include "vnModifier/voConditionalObject.h"

#include <vector>

class voCondRefMsg;

class voBooleanConditionalObject : public voConditionalObject {
public:
    // Deepest nesting of composites that passes walk into.
    static constexpr int kMaxNesting = 16;
    // The most composites one pass enters, counting each time it enters one.
    static constexpr uint32_t kMaxEntered = 1024;
    // The most children a record may list: slots 0 to 127.
    static constexpr uint32_t kMaxChildren = 128;

    // Children, by slot; null for an empty slot or past the end.
    size_t GetNumChildren() const { return fChildren.size(); }
    voConditionalObject* GetChild(size_t i) const {
        return i < fChildren.size() ? fChildren[i] : nullptr;
    }

    // Record: the condition record, u32 count, that many child keys. The
    // children arrive later as condition references with their slot.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Stores or empties a slot from a condition reference; gives the
    // condition stored (null when the slot was emptied or nothing changed).
    voConditionalObject* IStoreChild(voCondRefMsg* ref);
    // Resets every present child.
    void IResetChildren();

    std::vector<voConditionalObject*> fChildren; // by slot; null while empty
};

class voANDConditionalObject : public voBooleanConditionalObject {
    VO_CREATABLE(voANDConditionalObject, voBooleanConditionalObject)
public:
    bool MsgReceive(voMessage* msg) override;
    void Evaluate() override;
    void Reset() override { IResetChildren(); }
};

class voORConditionalObject : public voBooleanConditionalObject {
    VO_CREATABLE(voORConditionalObject, voBooleanConditionalObject)
public:
    voORConditionalObject() = default;
    // Children that got our logic modifier from us lose it with us.
    ~voORConditionalObject() override;

    void SetLogicMod(voLogicModBase* mod) override;
    bool Satisfied() override;
    bool MsgReceive(voMessage* msg) override;
    void Evaluate() override {}
    void Reset() override { IResetChildren(); }
};
