// voFont::LoadFromBDF: a Glyph Bitmap Distribution Format (BDF) font.
//
// The text file is read twice. The first pass measures the font (widest
// glyph, total glyph height, glyph count, highest code); the second runs a
// small state machine of section parsers, one object per state, each taking
// one line's keyword and giving the parser for the next line.
//
// Outside data: a number a keyword needs must be there, sizes are bounded
// (the bitmap by what a font may hold and by the rows the file can carry,
// one line per glyph row), every glyph must lie inside the bitmap, and rows
// are written only inside their glyph.
#include "CoreLib/crAscii.h"
#include "CoreLib/voFileName.h"
#include "voGImage/voBDFConvertCallback.h"
#include "voGImage/voFont.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr size_t kLineBytes = 512;

// One failure of the import; caught by LoadFromBDF.
[[noreturn]] void Fail(const char* why) {
    throw std::runtime_error(why);
}

// A cursor over the current line.
class voLineParser {
public:
    explicit voLineParser(char* line) : fLine(line) {}

    // The next token, or null at the end of the line.
    const char* NextToken() {
        if (fRestore) {
            fLine[fCursor] = fRestore;
            fRestore = 0;
        }
        while (fLine[fCursor] && std::isspace(static_cast<unsigned char>(fLine[fCursor])))
            ++fCursor;
        if (!fLine[fCursor])
            return nullptr;
        const size_t start = fCursor;
        while (fLine[fCursor] && !std::isspace(static_cast<unsigned char>(fLine[fCursor])))
            ++fCursor;
        if (fLine[fCursor]) {
            fRestore = fLine[fCursor];
            fLine[fCursor] = 0;
        }
        return fLine + start;
    }
    // The next token as a signed decimal number (0 for text that is none);
    // a missing token fails the import.
    int GetInt() {
        const char* token = NextToken();
        if (!token)
            Fail("BDF line lacks a number");
        return std::atoi(token);
    }
    // The rest of the line after the cursor.
    const char* Rest() {
        if (fRestore) {
            fLine[fCursor] = fRestore;
            fRestore = 0;
        }
        return fLine + fCursor;
    }

private:
    char* fLine;
    size_t fCursor = 0;
    char fRestore = 0;
};

} // namespace

// The parsers fill the font being imported field by field.
class voBDFFontAccess {
public:
    static ST::string& Face(voFont* f) { return f->fFace; }
    static uint8_t& Size(voFont* f) { return f->fSize; }
    static uint32_t& Flags(voFont* f) { return f->fFlags; }
    static uint32_t& Width(voFont* f) { return f->fWidth; }
    static uint32_t& Height(voFont* f) { return f->fHeight; }
    static uint8_t& BPP(voFont* f) { return f->fBPP; }
    static std::vector<uint8_t>& Bitmap(voFont* f) { return f->fBMapData; }
    static uint16_t& FirstChar(voFont* f) { return f->fFirstChar; }
    static std::vector<voFont::voCharacter>& Chars(voFont* f) { return f->fCharacters; }
    static uint32_t& MaxCharHeight(voFont* f) { return f->fMaxCharHeight; }
    static uint8_t* FreeCharData(voFont* f, uint32_t& offset) {
        return f->IGetFreeCharData(offset);
    }
    static bool SizesFit(uint64_t w, uint64_t h, uint64_t bpp) {
        return voFont::ISizesFit(w, h, bpp);
    }

    // A new zeroed bitmap for the font's sizes, which must fit.
    static void MakeBitmap(voFont* f) {
        if (!SizesFit(f->fWidth, f->fHeight, f->fBPP))
            Fail("BDF font too large");
        f->fBMapData.assign(size_t(uint64_t(f->fBPP) * f->fHeight * f->fWidth / 8), 0);
    }
};
using A = voBDFFontAccess;

// The section parsers, one per state. Each gives the parser of the next
// line: itself, a new one (the caller destroys the old), or null to end.
class voBDFSectParser {
public:
    voBDFSectParser(voFont* font, voBDFConvertCallback* callback)
        : fFont(font), fCallback(callback) {}
    virtual ~voBDFSectParser() = default;
    virtual voBDFSectParser* ParseKeyword(const char* keyword, voLineParser& line) = 0;

protected:
    voFont* fFont;
    voBDFConvertCallback* fCallback;
};

