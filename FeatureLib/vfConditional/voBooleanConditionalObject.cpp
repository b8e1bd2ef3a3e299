#include "vfConditional/voBooleanConditionalObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnModifier/voLogicModBase.h"
#include "voMessage/voCondRefMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// An absent key takes one byte; every listed child takes at least that.
constexpr uint32_t kMinKeyBytes = 1;

// How deep the current pass is inside nested composites, and how many
// composites it has entered since it began. Main thread only, like every
// pass over conditions.
int gNesting = 0;
uint32_t gEntered = 0;

// One level of a pass; Deep() when the pass has gone too deep, or entered
// too many composites, to go on. The depth alone does not bound a pass: a
// composite may list the same child many times, so a few records nested a
// few levels deep would otherwise be walked 128^depth times.
class NestingScope {
public:
    NestingScope() {
        if (gNesting++ == 0)
            gEntered = 0; // a new pass
        ++gEntered;
    }
    ~NestingScope() { --gNesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    bool Deep() const {
        return gNesting > voBooleanConditionalObject::kMaxNesting ||
               gEntered > voBooleanConditionalObject::kMaxEntered;
    }
};

} // namespace

// ---- Shared part ----

voConditionalObject* voBooleanConditionalObject::IStoreChild(voCondRefMsg* ref) {
    if (ref->fWhich < 0)
        return nullptr; // no slot to put it in
    const size_t slot = static_cast<size_t>(ref->fWhich);
    voConditionalObject* cond = voConditionalObject::ConvertNoRef(ref->GetRef());
    const uint8_t context = ref->GetContext();

    if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
        // The slot must not keep pointing at a condition that is going.
        if (slot < fChildren.size() && fChildren[slot] == cond)
            fChildren[slot] = nullptr;
        return nullptr;
    }
    if (cond == this) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("{} lists itself as a child", GetKeyName()));
        return nullptr;
    }
    if (slot >= fChildren.size())
        fChildren.resize(slot + 1, nullptr);
    fChildren[slot] = cond;
    return cond;
}

void voBooleanConditionalObject::IResetChildren() {
    NestingScope scope;
    if (scope.Deep())
        return;
    for (size_t i = 0; i < fChildren.size(); ++i) {
        if (voConditionalObject* child = fChildren[i])
            child->Reset();
    }
}

void voBooleanConditionalObject::Read(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Read(stream, mgr);
    crCheckedReader in(stream);
    fChildren.clear();

    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "the child count is larger than the record");
        return;
    }
    if (count > kMaxChildren) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{} children, more than the {} a slot index can address", count,
                                    kMaxChildren));
        return;
    }
    fChildren.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        mgr->ReadKeyNotifyMe(stream, new voCondRefMsg(GetKey(), static_cast<int8_t>(i)),
                             voRefFlags::kActiveRef);
    }
}

void voBooleanConditionalObject::Write(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fChildren.size()));
    for (voConditionalObject* child : fChildren)
        mgr->WriteKey(stream, child ? child->GetKey() : voKey());
}

// ---- AND ----

bool voANDConditionalObject::MsgReceive(voMessage* msg) {
    if (voCondRefMsg* ref = voCondRefMsg::ConvertNoRef(msg)) {
        IStoreChild(ref);
        return true;
    }
    return voConditionalObject::MsgReceive(msg);
}

void voANDConditionalObject::Evaluate() {
    NestingScope scope;
    if (scope.Deep())
        return;
    if (Satisfied()) {
        for (voConditionalObject* child : fChildren) {
            if (child && child->Satisfied())
                return; // stays satisfied
        }
        bSatisfied = false;
        return;
    }
    for (voConditionalObject* child : fChildren) {
        // A child that has not arrived yet is not satisfied.
        if (!child || !child->Satisfied())
            return;
    }
    bSatisfied = true;
    if (fLogicMod)
        fLogicMod->RequestTrigger(false);
}

// ---- OR ----

voORConditionalObject::~voORConditionalObject() {
    if (!fLogicMod)
        return;
    for (voConditionalObject* child : fChildren) {
        if (child && child->GetLogicMod() == fLogicMod)
            child->SetLogicMod(nullptr);
    }
}

void voORConditionalObject::SetLogicMod(voLogicModBase* mod) {
    fLogicMod = mod;
    NestingScope scope;
    if (scope.Deep())
        return;
    for (voConditionalObject* child : fChildren) {
        if (child)
            child->SetLogicMod(mod);
    }
}

bool voORConditionalObject::Satisfied() {
    NestingScope scope;
    if (scope.Deep())
        return false;
    for (voConditionalObject* child : fChildren) {
        if (child && child->Satisfied())
            return true;
    }
    return false;
}

bool voORConditionalObject::MsgReceive(voMessage* msg) {
    if (voCondRefMsg* ref = voCondRefMsg::ConvertNoRef(msg)) {
        // A reference that carries no condition empties its slot.
        if (voConditionalObject* child = IStoreChild(ref))
            child->SetLogicMod(fLogicMod);
        // A child released while its page still holds it lives on past us
        // and our logic modifier, and neither reaches it any more to clear
        // the pointer. (A destroyed one is not touched: it may be gone.)
        voConditionalObject* released = voConditionalObject::ConvertNoRef(ref->GetRef());
        if ((ref->GetContext() & voRefMsg::kOnRemove) && released && fLogicMod &&
            released->GetLogicMod() == fLogicMod &&
            std::find(fChildren.begin(), fChildren.end(), released) == fChildren.end())
            released->SetLogicMod(nullptr);
        return true;
    }
    return voConditionalObject::MsgReceive(msg);
}
