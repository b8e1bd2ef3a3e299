/*
 * Carries out the reading, writing, measuring, drawing and comparing of list box elements, and
 * passes the hidden state of a tree node down its branch. The base class holds the steps that text
 * lines and tree nodes share: reading the selected byte, setting colours, measuring and comparing
 * text. A text or tree record is read in two stages, so its Read puts the old selection back when
 * the second stage fails. Colours and alignment are state of the text map, so each Draw sets them
 * before it draws a string. The tree methods recurse through fChildren and rely on AddChild
 * keeping that graph free of loops.
 */
#include "vfGameGUIMgr/vfGUIListElement.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voGImage/crCodecManager.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voMipmap.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cstring>

namespace {

// Text lines and tree titles keep 4 pixels clear on each side.
constexpr uint16_t kTextInset = 4;
// The height of a line whose font measures none.
constexpr uint16_t kDefaultTextHeight = 10;

// Subtracts without wrapping below zero: 20 less 8 gives 12, while 5 less 8 gives 0, where a bare
// cast to 16 bits would give 65533 and so a huge clip width.
uint16_t LessOrZero(uint16_t value, uint16_t minus) {
    return value > minus ? static_cast<uint16_t>(value - minus) : uint16_t(0);
}

} // namespace

// ---- The base -----------------------------------------------------------------

bool vfGUIListElement::IReadSelected(crStream* stream, const char* className) {
    crCheckedReader in(stream);
    uint8_t selected = 0;
    if (!in.Byte(&selected)) {
        voStatusLog::RefuseRecord(className, "selected flag cut short");
        return false;
    }
    // Assigned only once the byte has been read, so a failure here leaves the old selection in
    // place.
    fSelected = selected != 0;
    return true;
}

void vfGUIListElement::IWriteSelectedByte(crStream* stream, bool selected) {
    stream->WriteByte(selected ? 1 : 0);
}

// Must run before the string is drawn, because the selection fill would cover text already there.
// Only a selected element is filled; an unselected one is drawn on whatever the map already shows
// in that rectangle.
void vfGUIListElement::ISetTextColors(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t width,
                                      uint16_t height) {
    vfGUIColorScheme* scheme = fColors.Get();
    if (!scheme)
        return;
    if (IsSelected()) {
        map->FillRect(x, y, width, height, scheme->fSelBackColor);
        // The last argument is true only when the scheme is marked transparent and the background
        // behind the text has an alpha of exactly 0; either one alone is not enough.
        map->SetTextColor(scheme->fSelForeColor,
                          scheme->fTransparent && scheme->fSelBackColor.a == 0.f);
    } else {
        map->SetTextColor(scheme->fForeColor, scheme->fTransparent && scheme->fBackColor.a == 0.f);
    }
}

// Either output pointer may be null. With a null map nothing is measured, which gives width 0 and
// height 10, so the line still takes up room in a layout.
void vfGUIListElement::IMeasureText(voDynamicTextMap* map, const ST::string& text, uint16_t* width,
                                    uint16_t* height) {
    uint16_t measuredHeight = 0;
    const uint16_t measuredWidth = map ? map->CalcStringWidth(text, &measuredHeight) : 0;
    if (width)
        *width = measuredWidth;
    if (height)
        *height = measuredHeight == 0 ? kDefaultTextHeight : measuredHeight;
}

