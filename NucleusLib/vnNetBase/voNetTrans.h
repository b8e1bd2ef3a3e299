// Network transactions: every request of a server, every server notice that
// must reach the game and every network error report.
//
// Transactions wait in one process-wide list until their protocol has an
// active connection, are sent with a deadline, and are completed by their
// reply, their deadline, a lost connection or a shutdown. A pump
// (NetTransUpdate), run by whichever one thread drives the network, starts
// waiting transactions, times out late ones and posts finished ones: every
// completion callback runs there, in list order, with no lock held.
// Replies arrive on the socket threads and are matched by transaction id.
//
// A transaction is made with a count of 0 references; the list takes the
// first when it is queued and drops it after the post.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnAsyncCore/voNetError.h"
#include "vnNetBase/voNetProtocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Ngl {

enum ENetTransState {
    kTransStateWaitServerConnect,
    kTransStateWaitServerResponse,
    kTransStateComplete,
};

enum ETransType {
    kPingRequestTrans = 0,
    kLoginRequestTrans = 1,
    kAgeRequestTrans = 2,
    kAccountCreateRequestTrans = 3,
    kPlayerCreateRequestTrans = 5,
    kPlayerDeleteRequestTrans = 6,
    kSetPlayerRequestTrans = 8,
    kAccountChangePasswordRequestTrans = 9,
    kGetPublicAgeListTrans = 10,
    kAccountSetRolesRequestTrans = 11,
    kAccountSetBillingTypeRequestTrans = 12,
    kFileListRequestTrans = 14,
    kFileDownloadRequestTrans = 15,
    kRcvdFileDownloadChunkTrans = 16,
    kRcvdPropagatedBufferTrans = 17,
    kVaultNodeChangedTrans = 18,
    kVaultNodeAddedTrans = 19,
    kVaultNodeRemovedTrans = 20,
    kVaultNodeDeletedTrans = 21,
    kVaultFetchNodeRefsTrans = 22,
    kVaultInitAgeTrans = 23,
    kVaultFetchNodeTrans = 24,
    kVaultFindNodeTrans = 25,
    kVaultCreateNodeTrans = 26,
    kVaultSaveNodeTrans = 27,
    kVaultAddNodeTrans = 28,
    kVaultRemoveNodeTrans = 29,
    kNotifyNewBuildTrans = 30,
    kSetPlayerBanStatusRequestTrans = 31,
    kChangePlayerNameRequestTrans = 32,
    kAuthConnectedNotifyTrans = 33,
    kScoreCreateTrans = 34,
    kScoreDeleteTrans = 35,
    kScoreGetScoresTrans = 36,
    kScoreAddPointsTrans = 37,
    kScoreTransferPointsTrans = 38,
    kScoreSetPointsTrans = 39,
    kScoreGetRanksTrans = 40,
    kSendFriendInviteTrans = 41,
    kScoreGetHighScoresTrans = 42,
    kJoinAgeRequestTrans = 43,
    kGmRcvdPropagatedBufferTrans = 44,
    kGmRcvdGameMgrMsgTrans = 45,
    kBuildIdRequestTrans = 46,
    kManifestRequestTrans = 47,
    kDownloadRequestTrans = 48,
    kFileRcvdFileDownloadChunkTrans = 49,
    kReportNetErrorTrans = 50,
    kGkFileSrvIpAddressRequestTrans = 51,
    kGkAuthSrvIpAddressRequestTrans = 52,
    kNumTransTypes = 53,
};

// What a protocol's client module tells the transaction list. Each module
// answers under its own lock (taken after the transaction lock).
class NetProtocolModule {
public:
    // An active connection (with its channel state, for the channel
    // protocols): transactions of the protocol may start.
    virtual bool HasActiveConnection() = 0;
    // The active connection's sequence number, none without one.
    virtual std::optional<uint32_t> ActiveConnectionSeq() = 0;

protected:
    ~NetProtocolModule() = default;
};

// Installs the module of a client protocol (gatekeeper, auth, game, file);
// null removes it. Transactions of a protocol without a module never start.
void NetTransSetProtocolModule(ENetProtocol protocol, NetProtocolModule* module);

class NetTrans : public crRefCnt {
public:
    NetTrans(ENetProtocol protocol, ETransType transType);
    ~NetTrans() override;

    // Whether it may start now: by default, when its protocol's module has
    // an active connection.
    virtual bool CanStart() const;
    // The deadline passed: true completes it with kNetErrTimeout, false
    // gives it another full period.
    virtual bool TimedOut() { return true; }
    // Sends the request; false when it could not go out yet. Runs on the
    // pumping thread under the transaction lock.
    virtual bool Send() = 0;
    // The completion, on the pumping thread with no lock held.
    virtual void Post() = 0;
    // One received message for this transaction, under the transaction
    // lock. It fills every field it carries before it completes the
    // transaction (CompleteFromReply); false: the message could not be used.
    virtual bool Recv(const uint8_t msg[], uint32_t bytes) = 0;

    // Completes the transaction unless it is complete already; under the
    // transaction lock (Send and Recv hold it).
    void CompleteFromReply(ENetError result);

    ENetTransState m_state = kTransStateWaitServerConnect;
    ENetError m_result = kNetPending;
    uint32_t m_transId = 0;
    uint32_t m_connId = 0;
    ENetProtocol m_protocol;
    bool m_hasSubTrans = false; // posted after the others of its pass
    uint32_t m_timeoutAtMs = 0;
    ETransType m_transType;
};

// A server notice or a locally raised event carried to the pumping thread:
// it starts without a connection and is posted by the first pump after it
// was queued.
class NetNotifyTrans : public NetTrans {
public:
    explicit NetNotifyTrans(ETransType transType) : NetTrans(kNetProtocolNil, transType) {}
    bool CanStart() const override { return true; }
    bool Send() override;
    bool Recv(const uint8_t[], uint32_t) override { return true; }
};

// Queues a transaction; the list holds it from now on. While the network
// is not running it completes at once with kNetErrRemoteShutdown (posted
// by the next pump).
void NetTransSend(NetTrans* trans);

// Hands a reply to the transaction with that id; a reply for an unknown id
// or for a transaction already complete is dropped.
void NetTransRecv(uint32_t transId, const uint8_t msg[], uint32_t bytes);

// One pass of the pump.
void NetTransUpdate();

// Completion of every unfinished transaction of a protocol, of a connection,
// or of all; and the running flag, set by the net core's start.
void NetTransCancelByProtocol(ENetProtocol protocol, ENetError error);
void NetTransCancelByConnId(uint32_t connId, ENetError error);
void NetTransCancelAll(ENetError error);
void NetTransSetRunning(bool running);

// The time a sent request waits for its reply (300000 ms unless set).
void NetClientSetTransTimeoutMs(uint32_t timeoutMs);

// Transactions alive (made and not yet destroyed).
size_t NetTransLiveCount();

// Sets the last id handed out, so that a test reaches the wrap of the id
// counter without four billion requests.
void NetTransSetLastId(uint32_t transId);

} // namespace Ngl
