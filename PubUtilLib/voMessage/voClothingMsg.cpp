/*
 * Streams clothing commands in two forms, a full record and a versioned one that carries a bit
 * vector of the fields present. Both forms share the item and colour helpers, so a change to
 * either helper alters both layouts. The read helpers report a short stream by returning false,
 * and the calling reader then refuses the whole message through IRefuse. The broadcast message
 * adds nothing to its base record.
 */
#include "voMessage/voClothingMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voStatusLog/voStatusLog.h"

// ---- voClothingMsg ----

bool voClothingMsg::IReadItem(crStream* stream, crResMgr* mgr) {
    uint8_t hasItem = 0;
    if (!crCheckedReader(stream).Byte(&hasItem))
        return false;
    // The key reader stops at the end of the stream by itself; a key cut
    // short reads as null.
    fItemKey = hasItem ? mgr->ReadKey(stream) : voKey();
    return true;
}

void voClothingMsg::IWriteItem(crStream* stream, crResMgr* mgr) {
    // A null key is written as a single zero byte with no key after it, which IReadItem turns back
    // into a null key.
    stream->WriteBool(static_cast<bool>(fItemKey));
    if (fItemKey)
        mgr->WriteKey(stream, fItemKey);
}

bool voClothingMsg::IReadColor(crStream* stream) {
    crCheckedReader in(stream);
    // Read into a local first, so that a colour cut short after, say, green leaves fColor
    // untouched.
    crColorRGBA color;
    if (!in.Float(&color.r) || !in.Float(&color.g) || !in.Float(&color.b) || !in.Float(&color.a))
        return false;
    fColor = color;
    return true;
}

void voClothingMsg::IWriteColor(crStream* stream) {
    stream->WriteLEFloat(fColor.r);
    stream->WriteLEFloat(fColor.g);
    stream->WriteLEFloat(fColor.b);
    stream->WriteLEFloat(fColor.a);
}

// Logs the refusal under the message's class name and makes the message inert, since some fields
// may already hold new values.
void voClothingMsg::IRefuse() {
    voStatusLog::RefuseRecord(ClassName(), "record cut short");
    IMakeInert();
}

void voClothingMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    // The operands run left to right in record order and stop at the first failure, so reordering
    // them would change the layout.
    if (!in.LE32(&fCommands) || !IReadItem(stream, mgr) || !IReadColor(stream) ||
        !in.Byte(&fLayer) || !in.Byte(&fDelta) || !in.Float(&fWeight))
        IRefuse();
}

void voClothingMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(fCommands);
    IWriteItem(stream, mgr);
    IWriteColor(stream);
    stream->WriteByte(fLayer);
    stream->WriteByte(fDelta);
    stream->WriteLEFloat(fWeight);
}

void voClothingMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    crCheckedReader in(stream);
    // A clear bit skips its field, which keeps its current value: with only kClothingItemKey set,
    // just the has-item byte and any key are read.
    if ((contents.IsBitSet(kClothingCommands) && !in.LE32(&fCommands)) ||
        (contents.IsBitSet(kClothingItemKey) && !IReadItem(stream, mgr)) ||
        (contents.IsBitSet(kClothingColor) && !IReadColor(stream)))
        IRefuse();
}

void voClothingMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    // All three bits are set whatever the values, so a null item or the default white tint also
    // overwrites what the receiver holds.
    contents.SetBit(kClothingCommands);
    contents.SetBit(kClothingItemKey);
    contents.SetBit(kClothingColor);
    contents.Write(stream);
    stream->WriteLE32(fCommands);
    IWriteItem(stream, mgr);
    IWriteColor(stream);
}

// ---- voClothingUpdateBCMsg ----

voClothingUpdateBCMsg::voClothingUpdateBCMsg() {
    SetBCastFlag(kBCastByExactType);
}

void voClothingUpdateBCMsg::Read(crStream* stream, crResMgr* mgr) {
    IMsgRead(stream, mgr);
}

void voClothingUpdateBCMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
}
