/*
 * Plays the game server for test clients on top of ChannelPeer. OnMessage answers pings and joins
 * and passes net messages on to HandleNetMsg, which rebuilds the object, puts a member's player id
 * on it, and then runs a test's handler, answers a request for state or members, or keeps the
 * message (Keep) and relays it (Route). Stored messages are a class index and bytes, so later uses
 * read back a fresh object and change that. fMembers stays in join order, which decides who
 * inherits ownership. fMutex guards the shared tables and is released before sending.
 */
#include "support/servers/GamePeer.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "support/servers/NetResults.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "voNetCommon/voNetCommonCreatable.h"
#include "voNetMessage/voNetMessageCreatable.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <algorithm>
#include <optional>

namespace test {

using namespace fields;

namespace {

std::pair<uint16_t, std::string> Poked(voNetMessage& msg) {
    crRAMStream out;
    msg.PokeBuffer(&out);
    return {msg.ClassIndex(),
            std::string(reinterpret_cast<const char*>(out.GetData()), out.GetEOF())};
}

// The net message of that class read from its poke bytes, or null.
crRef<voNetMessage> Peeked(uint16_t classIndex, const std::string& bytes) {
    voCreatable* created = voFactory::Create(classIndex);
    // The reference takes over the one Create gave. When the object is not a net message the
    // conversion yields null, nothing has taken it over, and it must be released here.
    crRef<voNetMessage> msg(voNetMessage::ConvertNoRef(created), crStealRef);
    if (!msg) {
        if (created)
            created->UnRef();
        return msg;
    }
    crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
    return msg->PeekBuffer(&in) != 0 ? msg : crRef<voNetMessage>();
}

// The state record's stream a state message carries (inflated by the peek),
// or "" when it carries none.
std::string StreamOf(const voNetMsgSDLState& state) {
    const voNetMsgStreamHelper* part = state.StreamInfo();
    const uint32_t len = std::min(part->GetStreamLen(), part->GetStreamBufLen());
    // A stream that is still compressed counts as none, since its bytes could not be read as a
    // record.
    if (!part->GetStreamBuf() || part->GetCompressionType() != voNetMessage::kCompressionNone)
        return std::string();
    return std::string(reinterpret_cast<const char*>(part->GetStreamBuf()), len);
}

// The name of the state description a record's stream header names ("" for
// a stream without a header). Read here rather than by the state records,
// which need the state descriptions that a server thread may not share
// with a client in the same process.
std::string DescNameOf(const std::string& stream) {
    crReadOnlyStream in(static_cast<int>(stream.size()), stream.data());
    crCheckedReader read(&in);
    uint16_t flags = 0;
    ST::string name;
    constexpr uint16_t kAddedVarLengthIO = 0x8000; // the header's format bit
    // The order matters: the flags come first in the stream, and the name is read only when the
    // format bit is set. A failed read gives an empty name as well.
    if (!read.LE16(&flags) || !(flags & kAddedVarLengthIO) ||
        !read.SafeString(&name, ST::substitute_invalid))
        return std::string();
    return name.to_std_string();
}

} // namespace

// OnMessage reads fields by their index here, so the order is part of the contract: a join's
// player id is field 3, and a buffer's class, byte count and bytes are fields 0, 1 and 2.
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

// 36 is the connect data's own count (4) plus the account and age ids of 16 bytes each. The tables
// are function-local statics, so they exist when the base constructor takes them.
GamePeer::GamePeer() : ChannelPeer("game", kConnTypeCliToGame, 36, GameCli2Srv(), GameSrv2Cli()) {
    Start();
}

GamePeer::~GamePeer() {
    Stop();
}

// Holds for joins from now on. Any result other than kNetSuccess is sent back as it is, and the
// player does not become a member.
void GamePeer::SetJoinResult(uint32_t result) {
    std::lock_guard lock(fMutex);
    fJoinResult = result;
}

void GamePeer::SetPlayerName(uint32_t playerId, std::string name) {
    std::lock_guard lock(fMutex);
    fNames[playerId] = std::move(name);
}

void GamePeer::AddInitialState(voNetMsgSDLState& state) {
    auto poked = Poked(state);
    std::lock_guard lock(fMutex);
    fInitialStates.push_back(std::move(poked));
}

void GamePeer::SetMembersList(voNetMsgMembersList& list) {
    auto poked = Poked(list);
    std::lock_guard lock(fMutex);
    // From now on this list answers each members request in place of the one built from fMembers.
    fMembersList = std::move(poked);
}

void GamePeer::SetNetMsgHandler(uint16_t classIndex, NetMsgHandler handler) {
    std::lock_guard lock(fMutex);
    if (handler)
        fNetMsgHandlers[classIndex] = std::move(handler);
    else
        fNetMsgHandlers.erase(classIndex);
}

void GamePeer::SetAgeGroup(const voNetGroupId& group) {
    std::lock_guard lock(fMutex);
    fAgeGroup = group;
}

void GamePeer::SetRemoveBeforeUnload(bool first) {
    std::lock_guard lock(fMutex);
    fRemoveBeforeUnload = first;
}

void GamePeer::SetStateMerger(StateMerger merger) {
    std::lock_guard lock(fMutex);
    fStateMerger = std::move(merger);
}

void GamePeer::SendNetMsg(ConnId conn, voNetMessage& msg) {
    // Written out on the calling thread, so msg need not outlive the call. Unlike SendNetMsgNow
    // this leaves the message's time as the test set it.
    auto [index, bytes] = Poked(msg);
    Post([this, conn, index = index, bytes = std::move(bytes)] { SendBuffer(conn, index, bytes); });
}

void GamePeer::SendGameMgrMsg(ConnId conn, std::string bytes) {
    const auto size = static_cast<uint32_t>(bytes.size());
    SendMessage(conn, kGame2Cli_GameMgrMsg, {size, std::move(bytes)});
}

// type is the full 32-bit field and is not checked against the known classes, so a test can send a
// class that does not exist. Nothing is added to fSent here.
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
    std::vector<ConnId> out;
    for (const Member& member : fMembers)
        out.push_back(member.conn);
    return out;
}

