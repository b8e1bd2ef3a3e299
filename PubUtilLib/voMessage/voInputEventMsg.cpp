/*
 * Reads and writes input messages in layers: the input-event part goes first through shared
 * helpers, and a subclass puts its own fields behind it. The read helpers return a bool, which the
 * void virtual functions cannot, so that a subclass can stop on a refused record. The control
 * event adds a second content bit vector in its versioned form. The avatar input state stands
 * apart, building directly on the base message without an event code.
 */
#include "voMessage/voInputEventMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"

#include <algorithm>
#include <iterator>

// ---- voInputEventMsg ----

bool voInputEventMsg::IInputRead(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return false;
    stream->ReadLE32(&fEvent);
    return true;
}

void voInputEventMsg::IInputWrite(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fEvent));
}

bool voInputEventMsg::IInputReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return false;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return false;
    // A clear bit is not a failure: fEvent keeps its value, -1 in a fresh message, and the caller
    // goes on to its own fields.
    if (contents.IsBitSet(kInputEventMsgEvent))
        stream->ReadLE32(&fEvent);
    return true;
}

void voInputEventMsg::IInputWriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    contents.SetBit(kInputEventMsgEvent);
    contents.Write(stream);
    stream->WriteLE32(static_cast<uint32_t>(fEvent));
}

void voInputEventMsg::Read(crStream* stream, crResMgr* mgr) {
    // The result can be dropped because no field follows the event in this class's record.
    IInputRead(stream, mgr);
}

void voInputEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IInputWrite(stream, mgr);
}

void voInputEventMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    IInputReadVersion(stream, mgr);
}

void voInputEventMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IInputWriteVersion(stream, mgr);
}

// ---- voControlEventMsg ----

// Every field is present in the plain record.
void voControlEventMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IInputRead(stream, mgr))
        return;
    crBitVector contents;
    // The plain record holds no content bits, so this vector is made up locally and must have bits
    // 0 to 4 all set for IReadFields to take every field.
    contents.Set(kControlEventMsgCmd);
    IReadFields(stream, contents);
}

void voControlEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IInputWrite(stream, mgr);
    IWriteFields(stream);
}

void voControlEventMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IInputReadVersion(stream, mgr))
        return;
    crBitVector contents;
    // This is the second vector on the stream; the first, read by IInputReadVersion, speaks only
    // for the event code.
    if (!IReadBitVector(stream, contents))
        return;
    IReadFields(stream, contents);
}

void voControlEventMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IInputWriteVersion(stream, mgr);
    crBitVector contents;
    contents.Set(kControlEventMsgCmd);
    // All five fields have to be marked, since IWriteFields writes them unconditionally.
    contents.Write(stream);
    IWriteFields(stream);
}

// Serves both record forms, with the vector saying which fields are there. The order must match
// IWriteFields and is not that of the declarations: the percentage comes before the point, and the
// command string is last.
void voControlEventMsg::IReadFields(crStream* stream, const crBitVector& contents) {
    if (contents.IsBitSet(kControlEventMsgCode))
        stream->ReadLE32(&fControlCode);
    if (contents.IsBitSet(kControlEventMsgActivated))
        fControlActivated = stream->ReadBOOL();
    if (contents.IsBitSet(kControlEventMsgPct))
        fControlPct = stream->ReadLEFloat();
    if (contents.IsBitSet(kControlEventMsgTurnToPt))
        fTurnToPt.Read(stream);
    if (contents.IsBitSet(kControlEventMsgCmd))
        voMsgStringHelper::Peek(fCmd, stream);
}

void voControlEventMsg::IWriteFields(crStream* stream) const {
    stream->WriteLE32(static_cast<uint32_t>(fControlCode));
    stream->WriteBOOL(fControlActivated);
    stream->WriteLEFloat(fControlPct);
    fTurnToPt.Write(stream);
    voMsgStringHelper::Poke(fCmd, stream);
}

// ---- key state, key and debug key events ----

void voKeyStateFields::IKeyStateRead(crStream* stream) {
    // Nothing here can report a refusal, so the callers test IInputRead first. The code and the
    // four bools take 20 bytes.
    stream->ReadLE32(&fKeyCode);
    fKeyDown = stream->ReadBOOL();
    fCapsLockKeyDown = stream->ReadBOOL();
    fShiftKeyDown = stream->ReadBOOL();
    fCtrlKeyDown = stream->ReadBOOL();
}

