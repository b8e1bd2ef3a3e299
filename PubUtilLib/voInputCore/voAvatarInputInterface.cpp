/*
 * Turns mouse events into control commands and holds the key rows with their default bindings. An
 * event first updates the button state kept in the current input map, then walks that map's
 * mappings; a bit per control code in fControlFlags decides whether a mapping is tested for its
 * start or for its release. Commands are only queued, and those that reach IHandleCtrlCmd may
 * replace the map. A replacement inherits the button state and releases what the old map held.
 * Until a queue is present, no command is sent.
 */
#include "voInputCore/voAvatarInputInterface.h"

#include "voAudio/voVoiceRecorder.h"
#include "voInputCore/voAvatarInputMap.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"

#include <cmath>

namespace {

// Caps Lock reaches the layer through the keyboard's hook.
void IAlwaysRunHook(bool on) {
    // The hook is a plain function without an object, so it looks the layer up at each call and
    // does nothing once the layer is gone.
    if (voAvatarInputInterface* avatar = voAvatarInputInterface::GetInstance())
        avatar->ForceAlwaysRun(on);
}

// The control rows of the key map, in the order they are added.
struct ControlRow {
    ControlEventCode fCode;
    uint32_t fFlags;
};
// The zoom rows leave out kControlFlagNoRepeat, unlike the rows that use this set.
constexpr uint32_t kPress = kControlFlagNormal | kControlFlagNoRepeat;
// B_CONTROL_DIVE and B_CONTROL_ALWAYS_RUN have a row but no entry in kControlDefaults, so
// restoring the defaults leaves both without a key.
constexpr ControlRow kControlRows[] = {
    {S_PUSH_TO_TALK, kPress},
    {S_SET_FIRST_PERSON_MODE, kPress},
    {B_CONTROL_EXIT_MODE, kPress},
    {B_CAMERA_ZOOM_IN, kControlFlagNormal},
    {B_CAMERA_ZOOM_OUT, kControlFlagNormal},
    {B_CONTROL_MODIFIER_FAST, kPress},
    {B_CONTROL_MODIFIER_STRAFE, kPress},
    {B_CONTROL_MOVE_FORWARD, kPress},
    {B_CONTROL_MOVE_BACKWARD, kPress},
    {B_CONTROL_ROTATE_LEFT, kPress},
    {B_CONTROL_ROTATE_RIGHT, kPress},
    {B_CONTROL_STRAFE_LEFT, kPress},
    {B_CONTROL_STRAFE_RIGHT, kPress},
    {B_CONTROL_ALWAYS_RUN, kControlFlagNoRepeat | kControlFlagUpEvent | kControlFlagToggle},
    {B_CONTROL_JUMP, kPress},
    {B_CONTROL_DIVE, kPress},
    {B_CONTROL_IGNORE_AVATARS, kPress},
};

// The console-command rows, in the order they are added.
constexpr const char* kConsoleRows[] = {
    "Game.EnterChatMode",
    "Game.Emote.wave",
    "Game.Emote.laugh",
    "Game.Emote.clap",
    "Game.Emote.dance",
    "Game.Emote.talk",
    "Game.Emote.sneeze",
    "Game.Emote.sit",
    "Keyboard.ResetBindings",
    "Game.TakOpenTak",
    "Game.TakHelp",
    "Game.TakCreateMarker",
    "Game.TakCreateMarkerFolder",
    "Game.TakOpenIlvaneBook",
    "Game.TakToggleMini",
    "Game.TakPutAway",
    "Game.TakChatPageUp",
    "Game.TakChatPageDown",
    "Game.TakChatToStart",
    "Game.TakChatToEnd",
    "Game.TakUpSizeFont",
    "Game.TakDownSizeFont",
    "Game.TakTakePicture",
    "Game.TakCreateJournal",
};

constexpr uint8_t kShift = voKeyCombo::kShift;
constexpr uint8_t kCtrl = voKeyCombo::kCtrl;

// One default key for one control code. A code with two defaults takes two entries, as
// S_SET_FIRST_PERSON_MODE does with F1 and Ctrl+F.
struct ControlDefault {
    ControlEventCode fCode;
    voKeyCombo fKey;
};
// Bound in this order with no slot preference, so a code's second default
// lands in its second slot.
constexpr ControlDefault kControlDefaults[] = {
    {S_PUSH_TO_TALK, {KEY_TAB, 0}},
    {S_SET_FIRST_PERSON_MODE, {KEY_F1, 0}},
    {S_SET_FIRST_PERSON_MODE, {KEY_F, kCtrl}},
    {B_CONTROL_EXIT_MODE, {KEY_BACKSPACE, 0}},
    {B_CONTROL_EXIT_MODE, {KEY_ESCAPE, 0}},
    {B_CAMERA_ZOOM_IN, {KEY_NUMPAD_ADD, 0}},
    {B_CAMERA_ZOOM_OUT, {KEY_NUMPAD_SUBTRACT, 0}},
    {B_CONTROL_MODIFIER_FAST, {KEY_SHIFT, 0}},
    {B_CONTROL_MODIFIER_STRAFE, {KEY_ALT, 0}},
    {B_CONTROL_MOVE_FORWARD, {KEY_UP, 0}},
    {B_CONTROL_MOVE_BACKWARD, {KEY_DOWN, 0}},
    {B_CONTROL_ROTATE_LEFT, {KEY_LEFT, 0}},
    {B_CONTROL_ROTATE_RIGHT, {KEY_RIGHT, 0}},
    {B_CONTROL_STRAFE_LEFT, {KEY_COMMA, 0}},
    {B_CONTROL_STRAFE_RIGHT, {KEY_PERIOD, 0}},
    {B_CONTROL_JUMP, {KEY_SPACE, 0}},
    {B_CONTROL_IGNORE_AVATARS, {KEY_DELETE, 0}},
};

// One default key for one console command, which is named by the same text as its row in
// kConsoleRows.
struct ConsoleDefault {
    const char* fCommand;
    voKeyCombo fKey;
};
// Shared by the defaults and ClearKeyMap, so the key that survives a clear is the one the defaults
// would give.
constexpr const char* kResetBindings = "Keyboard.ResetBindings";
constexpr voKeyCombo kResetKey{KEY_0, kShift | kCtrl};
// Game.EnterChatMode has a row but no default, so IsEnterChatModeBound answers false after a
// restore until a key is bound to it.
constexpr ConsoleDefault kConsoleDefaults[] = {
    {"Game.Emote.wave", {KEY_1, kCtrl}},
    {"Game.Emote.laugh", {KEY_2, kCtrl}},
    {"Game.Emote.clap", {KEY_3, kCtrl}},
    {"Game.Emote.dance", {KEY_4, kCtrl}},
    {"Game.Emote.talk", {KEY_5, kCtrl}},
    {"Game.Emote.sneeze", {KEY_6, kCtrl}},
    {"Game.Emote.sit", {KEY_7, kCtrl}},
    {kResetBindings, kResetKey},
    {"Game.TakOpenTak", {KEY_F2, 0}},
    {"Game.TakOpenIlvaneBook", {KEY_F3, 0}},
    {"Game.TakHelp", {KEY_F4, 0}},
    {"Game.TakToggleMini", {KEY_HOME, kCtrl}},
    {"Game.TakPutAway", {KEY_END, kCtrl}},
    {"Game.TakChatPageUp", {KEY_PAGEUP, 0}},
    {"Game.TakChatPageDown", {KEY_PAGEDOWN, 0}},
    {"Game.TakChatToStart", {KEY_HOME, 0}},
    {"Game.TakChatToEnd", {KEY_END, 0}},
    {"Game.TakUpSizeFont", {KEY_NUMPAD_ADD, kCtrl}},
    {"Game.TakDownSizeFont", {KEY_NUMPAD_SUBTRACT, kCtrl}},
    {"Game.TakTakePicture", {KEY_F5, 0}},
    {"Game.TakCreateJournal", {KEY_F6, 0}},
    {"Game.TakCreateMarker", {KEY_F7, 0}},
    {"Game.TakCreateMarkerFolder", {KEY_F8, 0}},
};

// The box keeps its x range in fX to fY and its y range in fZ to fW. The edges count as inside, so
// a ranged mapping can reach exactly 0 and 1.
bool IInBox(const voMouseInfo& info, float x, float y) {
    return info.fBox.fX <= x && x <= info.fBox.fY && info.fBox.fZ <= y && y <= info.fBox.fW;
}

// The position of the cursor along a ranged mapping's box, from the box's
// near edge (RangePos) or its far edge (RangeNeg).
float IRangedValue(const voMouseInfo& info, float x, float y) {
    // The box must have some extent along the chosen axis, because it is the divisor. With x from
    // 0.2 to 0.6 and the cursor at 0.3, RangePos gives 0.1 / 0.4 = 0.25 and RangeNeg gives 0.3 /
    // 0.4 = 0.75.
    const bool xAxis = (info.fControlFlags & kControlFlagXAxisEvent) != 0;
    const float lo = xAxis ? info.fBox.fX : info.fBox.fZ;
    const float hi = xAxis ? info.fBox.fY : info.fBox.fW;
    const float at = xAxis ? x : y;
    // The absolute value keeps the result positive outside the box too, where a held mapping may
    // still be measured: in a box from 0.2 to 0.6, a cursor at 0.8 gives 1.5 for RangePos.
    if (info.fControlFlags & kControlFlagRangePos)
        return std::fabs((lo - at) / (hi - lo));
    return std::fabs((hi - at) / (hi - lo));
}

float IDeltaValue(const voMouseInfo& info, const voMouseEventMsg& event) {
    // The wheel flag wins over the axis flag, and a mapping with neither follows the vertical
    // movement.
    if (info.fControlFlags & kControlFlagWheel)
        return event.GetWheelDelta();
    if (info.fControlFlags & kControlFlagXAxisEvent)
        return event.GetDX();
    return event.GetDY();
}

// Either flag makes a mapping ranged. If both are set, IRangedValue measures as RangePos.
constexpr uint32_t kRanged = kControlFlagRangePos | kControlFlagRangeNeg;

// The mouse buttons as an event has left them.
struct Buttons {
    explicit Buttons(uint32_t state)
        : fLeftDown(state & kLeftButtonDown), fRightDown(state & kRightButtonDown),
          fMiddleDown(state & kMiddleButtonDown), fLeftRepeat(state & kLeftButtonRepeat),
          fRightRepeat(state & kRightButtonRepeat), fMiddleRepeat(state & kMiddleButtonRepeat),
          fWheel(state & (kWheelPos | kWheelNeg)) {}

