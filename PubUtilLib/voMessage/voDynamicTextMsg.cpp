/*
 * Packs drawing commands into one bit word with shared parameter fields, and streams the result. A
 * method that writes shared fields first clears the commands that read them, so call order decides
 * which commands survive. Both writers go through one field writer, while the two readers each
 * spell out the same order and share only the text decoding. A change to the record therefore
 * touches the writer, both readers and the content bits together.
 */
#include "voMessage/voDynamicTextMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voStatusLog/voStatusLog.h"

// ---- commands ----

void voDynamicTextMsg::ClearToColor(const crColorRGBA& color) {
    fCmd |= kClear;
    // This field belongs to kClear alone, so no other command has to go and a fill or text colour
    // can travel in the same message.
    fClearColor = color;
}

void voDynamicTextMsg::Flush() {
    fCmd |= kFlush;
}

void voDynamicTextMsg::PurgeImage() {
    fCmd |= kPurgeImage;
}

void voDynamicTextMsg::SetTextColor(const crColorRGBA& color, bool blockRGB) {
    // Fills and frames read fColor too, so a pending rectangle is dropped: kFillRect (0x8)
    // followed by this call leaves 0x2, not 0xA.
    IClear(kColorCmds);
    fCmd |= kSetTextColor;
    fColor = color;
    fBlockRGB = blockRGB;
}

void voDynamicTextMsg::SetFont(const ST::string& face, int16_t size, bool isBold) {
    // Face, size and bold occupy fString, fX and fFlags, so every string and image command and any
    // justification is dropped. Text in the new font needs a second message, because a DrawString
    // after this call clears kSetFont in turn.
    IClear(kStringCmds | kPosCmds | kFlagCmds);
    fCmd |= kSetFont;
    fString = face;
    fX = size;
    fFlags = isBold ? 1 : 0;
}

void voDynamicTextMsg::SetLineSpacing(int16_t spacing) {
    fCmd |= kSetLineSpacing;
    fLineSpacing = spacing;
}

void voDynamicTextMsg::FillRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                const crColorRGBA& color) {
    // kRectCmds also covers clipped and wrapped text and clipped images, whose areas use the same
    // four fields; a plain string or image stays.
    IClear(kRectCmds | kColorCmds);
    fCmd |= kFillRect;
    fLeft = left;
    fTop = top;
    fRight = right;
    fBottom = bottom;
    fColor = color;
}

// The same rectangle and colour as a fill; both clear each other's bit.
void voDynamicTextMsg::FrameRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                 const crColorRGBA& color) {
    FillRect(left, top, right, bottom, color);
    // The swap must follow FillRect, which clears kFrameRect as one of kRectCmds: of these two
    // bits the word holds 0x8, then none, then 0x10.
    IClear(kFillRect);
    fCmd |= kFrameRect;
}

void voDynamicTextMsg::DrawString(int16_t x, int16_t y, const ST::string& text) {
    // kStringCmds includes kDrawString itself, so a message holds one string and a second call
    // replaces the first. A justification survives: SetJustify then DrawString gives 0x420.
    IClear(kStringCmds | kPosCmds);
    fCmd |= kDrawString;
    fX = x;
    fY = y;
    fString = text;
}

void voDynamicTextMsg::DrawClippedString(int16_t x, int16_t y, uint16_t clipLeft, uint16_t clipTop,
                                         uint16_t clipRight, uint16_t clipBottom,
                                         const ST::string& text) {
    IClear(kStringCmds | kPosCmds | kRectCmds);
    fCmd |= kDrawClippedString;
    fX = x;
    fY = y;
    fLeft = clipLeft;
    fTop = clipTop;
    fRight = clipRight;
    fBottom = clipBottom;
    fString = text;
}

void voDynamicTextMsg::DrawWrappedString(int16_t x, int16_t y, uint16_t wrapWidth,
                                         uint16_t wrapHeight, const ST::string& text) {
    IClear(kStringCmds | kPosCmds | kRectCmds);
    fCmd |= kDrawWrappedString;
    fX = x;
    fY = y;
    // The wrap size borrows the right and bottom fields; fLeft and fTop are not written for this
    // command.
    fRight = wrapWidth;
    fBottom = wrapHeight;
    fString = text;
}

// kPosCmds leaves out kDrawString, yet a plain string reads the same x and y
// as an image; an image placed after a string would move the string onto
// the image's position, so the image commands clear it as well.
void voDynamicTextMsg::DrawImage(int16_t x, int16_t y, const voKey& image, bool respectAlpha) {
    IClear(kPosCmds | kFlagCmds | kDrawString);
    fCmd |= kDrawImage;
    fX = x;
    fY = y;
    fImageKey = image;
    fFlags = respectAlpha ? 1 : 0;
}

