// The game server of an age on loopback.
//
// It answers the join request, reads every propagated buffer as the net
// message its class index names (a buffer that does not read closes that
// connection), answers the game-state request with the state records a
// test gave and then the count of them, answers the member-list request,
// relays every message that asks for broadcast to the other joined clients,
// and records the game-manager messages. Net messages and game-manager
// messages can be sent to a client at any time.
#pragma once

#include "support/servers/ChannelPeer.h"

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
    using NetMsgHandler = std::function<void(ConnId, const voNetMessage&)>;

    GamePeer(); // listening once constructed
    ~GamePeer() override;

    // Answers
    void SetJoinResult(uint32_t result);
    // The states sent for a game-state request, in order (poked now).
    void AddInitialState(voNetMsgSDLState& state);
    void ClearInitialStates();
    // The member list sent for a member-list request (poked now; an empty
    // list until set).
    void SetMembersList(voNetMsgMembersList& list);
    // Replaces the server's own handling of one net message class.
    void SetNetMsgHandler(uint16_t classIndex, NetMsgHandler handler);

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

private:
    void OnMessage(ConnId conn, const ChannelMsg& msg) override;
    void OnChannelClosed(ConnId conn) override;
    void PropagateBuffer(ConnId conn, const ChannelMsg& msg);
    void SendBuffer(ConnId conn, uint16_t classIndex, const std::string& bytes);

    // Under fMutex
    uint32_t fJoinResult = 0;
    std::vector<std::pair<uint16_t, std::string>> fInitialStates;
    std::pair<uint16_t, std::string> fMembersList;
    std::map<uint16_t, NetMsgHandler> fNetMsgHandlers;
    std::vector<NetMsg> fNetMsgs;
    std::vector<ConnId> fJoined;
};

} // namespace test
