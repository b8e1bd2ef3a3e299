#include "support/servers/GamePeer.h"

#include "CoreLib/crStream.h"
#include "support/servers/NetResults.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "voNetCommon/voNetCommonCreatable.h"
#include "voNetMessage/voNetMessageCreatable.h"

#include <algorithm>

namespace test {

using namespace fields;

namespace {

std::pair<uint16_t, std::string> Poked(voNetMessage& msg) {
    crRAMStream out;
    msg.PokeBuffer(&out);
    return {msg.ClassIndex(),
            std::string(reinterpret_cast<const char*>(out.GetData()), out.GetEOF())};
}

} // namespace

const MsgTable& GameCli2Srv() {
    static const MsgTable table{
        {"kCli2Game_PingRequest", 0, {U32}},
        {"kCli2Game_JoinAgeRequest", 1, {U32, U32, Data(16), U32}},
        {"kCli2Game_PropagateBuffer", 2, {U32, VarCount(1048576, 1), VarPtr}},
        {"kCli2Game_GameMgrMsg", 3, {VarCount(1048576, 1), VarPtr}},
    };
    return table;
}

const MsgTable& GameSrv2Cli() {
    static const MsgTable table{
        {"kGame2Cli_PingReply", 0, {U32}},
        {"kGame2Cli_JoinAgeReply", 1, {U32, U32}},
        {"kGame2Cli_PropagateBuffer", 2, {U32, VarCount(1048576, 1), VarPtr}},
        {"kGame2Cli_GameMgrMsg", 3, {VarCount(1048576, 1), VarPtr}},
    };
    return table;
}

GamePeer::GamePeer() : ChannelPeer("game", kConnTypeCliToGame, 36, GameCli2Srv(), GameSrv2Cli()) {
    voNetMsgMembersList empty;
    fMembersList = Poked(empty);
    Start();
}

GamePeer::~GamePeer() {
    Stop();
}

void GamePeer::SetJoinResult(uint32_t result) {
    std::lock_guard lock(fMutex);
    fJoinResult = result;
}

void GamePeer::AddInitialState(voNetMsgSDLState& state) {
    auto poked = Poked(state);
    std::lock_guard lock(fMutex);
    fInitialStates.push_back(std::move(poked));
}

void GamePeer::ClearInitialStates() {
    std::lock_guard lock(fMutex);
    fInitialStates.clear();
}

void GamePeer::SetMembersList(voNetMsgMembersList& list) {
    auto poked = Poked(list);
    std::lock_guard lock(fMutex);
    fMembersList = std::move(poked);
}

void GamePeer::SetNetMsgHandler(uint16_t classIndex, NetMsgHandler handler) {
    std::lock_guard lock(fMutex);
    if (handler)
        fNetMsgHandlers[classIndex] = std::move(handler);
    else
        fNetMsgHandlers.erase(classIndex);
}

void GamePeer::SendNetMsg(ConnId conn, voNetMessage& msg) {
    auto [index, bytes] = Poked(msg);
    Post([this, conn, index = index, bytes = std::move(bytes)] { SendBuffer(conn, index, bytes); });
}

void GamePeer::SendGameMgrMsg(ConnId conn, std::string bytes) {
    const auto size = static_cast<uint32_t>(bytes.size());
    SendMessage(conn, kGame2Cli_GameMgrMsg, {size, std::move(bytes)});
}

void GamePeer::SendRawBuffer(ConnId conn, uint32_t type, std::string bytes) {
    const auto size = static_cast<uint32_t>(bytes.size());
    SendMessage(conn, kGame2Cli_PropagateBuffer, {type, size, std::move(bytes)});
}

std::vector<GamePeer::NetMsg> GamePeer::NetMessages() const {
    std::lock_guard lock(fMutex);
    return fNetMsgs;
}

bool GamePeer::WaitForNetMsg(uint16_t classIndex, size_t count,
                             std::chrono::milliseconds timeout) const {
    return WaitFor(
        [&] {
            return static_cast<size_t>(
                       std::count_if(fNetMsgs.begin(), fNetMsgs.end(), [&](const NetMsg& m) {
                           return m.classIndex == classIndex;
                       })) >= count;
        },
        timeout);
}

bool GamePeer::WaitForNetMsgTotal(size_t count, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return fNetMsgs.size() >= count; }, timeout);
}