// ---- First pass ----

class voBDFCheckDimsParser : public voBDFSectParser {
public:
    using voBDFSectParser::voBDFSectParser;

    voBDFSectParser* ParseKeyword(const char* keyword, voLineParser& line) override {
        if (!strcmp(keyword, "ENDFONT"))
            return nullptr;
        if (!strcmp(keyword, "ENCODING")) {
            const int n = line.GetInt();
            fSkipNext = n == -1;
            if (!fSkipNext && n > int(fMaxChar))
                fMaxChar = static_cast<uint16_t>(std::min(n, 0xFFFF));
        } else if (!strcmp(keyword, "BBX") && !fSkipNext) {
            const int w = line.GetInt();
            const int h = line.GetInt();
            if (w < 0 || h < 0)
                Fail("BDF glyph with a negative size");
            fMaxWidth = std::max<uint32_t>(fMaxWidth, uint32_t(w));
            fMaxHeight = std::max<uint32_t>(fMaxHeight, uint32_t(h));
            ++fNumChars;
            fTotalHeight += uint32_t(h);
        }
        return this;
    }

    bool fSkipNext = false;
    uint32_t fMaxWidth = 0;
    uint32_t fMaxHeight = 0;
    uint32_t fNumChars = 0;
    uint64_t fTotalHeight = 0;
    uint16_t fMaxChar = 0;
};

// ---- Second pass ----

class voBDFCharsParser : public voBDFSectParser {
public:
    using voBDFSectParser::voBDFSectParser;
    voBDFSectParser* ParseKeyword(const char* keyword, voLineParser& line) override;

private:
    void IForget() {
        fCharacter = -1;
        fBitmap = nullptr;
        fWhichChar = 0;
    }

    uint16_t fWhichChar = 0;
    uint16_t fRowsLeft = 0;
    int64_t fCharacter = -1;    // index of the character being filled, -1: none
    uint8_t* fBitmap = nullptr; // write position in the font's bitmap
    bool fDoingData = false;
    uint32_t fBytesWide = 0;
    uint32_t fBMapStride = 0;
};

class voBDFLookForEndCharParser : public voBDFSectParser {
public:
    using voBDFSectParser::voBDFSectParser;
    voBDFSectParser* ParseKeyword(const char* keyword, voLineParser&) override {
        if (!strcmp(keyword, "ENDCHAR"))
            return new voBDFCharsParser(fFont, fCallback);
        return this;
    }
};

class voBDFLookForCharParser : public voBDFSectParser {
public:
    using voBDFSectParser::voBDFSectParser;
    voBDFSectParser* ParseKeyword(const char* keyword, voLineParser&) override {
        if (!strcmp(keyword, "CHARS"))
            return new voBDFCharsParser(fFont, fCallback);
        return this;
    }
};

class voBDFPropertiesParser : public voBDFSectParser {
public:
    using voBDFSectParser::voBDFSectParser;
    voBDFSectParser* ParseKeyword(const char* keyword, voLineParser& line) override {
        if (!strcmp(keyword, "FACE_NAME"))
            A::Face(fFont) = ST::string(IValue(line));
        else if (!strcmp(keyword, "WEIGHT_NAME") && crAscii::EqualFolded(IValue(line), "Bold"))
            A::Flags(fFont) |= voFont::kFlagBold;
        else if (!strcmp(keyword, "ENDPROPERTIES"))
            return new voBDFLookForCharParser(fFont, fCallback);
        return this;
    }

private:
    // Past white space and double quotes, up to the next double quote.
    static std::string IValue(voLineParser& line) {
        const char* p = line.Rest();
        while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == '"'))
            ++p;
        const char* end = p;
        while (*end && *end != '"' && *end != '\n' && *end != '\r')
            ++end;
        return std::string(p, end);
    }
};

