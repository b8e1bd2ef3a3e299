/*
 * Copies a responder's run position, enabled flag and triggering keys into a state record and
 * back. Loading gathers the received values in locals, checks the position against the responder's
 * states and then commits all of them or none. After a commit the run either has its outstanding
 * callbacks armed again or is fast-forwarded to its end. The glue holds only the back pointer and
 * works directly on the responder's private fields as its friend.
 */
#include "voModifier/voResponderSDLModifier.h"

#include "vnMessage/voSoundMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voModifier/voResponderModifier.h"
#include "voNetApp.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"

#include <vector>

namespace {

using Names = ResponderSDLVarNames;

} // namespace

voKey voResponderSDLModifier::GetStateOwnerKey() const {
    return fResponder ? fResponder->GetKey() : voKey();
}

void voResponderSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    voResponderModifier* resp = fResponder;
    if (!resp || !dst)
        return;
    if (voSimpleStateVariable* var = dst->FindVar(Names::kStrCurState))
        var->Set(static_cast<int>(resp->fCurState));
    if (voSimpleStateVariable* var = dst->FindVar(Names::kStrEnabled))
        var->Set(resp->fEnabled);
    if (voSimpleStateVariable* var = dst->FindVar(Names::kStrCurCommand))
        var->Set(static_cast<int>(resp->fCurCommand));
    if (voSimpleStateVariable* var = dst->FindVar(Names::kStrNetRequest))
        var->Set(resp->fNetRequest);
    // The bit set goes out word by word, each cast to int here and cast back on load.
    if (voSimpleStateVariable* var = dst->FindVar(Names::kStrCompletedEvents)) {
        const int words = static_cast<int>(resp->fCompletedEvents.GetNumBitVectors());
        if (var->GetCount() != words)
            var->Alloc(words);
        for (int i = 0; i < words; ++i)
            var->Set(static_cast<int>(resp->fCompletedEvents.GetBitVector(uint32_t(i))), i);
    }
    if (voSimpleStateVariable* var = dst->FindVar(Names::kStrPlayerKey))
        var->Set(resp->fPlayerKey);
    if (voSimpleStateVariable* var = dst->FindVar(Names::kStrTriggerer))
        var->Set(resp->fTriggerer);
}

void voResponderSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    voResponderModifier* resp = fResponder;
    if (!resp || !src)
        return;

    // The locals start from the responder's present values, so a variable the record does not
    // carry keeps its value, and the early returns below leave the responder untouched.
    int curState = resp->fCurState;
    bool enabled = resp->fEnabled;
    int curCommand = resp->fCurCommand;
    bool netRequest = resp->fNetRequest;
    crBitVector completed = resp->fCompletedEvents;
    voKey playerKey = resp->fPlayerKey;
    voKey triggerer = resp->fTriggerer;

    std::vector<voSimpleStateVariable*> used;
    src->GetUsedVars(&used);
    for (voSimpleStateVariable* var : used) {
        if (var->IsNamed(Names::kStrCurState)) {
            var->Get(&curState);
        } else if (var->IsNamed(Names::kStrEnabled)) {
            var->Get(&enabled);
        } else if (var->IsNamed(Names::kStrCurCommand)) {
            var->Get(&curCommand);
        } else if (var->IsNamed(Names::kStrNetRequest)) {
            var->Get(&netRequest);
        } else if (var->IsNamed(Names::kStrCompletedEvents)) {
            // The entries come from the received record, which the state
            // reader has bounded by its bytes.
            const int words = var->GetCount();
            // Cleared first so that no earlier callback id survives: the received words replace
            // the set and do not merge into it.
            completed.Reset();
            completed.SetNumBitVectors(static_cast<uint32_t>(words > 0 ? words : 0));
            for (int i = 0; i < words; ++i) {
                int word = 0;
                var->Get(&word, i);
                completed.SetBitVector(uint32_t(i), static_cast<uint32_t>(word));
            }
        } else if (var->IsNamed(Names::kStrPlayerKey)) {
            var->Get(&playerKey);
        } else if (var->IsNamed(Names::kStrTriggerer)) {
            var->Get(&triggerer);
        }
    }
    // A record without used variables does not count as a load, so fGotFirstLoad stays as it was.
    if (used.empty())
        return;

    // A position that does not fit the responder's states changes nothing.
    if (curState < 0 || curState >= int(resp->fStates.size()))
        return;
    const auto& state = resp->fStates[size_t(curState)];
    // -1 means idle and passes. For a state of three commands 0 to 2 pass too, while 3 or -2
    // refuses the whole record. The check uses the int values, before the casts to int8_t below
    // could wrap a large number into range.
    if (curCommand != -1 && (curCommand < 0 || curCommand >= int(state.fCmds.size())))
        return;

    resp->fCurState = static_cast<int8_t>(curState);
    resp->fEnabled = enabled;
    resp->fCurCommand = static_cast<int8_t>(curCommand);
    resp->fNetRequest = netRequest;
    resp->fCompletedEvents = completed;
    resp->fPlayerKey = playerKey;
    resp->fTriggerer = triggerer;

    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    const uint8_t joinOrder = app ? app->GetJoinOrder() : 0;
    // Without a client app the join order counts as 0. With join order 0, curCommand 2 and
    // fGotFirstLoad false the run is fast-forwarded; an idle position, a nonzero join order or a
    // later load goes to IResumeCallbacks instead.
    if (joinOrder != 0 || resp->fCurCommand == -1 || resp->fGotFirstLoad) {
        resp->ILog(voStatusLog::kGreen, "Load SDL State");
        resp->fGotFirstLoad = true;
        IResumeCallbacks();
    } else {
        // The first client in the age finds a run half done that nobody is
        // there to finish: bring it to its end.
        resp->fGotFirstLoad = true;
        resp->IFastForward(false);
    }
}

