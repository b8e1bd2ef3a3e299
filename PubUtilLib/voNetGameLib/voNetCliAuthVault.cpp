/*
 * Turns the vault calls of the game into transactions on the auth connection and carries the
 * server's vault notices back to handlers. A request function builds a transaction and queues it
 * with NetTransSend; its Send packs the message once a connection is there, its Recv checks and
 * stores the reply, and its Post hands the result to the callback. Notices take the shorter path
 * from RecvVaultNotice through a small transaction to the handler installed when it is posted. Two
 * pieces of state outlive a single transaction, each under its own mutex: the four handlers and
 * the count of lost saves per node.
 */
#include "voNetGameLib/voNetCliAuthVault.h"

#include "CoreLib/crByteOrder.h"
#include "vnAsyncCore/voAsyncLog.h"
#include "vnNetBase/voNetTrans.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliAuthMsgs.h"
#include "voNetGameLib/voNetCliAuthPrivate.h"
#include "voNetGameLib/voNetMsgRecord.h"
#include "voStatusLog/voStatusLog.h"

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ngl::Auth {

namespace {

// The node type of state-record nodes: their save also sends the name of
// their description.
constexpr uint32_t kNodeType_SDL = 27;

// The notice handlers, written by the main thread and read at post time.
std::mutex gVaultHandlerLock;
// An empty function means that no handler is installed. All four slots are read through
// CopyHandler and written through ReplaceHandler, which take the lock above; touching a slot
// directly would race with the other thread.
FNetCliAuthVaultNodeChanged gNodeChanged;
FNetCliAuthVaultNodeAdded gNodeAdded;
FNetCliAuthVaultNodeRemoved gNodeRemoved;
FNetCliAuthVaultNodeDeleted gNodeDeleted;

// Returns a copy made while the lock is held, so the caller runs the handler with the lock
// released. A handler may therefore install another handler from inside its own call: the mutex is
// not recursive, and calling under it would deadlock there. A copy already taken still runs to its
// end after the slot is replaced.
template <class Handler>
Handler CopyHandler(const Handler& handler) {
    std::lock_guard lock(gVaultHandlerLock);
    return handler;
}

// Handler is deduced from the slot pointer alone when the second argument is {}, which then makes
// an empty function and uninstalls the handler.
template <class Handler>
void ReplaceHandler(Handler* slot, Handler handler) {
    // Declared outside the inner block so that it is destroyed after the lock_guard. Moved into
    // the block, the old handler would be destroyed with the mutex held, and a captured object
    // whose destructor installs a handler would deadlock.
    Handler previous;
    {
        std::lock_guard lock(gVaultHandlerLock);
        previous = std::exchange(*slot, std::move(handler));
    }
    // The previous handler goes outside the lock: its captures may do
    // anything on destruction.
}

// Saves lost on the way, per node id, since the node's last save that
// reached the server; main thread and pumping thread.
std::mutex gSaveRetryLock;
// Holds an entry only for nodes whose latest finished save was lost and is to be retried; a save
// that succeeds, is refused or runs out of retries erases it. The count belongs to the node, not
// to one transaction, so overlapping saves of the same node share it.
std::unordered_map<uint32_t, unsigned> gSaveRetries;

// Whether the failure says nothing about the save itself: the request or
// its answer was lost with the connection.
bool LostOnTheWay(ENetError result) {
    // Any other failure counts as the server's answer to the save, and VaultSaveNodeTrans::Post
    // then drops the changes instead of marking them dirty again.
    return result == kNetErrTimeout || result == kNetErrDisconnected ||
           result == kNetErrRemoteShutdown;
}

// Counts one more retry of the node's save; false when they are spent (the
// count starts again with the node's next save).
bool TakeSaveRetry(uint32_t nodeId) {
    std::lock_guard lock(gSaveRetryLock);
    // operator[] creates a missing entry with the value 0, so a node's first lost save starts the
    // count. With kVaultSaveRetries at 3, the first three losses in a row raise it to 1, 2 and 3
    // and return true; the fourth finds 3, erases the entry and returns false.
    unsigned& retries = gSaveRetries[nodeId];
    if (retries < kVaultSaveRetries) {
        ++retries;
        return true;
    }
    gSaveRetries.erase(nodeId);
    return false;
}

// Erasing a node that has no entry does nothing, so this may be called after every save that ends
// the row of losses, whether or not one was lost before.
void ForgetSaveRetries(uint32_t nodeId) {
    std::lock_guard lock(gSaveRetryLock);
    gSaveRetries.erase(nodeId);
}

// Message arrays are made of uintptr_t slots: numbers go in by value, buffers and texts as
// addresses. The memory behind such an address must stay alive until the Send call that takes the
// array has returned.
uintptr_t Ptr(const void* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

// The notices, carried to the pumping thread.

class VaultNodeChangedTrans : public NetNotifyTrans {
public:
    VaultNodeChangedTrans(uint32_t nodeId, const voUUID& revId)
        : NetNotifyTrans(kVaultNodeChangedTrans), m_nodeId(nodeId), m_revId(revId) {}
    // The handler is looked up here and not when the notice arrives, so one replaced between
    // arrival and pump no longer gets the notice; its successor does. The other three notice
    // classes work the same way.
    void Post() override {
        if (auto handler = CopyHandler(gNodeChanged))
            handler(m_nodeId, m_revId);
    }
    uint32_t m_nodeId;
    voUUID m_revId;
};

class VaultNodeAddedTrans : public NetNotifyTrans {
public:
    VaultNodeAddedTrans(uint32_t parentId, uint32_t childId, uint32_t ownerId)
        : NetNotifyTrans(kVaultNodeAddedTrans), m_parentId(parentId), m_childId(childId),
          m_ownerId(ownerId) {}
    void Post() override {
        if (auto handler = CopyHandler(gNodeAdded))
            handler(m_parentId, m_childId, m_ownerId);
    }
    uint32_t m_parentId, m_childId, m_ownerId;
};

class VaultNodeRemovedTrans : public NetNotifyTrans {
public:
    VaultNodeRemovedTrans(uint32_t parentId, uint32_t childId)
        : NetNotifyTrans(kVaultNodeRemovedTrans), m_parentId(parentId), m_childId(childId) {}
    void Post() override {
        if (auto handler = CopyHandler(gNodeRemoved))
            handler(m_parentId, m_childId);
    }
    uint32_t m_parentId, m_childId;
};

class VaultNodeDeletedTrans : public NetNotifyTrans {
public:
    explicit VaultNodeDeletedTrans(uint32_t nodeId)
        : NetNotifyTrans(kVaultNodeDeletedTrans), m_nodeId(nodeId) {}
    void Post() override {
        if (auto handler = CopyHandler(gNodeDeleted))
            handler(m_nodeId);
    }
    uint32_t m_nodeId;
};

// The requests.

class VaultFetchNodeRefsTrans : public NetAuthTrans {
public:
    // The callback is taken by value and moved in, so what it captures lives as long as the
    // transaction and not just for the request call.
    VaultFetchNodeRefsTrans(uint32_t nodeId, FNetCliAuthVaultNodeRefsFetched callback)
        : NetAuthTrans(kVaultFetchNodeRefsTrans), m_nodeId(nodeId),
          m_callback(std::move(callback)) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        // The transaction id follows the message id in every request that expects a reply, and the
        // reply brings it back as its first field. The count given to Send must match the number
        // of slots in the array.
        const uintptr_t msg[] = {kCli2Auth_VaultFetchNodeRefs, m_transId, m_nodeId};
        m_conn->Send(msg, 3);
        return true;
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        uint32_t count = 0;
        // Var is given the size of one element and sets count to the number of elements, not
        // bytes. The data is used only after Is() has confirmed that all fields could be read.
        const uint8_t* data = record.Var(kNetVaultNodeRefBytes, &count);
        if (!record.Is(kAuth2Cli_VaultNodeRefsFetched))
            return RefuseReply("kAuth2Cli_VaultNodeRefsFetched");
        if (record.result == kNetSuccess) {
            m_refs.clear();
            m_refs.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                // Each reference is a packed little-endian record: parent at offset 0, child at 4,
                // owner at 8 and the seen byte at 12, where any value but 0 means seen. Fields are
                // picked out by offset because the wire layout need not match NetVaultNodeRef in
                // memory. Widening i to size_t first keeps the offset from being computed in 32
                // bits.
                const uint8_t* at = data + size_t{i} * kNetVaultNodeRefBytes;
                NetVaultNodeRef ref;
                ref.parentId = crByteOrder::GetLE32(at);
                ref.childId = crByteOrder::GetLE32(at + 4);
                ref.ownerId = crByteOrder::GetLE32(at + 8);
                ref.seen = at[12] != 0;
                m_refs.push_back(ref);
            }
        }
        CompleteFromReply(record.result);
        return true;
    }
    // After a failure m_refs is still empty, so the callback gets a count of 0 and a pointer that
    // may be null; it must go by the count.
    void Post() override {
        if (m_callback)
            m_callback(m_result, m_refs.data(), static_cast<uint32_t>(m_refs.size()));
    }

    uint32_t m_nodeId;
    FNetCliAuthVaultNodeRefsFetched m_callback;
    std::vector<NetVaultNodeRef> m_refs;
};

class VaultFetchNodeTrans : public NetAuthTrans {
public:
    VaultFetchNodeTrans(uint32_t nodeId, FNetCliAuthVaultNodeFetched callback)
        : NetAuthTrans(kVaultFetchNodeTrans), m_nodeId(nodeId), m_callback(std::move(callback)) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2Auth_VaultNodeFetch, m_transId, m_nodeId};
        m_conn->Send(msg, 3);
        return true;
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        // Reads the same head as AuthReply, transaction id and then result, but keeps the result
        // in a local that is replaced below when the node data turns out to be unreadable.
        NetMsgRecord record(msg, bytes);
        record.U32();
        auto result = static_cast<ENetError>(record.U32());
        uint32_t count = 0;
        // With an element size of 1 the count is the length of the node data in bytes.
        const uint8_t* data = record.Var(1, &count);
        if (!record.Ok() || record.MessageId() != kAuth2Cli_VaultNodeFetched)
            return RefuseReply("kAuth2Cli_VaultNodeFetched");
        if (result == kNetSuccess) {
            // crStealRef lets the crRef take over the reference the new node starts with instead
            // of adding one, so the node goes away with its last holder. It moves to m_node only
            // after a complete read.
            crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
            if (node->Read(data, count)) {
                m_node = std::move(node);
            } else {
                // A node cut short or with bytes past its last field: the
                // caller gets no node, so nothing it holds takes half of one.
                LogMsg(kLogError, "VaultFetchNodeTrans::Recv: Invalid vault node data - most "
                                  "likely a length field is incorrect");
                voStatusLog::RefuseRecord(
                    "NetVaultNode",
                    ST::format("fetch reply for node {}: {} bytes that do not read as a node",
                               m_nodeId, count));
                m_node = nullptr;
                // The reply itself was whole, so only this request fails: the result changes from
                // success to an error, Recv still returns true and the connection stays up. A
                // reply cut short takes the RefuseReply path above instead, which drops the
                // connection.
                result = kNetErrBadServerData;
            }
        }
        CompleteFromReply(result);
        return true;
    }
    void Post() override {
        // The pointer is lent for the length of the call. m_node lets go of its reference when the
        // transaction is destroyed, so a callback that wants the node longer needs a reference of
        // its own.
        if (m_callback)
            m_callback(m_result, m_result == kNetSuccess ? m_node.Get() : nullptr);
    }

    uint32_t m_nodeId;
    FNetCliAuthVaultNodeFetched m_callback;
    crRef<NetVaultNode> m_node;
};

