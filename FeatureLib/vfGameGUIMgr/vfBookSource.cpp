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

bool vfBookSource::ICompileSource(const ST::string& source, const voLocation& hintLoc) {
    IFreeSource();
    using Chunk = vfEsHTMLChunk;
    auto current = std::make_unique<Chunk>(Chunk::kParagraph);
    uint8_t movieCounter = 0;
    Chunk* currentLink = nullptr;
    float bookWidth = 1.f;
    float bookHeight = 1.f;

    const char* const begin = source.c_str();
    const char* const end = begin + source.size();
    const char* textStart = begin;
    const char* pos = begin;
    ST::string name;
    ST::string value;

    while (pos < end) {
        Tag tag;
        const char* cursor;
        if (*pos != '<' || !MatchTag(pos, end, tag, cursor)) {
            ++pos;
            continue;
        }
        if (pos > textStart) {
            current->fText = Slice(textStart, pos);
            fHTMLSource.push_back(std::move(current));
        }
        current = std::make_unique<Chunk>(Chunk::kParagraph);
        current->fFlags = IFindLastAlignment();

        switch (tag) {
        case Tag::kP:
            while (IGetNextOption(cursor, end, name, value)) {
                if (Is(name, "align")) {
                    if (Is(value, "left"))
                        current->fFlags = Chunk::kLeft;
                    else if (Is(value, "center"))
                        current->fFlags = Chunk::kCenter;
                    else if (Is(value, "right"))
                        current->fFlags = Chunk::kRight;
                }
            }
            break;
        case Tag::kPb:
        case Tag::kEditable: {
            if (tag == Tag::kEditable)
                SetEditable(true);
            while (IGetNextOption(cursor, end, name, value)) {
            }
            fHTMLSource.push_back(std::make_unique<Chunk>(Chunk::kPageBreak));
            break;
        }
        case Tag::kImg:
        case Tag::kDecal:
        case Tag::kMovie: {
            auto item = std::make_unique<Chunk>(tag == Tag::kImg     ? Chunk::kImage
                                                : tag == Tag::kDecal ? Chunk::kDecal
                                                                     : Chunk::kMovie);
            while (IGetNextOption(cursor, end, name, value)) {
                const std::string v(value.view());
                if (Is(name, "src")) {
                    if (tag == Tag::kMovie)
                        item->fText = value;
                    else
                        item->fImageKey = IGetMipmapKey(value, hintLoc);
                } else if (Is(name, "align")) {
                    item->fFlags &= ~Chunk::kAlignMask;
                    if (Is(value, "left"))
                        item->fFlags |= Chunk::kLeft;
                    else if (Is(value, "center"))
                        item->fFlags |= Chunk::kCenter;
                    else if (Is(value, "right"))
                        item->fFlags |= Chunk::kRight;
                } else if (Is(name, "link") && tag != Tag::kDecal) {
                    item->fEventID = ToUInt(v);
                    item->fFlags |= Chunk::kCanLink | Chunk::kValidEvent;
                } else if (Is(name, "href") && tag != Tag::kDecal) {
                    item->fText = value;
                    item->fFlags |= Chunk::kCanLink;
                } else if (Is(name, "pos")) {
                    item->fFlags |= Chunk::kFloating;
                    std::string x, y;
                    const bool hasY = SplitComma(v, x, y);
                    item->fAbsoluteX = static_cast<uint16_t>(ToUInt(x));
                    if (hasY)
                        item->fAbsoluteY = static_cast<uint16_t>(ToUInt(y));
                } else if (Is(name, "blend") && tag == Tag::kImg) {
                    if (Is(value, "alpha"))
                        item->fFlags |= Chunk::kBlendAlpha;
                } else if (Is(name, "glow") && tag == Tag::kImg) {
                    item->fFlags = (item->fFlags | Chunk::kGlowing) & ~Chunk::kActAsCB;
                    std::string period, rest, low, high;
                    const bool more = SplitComma(v, period, rest);
                    item->fSFXTime = ToFloat(period);
                    if (more) {
                        const bool hasHigh = SplitComma(rest, low, high);
                        item->fMinOpacity = ToFloat(low);
                        if (hasHigh)
                            item->fMaxOpacity = ToFloat(high);
                    }
                } else if (Is(name, "opacity") && tag == Tag::kImg) {
                    item->fFlags |= Chunk::kTranslucent;
                    item->fCurrOpacity = ToFloat(v);
                } else if (Is(name, "check") && tag == Tag::kImg) {
                    item->fFlags = (item->fFlags | Chunk::kActAsCB) & ~Chunk::kGlowing;
                    std::string on, rest, off, checked;
                    if (SplitComma(v, on, rest)) {
                        if (SplitComma(rest, off, checked) && ToInt(checked) != 0)
                            item->fFlags |= Chunk::kChecked;
                        item->fOffColor = CheckColor(off);
                    }
                    item->fOnColor = CheckColor(on);
                    item->fCurrColor =
                        (item->fFlags & Chunk::kChecked) ? item->fOnColor : item->fOffColor;
                } else if (Is(name, "resize")) {
                    item->fNoResizeImg = Is(value, "no");
                } else if (Is(name, "tint") && tag == Tag::kDecal) {
                    item->fTintDecal = Is(value, "yes");
                } else if (Is(name, "oncover") && tag == Tag::kMovie) {
                    item->fOnCover = Is(value, "yes");
                } else if (Is(name, "loop") && tag == Tag::kMovie) {
                    item->fLoopMovie = !Is(value, "no");
                }
            }
            if (tag != Tag::kDecal && !(item->fFlags & Chunk::kCanLink) && currentLink) {
                item->fFlags |= Chunk::kCanLink | Chunk::kValidEvent;
                item->fEventID = currentLink->fEventID;
            }
            if (tag == Tag::kImg) {
                if (item->fImageKey)
                    fHTMLSource.push_back(std::move(item));
            } else if (tag == Tag::kDecal) {
                if (item->fImageKey)
                    fCoverDecals.push_back(std::move(item));
            } else {
                item->fMovieIndex = movieCounter++;
                if (!item->fText.empty() && !voFileName(item->fText).StaysInsideFolder()) {
                    voStatusLog::AddLineSF("movie.log",
                                           "Book movie {} refused: not a name in the movie folder",
                                           item->fText);
                } else if (!item->fText.empty()) {
                    (item->fOnCover ? fCoverDecals : fHTMLSource).push_back(std::move(item));
                }
            }
            break;
        }
        case Tag::kFont: {
            auto font = std::make_unique<Chunk>(Chunk::kFontChange);
            while (IGetNextOption(cursor, end, name, value)) {
                const std::string v(value.view());
                if (Is(name, "style")) {
                    if (Is(value, "b"))
                        font->fFlags = Chunk::kFontBold;
                    else if (Is(value, "i"))
                        font->fFlags = Chunk::kFontItalic;
                    else if (Is(value, "bi"))
                        font->fFlags = Chunk::kFontBold | Chunk::kFontItalic;
                    else
                        font->fFlags = Chunk::kFontRegular;
                    IEditFontStyle(static_cast<uint8_t>(font->fFlags &
                                                        (Chunk::kFontBold | Chunk::kFontItalic)));
                } else if (Is(name, "face")) {
                    font->fText = value;
                    IEditFontFace(value);
                } else if (Is(name, "size")) {
                    font->fFontSize = static_cast<uint8_t>(ToUInt(v));
                    IEditFontSize(font->fFontSize);
                } else if (Is(name, "color")) {
                    font->fColor = HexColor(v);
                    font->fFlags |= Chunk::kFontColor;
                    IEditFontColor(font->fColor);
                } else if (Is(name, "spacing")) {
                    font->fLineSpacing = static_cast<int16_t>(ToInt(v));
                    font->fFlags |= Chunk::kFontSpacing;
                }
            }
            fHTMLSource.push_back(std::move(font));
            break;
        }
        case Tag::kMargin:
            while (IGetNextOption(cursor, end, name, value)) {
                const std::string v(value.view());
                if (Is(name, "top"))
                    fPageTMargin = ToUInt(v);
                else if (Is(name, "left"))
                    fPageLMargin = ToUInt(v);
                else if (Is(name, "bottom"))
                    fPageBMargin = ToUInt(v);
                else if (Is(name, "right"))
                    fPageRMargin = ToUInt(v);
            }
            IEditMargins();
            break;
        case Tag::kCover:
            while (IGetNextOption(cursor, end, name, value)) {
                if (Is(name, "src")) {
                    if (voKey key = IGetMipmapKey(value, hintLoc)) {
                        fCoverMipKey = key;
                        fCoverFromHTML = true;
                    }
                } else if (Is(name, "tint")) {
                    fTintCover = true;
                    fCoverTint = HexColor(std::string(value.view()));
                }
            }
            break;
        case Tag::kBook:
            while (IGetNextOption(cursor, end, name, value)) {
                if (Is(name, "width"))
                    bookWidth = ToFloat(std::string(value.view()));
                else if (Is(name, "height"))
                    bookHeight = ToFloat(std::string(value.view()));
            }
            fWidthScale = 1.f - bookWidth;
            fHeightScale = 1.f - bookHeight;
            break;
        case Tag::kA: {
            auto link = std::make_unique<Chunk>(Chunk::kTextLink);
            while (IGetNextOption(cursor, end, name, value)) {
                if (Is(name, "link")) {
                    if (!value.empty() && crAscii::IsDigit(value.view().front())) {
                        link->fEventID = ToUInt(std::string(value.view()));
                        link->fFlags |= Chunk::kCanLink | Chunk::kValidEvent;
                    } else {
                        link->fEventID = 0;
                        link->fFlags &= ~(Chunk::kCanLink | Chunk::kValidEvent);
                    }
                } else if (Is(name, "color")) {
                    link->fColor = HexColor(std::string(value.view()));
                } else if (Is(name, "name")) {
                    link->fText = ST::string("#") + value;
                } else if (Is(name, "href")) {
                    link->fText = value;
                    link->fFlags |= Chunk::kCanLink;
                }
            }
            currentLink = (link->fFlags & Chunk::kCanLink) ? link.get() : nullptr;
            fHTMLSource.push_back(std::move(link));
            break;
        }
        }
        pos = cursor;
        textStart = cursor;
    }
    if (end > textStart) {
        current->fText = Slice(textStart, end);
        fHTMLSource.push_back(std::move(current));
    }
    fPageStarts.assign(1, 0);
    fLastPage = fAreEditing ? 0 : 0xFFFFFFFF;
    return true;
}
