#include "voModifier/voCloneSpawnModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voResMgr/voKeyFinder.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// The age of the page that holds key; empty when the page is unknown.
ST::string AgeOfKey(const voKey& key) {
    auto* mgr = dynamic_cast<voResManager*>(crgResMgr::ResMgr());
    if (!key || !mgr)
        return {};
    const voRegistryPageNode* page = mgr->FindPage(key->GetUoid().GetLocation());
    return page ? page->GetPageInfo().GetAge() : ST::string();
}

} // namespace

void voCloneSpawnModifier::SetTarget(voSceneObject* so) {
    voSingleModifier::SetTarget(so);
    if (so && !fExportTime)
        SpawnClone(fTemplateName, AgeOfKey(GetKey()), so->GetLocalToWorld(), GetKey());
}

voKey voCloneSpawnModifier::SpawnClone(const ST::string& cloneName, const ST::string& cloneAge,
                                       const crMatrix44& pos, const voKey& requestor) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return {};
    const voLocation loc = voKeyFinder::Instance().FindLocation(cloneAge, "BuiltIn");
    const voUoid uoid(loc, voSceneObject::Index(), cloneName, voLoadMask::kAlways);
    if (!mgr->FindKey(uoid))
        return {};

    auto* msg = new voLoadCloneMsg(uoid, requestor, 0);
    const voKey cloneKey = msg->GetCloneKey();
    // The load-clone message leaves sending an invalid request to its
    // sender: without a clone key there is nothing to place.
    if (!msg->IsValidMessage() || !cloneKey) {
        msg->UnRef();
        return {};
    }
    msg->SetBCastFlag(voMessage::kMsgWatch);
    msg->Send();

    // The clone joins the clone room once its object exists.
    mgr->AddViaNotify(cloneKey,
                      new voNodeRefMsg(mgr->FindKey(voUoid(kNetClientCloneRoom_KEY)),
                                       voRefMsg::kOnRequest, -1, voNodeRefMsg::kObject),
                      voRefFlags::kActiveRef);

    (new voWarpMsg(voKey(), cloneKey, 0, pos))->Send();
    return cloneKey;
}

void voCloneSpawnModifier::Read(crStream* stream, crResMgr* mgr) {
    crCheckedReader in(stream);
    ST::string name;
    // What follows a name that cannot be read cannot be trusted either.
    if (!in.SafeString(&name, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "template name cut short or not UTF-8");
        return;
    }
    fTemplateName = name;
    voSingleModifier::Read(stream, mgr);
}

void voCloneSpawnModifier::Write(crStream* stream, crResMgr* mgr) {
    stream->WriteSafeString(fTemplateName);
    voSingleModifier::Write(stream, mgr);
}