int32_t vfGUIListElement::ICompareText(const ST::string& mine, const ST::string& theirs) {
    const size_t shorter = std::min(mine.size(), theirs.size());
    for (size_t i = 0; i < shorter; ++i) {
        // Compared as unsigned bytes so that UTF-8 text sorts after ASCII: the lead byte 0xC3
        // counts as 195 and follows 'z' (122), while as a signed char it would be negative and
        // come first. The first byte that differs decides, so "abd" against "abc" gives 1.
        const auto a = static_cast<unsigned char>(mine.c_str()[i]);
        const auto b = static_cast<unsigned char>(theirs.c_str()[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return static_cast<int32_t>(mine.size()) - static_cast<int32_t>(theirs.size());
}

// ---- Text ---------------------------------------------------------------------

bool vfGUIListText::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // IReadSelected overwrites fSelected before the text is known to be good, so the old value is
    // kept here for the failure path.
    const bool before = fSelected;
    if (!IReadSelected(stream, "vfGUIListText"))
        return false;
    crCheckedReader in(stream);
    // The text goes into a local first; fText changes only after the whole record has been
    // accepted.
    ST::string text;
    if (!in.SafeString(&text, ST::check_validity)) {
        fSelected = before;
        voStatusLog::RefuseRecord("vfGUIListText", "text cut short or not UTF-8");
        return false;
    }
    fText = text;
    return true;
}

void vfGUIListText::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // The flag goes before the text because Read takes them in that order.
    IWriteSelected(stream);
    stream->WriteSafeString(fText);
}

bool vfGUIListText::Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
                         uint16_t maxHeight) {
    map->SetJustify(static_cast<voDynamicTextMap::Justify>(fJustify));
    ISetTextColors(map, x, y, maxWidth, maxHeight);
    // The inset is taken off both sides: at x = 10 with maxWidth 100 the text starts at 14 and may
    // use 92 pixels. A longer text is clipped, not refused, which is why Draw answers true in
    // every case.
    map->DrawClippedString(static_cast<int16_t>(x + kTextInset), static_cast<int16_t>(y), GetText(),
                           LessOrZero(maxWidth, 2 * kTextInset), maxHeight);
    return true;
}

void vfGUIListText::GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height) {
    IMeasureText(map, GetText(), width, height);
}

int32_t vfGUIListText::CompareTo(vfGUIListElement* other) {
    // The type check has to come before the static_cast, which does no checking of its own. Both
    // sides then go through the virtual GetText, so a derived kind is compared by the text it
    // draws.
    if (!other || other->GetType() != kText)
        return -2;
    return ICompareText(GetText(), static_cast<vfGUIListText*>(other)->GetText());
}

void vfGUIListText::SetJustify(uint8_t justify) {
    // Draw casts fJustify straight to the map's enum, so unknown values are replaced here; 7, for
    // example, becomes kLeftJustify.
    fJustify = justify == kCenter         ? kCenter
               : justify == kRightJustify ? kRightJustify
                                          : kLeftJustify;
}

// ---- Picture ------------------------------------------------------------------

vfGUIListPicture::vfGUIListPicture(const voKey& mipmapKey, bool respectAlpha)
    : vfGUIListElement(kPicture), fMipmapKey(mipmapKey), fRespectAlpha(respectAlpha) {
    // Only an image already loaded at this moment can be checked and copied. If it is not loaded
    // yet, the given key is kept as it is.
    voMipmap* image = IImage();
    if (image && image->GetCompressionType() == voMipmap::kDirectXCompression) {
        // Block-compressed pixels cannot be composited into a text map: an
        // uncompressed copy on a key of its own stands in for the image.
        crResMgr* mgr = crgResMgr::ResMgr();
        voMipmap* copy =
            crCodecManager::Instance().CreateUncompressedMipmap(image, crCodecManager::k32BitDepth);
        // The copy can only be used through a key, and making one needs the resource manager.
        // Without a manager the copy is released again and the original key stays.
        if (copy && mgr) {
            fMipmapKey = mgr->NewKey(ST::format("{}_uncomp", fMipmapKey->GetName()), copy,
                                     fMipmapKey->GetUoid().GetLocation(), voLoadMask::kAlways);
        } else if (copy) {
            copy->UnRef(nullptr);
        }
        // With no codec for the format the compressed image stays; its
        // drawing then does what a compressed source does in the map.
    }
    // The reference is taken after the possible swap, so it falls on the key that is kept.
    // fReferenced records it for the destructor, which releases it on the same key, as nothing
    // changes fMipmapKey later.
    if (fMipmapKey) {
        fMipmapKey->RefObject(voRefFlags::kActiveRef);
        fReferenced = true;
    }
}

vfGUIListPicture::~vfGUIListPicture() {
    if (fReferenced && fMipmapKey)
        fMipmapKey->UnRefObject(voRefFlags::kActiveRef);
}

