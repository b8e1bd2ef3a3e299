// voNetClientMgr: the client's one game-session manager.
//
// It is the process's network client application (voNetClientApp): once
// constructed it names itself as the voNetApp instance, and it clears that
// again at shutdown and destruction. It keeps the owned-net-group table, the
// local, remote-player and non-player avatar keys, the paging-room messages
// queued until the game server may receive them, the held disable command,
// the outgoing and incoming message screen and the session flags. Once a
// frame the client calls Update, which pumps the network core, sends what
// accumulated during the frame and saves changed vault nodes.
//
// Everything it sends goes through SendMsg (net messages the caller keeps)
// or ISendGameMessage (engine messages the dispatcher hands over for the
// network, wrapped here in a game net message that is destroyed after the
// send). Nothing is sent once the network is disabled, and every object then
// counts as locally owned. Main thread only, from Init on.
//
// Ownership: a keyed object; the client holds it under kNetClientMgr_KEY and
// releases it after Shutdown. The paging-room messages it was given are its
// own until sent.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voNetApp.h"
#include "voNetClient/voNetClientGroups.h"
#include "voNetClient/voNetClientMsgHandler.h"
#include "voNetClient/voNetClientMsgScreener.h"
#include "voNetClient/voNetTransport.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <cstdint>
#include <memory>
#include <vector>

class crBitVector;
class voAgeDescription;
class voStateDataRecord;
class voNetVoiceListMsg;
class voNetClientMgrMsg;
class voNetMessage;
class voPlayerPageMsg;
class voLoadCloneMsg;
class voOperationProgress;

class voNetClientMgr : public voNetClientApp {
    VO_CREATABLE(voNetClientMgr, voNetClientApp)
public:
    enum ListenListMode { kListenList_Distance = 0, kListenList_Forced, kListenList_End };

    // A received state record waiting for its object to be loaded.
    struct PendingLoad {
        PendingLoad();
        ~PendingLoad();
        std::unique_ptr<voStateDataRecord> fSDRec; // owned
        voUoid fUoid;                              // the object it is for
        uint32_t fPlayerID = 0;                    // the sender; 0 when none
        bool fInitialState = false;                // the age's state, as the server keeps it
        voKey fKey;                                // filled in once found
    };
    // One candidate of a listen-list rebuild.
    struct DistSqInfo {
        voNetTransportMember* fMbr = nullptr;
        float fDistSq = 0.f;
        static bool lessComp(const DistSqInfo& a, const DistSqInfo& b) {
            return a.fDistSq < b.fDistSq;
        }
    };

    voNetClientMgr();
    ~voNetClientMgr() override;

    // The process's manager, or null.
    static voNetClientMgr* GetInstance() { return ConvertNoRef(voNetApp::GetInstance()); }

    // ---- Life ----
    // Start-up after the log-in: the log's system line, the vault client,
    // the clone room, the constant net groups, the message classes and the
    // comm layer's handlers.
    void Init();
    // Once a frame, with the timer's system seconds of the frame.
    void Update(double secs) override;
    void Shutdown() override;
    // Disables the network now; with showDlg the text is shown (an OK dialog
    // while playing, else the client quits).
    void QueueDisableNet(bool showDlg, const char* msg) override;
    void StayAlive(double secs) override { (void)secs; }
    bool MsgReceive(voMessage* msg) override;

    // ---- Sending ----
    void ISendGameMessage(voMessage* msg) override;
    int SendMsg(voNetMessage* msg) override;
    // Sends the queued dirty states of the objects this client owns.
    void ISendDirtyState(double secs);
    // The local avatar's outfit, in full, to the other clients.
    void SendLocalPlayerAvatarCustomizations();
    // Takes over the message and sends it once playing.
    bool AddPendingPagingRoomMsg(voNetMessage* msg) override;
    size_t GetNumPendingPagingRoomMsgs() const { return fPendingPagingRoomMsgs.size(); }

    // ---- Pending state loads and the age's initial state ----
    void AddPendingLoad(std::unique_ptr<PendingLoad> load);
    size_t GetNumPendingLoads() const { return fPendingLoads.size(); }
    // Applies the records whose objects are ready and discards those that
    // cannot be (the seconds are not used).
    void ICheckPendingStateLoad(double secs);
    void IncNumInitialSDLStates();
    void ResetNumInitialSDLStates() { fNumInitialSDLStates = 0; }
    int GetNumInitialSDLStates() const { return fNumInitialSDLStates; }
    void SetRequiredNumInitialSDLStates(int count) { fRequiredNumInitialSDLStates = count; }
    int GetRequiredNumInitialSDLStates() const { return fRequiredNumInitialSDLStates; }
    void NotifyRcvdAllSDLStates();
    // The last server time and the local time it was recorded at become 0.
    void ResetServerTimeOffset();

    // ---- Linking ----
    // Moves the local avatar out of the age, or into it at that spawn point
    // (a negative one: respawn).
    void IPlayerChangeAge(bool exiting, int spawnPt);
    // The overall progress of an age change, shown from the unload until
    // the next join has finished.
    void BeginTask();
    void EndTask();
    // Unloads the avatars of the other players (and of non-players), last
    // first, without telling the network.
    void IUnloadRemotePlayers();
    void IUnloadNPCs();

