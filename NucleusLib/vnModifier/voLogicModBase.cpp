#include "vnModifier/voLogicModBase.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voServerReplyMsg.h"
#include "vnTimer/crTimer.h"
#include "voNestedCreatable.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// Every creatable in the record takes at least its u16 class index.
constexpr uint32_t kMinCreatableBytes = 2;

// Debug lines of trigger decisions go to the network application's log.
template <typename... Args>
void IDebug(const char* fmt, const Args&... args) {
    if (voNetApp::GetInstance())
        voNetApp::StaticDebugMsg(ST::format(fmt, args...));
}

} // namespace

voLogicModBase::voLogicModBase() {
    CreateNotifyMsg();
}

voLogicModBase::~voLogicModBase() = default;

void voLogicModBase::CreateNotifyMsg() {
    crRef<voNotifyMsg> notify(new voNotifyMsg, crStealRef);
    for (const voKey& receiver : fReceiverList)
        notify->AddReceiver(receiver);
    fNotify = std::move(notify);
}

void voLogicModBase::ISendNotify(float state, bool activate) {
    if (!fNotify)
        CreateNotifyMsg();
    fNotify->SetSender(GetKey());
    fNotify->SetState(state);
    fNotify->AddActivateEvent(activate);
    // The dispatcher owns it from here on.
    fNotify.Release()->Send();
    CreateNotifyMsg();
}

void voLogicModBase::Reset(bool counterReset) {
    ClearFlag(kTriggered);
    if (counterReset)
        fCounter = 0;
}

void voLogicModBase::PreTrigger(bool netRequest) {
    if (!fDisabled)
        Trigger(netRequest);
}

void voLogicModBase::Trigger(bool netRequest) {
    (void)netRequest;
    IDebug("LogicModifier {} is triggering, activatorType={}\n", GetKeyName(),
           HasFlag(kTypeActivator));
    ClearFlag(kRequestingTrigger);
    if (!HasFlag(kMultiTrigger))
        SetFlag(kTriggered);
    ISendNotify(1.0f, true);
    if (HasFlag(kOneShot))
        fDisabled = true;
}

void voLogicModBase::UnTrigger() {
    if (!HasFlag(kTriggered))
        return;
    ISendNotify(0.0f, false);
    Reset(true);
}

void voLogicModBase::RequestTrigger(bool netRequest) {
    (void)netRequest;
    if (HasFlag(kTriggered)) {
        IDebug("LM: {} ignoring RequestTrigger(), already triggered, t={f}\n", GetKeyName(),
               crTimer::GetSysSeconds());
        return;
    }
    if (HasFlag(kRequestingTrigger)) {
        IDebug("LM: {} ignoring RequestTrigger(), already requesting trigger, t={f}\n",
               GetKeyName(), crTimer::GetSysSeconds());
        return;
    }
    // A program without a network application has no server to ask: its
    // triggers are local, as with kLocalTriggers.
    const voNetApp* app = voNetApp::GetInstance();
    if (!app || app->GetFlagsBit(voNetClientApp::kLocalTriggers)) {
        PreTrigger(false);
        return;
    }
    UpdateSharedState(true);
    SetFlag(kRequestingTrigger);
    IDebug("LM: {} Setting RequestingTriggert={f}\n", GetKeyName(), crTimer::GetSysSeconds());
}

void voLogicModBase::IHandleArbitration(voServerReplyMsg* reply) {
    const bool wasRequesting = HasFlag(kRequestingTrigger);
    IDebug("LM: LogicModifier {} recvd trigger request reply:{}, wasRequesting={}, t={f}\n",
           GetKeyName(), reply->GetType(), wasRequesting ? 1 : 0, crTimer::GetSysSeconds());
    if (reply->GetType() != voServerReplyMsg::kDeny) {
        // Only an answer to our own pending request may trigger: a stray or
        // repeated affirmation must not fire the logic a second time.
        if (wasRequesting)
            PreTrigger(false);
        else
            IDebug("\tLM: Affirmed, but not requesting; not triggering");
        // Either way the server's lock is given back.
        UpdateSharedState(false);
        return;
    }
    if (wasRequesting) {
        IDebug("\tLM: Denied, clearing requestingTrigger");
        ClearFlag(kRequestingTrigger);
    } else {
        IDebug("\tLM: Denied, but not requesting?");
    }
}

bool voLogicModBase::MsgReceive(voMessage* msg) {
    if (voServerReplyMsg* reply = voServerReplyMsg::ConvertNoRef(msg)) {
        IHandleArbitration(reply);
        return true;
    }
    if (const voEnableMsg* enable = voEnableMsg::ConvertNoRef(msg)) {
        if (enable->Cmd(voEnableMsg::kDisable)) {
            fDisabled = true;
        } else if (enable->Cmd(voEnableMsg::kEnable)) {
            ClearFlag(kTriggered);
            ClearFlag(kRequestingTrigger);
            fDisabled = false;
        }
        return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

void voLogicModBase::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);

    const uint32_t count = stream->ReadLE32();
    if (!crCheckedReader(stream).Fits(count, kMinCreatableBytes)) {
        voStatusLog::RefuseRecord(
            ClassName(),
            ST::format("command count {} exceeds the {} bytes left", count, crCheckedReader(stream).Left()));
        return;
    }
    fCommandList.clear();
    fNotify = nullptr;
    // Commands are messages, which may hold messages of their own: nesting
    // past the bound refuses the whole record (logged where it went too
    // deep), and the modifier keeps no commands and only an empty
    // notification, as for a record without one.
    const auto readNested = [&](crRef<voCreatable>& created) {
        voCreatable* read;
        const bool ok = voReadNestedCreatable(stream, mgr, ClassName(), &read);
        created = crRef<voCreatable>(read, crStealRef);
        return ok;
    };
    const auto refuseNested = [&] {
        fCommandList.clear();
        CreateNotifyMsg();
    };
    fCommandList.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        crRef<voCreatable> created;
        if (!readNested(created))
            return refuseNested();
        fCommandList.emplace_back(voMessage::ConvertNoRef(created.Get()));
    }

    crRef<voCreatable> created;
    if (!readNested(created))
        return refuseNested();
    fNotify = voNotifyMsg::ConvertNoRef(created.Get());

    if (!fFlags.Read(stream))
        voStatusLog::RefuseRecord(ClassName(), "flag bit vector longer than the record");
    fDisabled = stream->ReadBool();

    if (fNotify) {
        const std::vector<voKey>& receivers = fNotify->GetReceivers();
        fReceiverList.insert(fReceiverList.end(), receivers.begin(), receivers.end());
    } else {
        // A record without a notification would leave the next trigger
        // nothing to send; prepare an empty one for the receivers we have.
        CreateNotifyMsg();
    }
}

void voLogicModBase::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fCommandList.size()));
    for (const crRef<voMessage>& command : fCommandList)
        mgr->WriteCreatable(stream, command.Get());
    mgr->WriteCreatable(stream, fNotify.Get());
    fFlags.Write(stream);
    stream->WriteBool(fDisabled);
}

void voLogicModBase::AddNotifyReceiver(const voKey& receiver) {
    fReceiverList.push_back(receiver);
    if (fNotify)
        fNotify->AddReceiver(receiver);
}
