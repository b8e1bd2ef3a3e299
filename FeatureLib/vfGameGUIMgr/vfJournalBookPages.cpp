// The journal book's page layout and drawing, and the layers of its cover
// and movies. Every page is laid out in a 512 x 512 frame (256 is the
// centre) whatever the size of the map it is drawn into.
#include "vfGameGUIMgr/vfJournalBook.h"

#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfSurface/voLayerAVI.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFont.h"
#include "voMessage/voMatRefMsg.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <cmath>

namespace {

using Tags = vfJournalDlgProc;
using Chunk = vfEsHTMLChunk;

// Signed, because the layout subtracts margins and image sizes from it and the result may drop
// below zero before it is clamped.
constexpr int kFrame = static_cast<int>(vfJournalBook::kPageSize);

// Running numbers of the layers made for books, one per kind, for the
// process.
uint32_t gBaseLayerNum = 0;
uint32_t gDecalLayerNum = 0;
// One number serves both layers of a movie: the plain one ends in _ml and the movie layer itself
// in _m.
uint32_t gMovieLayerNum = 0;

// The margins a page is laid out with: each pair kept below the frame, so
// that the free width and height never wrap.
struct Margins {
    int top, left, bottom, right;
};
// Top and left are limited first, and bottom and right get what is left. With t = 500 and b = 100,
// top stays 500 and bottom becomes min(100, 11) = 11, leaving one row free. A huge unsigned value
// ends up at 511 at most.
Margins ClampMargins(uint32_t t, uint32_t l, uint32_t b, uint32_t r) {
    Margins m;
    m.top = static_cast<int>(std::min<uint32_t>(t, kFrame - 1));
    m.bottom = static_cast<int>(std::min<uint32_t>(b, uint32_t(kFrame - 1 - m.top)));
    m.left = static_cast<int>(std::min<uint32_t>(l, kFrame - 1));
    m.right = static_cast<int>(std::min<uint32_t>(r, uint32_t(kFrame - 1 - m.left)));
    return m;
}

// A plain cast would turn -1 into 65535, a huge size or position; here it becomes 0.
uint16_t To16(int v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
}
int16_t ToS16(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// The turning page's back is the default, so a tag that is none of the three named also gets that
// index.
size_t MaterialIndex(uint32_t which) {
    switch (which) {
    case Tags::kTagLeftDTMap:
        return vfBookData::kLeftPage;
    case Tags::kTagRightDTMap:
        return vfBookData::kRightPage;
    case Tags::kTagTurnFrontDTMap:
        return vfBookData::kTurnFrontPage;
    default:
        return vfBookData::kTurnBackPage;
    }
}

// The width of the left page that x is offset by on the right page and the
// turning page's front.
int XOffset(uint32_t which, const voMipmap* map) {
    if (!map || (which != Tags::kTagRightDTMap && which != Tags::kTagTurnFrontDTMap))
        return 0;
    // A text map may show less than its full width, so it is tried first and measured by its
    // visible part; other maps count whole.
    if (auto* dt = dynamic_cast<const voDynamicTextMap*>(map))
        return static_cast<int>(dt->GetVisibleWidth());
    return static_cast<int>(map->GetWidth());
}

// Looks only for an image that is in memory already. An empty key or an image not loaded gives
// null, and the caller gets no reference of its own to release.
voMipmap* LoadedMipmap(const voKey& key) {
    return key ? voMipmap::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

// The matrix taking (u, v) to (xs * u + tx, ys * v + ty).
crMatrix44 UVTransform(float xs, float tx, float ys, float ty) {
    // Reset gives the identity, so only the scales and the translation in column 3 need setting.
    // For example, (1, 0, -1, 1) takes v = 0.25 to 0.75, an upside-down image.
    crMatrix44 m;
    m.Reset();
    m.fMap[0][0] = xs;
    m.fMap[0][3] = tx;
    m.fMap[1][1] = ys;
    m.fMap[1][3] = ty;
    return m;
}

// The state common to the cover and movie layers. InitToDefault has to come first because it would
// wipe what is set after it; callers likewise set colour and transform after this call.
void PlainLayerState(voLayer* layer, uint32_t blend, uint32_t shade, uint32_t z) {
    layer->InitToDefault();
    layer->SetAmbientColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
    layer->SetOpacity(1.f);
    layer->SetBlendFlags(blend);
    // The transforms map an image onto part of the page only. Clamping stops it from being tiled
    // over the rest.
    layer->SetClampFlags(crGMatState::kClampTexture);
    layer->SetShadeFlags(shade);
    layer->SetZFlags(z);
    layer->SetMiscFlags(crGMatState::kMiscRestartPassHere);
    layer->SetUVWSrc(0);
}

// Gives image to layer as its texture, by an active reference.
void GiveTexture(voLayer* layer, voMipmap* image) {
    layer->SetTexture(image);
    // Without a resource manager or a key on both sides, the texture is set but no reference is
    // registered for it.
    if (crResMgr* mgr = crgResMgr::ResMgr(); mgr && image->GetKey() && layer->GetKey())
        mgr->AddViaNotify(
            image->GetKey(),
            new voLayRefMsg(layer->GetKey(), voRefMsg::kOnCreate, 0, voLayRefMsg::kTexture),
            voRefFlags::kActiveRef);
}

// The material lets go of its layer at index (the layer's reference to the
// material goes with it).
void LayerLeaves(crGMaterial* material, size_t index) {
    voLayerInterface* layer = material->GetLayer(index);
    // References run between keys, so a layer or material without one has nothing to remove.
    if (!layer || !layer->GetKey() || !material->GetKey())
        return;
    // The message carries the index, so it must still be the layer's current place in the material
    // when this is sent.
    crgResMgr::SendRef(layer->GetKey(),
                       new voMatRefMsg(material->GetKey(), voRefMsg::kOnRemove,
                                       static_cast<int32_t>(index), voMatRefMsg::kLayer),
                       voRefFlags::kActiveRef);
}

// Every layer of the material leaves it, or only its movie layers; the last
// first, so that the indices of those still to go hold.
void LayersLeave(crGMaterial* material, bool moviesOnly) {
    if (!material || !material->GetKey())
        return;
    // The test comes before the decrement, so the unsigned counter ends properly at zero and an
    // empty material runs no step. Going upwards, removing layer 0 would move layer 1 into its
    // place and the loop would pass over it.
    for (size_t i = material->GetNumLayers(); i-- > 0;) {
        if (!moviesOnly || voLayerAVI::ConvertNoRef(material->GetLayer(i)))
            LayerLeaves(material, i);
    }
}

// The side of the book whose page animates (glowing images, check boxes
// still changing colour) is added to or taken from the style's effects.
void RegisterPageSFX(vfBookData* style, uint32_t whichDTMap, bool needSFX) {
    // A turning page belongs to neither side, so it maps to kNoSides.
    const vfBookData::WhichSide side = whichDTMap == Tags::kTagRightDTMap  ? vfBookData::kRightSide
                                       : whichDTMap == Tags::kTagLeftDTMap ? vfBookData::kLeftSide
                                                                           : vfBookData::kNoSides;
    // The other side's bit is carried over: if the left side animates and the right page now needs
    // effects, both are registered; when the right page stops, the left stays.
    const auto pages = static_cast<uint8_t>(style->CurSFXPages());
    style->RegisterForSFX(
        static_cast<vfBookData::WhichSide>(needSFX ? (pages | side) : (pages & ~side)));
}

// The "resize no" adjustment of decal and movie scales.
void NoResizeScales(const vfJournalBook& book, float& xs, float& ys) {
    // These scales multiply texture coordinates, so a smaller scale means a larger picture. With
    // fWidthScale = 0.5 an xs of 2 becomes 1 and the picture is twice as wide, matching the factor
    // 1 / (1 - 0.5) that IDrawMipmap applies to pixels.
    if (book.fWidthScale != 0.f)
        xs *= 1.f - book.fWidthScale;
    if (book.fHeightScale != 0.f)
        ys *= 1.f - book.fHeightScale;
    // Dividing by 0.7 shrinks the picture to 0.7 of its height, the same factor IDrawMipmap uses.
    ys *= 1.f / 0.7f;
}

} // namespace

// ---- Layout ---------------------------------------------------------------------------

void vfJournalBook::IRecalcPageStarts(uint32_t upToPage) {
    // A page's start is known only once the page before it has been laid out, so the missing pages
    // are rendered in order. With starts {0, 12} and upToPage 3, pages 1 and 2 are rendered and
    // add the starts of pages 2 and 3.
    if (fPageStarts.empty())
        fPageStarts.assign(1, 0);
    for (uint32_t p = static_cast<uint32_t>(fPageStarts.size() - 1); p < upToPage && p <= fLastPage;
         ++p) {
        // The turning page's back serves as the scratch map, so its contents are lost. IRenderPage
        // calls back into this method, but the start of p is then the last one known and the inner
        // loop does nothing.
        IRenderPage(p, Tags::kTagTurnBackDTMap);
        // Links met while measuring are not on view, so their rectangles are blanked. This blanks
        // the ones recorded earlier too, which is why IRenderPage measures before it lays out its
        // own page.
        for (vfJournalVisibleLink& link : fVisibleLinks)
            link.fLinkRect = {};
        // A page that could not be measured (no scratch map) ends the walk.
        if (fPageStarts.size() < size_t(p) + 2)
            break;
    }
}

// Builds one entry per chunk: an index into fFonts and the last link chunk up to there. For font
// change, paragraph, link, paragraph the fonts are 1, 1, 1, 1 and the links none, none, 2, 2. Font
// 0 is the default, in force before any change.
void vfJournalBook::IMakeInForce() const {
    fFonts.assign(1, IFontInForce());
    fInForce.clear();
    fInForce.reserve(fHTMLSource.size());
    IInForce now;
    for (size_t i = 0; i < fHTMLSource.size(); ++i) {
        const Chunk& c = *fHTMLSource[i];
        // A copy, not a reference, because the push_back below may move the fonts.
        if (c.fType == Chunk::kFontChange) {
            // What the change sets replaces what was in force; the rest stays.
            IFontInForce font = fFonts[now.fFont];
            // Points at the chunk's own text. Chunks are held by unique_ptr, so inserting others
            // into the source does not move it.
            if (!c.fText.empty())
                font.fFace = &c.fText;
            if (c.fFontSize != 0)
                font.fSize = c.fFontSize;
            // Any style bit replaces the whole style: italic followed by a bold change gives bold
            // alone. Without style bits the style in force is kept.
            if (c.fFlags & Chunk::kFontMask) {
                font.fFlags = 0;
                if (c.fFlags & Chunk::kFontBold)
                    font.fFlags |= voDynamicTextMap::kFontBold;
                if (c.fFlags & Chunk::kFontItalic)
                    font.fFlags |= voDynamicTextMap::kFontItalic;
            }
            if (c.fFlags & Chunk::kFontColor)
                font.fColor = c.fColor;
            if (c.fFlags & Chunk::kFontSpacing)
                font.fSpacing = c.fLineSpacing;
            now.fFont = static_cast<uint32_t>(fFonts.size());
            fFonts.push_back(font);
        } else if (c.fType == Chunk::kTextLink) {
            // A link chunk that lacks kCanLink is entered too, since it ends the link before it;
            // whoever reads the table has to test the flag.
            now.fLink = static_cast<int32_t>(i);
        }
        // Pushed after the chunk has been read, so a font change or link is already in force at
        // its own index.
        fInForce.push_back(now);
    }
}

// Call this after the chunk has gone into the source: the size test expects the source to be
// exactly one longer than the table.
void vfJournalBook::IChunkInserted(size_t at) {
    // The table no longer matches the source unless the chunk is entered.
    if (at == 0 || at > fInForce.size() || fInForce.size() + 1 != fHTMLSource.size()) {
        // An empty table no longer matches the length of the source, so the next lookup builds it
        // afresh.
        fInForce.clear();
        return;
    }
    fInForce.insert(fInForce.begin() + std::ptrdiff_t(at), fInForce[at - 1]);
}

void vfJournalBook::IFindFontProps(uint32_t chunkIdx, ST::string& face, uint8_t& size,
                                   uint8_t& flags, crColorRGBA& color, int16_t& spacing) const {
    // An empty source leaves these defaults to be returned.
    IFontInForce font;
    if (!fHTMLSource.empty()) {
        // The length is the only test of whether the table is current; it is built on first use
        // and again whenever the two lengths differ.
        if (fInForce.size() != fHTMLSource.size())
            IMakeInForce();
        // An index past the end is read as the last chunk, so asking for the page after the last
        // gives the font the book ends with.
        font = fFonts[fInForce[std::min<size_t>(chunkIdx, fInForce.size() - 1)].fFont];
    }
    static const ST::string kDefaultFace("Arial");
    face = font.fFace ? *font.fFace : kDefaultFace;
    size = font.fSize;
    flags = font.fFlags;
    color = font.fColor;
    spacing = font.fSpacing;
}

// The chunk returned stays owned by fHTMLSource and may be one that cannot be followed; IStartFont
// checks kCanLink before using it. Null means that no link chunk has come yet.
vfEsHTMLChunk* vfJournalBook::IFindLinkInForce(uint32_t chunkIdx) const {
    if (fHTMLSource.empty())
        return nullptr;
    if (fInForce.size() != fHTMLSource.size())
        IMakeInForce();
    const int32_t link = fInForce[std::min<size_t>(chunkIdx, fInForce.size() - 1)].fLink;
    return link < 0 ? nullptr : fHTMLSource[size_t(link)].get();
}

// Adds one rectangle per line of text. The first begins at x, where the paragraph carried on from
// earlier text, the following ones at the left margin, and the last ends at lastX.
void vfJournalBook::IRecordParagraphLinks(vfEsHTMLChunk* link, uint16_t x, uint16_t y,
                                          uint16_t lastX, uint16_t lastY, voDynamicTextMap* dt,
                                          uint32_t which, int16_t spacing) {
    voFont* font = dt->GetCurrFont();
    if (!font)
        return;
    const Margins m = ClampMargins(fPageTMargin, fPageLMargin, fPageBMargin, fPageRMargin);
    const int xOff = XOffset(which, dt);
    const int lineH = static_cast<int>(font->GetMaxCharHeight());
    const int step = lineH + spacing;
    if (step <= 0)
        return; // a line spacing that undoes the line height would never end
    // With x = 100, y = 50, both side margins 30, a step of 20 and the text ending at (200, 105),
    // the lines at 50, 70 and 90 get widths 382, 452 and 170. The line at 90 counts as the last
    // because 90 + 20 is not below 105.
    int cx = x;
    for (int ly = y; ly <= lastY; ly += step) {
        const int width = ly + step < lastY ? (kFrame - m.right) - cx : lastX - cx;
        // A line with no width, such as one where the text ends right at its start, gets no
        // rectangle.
        if (width > 0) {
            vfJournalVisibleLink rect;
            rect.fChunk = link;
            rect.fLinkRect = {ToS16(cx + xOff), ToS16(ly), ToS16(width), ToS16(lineH)};
            fVisibleLinks.push_back(rect);
        }
        cx = m.left;
    }
}

// One page laid out and drawn into its text map: where layout stands, the
// font and link in force and whether an image of the page animates. Each
// kind of chunk is placed by one step; the page ends when it is full, at
// the source's end or where the next page is known to start.
class vfJournalBook::IPageLayout {
public:
    // The page's start must be known already, as it is read here unchecked; IRenderPage tests for
    // that before making a layout.
    IPageLayout(vfJournalBook& book, uint32_t page, uint32_t whichDTMap, voDynamicTextMap* dt,
                crGMaterial* material)
        : fBook(book), fPage(page), fWhich(whichDTMap), fDT(dt), fMaterial(material),
          fM(ClampMargins(book.fPageTMargin, book.fPageLMargin, book.fPageBMargin,
                          book.fPageRMargin)),
          fPageStart(book.fPageStarts[page]), fIdx(fPageStart), fX(fM.left), fY(fM.top),
          fLimit(kFrame - fM.top - fM.bottom), fWidth(kFrame - fM.left - fM.right) {}

    void Run() {
        IStartFont();
        // Each step either moves fIdx on or pushes fY past the limit; a step that did neither
        // would loop for ever. Since fIdx begins at fPageStart and only grows, the comparison
        // passed to IPlace is true for the first chunk alone.
        while (fY < fLimit && !IPageDone())
            IPlace(fBook.fHTMLSource[fIdx].get(), fPageStart >= fIdx);
        IEndPage();
    }
    bool NeedsSFX() const { return fNeedSFX; }

private:
    bool IPageDone() const {
        if (fIdx >= fBook.fHTMLSource.size())
            return true;
        const std::vector<uint32_t>& starts = fBook.fPageStarts;
        // Stopping at a start already recorded makes a redrawn page hold the same chunks as
        // before. A page whose successor is unknown runs until it is full.
        return starts.size() > size_t(fPage) + 1 && starts[fPage + 1] == fIdx;
    }

    // The font of the chunk the page starts at, in the colour of the link
    // in force there.
    void IStartFont() {
        Chunk* link = fBook.IFindLinkInForce(static_cast<uint32_t>(fIdx));
        // A link opened on an earlier page may still run on here, and its text has to be clickable
        // on this page as well.
        if (link && (link->fFlags & Chunk::kCanLink))
            fLink = link;
        fBook.IFindFontProps(static_cast<uint32_t>(fIdx), fFace, fSize, fFlags, fFontColor,
                             fSpacing);
        fDT->SetFont(fFace, fSize, fFlags, false);
        fDT->SetTextColor(fLink ? fLink->fColor : fFontColor, true);
        fDT->SetLineSpacing(fSpacing);
    }

    // first: the chunk is the one the page starts at.
    void IPlace(Chunk* chunk, bool first) {
        switch (chunk->fType) {
        case Chunk::kParagraph:
            IParagraph(chunk, first);
            break;
        case Chunk::kImage:
            IImage(chunk, first);
            break;
        case Chunk::kPageBreak:
            IPageBreak(first);
            break;
        case Chunk::kFontChange:
            IFontChange();
            break;
        case Chunk::kMovie:
            IMovie(chunk, first);
            break;
        case Chunk::kTextLink:
            ITextLink(chunk);
            break;
        default:
            // Unknown chunks are stepped over, or the page would never end.
            ++fIdx;
            break;
        }
    }

    // ---- Paragraphs ----

    void IParagraph(Chunk* chunk, bool first) {
        const uint32_t align = chunk->fFlags & Chunk::kAlignMask;
        // Has to come before the drawing and the link record, because a change of justification
        // moves fX back to the margin.
        const int indent = IJustify(align);
        if (voFont* font = fDT->GetCurrFont())
            font->SetRenderFirstLineIndent(ToS16(indent));
        const uint16_t height = To16(kFrame - fM.bottom - fY);
        // CalcWrappedStringSize takes mw and mh by pointer and may change them, so height is kept
        // apart for the drawing.
        uint16_t mw = To16(fWidth), mh = height;
        uint32_t lastChar = 0;
        uint16_t lastX = 0, lastY = 0;
        // Measuring yields lastChar, the number of bytes that fit. The drawing below then sets
        // lastX and lastY again, and those values are used from there on.
        fDT->CalcWrappedStringSize(chunk->fText, &mw, &mh, &lastChar, nullptr, &lastX, &lastY);
        fDT->DrawWrappedString(To16(fM.left), To16(fY), chunk->fText, To16(fWidth), height, &lastX,
                               &lastY);
        // fX and fY must still hold the paragraph's start here; they are moved on further down.
        if (fLink)
            fBook.IRecordParagraphLinks(fLink, To16(fX), To16(fY), lastX, lastY, fDT, fWhich,
                                        fSpacing);
        if (lastChar == 0) {
            // Nothing fits: the paragraph goes on the next page.
            fY += kFrame;
            // A paragraph that does not fit even at the top of a page is skipped. Otherwise each
            // later page would start with it and take nothing.
            if (first)
                ++fIdx;
        } else if (lastChar < chunk->fText.size()) {
            ISplitParagraph(chunk, lastChar);
        } else {
            // lastY is the baseline of the last line, so taking off the ascent gives that line's
            // top, where the next chunk can carry on. With lastY = 105 and an ascent of 15, fY
            // becomes 90.
            const float ascent =
                fDT->GetCurrFont() ? static_cast<float>(fDT->GetCurrFont()->GetFontAscent()) : 0.f;
            fY = std::max(0, static_cast<int>(static_cast<float>(lastY) - ascent));
            // Only left-aligned text lets the next paragraph continue on the same line; otherwise
            // x returns to the margin.
            fX = align == Chunk::kLeft ? lastX : fM.left;
            ++fIdx;
        }
    }

    // A change of justification starts the paragraph at the margin; the
    // first-line indent it is drawn with.
    int IJustify(uint32_t align) {
        // How far along the line the text before it ended: with a margin of 30 and fX at 200 the
        // first line is indented by 170.
        int indent = fX - fM.left;
        if (align == Chunk::kLeft || align == Chunk::kRight || align == Chunk::kCenter) {
            const voDynamicTextMap::Justify want =
                align == Chunk::kLeft    ? voDynamicTextMap::kLeftJustify
                : align == Chunk::kRight ? voDynamicTextMap::kRightJustify
                                         : voDynamicTextMap::kCenter;
            // Paragraphs of the same justification in a row keep their running x.
            if (fDT->GetJustify() != want) {
                fDT->SetJustify(want);
                indent = 0;
                fX = fM.left;
            }
        }
        return indent;
    }

    // The part that did not fit becomes a paragraph of its own, the first
    // of the next page; page starts after this one are laid out again.
    void ISplitParagraph(Chunk* chunk, uint32_t lastChar) {
        // The source itself is changed, so later draws find the text already split. If 400 of the
        // 600 bytes of chunk 7 fit, it keeps those 400, the new chunk 8 gets the other 200 and the
        // next page starts at 8.
        auto tail = std::make_unique<Chunk>(Chunk::kParagraph);
        tail->fFlags = chunk->fFlags;
        // Must be taken before the chunk's own text is cut below. lastChar is used as a byte
        // offset, and assume_valid skips checking the text again.
        tail->fText = ST::string(chunk->fText.c_str() + lastChar, chunk->fText.size() - lastChar,
                                 ST::assume_valid);
        chunk->fText = ST::string(chunk->fText.c_str(), lastChar, ST::assume_valid);
        fBook.fHTMLSource.insert(fBook.fHTMLSource.begin() + std::ptrdiff_t(fIdx) + 1,
                                 std::move(tail));
        fBook.IChunkInserted(fIdx + 1);
        // The later starts are indices from before the insertion and no longer point at the right
        // chunks.
        if (fBook.fPageStarts.size() > size_t(fPage) + 1)
            fBook.fPageStarts.resize(size_t(fPage) + 1);
        // Ends the page, while the step of fIdx makes IEndPage record the tail as the next start.
        fY += kFrame;
        ++fIdx;
    }

    // ---- Images and movies ----

    void IImage(Chunk* chunk, bool first) {
        // An image that is not loaded takes no room and is passed over without waiting.
        voMipmap* mip = LoadedMipmap(chunk->fImageKey);
        if (!mip) {
            ++fIdx;
            return;
        }
        INoteAnimation(*chunk);
        // A floating image sits at its own coordinates and leaves the text position alone, so text
        // may run over or under it.
        if (chunk->fFlags & Chunk::kFloating) {
            fBook.IDrawMipmap(chunk, chunk->fAbsoluteX, chunk->fAbsoluteY, mip, fDT, fWhich);
            ++fIdx;
            return;
        }
        const int h = static_cast<int>(mip->GetHeight());
        const int w = static_cast<int>(mip->GetWidth());
        // Touching the bottom margin counts as not fitting: with a margin of 20 and fY = 400, a
        // height of 91 fits and 92 does not. Adding h then takes fY past the limit and ends the
        // page.
        if (fY + h >= kFrame - fM.bottom) {
            fY += h;
            // An image too tall for a fresh page is dropped, for the same reason as such a
            // paragraph.
            if (first)
                ++fIdx;
            return;
        }
        IAlignX(chunk->fFlags & Chunk::kAlignMask, w);
        fBook.IDrawMipmap(chunk, To16(fX), To16(fY), mip, fDT, fWhich);
        fY += h;
        fX = fM.left;
        ++fIdx;
    }

    // A glowing image, or a check box on its way to its colour, keeps the
    // page's effects running.
    void INoteAnimation(const Chunk& chunk) {
        if (chunk.fFlags & Chunk::kGlowing)
            fNeedSFX = true;
        if (chunk.fFlags & Chunk::kActAsCB) {
            // The box is at rest once its current colour equals the one for its checked state;
            // until then the page needs redrawing.
            const crColorRGBA& target =
                (chunk.fFlags & Chunk::kChecked) ? chunk.fOnColor : chunk.fOffColor;
            if (!(chunk.fCurrColor == target))
                fNeedSFX = true;
        }
    }

    // x for an item of width w with that alignment; none keeps x.
    void IAlignX(uint32_t align, int w) {
        // The centre is that of the frame, not of the space between the margins: a width of 100
        // gives 206. A very wide item gives a negative x, which IImage turns into 0. Movies do not
        // come here, as IMakeMovieLayer aligns them itself.
        switch (align) {
        case Chunk::kLeft:
            fX = fM.left;
            break;
        case Chunk::kRight:
            fX = kFrame - fM.right - w;
            break;
        case Chunk::kCenter:
            fX = kFrame / 2 - w / 2;
            break;
        default:
            break;
        }
    }

    void IMovie(Chunk* chunk, bool first) {
        // Asked before the layer is made, to tell a reused layer from a new one. Afterwards it
        // serves only as yes or no.
        const loadedMovie* existing = fBook.IMovieAlreadyLoaded(chunk);
        voLayerAVI* layer = fBook.IMakeMovieLayer(chunk, To16(fX), To16(fY), fDT, fWhich);
        if (!layer) {
            ++fIdx;
            return;
        }
        // The height comes from the movie's current frame. Without a texture it counts as 0 and
        // takes no room.
        voMipmap* tex = voMipmap::ConvertNoRef(layer->GetTexture());
        const int h = tex ? static_cast<int>(tex->GetHeight()) : 0;
        if (!(chunk->fFlags & Chunk::kFloating)) {
            if (fY + h >= kFrame - fM.bottom) {
                fY += h;
                if (first)
                    ++fIdx;
                // Not shown on this page: a layer just made is let go.
                if (!existing && layer->GetKey())
                    layer->GetKey()->UnRefObject();
                return;
            }
            fY += h;
            fX = fM.left;
        }
        // Remembered so that drawing the page again finds this layer instead of opening the movie
        // a second time.
        if (!existing)
            fBook.fLoadedMovies.push_back({chunk, layer});
        // IRenderPage took the movie layers off this material before the layout, so a reused layer
        // is added back here. Without a material the movie is laid out but not shown.
        if (fMaterial)
            fMaterial->AddLayerViaNotify(layer);
        ++fIdx;
    }

    // ---- Breaks, fonts and links ----

    // A break that is not where the page starts (or follows another break)
    // fills the page.
    void IPageBreak(bool first) {
        // If text filled the last page exactly and the break opens this one, it is swallowed and
        // no blank page appears. A break at the very start of the book, or the second of two in a
        // row, does leave a blank page.
        if (!first || fIdx == 0 || fBook.fHTMLSource[fIdx - 1]->fType == Chunk::kPageBreak) {
            fX = fM.left;
            // Reaching the limit ends the loop, and with fIdx moved on the next page begins after
            // the break.
            fY = fLimit;
        }
        ++fIdx;
    }

    // Takes the combined font from the table, since the chunk may set only part of it, such as the
    // size, and leave the rest as it was.
    void IFontChange() {
        fBook.IFindFontProps(static_cast<uint32_t>(fIdx), fFace, fSize, fFlags, fFontColor,
                             fSpacing);
        fDT->SetFont(fFace, fSize, fFlags, false);
        fDT->SetTextColor(fFontColor, true);
        fDT->SetLineSpacing(fSpacing);
        ++fIdx;
    }

    void ITextLink(Chunk* chunk) {
        if (chunk->fFlags & Chunk::kCanLink) {
            fDT->SetTextColor(chunk->fColor, true);
            fLink = chunk;
        } else {
            // A link chunk that cannot be followed closes the link before it. The font's colour is
            // kept apart from the link's so that it can be restored here.
            fDT->SetTextColor(fFontColor, true);
            fLink = nullptr;
        }
        ++fIdx;
    }

    // The next page starts where this one stopped. A page that takes
    // nothing (margins that leave no room) would be followed by endless
    // empty pages: the book ends there.
    void IEndPage() {
        std::vector<uint32_t>& starts = fBook.fPageStarts;
        if (starts.size() < size_t(fPage) + 2)
            starts.resize(size_t(fPage) + 2);
        // After the last page this holds the number of chunks, one past the final index.
        starts[fPage + 1] = static_cast<uint32_t>(fIdx);
        const size_t count = fBook.fHTMLSource.size();
        // fLastPage is what stops IRecalcPageStarts from asking for pages past this one.
        if (fIdx == count || (fIdx == fPageStart && fIdx < count))
            fBook.fLastPage = fPage;
    }

    vfJournalBook& fBook;
    const uint32_t fPage;
    const uint32_t fWhich; // the text map's tag
    voDynamicTextMap* const fDT;
    crGMaterial* const fMaterial; // the page's material, or null
    // Declared ahead of the positions because members are initialised in this order and fX, fY,
    // fLimit and fWidth are worked out from it; fPageStart likewise precedes fIdx.
    const Margins fM;
    const size_t fPageStart;
    size_t fIdx; // the chunk placed next
    // Where the next item goes, in frame coordinates. They are int so that sums past the frame do
    // not wrap before they are tested.
    int fX, fY;
    const int fLimit;       // y from which the page is full
    const int fWidth;       // between the side margins
    Chunk* fLink = nullptr; // the link in force; owned by fHTMLSource
    ST::string fFace;
    uint8_t fSize = 0, fFlags = 0;
    crColorRGBA fFontColor;
    int16_t fSpacing = 0;
    // Once set it stays set for the page: one animated image is enough.
    bool fNeedSFX = false;
};

void vfJournalBook::IRenderPage(uint32_t page, uint32_t whichDTMap) {
    // While the book is being edited its page maps are left as they are, so no page starts are
    // worked out either.
    if (fAreEditing)
        return;
    vfBookData* s = IGetBookData();
    voDynamicTextMap* dt = s ? s->GetDTMap(whichDTMap) : nullptr;
    if (!dt)
        return;
    // Must come before the clearing: measuring draws into the turning page's back, which may be
    // the very map asked for.
    IRecalcPageStarts(page);
    dt->ClearToColor(crColorRGBA(0.f, 0.f, 0.f, 0.f));
    crGMaterial* material = s->PageMaterial(MaterialIndex(whichDTMap));
    // The page's movies are placed again below.
    LayersLeave(material, true);
    // A page past the end of the book is left cleared and its side's effects stay as they were.
    if (page <= fLastPage && page < fPageStarts.size()) {
        IPageLayout layout(*this, page, whichDTMap, dt, material);
        layout.Run();
        RegisterPageSFX(s, whichDTMap, layout.NeedsSFX());
    }
    dt->FlushToHost();
}

// ---- Images ----------------------------------------------------------------------------

void vfJournalBook::IDrawMipmap(vfEsHTMLChunk* chunk, uint16_t x, uint16_t y, voMipmap* mip,
                                voDynamicTextMap* dtMap, uint32_t whichDTMap) {
    // The pixels are scaled in a private copy, as the loaded image may be in use elsewhere.
    // crStealRef takes over the reference from new, so the copy is freed on return.
    crRef<voMipmap> copy(new voMipmap, crStealRef);
    copy->CopyFrom(mip);
    int px = x, py = y;
    if (chunk->fNoResizeImg) {
        // Enlarges the image in advance by what the book's own scale takes away: with fWidthScale
        // = 0.5 a width of 100 becomes 200. With fHeightScale = 0 a height of 100 becomes 70.
        const float xs = fWidthScale != 0.f ? 1.f / (1.f - fWidthScale) : 1.f;
        const float ys = 0.7f * (fHeightScale != 0.f ? 1.f / (1.f - fHeightScale) : 1.f);
        const int w = static_cast<int>(copy->GetWidth());
        const int h = static_cast<int>(copy->GetHeight());
        const int dw = static_cast<int>(dtMap->GetWidth());
        const int dh = static_cast<int>(dtMap->GetHeight());
        // Fractions are cut off and the result is capped at the map's size. A scale of exactly 1
        // makes the factor infinite, which gives the cap; negative or undefined results give 0.
        auto scaled = [](int v, float s, int cap) {
            const float f = std::trunc(static_cast<float>(v) * s);
            if (!(f > 0.f))
                return 0;
            return f >= static_cast<float>(cap) ? cap : static_cast<int>(f);
        };
        const int nw = scaled(w, xs, dw);
        const int nh = scaled(h, ys, dh);
        // Keeps the image's middle where it was. Shrinking from 100 to 70 moves a position of 50
        // to 65; growing from 100 to 140 moves it to 30. Growth beyond the left or top edge stops
        // at 0.
        auto place = [](int pos, int old, int now, int cap) {
            if (now < old) {
                pos += (old - now) / 2;
                if (pos + now > cap)
                    pos = cap - now;
            } else if ((now - old) / 2 > pos) {
                pos = 0;
            } else {
                pos -= (now - old) / 2;
            }
            return pos;
        };
        px = place(px, w, nw, dw);
        py = place(py, h, nh, dh);
        // If either side scales to nothing, the copy keeps its original size.
        if (nw > 0 && nh > 0)
            copy->ResizeNicely(uint32_t(nw), uint32_t(nh), voMipmap::kBoxFilter);
        copy->SetCurrLevel(0);
    }

    // Clamped first, because a float outside the range of a byte must not be cast; 0.5 gives 127.
    auto unit = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f); };
    voMipmap::CompositeOptions opts;
    // A check box is drawn in its current colour, which moves between the on and off colours, and
    // takes its opacity from that colour's alpha.
    if (chunk->fFlags & Chunk::kActAsCB) {
        opts.fFlags = (chunk->fFlags & Chunk::kBlendAlpha) ? 0 : voMipmap::kBlendWriteAlpha;
        opts.fRedTint = chunk->fCurrColor.r;
        opts.fGreenTint = chunk->fCurrColor.g;
        opts.fBlueTint = chunk->fCurrColor.b;
        opts.fOpacity = unit(chunk->fCurrColor.a);
    } else {
        // The order decides when several flags are set: glowing wins over translucent, and
        // translucent over plain alpha. An image with none of them is drawn opaque.
        if (chunk->fFlags & Chunk::kGlowing)
            opts.fFlags = (chunk->fFlags & Chunk::kBlendAlpha) ? 0 : voMipmap::kMaskSrcAlpha;
        else if (chunk->fFlags & Chunk::kTranslucent)
            opts.fFlags = voMipmap::kMaskSrcAlpha;
        else if (chunk->fFlags & Chunk::kBlendAlpha)
            opts.fFlags = voMipmap::kCopySrcAlpha;
        else
            opts.fFlags = voMipmap::kForceOpaque;
        opts.fOpacity = unit(chunk->fCurrOpacity);
    }
    // Only uncompressed 32-bit images are composited. A negative position would become huge as
    // unsigned, so such an image is not drawn.
    if (px >= 0 && py >= 0 && dtMap->IsValid() && dtMap->GetPixelSize() == 32 &&
        !dtMap->IsCompressed() && copy->GetPixelSize() == 32 && !copy->IsCompressed())
        dtMap->Composite(copy.Get(), uint32_t(px), uint32_t(py), &opts);

