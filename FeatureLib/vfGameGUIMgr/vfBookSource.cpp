#include "vfGameGUIMgr/vfBookSource.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/voFileName.h"
#include "crResMgr.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voCreatableIndex.h"
#include "voNetApp.h"
#include "voResMgr/voKeyFinder.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

enum class Tag { kP, kImg, kPb, kFont, kMargin, kCover, kBook, kDecal, kMovie, kEditable, kA };

struct TagName {
    std::string_view name;
    Tag tag;
};

constexpr TagName kTagNames[] = {
    {"p", Tag::kP},           {"img", Tag::kImg},
    {"pb", Tag::kPb},         {"font", Tag::kFont},
    {"margin", Tag::kMargin}, {"cover", Tag::kCover},
    {"book", Tag::kBook},     {"decal", Tag::kDecal},
    {"movie", Tag::kMovie},   {"editable", Tag::kEditable},
    {"a", Tag::kA},
};

// The tag starting at the "<" at pos, with the position just after its name.
// A name must be followed by ">" or a space inside the source.
bool MatchTag(const char* pos, const char* end, Tag& tag, const char*& afterName) {
    const size_t left = static_cast<size_t>(end - pos) - 1;
    for (const TagName& t : kTagNames) {
        if (left <= t.name.size())
            continue;
        if (!crAscii::EqualFolded(std::string_view(pos + 1, t.name.size()), t.name))
            continue;
        const char next = pos[1 + t.name.size()];
        if (next != '>' && next != ' ')
            continue;
        tag = t.tag;
        afterName = pos + 1 + t.name.size();
        return true;
    }
    return false;
}

// Pieces of the source are cut at ASCII characters only, so they are as
// valid as the source itself; checking again could only throw.
ST::string Slice(const char* from, const char* to) {
    return ST::string(from, static_cast<size_t>(to - from), ST::assume_valid);
}

bool Is(const ST::string& value, std::string_view word) {
    return crAscii::EqualFolded(value.view(), word);
}

uint32_t ToUInt(const std::string& s) {
    return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 0));
}
int32_t ToInt(const std::string& s) {
    return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 0));
}
float ToFloat(const std::string& s) {
    return std::strtof(s.c_str(), nullptr);
}
uint32_t ToHex(const std::string& s) {
    return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
}

// rrggbb with alpha 1 ("0x" accepted, "#" reads as 0).
crColorRGBA HexColor(const std::string& s) {
    crColorRGBA color;
    color.FromARGB32(ToHex(s) | 0xFF000000u);
    return color;
}

// A check-box colour: rrggbb with alpha 1, or aarrggbb when long enough.
crColorRGBA CheckColor(const std::string& s) {
    uint32_t v = ToHex(s);
    if (s.size() < 7)
        v |= 0xFF000000u;
    crColorRGBA color;
    color.FromARGB32(v);
    return color;
}

// Splits at the first comma; rest is set only when text follows the comma.
bool SplitComma(const std::string& s, std::string& head, std::string& rest) {
    const size_t comma = s.find(',');
    head = s.substr(0, comma);
    if (comma == std::string::npos || comma + 1 >= s.size()) {
        rest.clear();
        return false;
    }
    rest = s.substr(comma + 1);
    return true;
}

} // namespace

void vfBookSource::IFreeSource() {
    fHTMLSource.clear();
    fCoverDecals.clear();
}

uint8_t vfBookSource::IFindLastAlignment() const {
    for (auto it = fHTMLSource.rbegin(); it != fHTMLSource.rend(); ++it) {
        if ((*it)->fType == vfEsHTMLChunk::kParagraph && (*it)->fFlags != 0)
            return static_cast<uint8_t>((*it)->fFlags);
    }
    return vfEsHTMLChunk::kLeft;
}