std::vector<uint32_t> GamePeer::Members() const {
    std::lock_guard lock(fMutex);
    std::vector<uint32_t> out;
    for (const Member& member : fMembers)
        out.push_back(member.playerId);
    return out;
}

bool GamePeer::WaitForMembers(size_t count, std::chrono::milliseconds timeout) const {
    // Equality, not at least: with count 1 this also waits for the second of two members to leave.
    return WaitFor([&] { return fMembers.size() == count; }, timeout);
}

uint32_t GamePeer::Owner() const {
    std::lock_guard lock(fMutex);
    for (const Member& member : fMembers)
        if (fOwner && member.conn == *fOwner)
            return member.playerId;
    return 0;
}

std::vector<GamePeer::Sent> GamePeer::SentMessages() const {
    std::lock_guard lock(fMutex);
    return fSent;
}

void GamePeer::SendBuffer(ConnId conn, uint16_t classIndex, const std::string& bytes) {
    {
        std::lock_guard lock(fMutex);
        // Noted before the reply goes out, so a test that sees the client react finds the entry
        // already there.
        fSent.push_back({conn, classIndex});
    }
    Reply(conn, kGame2Cli_PropagateBuffer,
          {uint32_t(classIndex), static_cast<uint32_t>(bytes.size()), bytes});
}

void GamePeer::SendNetMsgNow(ConnId conn, voNetMessage& msg) {
    // The server's own messages name no player and carry the server's
    // clock; what goes on in a member's name keeps the member's time.
    if (!msg.GetHasPlayerID())
        msg.SetTimeSent(voUnifiedTime::GetCurrent(voUnifiedTime::kGmt));
    const auto [index, bytes] = Poked(msg);
    SendBuffer(conn, index, bytes);
}

// Returns a copy, so the caller can send without holding fMutex. The lock is taken here, and
// callers must have released theirs.
std::vector<LoopbackServer::ConnId> GamePeer::OthersThan(ConnId conn) const {
    std::vector<ConnId> out;
    std::lock_guard lock(fMutex);
    for (const Member& member : fMembers)
        if (member.conn != conn)
            out.push_back(member.conn);
    return out;
}

