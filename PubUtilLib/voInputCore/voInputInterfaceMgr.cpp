/*
 * Keeps the stack of input layers and routes everything between them and the rest of the game.
 * Input events go to the focus layer and then down the stack until one consumes them, after which
 * the cursor is chosen again. Layers answer by queuing control commands; the frame's evaluation
 * message makes IEval walk that queue and send what the layers did not handle to the registered
 * receivers. Other messages edit the stack or the receiver list, or are offered to the layers.
 * Init must come before messages can arrive, and Shutdown detaches the layers before the manager's
 * key is given up.
 */
#include "voInputCore/voInputInterfaceMgr.h"

#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voDispatchBase.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voNetApp.h"
#include "vogDispatch.h"

#include <algorithm>

namespace {

// The image of each cursor id in the client resource file.
const char* ICursorImageName(int32_t cursorID) {
    // Several ids share one image. kCursorHidden needs none, because IUpdateCursor deals with it
    // before asking for a name.
    switch (cursorID) {
    case voInputInterface::kCursorUp:
    case voInputInterface::kCursorArrow:
    case voInputInterface::kCursorHand:
        return "cursor_up.png";
    case voInputInterface::kCursorLeft:
        return "cursor_left.png";
    case voInputInterface::kCursorRight:
        return "cursor_right.png";
    case voInputInterface::kCursorDown:
        return "cursor_down.png";
    case voInputInterface::kCursorPoised:
    case voInputInterface::kCursorUnClicked:
        return "cursor_poised.png";
    case voInputInterface::kCursorClicked:
        return "cursor_clicked.png";
    case voInputInterface::kCursorGrab:
        return "cursor_grab.png";
    case voInputInterface::kCursor4WayDraggable:
        return "cursor_4way_open.png";
    case voInputInterface::kCursor4WayDragging:
        return "cursor_4way_closed.png";
    case voInputInterface::kCursorUpDownDraggable:
        return "cursor_updown_open.png";
    case voInputInterface::kCursorUpDownDragging:
        return "cursor_updown_closed.png";
    case voInputInterface::kCursorLeftRightDraggable:
        return "cursor_leftright_open.png";
    case voInputInterface::kCursorLeftRightDragging:
        return "cursor_leftright_closed.png";
    case voInputInterface::kCursorOfferBook:
        return "cursor_book.png";
    case voInputInterface::kCursorOfferBookHilite:
        return "cursor_book_poised.png";
    case voInputInterface::kCursorOfferBookClicked:
        return "cursor_book_clicked.png";
    case voInputInterface::kCursorClickDisabled:
        return "cursor_disabled.png";
    case voInputInterface::kCursorUpward:
        return "cursor_upward.png";
    default: // kNullCursor, kCursorOpen and anything else
        return "cursor_open.png";
    }
}

// The message classes the manager registers for: by type (with their
// subclasses) and by exact type.
constexpr uint16_t kByType[] = {voInputIfaceMgrMsgIDX, voInputEventMsgIDX, voEvalMsgIDX};
// Init and Shutdown both walk these lists, so a class added here is registered and unregistered
// together. The registration for voClientMsg ends earlier, once kInitComplete has been handled.
constexpr uint16_t kByExactType[] = {voPlayerPageMsgIDX, voCmdIfaceModMsgIDX, voClientMsgIDX};

} // namespace

voInputInterfaceMgr::voInputInterfaceMgr() {
    // The manager constructed last is the instance; the destructor clears the pointer only if it
    // still names this object, so destroying an older manager leaves a newer one in place.
    fInstance = this;
}

voInputInterfaceMgr::~voInputInterfaceMgr() {
    Shutdown();
    if (fInstance == this)
        fInstance = nullptr;
}

// ---- Life -------------------------------------------------------------------

void voInputInterfaceMgr::Init() {
    // The key comes first because every registration below is made under it.
    const voKey key = RegisterAs(kInputInterfaceMgr_KEY);
    if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
        for (uint16_t hClass : kByType)
            dispatch->RegisterForType(hClass, key);
        for (uint16_t hClass : kByExactType)
            dispatch->RegisterForExactType(hClass, key);
    }
}

