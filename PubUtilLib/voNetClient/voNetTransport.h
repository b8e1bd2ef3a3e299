// The session's member list and the two voice lists beside it.
//
// voNetTransportMember is one other player in the age, as the game server
// announced it: player id and name, staff level, the key of its avatar
// (none until that avatar's key is known), the transport flags the incoming
// handling sets and the displays clear, and the squared distance of its
// avatar that the listen-list update measures.
//
// voNetTransport is the member list; the network client manager owns one and
// the list owns its members (it releases a member when removing it). Adding
// a member also puts it on the manager's listen and talk lists; removing it
// takes it off them first, so that no voice list ever names a member that is
// gone. voNetListenList and voNetTalkList hold members they do not own and
// write their changes to "voice.log". Main thread only, no locks.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voCreatable.h"

#include <cstdint>
#include <limits>
#include <vector>

class voNetApp;

class voNetMember : public voCreatable {
    VO_CREATABLE(voNetMember, voCreatable)
public:
    enum Flags : uint32_t {
        kWaitingForLinkQuery = 0x01,
        kIndirectMember = 0x02,
        kRequestP2P = 0x04,
        kWaitingForChallengeResponse = 0x08,
        kIsServer = 0x10,
        kAllowTimeOut = 0x20,
    };

    virtual void Reset() { fFlags = 0; }
    virtual bool IsEqualTo(const voNetMember* other) const = 0;
    virtual ST::string AsString() const = 0;

    uint32_t GetFlags() const { return fFlags; }
    void SetFlags(uint32_t flags) { fFlags = flags; }
    voNetApp* GetNetApp() const { return fNetApp; }
    void SetNetApp(voNetApp* app) { fNetApp = app; }

protected:
    int32_t fPeerID = 0;
    uint32_t fFlags = 0;
    voNetApp* fNetApp = nullptr; // not owned
};

class voNetTransportMember : public voNetMember {
    VO_CREATABLE(voNetTransportMember, voNetMember)
public:
    enum TransportFlags : uint32_t {
        kSendingVoice = 0x01,
        kSendingActions = 0x02,
    };
    // The squared distance of a member whose avatar was not measured.
    static constexpr float kUnknownDistSq = std::numeric_limits<float>::max();

    voNetTransportMember() = default;
    explicit voNetTransportMember(voNetApp* app) { fNetApp = app; }

    // ---- voNetMember ----
    // The same player id on another transport member.
    bool IsEqualTo(const voNetMember* other) const override;
    // "(server)" for the server, else the player name.
    ST::string AsString() const override;

    // ---- Fields ----
    bool IsServer() const { return (fFlags & kIsServer) != 0; }
    void SetIsServer(bool on) { fFlags = on ? (fFlags | kIsServer) : (fFlags & ~kIsServer); }
    const voKey& GetAvatarKey() const { return fAvatarKey; }
    void SetAvatarKey(const voKey& key) { fAvatarKey = key; }
    const ST::string& GetPlayerName() const { return fPlayerName; }
    void SetPlayerName(const ST::string& name) { fPlayerName = name; }
    uint32_t GetPlayerID() const { return fPlayerID; }
    void SetPlayerID(uint32_t id) { fPlayerID = id; }
    uint32_t GetTransportFlags() const { return fTransportFlags; }
    void SetTransportFlags(uint32_t flags) { fTransportFlags = flags; }
    void AddTransportFlags(uint32_t flags) { fTransportFlags |= flags; }
    float GetDistSq() const { return fDistSq; }
    void SetDistSq(float distSq) { fDistSq = distSq; }
    uint8_t GetQSALevel() const { return fQSALevel; }
    void SetQSALevel(uint8_t level) { fQSALevel = level; }

private:
    voKey fAvatarKey;
    ST::string fPlayerName;
    uint32_t fPlayerID = 0;
    uint32_t fTransportFlags = 0;
    float fDistSq = -1.f;
    uint8_t fQSALevel = 0;
};

// A voice list: members in order, not owned.
class voNetVoiceList {
public:
    virtual ~voNetVoiceList() = default;
    virtual void AddMember(voNetTransportMember* member) = 0;
    virtual void RemoveMember(voNetTransportMember* member) = 0;
    // Empties the list without logging.
    virtual void Clear() { fMembers.clear(); }

    size_t GetNumMembers() const { return fMembers.size(); }
    voNetTransportMember* GetMember(size_t i) const {
        return i < fMembers.size() ? fMembers[i] : nullptr;
    }
    int FindMember(const voNetTransportMember* member) const;

protected:
    // Appends (true) unless already listed; takes out (true) when listed.
    bool IAdd(voNetTransportMember* member);
    bool IRemove(voNetTransportMember* member);

    std::vector<voNetTransportMember*> fMembers;
};

// The members whose voice this client plays.
class voNetListenList : public voNetVoiceList {
public:
    // Seconds between two rebuilds by distance.
    static constexpr double kUpdateInterval = 0.5;
    // Tunables of the rebuild that the console sets and scripts read: the
    // most members listened to (-1: no limit) and the largest squared
    // distance listened to (75 units).
    inline static int kMaxListenListSize = -1;
    inline static float kMaxListenDistSq = 5625.0f;

    void AddMember(voNetTransportMember* member) override;
    void RemoveMember(voNetTransportMember* member) override;

    void SetLastUpdateTime(double secs) { fLastUpdateTime = secs; }
    double GetLastUpdateTime() const { return fLastUpdateTime; }
    // True when more than the interval has passed since the last rebuild.
    bool CheckForceSynch(double secs) const { return secs - fLastUpdateTime > kUpdateInterval; }
    int GetNumUpdates() const { return fNumUpdates; }
    void IncNumUpdates() { ++fNumUpdates; }

private:
    double fLastUpdateTime = 0.0; // timer seconds of the last rebuild
    int fNumUpdates = 0;          // rebuilds and resets
};

// The members this client's voice goes to.
class voNetTalkList : public voNetVoiceList {
public:
    void AddMember(voNetTransportMember* member) override;
    void RemoveMember(voNetTransportMember* member) override;
};

// The session's member list.
class voNetTransport {
public:
    voNetTransport() = default;
    ~voNetTransport() { ClearMembers(); }
    voNetTransport(const voNetTransport&) = delete;
    voNetTransport& operator=(const voNetTransport&) = delete;

    // ---- Changing ----
    // Takes over the member's reference and gives its index; -1, nothing
    // taken, when that member is already listed.
    int AddMember(voNetTransportMember* member);
    // Removes and releases the member at the index; nothing outside.
    void RemoveMember(size_t index);
    void RemoveMember(voNetTransportMember* member);
    // Releases every member; the voice lists are not touched.
    void ClearMembers();

    // ---- Finding ----
    voNetTransportMember* GetMemberByID(uint32_t playerID) const;
    // The first member with that avatar key; a null key finds the first
    // member without one.
    voNetTransportMember* GetMemberByKey(const voKey& key) const;
    // A copy sorted by squared distance, nearest first (not stable).
    std::vector<voNetTransportMember*> GetMemberListDistSorted() const;
    size_t GetNumMembers() const { return fMembers.size(); }
    voNetTransportMember* GetMember(size_t i) const {
        return i < fMembers.size() ? fMembers[i] : nullptr;
    }
    int FindMember(const voNetTransportMember* member) const;
    const std::vector<voNetTransportMember*>& GetMemberList() const { return fMembers; }

    // "Num Mbrs={}" on the manager's log.
    void DumpState() const;

private:
    std::vector<voNetTransportMember*> fMembers; // one reference each
};
