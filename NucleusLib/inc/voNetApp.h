// voNetApp and voNetClientApp: what the object model needs of the network
// layer without depending on it.
//
// The process has at most one network application, the game client's network
// client manager, which the client's loader installs with SetInstance and
// which clears the instance when it shuts down. The dispatcher hands it every
// message flagged for the network (ISendGameMessage) and asks it how a
// message sent from a handler inherits the network state of the message being
// handled (InheritNetMsgFlags). Synchronised objects, audio interfaces and
// logic modifiers ask it who owns an object, which net group an object
// belongs to, whether an object lies in a client-only age and who the local
// player is; their debug lines go to its log (StaticDebugMsg). Main thread
// only, apart from the sends that the dispatcher makes on the sending thread.
//
// Everything here is defined in this header, so that code which only asks
// the questions (or tests that stand in for the application) needs no
// library behind it. The base class's answers are the safe defaults: not
// owned, not in a local age, no local player, the unknown net group, no age
// state glue.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voMessage.h"
#include "vnMessage/voNetGroupId.h"
#include "voLoggable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class voAgeLinkStruct;
class voNetMessage;
class voSDLModifier;
class voSynchedObject;

class voNetApp : public crKeyedObject, public voLoggable {
    VO_CREATABLE(voNetApp, crKeyedObject)
public:
    // Flag bits by number in the flags vector. Client applications number
    // theirs from FLAG_CEILING on.
    enum FlagBits {
        kNullSend = 0,
        kNetCoreSingleThreaded = 1,
        kScreenMessages = 2,
        FLAG_CEILING = 10,
    };

    // The process's instance; null until the client installs one. The
    // pointer holds no reference. The client's loader thread installs it
    // while the main thread's log-in already writes debug lines through it.
    static voNetApp* GetInstance() { return fInstance.load(std::memory_order_acquire); }
    static void SetInstance(voNetApp* app) { fInstance.store(app, std::memory_order_release); }

    virtual void Shutdown() {}

    // Flags
    void SetFlagsBit(int bit, bool on = true) { fFlagsVec.SetBit(static_cast<uint32_t>(bit), on); }
    bool GetFlagsBit(int bit) const { return fFlagsVec.IsBitSet(static_cast<uint32_t>(bit)); }

    // Writes a debug line to the instance's log; nothing without an
    // instance. The C-string form takes the text as UTF-8 and raises the
    // string library's error on text that is not.
    static void StaticDebugMsg(const ST::string& text) {
        if (voNetApp* app = GetInstance())
            app->DebugMsg(text);
    }
    static void StaticDebugMsg(const char* text) {
        if (voNetApp* app = GetInstance())
            app->DebugMsg(ST::string(text));
    }

protected:
    crBitVector fFlagsVec; // FlagBits and the client's ClientFlagBits, by number

private:
    inline static std::atomic<voNetApp*> fInstance = nullptr;
};

class voNetClientApp : public voNetApp {
    VO_CREATABLE(voNetClientApp, voNetApp)
public:
    // Bit numbers in the flags vector, set and read by the network client
    // manager; the object model reads kLocalTriggers.
    enum ClientFlagBits {
        kDeferMsgs = FLAG_CEILING,
        kDisabled = 11,
        kDisableOnNextUpdate = 12,
        kLocalTriggers = 13, // logic modifiers trigger without asking the server
        kEchoVoice = 14,
        kRequestP2P = 15,
        kIndirectMember = 16,
        kSendingVoice = 17,
        kSendingActions = 18,
        kAllowTimeOut = 19,
        kAllowAuthTimeOut = 20,
        kPlayingGame = 21,
        kShowLists = 22,
        kShowRooms = 23,
        kShowAvatars = 24,
        kShowRelevanceRegions = 25,
        kConnectedToVault = 26,
        kBanLinking = 27,
        kSilencePlayer = 28,
        kConsoleOutput = 29,
        kLoadingInitialAgeState = 30,
        kSinglePlayerMode = 31,
        kQSAVaultConnected = 32,
        kNetClientCommInited = 33,
        kNeedToSendInitialAgeStateLoadedMsg = 34,
        kNeedToSendAgeLoadedMsg = 35,
        kDemoMode = 36,
        kNeedInitialAgeStateCount = 37,
        kLinkingToOfflineAge = 38,
    };

