#include "voModifier/voLogicModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnMessage/voNetSharedState.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnModifier/voConditionalObject.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voCondRefMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voModifier/voVolumeSensorSettings.h"
#include "voNetApp.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <memory>

namespace {

// An absent key takes one byte; every listed condition takes at least that.
constexpr uint32_t kMinKeyBytes = 1;

} // namespace

voLogicModifier::~voLogicModifier() {
    // Conditions outlive us only as objects of their page: they must not
    // call back into a modifier that is gone.
    IReleaseConditions();
}

void voLogicModifier::IReleaseConditions() {
    // A condition may have moved on to another logic modifier since.
    for (voConditionalObject* cond : fConditionList) {
        if (cond && cond->GetLogicMod() == this)
            cond->SetLogicMod(nullptr);
    }
}

// ---- Messages ----

void voLogicModifier::IHandleCondRef(voCondRefMsg* ref) {
    if (ref->fWhich < 0)
        return; // no slot to put it in
    const size_t slot = static_cast<size_t>(ref->fWhich);
    voConditionalObject* cond = voConditionalObject::ConvertNoRef(ref->GetRef());
    if (!cond)
        return;

    const uint8_t context = ref->GetContext();
    if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
        if (slot >= fConditionList.size())
            fConditionList.resize(slot + 1, nullptr);
        fConditionList[slot] = cond;
        if (slot < fConditionKeys.size())
            fConditionKeys[slot] = cond->GetKey();
        cond->SetLogicMod(this);
        if (cond->HasFlag(voConditionalObject::kLocalElement))
            SetFlag(kLocalElement);
    } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
        // The slot must not keep pointing at a condition that is going.
        if (slot < fConditionList.size() && fConditionList[slot] == cond) {
            fConditionList[slot] = nullptr;
            // Taken out on purpose, the slot is empty; unloaded, the record
            // still names it.
            if ((context & voRefMsg::kOnRemove) && slot < fConditionKeys.size())
                fConditionKeys[slot] = voKey();
        }
        // A condition released while its page still holds it lives on past
        // this modifier, which no longer reaches it to clear the pointer.
        // (A destroyed one is not touched: it may be gone by now.)
        if ((context & voRefMsg::kOnRemove) && cond->GetLogicMod() == this &&
            std::find(fConditionList.begin(), fConditionList.end(), cond) == fConditionList.end())
            cond->SetLogicMod(nullptr);
    }
}

bool voLogicModifier::IOfferToConditions(voMessage* msg) {
    // By index: a condition's handling may trigger, and what the trigger
    // sets off may change the list.
    for (size_t i = 0; i < fConditionList.size(); ++i) {
        if (voConditionalObject* cond = fConditionList[i]) {
            if (cond->MsgReceive(msg))
                return true;
        }
    }
    return false;
}

void voLogicModifier::IAnswerFakeOut(voMessage* query) {
    const bool works = VerifyConditions(query) && fMyCursor != 0 && !fDisabled;
    auto* answer = new voCursorChangeMsg(works ? fMyCursor : voCursorChangeMsg::kNullCursor, 1);
    answer->SetSender(GetKey());
    answer->AddReceiver(query->GetSender());
    answer->Send(); // the dispatcher owns it from here on
}

bool voLogicModifier::MsgReceive(voMessage* msg) {
    if (!msg)
        return voLogicModBase::MsgReceive(msg);

    if (voCondRefMsg* ref = voCondRefMsg::ConvertNoRef(msg))
        IHandleCondRef(ref);

    if (voTimerCallbackMsg::ConvertNoRef(msg))
        Trigger(msg->HasBCastFlag(voMessage::kNetNonLocal));

    if (voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg)) {
        const bool collision = act->fTriggerType == voActivatorMsg::kCollideEnter ||
                               act->fTriggerType == voActivatorMsg::kCollideExit ||
                               act->fTriggerType == voActivatorMsg::kCollideContact;
        // Another player's avatar touching our objects is that player's
        // client's business: its own logic modifier sees the same contact.
        voNetClientApp* app = voNetClientApp::ConvertNoRef(voNetApp::GetInstance());
        const bool remote = collision && app && app->IsRemotePlayerKey(act->fHitterObj);
        if (!remote && IOfferToConditions(msg))
            return true;
    } else if (voNotifyMsg::ConvertNoRef(msg)) {
        if (IOfferToConditions(msg))
            return true;
    } else if (voFakeOutMsg::ConvertNoRef(msg)) {
        IAnswerFakeOut(msg);
        return true;
    }

    return voLogicModBase::MsgReceive(msg);
}

// ---- Triggering ----

