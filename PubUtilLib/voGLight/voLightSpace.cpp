#include "voGLight/voLightSpace.h"

#include "crResMgr.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voMatRefMsg.h"
#include "vogDispatch.h"

bool voLightSpace::MsgReceive(voMessage* msg) {
    if (voCollideMsg::ConvertNoRef(msg)) {
        // Passes the light on as a request; the message names no receiver
        // and asks for no broadcast, so nobody receives it.
        auto* ref = new voLightRefMsg(GetKey(), voKey(), fLightInfo, voRefMsg::kOnRequest);
        if (vogDispatch::Dispatch())
            vogDispatch::MsgSend(ref);
        else
            ref->UnRef();
        return true;
    }
    if (voLightRefMsg* ref = voLightRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = ref->GetContext();
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
            fLightInfo = ref->GetRef();
        else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove))
            fLightInfo = nullptr;
        return true;
    }
    return false;
}

void voLightSpace::Read(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Read(stream, mgr);
    // Passive: the light space does not keep its light loaded.
    auto* ref = new voLightRefMsg(voKey(), GetKey(), nullptr, voRefMsg::kOnCreate);
    mgr->ReadKeyNotifyMe(stream, ref, voRefFlags::kPassiveRef);
}

void voLightSpace::Write(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Write(stream, mgr);
    mgr->WriteKey(stream, fLightInfo);
}