    // A button that is down but not repeating was pressed by this very event, which is how a fresh
    // press is told from a held one.
    bool fLeftDown, fRightDown, fMiddleDown;
    bool fLeftRepeat, fRightRepeat, fMiddleRepeat;
    bool fWheel;
};

// Whether the buttons, and the event's own button, are what an idle
// mapping's flags ask for to take its control.
bool IButtonsStart(uint32_t flags, const Buttons& b, uint32_t button) {
    // The plain flags accept a button that is down, whether it was just pressed or has been held
    // for a while.
    if ((flags & kControlFlagLeftButton) && !b.fLeftDown)
        return false;
    if ((flags & kControlFlagRightButton) && !b.fRightDown)
        return false;
    if ((flags & kControlFlagMiddleButton) && !b.fMiddleDown)
        return false;
    // The Ex flags refuse a button that already repeats, so a press made outside the box cannot
    // start the mapping when the cursor is dragged in.
    if ((flags & kControlFlagLeftButtonEx) && b.fLeftRepeat)
        return false;
    if ((flags & kControlFlagRightButtonEx) && b.fRightRepeat)
        return false;
    if ((flags & kControlFlagMiddleButtonEx) && b.fMiddleRepeat)
        return false;
    // The Repeat flags are the opposite case: the press itself does not start the mapping, but the
    // next mouse event with the button still down does.
    if ((flags & kControlFlagLeftButtonRepeat) && !b.fLeftRepeat)
        return false;
    if ((flags & kControlFlagRightButtonRepeat) && !b.fRightRepeat)
        return false;
    if ((flags & kControlFlagMiddleButtonRepeat) && !b.fMiddleRepeat)
        return false;
    if ((flags & (kControlFlagLeftButtonEx | kControlFlagRightButtonEx)) && !b.fLeftDown)
        return false;
    if ((flags & kControlFlagMiddleButtonEx) && !b.fMiddleDown)
        return false;

    // A release is matched against the event's own button, because the state no longer holds a bit
    // for it. One event carries one button, so a mapping that asks for two releases never starts.
    if (flags & kControlFlagLeftButtonUp) {
        if (button != kLeftButtonUp ||
            (flags & (kControlFlagRightButtonUp | kControlFlagMiddleButtonUp)))
            return false;
    } else if (flags & kControlFlagRightButtonUp) {
        if (button != kRightButtonUp || (flags & kControlFlagMiddleButtonUp))
            return false;
    } else if (flags & kControlFlagMiddleButtonUp) {
        if (button != kMiddleButtonUp)
            return false;
    }
    // The wheel bits are set only by a wheel event, which cannot also be a button release, so
    // wheel and release flags together never start a mapping.
    if (flags & kControlFlagWheel) {
        const uint32_t ups =
            kControlFlagLeftButtonUp | kControlFlagRightButtonUp | kControlFlagMiddleButtonUp;
        if (!b.fWheel || (flags & ups))
            return false;
    }
    return true;
}

// Whether the buttons no longer hold what a held mapping's flags ask for.
bool IButtonsRelease(uint32_t flags, const Buttons& b) {
    // One unmet condition is enough: a mapping that asks for left and right together is released
    // when either button goes up.
    bool release = false;
    if (flags & kControlFlagLeftButton)
        release |= !b.fLeftDown;
    if (flags & kControlFlagRightButton)
        release |= !b.fRightDown;
    if (flags & kControlFlagMiddleButton)
        release |= !b.fMiddleDown;
    // An Ex mapping lasts for a single event, since the next mouse event of whatever kind marks
    // the button as repeating and so releases it here.
    if (flags & kControlFlagLeftButtonEx)
        release |= b.fLeftRepeat || !b.fLeftDown;
    if (flags & kControlFlagRightButtonEx)
        release |= b.fRightRepeat || !b.fRightDown;
    if (flags & kControlFlagMiddleButtonEx)
        release |= b.fMiddleRepeat || !b.fMiddleDown;
    // Down is tested instead of repeat because a button-up clears both bits together.
    if (flags & kControlFlagLeftButtonRepeat)
        release |= !b.fLeftDown;
    if (flags & kControlFlagRightButtonRepeat)
        release |= !b.fRightDown;
    if (flags & kControlFlagMiddleButtonRepeat)
        release |= !b.fMiddleDown;
    // IUpdateButtonState drops the wheel bits at the start of each event, so the first event
    // without wheel movement releases the mapping.
    if (flags & kControlFlagWheel)
        release |= !b.fWheel;
    // The button-up flags play no part here, so a mapping that has only those is not released by
    // the buttons.
    return release;
}

} // namespace

