/*
 * Turns each collision of an avatar with the region into one enable message per decal manager.
 * MsgReceive looks up the avatar through AvatarOf and hands on its key, the contact time and the
 * wet length that Read loaded.
 */
#include "voModifier/voDecalEnableMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureMod.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voStatusLog/voStatusLog.h"

namespace {
// A key in a record takes at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;

// Gives the first armature modifier on the object, or null when the object is not loaded or has
// none.
voArmatureMod* AvatarOf(const voKey& key) {
    voSceneObject* so = voSceneObject::FromLoadedKey(key);
    if (!so)
        return nullptr;
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (voArmatureMod* avatar = voArmatureMod::ConvertNoRef(so->GetModifier(i)))
            return avatar;
    }
    return nullptr;
}
} // namespace

bool voDecalEnableMod::MsgReceive(voMessage* msg) {
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        voArmatureMod* avatar = AvatarOf(collide->fOtherKey);
        if (!avatar)
            return true;
        // Taken once, so that all managers get the same contact time for one collision.
        const double now = crTimer::GetSysSeconds();
        for (const voKey& decalMgr : fDecalMgrs) {
            auto* enable = new voDynaDecalEnableMsg;
            enable->SetSender(GetKey());
            enable->AddReceiver(decalMgr);
            enable->SetArmKey(avatar->GetKey());
            enable->SetContactTime(now);
            enable->SetWetLength(fWetLength);
            enable->SetID(UINT32_MAX);
            enable->SetArmature(true);
            // Entering and leaving send the same message; this flag alone tells them apart.
            enable->SetAtEnd(!collide->fEntering);
            enable->Send();
        }
        return true;
    }
    return voModifier::MsgReceive(msg);
}

void voDecalEnableMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);

    crCheckedReader in(stream);
    uint32_t count = 0;
    // The count is checked before the resize, so a damaged record cannot ask for a huge list: 10
    // keys with 6 bytes left are refused. The wet length then keeps its old value.
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        fDecalMgrs.clear();
        voStatusLog::RefuseRecord("voDecalEnableMod", "decal manager count larger than the record");
        return;
    }
    fDecalMgrs.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        fDecalMgrs[i] = mgr->ReadKey(stream);
    float wet = 0.f;
    // If this fails, the keys just read stay in place and the old wet length is kept.
    if (!in.Float(&wet)) {
        voStatusLog::RefuseRecord("voDecalEnableMod", "wet length missing");
        return;
    }
    fWetLength = wet;
}

void voDecalEnableMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fDecalMgrs.size()));
    for (const voKey& key : fDecalMgrs)
        mgr->WriteKey(stream, key);
    stream->WriteLEFloat(fWetLength);
}
