/*
 * Runs queued questions through one dialog as a small state machine held in fState. MsgReceive
 * appends a request and, by state, loads the dialog, shows it or lets the request wait. Showing it
 * leads to the handler's OnShow, which lays out the front request; a button or the exit key leads
 * to ISendResult, which delivers the answer and pops the front. The hide that follows starts a
 * timer, whose message brings up the next question. OnHide decides by fState, so the state has to
 * be set before the dialog is hidden.
 */
#include "vfCharacter/vfConfirmationMgr.h"

#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voNotifyMsg.h"
#include "voDispatchBase.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voNetApp.h"

#include <type_traits>
#include <variant>

namespace {

using Result = voConfirmationMsg::Result;
using Type = voConfirmationMsg::Type;

// Without a localization manager the result is an empty string, so the dialog still comes up, with
// blank labels.
ST::string Localized(const ST::string& path) {
    return vfLocalizationMgr::InstanceValid() ? vfLocalizationMgr::Instance()->GetString(path)
                                              : ST::string();
}

void SetShown(vfGUIDialogMod* dlg, uint32_t tag, bool shown) {
    if (vfGUIControlMod* ctrl = dlg->GetControlFromTag(tag))
        ctrl->SetVisible(shown);
}

void SetText(vfGUIDialogMod* dlg, uint32_t tag, const ST::string& text) {
    if (auto* box = vfGUITextBoxMod::ConvertNoRef(dlg->GetControlFromTag(tag)))
        box->SetText(text);
}

// The answer a control of the dialog gives.
Result ResultOfTag(uint32_t tag, Type type) {
    // The one-button kinds reuse the No button: tag 11 answers OK for Type::OK and
    // Type::ForceQuit, but No for Type::YesNo. The logout button has no case of its own and falls
    // to the default.
    switch (tag) {
    case vfConfirmationMgr::kYesButton:
        return Result::Yes;
    case vfConfirmationMgr::kNoButton:
        return (type == Type::OK || type == Type::ForceQuit) ? Result::OK : Result::No;
    default:
        return Result::Logout;
    }
}

} // namespace

// ---- Dialog handler ----------------------------------------------------------

void vfConfirmationDialogProc::OnInit() {
    if (fMgr && !fMgr->fPending.empty())
        fMgr->IShowDialog();
}

// The dialog is shared between the kinds and keeps what the last question left, so the unused
// controls are hidden explicitly.
void vfConfirmationDialogProc::ILayoutSingle(const ST::string& question,
                                             const ST::string& labelPath) {
    vfGUIDialogMod* dlg = GetDialog();
    SetShown(dlg, vfConfirmationMgr::kNoLabel, true);
    SetShown(dlg, vfConfirmationMgr::kNoButton, true);
    for (uint32_t tag : {vfConfirmationMgr::kLogoutLabel, vfConfirmationMgr::kLogoutButton,
                         vfConfirmationMgr::kYesLabel, vfConfirmationMgr::kYesButton})
        SetShown(dlg, tag, false);
    SetText(dlg, vfConfirmationMgr::kNoLabel, Localized(labelPath));
    SetText(dlg, vfConfirmationMgr::kQuestionText, question);
}