// Options are name=value pairs separated by spaces and ended by ">". A value
// in double quotes runs to the closing quote or to ">", whichever comes
// first. False at the end of the tag (cursor past its ">"), at the end of the
// source, or where the option is malformed (cursor left on the character
// that broke it, so the rest reads as text).
bool vfBookSource::IGetNextOption(const char*& cursor, const char* end, ST::string& name,
                                  ST::string& value) {
    while (cursor < end && *cursor == ' ')
        ++cursor;
    if (cursor >= end)
        return false;
    if (*cursor == '>') {
        ++cursor;
        return false;
    }
    const char* nameStart = cursor;
    while (cursor < end && *cursor != ' ' && *cursor != '=' && *cursor != '>')
        ++cursor;
    if (cursor >= end || *cursor != '=')
        return false;
    const char* nameEnd = cursor;
    ++cursor;
    while (cursor < end && *cursor == ' ')
        ++cursor;
    if (cursor >= end || *cursor == '>')
        return false;
    const char* valueStart;
    const char* valueEnd;
    if (*cursor == '"') {
        valueStart = ++cursor;
        while (cursor < end && *cursor != '"' && *cursor != '>')
            ++cursor;
        valueEnd = cursor;
        if (cursor < end && *cursor == '"')
            ++cursor;
    } else {
        valueStart = cursor;
        while (cursor < end && *cursor != ' ' && *cursor != '>')
            ++cursor;
        valueEnd = cursor;
    }
    name = Slice(nameStart, nameEnd);
    value = Slice(valueStart, valueEnd);
    return true;
}

voKey vfBookSource::IGetMipmapKey(const ST::string& name, const voLocation& loc) const {
    if (fMipmapLookup)
        return fMipmapLookup(name, loc);
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr || name.empty())
        return {};
    if (voKey key = mgr->FindKey(voUoid(loc, voMipmapIDX, name)))
        return key;
    const voLocation images = voKeyFinder::Instance().FindLocation("GUI", "BkBookImages");
    if (images != voLocation::kInvalidLoc) {
        if (voKey key = mgr->FindKey(voUoid(images, voMipmapIDX, name)))
            return key;
    }
    // A network client also finds images kept in the current age's own
    // pages; there the name need only be part of the image's name.
    if (voNetClientApp::GetInstance()) {
        const voAgeLoader* loader = voAgeLoader::GetInstance();
        const ST::string age = loader ? loader->GetCurrAgeDesc().GetAgeName() : ST::string();
        if (!age.empty())
            return voKeyFinder::Instance().StupidSearch(age, ST::string(), voMipmapIDX, name, true);
    }
    return {};
}

// ---- Compilation ----

// One compilation of a source: the scan position, the paragraph being
// gathered, the link in force and the book size read so far. Each tag is
// compiled by one step below; the tag's options are read from the cursor,
// which then stands after the tag.
class vfBookSource::ICompiler {
public:
    using Chunk = vfEsHTMLChunk;

    ICompiler(vfBookSource& book, const ST::string& source, const voLocation& hintLoc)
        : fBook(book), fBegin(source.c_str()), fEnd(fBegin + source.size()), fTextStart(fBegin),
          fHintLoc(hintLoc), fCurrent(std::make_unique<Chunk>(Chunk::kParagraph)) {}

    // Scans the source: text between tags becomes paragraphs, each tag its
    // chunks and settings.
    void Run() {
        const char* pos = fBegin;
        while (pos < fEnd) {
            Tag tag;
            if (*pos != '<' || !MatchTag(pos, fEnd, tag, fCursor)) {
                ++pos;
                continue;
            }
            IStartTag(pos);
            ICompileTag(tag);
            pos = fCursor;
            fTextStart = fCursor;
        }
        if (fEnd > fTextStart) {
            fCurrent->fText = Slice(fTextStart, fEnd);
            fBook.fHTMLSource.push_back(std::move(fCurrent));
        }
    }

private:
    // The text before the tag at pos ends the current paragraph (kept when
    // it has text); the tag starts the next with the alignment in force.
    void IStartTag(const char* pos) {
        if (pos > fTextStart) {
            fCurrent->fText = Slice(fTextStart, pos);
            fBook.fHTMLSource.push_back(std::move(fCurrent));
        }
        fCurrent = std::make_unique<Chunk>(Chunk::kParagraph);
        fCurrent->fFlags = fBook.IFindLastAlignment();
    }