    // ---- Members and voice lists ----
    voNetTransport& GetTransport() { return fTransport; }
    const voNetTransport& GetTransport() const { return fTransport; }
    voNetListenList& GetListenList() { return fListenList; }
    voNetTalkList& GetTalkList() { return fTalkList; }
    int GetListenListMode() const { return fListenListMode; }
    size_t GetNumMembers() const override { return fTransport.GetNumMembers(); }
    uint32_t GetMemberPlayerID(size_t index) const override;
    bool GetMemberInfo(size_t index, MemberInfo* out) const override;
    // The listen list by distance, at most twice a second.
    void IUpdateListenList(double secs);
    // True when the list changed (or forceSynch).
    bool IApplyNewListenList(std::vector<DistSqInfo>& candidates, bool forceSynch);
    void SynchTalkList();
    voNetClientMsgHandler& GetMsgHandler() { return fMsgHandler; }

    // ---- Clones ----
    // Whether another client's unload of that clone may go ahead: only the
    // clone's owner (senderID, when the network named one) unloads it, and
    // never this client's own clones or an object of the age's own pages.
    // A refusal writes one line.
    bool MayUnloadFromNetwork(const voKey& cloneKey, const uint32_t* senderID);
    // Whether a clone load that arrived from the network may go ahead: the
    // member that sent it (senderID, when the network named one) loads only
    // clones in its own name, never in another member's or this client's,
    // never an object of the age's pages, and one player avatar at a time.
    // A refusal writes one line.
    bool MayLoadCloneFromNetwork(const voLoadCloneMsg& clone, const uint32_t* senderID);
    // Whether a remote player key other than cloneKey is playerID's avatar.
    bool IHasOtherRemoteAvatar(uint32_t playerID, const voKey& cloneKey) const;

    // ---- State records ----
    // Whether a state record for uoid from player senderID (0: the server
    // itself) may be applied: another member's record never changes what
    // this client speaks for (its avatar and all that belongs to it, its
    // clones, the objects whose group it owns), an object of a local-only
    // age, or a third player's clone; the age's initial state (initialState:
    // flagged so while it loads) and a member's record for what that member
    // owns apply. A refusal writes one line naming the record's description.
    bool MayApplyStateFromNetwork(const voUoid& uoid, uint32_t senderID, bool initialState,
                                  const ST::string& descName);
    // Text that another player wrote (chat, a name, an object's name in a
    // record), with every control character replaced, before a log, a
    // script or the terminal shows it.
    static ST::string PrintableText(const ST::string& text);
    // Whether uoid is the local player's avatar or a part of it, or another
    // clone this client made.
    bool IsLocalPlayerObject(const voUoid& uoid) const;
    // Whether uoid is that avatar's scene object or one of its parts (any
    // object of the avatar's clone).
    static bool IsPartOfAvatar(const voUoid& uoid, const voKey& avatar);

    // ---- Displays ----
    void IShowLists();
    void IShowAvatars() const;
    // Each player's relevance-region sets, crossed against the local ones.
    void IShowRelevanceRegions() const;
    // The region bits as 0 and 1 at (x, y), green when they share a bit
    // with cmp; the width drawn, 0 without a font.
    static uint32_t IPrintRelRegion(const crBitVector& region, uint16_t x, uint16_t y,
                                    const crBitVector* cmp);

    // ---- Players ----
    uint32_t GetPlayerID() const override;
    ST::string GetPlayerName(const voKey& avatarKey = voKey()) const override;
    uint8_t GetJoinOrder() const override { return fJoinOrder; }
    bool IsRemotePlayerKey(const voKey& key, int* index = nullptr) override;
    size_t GetNumRemotePlayers() const override { return fRemotePlayerKeys.size(); }
    voKey GetLocalPlayerKey() const override { return fLocalPlayerKey; }
    voSynchedObject* GetLocalPlayer(bool forceLoad = false) const override;
    void SetLocalPlayerKey(const voKey& key) { fLocalPlayerKey = key; }
    void AddRemotePlayerKey(const voKey& key);
    void AddNPCKey(const voKey& key);
    size_t GetNumNPCs() const override { return fNPCKeys.size(); }
    // While the process's age loader loads or unloads an age.
    bool IsLoadingAge() const override;
    voKey GetNPCKey(size_t index) const override {
        return index < fNPCKeys.size() ? fNPCKeys[index] : voKey();
    }
    void MakeQSAInvisible(const voKey& avatarKey, int level) override;
    // Through the linking manager.
    void LinkPlayerToAge(voAgeLinkStruct* link, uint32_t playerID) override;
    void OfferLinkToPlayer(const voAgeLinkStruct* link, uint32_t playerID,
                           const voKey& replyKey) override;