void vfConfirmationDialogProc::OnShow() {
    vfGUIDialogMod* dlg = GetDialog();
    if (!dlg)
        return;
    // Nothing to ask: the dialog closes again, and IQuestion, which needs a front request, is not
    // reached.
    if (!fMgr || fMgr->fPending.empty()) {
        dlg->Hide();
        return;
    }
    // From here on, a hide that no answer caused makes OnHide show the dialog again.
    fMgr->fState = vfConfirmationMgr::State::WaitingForInput;
    const ST::string question = fMgr->IQuestion();
    using M = vfConfirmationMgr;
    switch (fMgr->fPending.front()->GetType()) {
    case Type::OK:
        ILayoutSingle(question, "Tak.YesNoDialog.OKButton");
        break;
    case Type::ForceQuit:
        ILayoutSingle(question, "Tak.YesNoDialog.QuitButton");
        break;
    case Type::ConfirmQuit: {
        const voNetClientApp* net = voNetClientApp::GetConstInstance();
        // With a player id of 0 there is nobody to log out, so the logout button stays hidden.
        const bool logout = net && net->GetPlayerID() != 0;
        for (uint32_t tag : {M::kYesLabel, M::kYesButton, M::kNoLabel, M::kNoButton})
            SetShown(dlg, tag, true);
        SetShown(dlg, M::kLogoutLabel, logout);
        SetShown(dlg, M::kLogoutButton, logout);
        if (logout)
            SetText(dlg, M::kLogoutLabel, "Logout");
        SetText(dlg, M::kYesLabel, Localized("Tak.YesNoDialog.QuitButton"));
        SetText(dlg, M::kNoLabel, Localized("Tak.YesNoDialog.NoButton"));
        SetText(dlg, M::kQuestionText, question);
        break;
    }
    case Type::YesNo:
        for (uint32_t tag : {M::kYesLabel, M::kYesButton, M::kNoLabel, M::kNoButton})
            SetShown(dlg, tag, true);
        SetShown(dlg, M::kLogoutLabel, false);
        SetShown(dlg, M::kLogoutButton, false);
        SetText(dlg, M::kYesLabel, Localized("Tak.YesNoDialog.YESButton"));
        SetText(dlg, M::kNoLabel, Localized("Tak.YesNoDialog.NoButton"));
        SetText(dlg, M::kQuestionText, question);
        break;
    default:
        // A kind this dialog does not know shows the dialog as it was.
        break;
    }
}

// The answer goes out before the hide: ISendResult leaves the state at Ready, which OnHide takes
// as answered. Hidden first, the state would still be WaitingForInput and OnHide would bring the
// dialog straight back.
void vfConfirmationDialogProc::DoSomething(vfGUIControlMod* ctrl) {
    if (!fMgr || fMgr->fPending.empty())
        return;
    const Result result =
        ResultOfTag(ctrl ? ctrl->GetTagID() : 0, fMgr->fPending.front()->GetType());
    fMgr->ISendResult(result, vfConfirmationMgr::State::Ready);
    fMgr->IHideDialog();
}

void vfConfirmationDialogProc::OnControlEvent(uint32_t event) {
    if (event != kExitMode || !fMgr)
        return;
    fMgr->ISendResult(Result::Cancel, vfConfirmationMgr::State::Ready);
    fMgr->IHideDialog();
}

void vfConfirmationDialogProc::OnHide() {
    if (!fMgr)
        return;
    if (fMgr->fState == vfConfirmationMgr::State::Ready) {
        // A short pause between two questions, so that the player sees the
        // dialog go.
        vogTimerCallbackMgr::NewTimer(
            vfConfirmationMgr::kDelaySeconds,
            new voTimerCallbackMsg(fMgr->GetKey(),
                                   static_cast<int32_t>(vfConfirmationMgr::State::Ready)));
        // The timer's message comes with id 2; MsgReceive then turns Delaying into Ready and shows
        // the next request. Requests that arrive during the pause only join the queue.
        fMgr->fState = vfConfirmationMgr::State::Delaying;
    } else if (fMgr->fState == vfConfirmationMgr::State::WaitingForInput) {
        // Hidden from elsewhere before the answer: the question comes back.
        if (vfGUIDialogMod* dlg = GetDialog())
            dlg->Show();
    }
}

void vfConfirmationDialogProc::OnDestroy() {
    // The dialog goes: the next question loads it again.
    SetDialog(nullptr);
    if (!fMgr)
        return;
    // Just the front request is cancelled; later ones stay queued.
    fMgr->ISendResult(Result::Cancel, vfConfirmationMgr::State::Alive);
    // Set here as well, because ISendResult leaves the state alone when the queue is empty.
    fMgr->fState = vfConfirmationMgr::State::Alive;
}

// ---- Manager -------------------------------------------------------------------

vfConfirmationMgr::vfConfirmationMgr() : fProc(new vfConfirmationDialogProc(this)) {
    fProc->IncRef();
}

