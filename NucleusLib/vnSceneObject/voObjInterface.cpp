/*
 * Holds what the parts of a scene object have in common: the link to the owner, the property bits
 * and the start of the record. The owner is not set while reading but by a later reference
 * message, which MsgReceive turns into a call to ISetOwner.
 */
#include "vnSceneObject/voObjInterface.h"

#include "crResMgr.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voStatusLog/voStatusLog.h"

void voObjInterface::ISetOwner(voSceneObject* owner) {
    if (owner == fOwner)
        return;
    // Stored before the owner is called, because the owner calls ISetOwner back while taking the
    // part. That second call finds the same owner and returns, which ends the exchange.
    fOwner = owner;
    if (fOwner)
        fOwner->ISetInterface(this);
}

voKey voObjInterface::GetSceneNode() const {
    return fOwner ? fOwner->GetSceneNode() : voKey();
}

voKey voObjInterface::GetOwnerKey() const {
    return fOwner ? fOwner->GetKey() : voKey();
}

void voObjInterface::SetProperty(int prop, bool on) {
    // A negative number is ignored, as the cast would turn it into a huge bit index.
    if (prop >= 0)
        fProps.SetBit(static_cast<uint32_t>(prop), on);
}

bool voObjInterface::MsgReceive(voMessage* msg) {
    if (const voEnableMsg* enable = voEnableMsg::ConvertNoRef(msg)) {
        SetProperty(kDisable, enable->Cmd(voEnableMsg::kDisable));
        return true;
    }
    if (const voIntRefMsg* ref = voIntRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() == voIntRefMsg::kOwner) {
            if (ref->GetContext() &
                (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
                ISetOwner(voSceneObject::ConvertNoRef(ref->GetRef()));
            else if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove))
                ISetOwner(nullptr);
        }
    }
    return voSynchedObject::MsgReceive(msg);
}

bool voObjInterface::IReadProps(crStream* stream) {
    if (fProps.Read(stream))
        return true;
    voStatusLog::RefuseRecord(ClassName(), "property bit vector longer than the record");
    return false;
}

bool voObjInterface::IReadInterface(crStream* stream, crResMgr* mgr) {
    // Derived readers rely on this order: base record, owner key, property bits. Write produces
    // the same order.
    voSynchedObject::Read(stream, mgr);
    // Passive: the interface does not keep its owner loaded.
    mgr->ReadKeyNotifyMe(stream,
                         new voIntRefMsg(GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kOwner),
                         voRefFlags::kPassiveRef);
    return IReadProps(stream);
}

void voObjInterface::Read(crStream* stream, crResMgr* mgr) {
    IReadInterface(stream, mgr);
}

void voObjInterface::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    mgr->WriteKey(stream, fOwner);
    fProps.Write(stream);
}