voAvatarInputInterface::voAvatarInputInterface() {
    // A newer layer takes over as the instance. The destructor therefore checks that it is still
    // the instance before it clears the pointer and the hook.
    fInstance = this;
    // There is no map to replace yet, so the first one starts with no button down and no releases
    // are queued.
    ISetBasicMode();
    SetEnabled(true);
    // The rows are added before Init, which binds the default keys to them.
    IAddKeyMapRows();
    voKeyboardDevice::SetAlwaysRunHook(&IAlwaysRunHook);
}

voAvatarInputInterface::~voAvatarInputInterface() {
    // A brain or script that asks for always-run after this finds no layer.
    if (fInstance == this) {
        fInstance = nullptr;
        voKeyboardDevice::SetAlwaysRunHook(nullptr);
    }
    fInputMap.reset(); // a walking map gives the mouse and cursor back
}

void voAvatarInputInterface::IAddKeyMapRows() {
    for (const ControlRow& row : kControlRows)
        fControlMap->AddCode(row.fCode, row.fFlags);
    for (const char* command : kConsoleRows)
        fControlMap->AddConsoleCommand(command);
}

void voAvatarInputInterface::Init(voInputInterfaceMgr* manager) {
    voInputInterface::Init(manager); // stores the manager, binds the defaults
}