void voDynamicTextMsg::DrawClippedImage(int16_t x, int16_t y, const voKey& image, uint16_t clipLeft,
                                        uint16_t clipTop, uint16_t clipRight, uint16_t clipBottom,
                                        bool respectAlpha) {
    IClear(kPosCmds | kFlagCmds | kRectCmds | kDrawString);
    fCmd |= kDrawClippedImage;
    fX = x;
    fY = y;
    fImageKey = image;
    fLeft = clipLeft;
    fTop = clipTop;
    fRight = clipRight;
    fBottom = clipBottom;
    fFlags = respectAlpha ? 1 : 0;
}

void voDynamicTextMsg::SetJustify(uint32_t justify) {
    IClear(kFlagCmds);
    fCmd |= kSetJustify;
    fFlags = justify;
}

// ---- records ----

bool voDynamicTextMsg::IReadString(crStream* stream) {
    // Commands and positions are already in the fields when the text proves undecodable, so the
    // message is made inert rather than left half read, and false stops the caller before the
    // image key.
    try {
        fString = stream->ReadSafeWString();
        return true;
    } catch (const ST::unicode_error& error) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("text: {}", error.what()));
        IMakeInert();
        return false;
    }
}

void voDynamicTextMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    stream->ReadLE16(&fCmd);
    stream->ReadLE16(&fX);
    stream->ReadLE16(&fY);
    stream->ReadLE16(&fLeft);
    stream->ReadLE16(&fTop);
    stream->ReadLE16(&fRight);
    stream->ReadLE16(&fBottom);
    fClearColor.Read(stream);
    fColor.Read(stream);
    if (!IReadString(stream))
        return;
    fImageKey = mgr->ReadKey(stream);
    stream->ReadLE32(&fFlags);
    fBlockRGB = stream->ReadBOOL();
    stream->ReadLE16(&fLineSpacing);
}

// Every field, in record order; the versioned record uses the same order.
void voDynamicTextMsg::IWriteFields(crStream* stream, crResMgr* mgr) {
    stream->WriteLE16(fCmd);
    // The casts keep the bit pattern: an x of -5 goes out as 0xFFFB and reads back into the
    // int16_t as -5.
    stream->WriteLE16(static_cast<uint16_t>(fX));
    stream->WriteLE16(static_cast<uint16_t>(fY));
    stream->WriteLE16(fLeft);
    stream->WriteLE16(fTop);
    stream->WriteLE16(fRight);
    stream->WriteLE16(fBottom);
    fClearColor.Write(stream);
    fColor.Write(stream);
    stream->WriteSafeWString(fString);
    mgr->WriteKey(stream, fImageKey);
    stream->WriteLE32(fFlags);
    stream->WriteBOOL(fBlockRGB);
    stream->WriteLE16(static_cast<uint16_t>(fLineSpacing));
}

void voDynamicTextMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    IWriteFields(stream, mgr);
}

void voDynamicTextMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    // Present fields follow one another without tags, so these tests must run in record order:
    // with only bits 0 and 9 set, the text comes straight after the command word.
    if (contents.IsBitSet(kDynTextMsgCmd))
        stream->ReadLE16(&fCmd);
    if (contents.IsBitSet(kDynTextMsgX))
        stream->ReadLE16(&fX);
    if (contents.IsBitSet(kDynTextMsgY))
        stream->ReadLE16(&fY);
    if (contents.IsBitSet(kDynTextMsgLeft))
        stream->ReadLE16(&fLeft);
    if (contents.IsBitSet(kDynTextMsgTop))
        stream->ReadLE16(&fTop);
    if (contents.IsBitSet(kDynTextMsgRight))
        stream->ReadLE16(&fRight);
    if (contents.IsBitSet(kDynTextMsgBottom))
        stream->ReadLE16(&fBottom);
    if (contents.IsBitSet(kDynTextMsgClearColor))
        fClearColor.Read(stream);
    if (contents.IsBitSet(kDynTextMsgColor))
        fColor.Read(stream);
    if (contents.IsBitSet(kDynTextMsgString) && !IReadString(stream))
        return;
    if (contents.IsBitSet(kDynTextMsgImageKey))
        fImageKey = mgr->ReadKey(stream);
    if (contents.IsBitSet(kDynTextMsgFlags))
        stream->ReadLE32(&fFlags);
    if (contents.IsBitSet(kDynTextMsgBlockRGB))
        fBlockRGB = stream->ReadBOOL();
    if (contents.IsBitSet(kDynTextMsgLineSpacing))
        stream->ReadLE16(&fLineSpacing);
}

void voDynamicTextMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    // Sets bits 0 to 13, one for each field that IWriteFields writes; a bit without its field, or
    // the reverse, would shift everything the reader takes after it.
    for (uint32_t bit = 0; bit < kDynTextMsgNumFields; ++bit)
        contents.SetBit(bit);
    contents.Write(stream);
    IWriteFields(stream, mgr);
}
