// Timer callbacks: messages sent once a number of game-clock seconds (the
// timer's system seconds) has passed. Scripts, responders, logic modifiers,
// GUI dialogs and avatar behaviours use them for delayed messages.
//
// voTimerCallbackManager is a keyed singleton that the resource manager makes
// at start-up, registers under kTimerCallbackManager_KEY and registers with
// the dispatcher for time messages (exact class), one per frame. Each time
// message sends at most one due callback, the earliest, so callbacks that
// fall due in the same frame go out in successive frames. A message handed
// to the manager is never lost silently: it is sent when due, or released
// unsent when its callback is cancelled or the manager goes.
//
// Main thread only; nothing here locks.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

#include <memory>
#include <vector>

class crStream;
class crResMgr;
class voMessage;

// One pending callback: when it is due and the message it sends, of which
// it holds one reference until the message is sent or dropped.
class voTimerCallback {
public:
    voTimerCallback(double time, voMessage* msg) : fTime(time), fMsg(msg) {}
    virtual ~voTimerCallback();
    voTimerCallback(const voTimerCallback&) = delete;
    voTimerCallback& operator=(const voTimerCallback&) = delete;

    // Callbacks have no record.
    virtual void Read(crStream* stream) { (void)stream; }
    virtual void Write(crStream* stream) { (void)stream; }

    double fTime;    // system seconds at which the message is due
    voMessage* fMsg; // one reference held; null once handed on
};

class voTimerCallbackManager : public crKeyedObject {
    VO_CREATABLE(voTimerCallbackManager, crKeyedObject)
public:
    // The first manager made (the resource manager's, at start-up) becomes
    // the one behind vogTimerCallbackMgr, so that NewTimer reaches it.
    voTimerCallbackManager();
    // Releases every pending message unsent and leaves the static front.
    ~voTimerCallbackManager() override;

    // Takes over the caller's reference to msg and keeps it until the
    // system seconds have moved secs on from now. The caller must neither
    // send nor release msg afterwards. The callback returned stays the
    // manager's.
    virtual voTimerCallback* NewTimer(float secs, voMessage* msg);

    // On a time message whose time stamp has reached the earliest
    // callback's due time, sends that callback's message. Every other
    // message goes to the keyed object's handling.
    bool MsgReceive(voMessage* msg) override;

    // Drops, unsent, every callback whose message names key among its
    // receivers. Broadcast messages without receivers are never dropped.
    void CancelCallbacksToKey(const voKey& key);

    // The manager has no stream record.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

    // For inspection: pending callbacks, latest due first.
    size_t GetNumCallbacks() const { return fCallbacks.size(); }
    const voTimerCallback* GetCallback(size_t i) const {
        return i < fCallbacks.size() ? fCallbacks[i].get() : nullptr;
    }

private:
    // Sorted by due time, latest first, so the next one due is last.
    std::vector<std::unique_ptr<voTimerCallback>> fCallbacks;
};

// Static front over the process's one timer callback manager. A manager
// installs itself when it is made while none is installed (the resource
// manager makes it at start-up) and leaves when it is destroyed; the calls
// below do nothing (and NewTimer releases the message) while there is none.
class vogTimerCallbackMgr {
public:
    static voTimerCallbackManager* Mgr() { return fMgr; }
    static void SetTheTimerCallbackMgr(voTimerCallbackManager* mgr) { fMgr = mgr; }

    static voTimerCallback* NewTimer(float secs, voMessage* msg);
    static void CancelCallbacksToKey(const voKey& key);

private:
    inline static voTimerCallbackManager* fMgr = nullptr; // no reference held
};