// ---- Key bindings -------------------------------------------------------------

void voAvatarInputInterface::RestoreDefaultKeyMappings() {
    if (!fControlMap)
        return;
    // Every row is emptied first, so the player's own bindings neither remain beside the defaults
    // nor occupy the slots meant for them.
    for (size_t i = 0; i < fControlMap->GetNumBindings(); ++i)
        fControlMap->GetBinding(i)->ClearKeys();
    for (const ControlDefault& binding : kControlDefaults)
        fControlMap->BindKey(binding.fKey, binding.fCode, voKeyMap::kNoPreference);
    for (const ConsoleDefault& binding : kConsoleDefaults)
        fControlMap->BindKeyToConsoleCmd(binding.fKey, binding.fCommand, voKeyMap::kNoPreference);
}

void voAvatarInputInterface::ClearKeyMap() {
    if (!fControlMap)
        return;
    for (size_t i = 0; i < fControlMap->GetNumBindings(); ++i)
        fControlMap->GetBinding(i)->ClearKeys();
    // The reset command keeps a key, so the player can get the defaults back.
    fControlMap->BindKeyToConsoleCmd(kResetKey, kResetBindings, voKeyMap::kNoPreference);
}

bool voAvatarInputInterface::IsEnterChatModeBound() const {
    const voKeyBinding* row = fControlMap->FindConsoleBinding("Game.EnterChatMode");
    // A missing row counts as unbound, just like a row whose first key is empty.
    return row && !(row->GetKey1() == voKeyCombo::kUnmapped);
}

