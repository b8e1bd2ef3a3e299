// voNetLinkingMgr: moves the local player from one age to another.
//
// It accepts link requests (voLinkToAgeMsg) and the commands other players
// send (voLinkingMgrMsg), decides by the link's rule whether the link goes
// ahead at once, waits for the vault to register a new age link, or fails,
// and turns an accepted link into queued operations: leave the current age
// (once the player is in one), then join the new one. The network client
// manager offers it every message first and calls Update as the last step
// of its frame; the age leaver and joiner carry the operations out and
// report back through the callbacks below.
//
// A failed request restores the links that were current before it. A link
// whose age file name could leave the data folder is refused with a log
// line before anything changes, and so is a peer's request that names an
// unknown member or that the rules refuse; the player-info node is written
// only after a join succeeded.
//
// One process-wide instance, made on first use; main thread only. The
// deferred request is held by one reference of the manager's; the queue
// owns its operations, and each worker deletes itself when it completes.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voNetCommon/voAgeLinkStruct.h"

#include <cstdint>
#include <vector>

class voMessage;
class voLinkToAgeMsg;
class voLinkingMgrMsg;
class voVaultNotifyMsg;
struct voNCAgeJoiner;
struct voNCAgeLeaver;

class voNetLinkingMgr {
public:
    enum PreProcessResult { kLinkFailed = 0, kLinkImmediately, kLinkDeferred };
    enum Cmds {
        kNilCmd = 0,
        kLinkPlayerHere,
        kOfferLinkToPlayer,
        kOfferLinkFromPublicBook,
        kLinkPlayerToPrevAge,
    };

    ~voNetLinkingMgr();
    voNetLinkingMgr(const voNetLinkingMgr&) = delete;
    voNetLinkingMgr& operator=(const voNetLinkingMgr&) = delete;

    static voNetLinkingMgr* GetInstance();
    // Deletes the instance with its queue (and any running worker); the
    // next GetInstance makes a fresh one. Program exit and tests.
    static void DestroyInstance();

    bool IsEnabled() const { return fLinkingEnabled; }
    void SetEnabled(bool enabled) { fLinkingEnabled = enabled; }
    bool IsLinkedIn() const { return fLinkedIn; }
    voAgeLinkStruct* GetAgeLink() { return &fAgeLink; }
    voAgeLinkStruct* GetPrevAgeLink() { return &fPrevAgeLink; }
    bool HasDeferredLink() const { return fDeferredLink.Get() != nullptr; }

    // True when the manager or a running worker consumed the message.
    bool MsgReceive(voMessage* msg);
    // Once a frame, as the network client manager's last step.
    void Update();

    // ---- Requests ----
    void LinkToAge(const voAgeLinkStruct* link, const ST::string& linkInAnimName = {},
                   bool linkInSfx = true, bool linkOutSfx = true, uint32_t playerID = 0);
    void LinkToPrevAge(uint32_t playerID = 0);
    void LinkToMyPersonalAge();
    void LinkToMyNeighborhoodAge();
    void LinkPlayerHere(uint32_t playerID);
    void LinkPlayerToAge(voAgeLinkStruct* link, uint32_t playerID);
    void LinkToPlayersAge(uint32_t playerID);
    // The local avatar holds out the book to the member of that id in the
    // book-sharing animation: a coop brain for each avatar, a coordinator
    // that carries the link to the other player's client (delivered there
    // when the player takes the book) and the coop message that starts it
    // on every client. The brains' notifications also go to replyKey.
    // Nothing starts without that member or without both avatars.
    void OfferLinkToPlayer(const voAgeLinkStruct* link, uint32_t playerID, const voKey& replyKey);
    void LeaveAge();
    // Sends the message: back to this manager for the local player (0 or
    // its own id), through the game server to another player.
    static void IDispatchMsg(voMessage* msg, uint32_t playerID);

    // The name with the letter case of the matching "*.age" file of the
    // data folder; unchanged when none matches.
    static ST::string GetProperAgeName(const ST::string& ageName);

    // ---- The operation queue ----
    size_t GetNumQueuedOps() const;
    // The opcodes from the front, e.g. {kNlmOpLeaveAgeOp, kNlmOpJoinAgeOp}.
    std::vector<int> GetQueuedOpcodes() const;
    bool IsJoining() const;
    bool IsLeaving() const;

private:
    voNetLinkingMgr();

    void IProcessLinkToAgeMsg(voLinkToAgeMsg* msg);
    void IProcessLinkingMgrMsg(voLinkingMgrMsg* msg);
    void IProcessVaultNotifyMsg(voVaultNotifyMsg* msg);
    uint8_t IPreProcessLink();
    void IDoLink(voLinkToAgeMsg* msg);
    void IPostProcessLink(bool joined);
    void IFillOwnedDefaults();

    static void NCAgeJoinerCallback(voNCAgeJoiner* joiner, int type, void* notify, void* userState);
    static void NCAgeLeaverCallback(voNCAgeLeaver* leaver, int type, void* notify, void* userState);

    crRef<voLinkToAgeMsg> fDeferredLink; // waits for the vault, or null
    bool fLinkingEnabled = true;
    bool fLinkedIn = false;
    voAgeLinkStruct fAgeLink;
    voAgeLinkStruct fPrevAgeLink;
};