// Searches by a template already written to bytes. The transaction holds no pointer to the
// template node, so the caller may change or release that node as soon as the request function
// returns.
class VaultFindNodeTrans : public NetAuthTrans {
public:
    VaultFindNodeTrans(std::vector<uint8_t> buffer, FNetCliAuthVaultNodeFind callback)
        : NetAuthTrans(kVaultFindNodeTrans), m_buffer(std::move(buffer)),
          m_callback(std::move(callback)) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        // The size goes in the slot before the address it belongs to. The buffer is a member
        // because Send can run long after the request function has returned, when a connection
        // becomes active.
        const uintptr_t msg[] = {kCli2Auth_VaultNodeFind, m_transId, m_buffer.size(),
                                 Ptr(m_buffer.data())};
        m_conn->Send(msg, 4);
        return true;
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        uint32_t count = 0;
        // Elements are 4-byte node ids, so a list of 12 bytes gives a count of 3, read at offsets
        // 0, 4 and 8.
        const uint8_t* data = record.Var(4, &count);
        if (!record.Is(kAuth2Cli_VaultNodeFindReply))
            return RefuseReply("kAuth2Cli_VaultNodeFindReply");
        if (record.result == kNetSuccess) {
            m_nodeIds.clear();
            m_nodeIds.reserve(count);
            for (uint32_t i = 0; i < count; ++i)
                m_nodeIds.push_back(crByteOrder::GetLE32(data + size_t{i} * 4));
        }
        CompleteFromReply(record.result);
        return true;
    }
    void Post() override {
        if (m_callback)
            m_callback(m_result, static_cast<uint32_t>(m_nodeIds.size()), m_nodeIds.data());
    }

    std::vector<uint8_t> m_buffer;
    std::vector<uint32_t> m_nodeIds;
    FNetCliAuthVaultNodeFind m_callback;
};

