/*
 * Each entering collision becomes one new voNotifyMsg addressed to the fixed marker manager key,
 * and the collision itself still reaches the base class. The four animation keys and two sound
 * indices just pass through Read and Write and play no part in that message. IFindCloneKey is a
 * separate lookup that changes no field and only returns the key it finds.
 */
#include "voModifier/voGameMarkerModifier.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voCollideMsg.h"

bool voGameMarkerModifier::MsgReceive(voMessage* msg) {
    if (const voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg);
        collide && collide->fEntering) {
        crResMgr* mgr = crgResMgr::ResMgr();
        auto* notify = new voNotifyMsg;
        notify->SetType(voNotifyMsg::kActivator);
        notify->SetState(0.f);
        notify->fID = 0;
        notify->SetBCastFlag(voMessage::kLocalPropagate | voMessage::kNetPropagate);
        // A marker without a target still sends its notice, with a null hittee.
        const voKey hittee = GetTarget() ? GetTarget()->GetKey() : voKey();
        notify->AddCollisionEvent(true, collide->fOtherKey, hittee);
        notify->SetSender(GetKey());
        notify->Send(mgr ? mgr->FindKey(voUoid(kMarkerMgr_KEY)) : voKey());
    }
    return voModifier::MsgReceive(msg);
}

voKey voGameMarkerModifier::IFindCloneKey(const voKey& key) const {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!key || !mgr)
        return {};
    // Works on a copy, in which only the clone ids change: with own ids of player 7, clone 3, a
    // key with ids 0 and 0 is looked up as 7 and 3.
    voUoid uoid = key->GetUoid();
    const voKey& own = GetKey();
    // Without a key of its own the modifier has no clone ids to lend, so the lookup uses 0 and 0.
    if (own)
        uoid.SetClone(own->GetUoid().GetClonePlayerID(), own->GetUoid().GetCloneID());
    else
        uoid.SetClone(0, 0);
    return mgr->FindKey(uoid);
}

void voGameMarkerModifier::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    fGreenAnimKey = mgr->ReadKey(stream);
    fRedAnimKey = mgr->ReadKey(stream);
    fOpenAnimKey = mgr->ReadKey(stream);
    fBounceAnimKey = mgr->ReadKey(stream);
    fPlaceSndIdx = stream->ReadLE16();
    fHitSndIdx = stream->ReadLE16();
}

void voGameMarkerModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    mgr->WriteKey(stream, fGreenAnimKey);
    mgr->WriteKey(stream, fRedAnimKey);
    mgr->WriteKey(stream, fOpenAnimKey);
    mgr->WriteKey(stream, fBounceAnimKey);
    stream->WriteLE16(fPlaceSndIdx);
    stream->WriteLE16(fHitSndIdx);
}