    void ICompileTag(Tag tag) {
        switch (tag) {
        case Tag::kP:
            IParagraphTag();
            break;
        case Tag::kPb:
        case Tag::kEditable:
            IBreakTag(tag == Tag::kEditable);
            break;
        case Tag::kImg:
        case Tag::kDecal:
        case Tag::kMovie:
            IItemTag(tag);
            break;
        case Tag::kFont:
            IFontTag();
            break;
        case Tag::kMargin:
            IMarginTag();
            break;
        case Tag::kCover:
            ICoverTag();
            break;
        case Tag::kBook:
            IBookTag();
            break;
        case Tag::kA:
            ILinkTag();
            break;
        }
    }

    bool INextOption() { return IGetNextOption(fCursor, fEnd, fName, fValue); }
    bool IName(std::string_view word) const { return Is(fName, word); }
    bool IValue(std::string_view word) const { return Is(fValue, word); }
    std::string IValueText() const { return std::string(fValue.view()); }

    // "left", "center" and "right" as alignment bits; 0 for any other word.
    uint32_t IAlignment() const {
        if (IValue("left"))
            return Chunk::kLeft;
        if (IValue("center"))
            return Chunk::kCenter;
        if (IValue("right"))
            return Chunk::kRight;
        return 0;
    }

    // ---- The tags ----

    void IParagraphTag() {
        while (INextOption()) {
            if (IName("align")) {
                if (const uint32_t align = IAlignment())
                    fCurrent->fFlags = align;
            }
        }
    }

    // A page break; the editable tag switches the book to editing first.
    void IBreakTag(bool editable) {
        if (editable)
            fBook.SetEditable(true);
        while (INextOption()) {
        }
        fBook.fHTMLSource.push_back(std::make_unique<Chunk>(Chunk::kPageBreak));
    }

    // img, decal and movie share their options.
    void IItemTag(Tag tag) {
        auto item = std::make_unique<Chunk>(tag == Tag::kImg     ? Chunk::kImage
                                            : tag == Tag::kDecal ? Chunk::kDecal
                                                                 : Chunk::kMovie);
        while (INextOption())
            IItemOption(tag, *item);
        if (tag != Tag::kDecal && !(item->fFlags & Chunk::kCanLink) && fCurrentLink) {
            item->fFlags |= Chunk::kCanLink | Chunk::kValidEvent;
            item->fEventID = fCurrentLink->fEventID;
        }
        if (tag == Tag::kImg) {
            if (item->fImageKey)
                fBook.fHTMLSource.push_back(std::move(item));
        } else if (tag == Tag::kDecal) {
            if (item->fImageKey)
                fBook.fCoverDecals.push_back(std::move(item));
        } else {
            IKeepMovie(std::move(item));
        }
    }