class VaultCreateNodeTrans : public NetAuthTrans {
public:
    VaultCreateNodeTrans(std::vector<uint8_t> buffer, FNetCliAuthVaultNodeCreated callback)
        : NetAuthTrans(kVaultCreateNodeTrans), m_buffer(std::move(buffer)),
          m_callback(std::move(callback)) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2Auth_VaultNodeCreate, m_transId, m_buffer.size(),
                                 Ptr(m_buffer.data())};
        m_conn->Send(msg, 4);
        return true;
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        const uint32_t nodeId = record.U32();
        if (!record.Is(kAuth2Cli_VaultNodeCreated))
            return RefuseReply("kAuth2Cli_VaultNodeCreated");
        // The id is read whatever the result, since Is() needs every field consumed, but it is
        // kept only on success. After a failure the callback gets 0.
        if (record.result == kNetSuccess)
            m_nodeId = nodeId;
        CompleteFromReply(record.result);
        return true;
    }
    void Post() override {
        if (m_callback)
            m_callback(m_result, m_nodeId);
    }

    std::vector<uint8_t> m_buffer;
    FNetCliAuthVaultNodeCreated m_callback;
    uint32_t m_nodeId = 0;
};

// Sends one write of a node's dirty fields and settles its dirty marks when the outcome is known.
// Recv comes from ResultTrans, as the reply carries only a result.
class VaultSaveNodeTrans : public ResultTrans {
public:
    // Id and revision are copied now, so the message still matches the buffer if the node gets
    // another revision before Send runs. The node itself is held by reference because Post may
    // have to mark its fields dirty again.
    VaultSaveNodeTrans(NetVaultNode* node, uint64_t sentFields, std::vector<uint8_t> buffer,
                       FNetCliAuthVaultNodeSaveCallback callback)
        : ResultTrans(kVaultSaveNodeTrans, kAuth2Cli_VaultSaveNodeReply,
                      "kAuth2Cli_VaultSaveNodeReply", std::move(callback)),
          m_nodeId(node->GetNodeId()), m_revisionId(node->GetRevision()),
          m_buffer(std::move(buffer)), m_node(node), m_sentFields(sentFields) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2Auth_VaultNodeSave, m_transId,       m_nodeId,
                                 Ptr(m_revisionId.fData), m_buffer.size(), Ptr(m_buffer.data())};
        m_conn->Send(msg, 6);
        return true;
    }
    void Post() override {
        // The write cleared the dirty marks of what it sent. A save lost on
        // the way puts them back (beside any change made since), so the
        // background save sends those fields again, a few times at most; a
        // refused save would only be refused again, every pass until exit.
        if (m_result == kNetSuccess) {
            ForgetSaveRetries(m_nodeId);
        } else if (LostOnTheWay(m_result) && TakeSaveRetry(m_nodeId)) {
            // OR keeps marks set since the write: with 0x6 sent and 0x1 changed meanwhile, the
            // node ends with 0x7. Assigning m_sentFields alone would lose the newer change.
            m_node->SetDirtyFlags(m_node->GetDirtyFlags() | m_sentFields);
        } else {
            ForgetSaveRetries(m_nodeId);
            LogMsg(kLogError, "VaultSaveNodeTrans: changes to node {} dropped: {}", m_nodeId,
                   ST::string::from_wchar(NetErrorAsString(m_result)));
        }
        // Runs last, so a callback that looks at the node or saves it again already sees the
        // restored marks and the updated retry count.
        ResultTrans::Post();
    }

    uint32_t m_nodeId;
    voUUID m_revisionId;
    std::vector<uint8_t> m_buffer;
    crRef<NetVaultNode> m_node;
    uint64_t m_sentFields;
};