void voInputInterfaceMgr::Shutdown() {
    // Layers that are held elsewhere (the scripts keep the telescope) must
    // not queue into a manager that is gone.
    for (size_t i = 0; i < fInterfaces.size(); ++i)
        fInterfaces[i]->Shutdown();
    std::vector<crRef<voInputInterface>> released;
    // The stack is emptied before any reference is dropped, so code that runs while a layer is
    // destroyed finds no half-released entries. The queue pointers are cleared while all the
    // layers are still held.
    released.swap(fInterfaces);
    for (auto& iface : released)
        iface->SetMessageQueue(nullptr);
    released.clear();
    fMessageQueue.clear();
    fCurrentFocus = nullptr;

    // Taken before UnRegisterAs, while the manager still has its key. Without a key or a
    // dispatcher there is nothing to unregister from.
    const voKey key = GetKey();
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && key) {
        for (uint16_t hClass : kByType)
            dispatch->UnRegisterForType(hClass, key);
        for (uint16_t hClass : kByExactType)
            dispatch->UnRegisterForExactType(hClass, key);
    }
    // Last: the key holds the manager's reference, so this may delete it.
    UnRegisterAs(kInputInterfaceMgr_KEY);
}

// ---- The stack --------------------------------------------------------------

void voInputInterfaceMgr::IAddInterface(voInputInterface* iface) {
    if (!iface)
        return;
    const uint32_t priority = iface->GetPriorityLevel();
    // Finds the first layer of strictly lower priority, so the stack stays sorted from high to low
    // and equals keep their order of arrival. Adding a 60 to 100, 60, 25 puts it after the
    // existing 60 and before the 25.
    auto where = std::find_if(fInterfaces.begin(), fInterfaces.end(), [&](const auto& other) {
        return other->GetPriorityLevel() < priority;
    });
    fInterfaces.insert(where, crRef<voInputInterface>(iface));
    // The queue is handed over only after Init: a layer cannot queue from
    // inside its Init.
    iface->Init(this);
    iface->SetMessageQueue(&fMessageQueue);
}

void voInputInterfaceMgr::IRemoveInterface(voInputInterface* iface) {
    auto it = std::find_if(fInterfaces.begin(), fInterfaces.end(),
                           [&](const auto& held) { return held.Get() == iface; });
    if (it == fInterfaces.end())
        return;
    // Keeps the layer alive to the end of the method, since erasing it from the stack may drop the
    // last other reference.
    crRef<voInputInterface> hold = *it;
    // The layer still has its queue here, so commands that its Shutdown queues are caught by the
    // clean-up below.
    iface->Shutdown();
    if (fInEval) {
        // The queue is being walked by index: its commands stay in place and
        // are skipped.
        for (auto& cmd : fMessageQueue) {
            if (cmd->fSource.Get() == iface)
                cmd->fSource = nullptr;
        }
    } else {
        // Outside the frame's walk no index or command pointer is in use, so the entries can
        // really be erased.
        std::erase_if(fMessageQueue, [&](const auto& cmd) { return cmd->fSource.Get() == iface; });
    }
    // Shutdown may have changed the stack: find the layer again.
    it = std::find_if(fInterfaces.begin(), fInterfaces.end(),
                      [&](const auto& held) { return held.Get() == iface; });
    if (it != fInterfaces.end())
        fInterfaces.erase(it);
    // A layer that is still held elsewhere keeps working, but what it queues from now on is
    // dropped.
    iface->SetMessageQueue(nullptr);
    if (fCurrentFocus.Get() == iface)
        fCurrentFocus = nullptr; // it may go as soon as hold is released
}

void voInputInterfaceMgr::ReleaseCurrentFocus(voInputInterface* focus) {
    // Only the layer that holds the focus can give it up; a late call from a former holder changes
    // nothing.
    if (fCurrentFocus.Get() == focus)
        fCurrentFocus = nullptr;
}

voInputInterface* voInputInterfaceMgr::IGetAvatarInterface() const {
    // The avatar layer is recognised by its priority alone, so any layer at that level counts, and
    // the topmost one is returned.
    for (const auto& iface : fInterfaces) {
        if (iface->GetPriorityLevel() == voInputInterface::kAvatarInputPriority)
            return iface.Get();
    }
    return nullptr;
}

// ---- Messages ---------------------------------------------------------------

