// voFont::LoadFromFNTStream: a Windows FNT bitmap font resource.
//
// The resource is a fixed header (a few extended fields in version 3.0), a
// table of character widths and file offsets, a face name somewhere in the
// file, and for each character its bitmap stored column strip by column
// strip (8 pixels a byte, most significant bit leftmost, one byte per row).
// The font keeps the characters stacked one below the other in cells as
// wide as the widest character, rounded up to a byte.
//
// Everything the header claims is checked against the stream before it is
// used: a field cut short fails the load, every glyph's bytes must lie in
// the stream, and the bitmap's size stays within what a font may hold.
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voGImage/voFont.h"
#include "voGImage/voFontRender.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct FNTInfo {
    uint16_t version = 0;
    uint16_t points = 0;
    uint16_t ascent = 0;
    uint16_t pixHeight = 0;
    uint8_t firstChar = 0;
    uint8_t lastChar = 0;
    uint32_t device = 0;
    uint32_t face = 0;
};

struct CharEntry {
    uint16_t width = 0;
    uint32_t offset = 0; // 0: the character has no bitmap
};

constexpr uint16_t kVersion2 = 0x0200;
constexpr uint16_t kVersion3 = 0x0300;
constexpr uint32_t kMaxNameBytes = 256;

// Reads one field or throws: a resource cut short is refused whole.
struct Fields {
    crCheckedReader& r;
    uint8_t U8() {
        uint8_t v = 0;
        if (!r.Byte(&v))
            throw std::runtime_error("FNT header cut short");
        return v;
    }
    uint16_t U16() {
        uint16_t v = 0;
        if (!r.LE16(&v))
            throw std::runtime_error("FNT header cut short");
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        if (!r.LE32(&v))
            throw std::runtime_error("FNT header cut short");
        return v;
    }
    void Skip(uint32_t count) {
        if (r.Left() < count)
            throw std::runtime_error("FNT header cut short");
        for (uint32_t i = 0; i < count; ++i)
            U8();
    }
};

FNTInfo ReadHeader(Fields& in) {
    FNTInfo info;
    info.version = in.U16();
    in.U32();    // size
    in.Skip(60); // copyright
    in.U16();    // type
    info.points = in.U16();
    in.U16(); // vertRes
    in.U16(); // horzRes
    info.ascent = in.U16();
    in.U16();   // internalLeading
    in.U16();   // externalLeading
    in.Skip(3); // italic, underline, strikeout
    in.U16();   // weight
    in.U8();    // charSet
    in.U16();   // pixWidth
    info.pixHeight = in.U16();
    in.U8();  // pitchFamily
    in.U16(); // avgWidth
    in.U16(); // maxWidth
    info.firstChar = in.U8();
    info.lastChar = in.U8();
    in.U8();  // defaultChar
    in.U8();  // breakChar
    in.U16(); // widthBytes
    info.device = in.U32();
    info.face = in.U32();
    in.U32(); // bitsPointer
    in.U32(); // bitsOffset
    in.U8();  // reserved
    if (info.version == kVersion3) {
        in.U32();    // flags
        in.Skip(6);  // aSpace, bSpace, cSpace
        in.U32();    // colorPointer
        in.Skip(16); // reserved1
    }
    return info;
}

// The zero-ended text at offset, at most 256 bytes, never past the stream.
std::string ReadName(crStream* stream, uint32_t offset) {
    stream->SetPosition(offset);
    std::string text;
    crCheckedReader reader(stream);
    uint8_t c = 0;
    while (text.size() < kMaxNameBytes && reader.Byte(&c) && c != 0)
        text.push_back(static_cast<char>(c));
    return text;
}

} // namespace

bool voFont::LoadFromFNTStream(crStream* stream) {
    IClear(false);
    try {
        crCheckedReader reader(stream);
        Fields in{reader};
        const FNTInfo info = ReadHeader(in);

        // One entry per code and one for the character after the last.
        const int entries = int(info.lastChar) - int(info.firstChar) + 2;
        if (entries < 0)
            throw std::length_error("FNT character table with a negative size");
        const uint32_t entryBytes = info.version == kVersion2 ? 4 : 6;
        if (!reader.Fits(uint32_t(entries), entryBytes))
            throw std::runtime_error("FNT character table cut short");
        std::vector<CharEntry> table(static_cast<size_t>(entries));
        for (CharEntry& e : table) {
            e.width = in.U16();
            e.offset = info.version == kVersion2 ? in.U16() : in.U32();
        }

        if (info.face != 0)
            fFace = ST::string(ReadName(stream, info.face));
        if (info.device != 0)
            (void)ReadName(stream, info.device);

        fSize = static_cast<uint8_t>(info.points);
        fFlags = 0;
        uint32_t rawWidth = 0;
        uint64_t present = 0;
        // The bitmap's rows are as wide as its widest glyph. An entry without
        // a bitmap has no bytes in the file to bound its width, so it must
        // not widen them: its advance is kept through its kerning below.
        uint32_t widest = 0;
        for (const CharEntry& e : table) {
            widest = std::max<uint32_t>(widest, e.width);
            if (e.offset == 0)
                continue;
            rawWidth = std::max<uint32_t>(rawWidth, e.width);
            ++present;
        }
        const uint32_t rowBytes = (rawWidth + 7) / 8;
        const uint64_t height = uint64_t(info.pixHeight) * present;
        // The render state holds glyph sizes and advances in 16 bits, as the
        // reader checks: every entry's width, bitmap or not.
        if (!ISizesFit(uint64_t(rowBytes) * 8, height, 1) ||
            uint64_t(widest + 7) / 8 * 8 > uint64_t(voFontRender::kMaxRenderValue) ||
            info.pixHeight > 0x7FFF || info.ascent > 0x7FFF)
            throw std::length_error("FNT font too large");
        // Every glyph's bytes must be in the stream before the bitmap is
        // made, so the bitmap is bounded by what the file really holds.
        const uint32_t eof = stream->GetEOF();
        for (const CharEntry& e : table) {
            const uint64_t bytes = uint64_t((e.width + 7) / 8) * info.pixHeight;
            if (e.offset != 0 && uint64_t(e.offset) + bytes > eof)
                throw std::runtime_error("FNT glyph outside the file");
        }

        fWidth = rowBytes * 8;
        fHeight = static_cast<uint32_t>(height);
        fBPP = 1;
        fBMapData.assign(size_t(rowBytes) * fHeight, 0);
        fFirstChar = info.firstChar;

        uint32_t running = 0;
        fCharacters.reserve(table.size());
        for (const CharEntry& e : table) {
            voCharacter c;
            c.fBitmapOff = running;
            c.fHeight = e.offset != 0 ? info.pixHeight : 0;
            c.fBaseline = info.ascent;
            c.fLeftKern = 0.f;
            c.fRightKern = static_cast<float>(int64_t(e.width) - int64_t(fWidth));
            fCharacters.push_back(c);
            if (e.offset == 0)
                continue;
            stream->SetPosition(e.offset);
            const uint32_t strips = (e.width + 7u) / 8u;
            for (uint32_t s = 0; s < strips; ++s) {
                for (uint32_t y = 0; y < info.pixHeight; ++y)
                    fBMapData[running + size_t(y) * rowBytes + s] = stream->ReadByte();
            }
            running += uint32_t(info.pixHeight) * rowBytes;
        }
        ICalcFontAscent();
        return true;
    } catch (const std::exception& e) {
        std::printf("Exception caught in voFont::LoadFromFNTStream: %s\n", e.what());
    } catch (...) {
    }
    IClear(false);
    return false;
}
