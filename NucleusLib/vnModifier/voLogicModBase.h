// voLogicModBase: base of the logic modifiers, which trigger when their
// conditions are met.
//
// A logic modifier owns the notification that its next trigger or
// un-trigger sends (fNotify: receivers from fReceiverList, an activation
// record added at send time) and a list of command messages for the derived
// kinds; it holds one reference on each. Sending hands the notification to
// the dispatcher and a fresh one is made at once, so fNotify is never a
// message already sent.
//
// In a shared game a trigger is asked of the game server first
// (RequestTrigger): the derived class sends the request from
// UpdateSharedState(true), kRequestingTrigger marks it pending, and the
// server's reply (voServerReplyMsg) decides. An affirming reply triggers only
// while a request is pending; a reply that nobody asked for triggers nothing.
// With the network application's kLocalTriggers flag, or without a network
// application at all, requests trigger at once.
//
// States, from the flags: idle; requesting (kRequestingTrigger); triggered
// (kTriggered, never set under kMultiTrigger); disabled (fDisabled, which
// blocks only PreTrigger). A one-shot modifier disables itself when it
// triggers; an enable message with kEnable makes it idle again. Abstract.
// Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crRefCnt.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <vector>

class voNotifyMsg;
class voServerReplyMsg;

class voLogicModBase : public voSingleModifier {
    VO_CREATABLE(voLogicModBase, voSingleModifier)
public:
    // Bit numbers of the logic flags (fFlags of this class, apart from the
    // modifier flags of voSingleModifier).
    enum Flags {
        kLocalElement = 0,
        kReset = 1,
        kTriggered = 2,
        kOneShot = 3,
        kRequestingTrigger = 4,
        kTypeActivator = 5,
        kMultiTrigger = 6,
    };

    voLogicModBase();
    ~voLogicModBase() override;

    // Triggering. PreTrigger triggers unless disabled; Trigger sends the
    // notification with state 1 and an activation; UnTrigger, only when
    // triggered, sends state 0 with a deactivation and resets.
    virtual void PreTrigger(bool netRequest);
    virtual void Trigger(bool netRequest);
    virtual void UnTrigger();
    // Shared state with the server: true asks for the trigger, false lets go.
    virtual void UpdateSharedState(bool triggered) = 0;
    // Whether msg meets the conditions; true unless a kind checks.
    virtual bool VerifyConditions(voMessage* msg) {
        (void)msg;
        return true;
    }
    // Clears kTriggered; with counterReset the counter starts again at 0.
    virtual void Reset(bool counterReset);
    virtual void RequestTrigger(bool netRequest = false);
    virtual void RequestUnTrigger() { UnTrigger(); }

    // voModifier
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }
    void AddTarget(voSceneObject* so) override { SetTarget(so); }

    // Server replies go to the arbitration step, enable messages switch the
    // modifier (kDisable, else kEnable, which also clears kTriggered and
    // kRequestingTrigger); both are handled. Everything else goes to the
    // modifier.
    bool MsgReceive(voMessage* msg) override;

    // Logic flags.
    bool HasFlag(int bit) const { return fFlags.IsBitSet(static_cast<uint32_t>(bit)); }
    void SetFlag(int bit) { fFlags.SetBit(static_cast<uint32_t>(bit)); }
    void ClearFlag(int bit) { fFlags.ClearBit(static_cast<uint32_t>(bit)); }

    bool Disabled() const { return fDisabled; }
    void SetDisabled(bool disabled) { fDisabled = disabled; }
    uint32_t GetCounter() const { return fCounter; }

    // Receivers of the notification.
    const std::vector<voKey>& GetReceivers() const { return fReceiverList; }
    // Adds a receiver to the list and to the notification being prepared.
    void AddNotifyReceiver(const voKey& receiver);
    // The notification being prepared (owned by the modifier).
    voNotifyMsg* GetNotify() const { return fNotify.Get(); }

    // Commands for the derived kinds.
    size_t GetNumCommands() const { return fCommandList.size(); }
    voMessage* GetCommand(size_t i) const {
        return i < fCommandList.size() ? fCommandList[i].Get() : nullptr;
    }

    // Record: the single-modifier record, u32 command count, each command
    // as a creatable, the notification as a creatable, the logic flags
    // (bit-vector form), u8 disabled. Reading appends the notification's
    // receivers to fReceiverList.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Prepares a fresh notification addressed to fReceiverList.
    void CreateNotifyMsg();
    // The server's answer to a trigger request.
    void IHandleArbitration(voServerReplyMsg* reply);

    std::vector<crRef<voMessage>> fCommandList; // one reference each; slots may be null
    std::vector<voKey> fReceiverList;           // receivers of the notification
    uint32_t fCounterLimit = 0;                 // not streamed
    float fTimer = 0.f;                         // not streamed
    crBitVector fFlags;                         // Flags bits
    uint32_t fCounter = 0;
    crRef<voNotifyMsg> fNotify; // the next notification, never one already sent
    bool fDisabled = false;

private:
    // Sets sender, state and activation on fNotify, sends it and prepares
    // the next.
    void ISendNotify(float state, bool activate);
};