// Indexes fStates unchecked, so fCurState must have been validated, as the caller does. With three
// callbacks and id 1 completed, ids 0 and 2 are looked up.
void voResponderSDLModifier::IResumeCallbacks() {
    voResponderModifier* resp = fResponder;
    auto& state = resp->fStates[size_t(resp->fCurState)];
    for (int id = 0; id < state.fNumCallbacks; ++id) {
        if (resp->IHasCompleted(id))
            continue;
        // A callback no command claims is taken as the first command's.
        auto it = state.fWaitToCmd.try_emplace(static_cast<int8_t>(id), int8_t{0}).first;
        // try_emplace leaves an existing owner alone and keeps a fallback entry in the responder's
        // own map. The bounds check catches that fallback when the state has no commands.
        const int cmdIdx = it->second;
        if (cmdIdx < 0 || cmdIdx >= int(state.fCmds.size()))
            continue;
        voMessage* stored = state.fCmds[size_t(cmdIdx)].fMsg.Get();
        auto* withCallbacks = voMessageWithCallbacks::ConvertNoRef(stored);
        if (!withCallbacks)
            continue;

        // The new message is given only kAddCallbacks, so the receivers get the callbacks without
        // the stored animation or sound command being issued again. Other message kinds that carry
        // callbacks are passed over.
        voMessageWithCallbacks* resend = nullptr;
        if (voAnimCmdMsg::ConvertNoRef(stored)) {
            auto* anim = new voAnimCmdMsg;
            anim->SetCmd(voAnimCmdMsg::kAddCallbacks);
            resend = anim;
            resp->ILog(voStatusLog::kGreen, "Restoring anim callback");
        } else if (voSoundMsg::ConvertNoRef(stored)) {
            auto* sound = new voSoundMsg;
            sound->SetCmd(voSoundMsg::kAddCallbacks);
            resend = sound;
            resp->ILog(voStatusLog::kGreen, "Restoring sound callback");
        } else {
            continue;
        }
        resend->SetSender(withCallbacks->GetSender());
        resend->AddReceivers(withCallbacks->GetReceivers());
        for (size_t i = 0; i < withCallbacks->GetNumCallbacks(); ++i) {
            if (voMessage* cb = withCallbacks->GetCallback(i))
                resend->AddCallback(cb);
        }
        resend->Send();
    }
}