    if (chunk->fFlags & Chunk::kCanLink) {
        vfJournalVisibleLink rect;
        // Uses the position and size after scaling, so the clickable area matches what is seen.
        // The right page's links lie beyond the width of the left page.
        rect.fChunk = chunk;
        rect.fLinkRect = {ToS16(px + XOffset(whichDTMap, dtMap)), ToS16(py),
                          ToS16(static_cast<int>(copy->GetWidth())),
                          ToS16(static_cast<int>(copy->GetHeight()))};
        fVisibleLinks.push_back(rect);
    }
}

// The references are held by the book data's key, not by the book. IImage skips images that are
// not loaded, so a page drawn before they arrive lacks them.
void vfJournalBook::ILoadAllImages(bool unload) {
    vfBookData* s = IGetBookData();
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!s || !s->GetKey() || !mgr)
        return;
    // Loading and releasing walk the same images, so the source must not change in between or
    // references would be left over.
    auto one = [&](const voKey& image) {
        if (!image)
            return;
        if (unload)
            s->GetKey()->Release(image);
        else
            mgr->AddViaNotify(image,
                              new voGenRefMsg(s->GetKey(), voRefMsg::kOnCreate, -1, kRefImage),
                              voRefFlags::kActiveRef);
    };
    if (fCoverFromHTML)
        one(fCoverMipKey);
    for (const auto& chunk : fHTMLSource) {
        if (chunk->fType == Chunk::kImage)
            one(chunk->fImageKey);
    }
}

