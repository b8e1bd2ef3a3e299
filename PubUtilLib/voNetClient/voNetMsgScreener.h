// voNetMsgScreener: which engine messages may go out to the other players.
//
// Engine messages travel between players inside game net messages. The
// screener holds the outgoing rules: a fixed table of classes (by exact
// class index) that always pass, that pass on the client only, that pass
// after a per-class check, and all the rest, which never pass. The checks
// make sure a message only touches the sender's own avatar; the questions
// they ask (who is the local avatar, is the sender staff, is this the
// client) are answered by the subclass, the client's screener. Every
// refusal is logged on the screener's own log. No state besides that log.
#pragma once

#include "CoreLib/stString.h"
#include "voLoggable.h"

#include <cstdint>

class voKey;
class voMessage;

// The sending player as a server knows it; the client always passes none.
class voNetTransportMember;

class voNetMsgScreener : public voLoggable {
public:
    enum Answer { kMaybe = -1, kNo = 0, kYes = 1 };

    voNetMsgScreener() = default;
    ~voNetMsgScreener() override = default;

protected:
    // The subclass's answers.
    virtual ST::string IGetSenderName(const voNetTransportMember* member) const = 0;
    virtual ST::string IGetAgeName() const = 0;
    virtual bool IIsSenderQSA(const voNetTransportMember* member) const = 0;
    virtual bool IIsLocalAvatarKey(const voKey& key, const voNetTransportMember* member) const = 0;
    virtual bool IIsLocalArmatureModKey(const voKey& key,
                                        const voNetTransportMember* member) const = 0;
    virtual void ILogChatMessage(const voMessage* msg,
                                 const voNetTransportMember* member) const = 0;
    virtual void ILogQSAMessage(uint16_t classIndex, const voNetTransportMember* member) const = 0;
    virtual bool IAmClient() const = 0;

    // The outgoing rules: the class table, then the per-class check of the
    // classes that answer kMaybe.
    Answer IAllowMessageType(uint16_t classIndex, const voNetTransportMember* member = nullptr);
    bool IValidateMessage(const voMessage* msg, const voNetTransportMember* member = nullptr);

    // The refusal lines on the screener's log.
    void IRejectLogMsg(uint16_t classIndex, const char* reason, const voNetTransportMember* member);
    void IRejectLogMsg(const voMessage* msg, const char* reason,
                       const voNetTransportMember* member);

    // The first receiver of a message, or the null key when it has none.
    static voKey IFirstReceiver(const voMessage* msg);
};
