// voDynamicTextMsg: a batch of drawing commands for a dynamic text map, the
// bitmap that scripts and GUI controls paint at run time.
//
// One message carries several commands, each a bit of the command word, and
// the parameters they share. Because commands share fields (the string is
// also the font face, fX is also the font size, fFlags is the justification,
// the bold flag or the respect-alpha flag), the command methods clear every
// command that would read a field they overwrite before setting their own
// bit: the last method called wins and the fields always mean what the set
// bits say. The receiving map carries the bits out in its own fixed order,
// not in the order the methods were called.
//
// Rectangles and clip areas are inclusive: right and bottom are the last
// pixel drawn. The image key names a mipmap; the message holds only the key.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voDynamicTextMsg : public voMessage {
    VO_CREATABLE(voDynamicTextMsg, voMessage)
public:
    // Command bits, and the groups of commands that share a field.
    enum Commands : uint16_t {
        kClear = 0x1,
        kSetTextColor = 0x2,
        kSetFont = 0x4,
        kFillRect = 0x8,
        kFrameRect = 0x10,
        kDrawString = 0x20,
        kDrawClippedString = 0x40,
        kDrawWrappedString = 0x80,
        kFlush = 0x100,
        kDrawImage = 0x200,
        kSetJustify = 0x400,
        kDrawClippedImage = 0x800,
        kSetLineSpacing = 0x1000,
        kPurgeImage = 0x2000,

        kColorCmds = 0x1A,  // fColor
        kStringCmds = 0xE4, // fString
        kRectCmds = 0x8D8,  // fLeft, fTop, fRight, fBottom
        kPosCmds = 0xAC4,   // fX, fY (kDrawString is cleared by hand, see the .cpp)
        kFlagCmds = 0xE04,  // fFlags
    };

    // Content bits of the versioned record, one per field in record order.
    enum DynamicTextMsgFlags {
        kDynTextMsgCmd,
        kDynTextMsgX,
        kDynTextMsgY,
        kDynTextMsgLeft,
        kDynTextMsgTop,
        kDynTextMsgRight,
        kDynTextMsgBottom,
        kDynTextMsgClearColor,
        kDynTextMsgColor,
        kDynTextMsgString,
        kDynTextMsgImageKey,
        kDynTextMsgFlags,
        kDynTextMsgBlockRGB,
        kDynTextMsgLineSpacing,
        kDynTextMsgNumFields
    };

    voDynamicTextMsg() = default;

    // Commands. Each sets its bit and fields after clearing the commands
    // that share those fields; the other bits stay.
    void ClearToColor(const crColorRGBA& color);
    void Flush();
    void PurgeImage();
    void SetTextColor(const crColorRGBA& color, bool blockRGB = false);
    void SetFont(const ST::string& face, int16_t size, bool isBold = false);
    void SetLineSpacing(int16_t spacing);
    void FillRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                  const crColorRGBA& color);
    void FrameRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                   const crColorRGBA& color);
    void DrawString(int16_t x, int16_t y, const ST::string& text);
    void DrawClippedString(int16_t x, int16_t y, uint16_t clipLeft, uint16_t clipTop,
                           uint16_t clipRight, uint16_t clipBottom, const ST::string& text);
    void DrawWrappedString(int16_t x, int16_t y, uint16_t wrapWidth, uint16_t wrapHeight,
                           const ST::string& text);
    void DrawImage(int16_t x, int16_t y, const voKey& image, bool respectAlpha = false);
    void DrawClippedImage(int16_t x, int16_t y, const voKey& image, uint16_t clipLeft,
                          uint16_t clipTop, uint16_t clipRight, uint16_t clipBottom,
                          bool respectAlpha = false);
    void SetJustify(uint32_t justify);

    // What the receiving map reads.
    uint16_t GetCmd() const { return fCmd; }
    bool HasCmd(uint16_t cmd) const { return (fCmd & cmd) != 0; }
    int16_t GetX() const { return fX; }
    int16_t GetY() const { return fY; }
    uint16_t GetLeft() const { return fLeft; }
    uint16_t GetTop() const { return fTop; }
    uint16_t GetRight() const { return fRight; }
    uint16_t GetBottom() const { return fBottom; }
    const crColorRGBA& GetClearColor() const { return fClearColor; }
    const crColorRGBA& GetColor() const { return fColor; }
    const ST::string& GetString() const { return fString; }
    const voKey& GetImageKey() const { return fImageKey; }
    uint32_t GetFlags() const { return fFlags; }
    bool GetBlockRGB() const { return fBlockRGB; }
    int16_t GetLineSpacing() const { return fLineSpacing; }

    // Record: base record, u16 commands, i16 x, i16 y, u16 left, top, right,
    // bottom, clear colour, colour, wide safe string, image key, u32 flags,
    // block RGB as a 32-bit value, i16 line spacing.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Versioned: versioned base record, content bits, then the fields whose
    // bits are set, in the plain record's encodings. The others stay.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    void IClear(uint16_t cmds) { fCmd = static_cast<uint16_t>(fCmd & ~cmds); }
    void IWriteFields(crStream* stream, crResMgr* mgr);
    // Reads the wide text field; false (logged, the message made inert) for
    // UTF-16 that does not decode, such as a lone surrogate.
    bool IReadString(crStream* stream);

    uint16_t fCmd = 0;    // Commands bits
    int16_t fX = 0;       // string or image position; the font size for kSetFont
    int16_t fY = 0;       //
    uint16_t fLeft = 0;   // rectangle or clip area, inclusive
    uint16_t fTop = 0;    //
    uint16_t fRight = 0;  // also the wrap width
    uint16_t fBottom = 0; // also the wrap height
    crColorRGBA fClearColor;
    crColorRGBA fColor;  // text, fill or frame colour
    ST::string fString;  // text, or the font face for kSetFont
    voKey fImageKey;     // a mipmap
    uint32_t fFlags = 0; // justification, bold, or respect alpha
    bool fBlockRGB = false;
    int16_t fLineSpacing = 0;
};