// Links a child below a parent; the ids travel in the order parent, child, owner, and ResultTrans
// handles the reply and the callback.
class VaultAddNodeTrans : public ResultTrans {
public:
    VaultAddNodeTrans(uint32_t parentId, uint32_t childId, uint32_t ownerId,
                      FNetCliAuthVaultNodeAddCallback callback)
        : ResultTrans(kVaultAddNodeTrans, kAuth2Cli_VaultAddNodeReply,
                      "kAuth2Cli_VaultAddNodeReply", std::move(callback)),
          m_parentId(parentId), m_childId(childId), m_ownerId(ownerId) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2Auth_VaultNodeAdd, m_transId, m_parentId, m_childId,
                                 m_ownerId};
        m_conn->Send(msg, 5);
        return true;
    }

    uint32_t m_parentId, m_childId, m_ownerId;
};

class VaultRemoveNodeTrans : public ResultTrans {
public:
    VaultRemoveNodeTrans(uint32_t parentId, uint32_t childId,
                         FNetCliAuthVaultNodeRemoveCallback callback)
        : ResultTrans(kVaultRemoveNodeTrans, kAuth2Cli_VaultRemoveNodeReply,
                      "kAuth2Cli_VaultRemoveNodeReply", std::move(callback)),
          m_parentId(parentId), m_childId(childId) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2Auth_VaultNodeRemove, m_transId, m_parentId, m_childId};
        m_conn->Send(msg, 4);
        return true;
    }

    uint32_t m_parentId, m_childId;
};