    void IItemOption(Tag tag, Chunk& item) {
        const bool img = tag == Tag::kImg;
        if (IName("src")) {
            if (tag == Tag::kMovie)
                item.fText = fValue;
            else
                item.fImageKey = fBook.IGetMipmapKey(fValue, fHintLoc);
        } else if (IName("align")) {
            item.fFlags = (item.fFlags & ~Chunk::kAlignMask) | IAlignment();
        } else if (IName("link") && tag != Tag::kDecal) {
            item.fEventID = ToUInt(IValueText());
            item.fFlags |= Chunk::kCanLink | Chunk::kValidEvent;
        } else if (IName("href") && tag != Tag::kDecal) {
            item.fText = fValue;
            item.fFlags |= Chunk::kCanLink;
        } else if (IName("pos")) {
            IPosition(item);
        } else if (IName("blend") && img) {
            if (IValue("alpha"))
                item.fFlags |= Chunk::kBlendAlpha;
        } else if (IName("glow") && img) {
            IGlow(item);
        } else if (IName("opacity") && img) {
            item.fFlags |= Chunk::kTranslucent;
            item.fCurrOpacity = ToFloat(IValueText());
        } else if (IName("check") && img) {
            ICheckBox(item);
        } else if (IName("resize")) {
            item.fNoResizeImg = IValue("no");
        } else if (IName("tint") && tag == Tag::kDecal) {
            item.fTintDecal = IValue("yes");
        } else if (IName("oncover") && tag == Tag::kMovie) {
            item.fOnCover = IValue("yes");
        } else if (IName("loop") && tag == Tag::kMovie) {
            item.fLoopMovie = !IValue("no");
        }
    }

    // "x,y": a floating item at that place.
    void IPosition(Chunk& item) const {
        item.fFlags |= Chunk::kFloating;
        std::string x, y;
        const bool hasY = SplitComma(IValueText(), x, y);
        item.fAbsoluteX = static_cast<uint16_t>(ToUInt(x));
        if (hasY)
            item.fAbsoluteY = static_cast<uint16_t>(ToUInt(y));
    }

    // "period,low,high": a glowing image.
    void IGlow(Chunk& item) const {
        item.fFlags = (item.fFlags | Chunk::kGlowing) & ~Chunk::kActAsCB;
        std::string period, rest, low, high;
        const bool more = SplitComma(IValueText(), period, rest);
        item.fSFXTime = ToFloat(period);
        if (more) {
            const bool hasHigh = SplitComma(rest, low, high);
            item.fMinOpacity = ToFloat(low);
            if (hasHigh)
                item.fMaxOpacity = ToFloat(high);
        }
    }

    // "on,off,checked": an image that acts as a check box.
    void ICheckBox(Chunk& item) const {
        item.fFlags = (item.fFlags | Chunk::kActAsCB) & ~Chunk::kGlowing;
        std::string on, rest, off, checked;
        if (SplitComma(IValueText(), on, rest)) {
            if (SplitComma(rest, off, checked) && ToInt(checked) != 0)
                item.fFlags |= Chunk::kChecked;
            item.fOffColor = CheckColor(off);
        }
        item.fOnColor = CheckColor(on);
        item.fCurrColor = (item.fFlags & Chunk::kChecked) ? item.fOnColor : item.fOffColor;
    }

    // A movie takes the next ordinal whether it is kept or not; it is kept
    // when it names a file inside the movie folder.
    void IKeepMovie(std::unique_ptr<Chunk> movie) {
        movie->fMovieIndex = fMovieCounter++;
        if (movie->fText.empty())
            return;
        if (!voFileName(movie->fText).StaysInsideFolder()) {
            voStatusLog::AddLineSF(
                "movie.log", "Book movie {} refused: not a name in the movie folder", movie->fText);
            return;
        }
        (movie->fOnCover ? fBook.fCoverDecals : fBook.fHTMLSource).push_back(std::move(movie));
    }

    void IFontTag() {
        auto font = std::make_unique<Chunk>(Chunk::kFontChange);
        while (INextOption())
            IFontOption(*font);
        fBook.fHTMLSource.push_back(std::move(font));
    }

