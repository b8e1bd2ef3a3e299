/*
 * Streams the avatar's key after the base record; when that is refused, fAvatar keeps its earlier
 * value.
 */
#include "vnMessage/voRemoteAvatarInfoMsg.h"

#include "crResMgr.h"

void voRemoteAvatarInfoMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fAvatar = mgr->ReadKey(stream);
}

void voRemoteAvatarInfoMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fAvatar);
}