void vfJournalBook::IPurgeDynaTextMaps() {
    vfBookData* s = IGetBookData();
    if (!s)
        return;
    // The edit controls keep maps of their own, which are purged separately below.
    for (uint32_t tag : {Tags::kTagTurnFrontDTMap, Tags::kTagRightDTMap, Tags::kTagTurnBackDTMap,
                         Tags::kTagLeftDTMap}) {
        if (voDynamicTextMap* dt = s->GetDTMap(tag))
            dt->PurgeImage();
    }
    for (vfGUIMultiLineEditCtrl* c :
         {s->LeftEditCtrl(), s->RightEditCtrl(), s->TurnFrontEditCtrl(), s->TurnBackEditCtrl()}) {
        if (c)
            c->PurgeDynaTextMapImage();
    }
}

void vfJournalBook::ICopyPage(voDynamicTextMap* source, voDynamicTextMap* target) {
    if (!source || !target || source == target || !source->IsValid() || !target->IsValid())
        return;
    // Maps of different sizes would read or write past one of the images.
    if (source->GetWidth() != target->GetWidth() || source->GetHeight() != target->GetHeight() ||
        source->GetPixelSize() != target->GetPixelSize() ||
        source->GetLevelSize(0) != target->GetLevelSize(0))
        return;
    // Copies level 0 only, byte for byte.
    std::copy_n(source->GetImage(), target->GetLevelSize(0), target->GetImage());
    // The device holds its own copy of the pixels; marking it dirty has the new ones sent.
    if (target->GetDeviceRef())
        target->GetDeviceRef()->SetDirty(true);
}