bool voInputInterfaceMgr::MsgReceive(voMessage* msg) {
    // Evaluation and input messages end here and are not offered to the layers' MsgReceive; they
    // reach the layers through IEval and IHandleInputEvent instead.
    if (auto* eval = voEvalMsg::ConvertNoRef(msg)) {
        IEval(eval->GetTimeStamp(), eval->DelSeconds(), 0);
        return true;
    }
    if (auto* event = voInputEventMsg::ConvertNoRef(msg))
        return IHandleInputEvent(event);

    if (auto* mgrMsg = voInputIfaceMgrMsg::ConvertNoRef(msg)) {
        // The manager's own commands (layers, clickability of the scene)
        // belong to this client; another player's reach the layers only.
        const uint8_t command = mgrMsg->GetCommand();
        const bool own = command == voInputIfaceMgrMsg::kAddInterface ||
                         command == voInputIfaceMgrMsg::kRemoveInterface ||
                         command == voInputIfaceMgrMsg::kEnableClickables ||
                         command == voInputIfaceMgrMsg::kDisableClickables;
        if (own && voIsReadFromNetwork(msg)) {
            // A refused command counts as handled, so the layers do not see it either.
            voLogRefusedFromOtherClient(msg);
            return true;
        }
        switch (command) {
        case voInputIfaceMgrMsg::kAddInterface:
            IAddInterface(mgrMsg->GetIFace<voInputInterface>());
            return true;
        case voInputIfaceMgrMsg::kRemoveInterface:
            if (voInputInterface* iface = mgrMsg->GetIFace<voInputInterface>())
                IRemoveInterface(iface);
            return true;
        // Unlike the two layer commands above, the clickable commands break instead of returning,
        // so the layers receive them as well.
        case voInputIfaceMgrMsg::kEnableClickables:
            fClickEnabled = true;
            break;
        case voInputIfaceMgrMsg::kDisableClickables:
            fClickEnabled = false;
            break;
        default:
            break;
        }
        // Every other command is for the layers.
    } else if (auto* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        // Only a page-in edits the receivers: the local player's key is added, and any other
        // player's is taken out so that this client's controls do not drive it. Either way the
        // message goes on to the layers.
        if (!page->fUnload) {
            const voKey local = voNetClientApp::LocalPlayerKey();
            if (local && page->fPlayer == local) {
                fReceivers.push_back(page->fPlayer);
            } else {
                auto it = std::find(fReceivers.begin(), fReceivers.end(), page->fPlayer);
                if (it != fReceivers.end())
                    fReceivers.erase(it);
            }
        }
    } else if (auto* cmdMsg = voCmdIfaceModMsg::ConvertNoRef(msg)) {
        if (cmdMsg->Cmd(voCmdIfaceModMsg::kAdd)) {
            // A sender already in the list is not added again, so a single kRemove is enough to
            // take it out.
            const voKey& sender = cmdMsg->GetSender();
            if (std::find(fReceivers.begin(), fReceivers.end(), sender) == fReceivers.end())
                fReceivers.push_back(sender);
            return true;
        }
        if (cmdMsg->Cmd(voCmdIfaceModMsg::kRemove)) {
            auto it = std::find(fReceivers.begin(), fReceivers.end(), cmdMsg->GetSender());
            if (it != fReceivers.end())
                fReceivers.erase(it);
            return true;
        }
    } else if (auto* clientMsg = voClientMsg::ConvertNoRef(msg);
               clientMsg && clientMsg->GetClientMsgFlag() == voClientMsg::kInitComplete) {
        // Once: the arrow keys also work on the number pad.
        if (voInputInterface* avatar = IGetAvatarInterface()) {
            // The pairs are passed in both directions. If no avatar layer is in the stack when the
            // message arrives, nothing is duplicated, and the registration still ends below.
            voKeyMap* map = avatar->GetKeyMap();
            map->ICheckAndBindDupe(KEY_UP, KEY_NUMPAD8);
            map->ICheckAndBindDupe(KEY_NUMPAD8, KEY_UP);
            map->ICheckAndBindDupe(KEY_DOWN, KEY_NUMPAD2);
            map->ICheckAndBindDupe(KEY_NUMPAD2, KEY_DOWN);
            map->ICheckAndBindDupe(KEY_LEFT, KEY_NUMPAD4);
            map->ICheckAndBindDupe(KEY_NUMPAD4, KEY_LEFT);
            map->ICheckAndBindDupe(KEY_RIGHT, KEY_NUMPAD6);
            map->ICheckAndBindDupe(KEY_NUMPAD6, KEY_RIGHT);
        }
        if (voDispatchBase* dispatch = vogDispatch::Dispatch())
            dispatch->UnRegisterForExactType(voClientMsgIDX, GetKey());
        return true;
    }

    for (size_t i = 0; i < fInterfaces.size(); ++i) {
        // The reference keeps the layer alive during the call, in which it may leave the stack.
        // The topmost layer that returns true ends the search.
        crRef<voInputInterface> iface = fInterfaces[i];
        if (iface->MsgReceive(msg))
            return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

// Works in three steps: find the consumer, tell the layers that were passed over, choose the
// cursor. It reports the event as handled even when no layer consumed it.
bool voInputInterfaceMgr::IHandleInputEvent(voInputEventMsg* event) {
    crRef<voInputInterface> consumer;
    bool focusConsumed = false;

    // The focus first, then the stack from the top. The stack is read again
    // after every call: a layer may add or remove layers.
    if (crRef<voInputInterface> focus = fCurrentFocus.Get(); focus && focus->IsEnabled()) {
        // Bindings come first, and a layer whose binding consumes the event does not get it in
        // InterpretInputEvent.
        if (focus->ProcessKeyBindings(event) || focus->InterpretInputEvent(event)) {
            consumer = focus;
            focusConsumed = true;
        }
    }
    if (!consumer) {
        for (size_t i = 0; i < fInterfaces.size(); ++i) {
            crRef<voInputInterface> iface = fInterfaces[i];
            // A focus that was asked above is not asked a second time, and a disabled one gets no
            // turn in either place.
            if (!iface->IsEnabled() || iface.Get() == fCurrentFocus.Get())
                continue;
            if (iface->ProcessKeyBindings(event) || iface->InterpretInputEvent(event)) {
                consumer = iface;
                break;
            }
        }
    }

    if (!consumer) {
        // Nobody is told of a missed event that nobody consumed.
        if (auto* key = voKeyEventMsg::ConvertNoRef(event); key && fDefaultCatcher)
            fDefaultCatcher->HandleKeyEvent(key);
    } else {
        // Layers from this index on did not see the event. With a stack of 100, 75, 50, 25 and no
        // focus, an event consumed by 75 gives first = 2, so 50 and 25 are told. When the focus
        // consumed it, the stack was never asked and the count starts at 0.
        size_t first = 0;
        if (!focusConsumed) {
            auto it = std::find_if(fInterfaces.begin(), fInterfaces.end(),
                                   [&](const auto& held) { return held.Get() == consumer.Get(); });
            // A consumer that left the stack while handling the event has no position any more;
            // first is then the stack's size and nobody is told.
            first = it == fInterfaces.end() ? fInterfaces.size()
                                            : static_cast<size_t>(it - fInterfaces.begin()) + 1;
        }
        for (size_t i = first; i < fInterfaces.size(); ++i) {
            crRef<voInputInterface> iface = fInterfaces[i];
            // Disabled layers are told too, which lets them drop state that depends on the event.
            if (iface.Get() != fCurrentFocus.Get())
                iface->MissedInputEvent(event);
        }
    }

    // The cursor the layers want now.
    if (fForceCursorHidden) {
        // Only the opacity changes; the cursor id stays. When the forcing ends, the next input
        // event finds an opacity that differs from the wanted one and sets it again.
        if (fCursorOpacity != 0.f)
            ISetCursorOpacity(0.f);
    } else {
        // The focus has first say, then the topmost enabled layer that wants a cursor; the search
        // stops there, so lower layers cannot override it.
        bool chosen = false;
        if (crRef<voInputInterface> focus = fCurrentFocus.Get())
            chosen = ICheckCursor(focus.Get());
        for (size_t i = 0; !chosen && i < fInterfaces.size(); ++i)
            chosen = ICheckCursor(fInterfaces[i].Get());
        if (!chosen) {
            IUpdateCursor(voInputInterface::kCursorUp);
            ISetCursorOpacity(1.f);
        }
    }
    return true;
}

// ---- Frame --------------------------------------------------------------------

bool voInputInterfaceMgr::IEval(double secs, float del, uint32_t dirty) {
    // All layers are evaluated before the queue is walked, so commands they queue here still go
    // out in this frame.
    for (size_t i = 0; i < fInterfaces.size(); ++i) {
        crRef<voInputInterface> iface = fInterfaces[i];
        iface->IEval(secs, del, dirty);
    }

    // By index, re-reading the length: a command queued while the queue is
    // walked (by a layer handling its own command) goes out in this pass.
    fInEval = true;
    for (size_t i = 0; i < fMessageQueue.size(); ++i) {
        voCtrlCmd* cmd = fMessageQueue[i].get();
        // Held because the handler may take its own layer off the stack. If it does so and returns
        // false, the command is still sent.
        crRef<voInputInterface> source = cmd->fSource.Get();
        if (!source)
            continue; // its layer left the stack
        if (source->IHandleCtrlCmd(cmd))
            continue;
        // The queue may have grown during the call. That moves the owning pointers but not the
        // commands, so entry i is still the same command.
        cmd = fMessageQueue[i].get();

        auto* event = new voControlEventMsg; // local, to modifiers, event -1
        event->SetSender(GetKey());
        event->AddReceivers(fReceivers);
        event->SetControlCode(cmd->fControlCode);
        event->SetControlActivated(cmd->fControlActivated);
        event->SetTurnToPt(cmd->fPt);
        event->SetControlPct(cmd->fPct);
        event->SetCmdString(cmd->fCmd);

        voControlEventMsg* netEvent = nullptr;
        if (cmd->fNetPropagateToPlayers) {
            // The same control for the other players, through the local
            // avatar only.
            const voKey local = voNetClientApp::LocalPlayerKey();
            if (local &&
                std::find(fReceivers.begin(), fReceivers.end(), local) != fReceivers.end()) {
                // A second message is needed because its receivers and flags differ. With the
                // local avatar and a door among the receivers, the first message goes to both,
                // while this one names the avatar alone. If the avatar is not a receiver, nothing
                // is sent to the other players.
                netEvent = new voControlEventMsg;
                netEvent->SetSender(GetKey());
                for (const voKey& receiver : fReceivers) {
                    if (receiver == local)
                        netEvent->AddReceiver(receiver);
                }
                netEvent->SetAllBCastFlags(voMessage::kPropagateToModifiers |
                                           voMessage::kNetPropagate |
                                           voMessage::kNetUseRelevanceRegions);
                netEvent->SetControlCode(cmd->fControlCode);
                netEvent->SetControlActivated(cmd->fControlActivated);
                netEvent->SetTurnToPt(cmd->fPt);
                netEvent->SetControlPct(cmd->fPct);
                netEvent->SetCmdString(cmd->fCmd);
            }
        }
        // Both messages are complete before either is sent, so a change to fReceivers caused by
        // the first cannot alter the second.
        event->Send();
        if (netEvent)
            netEvent->Send();
    }
    // The commands are freed only after the whole walk. From here on IRemoveInterface may erase
    // entries again instead of blanking their source.
    fInEval = false;
    fMessageQueue.clear();
    return true;
}

// ---- Cursor -------------------------------------------------------------------

bool voInputInterfaceMgr::ICheckCursor(voInputInterface* iface) {
    // False means that the layer has no say and the caller should ask the next one; true ends the
    // search even if neither image nor opacity had to change.
    if (!iface->IsEnabled() || !iface->HasInterestingCursorID())
        return false;
    const auto cursorID = static_cast<int32_t>(iface->GetCurrentCursorID());
    if (cursorID != fCurrentCursor)
        IUpdateCursor(cursorID);
    const float opacity = iface->GetCurrentCursorOpacity();
    if (!(opacity == fCursorOpacity)) // a NaN always differs
        ISetCursorOpacity(opacity);
    return true;
}

void voInputInterfaceMgr::IUpdateCursor(int32_t cursorID) {
    voMouseDevice* mouse = voMouseDevice::GetInstance();
    if (cursorID == voInputInterface::kCursorHidden) {
        voMouseDevice::HideCursor(false);
    } else {
        // The cursor is shown again only when it leaves the hidden state, so changing from one
        // visible image to another does not call ShowCursor.
        if (fCurrentCursor == voInputInterface::kCursorHidden)
            voMouseDevice::ShowCursor(false);
        if (mouse) {
            mouse->SetCursorID(ICursorImageName(cursorID));
            mouse->CreateCursor(mouse->GetCursorID());
            // The position does not change; it is set again after CreateCursor so that the new
            // image takes it over.
            mouse->SetCursorX(mouse->GetCursorX());
            mouse->SetCursorY(mouse->GetCursorY());
        }
    }
    // Stored last, because the test for leaving the hidden state above needs the previous id.
    fCurrentCursor = cursorID;
}

void voInputInterfaceMgr::ISetCursorOpacity(float opacity) {
    // Remembered even without a mouse device, since later comparisons use this value.
    fCursorOpacity = opacity;
    if (voMouseDevice* mouse = voMouseDevice::GetInstance())
        mouse->SetCursorOpacity(opacity);
}

void voInputInterfaceMgr::ForceCursorHidden(bool hide) {
    if (hide) {
        // Calls are counted, so several users can hide the cursor independently: after two hides,
        // one release leaves the count at 1 and the cursor hidden, and the second shows it.
        // Surplus releases are clamped to 0, so the next hide works at once. The visible cursor
        // follows at the next input event.
        ++fForceCursorHiddenCount;
        fForceCursorHidden = true;
    } else if (--fForceCursorHiddenCount <= 0) {
        fForceCursorHidden = false;
        fForceCursorHiddenCount = 0;
    }
}

// ---- Key bindings -------------------------------------------------------------

voKeyMap* voInputInterfaceMgr::IGetRoutedKeyMap(ControlEventCode code) const {
    // The topmost layer whose map has a row for the code owns that control, whether the layer is
    // enabled or not. Null means that no layer knows it.
    for (const auto& iface : fInterfaces) {
        voKeyMap* map = iface->GetKeyMap();
        if (map && map->FindBinding(code))
            return map;
    }
    return nullptr;
}

const voKeyBinding* voInputInterfaceMgr::FindBinding(ControlEventCode code) const {
    voKeyMap* map = IGetRoutedKeyMap(code);
    return map ? map->FindBinding(code) : nullptr;
}

const voKeyBinding* voInputInterfaceMgr::FindBindingByConsoleCmd(const ST::string& command) const {
    // Only the topmost map with a console-command row is searched; a command bound in a lower
    // layer's map is not found.
    voKeyMap* map = IGetRoutedKeyMap(B_CONTROL_CONSOLE_COMMAND);
    return map ? map->FindConsoleBinding(command) : nullptr;
}

void voInputInterfaceMgr::IRefreshAllKeyMaps() {
    for (size_t i = 0; i < fInterfaces.size(); ++i)
        fInterfaces[i]->RefreshKeyMap();
}

void voInputInterfaceMgr::BindAction(const voKeyCombo& key1, const voKeyCombo& key2,
                                     ControlEventCode code) {
    if (voKeyMap* map = IGetRoutedKeyMap(code)) {
        // Clearing has to come before the two binds, or it would remove the combos just bound. It
        // applies to the routed map only; other layers' maps keep their use of the same keys.
        map->EnsureKeysClear(key1, key2);
        map->BindKey(key1, code, voKeyMap::kFirstAlways);
        map->BindKey(key2, code, voKeyMap::kSecondAlways);
    }
    IRefreshAllKeyMaps();
}

void voInputInterfaceMgr::BindAction(const voKeyCombo& key, ControlEventCode code) {
    if (voKeyMap* map = IGetRoutedKeyMap(code)) {
        // kUnmapped stands in for the second combo, as there is only one key to clear.
        // kNoPreference then leaves the choice of slot to the key map.
        map->EnsureKeysClear(key, voKeyCombo::kUnmapped);
        map->BindKey(key, code, voKeyMap::kNoPreference);
    }
    IRefreshAllKeyMaps();
}

void voInputInterfaceMgr::BindConsoleCmd(const voKeyCombo& key, const ST::string& command) {
    if (voKeyMap* map = IGetRoutedKeyMap(B_CONTROL_CONSOLE_COMMAND)) {
        map->EnsureKeysClear(key, voKeyCombo::kUnmapped);
        // The command's row has to exist before a key can be bound to it. The routing needs a map
        // that already holds some console-command row; without one nothing is bound, though the
        // refresh still runs.
        map->AddConsoleCommand(command);
        map->BindKeyToConsoleCmd(key, command, voKeyMap::kFirstAlways);
    }
    IRefreshAllKeyMaps();
}

void voInputInterfaceMgr::InitDefaultKeyMap() {
    // All layers are restored before the first refresh, so no layer refreshes while another still
    // has its old bindings.
    for (size_t i = 0; i < fInterfaces.size(); ++i)
        fInterfaces[i]->RestoreDefaultKeyMappings();
    IRefreshAllKeyMaps();
}

void voInputInterfaceMgr::ClearAllKeyMaps() {
    // Unlike the binding methods, this does not call RefreshKeyMap on the layers afterwards.
    for (size_t i = 0; i < fInterfaces.size(); ++i)
        fInterfaces[i]->ClearKeyMap();
}

void voInputInterfaceMgr::ResetClickableState() {
    for (size_t i = 0; i < fInterfaces.size(); ++i)
        fInterfaces[i]->ResetClickableState();
}
