/*
 * Answers a one-shot request for a player by sending that player's avatar a message to seek to
 * this modifier's first target and play the stored animation. The animation and seek settings come
 * from the record, the player and callbacks from the request. The modifier is registered with the
 * avatar manager from attachment until destruction.
 */
#include "voAvatar/voOneShotMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voOneShotMsg.h"
#include "voStatusLog/voStatusLog.h"

voOneShotMod::~voOneShotMod() {
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->RemoveOneShot(this);
}

// Runs once per target, so a modifier with two targets calls AddOneShot twice.
void voOneShotMod::AddTarget(voSceneObject* so) {
    voMultiModifier::AddTarget(so);
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->AddOneShot(this);
}

bool voOneShotMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return true;
}

// A one-shot request counts as handled even when a missing target, player or armature means
// nothing is sent.
bool voOneShotMod::MsgReceive(voMessage* msg) {
    auto* oneShot = voOneShotMsg::ConvertNoRef(msg);
    if (!oneShot)
        return voMultiModifier::MsgReceive(msg);

    voSceneObject* seekPoint = GetTarget(0);
    const voKey& playerKey = oneShot->GetPlayerKey();
    if (!seekPoint || !playerKey)
        return true;
    auto* avatarObj = voSceneObject::ConvertNoRef(playerKey->ObjectIsLoaded());
    if (!avatarObj)
        return true;
    auto* avatar = voArmatureMod::ConvertNoRef(avatarObj->GetModifierByType(voArmatureModIDX));
    if (!avatar)
        return true;

    // The prefix is added per request, so fAnimName stays unprefixed and one modifier serves
    // avatars with different prefixes.
    const ST::string animName = avatar->GetAnimationPrefix() + fAnimName;
    auto* avMsg = new voAvOneShotMsg(GetKey(), playerKey, seekPoint->GetKey(), fSeekDuration,
                                     fSmartSeek != 0.f, animName, fDrivable, fReversable);
    // The message is addressed to the avatar's scene object, but the armature is a modifier on it
    // and is reached through this flag.
    avMsg->SetBCastFlag(voMessage::kPropagateToModifiers);
    avMsg->fNoSeek = fNoSeek;
    avMsg->SetCallbacks(oneShot->GetCallbacks());
    avMsg->Send();
    return true;
}

void voOneShotMod::Read(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Read(stream, mgr);
    crCheckedReader in(stream);
    uint8_t drivable = 0, reversable = 0, smartSeek = 0, noSeek = 0;
    ST::string name;
    float duration = 0.f;
    // Reads into locals in the order Write uses, so a refused record leaves this class's own
    // fields unchanged.
    if (!in.SafeString(&name, ST::check_validity) || !in.Float(&duration) || !in.Byte(&drivable) ||
        !in.Byte(&reversable) || !in.Byte(&smartSeek) || !in.Byte(&noSeek)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short or name not UTF-8");
        return;
    }
    fAnimName = name;
    fSeekDuration = duration;
    fDrivable = drivable != 0;
    fReversable = reversable != 0;
    // Any nonzero byte becomes 1: a stored 7 reads as 1.f and is written back as 1.
    fSmartSeek = smartSeek != 0 ? 1.f : 0.f;
    fNoSeek = noSeek != 0;
}

void voOneShotMod::Write(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Write(stream, mgr);
    stream->WriteSafeString(fAnimName);
    stream->WriteLEFloat(fSeekDuration);
    stream->WriteByte(fDrivable ? 1 : 0);
    stream->WriteByte(fReversable ? 1 : 0);
    // A NaN compares unequal to 0.0 and so counts as a smart seek.
    stream->WriteByte(fSmartSeek != 0.f ? 1 : 0);
    stream->WriteByte(fNoSeek ? 1 : 0);
}