// ---- Layers ------------------------------------------------------------------------------

voKey vfJournalBook::INewLayerKey(const ST::string& name, crKeyedObject* layer) {
    // On failure the layer has already been released, so a caller that gets an empty key must not
    // touch or release it again.
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr || !GetKey()) {
        layer->UnRef();
        return {};
    }
    // The layer is filed in the book's own location.
    voKey key = mgr->NewKey(name, layer, GetKey()->GetUoid().GetLocation(), voLoadMask::kAlways);
    if (!key)
        layer->UnRef();
    return key;
}

voLayerInterface* vfJournalBook::IMakeBaseLayer(voMipmap* image) {
    if (!image || !GetKey())
        return nullptr;
    auto* layer = new voLayer;
    if (!INewLayerKey(ST::format("{}_{}", GetKeyName(), gBaseLayerNum++), layer))
        return nullptr;
    // The bottom layer of the cover: no blending, and depth is written as usual.
    PlainLayerState(layer, 0, crGMatState::kShadeReallyNoFog, 0);
    if (fTintCover)
        layer->SetRuntimeColor(crColorRGBA(fCoverTint.r, fCoverTint.g, fCoverTint.b, 1.f));
    // Turns the image upside down: v = 0 reads its last row and v = 1 its first.
    layer->SetTransform(UVTransform(1.f, 0.f, -1.f, 1.f));
    GiveTexture(layer, image);
    return layer;
}

