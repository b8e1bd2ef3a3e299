// The journal book's mark-up compiler: the book's text, written in a small
// tag language by scripts and age data, turned into a flat list of chunks
// (paragraphs, images, page breaks, font changes, text links, movies) that
// page layout walks in order, a second list of cover decorations, and the
// book-wide settings the tags change (margins, cover, size, editing).
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voUoid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One compiled piece of book content, owned by the list that holds it.
struct vfEsHTMLChunk {
    enum Type : uint8_t {
        kEmpty = 0,
        kParagraph = 1,
        kImage = 2,
        kPageBreak = 3,
        kFontChange = 4,
        kMargin = 5,
        kCover = 6,
        kBook = 7,
        kDecal = 8,
        kMovie = 9,
        kEditable = 10,
        kTextLink = 11,
    };

    enum Flags : uint32_t {
        // Font-change chunks.
        kFontBold = 1,
        kFontItalic = 2,
        kFontRegular = 4,
        kFontMask = 7,
        kFontColor = 8,
        kFontSpacing = 16,
        // Every other chunk: the alignment in the two low bits.
        kCenter = 1,
        kLeft = 2,
        kRight = 3,
        kAlignMask = 3,
        kBlendAlpha = 4,
        kCanLink = 8,
        kFloating = 16,
        kGlowing = 32,
        kActAsCB = 64,
        kChecked = 128,
        kTranslucent = 256,
        kValidEvent = 512,
    };

    explicit vfEsHTMLChunk(Type type)
        : fFlags(type == kParagraph ? uint32_t(kLeft) : 0u), fType(type) {
        if (type == kTextLink)
            fColor = crColorRGBA(0.f, 0.f, 1.f, 1.f);
    }

    ST::string fText;
    voKey fImageKey;
    uint8_t fFontSize = 0;
    uint32_t fFlags = 0;
    Type fType = kEmpty;
    uint32_t fEventID = 0;
    crColorRGBA fColor{0.f, 0.f, 0.f, 1.f};
    uint16_t fAbsoluteX = 0;
    uint16_t fAbsoluteY = 0;
    float fCurrOpacity = 1.f;
    float fSFXTime = 0.f;
    float fMinOpacity = 0.f;
    float fMaxOpacity = 1.f;
    crColorRGBA fCurrColor{0.f, 0.f, 0.f, 1.f};
    crColorRGBA fOffColor{0.f, 0.f, 0.f, 1.f};
    crColorRGBA fOnColor{0.f, 0.f, 0.f, 1.f};
    bool fNoResizeImg = false;
    int16_t fLineSpacing = 0;
    bool fTintDecal = false;
    bool fLoopMovie = true;
    bool fOnCover = false;
    uint8_t fMovieIndex = 0xFF;
};

// The compiled form of one book's source and the settings its tags chose.
// The journal book holds one and recompiles whenever its style changes.
class vfBookSource {
public:
    vfBookSource() = default;
    virtual ~vfBookSource() = default;
    vfBookSource(const vfBookSource&) = delete;
    vfBookSource& operator=(const vfBookSource&) = delete;

    using ChunkList = std::vector<std::unique_ptr<vfEsHTMLChunk>>;
    // Finds an image by name near a location; replaceable so that a book
    // can be compiled without a resource manager.
    using MipmapLookup = std::function<voKey(const ST::string& name, const voLocation& loc)>;

    // Compiles source; image names are looked up near hintLoc. Never fails.
    bool ICompileSource(const ST::string& source, const voLocation& hintLoc);
    // Deletes every chunk of both lists; a book also lets its movies go.
    virtual void IFreeSource();
    // Reads one option of a tag between cursor and end (see the .cpp).
    static bool IGetNextOption(const char*& cursor, const char* end, ST::string& name,
                               ST::string& value);
    // The image named name: at loc, then in the GUI's book image page, then
    // (on a network client) any image of the current age whose name holds
    // it.
    voKey IGetMipmapKey(const ST::string& name, const voLocation& loc) const;
    // The alignment a new paragraph takes: that of the last paragraph kept.
    uint8_t IFindLastAlignment() const;

    void SetMipmapLookup(MipmapLookup lookup) { fMipmapLookup = std::move(lookup); }
    // Switching to editing; the book itself does more with it.
    virtual void SetEditable(bool editable) { fAreEditing = editable; }
    bool IsEditing() const { return fAreEditing; }

    ChunkList fHTMLSource;
    ChunkList fCoverDecals;
    voKey fCoverMipKey;
    bool fCoverFromHTML = false;
    bool fTintCover = false;
    crColorRGBA fCoverTint{1.f, 1.f, 1.f, 1.f};
    float fWidthScale = 0.f;
    float fHeightScale = 0.f;
    uint32_t fPageTMargin = 0;
    uint32_t fPageLMargin = 0;
    uint32_t fPageBMargin = 0;
    uint32_t fPageRMargin = 0;
    std::vector<uint32_t> fPageStarts;
    uint32_t fLastPage = 0xFFFFFFFF;

protected:
    // The font and margin settings as the tags give them, for a book whose
    // style edits its pages in edit controls; nothing here.
    virtual void IEditFontFace(const ST::string& face) { (void)face; }
    virtual void IEditFontSize(uint8_t size) { (void)size; }
    // 1 bold, 2 italic, 3 both, 0 regular.
    virtual void IEditFontStyle(uint8_t style) { (void)style; }
    virtual void IEditFontColor(const crColorRGBA& color) { (void)color; }
    virtual void IEditMargins() {}

    bool fAreEditing = false;

private:
    class ICompiler; // one compilation's state and its steps (the .cpp)

    MipmapLookup fMipmapLookup;
};
