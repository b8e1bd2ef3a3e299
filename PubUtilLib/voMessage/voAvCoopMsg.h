// voAvCoopMsg: the steps of a cooperative animation between two avatars (and
// of the offer-book link of a guest into a shared age): start a new
// cooperation, the guest accepted, the guest's seek ended or was aborted.
//
// The coordinator that runs the cooperation travels in the record as a
// creatable. The message holds one reference on it until the avatar manager
// takes the coordinator of a kStartNew over (TakeCoordinator); a coordinator
// that nobody takes goes with the message, leaving its key first. The
// coordinator class belongs to the avatar library, which sits above this
// one, so it is only declared here and the templated accessors are compiled
// where the caller knows it.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class voCoopCoordinator;

class voAvCoopMsg : public voMessage {
    VO_CREATABLE(voAvCoopMsg, voMessage)
public:
    // 16 bits on streams.
    enum Command : uint16_t {
        kNone = 0,
        kStartNew = 1,
        kGuestAccepted = 2,
        kGuestSeeked = 3,
        kGuestSeekAbort = 4,
        kCommandSize = 0xFFFF,
    };

    voAvCoopMsg() = default;
    // No sender, no coordinator; addressed to the avatar manager, found
    // under the fixed key it registers with (no receiver while it has not
    // registered).
    voAvCoopMsg(Command command, uint32_t initiatorID, uint16_t initiatorSerial);
    ~voAvCoopMsg() override;
    voAvCoopMsg(const voAvCoopMsg&) = delete;
    voAvCoopMsg& operator=(const voAvCoopMsg&) = delete;

    // The coordinator, still held by the message.
    template <class Coordinator = voCoopCoordinator>
    Coordinator* GetCoordinator() const {
        return static_cast<Coordinator*>(fCoordinator);
    }
    // Takes a reference of its own (the caller keeps its reference) and
    // lets go of the coordinator held before.
    template <class Coordinator>
    void SetCoordinator(Coordinator* coordinator) {
        ISetCoordinator(coordinator); // Coordinator derives from voCreatable
    }
    void SetCoordinator(std::nullptr_t) { ISetCoordinator(nullptr); }
    // Hands the message's reference on the coordinator to the caller; the
    // message holds none afterwards.
    template <class Coordinator = voCoopCoordinator>
    Coordinator* TakeCoordinator() {
        return static_cast<Coordinator*>(std::exchange(fCoordinator, nullptr));
    }

    uint32_t fInitiatorID = 0;     // player id of the avatar that started it
    uint16_t fInitiatorSerial = 0; // the initiator's number for this cooperation
    Command fCommand = kNone;

    // Record: base record, u8 1 when a coordinator follows, then the
    // coordinator as a creatable (a stored creatable that is not one reads
    // as none), u32 initiator id, u16 serial, u16 command.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void ISetCoordinator(voCreatable* coordinator);

    voCreatable* fCoordinator = nullptr; // a voCoopCoordinator; one reference held
};
