// The game server of an age instance on loopback.
//
// It answers the join request and keeps the joined players as the
// instance's members (a player already in refused with "Logged In
// Elsewhere", the member it is left as it was), reads every propagated
// buffer as the net message its
// class index names (a buffer that does not read closes that connection)
// and routes it as a game server of this protocol does:
// - the member-list request is answered with the other members (their
//   names as SetPlayerName gave them, their avatars once paged in), or with
//   the list a test set;
// - the game-state request is answered with the states a test gave, the
//   avatars of the members already there and their avatars' latest state
//   records, and the instance's persisted state records (as initial state),
//   then the count of them. A record is kept whole: the variables a message
//   carries (a client sends only those that changed) are merged into the
//   record kept for that object and description, through the state merger
//   a test installs; without one (a process whose own client holds the
//   state descriptions) the newest message stands for the record. An
//   avatar's records are its member's, kept only while that member is in
//   and never saved;
// - a directed game message and a voice message go to the members their
//   receiver lists name (the sender too when it is named), every other
//   message that asks for broadcast to the other members; each goes on in
//   the name of the member whose connection sent it (its player id set to
//   the one the connection joined with, whatever the message claimed, and
//   never as the age's initial state), and a connection that has not joined
//   is relayed nothing; what only a server sends (member lists and updates,
//   group ownership, the initial-state count) is relayed from nobody;
// - a member that joins, pages its avatar in or leaves is announced to the
//   others by a member update. When its connection closes, the others get
//   its avatar's unload (a load-clone message in its name) and then its
//   removal, or the other way round when a test asks for it, and its
//   avatar's states are forgotten;
// - the instance's net group belongs to one member at a time, as a game
//   server hands out ownership: a group-owner message right after the join
//   reply tells the first member that it owns the group and every later one
//   that it does not; when the owner leaves, the member that joined first
//   of those left is told that it owns the group now, after the others have
//   heard of the leave.
// The server's own messages carry its clock as their time sent.
// Net messages and game-manager messages can be sent to a client at any
// time, and every net message that arrived is recorded once the server has
// dealt with it.
#pragma once

#include "support/servers/ChannelPeer.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voNetGroupId.h"

#include <map>
#include <optional>

class voNetMessage;
class voNetMsgSDLState;
class voNetMsgMembersList;

namespace test {

enum GameMsg : uint16_t {
    kCli2Game_PingRequest = 0,
    kCli2Game_JoinAgeRequest = 1,
    kCli2Game_PropagateBuffer = 2,
    kCli2Game_GameMgrMsg = 3,
    kGame2Cli_PingReply = 0,
    kGame2Cli_JoinAgeReply = 1,
    kGame2Cli_PropagateBuffer = 2,
    kGame2Cli_GameMgrMsg = 3,
};

const MsgTable& GameCli2Srv();
const MsgTable& GameSrv2Cli();

class GamePeer : public ChannelPeer {
public:
    // A net message that arrived: its class index and its poke bytes.
    struct NetMsg {
        ConnId conn = 0;
        uint16_t classIndex = 0;
        std::string bytes;
    };
    // A net message the server sent a client.
    struct Sent {
        ConnId conn = 0;
        uint16_t classIndex = 0;
    };
    using NetMsgHandler = std::function<void(ConnId, const voNetMessage&)>;

    GamePeer(); // listening once constructed
    ~GamePeer() override;

    // Answers
    void SetJoinResult(uint32_t result);
    // The name the member lists give a player ("Player {id}" without one).
    void SetPlayerName(uint32_t playerId, std::string name);
    // The states sent first for a game-state request, in order (poked now).
    void AddInitialState(voNetMsgSDLState& state);
    // The member list sent for a member-list request in place of the
    // members (poked now).
    void SetMembersList(voNetMsgMembersList& list);
    // Replaces the server's own handling of one net message class.
    void SetNetMsgHandler(uint16_t classIndex, NetMsgHandler handler);
    // The instance's net group, as the ownership messages name it (the
    // unknown group until set).
    void SetAgeGroup(const voNetGroupId& group);
    // A leaver's removal goes out before its avatar's unload (false: after).
    void SetRemoveBeforeUnload(bool first);
    // Merges a state record's stream (its header and body) into the one
    // kept: given the kept stream and the one that arrived, the stream to
    // keep, or nullopt when the two cannot be merged (the newest then
    // stands). Called on the server thread.
    using StateMerger = std::function<std::optional<std::string>(const std::string& kept,
                                                                 const std::string& incoming)>;
    void SetStateMerger(StateMerger merger);

