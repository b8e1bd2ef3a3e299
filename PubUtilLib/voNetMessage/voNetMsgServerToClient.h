// The messages only the game server sends (net-group ownership, the size of
// the age's initial state, the member list and its changes) and the
// client's request for the member list.
//
// Server messages are session control and must arrive: new ones carry
// kIsSystemMessage and kNeedsReliableSend.
#pragma once

#include "vnMessage/voNetGroupId.h"
#include "voNetMessage/voNetMessage.h"
#include "voNetMessage/voNetMsgHelpers.h"

#include <cstdint>
#include <vector>

class voNetMsgServerToClient : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgServerToClient, voNetMessage)
public:
    voNetMsgServerToClient() { SetBit(kIsSystemMessage | kNeedsReliableSend); }
};

// The net groups whose ownership the client gains or loses.
class voNetMsgGroupOwner : public voNetMsgServerToClient {
    VO_NETMSG_CREATABLE(voNetMsgGroupOwner, voNetMsgServerToClient)
public:
    struct GroupInfo {
        voNetGroupId fGroupID = voNetGroup::kNetGroupUnknown;
        bool fOwnIt = false; // the client now owns the group
    };
    // Group id (7 bytes) and the own-it byte.
    static constexpr uint32_t kGroupBytes = 8;

    // After the header: u32 count, then each group's id and own-it byte.
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    std::vector<GroupInfo>& GetGroups() { return fGroups; }
    const std::vector<GroupInfo>& GetGroups() const { return fGroups; }

private:
    std::vector<GroupInfo> fGroups;
};

// How many state messages make up the age's initial state.
class voNetMsgInitialAgeStateSent : public voNetMsgServerToClient {
    VO_NETMSG_CREATABLE(voNetMsgInitialAgeStateSent, voNetMsgServerToClient)
public:
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    uint32_t GetNumInitialSDLStates() const { return fNumInitialSDLStates; }
    void SetNumInitialSDLStates(uint32_t count) { fNumInitialSDLStates = count; }

private:
    uint32_t fNumInitialSDLStates = 0;
};

// The other members of the age.
class voNetMsgMembersList : public voNetMsgServerToClient {
    VO_NETMSG_CREATABLE(voNetMsgMembersList, voNetMsgServerToClient)
public:
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    voNetMsgMemberListHelper* MemberListInfo() { return &fMemberListHelper; }
    const voNetMsgMemberListHelper* MemberListInfo() const { return &fMemberListHelper; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        return index == voNetMsgMemberListHelperIDX ? &fMemberListHelper : nullptr;
    }

private:
    voNetMsgMemberListHelper fMemberListHelper;
};

// One member that joined or left.
class voNetMsgMemberUpdate : public voNetMsgServerToClient {
    VO_NETMSG_CREATABLE(voNetMsgMemberUpdate, voNetMsgServerToClient)
public:
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    bool NeedsBroadcast() const override { return true; }

    voNetMsgMemberInfoHelper* MemberInfo() { return &fMemberInfo; }
    const voNetMsgMemberInfoHelper* MemberInfo() const { return &fMemberInfo; }
    bool AddingMember() const { return fAddMember; }
    void SetAddingMember(bool adding) { fAddMember = adding; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        return index == voNetMsgMemberInfoHelperIDX ? &fMemberInfo : nullptr;
    }

private:
    voNetMsgMemberInfoHelper fMemberInfo;
    bool fAddMember = false; // true: joined; false: left
};

// The client's request for the member list; nothing of its own.
class voNetMsgMembersListReq : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgMembersListReq, voNetMessage)
public:
    voNetMsgMembersListReq() { SetBit(kIsSystemMessage | kNeedsReliableSend); }
};
