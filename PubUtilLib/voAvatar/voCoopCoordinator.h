// voCoopCoordinator: ties together the two coop brains of a cooperative
// animation between a host avatar and a guest avatar.
//
// The client that starts the animation builds both brains and the
// coordinator, and sends the coordinator inside a kStartNew coop message to
// the avatar manager of every client. There the coordinator pushes the
// host's brain, waits for the host to reach its offer stage, brings the
// guest to the host's synch bone by a smart seek, pushes the guest's brain,
// and moves the host on once the guest has reached its accept stage, gave
// up, or did not arrive in time. The guest-accept message is sent only on
// the guest's own client. Every step is logged to the avatar manager's log
// with the prefix "COOP: ".
//
// Ownership: the coordinator holds one reference on each brain until it
// hands the brain to its avatar (once at most), and one on the guest-accept
// message until it is sent or given up. A brain handed over belongs to the
// avatar, which may drop it at any time (or go itself): the coordinator
// keeps the host brain's address only to find it on the host's brain stack,
// never to reach it otherwise.
// The avatar manager owns the coordinators it took over. A coordinator made
// here registers a key of its own (the key holds a second reference until
// the coordinator leaves it); one read from a record has no key.
//
// Main thread only; the name counter is not locked.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

class voAvBrainCoop;
class voMessage;

class voCoopCoordinator : public crKeyedObject {
    VO_CREATABLE(voCoopCoordinator, crKeyedObject)
public:
    // The timer id of the guest's time-out.
    static constexpr int32_t kGuestTimeoutID = 1;
    // Seconds the host waits for the guest once the guest was started.
    static constexpr float kGuestTimeoutSecs = 15.f;

    // Out of line: the members' handles need the classes they hold.
    voCoopCoordinator();
    // Takes a reference of its own on both brains and on the message (each
    // may be null). Copies the cooperation's identity from the host brain,
    // registers the coordinator's key in the host's location and makes the
    // avatar manager a recipient of both brains; on the guest's own client
    // the guest stops being clickable everywhere.
    voCoopCoordinator(const voKey& hostKey, const voKey& guestKey, voAvBrainCoop* hostBrain,
                      voAvBrainCoop* guestBrain, const ST::string& synchBone,
                      uint32_t hostOfferStage, uint32_t guestAcceptStage, voMessage* guestAcceptMsg,
                      bool autoStartGuest);
    ~voCoopCoordinator() override;
    voCoopCoordinator(const voCoopCoordinator&) = delete;
    voCoopCoordinator& operator=(const voCoopCoordinator&) = delete;

    // Identity and state
    uint32_t GetInitiatorID() const { return fInitiatorID; }
    uint32_t GetInitiatorSerial() const { return fInitiatorSerial; }
    // True while the guest-accept message is held: the avatar manager hands
    // coop traffic only to such coordinators.
    bool IsActiveForReal() const { return fGuestAcceptMsg != nullptr; }
    bool GetGuestAccepted() const { return fGuestAccepted; }
    bool GetGuestLinked() const { return fGuestLinked; }
    const voKey& GetHostKey() const { return fHostKey; }
    const voKey& GetGuestKey() const { return fGuestKey; }
    // The host brain while the coordinator holds it (null once handed to the
    // host).
    voAvBrainCoop* GetHostBrain() const { return fHostBrain.Get(); }
    // Null once handed to the guest.
    voAvBrainCoop* GetGuestBrain() const { return fGuestBrain.Get(); }
    voMessage* GetGuestAcceptMsg() const { return fGuestAcceptMsg.Get(); }
    uint32_t GetHostOfferStage() const { return fHostOfferStage; }
    uint32_t GetGuestAcceptStage() const { return fGuestAcceptStage; }
    const ST::string& GetSynchBone() const { return fSynchBone; }
    bool GetAutoStartGuest() const { return fAutoStartGuest; }

    // Steps. The avatar manager starts the host when it takes the
    // coordinator over and hands it every later message of its cooperation.
    void IStartHost();
    bool MsgReceive(voMessage* msg) override;

    // Record: host and guest keys, both brains as creatables, offer and
    // accept stages as single bytes, a byte telling whether the guest-accept
    // message follows and the message, the synch bone as a safe string and
    // the auto-start byte. A record without a host coop brain is refused
    // whole: the coordinator then holds nothing and is never started.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void IStartGuest();
    void IStartTimeout();
    void IContinueGuest();
    void IAdvanceParticipant(bool host);
    // The guest is done one way or another: the message is dropped unsent
    // (it may already have been sent) and the host moves on.
    void ILinkGuest();
    // The host brain on the host's brain stack, or null when it is no
    // longer there.
    voAvBrainCoop* IHostBrainOnStack() const;
    void ILog(const ST::string& line) const;
    void IClear();

    voKey fHostKey;
    voKey fGuestKey;
    crRef<voAvBrainCoop> fHostBrain;      // null once handed to the host
    const void* fHostBrainSent = nullptr; // its address once handed over; never used to reach it
    crRef<voAvBrainCoop> fGuestBrain;     // null once handed to the guest
    uint32_t fInitiatorID = 0;
    uint32_t fInitiatorSerial = 0; // holds a 16-bit serial
    uint32_t fHostOfferStage = 0;
    uint32_t fGuestAcceptStage = 0;
    crRef<voMessage> fGuestAcceptMsg; // null once sent or given up
    ST::string fSynchBone;            // the host's bone the guest seeks to
    bool fAutoStartGuest = false;     // start the guest at the offer, without a click
    bool fGuestAccepted = false;      // the guest was started or the click awaited
    bool fGuestLinked = false;        // the guest reached its accept stage, gave up or timed out
};