class VaultInitAgeTrans : public NetAuthTrans {
public:
    VaultInitAgeTrans(const voUUID& ageInstId, const voUUID& parentAgeInstId,
                      const ST::string& ageFilename, const ST::string& ageInstName,
                      const ST::string& ageUserName, const ST::string& ageDesc,
                      uint32_t ageSequenceNumber, uint32_t ageLanguage,
                      FNetCliAuthAgeInitCallback callback)
        : NetAuthTrans(kVaultInitAgeTrans), m_callback(std::move(callback)), m_ageInstId(ageInstId),
          m_parentAgeInstId(parentAgeInstId), m_ageFilename(ageFilename),
          m_ageInstName(ageInstName), m_ageUserName(ageUserName), m_ageDesc(ageDesc),
          m_ageSequenceNumber(ageSequenceNumber), m_ageLanguage(ageLanguage) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        // The channel cuts each text to its field at a character boundary.
        const std::u16string filename = Utf16(m_ageFilename);
        // The converted texts are named locals because the message holds only their addresses.
        // Taking c_str() of a temporary would leave a dangling pointer by the time Send reads the
        // array.
        const std::u16string instName = Utf16(m_ageInstName);
        const std::u16string userName = Utf16(m_ageUserName);
        const std::u16string desc = Utf16(m_ageDesc);
        const uintptr_t msg[] = {kCli2Auth_VaultInitAgeRequest, m_transId,
                                 Ptr(m_ageInstId.fData),        Ptr(m_parentAgeInstId.fData),
                                 Ptr(filename.c_str()),         Ptr(instName.c_str()),
                                 Ptr(userName.c_str()),         Ptr(desc.c_str()),
                                 m_ageSequenceNumber,           m_ageLanguage};
        m_conn->Send(msg, 10);
        return true;
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        const uint32_t ageVaultId = record.U32();
        const uint32_t ageInfoVaultId = record.U32();
        if (!record.Is(kAuth2Cli_VaultInitAgeReply))
            return RefuseReply("kAuth2Cli_VaultInitAgeReply");
        // Both ids are stored whatever the result, unlike the id of a created node, so the
        // callback must check the result before it uses them. They stay 0 if no reply arrives.
        m_ageId = ageVaultId;
        m_ageInfoId = ageInfoVaultId;
        CompleteFromReply(record.result);
        return true;
    }
    void Post() override {
        if (m_callback)
            m_callback(m_result, m_ageId, m_ageInfoId);
    }

    FNetCliAuthAgeInitCallback m_callback;
    voUUID m_ageInstId, m_parentAgeInstId;
    ST::string m_ageFilename, m_ageInstName, m_ageUserName, m_ageDesc;
    uint32_t m_ageSequenceNumber, m_ageLanguage;
    uint32_t m_ageId = 0, m_ageInfoId = 0;
};

