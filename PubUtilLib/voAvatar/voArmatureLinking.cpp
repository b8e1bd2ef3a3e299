// The armature's links home to the personal age: the personal link, the
// panic link and the link request both end in.
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvOneShotLinkTask.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voNetApp.h"
#include "voNetCommon/voAgeLinkStruct.h"

namespace {

// Only the human brain itself (not a brain built on it) plays the link
// animations.
bool TopIsHumanBrain(const voArmatureMod* avatar) {
    const voArmatureBrain* top = avatar->GetCurrentBrain();
    return top && top->ClassIndex() == voAvBrainHuman::Index();
}

// Hands the avatar a link task in a task message to itself.
void SendLinkTask(voArmatureMod* avatar, const ST::string& animName, bool everyClient) {
    auto* task = new voAvOneShotLinkTask(animName, "touch");
    auto* msg = new voAvTaskMsg(avatar->GetKey(), avatar->GetKey());
    msg->SetTask(task);
    task->UnRef(); // the message holds its own reference
    msg->SetBCastFlag(voMessage::kNetPropagate, everyClient);
    msg->Send();
}

} // namespace

void voArmatureMod::PanicLink(bool playLinkOutAnim) {
    if (fDontPanicLink) {
        Spawn(0.0);
        return;
    }
    if (fAlreadyPanicLinking)
        return;
    fAlreadyPanicLinking = true;
    voNetApp::StaticDebugMsg("voArmatureMod::PanicLink()");
    (new vfTakMsg(vfTakMsg::kStartBookAlert))->Send();

    if (playLinkOutAnim && TopIsHumanBrain(this)) {
        // The link follows at the animation's marker; this client only.
        SendLinkTask(this, fAnimationPrefix + "FallingLinkOut", false);
        return;
    }
    EnablePhysics(false, kDisableReasonLinking);
    ILinkToPersonalAge();
}

void voArmatureMod::PersonalLink() {
    if (TopIsHumanBrain(this) && !GetCurrentBrain()->IsRunningTask()) {
        // Every client plays the animation; the link follows at its marker.
        SendLinkTask(this, fAnimationPrefix + "PersonalLink", true);
        return;
    }
    ILinkToPersonalAge();
}

void voArmatureMod::ILinkToPersonalAge() {
    // The network client application carries the link out.
    if (!voNetClientApp::GetInstance())
        return;
    voAgeLinkStruct link;
    link.GetAgeInfo()->SetAgeFilename("Personal");
    link.GetAgeInfo()->SetAgeInstanceName("Tovar");
    link.SetSpawnPoint(voSpawnPointInfo(ST::string(), "LinkInPointCloset"));
    link.SetFlag(voAgeLinkStruct::kHasSpawnPt);
    link.SetLinkingRules(voNetCommon::LinkingRules::kOriginalBook);

    auto* msg = new voLinkToAgeMsg(&link);
    msg->SetLinkInAnimName("PersonalLink");
    if (crResMgr* mgr = crgResMgr::ResMgr())
        msg->AddReceiver(mgr->FindKey(voUoid(kNetClientMgr_KEY)));
    msg->Send();
}
