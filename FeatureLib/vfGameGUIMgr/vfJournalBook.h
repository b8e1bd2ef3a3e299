// vfJournalBook: one book a script shows to the player. It is made from a
// mark-up source, an optional cover image, the key that hears its events
// (the callback key) and the name of a book style (vfBookData). It compiles
// its source (vfBookSource), lays its pages out into the style's 512 x 512
// page text maps, builds the cover's and the movies' layers, and drives the
// style's controls to show, open, close and turn pages. While editing, the
// pages are the style's chained edit controls.
//
// Script glue makes books with a key; the book holds its callback key and
// its images by key. It is its style's current book while shown, and it
// clears that on Hide and when it goes. The movie layers it started are held
// by one object reference on their keys, dropped on Hide and when the
// source is freed. The style registry is one per process, kept here: each
// style is held by its key from LoadGUI to UnloadGUI or SingletonShutdown.
//
// Main thread only.
#pragma once

#include "vfGameGUIMgr/vfBookData.h"
#include "vfGameGUIMgr/vfBookSource.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voUoid.h"

#include <cstdint>
#include <map>
#include <vector>

class crGMaterial;
class voDynamicTextMap;
class voLayerAVI;
class voLayerInterface;
class voMipmap;

// A clickable rectangle of a page: x runs across both pages.
struct vfJournalVisibleLink {
    struct Rect {
        int16_t fX = 0;
        int16_t fY = 0;
        int16_t fWidth = 0;
        int16_t fHeight = 0;
        bool Contains(int x, int y) const {
            return fX <= x && x <= fX + fWidth && fY <= y && y <= fY + fHeight;
        }
    };
    vfEsHTMLChunk* fChunk = nullptr; // the link's chunk; not owned
    Rect fLinkRect;
};

class vfJournalBook : public crKeyedObject, public vfBookSource {
    VO_CREATABLE(vfJournalBook, crKeyedObject)
public:
    enum NotifyTypes : uint32_t {
        kNotifyImageLink = 0,
        kNotifyShow = 1,
        kNotifyHide = 2,
        kNotifyNextPage = 3,
        kNotifyPreviousPage = 4,
        kNotifyCheckUnchecked = 5,
        kNotifyClose = 6,
        kNotifyOpen = 7,
    };
    enum Refs : int8_t { kRefImage = 0 };
    // The page frame every page is laid out in.
    static constexpr uint32_t kPageSize = 512;

    struct loadedMovie {
        vfEsHTMLChunk* movieChunk = nullptr; // not owned
        voLayerAVI* movieLayer = nullptr;    // held by one object reference on its key
    };

    // ---- The style registry ----

    static void SingletonInit();
    static void SingletonShutdown();
    static void LoadGUI(const ST::string& guiName);
    static void UnloadGUI(const ST::string& guiName);
    static void UnloadAllGUIs();
    // The style registered under name, or none.
    static vfBookData* GetBookGUI(const ST::string& name);

    // ---- A book ----

    vfJournalBook(const ST::string& source, const voKey& coverKey = voKey(),
                  const voKey& callbackKey = voKey(),
                  const voLocation& hintLoc = voLocation::kGlobalFixedLoc,
                  const ST::string& guiName = "");
    ~vfJournalBook() override;

    void SetGUI(const ST::string& guiName);
    void Show(bool startOpened);
    void Hide();
    void Open(uint32_t startingPage = 0);
    void Close();
    void CloseAndHide();
    void NextPage();
    void PreviousPage();
    void GoToPage(uint32_t page);
    uint32_t GetCurrentPage() const { return fCurrentPage; }
    void AllowPageTurning(bool allow) { fAllowTurning = allow; }
    void SetEditable(bool editable) override;
    ST::string GetEditableText() const;
    void SetEditableText(const ST::string& text);
    void SetBookSize(float width, float height);
    void SetPageMargin(uint32_t margin);
    voKey GetMovie(uint8_t index) const;
    bool MsgReceive(voMessage* msg) override;

    // ---- For the style ----

    void ISendNotify(uint32_t type, uint32_t linkID = 0);
    void ITriggerCloseWithNotify(bool closeNotOpen, bool immediate);
    void IFinishShow(bool startOpened);
    int32_t IFindCurrVisibleLink(bool rightSide, bool hoverPoint) const;
    void IHandleCheckClick(uint32_t linkIndex, vfBookData::WhichSide side);
    int32_t IFindAnchor(const ST::string& name) const;
    void IFlipToAnchor(const ST::string& name);

    // ---- Layout and drawing ----

