#include "vnNetBase/voNetTrans.h"

#include "vnAsyncCore/voNetClock.h"

#include <atomic>
#include <list>
#include <mutex>
#include <vector>

namespace Ngl {
namespace {

// Guards the list, the state and result of every listed transaction, the
// id counter, the running flag and the module table.
std::recursive_mutex gTransLock;
std::list<NetTrans*> gTransList; // each entry holds one "Lifetime" reference
uint32_t gLastTransId = 0;
bool gRunning = false;
std::atomic<uint32_t> gTimeoutMs{300000};
std::atomic<size_t> gLiveTrans{0};

NetProtocolModule* gModules[kNetProtocolCli2File + 1] = {};

NetProtocolModule* ModuleOf(ENetProtocol protocol) {
    switch (protocol) {
    case kNetProtocolCli2GateKeeper:
    case kNetProtocolCli2Auth:
    case kNetProtocolCli2Game:
    case kNetProtocolCli2File:
        return gModules[protocol];
    default:
        return nullptr;
    }
}

// Under the lock: the first completion wins.
void Complete(NetTrans* trans, ENetError result) {
    if (trans->m_state == kTransStateComplete)
        return;
    trans->m_state = kTransStateComplete;
    trans->m_result = result;
}

NetTrans* FindById(uint32_t transId) {
    for (NetTrans* trans : gTransList) {
        if (trans->m_transId == transId)
            return trans;
    }
    return nullptr;
}

uint32_t Deadline() {
    return NetClockGetMs() + gTimeoutMs.load();
}

// Under the lock: moves a transaction on from its state as far as it goes
// in this pass; true when it is complete and leaves the list for its post.
bool Advance(NetTrans* trans) {
    for (;;) {
        switch (trans->m_state) {
        case kTransStateWaitServerConnect: {
            if (!trans->CanStart())
                return false;
            if (trans->m_protocol != kNetProtocolNil) {
                NetProtocolModule* module = ModuleOf(trans->m_protocol);
                const std::optional<uint32_t> seq =
                    module ? module->ActiveConnectionSeq() : std::nullopt;
                trans->m_connId = seq.value_or(0);
                if (trans->m_connId == 0)
                    return false;
            }
            trans->m_state = kTransStateWaitServerResponse;
            trans->m_timeoutAtMs = Deadline();
            if (!trans->Send()) {
                trans->m_state = kTransStateWaitServerConnect;
                return false;
            }
            continue; // examined again by its new state
        }
        case kTransStateWaitServerResponse:
            if (static_cast<int32_t>(NetClockGetMs() - trans->m_timeoutAtMs) > 0) {
                if (trans->TimedOut())
                    Complete(trans, kNetErrTimeout);
                else
                    trans->m_timeoutAtMs = Deadline();
            }
            return false; // a timed-out transaction is posted by the next pass
        case kTransStateComplete:
            return true;
        }
    }
}

} // namespace

NetTrans::NetTrans(ENetProtocol protocol, ETransType transType)
    : crRefCnt(0), m_protocol(protocol), m_transType(transType) {
    gLiveTrans.fetch_add(1);
}

NetTrans::~NetTrans() {
    gLiveTrans.fetch_sub(1);
}

bool NetTrans::CanStart() const {
    NetProtocolModule* module = ModuleOf(m_protocol);
    return module && module->HasActiveConnection();
}

void NetTrans::CompleteFromReply(ENetError result) {
    std::lock_guard lock(gTransLock);
    Complete(this, result);
}

bool NetNotifyTrans::Send() {
    Complete(this, m_result == kNetPending ? kNetSuccess : m_result);
    return true;
}

void NetTransSetProtocolModule(ENetProtocol protocol, NetProtocolModule* module) {
    std::lock_guard lock(gTransLock);
    if (protocol <= kNetProtocolCli2File)
        gModules[protocol] = module;
}

void NetTransSend(NetTrans* trans) {
    trans->Ref("Lifetime");
    std::lock_guard lock(gTransLock);
    if (trans->m_transId == 0) {
        gLastTransId = gLastTransId == UINT32_MAX ? 1 : gLastTransId + 1;
        trans->m_transId = gLastTransId;
    }
    gTransList.push_back(trans);
    if (!gRunning)
        Complete(trans, kNetErrRemoteShutdown);
}

void NetTransRecv(uint32_t transId, const uint8_t msg[], uint32_t bytes) {
    // The reply is read under the lock, so a deadline or a cancel cannot
    // complete the transaction while its fields are half filled, and a
    // reply that comes after either is dropped.
    std::lock_guard lock(gTransLock);
    NetTrans* trans = FindById(transId);
    if (!trans || trans->m_state == kTransStateComplete)
        return;
    trans->m_timeoutAtMs = Deadline();
    if (!trans->Recv(msg, bytes))
        Complete(trans, kNetErrInternalError);
}

void NetTransUpdate() {
    std::vector<NetTrans*> posts, subPosts;
    {
        std::lock_guard lock(gTransLock);
        for (auto entry = gTransList.begin(); entry != gTransList.end();) {
            NetTrans* trans = *entry;
            if (Advance(trans)) {
                (trans->m_hasSubTrans ? subPosts : posts).push_back(trans);
                entry = gTransList.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (auto* list : {&posts, &subPosts}) {
        for (NetTrans* trans : *list) {
            trans->Post();
            trans->UnRef("Lifetime");
        }
    }
}

void NetTransCancelByProtocol(ENetProtocol protocol, ENetError error) {
    std::lock_guard lock(gTransLock);
    for (NetTrans* trans : gTransList) {
        if (trans->m_protocol == protocol)
            Complete(trans, error);
    }
}

void NetTransCancelByConnId(uint32_t connId, ENetError error) {
    std::lock_guard lock(gTransLock);
    // Only those started on it: a transaction still waiting for a
    // connection starts on the next one.
    for (NetTrans* trans : gTransList) {
        if (trans->m_connId == connId && trans->m_state == kTransStateWaitServerResponse)
            Complete(trans, error);
    }
}

void NetTransCancelAll(ENetError error) {
    std::lock_guard lock(gTransLock);
    for (NetTrans* trans : gTransList)
        Complete(trans, error);
}

void NetTransSetRunning(bool running) {
    std::lock_guard lock(gTransLock);
    gRunning = running;
}

void NetClientSetTransTimeoutMs(uint32_t timeoutMs) {
    gTimeoutMs.store(timeoutMs);
}

void NetTransSetLastId(uint32_t transId) {
    std::lock_guard lock(gTransLock);
    gLastTransId = transId;
}

size_t NetTransLiveCount() {
    return gLiveTrans.load();
}

} // namespace Ngl
