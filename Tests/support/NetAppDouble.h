// NetAppDouble: the network client application that tests install in place
// of the network client manager.
//
// It answers every question with a value the test sets; left alone, each
// answer is the base class's neutral one (no player, not owned, not in a
// local age, the unknown net group), except that SendMsg reports the net
// message as taken (fSendResult 0). It records what it is handed: the game
// messages the dispatcher passes to ISendGameMessage, the net messages given
// to SendMsg and its log lines.
//
// Both sends leave the message with the caller, who may destroy it as soon
// as the call returns (the client manager destroys a net message after
// SendMsg). The recorded pointers are therefore borrowed: compare them for
// identity, or look inside a message while it is alive through the
// fOnGameMessage and fOnNetMessage hooks, which run during the send. The
// double needs nothing of the net message class beyond its name.
//
// Tests hold it through a crRef and install it with voNetApp::SetInstance
// (or NetAppScope, which also removes it again). Main thread only.
#pragma once

#include "vnMessage/voNetGroupId.h"
#include "voNetApp.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test {

class NetAppDouble : public voNetClientApp {
public:
    // ---- Answers ----
    uint32_t fPlayerID = 0;                                      // GetPlayerID
    ST::string fPlayerName;                                      // GetPlayerName, whatever the key
    voKey fLocalPlayer;                                          // GetLocalPlayerKey
    float fAgeTimeOfDay = 0.f;                                   // GetCurrentAgeTimeOfDayPercent
    bool fInLocalAge = false;                                    // ObjectInLocalAge
    uint8_t fJoinOrder = 0;                                      // GetJoinOrder
    int fOwned = 0;                                              // both IsLocallyOwned forms (kNo)
    voNetGroupId fSelectedGroup = voNetGroup::kNetGroupUnknown;  // SelectNetGroup
    voNetGroupId fEffectiveGroup = voNetGroup::kNetGroupUnknown; // GetEffectiveNetGroup
    int fSendResult = 0;                                         // what SendMsg returns
    voSDLModifier* fAgeSDLModifier = nullptr;                    // GetAgeSDLModifier; borrowed
    std::vector<voKey> fRemotePlayers; // IsRemotePlayerKey: true for these
    std::vector<uint32_t> fMemberIDs;  // the session's members' player ids
    bool fLoadingAge = false;          // IsLoadingAge
    // Whole member records (GetMemberInfo); when fMemberIDs is empty they
    // also give the member count and ids.
    std::vector<MemberInfo> fMembers;
    std::vector<voKey> fNPCs;                      // GetNumNPCs, GetNPCKey
    voSynchedObject* fLocalPlayerObject = nullptr; // GetLocalPlayer; borrowed

    // ---- Records ----
    std::vector<voMessage*> fSent;         // game messages, in order; borrowed
    std::vector<std::string> fSentClasses; // their class names
    std::vector<voNetMessage*> fNetSent;   // net messages, in order; borrowed
    std::vector<std::string> fLines;       // log lines, prefixes included
    // MakeQSAInvisible calls: avatar key and level, in order (keys: cleared
    // by the test before they go).
    std::vector<std::pair<voKey, int>> fInvisible;

    // Run during the send, while the message is alive.
    std::function<void(voMessage*)> fOnGameMessage;
    std::function<void(voNetMessage*)> fOnNetMessage;
    // Run by LinkPlayerToAge (offer false, no reply key) and
    // OfferLinkToPlayer (offer true), while the link is alive.
    std::function<void(const voAgeLinkStruct* link, uint32_t playerID, const voKey& replyKey,
                       bool offer)>
        fOnLink;

    // True when some log line contains part.
    bool Logged(const std::string& part) const;

    // ---- voNetClientApp ----
    void ISendGameMessage(voMessage* msg) override;
    int SendMsg(voNetMessage* msg) override;
    uint32_t GetPlayerID() const override { return fPlayerID; }
    ST::string GetPlayerName(const voKey& avatarKey = voKey()) const override;
    float GetCurrentAgeTimeOfDayPercent() const override { return fAgeTimeOfDay; }
    bool ObjectInLocalAge(const voSynchedObject* obj) const override;
    uint8_t GetJoinOrder() const override { return fJoinOrder; }
    voKey GetLocalPlayerKey() const override { return fLocalPlayer; }
    bool IsRemotePlayerKey(const voKey& key, int* index = nullptr) override;
    size_t GetNumRemotePlayers() const override { return fRemotePlayers.size(); }
    size_t GetNumMembers() const override {
        return fMemberIDs.empty() ? fMembers.size() : fMemberIDs.size();
    }
    uint32_t GetMemberPlayerID(size_t index) const override {
        return fMemberIDs.empty() ? fMembers.at(index).fPlayerID : fMemberIDs.at(index);
    }
    bool GetMemberInfo(size_t index, MemberInfo* out) const override {
        if (index >= fMembers.size())
            return false;
        *out = fMembers[index];
        return true;
    }
    voSynchedObject* GetLocalPlayer(bool forceLoad = false) const override {
        (void)forceLoad;
        return fLocalPlayerObject;
    }
    size_t GetNumNPCs() const override { return fNPCs.size(); }
    voKey GetNPCKey(size_t index) const override {
        return index < fNPCs.size() ? fNPCs[index] : voKey();
    }
    voNetGroupId SelectNetGroup(voSynchedObject* obj, const voKey& groupKey) override;
    int IsLocallyOwned(const voSynchedObject* obj) const override;
    int IsLocallyOwned(const voUoid& uoid) const override;
    voNetGroupId GetEffectiveNetGroup(const voSynchedObject* obj) const override;
    bool IsLoadingAge() const override { return fLoadingAge; }
    voSDLModifier* GetAgeSDLModifier() const override { return fAgeSDLModifier; }
    void MakeQSAInvisible(const voKey& avatarKey, int level) override {
        fInvisible.emplace_back(avatarKey, level);
    }
    void LinkPlayerToAge(voAgeLinkStruct* link, uint32_t playerID) override {
        if (fOnLink)
            fOnLink(link, playerID, voKey(), false);
    }
    void OfferLinkToPlayer(const voAgeLinkStruct* link, uint32_t playerID,
                           const voKey& replyKey) override {
        if (fOnLink)
            fOnLink(link, playerID, replyKey, true);
    }

    // ---- voLoggable ----
    void Log(const ST::string& text) override;
};

// Installs a new double as the process's network application for its
// lifetime and removes it again at the end.
class NetAppScope {
public:
    NetAppScope();
    ~NetAppScope();
    NetAppScope(const NetAppScope&) = delete;
    NetAppScope& operator=(const NetAppScope&) = delete;

    NetAppDouble* operator->() const { return fApp.Get(); }
    NetAppDouble* Get() const { return fApp.Get(); }

private:
    crRef<NetAppDouble> fApp;
};

} // namespace test
