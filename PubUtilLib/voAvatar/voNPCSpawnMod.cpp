#include "voAvatar/voNPCSpawnMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvatarMgr.h"
#include "voStatusLog/voStatusLog.h"

voNPCSpawnMod::~voNPCSpawnMod() {
    SetNotify(nullptr);
}

void voNPCSpawnMod::SetNotify(voNotifyMsg* notify) {
    if (notify)
        notify->Ref();
    if (fNotify)
        fNotify->UnRef();
    fNotify = notify;
}

void voNPCSpawnMod::AddTarget(voSceneObject* so) {
    SetTarget(so);
    if (fAutoSpawn && IsLocallyOwned() == kYes && !fModelName.empty())
        ISpawn();
}

void voNPCSpawnMod::ISpawn() {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    const voKey spawnPoint = fTarget ? fTarget->GetKey() : voKey();
    fSpawnedKey = mgr ? mgr->LoadAvatar(fModelName, false, spawnPoint, ST::string()) : voKey();

    if (!fNotify)
        return;
    proSpawnedEventData spawned;
    spawned.fSpawner = GetKey();
    spawned.fSpawnee = fSpawnedKey;
    fNotify->ClearEvents();
    fNotify->AddEvent(&spawned);
    // The send takes a reference of its own; the modifier keeps its one so
    // that the next spawn sends the same message again.
    fNotify->Ref();
    fNotify->Send();
}

void voNPCSpawnMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    SetNotify(nullptr);

    crCheckedReader in(stream);
    uint8_t autoSpawn = 0;
    uint8_t hasNotify = 0;
    if (!in.SafeString(&fModelName, ST::check_validity) ||
        !in.SafeString(&fAccountName, ST::check_validity) || !in.Byte(&autoSpawn) ||
        !in.Byte(&hasNotify)) {
        // A damaged record spawns nothing.
        fAutoSpawn = false;
        voStatusLog::RefuseRecord(ClassName(), "record cut short or names not valid UTF-8");
        return;
    }
    fAutoSpawn = autoSpawn != 0;
    if (hasNotify == 0)
        return;

    voCreatable* cre = mgr->ReadCreatable(stream);
    if (auto* notify = voNotifyMsg::ConvertNoRef(cre)) {
        fNotify = notify; // takes the reader's reference
        return;
    }
    if (cre)
        cre->UnRef();
}

void voNPCSpawnMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteSafeString(fModelName);
    stream->WriteSafeString(fAccountName);
    stream->WriteByte(fAutoSpawn ? 1 : 0);
    if (!fNotify) {
        stream->WriteByte(0);
        return;
    }
    stream->WriteByte(1);
    mgr->WriteCreatable(stream, fNotify);
}
