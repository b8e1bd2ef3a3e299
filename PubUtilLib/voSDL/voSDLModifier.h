// voSDLModifier: the glue between one synchronised engine object and its
// state record. Base of every state glue.
//
// A subclass names one state description (GetSDLName), copies the object's
// live values into a fresh record of it (IPutCurrentStateIn) and applies a
// received record to the object (ISetCurrentStateFrom). This base does the
// rest: it answers the state-description messages its scene object passes
// on, compares a new state with the last one sent or received so that only
// changed variables go out, keeps that cache, applies received records with
// outgoing synchronisation held off, and registers change notifications on
// cached variables.
//
// The cache is made when the glue first gets a target and owned until the
// glue goes; a glue that never had a target has no cache and sends nothing.
// A changed state goes out as a state net message through the network
// client application; without one a send still compares, merges into the
// cache and calls ISentState. Sends and receipts of an object that the
// network object debugger watches are dumped into its log. Main thread only
// (message delivery).
#pragma once

#include "CoreLib/stString.h"
#include "vnModifier/voModifier.h"
#include "vnNetCommon/voSynchedObject.h"

#include <cstdint>
#include <memory>

class voMessage;
class voSDLModifierMsg;
class voStateDataRecord;

class voSDLModifier : public voSingleModifier {
    VO_CREATABLE(voSDLModifier, voSingleModifier)
public:
    voSDLModifier();
    ~voSDLModifier() override;

    // The state-description name this glue follows.
    virtual const char* GetSDLName() const = 0;
    // The object whose state this is: the target's key by default, null
    // without a target.
    virtual voKey GetStateOwnerKey() const;

    // Sending. Direct callers (the age joiner) pass their flags unchanged;
    // requests by message go through IApplyModFlags first. Nothing happens
    // without a cache.
    void SendState(uint32_t sendFlags);

    // Asks that receiver be told when the cached simple variable varName
    // changes by more than delta; one notifier per delta, each receiver
    // once. Nothing without a cache or such a variable.
    void AddNotifyForVar(const voKey& receiver, const ST::string& varName, float delta) const;

    // The union of the last values sent and received; null before the first
    // target.
    voStateDataRecord* GetStateCache() const { return fStateCache.get(); }
    bool GetSentOrRecvdState() const { return fSentOrRecvdState; }

    // Targets: the cache is made on the first non-null one.
    void AddTarget(voSceneObject* so) override;

    // State-description messages of this glue's name (ASCII case ignored,
    // whole length); everything else goes to the modifier base.
    bool MsgReceive(voMessage* msg) override;
    // No per-frame work.
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

protected:
    // The subclass's two halves of a state.
    virtual void IPutCurrentStateIn(voStateDataRecord* dst) = 0;
    virtual void ISetCurrentStateFrom(const voStateDataRecord* src) = 0;
    // Called with each record just sent; nothing in the base.
    virtual void ISentState(const voStateDataRecord* sentState) { (void)sentState; }
    // Adjusts the flags of a request that came as a message; unchanged here.
    virtual uint32_t IApplyModFlags(uint32_t sendFlags) { return sendFlags; }

private:
    // A received record (the kRecv action), sent by playerID.
    void IApplyReceivedState(const voStateDataRecord* state, uint32_t playerID);
    // Clears the dirty bit of every variable of rec equal to the cache's.
    void IClearUnchangedVars(voStateDataRecord* rec) const;
    // Marks rec volatile when the owner object says its state is.
    void IMarkVolatile(voStateDataRecord* rec) const;
    // Builds the state net message of rec and hands it to the network client
    // application; nothing without one. False when rec cannot be written.
    bool ISendNetMsg(voStateDataRecord* rec, uint32_t sendFlags) const;
    ST::string IOwnerName() const;

    std::unique_ptr<voStateDataRecord> fStateCache; // null until the first target
    bool fSentOrRecvdState = false;                 // once true, stays true
};
