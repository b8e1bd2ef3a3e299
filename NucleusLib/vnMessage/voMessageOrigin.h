// voMessageOrigin: whether a message is another player's doing.
//
// Two broadcast flags say so. kNetNonLocal marks a message that arrived from
// the game server and every message sent while one is being delivered (the
// dispatcher hands it down a cascade and sets it anew at each send).
// kNetCreatedRemotely marks the message objects the incoming handler read
// from the network, the messages they carry included; it stays with the
// object, so a carried message that is sent on later is still known. Code
// that acts on this client's own player (its avatar, camera, input, sound,
// links) asks here before it obeys.
#pragma once

#include "CoreLib/stFormat.h"
#include "vnMessage/voMessage.h"
#include "voNetApp.h"

inline bool voIsFromOtherClient(const voMessage* msg) {
    return msg && (msg->HasBCastFlag(voMessage::kNetNonLocal) ||
                   msg->HasBCastFlag(voMessage::kNetCreatedRemotely));
}

// Only kNetCreatedRemotely: the message object itself came from the network.
// Receivers whose work another player may rightly cause on this client (a
// sound that a responder plays because someone else pressed a button) ask
// this instead.
inline bool voIsReadFromNetwork(const voMessage* msg) {
    return msg && msg->HasBCastFlag(voMessage::kNetCreatedRemotely);
}

// The one line that a receiver writes when it refuses another client's
// message, on the network application's log.
inline void voLogRefusedFromOtherClient(const voMessage* msg) {
    voNetApp::StaticDebugMsg(ST::format("{}: refused from another client", msg->ClassName()));
}
