/*
 * Keeps a small vault in memory, nodes by id plus parent-child references, and answers an
 * AuthPeer's vault requests from it. The constructor installs one handler for the request ids it
 * serves; Handle first looks for a failure the test has set for that id, and otherwise Answer
 * reads or changes the vault and sends the reply. Tests fill and inspect the same data through the
 * public methods, so both sides take fMutex, and nodes are copied on the way in and out. Changes
 * made by a request produce only its own reply; change notices to clients are left to the test.
 */
#include "support/servers/AuthVaultStore.h"

#include "CoreLib/stString.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"

#include <algorithm>
#include <set>

namespace test {

namespace {

// Results and node types the store answers with beside those of NetResults.
constexpr uint32_t kVaultNodeNotFound = 18;
constexpr uint32_t kNodeTypeAge = 3;
constexpr uint32_t kNodeTypeAgeInfo = 33;
constexpr uint32_t kNodeTypePlayerInfoList = 30;
// Caps a find reply at 512 ids, which is 2048 bytes of id data. Matches past the cap are dropped
// and the reply still reports success.
constexpr size_t kMaxFoundIds = 512;

// The constructor and destructor both walk this list. A request added here also needs a case in
// Answer, and one in Handle if it has a reply that can be made to fail.
constexpr uint16_t kRequests[] = {
    kCli2Auth_VaultNodeCreate,     kCli2Auth_VaultNodeFetch,  kCli2Auth_VaultNodeSave,
    kCli2Auth_VaultNodeAdd,        kCli2Auth_VaultNodeRemove, kCli2Auth_VaultFetchNodeRefs,
    kCli2Auth_VaultInitAgeRequest, kCli2Auth_VaultNodeFind,   kCli2Auth_VaultSetSeen,
};

crRef<NetVaultNode> Copy(const NetVaultNode& node) {
    crRef<NetVaultNode> copy(new NetVaultNode, crStealRef);
    copy->CopyFrom(node);
    return copy;
}

std::string Buffer(NetVaultNode& node) {
    std::vector<uint8_t> bytes;
    node.Write(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
}

// Reads a node from request bytes; false when they are not one node.
bool ReadNode(const std::string& bytes, NetVaultNode* node) {
    return node->Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Copies every field present in `from` onto `to`.
void Merge(const NetVaultNode& from, NetVaultNode* to) {
    const uint64_t used = from.GetFieldFlags();
    for (unsigned bit = 0; bit < NetVaultNode::kNumFields; ++bit) {
        const uint64_t field = uint64_t{1} << bit;
        if (!(used & field))
            continue;
        switch (NetVaultNode::GetFieldKind(bit)) {
        case NetVaultNode::kFieldUInt32:
        case NetVaultNode::kFieldInt32:
            to->SetUInt32Field(field, from.GetUInt32Field(field));
            break;
        case NetVaultNode::kFieldUuid:
            to->SetUuidField(field, from.GetUuidField(field));
            break;
        case NetVaultNode::kFieldBlob: {
            const std::vector<uint8_t>& blob = from.GetBlobField(field);
            to->ISetVaultBlob(field, blob.data(), blob.size());
            break;
        }
        default:
            to->SetStringField(field, from.GetStringField(field));
            break;
        }
    }
    // The setters above may mark fields as changed; stored nodes are kept with no dirty flags.
    to->SetDirtyFlags(0);
}

} // namespace

// The handlers capture this and the store holds the peer by reference, so the peer must outlive
// the store: the destructor still calls it to take the handlers out.
AuthVaultStore::AuthVaultStore(AuthPeer& peer) : fPeer(peer) {
    for (uint16_t id : kRequests)
        fPeer.SetHandler(
            id, [this](LoopbackServer::ConnId conn, const ChannelMsg& msg) { Handle(conn, msg); });
}

AuthVaultStore::~AuthVaultStore() {
    for (uint16_t id : kRequests)
        fPeer.SetHandler(id, nullptr);
}

// A node with id 0 gets the next free id; any other id is kept, and replaces a node already stored
// under it. fNextId then stays above the ids added: with fNextId at 5, adding node 40 moves it to
// 41, and adding node 7 afterwards leaves it at 41.
uint32_t AuthVaultStore::AddNode(const NetVaultNode& node) {
    crRef<NetVaultNode> copy = Copy(node);
    std::lock_guard lock(fMutex);
    if (copy->GetNodeId() == 0)
        copy->SetNodeId(fNextId++);
    copy->SetDirtyFlags(0);
    fNextId = std::max(fNextId, copy->GetNodeId() + 1);
    // Read before the move on the next line, which hands the node over to the map.
    const uint32_t id = copy->GetNodeId();
    fNodes[id] = std::move(copy);
    return id;
}

// Neither checks that the two nodes exist nor looks for an equal reference, so a test can build
// dangling or duplicate links. A client's add request does skip a known pair.
void AuthVaultStore::AddRef(uint32_t parentId, uint32_t childId, uint32_t ownerId, bool seen) {
    std::lock_guard lock(fMutex);
    fRefs.push_back({parentId, childId, ownerId, seen});
}

// Returns a copy, so the caller can read it without the lock while requests go on changing the
// stored node. An unknown id gives an empty reference.
crRef<NetVaultNode> AuthVaultStore::Node(uint32_t nodeId) const {
    std::lock_guard lock(fMutex);
    auto it = fNodes.find(nodeId);
    return it == fNodes.end() ? crRef<NetVaultNode>() : Copy(*it->second);
}

std::vector<NetVaultNodeRef> AuthVaultStore::Refs() const {
    std::lock_guard lock(fMutex);
    std::vector<NetVaultNodeRef> out;
    for (const Ref& ref : fRefs)
        out.push_back({ref.parentId, ref.childId, ref.ownerId, ref.seen});
    return out;
}

size_t AuthVaultStore::NodeCount() const {
    std::lock_guard lock(fMutex);
    return fNodes.size();
}

// Makes requests with this id fail with the result until it is called again with 0, which clears
// the entry. A failed request leaves the vault unchanged, since Handle then never reaches Answer.
void AuthVaultStore::FailRequests(uint16_t requestId, uint32_t result) {
    std::lock_guard lock(fMutex);
    if (result)
        fFailures[requestId] = result;
    else
        fFailures.erase(requestId);
}

// Affects fetches of this one node and wins over both stored bytes and a stored node. The node
// need not exist.
void AuthVaultStore::FailFetch(uint32_t nodeId, uint32_t result) {
    std::lock_guard lock(fMutex);
    fFetchFailures[nodeId] = result;
}

// Applies to ages first initialised after the call; an age already known keeps the lists it was
// given.
void AuthVaultStore::SetAgeListsOnInit(std::vector<int32_t> kinds) {
    std::lock_guard lock(fMutex);
    fAgeListsOnInit = std::move(kinds);
}

// The bytes are sent as they are, without being parsed, so a test can serve data that is not a
// valid node. The stored node, if there is one, is left alone.
void AuthVaultStore::SetFetchBytes(uint32_t nodeId, std::string bytes) {
    std::lock_guard lock(fMutex);
    fFetchBytes[nodeId] = std::move(bytes);
}

// Takes no lock itself: the caller must hold fMutex. Each record is 13 bytes, three 32-bit ids and
// a seen byte. With references 1-2, 2-3 and 3-1, starting at 1 writes all three records; the last
// leads back to a visited node, so the queue ends after 1, 2, 3.
std::string AuthVaultStore::RefsBelow(uint32_t nodeId, uint32_t* count) const {
    // Breadth first from the node; each reference once, so a tree that
    // loops back on itself still ends.
    std::string out;
    std::vector<bool> taken(fRefs.size(), false);
    std::set<uint32_t> visited{nodeId};
    std::vector<uint32_t> queue{nodeId};
    *count = 0;
    // Walks by index because the loop body appends to the queue, which could invalidate iterators.
    for (size_t next = 0; next < queue.size(); ++next) {
        for (size_t i = 0; i < fRefs.size(); ++i) {
            const Ref& ref = fRefs[i];
            if (taken[i] || ref.parentId != queue[next])
                continue;
            taken[i] = true;
            PutU32(out, ref.parentId);
            PutU32(out, ref.childId);
            PutU32(out, ref.ownerId);
            PutU8(out, ref.seen ? 1 : 0);
            ++*count;
            // Queues a child only on first sight. If 1 leads to 2 and 3, and both lead to 4, all
            // four references are written but 4 is searched once.
            if (visited.insert(ref.childId).second)
                queue.push_back(ref.childId);
        }
    }
    return out;
}

void AuthVaultStore::Handle(LoopbackServer::ConnId conn, const ChannelMsg& msg) {
    uint32_t failure = 0;
    {
        // The lock covers only the lookup and is released before Answer, which takes it again.
        std::lock_guard lock(fMutex);
        auto it = fFailures.find(msg.id);
        if (it != fFailures.end())
            failure = it->second;
    }
    const uint32_t transId = msg.U32(0);
    if (!failure) {
        Answer(conn, msg);
        return;
    }
    // Each failure reply has the same fields as the matching reply in Answer, with ids and counts
    // at zero and buffers empty.
    switch (msg.id) {
    case kCli2Auth_VaultNodeCreate:
        fPeer.SendMessage(conn, kAuth2Cli_VaultNodeCreated, {transId, failure, 0u});
        break;
    case kCli2Auth_VaultNodeFetch:
        fPeer.SendMessage(conn, kAuth2Cli_VaultNodeFetched, {transId, failure, 0u, std::string()});
        break;
    case kCli2Auth_VaultNodeSave:
        fPeer.SendMessage(conn, kAuth2Cli_VaultSaveNodeReply, {transId, failure});
        break;
    case kCli2Auth_VaultNodeAdd:
        fPeer.SendMessage(conn, kAuth2Cli_VaultAddNodeReply, {transId, failure});
        break;
    case kCli2Auth_VaultNodeRemove:
        fPeer.SendMessage(conn, kAuth2Cli_VaultRemoveNodeReply, {transId, failure});
        break;
    case kCli2Auth_VaultFetchNodeRefs:
        fPeer.SendMessage(conn, kAuth2Cli_VaultNodeRefsFetched,
                          {transId, failure, 0u, std::string()});
        break;
    case kCli2Auth_VaultInitAgeRequest:
        fPeer.SendMessage(conn, kAuth2Cli_VaultInitAgeReply, {transId, failure, 0u, 0u});
        break;
    case kCli2Auth_VaultNodeFind:
        fPeer.SendMessage(conn, kAuth2Cli_VaultNodeFindReply,
                          {transId, failure, 0u, std::string()});
        break;
    // A set-seen request ends here: it has no reply, so a failure set for it just drops the
    // change.
    default:
        break;
    }
}

void AuthVaultStore::Answer(LoopbackServer::ConnId conn, const ChannelMsg& msg) {
    const uint32_t transId = msg.U32(0);
    // Zero means no reply. That value is also the ping reply's id, but pings are not among the
    // requests handled here.
    uint16_t replyId = 0;
    FieldValues values;
    {
        std::lock_guard lock(fMutex);
        switch (msg.id) {
        // A node with no references below it, or an unknown one, gets success with a count of 0
        // rather than an error.
        case kCli2Auth_VaultFetchNodeRefs: {
            uint32_t count = 0;
            std::string refs = RefsBelow(msg.U32(1), &count);
            replyId = kAuth2Cli_VaultNodeRefsFetched;
            values = {transId, uint32_t(kNetSuccess), count, std::move(refs)};
            break;
        }
        case kCli2Auth_VaultNodeFetch: {
            const uint32_t nodeId = msg.U32(1);
            replyId = kAuth2Cli_VaultNodeFetched;
            auto failure = fFetchFailures.find(nodeId);
            auto bytes = fFetchBytes.find(nodeId);
            auto node = fNodes.find(nodeId);
            // The order decides what a test sees: a set failure first, then raw bytes, then the
            // stored node, and not-found only when none of the three has the id.
            if (failure != fFetchFailures.end()) {
                values = {transId, failure->second, 0u, std::string()};
            } else if (bytes != fFetchBytes.end()) {
                values = {transId, uint32_t(kNetSuccess), uint32_t(bytes->second.size()),
                          bytes->second};
            } else if (node != fNodes.end()) {
                std::string data = Buffer(*node->second);
                values = {transId, uint32_t(kNetSuccess), uint32_t(data.size()), std::move(data)};
            } else {
                values = {transId, kVaultNodeNotFound, 0u, std::string()};
            }
            break;
        }
        case kCli2Auth_VaultNodeFind: {
            NetVaultNode templateNode;
            std::string ids;
            uint32_t count = 0, result = kNetSuccess;
            if (!ReadNode(msg.Bytes(2), &templateNode)) {
                result = kNetErrInvalidParameter;
            } else {
                // The lock is held for the whole scan. No match at all is still a success, with an
                // empty id list.
                for (const auto& [id, node] : fNodes)
                    if (count < kMaxFoundIds && node->Matches(templateNode)) {
                        PutU32(ids, id);
                        ++count;
                    }
            }
            replyId = kAuth2Cli_VaultNodeFindReply;
            values = {transId, result, count, std::move(ids)};
            break;
        }
        case kCli2Auth_VaultNodeCreate: {
            crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
            uint32_t id = 0, result = kNetSuccess;
            if (!ReadNode(msg.Bytes(2), node.Get())) {
                result = kNetErrInvalidParameter;
            } else {
                // The id is taken only once the bytes have parsed, so a rejected create uses up no
                // id and replies with 0. The store's id replaces one the client may have sent.
                id = fNextId++;
                node->SetNodeId(id);
                node->SetDirtyFlags(0);
                fNodes[id] = std::move(node);
            }
            replyId = kAuth2Cli_VaultNodeCreated;
            values = {transId, result, id};
            break;
        }
        case kCli2Auth_VaultNodeSave: {
            NetVaultNode sent;
            uint32_t result = kNetSuccess;
            auto node = fNodes.find(msg.U32(1));
            // The bytes are checked before the node is, so unreadable data for an unknown node
            // reports an invalid parameter, not a missing node.
            if (!ReadNode(msg.Bytes(4), &sent))
                result = kNetErrInvalidParameter;
            else if (node == fNodes.end())
                result = kVaultNodeNotFound;
            else
                Merge(sent, node->second.Get());
            replyId = kAuth2Cli_VaultSaveNodeReply;
            values = {transId, result};
            break;
        }
        case kCli2Auth_VaultNodeAdd: {
            const uint32_t parentId = msg.U32(1), childId = msg.U32(2);
            const bool known = std::any_of(fRefs.begin(), fRefs.end(), [&](const Ref& ref) {
                return ref.parentId == parentId && ref.childId == childId;
            });
            // Adding a known pair again succeeds but changes nothing: the first owner and seen
            // flag stay.
            if (!known)
                fRefs.push_back({parentId, childId, msg.U32(3), false});
            replyId = kAuth2Cli_VaultAddNodeReply;
            values = {transId, uint32_t(kNetSuccess)};
            break;
        }
        case kCli2Auth_VaultNodeRemove: {
            const uint32_t parentId = msg.U32(1), childId = msg.U32(2);
            const size_t before = fRefs.size();
            // Removes every reference with this pair, including duplicates made through AddRef.
            // The nodes themselves stay; the size comparison below tells whether anything matched.
            std::erase_if(fRefs, [&](const Ref& ref) {
                return ref.parentId == parentId && ref.childId == childId;
            });
            replyId = kAuth2Cli_VaultRemoveNodeReply;
            values = {transId, fRefs.size() < before ? uint32_t(kNetSuccess) : kVaultNodeNotFound};
            break;
        }
        case kCli2Auth_VaultInitAgeRequest: {
            const std::string instance = msg.Bytes(1);
            // The raw instance bytes are the key. A repeated request for the same instance builds
            // nothing and gets the ids of the first one, whatever its other fields say.
            auto [it, isNew] = fAges.try_emplace(instance);
            if (isNew) {
                voUUID id;
                // The shorter of the two sizes bounds the copy, so an overlong instance field
                // cannot write past the UUID.
                std::copy_n(instance.begin(), std::min(instance.size(), sizeof(id.fData)),
                            id.fData);
                crRef<NetVaultNode> age(new NetVaultNode, crStealRef);
                age->SetNodeType(kNodeTypeAge);
                age->SetUuid(1, id);
                crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
                info->SetNodeType(kNodeTypeAgeInfo);
                info->SetUuid(1, id);
                // Invalid UTF-16 from the client is replaced with substitute characters instead of
                // raising an error.
                info->SetString64(2, ST::string::from_utf16(msg.Text(3), ST::substitute_invalid));
                info->SetString64(3, ST::string::from_utf16(msg.Text(4), ST::substitute_invalid));
                info->SetString64(4, ST::string::from_utf16(msg.Text(5), ST::substitute_invalid));
                info->SetInt32(1, static_cast<int32_t>(msg.U32(7)));
                info->SetInt32(3, static_cast<int32_t>(msg.U32(8)));
                // With fNextId at 10 and two list kinds set, the age becomes 10, its info node 11
                // and the lists 12 and 13. The references are 10-11, 11-12 and 11-13, and the
                // reply carries 10 and 11.
                const uint32_t ageId = fNextId++;
                const uint32_t infoId = fNextId++;
                age->SetNodeId(ageId);
                info->SetNodeId(infoId);
                age->SetDirtyFlags(0);
                info->SetDirtyFlags(0);
                fNodes[ageId] = std::move(age);
                fNodes[infoId] = std::move(info);
                fRefs.push_back({ageId, infoId, 0, false});
                for (int32_t kind : fAgeListsOnInit) {
                    crRef<NetVaultNode> list(new NetVaultNode, crStealRef);
                    list->SetNodeType(kNodeTypePlayerInfoList);
                    list->SetInt32(1, kind);
                    const uint32_t listId = fNextId++;
                    list->SetNodeId(listId);
                    list->SetDirtyFlags(0);
                    fNodes[listId] = std::move(list);
                    fRefs.push_back({infoId, listId, 0, false});
                }
                // Fills the entry that try_emplace made, so later requests for this instance find
                // both ids.
                it->second = {ageId, infoId};
            }
            replyId = kAuth2Cli_VaultInitAgeReply;
            values = {transId, uint32_t(kNetSuccess), it->second.first, it->second.second};
            break;
        }
        // This message has no transaction id, so its fields start at 0 with the parent. An unknown
        // pair is ignored.
        case kCli2Auth_VaultSetSeen: {
            const uint32_t parentId = msg.U32(0), childId = msg.U32(1);
            for (Ref& ref : fRefs)
                if (ref.parentId == parentId && ref.childId == childId)
                    ref.seen = msg.U32(2) != 0;
            break;
        }
        default:
            break;
        }
    }
    // Sent after the lock is released, so the peer is not called while fMutex is held.
    if (replyId != 0)
        fPeer.SendMessage(conn, replyId, std::move(values));
}

} // namespace test
