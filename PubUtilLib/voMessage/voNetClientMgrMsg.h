// Messages between the network client manager and the rest of the engine:
//
// voNetClientMgrMsg is the manager's command to itself: every state record
// of the age has arrived, or switch the network off (with the reason to
// show, at most 255 bytes, cut where a character ends). voNetOwnershipMsg
// tells scripts that the net groups the client owns may have changed.
// voNetVoiceListMsg sets whom the local player's voice goes to. voMemberUpdateMsg
// announces that the list of players in the age changed.
//
// The command and ownership messages never leave the process (their Read
// and Write do nothing).
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"
#include "vnMessage/voNetGroupId.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voNetClientMgrMsg : public voMessage {
    VO_CREATABLE(voNetClientMgrMsg, voMessage)
public:
    enum Type : uint32_t {
        kNotifyRcvdAllSDLStates = 0, // the age's initial state is complete
        kCmdDisableNet = 1,          // switch the network off
    };
    // Bytes of the reason text, its terminating zero included.
    static constexpr size_t kStrSize = 256;

    voNetClientMgrMsg() = default;
    // The text is copied up to 255 bytes, never splitting a character.
    voNetClientMgrMsg(uint32_t type, bool yes, const char* text);

    uint32_t type = kNotifyRcvdAllSDLStates;
    char str[kStrSize] = {}; // for kCmdDisableNet: the reason shown to the user
    bool yes = false;        // for kCmdDisableNet: show the reason in a dialog

    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
};

class voNetOwnershipMsg : public voMessage {
    VO_CREATABLE(voNetOwnershipMsg, voMessage)
public:
    // One net group and whether the client now owns it; the element of the
    // group-owner net message's list as well.
    struct GroupInfo {
        voNetGroupId fGroupID;
        bool fOwnIt = false;
    };

    voNetOwnershipMsg() { SetBCastFlag(kBCastByType); }

    void AddGroupInfo(const GroupInfo& info) { fGroups.push_back(info); }
    void ClearGroupInfo() { fGroups.clear(); }
    size_t GetNumGroupInfos() const { return fGroups.size(); }

    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    std::vector<GroupInfo> fGroups;
};

class voNetVoiceListMsg : public voMessage {
    VO_CREATABLE(voNetVoiceListMsg, voMessage)
public:
    enum Cmd : int32_t {
        kForcedListenerMode = 0, // the listed players are the listen list
        kDistanceMode = 1,       // back to choosing listeners by distance
    };

    // Stamped with the current system seconds, broadcast by exact type.
    voNetVoiceListMsg() : voMessage(voKey(), voKey(), nullptr) { SetBCastFlag(kBCastByExactType); }
    explicit voNetVoiceListMsg(int32_t cmd) : voNetVoiceListMsg() { fCmd = cmd; }

    std::vector<uint32_t>& GetClientList() { return fClientIDs; }
    const std::vector<uint32_t>& GetClientList() const { return fClientIDs; }
    int32_t GetCmd() const { return fCmd; }
    void SetCmd(int32_t cmd) { fCmd = cmd; }
    const voKey& GetRemovedKey() const { return fRemoved; }
    void SetRemovedKey(const voKey& key) { fRemoved = key; }

    // Record: base record, removed key, i32 command, u32 count, the player
    // ids (u32 each). Reading resizes the list to the count.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    std::vector<uint32_t> fClientIDs; // player ids of the listeners
    int32_t fCmd = kForcedListenerMode;
    voKey fRemoved; // a player removed from the list
};

class voMemberUpdateMsg : public voMessage {
    VO_CREATABLE(voMemberUpdateMsg, voMessage)
public:
    voMemberUpdateMsg() { SetBCastFlag(kBCastByExactType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