void voAvatarInputInterface::MissedInputEvent(voInputEventMsg* msg) {
    // Missed mouse events change nothing here; only a missed key releases controls.
    if (!voKeyEventMsg::ConvertNoRef(msg))
        return;
    // A layer above took a key: the keys this layer saw go down may come up
    // where it cannot see them. Always-run follows Caps Lock instead.
    for (size_t i = 0; i < fControlMap->GetNumBindings(); ++i) {
        const voKeyBinding* row = fControlMap->GetBinding(i);
        const auto bit = static_cast<uint32_t>(row->GetCode());
        if (row->GetCode() == B_CONTROL_ALWAYS_RUN || !fKeyControlFlags.IsBitSet(bit))
            continue;
        // Sends the release that the unseen key-up would have caused, so the avatar does not keep
        // moving. Clearing the bits afterwards means the next missed key does not send it again.
        IQueueBindingCmd(row, false);
        fKeyControlFlags.ClearBit(bit);
        fKeyControlsFrom2ndKeyFlags.ClearBit(bit);
    }
}

// ---- Mouse ----------------------------------------------------------------------

void voAvatarInputInterface::IQueueMouseCmd(const voMouseInfo* info, bool activated, float pct) {
    if (!fMessageQueue)
        return; // not in a manager's stack
    // The command is only put in the queue, which then owns it; no mode or map changes during this
    // call.
    auto cmd = std::make_unique<voCtrlCmd>(this);
    cmd->fControlCode = info->fCode;
    cmd->fControlActivated = activated;
    cmd->fPct = pct;
    cmd->fNetPropagateToPlayers = (info->fControlFlags & kControlFlagNetPropagate) != 0;
    fMessageQueue->push_back(std::move(cmd));
}

void voAvatarInputInterface::IDeactivateCommand(const voMouseInfo* info) {
    // Only a control whose bit is set gets a release, so calling this for each mapping of a map is
    // harmless for the idle ones.
    const auto bit = static_cast<uint32_t>(info->fCode);
    if (!fControlFlags.IsBitSet(bit))
        return;
    // Toggle and no-deactivate controls keep their bit and send no release, even when their map is
    // being replaced.
    if (info->fControlFlags & (kControlFlagToggle | kControlFlagNoDeactivate))
        return;
    // With the bit gone, a second mapping with the same code does not queue another release.
    fControlFlags.ClearBit(bit);
    IQueueMouseCmd(info, false, 1.f);
}

uint32_t voAvatarInputInterface::IUpdateButtonState(const voMouseEventMsg& event) {
    // A button that was down before this event repeats.
    uint32_t& state = fInputMap->fButtonState;
    const uint32_t before = state;
    // A wheel step has no release event, so its bits live for one event only and are dropped
    // before the new one is read.
    state &= ~(kWheelPos | kWheelNeg);
    if (state & kLeftButtonDown)
        state |= kLeftButtonRepeat;
    if (state & kRightButtonDown)
        state |= kRightButtonRepeat;
    if (state & kMiddleButtonDown)
        state |= kMiddleButtonRepeat;
    // Going through uint16_t keeps the low sixteen bits without sign extension: -32768 becomes
    // 0x8000 and not 0xFFFF8000, so it can still match a case below.
    const auto button = static_cast<uint32_t>(static_cast<uint16_t>(event.GetButton()));
    // One button changes per event and the others keep their bits. If right is pressed while left
    // is held, left ends up down and repeating, and right down only.
    switch (button) {
    case kLeftButtonDown:
        state |= kLeftButtonDown;
        break;
    case kLeftButtonUp:
        state &= ~(kLeftButtonDown | kLeftButtonRepeat);
        break;
    case kRightButtonDown:
        state |= kRightButtonDown;
        break;
    case kRightButtonUp:
        state &= ~(kRightButtonDown | kRightButtonRepeat);
        break;
    case kMiddleButtonDown:
        state |= kMiddleButtonDown;
        break;
    case kMiddleButtonUp:
        state &= ~(kMiddleButtonDown | kMiddleButtonRepeat);
        break;
    case kWheelPos:
    case kWheelNeg:
        state |= button;
        break;
    default:
        break;
    }
    // Movement or a changed state restarts the cursor fade. A press counts as a change, and so
    // does the following event, which adds the repeat bit.
    if (state != before || event.GetDX() != 0.f || event.GetDY() != 0.f ||
        event.GetWheelDelta() != 0.f)
        fCursorTimeout = 0.f;
    // Handed back separately because IButtonsStart cannot see a release in the state.
    return button;
}

