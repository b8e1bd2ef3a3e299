#include "voAudible/vo2WayWinAudible.h"

#include "crResMgr.h"
#include "vnMessage/voTimeMsg.h"
#include "voAudio/voSound.h"
#include "voDispatchBase.h"
#include "voMessage/voInputEventMsg.h"

vo2WayWinAudible::~vo2WayWinAudible() {
    DeActivate();
}

void vo2WayWinAudible::Init(bool isLocal) {
    (void)isLocal;
    Activate();
}

void vo2WayWinAudible::Activate() {
    if (fActive)
        return;
    IForSounds(-1, [](voSound* s) { s->Activate(false); });
    fActive = true;
}

void vo2WayWinAudible::DeActivate() {
    if (!fActive)
        return;
    IForSounds(-1, [](voSound* s) { s->DeActivate(); });
    fActive = false;
}

bool vo2WayWinAudible::MsgReceive(voMessage* msg) {
    if (voControlEventMsg::ConvertNoRef(msg))
        return true;
    return voWinAudible::MsgReceive(msg);
}

void vo2WayWinAudible::Read(crStream* stream, crResMgr* mgr) {
    voWinAudible::Read(stream, mgr);
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    }
}