vfConfirmationMgr::~vfConfirmationMgr() {
    if (sInstance == this)
        sInstance = nullptr;
    // Function callbacks hear that their question is gone; keys are not
    // told.
    for (const crRef<voConfirmationMsg>& request : fPending) {
        // get_if gives null when the request holds a key; the second test skips an empty function,
        // whose call would throw.
        if (const auto* fn = std::get_if<std::function<void(Result)>>(&request->GetCallback());
            fn && *fn)
            (*fn)(Result::Cancel);
    }
    fPending.clear();
    // Cut before the dialog is unloaded, so that a handler call made during the unload cannot
    // reach a half-destroyed manager.
    fProc->IMgrGone();
    if (vfGUIDialogMod* dlg = fProc->GetDialog()) {
        if (dlg->GetHandler() == fProc)
            dlg->SetHandler(nullptr);
        if (vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance())
            gui->UnloadDialog(dlg);
    }
    fProc->DecRef();
}

void vfConfirmationMgr::Init() {
    if (sInstance)
        return;
    auto* mgr = new vfConfirmationMgr;
    // The fixed key takes the manager's first reference.
    const voKey key = mgr->RegisterAs(kConfirmationMgr_KEY);
    // Registration failed: the reference is dropped and sInstance stays null, so a later Init can
    // try again.
    if (!key) {
        mgr->UnRef();
        return;
    }
    sInstance = mgr;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        dispatch->RegisterForType(voConfirmationMsg::Index(), key);
        dispatch->RegisterForExactType(vfTakMsg::Index(), key);
    }
}

void vfConfirmationMgr::Shutdown() {
    vfConfirmationMgr* mgr = sInstance;
    if (!mgr)
        return;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        dispatch->UnRegisterForType(voConfirmationMsg::Index(), mgr->GetKey());
        dispatch->UnRegisterForExactType(vfTakMsg::Index(), mgr->GetKey());
    }
    // Cleared before the key is given up, as that call may destroy the manager; mgr must not be
    // used after it.
    sInstance = nullptr;
    mgr->UnRegisterAs(kConfirmationMgr_KEY);
}