bool voAvatarInputInterface::InterpretInputEvent(voInputEventMsg* msg) {
    const voMouseEventMsg* event = voMouseEventMsg::ConvertNoRef(msg);
    // Key events and events without a map return false. With a map, a mouse event returns true
    // even when no mapping reacted to it.
    if (!fInputMap || !event)
        return false;

    // The state must be brought up to date first, because the focus decision and the mappings
    // below all read it.
    const uint32_t button = IUpdateButtonState(*event);
    const uint32_t state = fInputMap->fButtonState;

    // While a button is held every mouse event comes here first.
    if (fManager) {
        if (state & kAnyButtonDown)
            fManager->SetCurrentFocus(this);
        else
            fManager->ReleaseCurrentFocus(this);
    }

    // Mappings only queue commands, so the map cannot be replaced while the loop walks it.
    voMouseMap* map = fInputMap->GetMouseMap();
    for (size_t i = 0; i < map->GetNumMappings(); ++i) {
        const voMouseInfo* info = map->GetMapping(i);
        // Read anew for each mapping, since an earlier one with the same code may have just set or
        // cleared the bit.
        const bool held = fControlFlags.IsBitSet(static_cast<uint32_t>(info->fCode));
        const bool more = held ? IHeldMouseMapping(info, *event, state)
                               : IIdleMouseMapping(info, *event, state, button);
        // A false result ends the walk, so the mappings after this one do not see the event.
        if (!more)
            return true;
    }
    return true;
}

bool voAvatarInputInterface::IIdleMouseMapping(const voMouseInfo* info,
                                               const voMouseEventMsg& event, uint32_t state,
                                               uint32_t button) {
    const uint32_t flags = info->fControlFlags;
    const auto bit = static_cast<uint32_t>(info->fCode);
    const float x = event.GetXPos();
    const float y = event.GetYPos();
    const bool inBox = IInBox(*info, x, y);

    // An area mapping says when the cursor has left it, every time.
    if ((flags & kControlFlagInBox) && !inBox) {
        IQueueMouseCmd(info, false, 1.f);
        return true;
    }
    // The box test matters here for mappings without the in-box flag; they start only inside their
    // box, but may stay held outside it.
    if (fDisabledControls.IsBitSet(bit) || !inBox || !IButtonsStart(flags, Buttons(state), button))
        return true;

    // An in-box mapping does not set its bit, so it is treated as idle each time and sends its
    // activation again for every matching event inside the box.
    if (!(flags & kControlFlagInBox))
        fControlFlags.SetBit(bit);
    // A mapping that is neither ranged nor a delta starts with 0, while releases carry 1.
    float pct = 0.f;
    if (flags & kRanged) {
        pct = IRangedValue(*info, x, y);
        // Exactly 1 is the far edge for RangePos and the near edge for RangeNeg. It sends no
        // command and stops the walk.
        if (pct == 1.f)
            return false;
    }
    // A delta replaces a ranged value if both flags are set. The start is sent even for a delta of
    // 0, whereas a held mapping drops zeros.
    if (flags & kControlFlagDelta)
        pct = IDeltaValue(*info, event);
    IQueueMouseCmd(info, true, pct);
    return true;
}

bool voAvatarInputInterface::IHeldMouseMapping(const voMouseInfo* info,
                                               const voMouseEventMsg& event, uint32_t state) {
    // A held control that is not enabled sends nothing for this event and stops the walk over the
    // mappings.
    if (!IControlCodeEnabled(info->fCode))
        return false;
    const uint32_t flags = info->fControlFlags;
    const float x = event.GetXPos();
    const float y = event.GetYPos();
    // Leaving the box releases only mappings with the box-disable flag; without it a drag may
    // continue anywhere on the screen.
    if (((flags & kControlFlagBoxDisable) && !IInBox(*info, x, y)) ||
        IButtonsRelease(flags, Buttons(state))) {
        IDeactivateCommand(info);
        return true;
    }

    if (flags & kRanged) {
        // Sent again for every event while held, so the control follows the cursor.
        const float pct = IRangedValue(*info, x, y);
        if (pct == 1.f)
            return false;
        IQueueMouseCmd(info, true, pct);
    }
    // A held mapping with both kinds of flag sends two commands for one event, the ranged value
    // first.
    if (flags & kControlFlagDelta) {
        const float delta = IDeltaValue(*info, event);
        // Events that did not move along the mapping's axis would only add empty commands, so they
        // are skipped.
        if (delta != 0.f)
            IQueueMouseCmd(info, true, delta);
    }
    return true;
}