std::vector<LoopbackServer::ConnId> GamePeer::JoinedConnections() const {
    std::lock_guard lock(fMutex);
    return fJoined;
}

void GamePeer::SendBuffer(ConnId conn, uint16_t classIndex, const std::string& bytes) {
    Reply(conn, kGame2Cli_PropagateBuffer,
          {uint32_t(classIndex), static_cast<uint32_t>(bytes.size()), bytes});
}

void GamePeer::OnMessage(ConnId conn, const ChannelMsg& msg) {
    switch (msg.id) {
    case kCli2Game_PingRequest:
        Reply(conn, kGame2Cli_PingReply, {msg.U32(0)});
        break;
    case kCli2Game_JoinAgeRequest: {
        uint32_t result;
        {
            std::lock_guard lock(fMutex);
            result = fJoinResult;
            if (result == kNetSuccess &&
                std::find(fJoined.begin(), fJoined.end(), conn) == fJoined.end())
                fJoined.push_back(conn);
        }
        Changed();
        Reply(conn, kGame2Cli_JoinAgeReply, {msg.U32(0), result});
        break;
    }
    case kCli2Game_PropagateBuffer:
        PropagateBuffer(conn, msg);
        break;
    case kCli2Game_GameMgrMsg:
        // Recorded with the other messages; the mini-game side is the test's.
        break;
    }
}

void GamePeer::PropagateBuffer(ConnId conn, const ChannelMsg& msg) {
    const uint32_t type = msg.U32(0);
    const std::string bytes = msg.Bytes(2);
    if (type > 0xFFFF) {
        Refuse(conn, "net message class " + std::to_string(type));
        return;
    }
    const auto classIndex = static_cast<uint16_t>(type);
    voCreatable* created = voFactory::Create(classIndex);
    crRef<voNetMessage> netMsg(voNetMessage::ConvertNoRef(created), crStealRef);
    if (!netMsg) {
        if (created)
            created->UnRef();
        Refuse(conn, "no net message of class " + std::to_string(classIndex));
        return;
    }
    crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
    if (netMsg->PeekBuffer(&in) == 0) {
        Refuse(conn, "net message of class " + std::to_string(classIndex) + " does not read");
        return;
    }
    NetMsgHandler handler;
    {
        std::lock_guard lock(fMutex);
        fNetMsgs.push_back({conn, classIndex, bytes});
        auto it = fNetMsgHandlers.find(classIndex);
        if (it != fNetMsgHandlers.end())
            handler = it->second;
    }
    Changed();
    if (handler) {
        handler(conn, *netMsg);
        return;
    }
    if (classIndex == voNetMsgGameStateRequest::Index()) {
        std::vector<std::pair<uint16_t, std::string>> states;
        {
            std::lock_guard lock(fMutex);
            states = fInitialStates;
        }
        for (const auto& [index, state] : states)
            SendBuffer(conn, index, state);
        voNetMsgInitialAgeStateSent sent;
        sent.SetNumInitialSDLStates(static_cast<uint32_t>(states.size()));
        const auto [index, poked] = Poked(sent);
        SendBuffer(conn, index, poked);
        return;
    }
    if (classIndex == voNetMsgMembersListReq::Index()) {
        std::pair<uint16_t, std::string> list;
        {
            std::lock_guard lock(fMutex);
            list = fMembersList;
        }
        SendBuffer(conn, list.first, list.second);
        return;
    }
    if (netMsg->NeedsBroadcast()) {
        std::vector<ConnId> others;
        {
            std::lock_guard lock(fMutex);
            for (ConnId joined : fJoined)
                if (joined != conn)
                    others.push_back(joined);
        }
        for (ConnId other : others)
            if (IsReady(other))
                SendBuffer(other, classIndex, bytes);
    }
}

void GamePeer::OnChannelClosed(ConnId conn) {
    std::lock_guard lock(fMutex);
    fJoined.erase(std::remove(fJoined.begin(), fJoined.end(), conn), fJoined.end());
}

} // namespace test