class voBDFHeaderParser : public voBDFSectParser {
public:
    using voBDFSectParser::voBDFSectParser;
    voBDFSectParser* ParseKeyword(const char* keyword, voLineParser& line) override {
        if (!strcmp(keyword, "STARTFONT")) {
            const char* version = line.NextToken();
            if (!version)
                Fail("BDF version missing");
            if (std::strtod(version, nullptr) < 2.1)
                Fail("BDF version below 2.1");
            A::FirstChar(fFont) = 0;
            A::MaxCharHeight(fFont) = 0;
        } else if (!strcmp(keyword, "FONT")) {
            IFullName(line.Rest());
        } else if (!strcmp(keyword, "COMMENT") || !strcmp(keyword, "CONTENTVERSION") ||
                   !strcmp(keyword, "METRICSSET")) {
        } else if (!strcmp(keyword, "SIZE")) {
            A::Size(fFont) = static_cast<uint8_t>(line.GetInt());
            (void)line.GetInt();
        } else if (!strcmp(keyword, "FONTBOUNDINGBOX")) {
            const int w = line.GetInt();
            const int h = line.GetInt();
            const uint64_t width = std::max<int64_t>(w, A::Width(fFont));
            A::Width(fFont) = static_cast<uint32_t>(std::min<uint64_t>((width + 7) / 8 * 8, ~0u));
            A::MakeBitmap(fFont);
            A::MaxCharHeight(fFont) = static_cast<uint32_t>(h);
        } else if (!strcmp(keyword, "STARTPROPERTIES")) {
            return new voBDFPropertiesParser(fFont, fCallback);
        } else if (!strcmp(keyword, "CHARS")) {
            if (A::Bitmap(fFont).empty()) {
                A::Width(fFont) = (A::Width(fFont) + 7) / 8 * 8;
                A::MakeBitmap(fFont);
            }
            return new voBDFCharsParser(fFont, fCallback);
        } else {
            Fail("unknown keyword in the BDF header");
        }
        return this;
    }

private:
    // "-Foundry-Family-Bold-R-...": the second token is the face, a third
    // "Bold" the bold flag.
    void IFullName(const char* name) {
        std::string tokens[3];
        int count = 0;
        const char* p = name;
        while (*p && count < 3) {
            while (*p && (*p == '-' || std::isspace(static_cast<unsigned char>(*p))))
                ++p;
            const char* start = p;
            while (*p && *p != '-' && !std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            if (p > start)
                tokens[count++] = std::string(start, p);
        }
        A::Face(fFont) = ST::string(count == 0   ? std::string()
                                    : count == 1 ? tokens[0]
                                                 : tokens[1]);
        if (count >= 3 && crAscii::EqualFolded(tokens[2], "Bold"))
            A::Flags(fFont) |= voFont::kFlagBold;
    }
};

namespace {

// A byte that is no hexadecimal digit reads as 0.
int HexDigit(char c) {
    return std::max(crAscii::HexDigit(c), 0);
}

} // namespace

voBDFSectParser* voBDFCharsParser::ParseKeyword(const char* keyword, voLineParser& line) {
    auto& chars = A::Chars(fFont);
    if (!strcmp(keyword, "ENDFONT"))
        return nullptr;
    if (!strcmp(keyword, "ENDCHAR")) {
        fDoingData = false;
        IForget();
        if (fCallback)
            fCallback->CharDone();
        return this;
    }
    if (fDoingData) {
        if (fRowsLeft == 0)
            Fail("BDF glyph with more rows than its BBX");
        uint8_t* row = fBitmap;
        for (uint32_t i = 0; i < fBytesWide && keyword[0]; ++i) {
            const int high = HexDigit(keyword[0]);
            const int low = keyword[1] ? HexDigit(keyword[1]) : 0;
            *fBitmap++ = static_cast<uint8_t>(high << 4 | low);
            if (!keyword[1])
                break;
            keyword += 2;
        }
        --fRowsLeft;
        fBitmap = row + fBMapStride;
        return this;
    }
    if (!strcmp(keyword, "STARTCHAR")) {
        IForget();
        return this;
    }
    if (!strcmp(keyword, "ENCODING")) {
        const int n = line.GetInt();
        if (n == -1)
            return new voBDFLookForEndCharParser(fFont, fCallback);
        fWhichChar = static_cast<uint16_t>(n & 0xFF);
        if (chars.size() < size_t(fWhichChar) + 1)
            chars.resize(size_t(fWhichChar) + 1);
        fCharacter = fWhichChar;
        return this;
    }
    if (!strcmp(keyword, "SWIDTH") || !strcmp(keyword, "SWIDTH1") || !strcmp(keyword, "DWIDTH1") ||
        !strcmp(keyword, "ATTRIBUTES"))
        return this;
    if (!strcmp(keyword, "DWIDTH")) {
        const int dx = line.GetInt();
        if (fCharacter < 0)
            Fail("BDF DWIDTH before ENCODING");
        voFont::voCharacter& c = chars[size_t(fCharacter)];
        c.fLeftKern = 0.f;
        c.fRightKern = static_cast<float>(int64_t(dx) - int64_t(A::Width(fFont)));
        return this;
    }
    if (!strcmp(keyword, "BBX")) {
        const int w = line.GetInt();
        const int h = line.GetInt();
        const int x = line.GetInt();
        const int y = line.GetInt();
        if (fCharacter < 0)
            Fail("BDF BBX before ENCODING");
        if (w < 0 || h < 0)
            Fail("BDF glyph with a negative size");
        voFont::voCharacter& c = chars[size_t(fCharacter)];
        uint8_t* at = A::FreeCharData(fFont, c.fBitmapOff);
        if (!at)
            Fail("no room left in the BDF bitmap");
        fBMapStride = A::Width(fFont) / 8;
        // A glyph that would reach past the bitmap ends the import with the
        // characters read so far.
        const uint64_t end = uint64_t(c.fBitmapOff) + uint64_t(h) * fBMapStride;
        if (end > A::Bitmap(fFont).size())
            return nullptr;
        fBytesWide = (uint32_t(w) + 7) / 8;
        if (fBytesWide > fBMapStride)
            Fail("BDF glyph wider than the bitmap");
        c.fBaseline = h + y;
        c.fLeftKern = static_cast<float>(x);
        c.fHeight = static_cast<uint16_t>(h);
        fRowsLeft = static_cast<uint16_t>(h);
        fBitmap = at;
        return this;
    }
    if (!strcmp(keyword, "BITMAP")) {
        if (!fBitmap)
            Fail("BDF BITMAP without BBX");
        fDoingData = true;
        return this;
    }
    Fail("unknown keyword among the BDF characters");
}

// ---- The import ----

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Runs the parsers over every line of the file from its start until one
// gives none or the file ends. A line longer than the buffer goes on as the
// next line.
void RunParser(std::FILE* file, std::unique_ptr<voBDFSectParser> parser) {
    char buffer[kLineBytes];
    std::rewind(file);
    while (parser && std::fgets(buffer, sizeof(buffer), file)) {
        voLineParser line(buffer);
        const char* keyword = line.NextToken();
        if (!keyword)
            continue;
        voBDFSectParser* next = parser->ParseKeyword(keyword, line);
        if (next != parser.get())
            parser.reset(next);
    }
}

} // namespace