// Sends a message without reply on the active connection, if any.
void SendWhileConnected(const char* tag, const uintptr_t msg[], uint32_t count) {
    // AcquireActive takes a reference under tag, which keeps the connection alive during the send
    // even if it is lost meanwhile. UnRef must name the same tag; the early return has no
    // reference to give back.
    CliAuConn* conn = AcquireActive(tag);
    if (!conn)
        return;
    conn->Send(msg, count);
    conn->UnRef(tag);
}

} // namespace

// Runs on a socket thread, so it only decodes the fields and queues a transaction; no handler is
// called from here. A transaction is created only if every field could be read, and a null notice
// after the switch therefore means a message cut short.
bool RecvVaultNotice(const uint8_t msg[], uint32_t bytes, void* param) {
    auto* conn = static_cast<CliAuConn*>(param);
    NetMsgRecord record(msg, bytes);
    NetTrans* notice = nullptr;
    const char* name = "";
    switch (record.MessageId()) {
    case kAuth2Cli_VaultNodeChanged: {
        name = "kAuth2Cli_VaultNodeChanged";
        const uint32_t nodeId = record.U32();
        voUUID revId;
        record.Data(revId.fData, sizeof(revId.fData));
        if (record.Ok())
            notice = new VaultNodeChangedTrans(nodeId, revId);
        break;
    }
    case kAuth2Cli_VaultNodeAdded: {
        name = "kAuth2Cli_VaultNodeAdded";
        const uint32_t parentId = record.U32();
        const uint32_t childId = record.U32();
        const uint32_t ownerId = record.U32();
        if (record.Ok())
            notice = new VaultNodeAddedTrans(parentId, childId, ownerId);
        break;
    }
    case kAuth2Cli_VaultNodeRemoved: {
        name = "kAuth2Cli_VaultNodeRemoved";
        const uint32_t parentId = record.U32();
        const uint32_t childId = record.U32();
        if (record.Ok())
            notice = new VaultNodeRemovedTrans(parentId, childId);
        break;
    }
    case kAuth2Cli_VaultNodeDeleted: {
        name = "kAuth2Cli_VaultNodeDeleted";
        const uint32_t nodeId = record.U32();
        if (record.Ok())
            notice = new VaultNodeDeletedTrans(nodeId);
        break;
    }
    default:
        // Leaves before the check below, since an id that is not one of the four has no notice
        // either and would otherwise be refused as cut short.
        return true;
    }
    // The return value is true even for a refused notice, because Refuse has already dropped the
    // connection. With a null param the short notice is just discarded.
    if (notice)
        NetTransSend(notice);
    else if (conn)
        conn->Refuse(name, "cut short");
    return true;
}

// Notices still queued afterwards are harmless to the old handlers: they find an empty slot when
// posted and do nothing.
void ClearVaultHandlers() {
    ReplaceHandler(&gNodeChanged, {});
    ReplaceHandler(&gNodeAdded, {});
    ReplaceHandler(&gNodeRemoved, {});
    ReplaceHandler(&gNodeDeleted, {});
}

} // namespace Ngl::Auth

using namespace Ngl;
using namespace Ngl::Auth;

void NetCliAuthVaultFetchNodeRefs(uint32_t nodeId, FNetCliAuthVaultNodeRefsFetched callback) {
    NetTransSend(new VaultFetchNodeRefsTrans(nodeId, std::move(callback)));
}

void NetCliAuthVaultNodeFetch(uint32_t nodeId, FNetCliAuthVaultNodeFetched callback) {
    NetTransSend(new VaultFetchNodeTrans(nodeId, std::move(callback)));
}

// The template is written out before the call returns, with no flags, so its dirty marks play no
// part and are not cleared. Creating a node works the same way.
void NetCliAuthVaultNodeFind(NetVaultNode* templateNode, FNetCliAuthVaultNodeFind callback) {
    std::vector<uint8_t> buffer;
    templateNode->Write(buffer, 0);
    NetTransSend(new VaultFindNodeTrans(std::move(buffer), std::move(callback)));
}

void NetCliAuthVaultNodeCreate(NetVaultNode* templateNode, FNetCliAuthVaultNodeCreated callback) {
    std::vector<uint8_t> buffer;
    templateNode->Write(buffer, 0);
    NetTransSend(new VaultCreateNodeTrans(std::move(buffer), std::move(callback)));
}