// ---- Frame and commands ---------------------------------------------------------

bool voAvatarInputInterface::IEval(double secs, float del, uint32_t dirty) {
    (void)secs;
    (void)dirty;
    fCursorTimeout += del;
    // Mouse activity sets the timeout back to 0. The cursor stays opaque up to the delay and then
    // fades linearly over 2 units of time: 0.5 past the delay gives 1 - 0.5 * 0.5 = 0.75.
    if (fCursorTimeout <= fCursorFadeDelay)
        fCursorOpacity = 1.f;
    else if (fCursorTimeout > fCursorFadeDelay + 2.f)
        fCursorOpacity = 0.f;
    else
        fCursorOpacity = 1.f - 0.5f * (fCursorTimeout - fCursorFadeDelay);
    return true;
}

bool voAvatarInputInterface::IQueueHoldsRelease(ControlEventCode code) const {
    if (!fMessageQueue)
        return false;
    // The position in the queue does not matter; a waiting release of the same code anywhere is
    // enough.
    for (const auto& cmd : *fMessageQueue) {
        if (cmd->fControlCode == code && !cmd->fControlActivated)
            return true;
    }
    return false;
}

bool voAvatarInputInterface::IHandleCtrlCmd(voCtrlCmd* cmd) {
    const bool on = cmd->fControlActivated;
    // A code that belongs to this layer returns true on release as well as on press, even where
    // the release changes nothing.
    switch (cmd->fControlCode) {
    case S_SET_CURSOR_UP:
        if (on)
            fCurrentCursor = kCursorUp;
        return true;
    case S_SET_CURSOR_DOWN:
        if (on)
            fCurrentCursor = kCursorDown;
        return true;
    case S_SET_CURSOR_RIGHT:
        if (on)
            fCurrentCursor = kCursorRight;
        return true;
    case S_SET_CURSOR_LEFT:
        if (on)
            fCurrentCursor = kCursorLeft;
        return true;
    case S_SET_CURSOR_UPWARD:
        if (on)
            fCurrentCursor = kCursorUpward;
        return true;
    case S_SET_CURSOR_HIDDEN:
        // Unlike the other cursor codes, this one also acts on release and brings the normal
        // cursor back.
        fCurrentCursor = on ? kCursorHidden : kCursorUp;
        return true;
    // The release does nothing here. The walking map stays until another command or call replaces
    // it.
    case S_SET_WALK_MODE:
    case S_SET_WALK_BACK_MODE:
    case S_SET_WALK_BACK_LB_MODE:
        // A press and release within one frame is a click, not a walk.
        if (on && !IQueueHoldsRelease(cmd->fControlCode)) {
            const ControlEventCode code = cmd->fControlCode;
            if (code == S_SET_WALK_MODE)
                IChangeInputMaps(std::make_unique<vo3rdWalkForwardMap>());
            else if (code == S_SET_WALK_BACK_MODE)
                IChangeInputMaps(std::make_unique<vo3rdWalkBackwardMap>());
            else
                IChangeInputMaps(std::make_unique<vo3rdWalkBackwardLBMap>());
            fCurrentCursor = kCursorHidden;
        }
        return true;
    case S_SET_BASIC_MODE:
        if (on)
            ISetBasicMode();
        return true;
    case S_SET_LADDER_CONTROL:
        if (on) {
            // Not the map that SetLadderMode installs: that call uses the mount map, this command
            // the control map.
            IChangeInputMaps(std::make_unique<voLadderControlMap>());
            fCurrentCursor = kCursorUp;
        }
        return true;
    case S_INCREASE_MIC_VOL:
        // Held down, the threshold keeps moving with the frame time.
        voVoiceRecorder::IncreaseRecordingThreshhold();
        return true;
    case S_DECREASE_MIC_VOL:
        voVoiceRecorder::DecreaseRecordingThreshhold();
        return true;
    default:
        return false;
    }
}

