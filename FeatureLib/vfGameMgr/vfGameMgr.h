// The game manager: the one receiver of the game server's game-manager
// messages.
//
// It numbers the create and join requests of the game clients and keeps
// each as a transaction until the server's reply; it keeps the clients the
// server has given a game id and hands them the messages addressed to that
// id. A message shorter than the layout of its id (by the bytes received)
// is refused with one line and changes nothing. One instance for the
// process, made by the first GetInstance (the client's start-up) and
// destroyed by Shutdown; it is the game connection's game-manager handler
// while it lives. Main thread only, but for the transaction counter.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vfGameMgr/vfGameCli.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

// One request waiting for its reply.
class vfGameMgrTrans {
public:
    vfGameMgrTrans() = default;
    virtual ~vfGameMgrTrans() = default;
    vfGameMgrTrans(const vfGameMgrTrans&) = delete;
    vfGameMgrTrans& operator=(const vfGameMgrTrans&) = delete;

    virtual void Send() = 0;
    // The reply, already checked against its layout.
    virtual void Recv(const GameMsgHeader* msg, uint32_t bytes) = 0;
    virtual void Post() = 0;

    uint32_t fTransId = 0; // the request's transId
    uint32_t fGameId = 0;  // the game the request goes to (0 for a create)
};

// A create or join: the new client, held until the reply.
class vfGameCliCreateTrans : public vfGameMgrTrans {
public:
    explicit vfGameCliCreateTrans(vfGameCli* cli) : fCli(cli) {}

    void Recv(const GameMsgHeader* msg, uint32_t bytes) override;
    void Post() override;

    crRef<vfGameCli> fCli;
    EGameJoinError fResult = kGameJoinPending;
    // The game id the reply gives (hides the base's, which is the id the
    // request was addressed to).
    uint32_t fGameId = 0;
};

class vfGameMgr {
public:
    // The manager, made on the first call; null after Shutdown.
    static vfGameMgr* GetInstance();
    static void Shutdown();

    // A received game-manager message (the game connection's handler).
    void RecvGameMgrMsg(const GameMsgHeader* msg, uint32_t bytes);
    // Numbers, stores and sends a create transaction.
    void CreateTransaction(std::unique_ptr<vfGameCliCreateTrans> trans);

    // State, for the clients and the tests.
    vfGameCli* GetGameCli(uint32_t gameId) const;
    size_t GameCliCount() const { return fGameClis.size(); }
    size_t TransactionCount() const { return fTransactions.size(); }
    // Takes the client out of the table, releasing the table's reference;
    // another client stored under its game id stays.
    void RemoveGameCli(vfGameCli* cli);

    ~vfGameMgr();

private:
    vfGameMgr();
    friend class vfGameCliCreateTrans;
    friend void vfGameMgrTestRestart();

    std::atomic<uint32_t> fTransId{1};
    std::map<uint32_t, std::unique_ptr<vfGameMgrTrans>> fTransactions;
    std::map<uint32_t, crRef<vfGameCli>> fGameClis;
};

// For the tests and the fuzz target: destroys any manager and makes a new
// one (after the net core restarted, which clears the connection's handler).
void vfGameMgrTestRestart();
