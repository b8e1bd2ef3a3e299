// voNetClientMsgScreener: the client's screen of engine messages, both ways.
//
// Outgoing, it answers the questions of voNetMsgScreener for the client
// (the sender is "local", never staff; the local avatar is the network
// client application's local player). Incoming, it decides which engine
// messages another player may make this client deliver: a short list of
// classes is refused or admitted outright, reference and input messages
// never pass, and the messages, brains and tasks that a message carries are
// screened in turn, so that nothing refused can ride inside something
// admitted. A console command passes only when it is one of the ten safe
// commands and its arguments are plain. The network client manager owns
// one; its log is "NetScreener.log", made on the first line.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voNetClient/voNetMsgScreener.h"

#include <unordered_set>

class voArmatureBrain;
class voAvTask;

// The console commands that another player's message may run, compared
// without ASCII case.
using voSafeConsoleCommandSet = std::unordered_set<ST::string, ST::hash_i, ST::equal_i>;
extern const voSafeConsoleCommandSet kSafeConsoleCommandNames;

class voNetClientMsgScreener : public voNetMsgScreener {
public:
    // The longest command text that is considered at all.
    static constexpr size_t kMaxConsoleCommandBytes = 128;

    voNetClientMsgScreener() = default;

    // Outgoing: true when the message may go out; refusals are logged.
    bool AllowOutgoingMessage(const voMessage* msg);
    // Who sent an incoming message, as the session's member list knows the
    // sending player. Staff messages pass only from a member with a staff
    // level above 0, link commands only from a member; null means the
    // sender is no member of the session.
    struct Sender {
        bool fIsMember = false;
        int fQSALevel = 0;
        voKey fAvatarKey; // the member's own avatar; a pseudo-link may move only that one
    };

    // Incoming: true when the message may be delivered; refusals are logged.
    bool AllowIncomingMessage(const voMessage* msg, const Sender* sender = nullptr);

    // Whether a console command text from the network may run.
    static bool IIsConsoleCommandSafe(const ST::string& command);

protected:
    void ICreateStatusLog() override;

    ST::string IGetSenderName(const voNetTransportMember* member) const override;
    ST::string IGetAgeName() const override;
    bool IIsSenderQSA(const voNetTransportMember* member) const override;
    bool IIsLocalAvatarKey(const voKey& key, const voNetTransportMember* member) const override;
    bool IIsLocalArmatureModKey(const voKey& key,
                                const voNetTransportMember* member) const override;
    void ILogChatMessage(const voMessage* msg, const voNetTransportMember* member) const override;
    void ILogQSAMessage(uint16_t classIndex, const voNetTransportMember* member) const override;
    bool IAmClient() const override { return true; }

    // The incoming rules, recursive over what a message carries. The depth
    // bounds the nesting a peer can send (each level is a message read from
    // the same buffer, so the reader's own bounds already keep it finite).
    bool IScreenIncoming(const voMessage* msg, const Sender* sender = nullptr, int depth = 0) const;
    bool IScreenIncomingBrain(const voArmatureBrain* brain, const Sender* sender, int depth) const;
    bool IScreenIncomingTask(const voAvTask* task, const Sender* sender, int depth) const;
    // The sender rules, which hold at every level of nesting.
    static bool ISenderMayDeliver(const voMessage* msg, const Sender* sender);

private:
    static constexpr int kMaxNesting = 32;
};