voLayerInterface* vfJournalBook::IMakeDecalLayer(vfEsHTMLChunk* decalChunk, voMipmap* decal,
                                                 voMipmap* baseMipmap) {
    // Each of the four sizes is divided by or scaled from below, so an empty image is refused.
    if (!decal || !baseMipmap || !GetKey() || !decal->GetWidth() || !decal->GetHeight() ||
        !baseMipmap->GetWidth() || !baseMipmap->GetHeight())
        return nullptr;
    auto* layer = new voLayer;
    if (!INewLayerKey(ST::format("{}_{}_d", GetKeyName(), gDecalLayerNum++), layer))
        return nullptr;
    // Blended over the base and kept from writing depth, since it lies in the same plane.
    PlainLayerState(layer, crGMatState::kBlendAlpha, crGMatState::kShadeReallyNoFog,
                    crGMatState::kZNoZWrite);
    if (decalChunk->fTintDecal)
        layer->SetRuntimeColor(crColorRGBA(fCoverTint.r, fCoverTint.g, fCoverTint.b, 1.f));
    const float bw = static_cast<float>(baseMipmap->GetWidth());
    const float bh = static_cast<float>(baseMipmap->GetHeight());
    const float dw = static_cast<float>(decal->GetWidth());
    const float dh = static_cast<float>(decal->GetHeight());
    float x;
    switch (decalChunk->fFlags & Chunk::kAlignMask) {
    case Chunk::kLeft:
        // Positions are in pixels of the base image. Only left alignment uses a page margin; right
        // alignment puts the decal flush with the edge.
        x = static_cast<float>(fPageLMargin);
        break;
    case Chunk::kRight:
        x = bw - dw;
        break;
    case Chunk::kCenter:
        x = bw / 2.f - dw / 2.f;
        break;
    default:
        x = decalChunk->fAbsoluteX;
        break;
    }
    // The alignment flags govern x alone.
    const float y = decalChunk->fAbsoluteY;
    // On a base 512 wide, a decal of 128 at x = 256 has xs = 4: u = 0.5 maps to 0 and u = 0.75 to
    // 1, so it fills that quarter.
    float xs = bw / dw, ys = bh / dh;
    if (decalChunk->fNoResizeImg)
        NoResizeScales(*this, xs, ys);
    // (u, v) -> (xs (u - x / bw), ys ((1 - v) - y / bh))
    layer->SetTransform(UVTransform(xs, -xs * x / bw, -ys, ys * (1.f - y / bh)));
    GiveTexture(layer, decal);
    return layer;
}

