// voNetClientMsgScreener: the client's screen of engine messages, both ways.
//
// Outgoing, it answers the questions of voNetMsgScreener for the client
// (the sender is "local", never staff; the local avatar is the network
// client application's local player). Incoming, it decides which engine
// messages another player may make this client deliver: only the classes of
// the one list of network message classes (voNetClientMsgScreenerClasses)
// pass, addressed to no fixed key but those their row names and to no part
// of the local player's avatar; a few classes are checked further,
// reference and input messages never pass, and the messages, brains and
// tasks that a message carries are screened in turn, so that nothing refused
// can ride inside something admitted. A console command passes only when it
// is one of the ten safe commands and its arguments are plain. The network
// client manager owns one; its log is "NetScreener.log", made on the first
// line, and every refusal of an incoming message is one line there.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voNetClient/voNetMsgScreener.h"

#include <unordered_set>
#include <vector>

class voArmatureBrain;
class voAvTask;
class voInputIfaceMgrMsg;
class voSetNetGroupIDMsg;
struct voNetworkMessageClass;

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

    // Marks msg and every message it carries, at any depth, as another
    // client's: kNetNonLocal, also on a message that claims no network
    // propagation, and kNetCreatedRemotely, which stays when a carried message
    // is sent on later (the dispatcher sets kNetNonLocal anew at each send).
    // The incoming handler calls it on every engine message it reads.
    static void MarkReadFromNetwork(voMessage* msg);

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

    // The incoming rules, recursive over what a message carries (depth 0 is
    // the message the game server delivered). The depth bounds the nesting a
    // peer can send (each level is a message read from the same buffer, so
    // the reader's own bounds already keep it finite).
    bool IScreenIncoming(const voMessage* msg, const Sender* sender = nullptr, int depth = 0) const;
    bool IScreenIncomingBrain(const voArmatureBrain* brain, const Sender* sender, int depth) const;
    bool IScreenIncomingTask(const voAvTask* task, const Sender* sender, int depth) const;
    // The sender rules, which hold at every level of nesting.
    static bool ISenderMayDeliver(const voMessage* msg, const Sender* sender);
    // The receiver rules of the class's row: fixed keys only as named, the
    // local player's avatar only where the receiving code decides.
    bool IReceiversAllowed(const voMessage* msg, const voNetworkMessageClass& row) const;
    // Whether key is the local player's avatar or one of its parts (the
    // armature, the outfit, any object of the avatar's clone).
    bool IIsPartOfLocalAvatar(const voKey& key) const;
    // Whether the local avatar hangs below key's scene object, where a
    // message passed on to the children reaches it.
    bool IIsAboveLocalAvatar(const voKey& key) const;
    // The input-manager commands that other clients send: the link-offer
    // answers and the clickability of their own player's avatar.
    bool IIsNetworkInputCommand(const voInputIfaceMgrMsg& msg) const;
    // A net group change that another client sends: its hand-over of the
    // physicals it pushes, to the remote-physicals group.
    static bool IIsPhysicalsHandOver(const voSetNetGroupIDMsg& msg);

    // What a message, brain or task carries directly, in one place for the
    // screen and for MarkReadFromNetwork. Entries may be null.
    struct Carried {
        std::vector<voMessage*> fMessages;
        std::vector<const voArmatureBrain*> fBrains;
        std::vector<const voAvTask*> fTasks;
    };
    static void ICarriedBy(const voMessage* msg, Carried* out);
    static void ICarriedBy(const voArmatureBrain* brain, Carried* out);
    static void ICarriedBy(const voAvTask* task, Carried* out);

private:
    static constexpr int kMaxNesting = 32;
};