void voLogicModifier::RequestTrigger(bool netRequest) {
    for (voConditionalObject* cond : fConditionList) {
        // A condition that has not arrived yet is not satisfied.
        if (!cond || !cond->Satisfied())
            return;
    }
    voLogicModBase::RequestTrigger(netRequest);
}

void voLogicModifier::PreTrigger(bool netRequest) {
    if (fCounterLimit != 0) {
        ++fCounter;
        if (fCounter != fCounterLimit) {
            Reset(false);
            return;
        }
    }
    if (fTimer != 0.f) {
        // The delayed trigger does not look at the disabled flag or the
        // counter again.
        vogTimerCallbackMgr::NewTimer(fTimer, new voTimerCallbackMsg(GetKey(), 0));
        return;
    }
    if (!fDisabled)
        Trigger(netRequest);
}

bool voLogicModifier::VerifyConditions(voMessage* msg) {
    for (size_t i = 0; i < fConditionList.size(); ++i) {
        voConditionalObject* cond = fConditionList[i];
        if (cond && !cond->Verify(msg))
            return false;
    }
    return true;
}

void voLogicModifier::Reset(bool counterReset) {
    voLogicModBase::Reset(counterReset);
    for (size_t i = 0; i < fConditionList.size(); ++i) {
        if (voConditionalObject* cond = fConditionList[i])
            cond->Reset();
    }
}

void voLogicModifier::UpdateSharedState(bool triggered) {
    voNetClientApp* app = voNetClientApp::ConvertNoRef(voNetApp::GetInstance());
    if (!app)
        return; // no server to hold a lock

    voNetSharedState state("TrigState");
    state.SetServerMayDelete(!triggered);
    auto var = std::make_unique<voGenericVar>();
    var->SetName("Triggered");
    var->Value().SetBool(triggered);
    state.AddVar(std::move(var));

    crRAMStream stream;
    state.Write(&stream);
    crRef<voNetMsgTestAndSet> msg(new voNetMsgTestAndSet, crStealRef);
    msg->SetBit(voNetMessage::kNeedsReliableSend);
    if (GetKey())
        msg->ObjectInfo()->SetUoid(GetKey()->GetUoid());
    msg->StreamInfo()->CopyStream(&stream);
    msg->SetLockRequest(triggered);
    app->SendMsg(msg.Get());

    voNetApp::StaticDebugMsg(
        ST::format("\tLM: Attempting to set logic mod shared lock to {}, t={f}\n",
                   triggered ? "Triggered" : "UnTriggered", crTimer::GetSysSeconds()));
}

// ---- Record ----

void voLogicModifier::Read(crStream* stream, crResMgr* mgr) {
    voLogicModBase::Read(stream, mgr);
    crCheckedReader in(stream);

    IReleaseConditions();
    fConditionList.clear();
    fConditionKeys.clear();

    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "the condition count is larger than the record");
        return;
    }
    if (count > kMaxConditions) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{} conditions, more than the {} a slot index can address",
                                    count, kMaxConditions));
        return;
    }
    fConditionList.assign(count, nullptr);
    fConditionKeys.assign(count, voKey());
    for (uint32_t i = 0; i < count; ++i) {
        fConditionKeys[i] = mgr->ReadKeyNotifyMe(
            stream, new voCondRefMsg(GetKey(), static_cast<int8_t>(i)), voRefFlags::kActiveRef);
    }

    uint32_t cursor = 0;
    if (!in.LE32(&cursor)) {
        voStatusLog::RefuseRecord(ClassName(), "the cursor is cut short");
        return;
    }
    fMyCursor = static_cast<int32_t>(cursor);
}

void voLogicModifier::Write(crStream* stream, crResMgr* mgr) {
    voLogicModBase::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fConditionList.size()));
    for (size_t i = 0; i < fConditionList.size(); ++i) {
        // A condition that has not loaded yet is written as the key read.
        const voConditionalObject* cond = fConditionList[i];
        mgr->WriteKey(stream, cond                        ? cond->GetKey()
                              : i < fConditionKeys.size() ? fConditionKeys[i]
                                                          : voKey());
    }
    stream->WriteLE32(static_cast<uint32_t>(fMyCursor));
}

void voLogicModifier::VolumeIgnoreExtraEnters(bool ignore) {
    for (voConditionalObject* cond : fConditionList) {
        if (auto* sensor = dynamic_cast<voVolumeSensorSettings*>(cond))
            sensor->IgnoreExtraEnters(ignore);
    }
}

void voLogicModifier::VolumeNoArbitration(bool noArbitration) {
    for (voConditionalObject* cond : fConditionList) {
        if (auto* sensor = dynamic_cast<voVolumeSensorSettings*>(cond))
            sensor->NoServerArbitration(noArbitration);
    }
}