    // ---- Ownership and net groups ----
    int IsLocallyOwned(const voSynchedObject* obj) const override;
    int IsLocallyOwned(const voUoid& uoid) const override;
    voNetGroupId SelectNetGroup(voSynchedObject* obj, const voKey& roomKey) override;
    bool ObjectInLocalAge(const voSynchedObject* obj) const override;
    // The same for any key, loaded or not: its page belongs to a local-only age.
    static bool KeyInLocalAge(const voKey& key);
    static bool LocationInLocalAge(const voLocation& loc);
    voNetClientGroups& GetNetGroups() { return fNetGroups; }
    void SetIsOwner(bool owner) { fIsOwner = owner; }

    // ---- Time and age ----
    voUnifiedTime GetServerTime() const;
    const char* GetServerLogTimeAsString(ST::string& ts) const override;
    // The incoming handler records the server's time of a message here.
    void SetServerTime(const voUnifiedTime& serverTime, double localSecs);
    double GetLastLocalTime() const { return fLastLocalTime; }
    float GetCurrentAgeTimeOfDayPercent() const override;
    void SetOverrideAgeTimeOfDayPercent(float pct) { fOverrideAgeTimeOfDayPercent = pct; }
    voUoid GetAgeSDLObjectUoid(const ST::string& ageName) const override;
    static voUoid GetAgeSDLObjectUoidForAge(const voAgeDescription& age);
    voSDLModifier* GetAgeSDLModifier() const override;
    const voKey& GetAgeSDLObjectKey() const { return fAgeSDLObjectKey; }
    void SetAgeSDLObjectKey(const voKey& key) { fAgeSDLObjectKey = key; }

    // ---- Settings ----
    void SetNullSend(bool on) { SetFlagsBit(kNullSend, on); }
    void SetConsoleOutput(bool on) { SetFlagsBit(kConsoleOutput, on); }
    void SetSinglePlayerMode(bool on) { SetFlagsBit(kSinglePlayerMode, on); }
    void SetListenListMode(int mode) { fListenListMode = mode; }
    uint8_t GetExperimentalLevel() const { return fExperimentalLevel; }
    void SetPingServer(uint8_t type) { fPingServerType = type; }
    voNetClientMsgScreener& GetScreener() { return fScreener; }
    // The account of the log-in as a console file gives it. The password is
    // kept in memory only: it is never logged, shown or written out.
    void SetIniAccountName(const ST::string& name) { fIniAccountName = name; }
    const ST::string& GetIniAccountName() const { return fIniAccountName; }
    void SetIniAccountPass(const ST::string& pass) { fIniAccountPass = pass; }
    const ST::string& GetIniAccountPass() const { return fIniAccountPass; }

    // ---- voLoggable ----
    void ICreateStatusLog() override;
    void Log(const ST::string& text) override;

private:
    // The key registered under a fixed key id, or null.
    static voKey IFixedKey(voFixedKeyId id);
    // Disables the network with the held command.
    void IDisableNet();
    // The owned and not-owned net groups, on the debug text overlay.
    void IShowRooms() const;
    // The object whose net group decides its ownership.
    static const voSynchedObject* IEffectiveObject(const voSynchedObject* obj);
    int IDeduceLocallyOwned(const voUoid& uoid) const;
    void IHandleVoiceListMsg(const voNetVoiceListMsg* msg);
    // An avatar paged in or out: the key lists, its net group, the server.
    void IHandlePlayerPage(const voPlayerPageMsg* page);
    // A clone to load or unload here; the message then goes back to the
    // object that asked for the clone.
    void ILoadClone(voLoadCloneMsg* clone);

    std::vector<crRef<voNetMessage>> fPendingPagingRoomMsgs; // sent once playing
    voNetClientGroups fNetGroups;
    voKey fLocalPlayerKey;
    std::vector<voKey> fRemotePlayerKeys; // in arrival order
    std::vector<voKey> fNPCKeys;
    crRef<voNetClientMgrMsg> fDisableMsg; // the held disable command, or null
    voUnifiedTime fLastServerTime;        // zero: not known yet
    double fLastLocalTime = 0.0;          // timer seconds when it was recorded
    uint8_t fJoinOrder = 0;
    int fListenListMode = kListenList_Distance;
    voNetClientMsgScreener fScreener;
    voKey fAgeSDLObjectKey; // the age's state hook, or null
    uint8_t fExperimentalLevel = 0;
    uint8_t fPingServerType = 0;
    float fOverrideAgeTimeOfDayPercent = -1.f; // below 0: no override
    bool fIsOwner = true;                      // the answer when nothing else decides
    bool fCloneRoomMade = false;               // Init made the clone room
    ST::string fIniAccountName;                // the log-in's settings
    ST::string fIniAccountPass;
    // Members and voice lists: the voice lists name members the member list
    // owns, so they are declared first and go last.
    voNetListenList fListenList;
    voNetTalkList fTalkList;
    voNetTransport fTransport;
    std::vector<std::unique_ptr<PendingLoad>> fPendingLoads; // arrival order
    int fNumInitialSDLStates = 0;
    int fRequiredNumInitialSDLStates = 0;
    voNetClientMsgHandler fMsgHandler;
    std::unique_ptr<voOperationProgress> fTaskProgress; // an age change, or null
};
