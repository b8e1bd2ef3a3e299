// voNetClientMsgHandler: applies every net message the game server
// propagates to this client.
//
// The comm layer reads the message whole from its buffer and hands it here
// inside the transaction pump of the network client manager's update. State
// records become pending loads of the manager, engine messages are screened
// and delivered through the dispatcher, member lists and updates change the
// manager's member list, voice plays on the speaking avatar, and ownership,
// listen-list and initial-state notices update the manager. What a handler
// keeps it takes out of the message first; the comm layer releases the
// message afterwards. The manager owns one handler as a member and registers
// it at Init. Main thread only, no state of its own.
#pragma once

#include "voNetClientComm/voNetMsgHandler.h"

class voNetClientMgr;
class voNetMsgMemberInfoHelper;
class voNetTransportMember;

class voNetClientMsgHandler : public voNetMsgHandler {
public:
    Status ReceiveMsg(voNetMessage* msg) override;

    virtual Status voNetMsgTerminatedHandleMsg(voNetMessage* msg);
    virtual Status voNetMsgGroupOwnerHandleMsg(voNetMessage* msg);
    virtual Status voNetMsgSDLStateHandleMsg(voNetMessage* msg);
    virtual Status voNetMsgGameMessageHandleMsg(voNetMessage* msg);
    virtual Status voNetMsgVoiceHandleMsg(voNetMessage* msg);
    virtual Status voNetMsgMembersListHandleMsg(voNetMessage* msg);
    virtual Status voNetMsgMemberUpdateHandleMsg(voNetMessage* msg);
    virtual Status voNetMsgListenListUpdateHandleMsg(voNetMessage* msg);
    virtual Status voNetMsgInitialAgeStateSentHandleMsg(voNetMessage* msg);

private:
    voNetClientMgr* IGetNetClientMgr() const;
    // The server-time reference, from a message of the server's own that
    // carries its send time; a member's time sent is that member's clock.
    void IUpdateServerTimeOffset(const voNetMessage* msg) const;
    // True, with one refusal line, when a class that only the server sends
    // (member lists and updates, group ownership, the initial-state count)
    // names a member as its sender: the server's own names none.
    bool IRefusedFromMember(const voNetMessage* msg) const;
    static void IFillInTransportMember(const voNetMsgMemberInfoHelper* info,
                                       voNetTransportMember* member);
};