    // Sending (any thread): the message is poked on the calling thread.
    void SendNetMsg(ConnId conn, voNetMessage& msg);
    void SendGameMgrMsg(ConnId conn, std::string bytes);
    // A propagated buffer of any type and bytes, read or not.
    void SendRawBuffer(ConnId conn, uint32_t type, std::string bytes);

    // What arrived
    std::vector<NetMsg> NetMessages() const;
    bool WaitForNetMsg(uint16_t classIndex, size_t count = 1,
                       std::chrono::milliseconds timeout = kDefaultWait) const;
    std::vector<ConnId> JoinedConnections() const;
    // Net messages of every class that arrived in all, without copying them.
    bool WaitForNetMsgTotal(size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;
    // The player ids of the members, in join order.
    std::vector<uint32_t> Members() const;
    bool WaitForMembers(size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;
    // The player id of the member that owns the instance's group (0: none).
    uint32_t Owner() const;
    // The net messages the server sent, in order.
    std::vector<Sent> SentMessages() const;

private:
    // A kept state record: its object, its description, the message that
    // last carried it (with the whole record) and the record's stream.
    struct StoredState {
        voUoid object;
        std::string desc;
        std::pair<uint16_t, std::string> msg;
        std::string stream;
    };
    struct Member {
        ConnId conn = 0;
        uint32_t playerId = 0;
        voUoid avatar;                         // once paged in
        std::string loadClone;                 // its avatar's load-clone message, poked
        std::vector<StoredState> avatarStates; // its avatar's records, first stored first
    };

    void OnMessage(ConnId conn, const ChannelMsg& msg) override;
    void OnChannelClosed(ConnId conn) override;
    void PropagateBuffer(ConnId conn, const ChannelMsg& msg);
    void HandleNetMsg(ConnId conn, uint16_t classIndex, const std::string& bytes);
    void SendBuffer(ConnId conn, uint16_t classIndex, const std::string& bytes);
    void SendNetMsgNow(ConnId conn, voNetMessage& msg);

    // The server's routing (server thread, fMutex not held).
    void SendGameState(ConnId conn);
    void SendMembersList(ConnId conn);
    void Route(ConnId conn, const voNetMessage& msg, uint16_t classIndex, const std::string& bytes);
    void Keep(ConnId conn, const voNetMessage& msg, uint16_t classIndex, const std::string& bytes);
    // Under fMutex: the record a state message carries, merged into the
    // one kept in states.
    void KeepState(std::vector<StoredState>& states, const voNetMsgSDLState& state,
                   uint16_t classIndex, const std::string& bytes);
    void AnnounceMember(const Member& member, bool adding);
    void SendOwnership(ConnId conn, bool ownIt);
    std::vector<ConnId> OthersThan(ConnId conn) const;

    // Under fMutex
    uint32_t fJoinResult = 0;
    std::vector<std::pair<uint16_t, std::string>> fInitialStates;
    std::optional<std::pair<uint16_t, std::string>> fMembersList;
    std::map<uint16_t, NetMsgHandler> fNetMsgHandlers;
    std::vector<NetMsg> fNetMsgs;
    std::vector<Sent> fSent;
    std::vector<Member> fMembers; // join order
    std::optional<ConnId> fOwner; // the member that owns the group
    voNetGroupId fAgeGroup = voNetGroup::kNetGroupUnknown;
    bool fRemoveBeforeUnload = false;
    std::map<uint32_t, std::string> fNames;
    std::vector<StoredState> fStates; // the age's persisted records, first stored first
    StateMerger fStateMerger;
};

} // namespace test
