// voNetClientMsgScreenerClasses: the one list of engine message classes that
// may arrive from the network.
//
// A class is on it when some code of a client sends it to the game server
// (it carries the network-propagation flag) or when it only rides inside
// such a message (a trigger, a callback, a brain's start message). Each row
// names the code that sends it, so that the list and the senders can be
// compared (the screener's tests do), and the fixed keys that a message of
// the class may be addressed to: the incoming screen refuses every class that
// is not listed, a carried-only class at the top of a message, and a
// message addressed to any other fixed key of this client. Constant data,
// read on the main thread only.
#pragma once

#include "vnKeyedObject/voFixedKey.h"

#include <cstdint>
#include <span>

struct voNetworkMessageClass {
    enum Carriage : uint8_t {
        kSent,        // sent over the network on its own
        kCarriedOnly, // only ever inside another message that is sent
    };

    uint16_t fClassIndex; // exact class: a subclass needs a row of its own
    Carriage fCarriage;
    uint64_t fFixedKeys;      // bit i set: voFixedKeyId i may be a receiver
    bool fMayNameLocalAvatar; // the receiving code decides for the local avatar
    const char* fSentBy;      // the code that sends it (or carries it)

    bool AllowsFixedKey(voFixedKeyId id) const {
        return id < 64 && (fFixedKeys & (uint64_t(1) << id)) != 0;
    }
};

// Every row, in class-index order.
std::span<const voNetworkMessageClass> voNetworkMessageClasses();

// The row of the exact class, or null when the class never comes from the
// network.
const voNetworkMessageClass* voFindNetworkMessageClass(uint16_t classIndex);