    void IFontOption(Chunk& font) {
        if (IName("style")) {
            if (IValue("b"))
                font.fFlags = Chunk::kFontBold;
            else if (IValue("i"))
                font.fFlags = Chunk::kFontItalic;
            else if (IValue("bi"))
                font.fFlags = Chunk::kFontBold | Chunk::kFontItalic;
            else
                font.fFlags = Chunk::kFontRegular;
            fBook.IEditFontStyle(
                static_cast<uint8_t>(font.fFlags & (Chunk::kFontBold | Chunk::kFontItalic)));
        } else if (IName("face")) {
            font.fText = fValue;
            fBook.IEditFontFace(fValue);
        } else if (IName("size")) {
            font.fFontSize = static_cast<uint8_t>(ToUInt(IValueText()));
            fBook.IEditFontSize(font.fFontSize);
        } else if (IName("color")) {
            font.fColor = HexColor(IValueText());
            font.fFlags |= Chunk::kFontColor;
            fBook.IEditFontColor(font.fColor);
        } else if (IName("spacing")) {
            font.fLineSpacing = static_cast<int16_t>(ToInt(IValueText()));
            font.fFlags |= Chunk::kFontSpacing;
        }
    }

    void IMarginTag() {
        while (INextOption()) {
            if (IName("top"))
                fBook.fPageTMargin = ToUInt(IValueText());
            else if (IName("left"))
                fBook.fPageLMargin = ToUInt(IValueText());
            else if (IName("bottom"))
                fBook.fPageBMargin = ToUInt(IValueText());
            else if (IName("right"))
                fBook.fPageRMargin = ToUInt(IValueText());
        }
        fBook.IEditMargins();
    }

    void ICoverTag() {
        while (INextOption()) {
            if (IName("src")) {
                if (voKey key = fBook.IGetMipmapKey(fValue, fHintLoc)) {
                    fBook.fCoverMipKey = key;
                    fBook.fCoverFromHTML = true;
                }
            } else if (IName("tint")) {
                fBook.fTintCover = true;
                fBook.fCoverTint = HexColor(IValueText());
            }
        }
    }

    // The size lives for the whole compilation: a tag without a width
    // keeps the width of an earlier one.
    void IBookTag() {
        while (INextOption()) {
            if (IName("width"))
                fBookWidth = ToFloat(IValueText());
            else if (IName("height"))
                fBookHeight = ToFloat(IValueText());
        }
        fBook.fWidthScale = 1.f - fBookWidth;
        fBook.fHeightScale = 1.f - fBookHeight;
    }

    // A link or an anchor; one that cannot link ends the link in force.
    void ILinkTag() {
        auto link = std::make_unique<Chunk>(Chunk::kTextLink);
        while (INextOption())
            ILinkOption(*link);
        fCurrentLink = (link->fFlags & Chunk::kCanLink) ? link.get() : nullptr;
        fBook.fHTMLSource.push_back(std::move(link));
    }

    void ILinkOption(Chunk& link) {
        if (IName("link")) {
            if (!fValue.empty() && crAscii::IsDigit(fValue.view().front())) {
                link.fEventID = ToUInt(IValueText());
                link.fFlags |= Chunk::kCanLink | Chunk::kValidEvent;
            } else {
                link.fEventID = 0;
                link.fFlags &= ~(Chunk::kCanLink | Chunk::kValidEvent);
            }
        } else if (IName("color")) {
            link.fColor = HexColor(IValueText());
        } else if (IName("name")) {
            link.fText = ST::string("#") + fValue;
        } else if (IName("href")) {
            link.fText = fValue;
            link.fFlags |= Chunk::kCanLink;
        }
    }

    vfBookSource& fBook;
    const char* const fBegin;
    const char* const fEnd;
    const char* fTextStart;
    const char* fCursor = nullptr; // where the option reader stands
    const voLocation fHintLoc;
    std::unique_ptr<Chunk> fCurrent; // the paragraph being gathered
    Chunk* fCurrentLink = nullptr;   // owned by fBook.fHTMLSource
    uint8_t fMovieCounter = 0;
    float fBookWidth = 1.f;
    float fBookHeight = 1.f;
    ST::string fName;
    ST::string fValue;
};

bool vfBookSource::ICompileSource(const ST::string& source, const voLocation& hintLoc) {
    IFreeSource();
    ICompiler(*this, source, hintLoc).Run();
    fPageStarts.assign(1, 0);
    fLastPage = fAreEditing ? 0 : 0xFFFFFFFF;
    return true;
}