void voKeyStateFields::IKeyStateWrite(crStream* stream) const {
    stream->WriteLE32(static_cast<uint32_t>(fKeyCode));
    stream->WriteBOOL(fKeyDown);
    stream->WriteBOOL(fCapsLockKeyDown);
    stream->WriteBOOL(fShiftKeyDown);
    stream->WriteBOOL(fCtrlKeyDown);
}

void voKeyEventMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IInputRead(stream, mgr))
        return;
    IKeyStateRead(stream);
    // The repeat flag stays outside the shared key state because the debug key event's record ends
    // after ctrl.
    fRepeat = stream->ReadBOOL();
}

void voKeyEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IInputWrite(stream, mgr);
    IKeyStateWrite(stream);
    stream->WriteBOOL(fRepeat);
}

void voDebugKeyEventMsg::Read(crStream* stream, crResMgr* mgr) {
    if (IInputRead(stream, mgr))
        IKeyStateRead(stream);
}

void voDebugKeyEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IInputWrite(stream, mgr);
    IKeyStateWrite(stream);
}

// ---- raw pointer messages ----

void voIMouseXEventMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IInputRead(stream, mgr))
        return;
    fX = stream->ReadLEFloat();
    stream->ReadLE32(&fWx);
}

void voIMouseXEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IInputWrite(stream, mgr);
    stream->WriteLEFloat(fX);
    stream->WriteLE32(static_cast<uint32_t>(fWx));
}

void voIMouseYEventMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IInputRead(stream, mgr))
        return;
    fY = stream->ReadLEFloat();
    stream->ReadLE32(&fWy);
}

void voIMouseYEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IInputWrite(stream, mgr);
    stream->WriteLEFloat(fY);
    stream->WriteLE32(static_cast<uint32_t>(fWy));
}

void voIMouseBEventMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IInputRead(stream, mgr))
        return;
    stream->ReadLE16(&fButton);
}

void voIMouseBEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IInputWrite(stream, mgr);
    // The cast keeps all sixteen flag bits, so a negative value such as -32768 travels as 0x8000
    // and reads back unchanged.
    stream->WriteLE16(static_cast<uint16_t>(fButton));
}

// ---- voMouseEventMsg ----

void voMouseEventMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IInputRead(stream, mgr))
        return;
    fXPos = stream->ReadLEFloat();
    fYPos = stream->ReadLEFloat();
    fDX = stream->ReadLEFloat();
    fDY = stream->ReadLEFloat();
    // The two-byte buttons start 16 bytes into this part and the wheel 18, so swapping these two
    // reads would garble both.
    stream->ReadLE16(&fButton);
    fWheelDelta = stream->ReadLEFloat();
}

void voMouseEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IInputWrite(stream, mgr);
    stream->WriteLEFloat(fXPos);
    stream->WriteLEFloat(fYPos);
    stream->WriteLEFloat(fDX);
    stream->WriteLEFloat(fDY);
    stream->WriteLE16(static_cast<uint16_t>(fButton));
    stream->WriteLEFloat(fWheelDelta);
}

// ---- voAvatarInputStateMsg ----

bool voAvatarInputStateMsg::IsCodeInMap(int32_t code) {
    // Searches the entries in turn and tells only whether the code is there, not which bit it has.
    // The bit is the entry's index: forward is entry 0 and jump entry 7, so both held together
    // make a state of 0x81.
    return std::find(std::begin(fCodeMap), std::end(fCodeMap), code) != std::end(fCodeMap);
}

void voAvatarInputStateMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fState = stream->ReadLE16();
}

void voAvatarInputStateMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    // Only the bits travel, so sender and receiver must agree on the order of fCodeMap.
    stream->WriteLE16(fState);
}

void voAvatarInputStateMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    // Without the bit, fState keeps its value, 0 in a fresh message.
    if (contents.IsBitSet(kAvatarInputStateMsgState))
        fState = stream->ReadLE16();
}

void voAvatarInputStateMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    contents.SetBit(kAvatarInputStateMsgState);
    contents.Write(stream);
    stream->WriteLE16(fState);
}