bool vfConfirmationMgr::MsgReceive(voMessage* msg) {
    if (auto* request = voConfirmationMsg::ConvertNoRef(msg)) {
        fPending.emplace_back(request);
        // In the other states the request just waits behind a load, an open question, an answer
        // being delivered or the pause.
        if (fState == State::Ready)
            IShowDialog();
        else if (fState == State::Alive)
            ILoadDialog();
        return true;
    }
    if (auto* tak = vfTakMsg::ConvertNoRef(msg)) {
        if (tak->fCommand == vfTakMsg::kDisableTakandBB && fState == State::WaitingForInput) {
            // Each pass removes the front request, and its asker hears Cancel. The hide then finds
            // the state Ready.
            while (!fPending.empty())
                ISendResult(Result::Cancel, State::Ready);
            IHideDialog();
        }
        return true;
    }
    if (auto* notify = vfGUINotifyMsg::ConvertNoRef(msg)) {
        if (notify->fEvent == vfGUINotifyMsg::kDialogLoaded) {
            // Set before OnInit, since showing the dialog moves the state on to WaitingForInput,
            // which must not be overwritten.
            fState = State::Ready;
            crKeyedObject* obj =
                notify->fControlKey ? notify->fControlKey->ObjectIsLoaded() : nullptr;
            if (auto* dlg = vfGUIDialogMod::ConvertNoRef(obj)) {
                dlg->SetHandler(fProc);
                fProc->OnInit();
            }
        }
        return true;
    }
    if (auto* timer = voTimerCallbackMsg::ConvertNoRef(msg)) {
        // A timer that arrives in another state is stale, for example when the dialog was
        // destroyed during the pause, and is swallowed.
        if (fState == State::Delaying) {
            // The timer carries the state to return to; an id that names no
            // state leaves the delay as it is.
            if (timer->fID >= 0 && timer->fID <= static_cast<int32_t>(State::Delaying))
                fState = static_cast<State>(timer->fID);
            if (!fPending.empty()) {
                if (fState == State::Alive)
                    ILoadDialog();
                else if (fState == State::Ready)
                    IShowDialog();
            }
        }
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

void vfConfirmationMgr::ILoadDialog() {
    vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance();
    vfGUIDialogMod* dlg = gui ? gui->GetDialogFromString(kDialogName) : nullptr;
    // Already loaded, so no load is asked for: the steps taken for kDialogLoaded are done at once.
    if (dlg) {
        fState = State::Ready;
        dlg->SetHandler(fProc);
        fProc->OnInit();
        return;
    }
    // Set before the load is requested, so that the notice of its end, however soon it comes, has
    // the last word.
    fState = State::WaitingForDialogLoad;
    if (gui)
        gui->LoadDialog(kDialogName, GetKey(), "GUI");
}

void vfConfirmationMgr::IShowDialog() {
    if (vfGUIDialogMod* dlg = fProc->GetDialog())
        dlg->Show();
}

void vfConfirmationMgr::IHideDialog() {
    if (vfGUIDialogMod* dlg = fProc->GetDialog())
        dlg->Hide();
}

// The queue must not be empty; OnShow checks this before it calls.
ST::string vfConfirmationMgr::IQuestion() const {
    const voConfirmationMsg* front = fPending.front().Get();
    // Tested first because a localized request is also a voConfirmationMsg, and its GetText is a
    // path to look up, not the text to show.
    if (const auto* localized = voLocalizedConfirmationMsg::ConvertNoRef(front)) {
        return vfLocalizationMgr::InstanceValid() ? vfLocalizationMgr::Instance()->GetString(
                                                        localized->GetText(), localized->GetArgs())
                                                  : ST::string();
    }
    return front->GetText();
}

void vfConfirmationMgr::ISendResult(Result result, State newState) {
    if (fPending.empty())
        return;
    // While the callback runs, a new request finds neither Ready nor Alive and is just queued, so
    // no dialog opens in the middle of an answer.
    fState = State::ProcessingInput;
    // A reference of its own: the request has to outlive its callback even if the queue changes
    // meanwhile.
    const crRef<voConfirmationMsg> request = fPending.front();
    const Type type = request->GetType();
    voDispatchBase* dispatch = crgResMgr::Dispatch();

    // ForceQuit quits on any result, so a Cancel from the exit key or from a destroyed dialog
    // quits too; ConfirmQuit needs Result::Quit.
    if (type == Type::ForceQuit || (type == Type::ConfirmQuit && result == Result::Quit)) {
        auto* quit = new voConsoleMsg(voConsoleMsg::kExecuteLine, "App.Quit");
        if (dispatch)
            dispatch->MsgQueue(quit);
        else
            quit->UnRef();
    }
    if (type == Type::ConfirmQuit && result == Result::Logout) {
        voNetClientApp* net = voNetClientApp::GetInstance();
        auto* link = new voLinkToAgeMsg;
        link->PlayLinkSfx(false, false);
        link->GetAgeLink()->GetAgeInfo()->SetAgeFilename("StartUp");
        voSpawnPointInfo spawn;
        spawn.SetTitle("Default");
        spawn.SetName("LinkInPointDefault");
        link->GetAgeLink()->SetSpawnPoint(spawn);
        if (net)
            link->AddReceiver(net->GetKey());
        // Sending needs both the dispatcher and the net client as receiver; otherwise the link
        // message is released unsent.
        if (dispatch && net)
            dispatch->MsgQueue(link);
        else
            link->UnRef();
    }

    // A function is called directly; a key gets a message that stays on this client and carries
    // the result twice, as the state and as the variable. With an empty function or a null key the
    // answer goes nowhere.
    std::visit(
        [&](const auto& callback) {
            using T = std::decay_t<decltype(callback)>;
            if constexpr (std::is_same_v<T, std::function<void(Result)>>) {
                if (callback)
                    callback(result);
            } else if constexpr (std::is_same_v<T, voKey>) {
                if (!callback)
                    return;
                auto* notify = new voNotifyMsg;
                notify->AddReceiver(callback);
                notify->SetBCastFlag(voMessage::kNetPropagate, false);
                notify->SetState(static_cast<float>(result));
                notify->AddVariableEvent("YesNo", static_cast<int32_t>(result));
                notify->Send();
            }
        },
        request->GetCallback());

    // The callback may have changed the queue; the comparison makes sure that the next question is
    // not popped in place of this one.
    if (!fPending.empty() && fPending.front() == request)
        fPending.pop_front();
    // Comes last, so that the caller's hide sees the new state and not ProcessingInput.
    fState = newState;
}
