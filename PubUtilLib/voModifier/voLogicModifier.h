// voLogicModifier: the scene modifier that turns satisfied conditions into a
// trigger.
//
// It keeps an ordered list of conditions, filled slot by slot as their
// references arrive (a slot stays empty until then, and again after its
// condition goes away); it hands the activator and notification messages it
// receives to them, and when all of them are satisfied it asks for a trigger.
// In a shared age the trigger is arbitrated by the game server through the
// shared lock "TrigState" (UpdateSharedState); the trigger itself sends the
// notification of the base to the receivers. It also answers the scene
// input's cursor query (voFakeOutMsg) with a voCursorChangeMsg.
//
// Empty slots are skipped by every pass over the list and count as never
// satisfied, so a modifier whose conditions have not all arrived does not
// trigger. The modifier does not own its conditions: they are keyed objects
// of their page, each held through an active reference; a condition keeps a
// plain pointer back, which the modifier clears when it goes. Main thread
// only.
#pragma once

#include "vnModifier/voLogicModBase.h"

#include <cstdint>
#include <vector>

class voCondRefMsg;
class voConditionalObject;

class voLogicModifier : public voLogicModBase {
    VO_CREATABLE(voLogicModifier, voLogicModBase)
public:
    voLogicModifier() = default;
    ~voLogicModifier() override;

    // Messages: condition references fill the list, a timer callback fires
    // the delayed trigger, activator and notification messages go to the
    // conditions, the fake-out query gets a cursor answer; the rest goes to
    // the base (server replies, enable messages).
    bool MsgReceive(voMessage* msg) override;

    // Triggering
    // Counts, delays or triggers, in that order.
    void PreTrigger(bool netRequest) override;
    // Asks (or lets go of) the server's lock "TrigState".
    void UpdateSharedState(bool triggered) override;
    // True when no present condition rejects msg.
    bool VerifyConditions(voMessage* msg) override;
    // Clears the triggered state and resets every present condition.
    void Reset(bool counterReset) override;
    // Passes the request to the base only when every slot holds a satisfied
    // condition.
    void RequestTrigger(bool netRequest = false) override;

    // Conditions, by slot; null for an empty slot or past the end.
    size_t GetNumConditions() const { return fConditionList.size(); }
    voConditionalObject* GetCondition(size_t i) const {
        return i < fConditionList.size() ? fConditionList[i] : nullptr;
    }

    // Region sensors among the conditions (scripts switch them): whether a
    // second entry of an object already inside counts, and whether they
    // trigger without asking the server.
    void VolumeIgnoreExtraEnters(bool ignore = true);
    void VolumeNoArbitration(bool noArbitration = true);

    // Settings that the record does not carry (scripts set them).
    void SetCounterLimit(uint32_t limit) { fCounterLimit = limit; }
    void SetTimer(float secs) { fTimer = secs; }
    void SetCursor(int32_t cursor) { fMyCursor = cursor; }
    int32_t GetCursor() const { return fMyCursor; }

    // Record: the logic-modifier base record, u32 condition count, that many
    // condition keys, i32 cursor. The conditions arrive later, each as a
    // condition reference with its slot index; a slot index is a signed
    // byte, so a record with more conditions than it can address is
    // refused.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The most conditions a record may list: slots 0 to 127.
    static constexpr uint32_t kMaxConditions = 128;

private:
    // Stores (or, for a destroy or removal notice, takes out) a condition.
    void IHandleCondRef(voCondRefMsg* ref);
    // Tells the conditions that still answer to us that we are gone.
    void IReleaseConditions();
    // Offers msg to the present conditions in order; true when one took it.
    bool IOfferToConditions(voMessage* msg);
    // Answers a cursor query.
    void IAnswerFakeOut(voMessage* query);

    std::vector<voConditionalObject*> fConditionList; // by slot; null while empty
    // The key each slot was read with, kept until the slot is filled or
    // emptied, so that a record read before its conditions load is written
    // back whole.
    std::vector<voKey> fConditionKeys;
    int32_t fMyCursor = 1; // kCursorUp
};