// A movie is a stack of two layers: a plain one at the bottom holding state and transform, and the
// movie layer above supplying the picture. A movie already loaded is only placed again.
voLayerAVI* vfJournalBook::IMakeMovieLayer(vfEsHTMLChunk* chunk, uint16_t x, uint16_t y,
                                           voMipmap* baseMipmap, uint32_t whichDTMap) {
    if (!chunk || !baseMipmap || !GetKey())
        return nullptr;
    voLayerAVI* movie = nullptr;
    voLayer* under = nullptr;
    uint32_t mw = 0, mh = 0;
    if (const loadedMovie* existing = IMovieAlreadyLoaded(chunk)) {
        movie = existing->movieLayer;
        voLayerInterface* bottom = movie->BottomOfStack();
        // If the movie is its own bottom layer there is nothing to place, and the transform step
        // is skipped.
        under = bottom != movie ? voLayer::ConvertNoRef(bottom) : nullptr;
        if (auto* tex = voMipmap::ConvertNoRef(movie->GetTexture())) {
            mw = tex->GetWidth();
            mh = tex->GetHeight();
        }
    } else {
        auto* plain = new voLayer;
        auto* made = new voLayerAVI;
        const uint32_t n = gMovieLayerNum++;
        if (!INewLayerKey(ST::format("{}_{}_ml", GetKeyName(), n), plain)) {
            // The movie layer has no key yet and is released by hand; INewLayerKey has already
            // released the plain one.
            made->UnRef();
            return nullptr;
        }
        if (!INewLayerKey(ST::format("{}_{}_m", GetKeyName(), n), made))
            return nullptr;
        // This reference keeps the movie alive while no material holds it. It is given back below
        // if the movie yields no picture, and by IMovie if a new one does not fit.
        made->GetKey()->RefObject();
        made->AttachViaNotify(plain);
        // A movie named in the mark-up is a name inside the movie folder.
        made->SetMovieName(voFileName(ST::format("avi/{}", chunk->fText)));
        // The first frame is needed now, as its size decides the placing.
        made->Eval(0.0, 0, 0);
        auto* tex = voMipmap::ConvertNoRef(made->GetTexture());
        if (!tex || !tex->GetWidth() || !tex->GetHeight()) {
            made->GetKey()->UnRefObject();
            return nullptr;
        }
        movie = made;
        under = plain;
        mw = tex->GetWidth();
        mh = tex->GetHeight();
    }

    const float bw = static_cast<float>(baseMipmap->GetWidth());
    const float bh = static_cast<float>(baseMipmap->GetHeight());
    int px = x, py = y;
    // The sizes divide below, so a movie without a picture or a map without extent gets no
    // transform.
    if (under && mw && mh && bw > 0.f && bh > 0.f) {
        PlainLayerState(under, crGMatState::kBlendAlpha, 0, crGMatState::kZNoZWrite);
        if (chunk->fFlags & Chunk::kFloating) {
            px = chunk->fAbsoluteX;
            py = chunk->fAbsoluteY;
        }
        // Applied after the floating position, so an alignment replaces a floating movie's x but
        // not its y.
        switch (chunk->fFlags & Chunk::kAlignMask) {
        case Chunk::kLeft:
            px = static_cast<int>(fPageLMargin);
            break;
        case Chunk::kRight:
            px = static_cast<int>(bw) - static_cast<int>(fPageRMargin) - static_cast<int>(mw);
            break;
        case Chunk::kCenter:
            px = static_cast<int>(bw) / 2 - static_cast<int>(mw) / 2;
            break;
        default:
            break;
        }
        float xs = bw / static_cast<float>(mw), ys = bh / static_cast<float>(mh);
        if (chunk->fNoResizeImg)
            NoResizeScales(*this, xs, ys);
        // The shift that makes the movie begin at px: with bw = 512, mw = 128 and px = 128, xs is
        // 4 and tx is -1, so u = 0.25 maps to 0 and u = 0.5 to 1.
        const float tx = -xs * static_cast<float>(px) / bw;
        const float ty = -ys * static_cast<float>(py) / bh;
        // The cover is flipped top to bottom like its base layer. The left page and the turning
        // page's back run u the other way, so there the movie is mirrored to read correctly.
        if (chunk->fOnCover)
            under->SetTransform(UVTransform(xs, tx, -ys, ys + ty)); // v -> 1 - v
        else if (whichDTMap == Tags::kTagLeftDTMap || whichDTMap == Tags::kTagTurnBackDTMap)
            under->SetTransform(UVTransform(-xs, xs + tx, ys, ty)); // u -> 1 - u
        else
            under->SetTransform(UVTransform(xs, tx, ys, ty));
    }
    if (chunk->fFlags & Chunk::kCanLink) {
        vfJournalVisibleLink rect;
        rect.fChunk = chunk;
        rect.fLinkRect = {ToS16(px + XOffset(whichDTMap, baseMipmap)), ToS16(py),
                          ToS16(static_cast<int>(mw)), ToS16(static_cast<int>(mh))};
        fVisibleLinks.push_back(rect);
    }
    // Done for a reused layer too, so placing a movie again also starts its clock again. Without
    // fLoopMovie it plays from 0 to its length once.
    voAnimTimeConvert& tc = movie->GetTimeConvert();
    const float length = movie->GetLength();
    tc.SetBegin(0.f);
    tc.SetEnd(length);
    if (chunk->fLoopMovie) {
        tc.SetLoopPoints(0.f, length);
        tc.Loop(true);
    }
    tc.Start();
    return movie;
}

