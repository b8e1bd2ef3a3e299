/*
 * Turns an animation event into a pair of notifications. Read restores the receivers and the
 * callback message, and asks to be told when the callback's first receiver loads. That reference
 * message makes MsgReceive send the callback, and each event callback that comes back makes it
 * call ISendNotify twice.
 */
#include "voModifier/voAnimEventModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessage.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

namespace {
// A key in a record takes at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;
} // namespace

voAnimEventModifier::~voAnimEventModifier() {
    SetCallback(nullptr);
}

void voAnimEventModifier::SetCallback(voMessage* msg) {
    // The old message loses its reference and the new one is stored without adding any, so the
    // caller must not release what it passed in.
    if (fCallback)
        fCallback->UnRef(nullptr);
    fCallback = msg;
}

void voAnimEventModifier::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);

    // Both are emptied first, so a refused record leaves nothing from an earlier state behind.
    fReceivers.clear();
    SetCallback(nullptr);
    crCheckedReader in(stream);
    uint32_t count = 0;
    // This test must come before the reserve: a count of 100 with 40 bytes left is refused instead
    // of sizing the vector from it.
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord("voAnimEventModifier", "receiver count larger than the record");
        return;
    }
    fReceivers.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        fReceivers.push_back(mgr->ReadKey(stream));

    voCreatable* cre = mgr->ReadCreatable(stream);
    voMessage* msg = voMessage::ConvertNoRef(cre);
    if (!msg) {
        // The reference that came with the object is still held here, so an object of another
        // class is released before leaving.
        if (cre)
            cre->UnRef(nullptr);
        voStatusLog::RefuseRecord("voAnimEventModifier", "callback is not a message");
        return;
    }
    SetCallback(msg);

    // Learn of every load of the animated object: each one needs the
    // callback registered again.
    if (msg->GetNumReceivers() > 0 && GetKey()) {
        // The notice is addressed to this modifier, and its kOnCreate context is what MsgReceive
        // looks for before it sends the callback.
        mgr->AddViaNotify(msg->GetReceiver(0), new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0),
                          voRefFlags::kActiveRef);
    }
}

void voAnimEventModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fReceivers.size()));
    for (const voKey& key : fReceivers)
        mgr->WriteKey(stream, key);
    mgr->WriteCreatable(stream, fCallback);
}

// Reference and event messages are acted on and still go to the base class, whose result is
// returned; an enable message ends here.
bool voAnimEventModifier::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if ((ref->GetContext() & voRefMsg::kOnCreate) && fCallback) {
            // Kept so that the next load can send it again.
            fCallback->SendAndKeep();
        }
    }
    if (voEventCallbackMsg::ConvertNoRef(msg)) {
        ISendNotify(true);
        ISendNotify(false);
    }
    if (voEnableMsg* enable = voEnableMsg::ConvertNoRef(msg)) {
        if (enable->Cmd(voEnableMsg::kDisable))
            fDisabled = true;
        else if (enable->Cmd(voEnableMsg::kEnable))
            fDisabled = false;
        return true;
    }
    return voModifier::MsgReceive(msg);
}

void voAnimEventModifier::ISendNotify(bool triggered) {
    // Disabling silences only the notifications: the callback message is still sent on each load.
    if (fDisabled)
        return;
    voKey player;
    if (voNetClientApp* app = voNetClientApp::GetInstance())
        player = app->GetLocalPlayerKey();

    auto* notify = new voNotifyMsg();
    notify->SetType(0);
    notify->AddPickEvent(player, voKey(), true, crPoint3(0.f, 0.f, 0.f));
    notify->SetSender(GetKey());
    notify->AddReceivers(fReceivers);
    // The event happens on every client alike; each notifies its own.
    notify->SetBCastFlag(voMessage::kNetPropagate, false);
    notify->SetState(triggered ? 1.f : 0.f);
    notify->Send();
}