void GamePeer::OnMessage(ConnId conn, const ChannelMsg& msg) {
    switch (msg.id) {
    case kCli2Game_PingRequest:
        Reply(conn, kGame2Cli_PingReply, {msg.U32(0)});
        break;
    case kCli2Game_JoinAgeRequest: {
        uint32_t result;
        std::optional<Member> joined;
        bool owns = false;
        {
            std::lock_guard lock(fMutex);
            result = fJoinResult;
            const uint32_t playerId = msg.U32(3);
            // A repeated join on the same connection is answered but adds no second member, sends
            // no ownership and announces nothing.
            const bool known = std::any_of(fMembers.begin(), fMembers.end(),
                                           [&](const Member& m) { return m.conn == conn; });
            // A player is in the age once: a second join of a member's
            // player, from another connection, is refused and the member
            // stays as it was.
            const bool elsewhere =
                std::any_of(fMembers.begin(), fMembers.end(), [&](const Member& m) {
                    return m.conn != conn && m.playerId == playerId;
                });
            // If player 7 is in through connection 1, a join as 7 on connection 2 gets this
            // result. A failure set by SetJoinResult takes precedence.
            if (result == kNetSuccess && elsewhere)
                result = kNetErrLoggedInElsewhere;
            if (result == kNetSuccess && !known) {
                fMembers.push_back({conn, playerId, voUoid(), std::string(), {}});
                joined = fMembers.back();
                // The instance's first member owns its group.
                if (!fOwner) {
                    fOwner = conn;
                    owns = true;
                }
            }
        }
        Changed();
        // The join reply goes first; ownership and the news to the others follow, and only for a
        // new member.
        Reply(conn, kGame2Cli_JoinAgeReply, {msg.U32(0), result});
        if (joined) {
            SendOwnership(conn, owns);
            AnnounceMember(*joined, true);
        }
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
    // The class index has 16 bits but the field has 32: without this check 65537 would be cut to
    // class 1.
    if (type > 0xFFFF) {
        Refuse(conn, "net message class " + std::to_string(type));
        return;
    }
    HandleNetMsg(conn, static_cast<uint16_t>(type), msg.Bytes(2));
}

void GamePeer::HandleNetMsg(ConnId conn, uint16_t classIndex, const std::string& bytes) {
    if (classIndex >= voFactory::GetNumClasses() ||
        !voFactory::DerivesFrom(voNetMessage::Index(), classIndex)) {
        Refuse(conn, "no net message of class " + std::to_string(classIndex));
        return;
    }
    crRef<voNetMessage> netMsg = Peeked(classIndex, bytes);
    if (!netMsg) {
        Refuse(conn, "net message of class " + std::to_string(classIndex) + " does not read");
        return;
    }
    // What a member sends goes on in the name the connection joined with,
    // whatever player id the message itself claims; what arrived is
    // recorded as it came.
    std::optional<uint32_t> sender;
    {
        std::lock_guard lock(fMutex);
        auto member = std::find_if(fMembers.begin(), fMembers.end(),
                                   [&](const Member& m) { return m.conn == conn; });
        if (member != fMembers.end())
            sender = member->playerId;
    }
    // Stays empty for a connection that has not joined; for a member it holds the message
    // rewritten in its name. bytes keeps the original for the record.
    std::string relayed;
    if (sender) {
        netMsg->SetPlayerID(*sender);
        // Only the server's answer to a game-state request is the age's
        // initial state; a member's flag says nothing.
        if (auto* state = voNetMsgSDLState::ConvertNoRef(netMsg.Get()))
            state->SetIsInitialState(false);
        else if (auto* clone = voNetMsgLoadClone::ConvertNoRef(netMsg.Get()))
            clone->SetIsInitialState(false);
        relayed = Poked(*netMsg).second;
    }
    NetMsgHandler handler;
    {
        // Copied out so that the handler runs unlocked and may call back into the peer.
        std::lock_guard lock(fMutex);
        auto it = fNetMsgHandlers.find(classIndex);
        if (it != fNetMsgHandlers.end())
            handler = it->second;
    }
    // Recorded once the server has dealt with it: a test that sees the
    // record sees what the server sent for it too.
    const auto record = [&] {
        {
            std::lock_guard lock(fMutex);
            fNetMsgs.push_back({conn, classIndex, bytes});
        }
        Changed();
    };
    if (handler) {
        // The handler gets the message after the sender's id was put in, and it replaces the whole
        // of the default: no state answer, no keeping, no relay.
        handler(conn, *netMsg);
        record();
        return;
    }
    // These two requests are answered for any connection, joined or not.
    if (classIndex == voNetMsgGameStateRequest::Index()) {
        SendGameState(conn);
    } else if (classIndex == voNetMsgMembersListReq::Index()) {
        SendMembersList(conn);
    } else if (sender) {
        // Only a member speaks in the age: a connection that has not
        // joined has no name to relay its messages in.
        Keep(conn, *netMsg, classIndex, relayed);
        Route(conn, *netMsg, classIndex, relayed);
    }
    record();
}

// Sends a newcomer what it missed, in the order given states, avatars, avatar states, age states,
// and last the number of messages. The lists are copied under the lock and sent after it is
// released.
void GamePeer::SendGameState(ConnId conn) {
    std::vector<std::pair<uint16_t, std::string>> given;
    std::vector<std::string> clones;
    std::vector<std::pair<uint16_t, std::string>> kept;
    {
        std::lock_guard lock(fMutex);
        given = fInitialStates;
        for (const Member& member : fMembers)
            if (member.conn != conn && !member.loadClone.empty())
                clones.push_back(member.loadClone);
        // The avatars' states after the avatars they name.
        for (const Member& member : fMembers)
            if (member.conn != conn)
                for (const StoredState& stored : member.avatarStates)
                    kept.push_back(stored.msg);
        for (const StoredState& stored : fStates)
            kept.push_back(stored.msg);
    }
    uint32_t count = 0;
    // What a test gave goes out as it stands.
    for (const auto& [index, bytes] : given) {
        SendBuffer(conn, index, bytes);
        ++count;
    }
    // The avatars before the states: the avatars' states name them.
    for (const std::string& bytes : clones) {
        // A fresh object is read from the stored bytes, so setting the flag does not change what
        // is kept.
        crRef<voNetMessage> msg = Peeked(voNetMsgLoadClone::Index(), bytes);
        if (auto* clone = voNetMsgLoadClone::ConvertNoRef(msg.Get())) {
            clone->SetIsInitialState(true);
            SendNetMsgNow(conn, *clone);
            ++count;
        }
    }
    for (const auto& [index, bytes] : kept) {
        crRef<voNetMessage> msg = Peeked(index, bytes);
        if (auto* state = voNetMsgSDLState::ConvertNoRef(msg.Get())) {
            state->SetIsInitialState(true);
            SendNetMsgNow(conn, *state);
            ++count;
        }
    }
    voNetMsgInitialAgeStateSent sent;
    // Clones count as well as states: 1 given, 2 avatars and 3 kept states make 6. Messages that
    // do not read back are left out of the count, as they were not sent.
    sent.SetNumInitialSDLStates(count);
    SendNetMsgNow(conn, sent);
}

void GamePeer::SendMembersList(ConnId conn) {
    std::optional<std::pair<uint16_t, std::string>> given;
    voNetMsgMembersList list;
    {
        std::lock_guard lock(fMutex);
        given = fMembersList;
        for (const Member& member : fMembers) {
            if (member.conn == conn)
                continue;
            auto* info = new voNetMsgMemberInfoHelper; // the list owns it
            info->GetClientGuid()->SetPlayerID(member.playerId);
            // A player without a set name gets one from its id, such as "Player 7"; AnnounceMember
            // must use the same rule or a client would see two names.
            auto name = fNames.find(member.playerId);
            info->GetClientGuid()->SetPlayerName(name != fNames.end()
                                                     ? ST::string(name->second)
                                                     : ST::format("Player {}", member.playerId));
            info->SetAvatarUoid(member.avatar);
            list.MemberListInfo()->AddMember(info);
        }
    }
    if (given)
        SendBuffer(conn, given->first, given->second);
    else
        SendNetMsgNow(conn, list);
}

// Tells the others, not the member itself, and carries its current avatar. It takes fMutex twice,
// here and in OthersThan, so it must be called without the lock; callers pass a copy of the
// member.
void GamePeer::AnnounceMember(const Member& member, bool adding) {
    voNetMsgMemberUpdate update;
    update.SetAddingMember(adding);
    voClientGuid* guid = update.MemberInfo()->GetClientGuid();
    guid->SetPlayerID(member.playerId);
    {
        std::lock_guard lock(fMutex);
        auto name = fNames.find(member.playerId);
        guid->SetPlayerName(name != fNames.end() ? ST::string(name->second)
                                                 : ST::format("Player {}", member.playerId));
    }
    update.MemberInfo()->SetAvatarUoid(member.avatar);
    for (ConnId other : OthersThan(member.conn))
        if (IsReady(other))
            SendNetMsgNow(other, update);
}

void GamePeer::SendOwnership(ConnId conn, bool ownIt) {
    voNetMsgGroupOwner owner;
    {
        std::lock_guard lock(fMutex);
        owner.GetGroups().push_back({fAgeGroup, ownIt});
    }
    SendNetMsgNow(conn, owner);
}

// Remembers from a member's message what a later joiner will need: its avatar's id, its avatar's
// load message, and the states. A connection that is not a member leaves no trace.
void GamePeer::Keep(ConnId conn, const voNetMessage& msg, uint16_t classIndex,
                    const std::string& bytes) {
    // Filled under the lock and announced after it, because AnnounceMember takes the lock again.
    std::optional<Member> paged;
    {
        std::lock_guard lock(fMutex);
        auto member = std::find_if(fMembers.begin(), fMembers.end(),
                                   [&](const Member& m) { return m.conn == conn; });
        if (member == fMembers.end())
            return;
        if (const auto* page = voNetMsgPlayerPage::ConvertNoRef(&msg)) {
            // An unload puts back the empty voUoid(); in both cases the others get a new member
            // update that carries the current avatar.
            member->avatar = page->GetUnload() ? voUoid() : page->GetUoid();
            paged = *member;
        } else if (const auto* clone = voNetMsgLoadClone::ConvertNoRef(&msg)) {
            // Only a member's own avatar is kept for those who come later.
            const voUoid& uoid = clone->ObjectInfo()->GetUoid();
            if (clone->GetIsPlayer() && uoid.GetClonePlayerID() == member->playerId) {
                // bytes is the relayed form with the initial flag cleared; an unload empties the
                // field, which SendGameState and OnChannelClosed read as no avatar.
                member->loadClone = clone->GetIsLoading() ? bytes : std::string();
                // An unloaded avatar's states go with it.
                if (!clone->GetIsLoading())
                    std::erase_if(member->avatarStates,
                                  [&](const StoredState& s) { return s.object == uoid; });
            }
        } else if (const auto* state = voNetMsgSDLState::ConvertNoRef(&msg)) {
            const voUoid& uoid = state->ObjectInfo()->GetUoid();
            if (state->IsAvatarState()) {
                // An avatar's state is its member's while the member is in:
                // only a member's own avatar is kept, and never as the
                // age's.
                if (uoid.IsClone() && uoid.GetClonePlayerID() == member->playerId)
                    KeepState(member->avatarStates, *state, classIndex, bytes);
            } else if (state->GetPersistOnServer()) {
                // States outside avatars are kept only when the message asks to persist, in the
                // one list shared by the age.
                KeepState(fStates, *state, classIndex, bytes);
            }
        }
    }
    if (paged)
        AnnounceMember(*paged, true);
}

// Holds one entry per pair of object and description name, so an object can have several
// descriptions kept side by side. Runs with fMutex held by Keep, so the merger must not call
// methods of this peer that take the lock.
void GamePeer::KeepState(std::vector<StoredState>& states, const voNetMsgSDLState& state,
                         uint16_t classIndex, const std::string& bytes) {
    const voUoid& uoid = state.ObjectInfo()->GetUoid();
    std::string stream = StreamOf(state);
    const std::string desc = DescNameOf(stream);
    auto stored = std::find_if(states.begin(), states.end(), [&](const StoredState& s) {
        return s.object == uoid && s.desc == desc;
    });
    if (stored == states.end()) {
        states.push_back({uoid, desc, {classIndex, bytes}, std::move(stream)});
        return;
    }
    // A client sends only the variables that changed: they go into the
    // record kept, and the newest message carries the whole of it.
    std::optional<std::string> merged;
    // Merging needs a merger, a readable description name and a stream kept before. Where one is
    // lacking, or the merger returns nothing, the new message replaces the old.
    if (fStateMerger && !desc.empty() && !stored->stream.empty())
        merged = fStateMerger(stored->stream, stream);
    crRef<voNetMessage> carrier = merged ? Peeked(classIndex, bytes) : crRef<voNetMessage>();
    if (auto* whole = voNetMsgSDLState::ConvertNoRef(carrier.Get())) {
        crRAMStream record;
        record.Write(static_cast<uint32_t>(merged->size()), merged->data());
        whole->StreamInfo()->CopyStream(&record);
        // Message and stream change together, so the next merge starts from the whole record and a
        // later joiner gets it too.
        stored->msg = Poked(*whole);
        stored->stream = std::move(*merged);
    } else {
        stored->msg = {classIndex, bytes};
        stored->stream = std::move(stream);
    }
}

// Sends to the listed receivers when the message carries a list, otherwise to the members other
// than the sender. An empty list reaches nobody.
void GamePeer::Route(ConnId conn, const voNetMessage& msg, uint16_t classIndex,
                     const std::string& bytes) {
    // Member lists and updates, ownership and the initial-state count are
    // the server's own word: a member's copy of one goes to nobody.
    if (!msg.NeedsBroadcast() || voNetMsgServerToClient::ConvertNoRef(&msg))
        return;
    const voNetMsgReceiversListHelper* receivers = nullptr;
    if (const auto* directed = voNetMsgGameMessageDirected::ConvertNoRef(&msg))
        receivers = directed->Receivers();
    else if (const auto* voice = voNetMsgVoice::ConvertNoRef(&msg))
        receivers = voice->Receivers();

    std::vector<ConnId> to;
    if (receivers) {
        std::lock_guard lock(fMutex);
        // Ids that match no member are passed over, and a connection is added once even if its id
        // is listed twice: 5, 5, 9 with only 5 present gives one send.
        for (size_t i = 0; i < receivers->GetNumReceivers(); ++i) {
            const uint32_t id = receivers->GetReceiverPlayerID(i);
            for (const Member& member : fMembers)
                if (member.playerId == id &&
                    std::find(to.begin(), to.end(), member.conn) == to.end())
                    to.push_back(member.conn);
        }
    } else {
        to = OthersThan(conn);
    }
    for (ConnId other : to)
        if (IsReady(other))
            SendBuffer(other, classIndex, bytes);
}

// A connection that never joined leaves nothing to undo. For a member the tables are brought up to
// date under the lock first and the others are told afterwards, from the copy in left.
void GamePeer::OnChannelClosed(ConnId conn) {
    std::optional<Member> left;
    std::optional<ConnId> heir;
    bool removeFirst = false;
    {
        std::lock_guard lock(fMutex);
        auto member = std::find_if(fMembers.begin(), fMembers.end(),
                                   [&](const Member& m) { return m.conn == conn; });
        if (member == fMembers.end())
            return;
        left = *member;
        fMembers.erase(member);
        // What the leaver's avatar was goes with it.
        std::erase_if(fStates, [&](const StoredState& s) {
            // The leaver's own avatarStates went with the Member; this removes states in the
            // shared list that name one of its clones.
            return s.object.IsClone() && s.object.GetClonePlayerID() == left->playerId;
        });
        // An owner's group goes to the member that has been there longest.
        if (fOwner == conn) {
            // The leaver is already erased, so front() cannot pick it again; with no members left,
            // the next to join becomes the owner.
            fOwner.reset();
            if (!fMembers.empty())
                heir = fOwner = fMembers.front().conn;
        }
        // Decides the order the others see: the member update before the unload when true, after
        // it when false.
        removeFirst = fRemoveBeforeUnload;
    }
    Changed();
    // The others unload its avatar in its name and drop it from their
    // member lists.
    if (removeFirst)
        AnnounceMember(*left, false);
    crRef<voNetMessage> unload = left->loadClone.empty()
                                     ? crRef<voNetMessage>()
                                     : Peeked(voNetMsgLoadClone::Index(), left->loadClone);
    if (auto* clone = voNetMsgLoadClone::ConvertNoRef(unload.Get())) {
        clone->SetIsLoading(false);
        clone->SetIsInitialState(false);
        clone->SetPlayerID(left->playerId);
        for (ConnId other : OthersThan(conn))
            if (IsReady(other))
                SendNetMsgNow(other, *clone);
    }
    if (!removeFirst)
        AnnounceMember(*left, false);
    if (heir && IsReady(*heir))
        SendOwnership(*heir, true);
}

} // namespace test