void vfJournalBook::ISetDecalLayers(crGMaterial* material,
                                    const std::vector<voLayerInterface*>& layers) {
    if (!material)
        return;
    // Everything goes, movies included, and the new layers are added in the order given, which is
    // the order they are stacked in.
    LayersLeave(material, false);
    for (voLayerInterface* layer : layers)
        material->AddLayerViaNotify(layer);
}

// The source's movies replace those of the destination, which are dropped, not swapped. Other
// layers of both materials stay where they are.
void vfJournalBook::IMoveMovies(crGMaterial* source, crGMaterial* dest) {
    if (!source || !dest || !source->GetKey() || !dest->GetKey())
        return;
    // Gathers the layers before any is removed, as removal changes the indices being walked.
    const auto movies = [](crGMaterial* material) {
        std::vector<voLayerInterface*> found;
        for (size_t i = 0; i < material->GetNumLayers(); ++i) {
            voLayerInterface* layer = material->GetLayer(i);
            if (layer && voLayerAVI::ConvertNoRef(layer))
                found.push_back(layer);
        }
        return found;
    };
    // Looks the layer up by address each time, because earlier removals may have shifted it.
    const auto leave = [](crGMaterial* material, voLayerInterface* layer) {
        for (size_t i = 0; i < material->GetNumLayers(); ++i) {
            if (material->GetLayer(i) == layer && layer->GetKey()) {
                LayerLeaves(material, i);
                return;
            }
        }
    };
    const std::vector<voLayerInterface*> moved = movies(source);
    // Between leaving the source and joining the destination the layers are held by plain pointers
    // only. The reference taken in IMakeMovieLayer keeps page movies alive meanwhile.
    for (voLayerInterface* layer : moved)
        leave(source, layer);
    for (voLayerInterface* layer : movies(dest))
        leave(dest, layer);
    for (voLayerInterface* layer : moved)
        dest->AddLayerViaNotify(layer);
}

const vfJournalBook::loadedMovie*
vfJournalBook::IMovieAlreadyLoaded(const vfEsHTMLChunk* chunk) const {
    for (const loadedMovie& m : fLoadedMovies) {
        // The index is compared as well as the name, so the same film shown in two places gets a
        // layer for each.
        if (m.movieChunk && m.movieChunk->fText == chunk->fText &&
            m.movieChunk->fText.size() == chunk->fText.size() &&
            m.movieChunk->fMovieIndex == chunk->fMovieIndex)
            return &m;
    }
    // A match is returned as a pointer into fLoadedMovies, good only until the list next changes.
    return nullptr;
}
