// voRemoteAvatarInfoMsg: names the avatar of a remote player. Sent by exact
// type to the receivers registered for it (the scene input interface sends
// it when the player points at another avatar).
#pragma once

#include "vnMessage/voMessage.h"

class voRemoteAvatarInfoMsg : public voMessage {
    VO_CREATABLE(voRemoteAvatarInfoMsg, voMessage)
public:
    voRemoteAvatarInfoMsg() { SetBCastFlag(kBCastByExactType); }
    voRemoteAvatarInfoMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {
        SetBCastFlag(kBCastByExactType);
    }

    void SetAvatarKey(const voKey& avatar) { fAvatar = avatar; }
    const voKey& GetAvatarKey() const { return fAvatar; }

    // Record: base record, avatar key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fAvatar;
};
