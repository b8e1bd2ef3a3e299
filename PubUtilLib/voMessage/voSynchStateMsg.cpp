/*
 * Releases a state record the message owns, and addresses and streams the synch-enable message,
 * whose enable flag comes before push in the record.
 */
#include "voMessage/voSynchStateMsg.h"

#include "CoreLib/crStream.h"
#include "voNetApp.h"

voSDLModifierStateMsg::~voSDLModifierStateMsg() {
    IReleaseState();
}

void voSDLModifierStateMsg::IReleaseState() {
    // Only an owned record gives up a reference; clearing the fields afterwards makes a second
    // call do nothing.
    if (fManageStateMem && fStateRef)
        fStateRef->UnRef();
    fState = nullptr;
    fStateRef = nullptr;
    fManageStateMem = false;
}

void voSynchEnableMsg::IAddReceiver() {
    if (voNetClientApp* app = voNetClientApp::GetInstance())
        AddReceiver(app->GetKey());
}

void voSynchEnableMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fEnable = stream->ReadBool();
    fPush = stream->ReadBool();
}

void voSynchEnableMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fEnable);
    stream->WriteBool(fPush);
}
