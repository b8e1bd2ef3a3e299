/*
 * Acts on the local player's contacts with a region: one detector moves the avatar to a subworld,
 * the other sends it off with a panic link. Both hand messages of other kinds to the collision
 * detector and quietly consume contacts of other objects.
 */
#include "voPhysical/voSubworldRegionDetector.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// Whether key is the local player's avatar object.
bool IsLocalPlayer(const voKey& key) {
    const voKey player = voNetClientApp::LocalPlayerKey();
    // Two empty keys could compare equal, so a missing player is ruled out first.
    return player && key == player;
}

} // namespace

// ---------------------------------------------------------------------------
// Subworld region

bool voSubworldRegionDetector::MsgReceive(voMessage* msg) {
    voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg);
    if (!collide)
        return voCollisionDetector::MsgReceive(msg);

    if (!IsLocalPlayer(collide->fOtherKey))
        return true;
    voArmatureMod* avatar = IGetAvatarModifier(collide->fOtherKey);
    if (!avatar)
        return true;
    // One of the two directions is ignored: with fOnExit false an exit gives false == false and
    // stops here, while an entry goes on; with fOnExit true it is the other way round.
    if (collide->fEntering == fOnExit)
        return true;

    // An empty fSub skips this test and is sent as it is, as there is no object to wait for.
    if (fSub && !voSceneObject::ConvertNoRef(fSub->ObjectIsLoaded()))
        return true; // the subworld is not here: the avatar stays where it is
    auto* move = new voSubWorldMsg(GetKey(), avatar->GetKey(), fSub);
    // Sent over the network as well as locally, so that other clients learn of the move too.
    move->SetAllBCastFlags(voMessage::kLocalPropagate | voMessage::kNetPropagate);
    move->Send();
    return true;
}

void voSubworldRegionDetector::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadDetector(stream, mgr))
        return;
    fSub = mgr->ReadKey(stream);
    crCheckedReader in(stream);
    uint8_t onExit = 0;
    if (!in.Byte(&onExit)) {
        voStatusLog::RefuseRecord(ClassName(), "exit flag missing");
        return;
    }
    fOnExit = onExit != 0;
}

void voSubworldRegionDetector::Write(crStream* stream, crResMgr* mgr) {
    voDetectorModifier::Write(stream, mgr);
    mgr->WriteKey(stream, fSub);
    stream->WriteByte(fOnExit ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Panic link region

bool voPanicLinkRegion::MsgReceive(voMessage* msg) {
    voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg);
    if (!collide)
        return voCollisionDetector::MsgReceive(msg);

    if (!IsLocalPlayer(collide->fOtherKey))
        return true;
    // Tested before the direction, so a disabled avatar's exit also returns false.
    if (IIsDisabledAvatar(collide->fOtherKey))
        return false;
    if (!collide->fEntering)
        return true;
    voArmatureMod* avatar = IGetAvatarModifier(collide->fOtherKey);
    if (!avatar)
        return true;
    // An avatar still linking in has not arrived: sending it home now would
    // race its own arrival.
    if (avatar->IsLinkedIn())
        avatar->PanicLink(fPlayLinkOutAnim);
    return true;
}

void voPanicLinkRegion::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadDetector(stream, mgr))
        return;
    crCheckedReader in(stream);
    uint8_t type = 0, play = 0;
    // Both bytes must be there before either setting changes.
    if (!in.Byte(&type) || !in.Byte(&play)) {
        voStatusLog::RefuseRecord(ClassName(), "type or link-out flag missing");
        return;
    }
    fType = static_cast<int8_t>(type);
    fPlayLinkOutAnim = play != 0;
}

void voPanicLinkRegion::Write(crStream* stream, crResMgr* mgr) {
    voDetectorModifier::Write(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fType));
    stream->WriteByte(fPlayLinkOutAnim ? 1 : 0);
}