    // Sending. ISendGameMessage sends a game message to the game server; the
    // message stays the caller's. SendMsg sends a net message and returns
    // the transport's result. The base sends nothing (SendMsg gives -1).
    virtual void ISendGameMessage(voMessage* msg) { (void)msg; }
    virtual int SendMsg(voNetMessage* msg) {
        (void)msg;
        return -1;
    }
    // Queues a paging-room net message to send once the game server may
    // receive it; true when the application took the caller's reference
    // (the base takes nothing, and the caller keeps and releases it).
    virtual bool AddPendingPagingRoomMsg(voNetMessage* msg) {
        (void)msg;
        return false;
    }

    // The local player and the session. The base knows no player: id 0, no
    // name, no key, no avatar.
    virtual uint32_t GetPlayerID() const { return 0; }
    virtual ST::string GetPlayerName(const voKey& avatarKey = voKey()) const {
        (void)avatarKey;
        return {};
    }
    virtual float GetCurrentAgeTimeOfDayPercent() const { return 0.f; }
    // True when the object's page belongs to a client-only age, whose state
    // is never synchronised.
    virtual bool ObjectInLocalAge(const voSynchedObject* obj) const {
        (void)obj;
        return false;
    }
    virtual uint8_t GetJoinOrder() const { return 0; }
    virtual bool IsRemotePlayerKey(const voKey& key, int* index = nullptr) {
        (void)key;
        (void)index;
        return false;
    }
    // The number of other players' avatars the session lists.
    virtual size_t GetNumRemotePlayers() const { return 0; }
    // The session's members as the client manager lists them; the base
    // knows none. Callers keep the index below GetNumMembers.
    virtual size_t GetNumMembers() const { return 0; }
    virtual uint32_t GetMemberPlayerID(size_t index) const {
        (void)index;
        return 0;
    }
    // One session member as the script player lists show it: its avatar
    // (empty while not loaded), name, id, squared distance from the local
    // avatar, staff level (non-zero: staff) and whether it is a server-side
    // member. False, and out untouched, for an index the list lacks.
    struct MemberInfo {
        voKey fAvatarKey;
        ST::string fPlayerName;
        uint32_t fPlayerID = 0;
        float fDistSq = 3.4028235e38f;
        uint8_t fQSALevel = 0;
        bool fIsServer = false;
    };
    virtual bool GetMemberInfo(size_t index, MemberInfo* out) const {
        (void)index;
        (void)out;
        return false;
    }
    // The non-player characters of the age, by index; the base knows none.
    virtual size_t GetNumNPCs() const { return 0; }
    virtual voKey GetNPCKey(size_t index) const {
        (void)index;
        return voKey();
    }
    virtual voKey GetLocalPlayerKey() const { return voKey(); }
    virtual voSynchedObject* GetLocalPlayer(bool forceLoad = false) const {
        (void)forceLoad;
        return nullptr;
    }

    // Net groups and ownership. IsLocallyOwned answers kNo (0), kYes (1) or,
    // for a synchronised object, any other value for "undecided".
    virtual voNetGroupId SelectNetGroup(voSynchedObject* obj, const voKey& groupKey) {
        (void)obj;
        (void)groupKey;
        return voNetGroup::kNetGroupUnknown;
    }
    virtual int IsLocallyOwned(const voSynchedObject* obj) const {
        (void)obj;
        return 0;
    }
    virtual int IsLocallyOwned(const voUoid& uoid) const {
        (void)uoid;
        return 0;
    }
    virtual voNetGroupId GetEffectiveNetGroup(const voSynchedObject* obj) const {
        (void)obj;
        return voNetGroup::kNetGroupUnknown;
    }