    void IRenderPage(uint32_t page, uint32_t whichDTMap);
    void IRecalcPageStarts(uint32_t upToPage);
    // The font in force at a chunk: each property from the nearest font
    // change at or before it that sets it, else the default (Arial, 24,
    // plain, black, no extra spacing). The text link in force there is the
    // nearest link chunk at or before it (null for none). Both come from a
    // table made once for the compiled source, so that laying out every
    // page costs no walk back over the source.
    void IFindFontProps(uint32_t chunkIdx, ST::string& face, uint8_t& size, uint8_t& flags,
                        crColorRGBA& color, int16_t& spacing) const;
    vfEsHTMLChunk* IFindLinkInForce(uint32_t chunkIdx) const;
    void IDrawMipmap(vfEsHTMLChunk* chunk, uint16_t x, uint16_t y, voMipmap* mip,
                     voDynamicTextMap* dtMap, uint32_t whichDTMap);
    voLayerInterface* IMakeBaseLayer(voMipmap* image);
    voLayerInterface* IMakeDecalLayer(vfEsHTMLChunk* decalChunk, voMipmap* decal,
                                      voMipmap* baseMipmap);
    voLayerAVI* IMakeMovieLayer(vfEsHTMLChunk* chunk, uint16_t x, uint16_t y, voMipmap* baseMipmap,
                                uint32_t whichDTMap);
    static void ISetDecalLayers(crGMaterial* material,
                                const std::vector<voLayerInterface*>& layers);
    static void IMoveMovies(crGMaterial* source, crGMaterial* dest);
    void ILoadAllImages(bool unload);
    void IPurgeDynaTextMaps();
    const loadedMovie* IMovieAlreadyLoaded(const vfEsHTMLChunk* chunk) const;
    // Copies the pixels of one page map into another of the same size.
    static void ICopyPage(voDynamicTextMap* source, voDynamicTextMap* target);
    void IFreeSource() override;

    // ---- State, for the style and for inspection ----

    const ST::string& GetCurBookGUI() const { return fCurBookGUI; }
    vfBookData* IGetBookData() const;
    bool AreWeShowing() const { return fAreWeShowing; }
    bool AreEditing() const { return fAreEditing; }
    bool AllowTurning() const { return fAllowTurning; }
    uint32_t LastPage() const { return fLastPage; }
    float GetWidthScale() const { return fWidthScale; }
    const voKey& GetCallbackKey() const { return fCallbackKey; }
    float GetHeightScale() const { return fHeightScale; }
    const std::vector<vfJournalVisibleLink>& VisibleLinks() const { return fVisibleLinks; }
    const std::vector<loadedMovie>& LoadedMovies() const { return fLoadedMovies; }
    void SetCurrentPage(uint32_t page) { fCurrentPage = page; }

protected:
    void IEditFontFace(const ST::string& face) override;
    void IEditFontSize(uint8_t size) override;
    void IEditFontStyle(uint8_t style) override;
    void IEditFontColor(const crColorRGBA& color) override;
    void IEditMargins() override;

private:
    class IPageLayout; // one page's layout and its steps (vfJournalBookPages.cpp)

    // The key under which a made layer is kept, with its running number.
    voKey INewLayerKey(const ST::string& name, crKeyedObject* layer);
    void IReleaseMovies();
    void IRecordParagraphLinks(vfEsHTMLChunk* link, uint16_t x, uint16_t y, uint16_t lastX,
                               uint16_t lastY, voDynamicTextMap* dt, uint32_t which,
                               int16_t spacing);

    // What is in force at each chunk of fHTMLSource, made when first asked
    // for and dropped with the source; a paragraph the layout splits off is
    // entered with what was in force before it.
    // The face is the text of the change that set it (null for the default),
    // so that a change costs no copy of a name: the chunks outlive the table,
    // which is dropped with them.
    struct IFontInForce {
        const ST::string* fFace = nullptr;
        uint8_t fSize = 24;
        uint8_t fFlags = 0; // voDynamicTextMap font flags
        crColorRGBA fColor{0.f, 0.f, 0.f, 1.f};
        int16_t fSpacing = 0;
    };
    struct IInForce {
        uint32_t fFont = 0; // into fFonts
        int32_t fLink = -1; // the link chunk's index; -1 for none
    };
    void IMakeInForce() const;
    void IChunkInserted(size_t at);

    ST::string fUncompiledSource;
    voLocation fDefLoc;
    std::vector<loadedMovie> fLoadedMovies;
    voKey fCallbackKey;
    bool fAreWeShowing = false;
    uint32_t fCurrentPage = 0;
    bool fWantEditing = false;
    bool fAllowTurning = true;
    std::vector<vfJournalVisibleLink> fVisibleLinks;
    ST::string fCurBookGUI;
    mutable std::vector<IFontInForce> fFonts; // the defaults, then one per font change
    mutable std::vector<IInForce> fInForce;   // one per chunk of fHTMLSource; empty until asked

    static std::map<ST::string, vfBookData*>& IBookGUIs();
};
