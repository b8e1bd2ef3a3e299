// voAvCoopMsg: the steps of a cooperative animation between two avatars (and
// of the offer-book link of a guest into a shared age): start a new
// cooperation, the guest accepted, the guest's seek ended or was aborted.
//
// The coordinator that runs the cooperation travels in the record as a
// creatable; the message does not own it (the avatar manager takes over the
// coordinator of a kStartNew). The coordinator class belongs to the avatar
// library, which sits above this one, so it is only declared here and the
// templated accessors are compiled where the caller knows it.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstddef>
#include <cstdint>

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

    // The coordinator, not owned by the message.
    template <class Coordinator = voCoopCoordinator>
    Coordinator* GetCoordinator() const {
        return static_cast<Coordinator*>(fCoordinator);
    }
    template <class Coordinator>
    void SetCoordinator(Coordinator* coordinator) {
        fCoordinator = coordinator; // Coordinator derives from voCreatable
    }
    void SetCoordinator(std::nullptr_t) { fCoordinator = nullptr; }

    uint32_t fInitiatorID = 0;     // player id of the avatar that started it
    uint16_t fInitiatorSerial = 0; // the initiator's number for this cooperation
    Command fCommand = kNone;

    // Record: base record, u8 1 when a coordinator follows, then the
    // coordinator as a creatable (a stored creatable that is not one reads
    // as none), u32 initiator id, u16 serial, u16 command.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voCreatable* fCoordinator = nullptr; // a voCoopCoordinator; not owned
};