bool voAvatarInputInterface::MsgReceive(voMessage* msg) {
    if (const voCmdIfaceModMsg* mod = voCmdIfaceModMsg::ConvertNoRef(msg)) {
        const uint32_t code = mod->GetControlCode();
        if (mod->Cmd(voCmdIfaceModMsg::kDisableControlCode)) {
            // Keeps idle mappings with this code from starting. No release is queued here for a
            // control that is already held.
            fDisabledControls.SetBit(code);
            return true;
        }
        if (mod->Cmd(voCmdIfaceModMsg::kEnableControlCode)) {
            fDisabledControls.ClearBit(code);
            return true;
        }
    }
    return false;
}

// ---- Maps -----------------------------------------------------------------------

void voAvatarInputInterface::IChangeInputMaps(std::unique_ptr<voAvatarInputMap> newMap) {
    if (fInputMap) {
        // Carrying the buttons over lets the new map notice the release of a button pressed under
        // the old one. A button held across the change stays down and repeats at the next event.
        newMap->fButtonState = fInputMap->fButtonState;
        voMouseMap* old = fInputMap->GetMouseMap();
        // The releases must be queued while the old map still exists, because the mappings read
        // here belong to it.
        for (size_t i = 0; i < old->GetNumMappings(); ++i)
            IDeactivateCommand(old->GetMapping(i));
    } else {
        newMap->fButtonState = 0;
    }
    fInputMap = std::move(newMap); // the old map goes here
}

void voAvatarInputInterface::ISetBasicMode() {
    // The only place that picks between the two basic maps, so each return to basic mode follows
    // the camera's current person.
    if (f3rdPerson)
        IChangeInputMaps(std::make_unique<voBasicThirdPersonControlMap>());
    else
        IChangeInputMaps(std::make_unique<voBasicFirstPersonControlMap>());
    fCurrentCursor = kCursorUp;
}

const char* voAvatarInputInterface::GetInputMapName() const {
    return fInputMap ? fInputMap->GetName() : "";
}

// ---- For the avatar, the camera and the scripts ---------------------------------

void voAvatarInputInterface::ForceAlwaysRun(bool on) {
    if (!fMessageQueue)
        return;
    // Queued directly, without touching fKeyControlFlags, so it works whether or not a key is
    // bound to always-run. The command is sent even if the state is unchanged.
    auto cmd = std::make_unique<voCtrlCmd>(this);
    cmd->fControlCode = B_CONTROL_ALWAYS_RUN;
    cmd->fControlActivated = on;
    cmd->fPct = 1.f;
    fMessageQueue->push_back(std::move(cmd));
}

void voAvatarInputInterface::CameraInThirdPerson(bool thirdPerson) {
    // Rebuilding the map for an unchanged view would release the controls the mouse is holding.
    if (thirdPerson == f3rdPerson)
        return;
    f3rdPerson = thirdPerson;
    // A walking, ladder or suspended map that does not call itself basic stays in place; the new
    // view then takes effect at the next ISetBasicMode.
    if (fInputMap && fInputMap->IsBasic())
        ISetBasicMode();
}

void voAvatarInputInterface::SuspendMouseMovement() {
    // Replaces whichever map is active and so releases its held controls. The old map is not
    // remembered.
    IChangeInputMaps(std::make_unique<voSuspendedMovementMap>());
    fCurrentCursor = kCursorUp;
}

void voAvatarInputInterface::EnableMouseMovement() {
    // Goes to the basic map even if a ladder or walking map was active before the suspension.
    ISetBasicMode();
}

void voAvatarInputInterface::EnableJump(bool enable) {
    // The second argument is the bit's new value, so enabling clears it. The set is shared with
    // the enable and disable messages and nothing is counted: the last call wins.
    fDisabledControls.SetBit(B_CONTROL_JUMP, !enable);
}

void voAvatarInputInterface::EnableForwardMovement(bool enable) {
    // Forward only; moving backward, turning and strafing have codes of their own and stay as they
    // were.
    fDisabledControls.SetBit(B_CONTROL_MOVE_FORWARD, !enable);
}

void voAvatarInputInterface::SetLadderMode() {
    // Installing the mount map also releases whatever the previous map held, so a walk does not
    // continue onto the ladder.
    IChangeInputMaps(std::make_unique<voLadderMountMap>());
    fCurrentCursor = kCursorUp;
}

void voAvatarInputInterface::ClearLadderMode() {
    // Leaves either ladder map for the basic one that suits the current camera.
    ISetBasicMode();
}
