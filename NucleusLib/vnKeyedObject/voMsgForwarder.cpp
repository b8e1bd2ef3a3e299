#include "vnKeyedObject/voMsgForwarder.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessageWithCallbacks.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// Whether the process's network client application owns the object; with no
// client application nothing is.
bool ILocallyOwned(const voUoid& uoid) {
    constexpr int kYes = 1; // the ownership answers are kNo 0, kYes 1
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    return app && app->IsLocallyOwned(uoid) == kYes;
}

} // namespace

voMsgForwarder::voMsgForwarder() = default;

voMsgForwarder::~voMsgForwarder() {
    fCallbacks.clear();
    fForwardKeys.clear();
}

void voMsgForwarder::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);

    fForwardKeys.clear();
    const uint32_t count = stream->ReadLE32();
    // Each key reference takes at least its presence byte.
    if (!crCheckedReader(stream).Fits(count, 1)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("forward key count {} exceeds the {} bytes left",
                                             count, stream->GetSizeLeft()));
        return;
    }
    fForwardKeys.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        fForwardKeys.push_back(mgr->ReadKey(stream));
}

void voMsgForwarder::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fForwardKeys.size()));
    for (const voKey& key : fForwardKeys)
        mgr->WriteKey(stream, key);
}

bool voMsgForwarder::MsgReceive(voMessage* msg) {
    if (voSelfDestructMsg::ConvertNoRef(msg))
        return crKeyedObject::MsgReceive(msg);

    if (voMessageWithCallbacks* withCallbacks = voMessageWithCallbacks::ConvertNoRef(msg)) {
        // Redirect each event callback to this forwarder so that its answers
        // can be counted before the original receivers hear of it.
        std::vector<voEventCallbackMsg*> unanswered;
        for (size_t i = 0; i < withCallbacks->GetNumCallbacks(); ++i) {
            voEventCallbackMsg* callback = withCallbacks->GetEventCallback(i);
            if (!callback)
                continue;
            auto record = std::make_unique<voForwardCallback>();
            record->fNumCallbacks = fForwardKeys.size();
            record->fNetPropogate = callback->HasBCastFlag(voMessage::kNetPropagate);
            callback->SetBCastFlag(voMessage::kNetPropagate, false);
            record->fOrigReceivers = callback->GetReceivers();
            callback->ClearReceivers();
            callback->AddReceiver(GetKey());
            fCallbacks[callback] = std::move(record);
            if (fForwardKeys.empty())
                unanswered.push_back(callback);
        }
        IForwardMsg(msg);
        // With no forward keys nobody will ever answer: every target (none)
        // has answered already, so the callback goes back to its requester
        // now rather than being held for ever.
        for (voEventCallbackMsg* callback : unanswered) {
            auto it = fCallbacks.find(callback);
            if (it != fCallbacks.end() && it->second->fNumCallbacks == 0)
                ICompleteCallback(callback, it);
        }
        return true;
    }

    if (voEventCallbackMsg::ConvertNoRef(msg)) {
        IForwardCallbackMsg(msg); // an answer we do not wait for is swallowed
        return true;
    }

    IForwardMsg(msg);
    return true;
}

bool voMsgForwarder::IForwardCallbackMsg(voMessage* msg) {
    auto it = fCallbacks.find(msg);
    if (it == fCallbacks.end())
        return false;
    // A record that expects no answer was completed when it was made.
    if (it->second->fNumCallbacks == 0 || --it->second->fNumCallbacks > 0)
        return true;
    ICompleteCallback(msg, it);
    return true;
}

void voMsgForwarder::ICompleteCallback(voMessage* msg, CallbackMap::iterator it) {
    std::unique_ptr<voForwardCallback> done = std::move(it->second);
    fCallbacks.erase(it);

    if (done->fNetPropogate && GetKey() && ILocallyOwned(GetKey()->GetUoid()))
        msg->SetBCastFlag(voMessage::kNetPropagate, true);
    msg->ClearReceivers();
    msg->AddReceivers(done->fOrigReceivers);
    msg->SetSender(GetKey());
    msg->SendAndKeep();
}

void voMsgForwarder::IForwardMsg(voMessage* msg) {
    // The dispatcher copies the receivers when the message is sent, so
    // restoring them afterwards does not change where the copy goes.
    std::vector<voKey> saved = msg->GetReceivers();
    msg->ClearReceivers();
    msg->AddReceivers(fForwardKeys);
    msg->SendAndKeep();
    msg->ClearReceivers();
    msg->AddReceivers(saved);
}