// Looked up afresh on each use instead of being stored, so callers must handle null each time and
// no pointer outlives the image.
voMipmap* vfGUIListPicture::IImage() const {
    return fMipmapKey ? voMipmap::ConvertNoRef(fMipmapKey->ObjectIsLoaded()) : nullptr;
}

bool vfGUIListPicture::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // The flag is the whole record, so there is no later stage that could fail and no old value to
    // restore.
    return IReadSelected(stream, "vfGUIListPicture");
}

void vfGUIListPicture::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    IWriteSelected(stream);
}

bool vfGUIListPicture::Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
                            uint16_t maxHeight) {
    // The fill comes before the image checks, so a selected picture still shows its highlight
    // while its image is not loaded.
    if (IsSelected() && fColors)
        map->FillRect(x, y, maxWidth, maxHeight, fColors->fSelBackColor);
    voMipmap* image = IImage();
    if (!image)
        return true;
    // The border counts on both sides: a 40 x 30 image with border 2 needs 44 x 34 pixels, and a
    // maxWidth of 43 is refused.
    const uint32_t border = 2u * fBorderSize;
    if (maxWidth < image->GetWidth() + border || maxHeight < image->GetHeight() + border)
        return false;
    // A map that is not valid skips the drawing but still answers true, since false would mean
    // that the picture does not fit.
    if (map->IsValid()) {
        map->DrawImage(static_cast<uint16_t>(x + fBorderSize),
                       static_cast<uint16_t>(y + fBorderSize), image,
                       fRespectAlpha ? voDynamicTextMap::kImgBlend : voDynamicTextMap::kImgNoAlpha);
    }
    return true;
}

void vfGUIListPicture::GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height) {
    (void)map;
    voMipmap* image = IImage();
    // Uses the same sum as the fit test in Draw, so the two must change together. With border 2 a
    // 40 x 30 image gives 44 x 34, and a missing image gives 4 x 4.
    const uint32_t border = 2u * fBorderSize;
    const uint32_t w = (image ? image->GetWidth() : 0) + border;
    const uint32_t h = (image ? image->GetHeight() : 0) + border;
    if (width)
        *width = static_cast<uint16_t>(w);
    if (height)
        *height = static_cast<uint16_t>(h);
}

// ---- Tree node ----------------------------------------------------------------

bool vfGUIListTreeRoot::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    const bool before = fSelected;
    if (!IReadSelected(stream, "vfGUIListTreeRoot"))
        return false;
    // Only the flag and the title are in the record. The open state and the children are not
    // touched by reading, nor are they saved by Write.
    crCheckedReader in(stream);
    ST::string title;
    if (!in.SafeString(&title, ST::check_validity)) {
        fSelected = before;
        voStatusLog::RefuseRecord("vfGUIListTreeRoot", "title cut short or not UTF-8");
        return false;
    }
    fText = title;
    return true;
}

void vfGUIListTreeRoot::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    IWriteSelected(stream);
    stream->WriteSafeString(fText);
}

bool vfGUIListTreeRoot::Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
                             uint16_t maxHeight) {
    map->SetJustify(voDynamicTextMap::kLeftJustify);
    ISetTextColors(map, x, y, maxWidth, maxHeight);
    uint32_t textX = x;
    if (fSkin) {
        const vfSRect& icon = fSkin->GetElement(fShowChildren ? vfGUISkin::kTreeButtonOpen
                                                              : vfGUISkin::kTreeButtonClosed);
        // Centres the button in the row: a 12 pixel button in a 20 pixel row at y = 100 lands at
        // 104. A button taller than the row starts at the row's top, as centring would put it
        // above.
        const uint16_t iconY = icon.fHeight > maxHeight
                                   ? y
                                   : static_cast<uint16_t>(y + (maxHeight - icon.fHeight) / 2);
        if (voMipmap* texture = fSkin->GetTexture()) {
            map->DrawClippedImage(static_cast<uint16_t>(x + 2), iconY, texture, icon.fX, icon.fY,
                                  icon.fWidth, icon.fHeight, voDynamicTextMap::kImgSprite);
        }
        // The text moves over even when the skin has no texture to draw, so the title does not
        // jump once one is there. With x = 10 and a 16 pixel button it starts at 10 + 20 + 4 = 34;
        // without a skin, at 14.
        textX += icon.fWidth + 4u;
    }
    map->DrawClippedString(static_cast<int16_t>(textX + kTextInset), static_cast<int16_t>(y), fText,
                           LessOrZero(maxWidth, 2 * kTextInset), maxHeight);
    return true;
}

