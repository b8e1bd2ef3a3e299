#include "voAvatar/voNPCSpawnMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvatarMgr.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

#include <vector>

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
    if (fNotify->RefCnt() > 1) {
        // The last spawn's report is still on its way (or held elsewhere):
        // changing its events would show this spawn's creature to its
        // receivers. This spawn sends a twin, which is kept from now on.
        auto* twin = new voNotifyMsg;
        twin->SetSender(fNotify->GetSender());
        twin->AddReceivers(fNotify->GetReceivers());
        twin->SetTimeStamp(fNotify->GetTimeStamp());
        twin->SetAllBCastFlags(fNotify->GetAllBCastFlags());
        if (const std::vector<uint32_t>* players = fNotify->GetNetReceivers())
            twin->AddNetReceivers(*players);
        twin->fType = fNotify->fType;
        twin->fState = fNotify->fState;
        twin->fID = fNotify->fID;
        fNotify->UnRef();
        fNotify = twin; // takes the new reference
    }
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

    // Any class may stand in the slot, a spawner too: the read counts
    // towards the nesting bound shared by every holder of creatables.
    voCreatable* cre = nullptr;
    if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voNotifyMsgIDX, &cre)) {
        fAutoSpawn = false; // the line is written by the level that went too deep
        return;
    }
    fNotify = voNotifyMsg::ConvertNoRef(cre); // takes the reader's reference, if any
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