bool voFont::LoadFromBDF(const voFileName& path, voBDFConvertCallback* callback) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.AsString().c_str(), "rt"));
    if (!file)
        return false;
    IClear(false);
    try {
        // First pass: measure.
        voBDFCheckDimsParser dims(this, callback);
        {
            char buffer[kLineBytes];
            uint64_t lines = 0;
            bool measuring = true;
            while (std::fgets(buffer, sizeof(buffer), file.get())) {
                ++lines;
                if (!measuring)
                    continue;
                voLineParser line(buffer);
                if (const char* keyword = line.NextToken())
                    measuring = dims.ParseKeyword(keyword, line) != nullptr;
            }
            // Each glyph row is a line of its own: a file cannot hold more.
            if (dims.fTotalHeight > lines)
                Fail("BDF glyphs taller than the file");
        }
        fWidth = dims.fMaxWidth;
        fBPP = 1;
        fHeight = static_cast<uint32_t>(dims.fTotalHeight);
        if (!ISizesFit((uint64_t(fWidth) + 7) / 8 * 8, fHeight, fBPP))
            Fail("BDF font too large");
        fCharacters.clear();
        fCharacters.reserve(size_t(dims.fMaxChar) + 1);
        if (callback)
            callback->NumChars(static_cast<uint16_t>(dims.fNumChars));

        // Second pass: the sections.
        RunParser(file.get(), std::make_unique<voBDFHeaderParser>(this, callback));
        file.reset();
        ICalcFontAscent();
        return true;
    } catch (const std::exception& e) {
        std::printf("Exception caught in voFont::LoadFromBDF: %s\n", e.what());
    } catch (...) {
    }
    IClear(false);
    return false;
}
