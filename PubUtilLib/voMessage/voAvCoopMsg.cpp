#include "voMessage/voAvCoopMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voNestedCreatable.h"

#include <utility>

namespace {

// The avatar manager's key: it registers under a fixed key.
voKey IAvatarMgrKey() {
    crResMgr* mgr = crgResMgr::ResMgr();
    return mgr ? mgr->FindKey(voUoid(kAvatarMgr_KEY)) : voKey();
}

} // namespace

voAvCoopMsg::voAvCoopMsg(Command command, uint32_t initiatorID, uint16_t initiatorSerial)
    : voMessage(voKey(), IAvatarMgrKey(), nullptr), fInitiatorID(initiatorID),
      fInitiatorSerial(initiatorSerial), fCommand(command) {}

voAvCoopMsg::~voAvCoopMsg() {
    ISetCoordinator(nullptr);
}

void voAvCoopMsg::ISetCoordinator(voCreatable* coordinator) {
    if (coordinator)
        coordinator->Ref();
    voCreatable* old = std::exchange(fCoordinator, coordinator);
    if (!old)
        return;
    // A coordinator that nobody took over: its key (a coordinator made on
    // this client has one) holds a reference too, which leaving it gives
    // back.
    if (auto* keyed = crKeyedObject::ConvertNoRef(old); keyed && keyed->GetKey())
        keyed->SetKey(voKey());
    old->UnRef();
}

void voAvCoopMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    ISetCoordinator(nullptr);
    if (stream->ReadByte() &&
        !voReadNestedCreatableAs(stream, mgr, ClassName(), voCoopCoordinatorIDX, &fCoordinator)) {
        IMakeInert();
        return;
    }
    fInitiatorID = stream->ReadLE32();
    fInitiatorSerial = stream->ReadLE16();
    fCommand = static_cast<Command>(stream->ReadLE16());
}

void voAvCoopMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fCoordinator ? 1 : 0);
    if (fCoordinator)
        mgr->WriteCreatable(stream, fCoordinator);
    stream->WriteLE32(fInitiatorID);
    stream->WriteLE16(fInitiatorSerial);
    stream->WriteLE16(fCommand);
}