void vfGUIListTreeRoot::GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height) {
    uint16_t w = 0, h = 0;
    IMeasureText(map, fText, &w, &h);
    if (fSkin) {
        // The closed button measures both states.
        const vfSRect& icon = fSkin->GetElement(vfGUISkin::kTreeButtonClosed);
        h = std::max(h, icon.fHeight);
        w = static_cast<uint16_t>(w + icon.fWidth);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

int32_t vfGUIListTreeRoot::CompareTo(vfGUIListElement* other) {
    if (!other || other->GetType() != kTreeRoot)
        return -2;
    return ICompareText(fText, static_cast<vfGUIListTreeRoot*>(other)->fText);
}

bool vfGUIListTreeRoot::MouseClicked(int32_t localX, int32_t localY) {
    (void)localY;
    // The button is drawn from 2 pixels in, so offsets 0 and 1 miss it. Without a skin there is no
    // button and a click never toggles the branch. The vertical offset is ignored, so the full
    // height of the row counts.
    if (!fSkin || localX <= 1)
        return false;
    const vfSRect& icon = fSkin->GetElement(fShowChildren ? vfGUISkin::kTreeButtonOpen
                                                          : vfGUISkin::kTreeButtonClosed);
    if (localX > int32_t(icon.fWidth) + 2)
        return false;
    ShowChildren(!fShowChildren);
    return true;
}

// Changes flags only and lays nothing out; after a click it is the true from MouseClicked that
// asks the list box for a new layout.
void vfGUIListTreeRoot::ShowChildren(bool show) {
    fShowChildren = show;
    for (vfGUIListElement* child : fChildren)
        child->SetCollapsed(!show);
}

void vfGUIListTreeRoot::SetCollapsed(bool collapsed) {
    fCollapsed = collapsed;
    // Hiding reaches every depth, while showing stops at closed nodes. If an open node A holds a
    // closed node B, showing A again shows B, but B passes true on to its own children because its
    // fShowChildren is false.
    for (vfGUIListElement* child : fChildren)
        child->SetCollapsed(collapsed ? true : !fShowChildren);
}

// Compares pointers depth first. The recursion ends because AddChild refuses whatever would lead
// back to the node.
bool vfGUIListTreeRoot::IHolds(const vfGUIListElement* element) const {
    for (vfGUIListElement* child : fChildren) {
        if (child == element)
            return true;
        if (child->GetType() == kTreeRoot &&
            static_cast<vfGUIListTreeRoot*>(child)->IHolds(element))
            return true;
    }
    return false;
}

void vfGUIListTreeRoot::AddChild(vfGUIListElement* element) {
    if (!element || element == this)
        return;
    // Without this test two nodes could hold each other, and SetCollapsed and IHolds would then
    // recurse without end.
    if (element->GetType() == kTreeRoot && static_cast<vfGUIListTreeRoot*>(element)->IHolds(this))
        return;
    fChildren.push_back(element);
    // The level is worked out from this node's level at the time of the call; a later change of
    // fIndentLevel here is not passed on to the children.
    element->SetIndentLevel(static_cast<uint8_t>(fIndentLevel + 1));
    element->SetCollapsed(!fShowChildren);
}

// An index past the end is ignored. The element removed keeps the indent level and hidden state it
// had in the branch.
void vfGUIListTreeRoot::RemoveChild(size_t index) {
    if (index < fChildren.size())
        fChildren.erase(fChildren.begin() + static_cast<std::ptrdiff_t>(index));
}