uint32_t NetCliAuthVaultNodeSave(NetVaultNode* node, FNetCliAuthVaultNodeSaveCallback callback) {
    // The dirty check must come before Write, which clears the marks. An id of 0 means that the
    // server has no such node to save to yet.
    if (node->GetDirtyFlags() == 0 || node->GetNodeId() == 0)
        return 0;
    // The revision must be set before the transaction is built, because its constructor copies the
    // revision from the node.
    node->SetRevision(voUUID::Generate());
    uint32_t ioFlags =
        NetVaultNode::kDirtyOnly | NetVaultNode::kClearDirty | NetVaultNode::kDirtyNodeType;
    if (node->GetNodeType() == kNodeType_SDL)
        ioFlags |= NetVaultNode::kDirtyString64_1;
    std::vector<uint8_t> buffer;
    node->Write(buffer, ioFlags);
    // The buffer opens with the mask of the fields it holds.
    const uint64_t sentFields = crByteOrder::GetLE64(buffer.data());
    // Read before the buffer is moved into the transaction; afterwards its size would no longer be
    // that of the data sent.
    const auto bytes = static_cast<uint32_t>(buffer.size());
    NetTransSend(new VaultSaveNodeTrans(node, sentFields, std::move(buffer), std::move(callback)));
    return bytes;
}

void NetCliAuthVaultNodeAdd(uint32_t parentId, uint32_t childId, uint32_t ownerId,
                            FNetCliAuthVaultNodeAddCallback callback) {
    NetTransSend(new VaultAddNodeTrans(parentId, childId, ownerId, std::move(callback)));
}

void NetCliAuthVaultNodeRemove(uint32_t parentId, uint32_t childId,
                               FNetCliAuthVaultNodeRemoveCallback callback) {
    NetTransSend(new VaultRemoveNodeTrans(parentId, childId, std::move(callback)));
}

void NetCliAuthVaultInitAge(const voUUID& ageInstId, const voUUID& parentAgeInstId,
                            const ST::string& ageFilename, const ST::string& ageInstName,
                            const ST::string& ageUserName, const ST::string& ageDesc,
                            uint32_t ageSequenceNumber, uint32_t ageLanguage,
                            FNetCliAuthAgeInitCallback callback) {
    NetTransSend(new VaultInitAgeTrans(ageInstId, parentAgeInstId, ageFilename, ageInstName,
                                       ageUserName, ageDesc, ageSequenceNumber, ageLanguage,
                                       std::move(callback)));
}

void NetCliAuthVaultSetSeen(uint32_t parentId, uint32_t childId, bool seen) {
    // The bool becomes a full slot holding 1 or 0. There is no transaction id, as no reply is
    // awaited, and nothing is queued for a later connection.
    const uintptr_t msg[] = {kCli2Auth_VaultSetSeen, parentId, childId, seen ? 1u : 0u};
    SendWhileConnected("SetSeen", msg, 4);
}

void NetCliAuthVaultSendNode(uint32_t srcNodeId, uint32_t dstPlayerId) {
    const uintptr_t msg[] = {kCli2Auth_VaultSendNode, srcNodeId, dstPlayerId};
    SendWhileConnected("SendNode", msg, 3);
}

// Passing an empty handler switches the notice off, since posting skips an empty slot. The same
// holds for the three setters below.
void NetCliAuthVaultSetRecvNodeChangedHandler(FNetCliAuthVaultNodeChanged handler) {
    NetCliAuthInstall();
    ReplaceHandler(&gNodeChanged, std::move(handler));
}

void NetCliAuthVaultSetRecvNodeAddedHandler(FNetCliAuthVaultNodeAdded handler) {
    NetCliAuthInstall();
    ReplaceHandler(&gNodeAdded, std::move(handler));
}

void NetCliAuthVaultSetRecvNodeRemovedHandler(FNetCliAuthVaultNodeRemoved handler) {
    NetCliAuthInstall();
    ReplaceHandler(&gNodeRemoved, std::move(handler));
}

void NetCliAuthVaultSetRecvNodeDeletedHandler(FNetCliAuthVaultNodeDeleted handler) {
    NetCliAuthInstall();
    ReplaceHandler(&gNodeDeleted, std::move(handler));
}