    // Running. Update is the manager's once-a-frame pass.
    virtual void Update(double secs) { (void)secs; }
    // Fills ts with the server's log time and returns its text; the base
    // has none (null).
    virtual const char* GetServerLogTimeAsString(ST::string& ts) const {
        (void)ts;
        return nullptr;
    }
    // The unique id of the age's state object; the base gives a default id.
    virtual voUoid GetAgeSDLObjectUoid(const ST::string& ageName) const {
        (void)ageName;
        return voUoid();
    }
    // True while the age loader loads or unloads an age; the base never does.
    virtual bool IsLoadingAge() const { return false; }
    // The state glue of the current age's state object; the base has none.
    virtual voSDLModifier* GetAgeSDLModifier() const { return nullptr; }
    virtual void StayAlive(double secs) { (void)secs; }
    virtual void QueueDisableNet(bool showDlg, const char* msg) {
        (void)showDlg;
        (void)msg;
    }

    // Linking another player, for the input layers that carry out a
    // linking-book offer (the linking manager lies above them). The first
    // sends that player the link as a basic link; the second has the local
    // avatar hand that player the book in a shared animation, whose stage
    // notifications also go to replyKey, and the link is delivered when the
    // player takes the book. The base links nobody.
    virtual void LinkPlayerToAge(voAgeLinkStruct* link, uint32_t playerID) {
        (void)link;
        (void)playerID;
    }
    virtual void OfferLinkToPlayer(const voAgeLinkStruct* link, uint32_t playerID,
                                   const voKey& replyKey) {
        (void)link;
        (void)playerID;
        (void)replyKey;
    }

    // Shows or hides another client's avatar (the key of its scene object)
    // by its stealth level: cloaked above 0, visible at 0. The client
    // manager broadcasts the stealth mode; the base does nothing.
    virtual void MakeQSAInvisible(const voKey& avatarKey, int level) {
        (void)avatarKey;
        (void)level;
    }

    // The customer-support privilege level of the player.
    void SetQSALevel(int level) { fQSALevel = level; }
    int GetQSALevel() const { return fQSALevel; }
    bool AmQSA() const { return fQSALevel > 0; }

    // The instance when it is a client application, else null.
    static voNetClientApp* GetInstance() { return ConvertNoRef(voNetApp::GetInstance()); }
    static const voNetClientApp* GetConstInstance() { return GetInstance(); }
    // The local player's key; the null key while no client application runs.
    static voKey LocalPlayerKey() {
        const voNetClientApp* app = GetConstInstance();
        return app ? app->GetLocalPlayerKey() : voKey();
    }

    // Gives childMsg the network state of parentMsg (the message being
    // handled, or null): kNetSent and kNetNonLocal set exactly when the parent
    // has them, kNetStartCascade when startCascade is true, every other bit
    // as it was. A child that already carries kNetStartCascade keeps its own
    // state.
    static void InheritNetMsgFlags(const voMessage* parentMsg, voMessage* childMsg,
                                   bool startCascade) {
        if (!childMsg || childMsg->HasBCastFlag(voMessage::kNetStartCascade))
            return;
        const uint32_t inherited = voMessage::kNetSent | voMessage::kNetNonLocal;
        uint32_t flags = childMsg->GetAllBCastFlags() & ~inherited;
        if (parentMsg)
            flags |= parentMsg->GetAllBCastFlags() & inherited;
        if (startCascade)
            flags |= voMessage::kNetStartCascade;
        childMsg->SetAllBCastFlags(flags);
    }

private:
    int fQSALevel = 0; // 0: not a customer-support player
};

// The server side of the network application. The client knows only its
// class (its creator is abstract).
class voNetServerApp : public voNetApp {
    VO_CREATABLE(voNetServerApp, voNetApp)
};
