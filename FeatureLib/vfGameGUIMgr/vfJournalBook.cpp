/*
 * Moves one book through its life on screen by driving the controls, maps and materials of a style
 * that is looked up by name at each use. Show builds the cover and sends the cover animation to
 * one of its ends, IFinishShow makes the dialog visible, and Open draws the first pages. A page
 * turn draws only the turning leaf and then starts a flip, either from the laid-out source or,
 * while editing, by relinking the chained edit controls. fCurrentPage names the left page of the
 * spread, and fVisibleLinks describes the pages as drawn, so it is emptied before a new spread is
 * rendered. Hide gives up the style, the images and the movies.
 */
#include "vfGameGUIMgr/vfJournalBook.h"

#include "CoreLib/crAscii.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vfSurface/voLayerAVI.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "voGImage/voDynamicTextMap.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voSurface/crGMaterial.h"

#include <string_view>

namespace {

using Tags = vfJournalDlgProc;

// The sides are bit flags, and OR on a plain enum yields an integer, hence the cast back.
vfBookData::WhichSide WithSide(vfBookData::WhichSide pages, vfBookData::WhichSide side) {
    return static_cast<vfBookData::WhichSide>(pages | side);
}

} // namespace

// ---- The style registry ---------------------------------------------------------

std::map<ST::string, vfBookData*>& vfJournalBook::IBookGUIs() {
    // Made on first use, so a call during the start-up of other statics still finds a constructed
    // map.
    static std::map<ST::string, vfBookData*> guis;
    return guis;
}

// Returns null for an unknown name. It uses find and not operator[], which would enter a null
// style that the loops over the registry would then dereference.
vfBookData* vfJournalBook::GetBookGUI(const ST::string& name) {
    auto& guis = IBookGUIs();
    auto it = guis.find(name);
    return it == guis.end() ? nullptr : it->second;
}

// Loads the style that SetGUI and the constructor fall back on. UnloadGUI refuses to remove it, so
// it stays until SingletonShutdown.
void vfJournalBook::SingletonInit() {
    LoadGUI("BkBook");
}

// Makes and registers a style once per name. A second call with the same name does nothing, and
// without a resource manager nothing is registered, so GetBookGUI still returns null afterwards.
void vfJournalBook::LoadGUI(const ST::string& guiName) {
    auto& guis = IBookGUIs();
    if (guis.count(guiName))
        return;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return;
    vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance();
    // The style lives in the GUI manager's location when there is a manager with a key, otherwise
    // in the global fixed one.
    const voLocation loc =
        gui && gui->GetKey() ? gui->GetKey()->GetUoid().GetLocation() : voLocation::kGlobalFixedLoc;
    auto* data = new vfBookData(guiName);
    // The key takes the object's one reference; the registry's active
    // reference keeps it alive until the style is unloaded.
    const voKey key = mgr->NewKey(data->GetGUIName(), data, loc, voLoadMask::kAlways);
    // With no key, nothing else holds the new object, so its first reference is dropped here.
    if (!key) {
        data->UnRef();
        return;
    }
    key->RefObject();
    // Entered before the style's own LoadGUI runs, so a lookup by name during that load already
    // finds it.
    guis[guiName] = data;
    data->LoadGUI();
}

void vfJournalBook::UnloadGUI(const ST::string& guiName) {
    if (guiName == "BkBook")
        return;
    auto& guis = IBookGUIs();
    auto it = guis.find(guiName);
    if (it == guis.end())
        return;
    // The pointer is copied out first because erasing the entry invalidates the iterator. The
    // entry goes before the reference does, so the registry never names a style that may already
    // be destroyed.
    vfBookData* data = it->second;
    guis.erase(it);
    if (data->GetKey())
        data->GetKey()->UnRefObject();
}

void vfJournalBook::UnloadAllGUIs() {
    // The names are collected first because UnloadGUI erases from the map, which would break a
    // loop running over it. BkBook is in the list but survives.
    std::vector<ST::string> names;
    for (const auto& [name, data] : IBookGUIs())
        names.push_back(name);
    for (const ST::string& name : names)
        UnloadGUI(name);
}

void vfJournalBook::SingletonShutdown() {
    auto& guis = IBookGUIs();
    // Swapping empties the registry before the first style is released, so a book that looks up
    // its style while this runs gets null and not a dying object. Unlike UnloadAllGUIs, this drops
    // BkBook too.
    std::map<ST::string, vfBookData*> gone;
    gone.swap(guis);
    for (auto& [name, data] : gone) {
        if (data->GetKey())
            data->GetKey()->UnRefObject();
    }
}

// ---- Construction -------------------------------------------------------------------

vfJournalBook::vfJournalBook(const ST::string& source, const voKey& coverKey,
                             const voKey& callbackKey, const voLocation& hintLoc,
                             const ST::string& guiName)
    : fUncompiledSource(source), fDefLoc(hintLoc), fCallbackKey(callbackKey),
      fCurBookGUI(guiName.empty() ? ST::string("BkBook") : guiName) {
    // The cover key and the margins are inherited members, which an initialiser list cannot set.
    fCoverMipKey = coverKey;
    fPageTMargin = fPageLMargin = fPageBMargin = fPageRMargin = 16;
    // An unregistered style is loaded on demand here, whereas SetGUI falls back to BkBook.
    if (!GetBookGUI(fCurBookGUI))
        LoadGUI(fCurBookGUI);
    ICompileSource(fUncompiledSource, fDefLoc);
}

vfJournalBook::~vfJournalBook() {
    // Hide runs only for the book the style is showing, so destroying an idle book does not
    // disturb another one in the same style.
    if (vfBookData* s = IGetBookData(); s && s->CurBook() == this)
        Hide();
    // A style that is gone from the registry may still name this book.
    for (const auto& [name, data] : IBookGUIs()) {
        // SetGUI can change fCurBookGUI while the former style still points at this book, so every
        // registered style is checked, not just the present one.
        if (data->CurBook() == this)
            data->SetCurBook(nullptr);
    }
    // Inside the destructor this virtual call resolves to this class's version, which also
    // releases the movies.
    IFreeSource();
}

// Null when the style is no longer registered. Callers check at each use, because a stored pointer
// could outlive the style.
vfBookData* vfJournalBook::IGetBookData() const {
    return GetBookGUI(fCurBookGUI);
}

void vfJournalBook::IFreeSource() {
    fVisibleLinks.clear(); // they point into the chunks
    // The font table holds pointers to the text of chunks, so both tables must go before the base
    // class frees the chunks.
    fInForce.clear();
    fFonts.clear();
    vfBookSource::IFreeSource();
    // Runs after the chunks are gone, which works because it touches only the layers and never
    // movieChunk.
    IReleaseMovies();
}

void vfJournalBook::IReleaseMovies() {
    std::vector<loadedMovie> movies;
    // The member list is empty before any layer is released, so a second call cannot drop the same
    // reference twice.
    movies.swap(fLoadedMovies);
    for (const loadedMovie& m : movies) {
        if (m.movieLayer && m.movieLayer->GetKey())
            m.movieLayer->GetKey()->UnRefObject();
    }
}

void vfJournalBook::SetGUI(const ST::string& guiName) {
    // An empty name keeps the present style, and an unregistered one selects BkBook without trying
    // to load it.
    if (!guiName.empty())
        fCurBookGUI = GetBookGUI(guiName) ? guiName : ST::string("BkBook");
    // Applies a request that SetEditable had to put off because the former style could not edit.
    SetEditable(fWantEditing);
    ICompileSource(fUncompiledSource, fDefLoc);
}

// ---- Events ----------------------------------------------------------------------

void vfJournalBook::ISendNotify(uint32_t type, uint32_t linkID) {
    // A book made without a callback key sends no events.
    if (!fCallbackKey)
        return;
    auto* msg = new voNotifyMsg;
    msg->SetSender(voKey());
    msg->AddReceiver(fCallbackKey);
    msg->SetType(voNotifyMsg::kActivator);
    msg->SetState(0.f);
    msg->fID = 0;
    // Book events stay in this process.
    msg->SetAllBCastFlags(voMessage::kLocalPropagate);
    msg->AddBookEvent(type, linkID);
    msg->Send();
}

// ---- Showing and hiding -------------------------------------------------------------

void vfJournalBook::Show(bool startOpened) {
    vfBookData* s = IGetBookData();
    if (!s)
        return;
    s->StartedOpen(startOpened);
    // Hide and SetBookSize act on the style only when this book is its current one, so the claim
    // is made here, before anything is shown.
    s->SetCurBook(this);
    s->SetCurrSize(fWidthScale, fHeightScale);
    // The images must be in memory first, since the code below takes only what ObjectIsLoaded
    // returns and leaves out the rest.
    ILoadAllImages(false);

    if (crGMaterial* material = s->CoverMaterial()) {
        std::vector<voLayerInterface*> layers;
        voMipmap* cover =
            fCoverMipKey ? voMipmap::ConvertNoRef(fCoverMipKey->ObjectIsLoaded()) : nullptr;
        if (cover) {
            // The base goes in first; decals and movies follow in the order of fCoverDecals.
            if (voLayerInterface* base = IMakeBaseLayer(cover))
                layers.push_back(base);
            for (const auto& chunk : fCoverDecals) {
                if (chunk->fType == vfEsHTMLChunk::kDecal) {
                    voMipmap* decal =
                        chunk->fImageKey
                            ? voMipmap::ConvertNoRef(chunk->fImageKey->ObjectIsLoaded())
                            : nullptr;
                    if (decal) {
                        if (voLayerInterface* layer = IMakeDecalLayer(chunk.get(), decal, cover))
                            layers.push_back(layer);
                    }
                } else if (chunk->fType == vfEsHTMLChunk::kMovie) {
                    // Asked before the layer is made. Each entry in fLoadedMovies is paid for with
                    // one UnRefObject, so entering a known movie again would release it twice.
                    const bool known = IMovieAlreadyLoaded(chunk.get()) != nullptr;
                    voLayerAVI* movie =
                        IMakeMovieLayer(chunk.get(), 0, 0, cover, Tags::kTagLeftDTMap);
                    if (!movie)
                        continue;
                    layers.push_back(movie);
                    if (!known)
                        fLoadedMovies.push_back({chunk.get(), movie});
                    // The movie was made with the left page's tag, but a cover has no page links.
                    // Emptying the list keeps a cover movie from leaving a clickable area on the
                    // left page.
                    fVisibleLinks.clear();
                }
            }
        } else if (s->DefaultCover()) {
            if (voLayerInterface* base = IMakeBaseLayer(s->DefaultCover()))
                layers.push_back(base);
        }
        ISetDecalLayers(material, layers);
    }
    if (s->TurnPageButton())
        s->TurnPageButton()->SetVisible(false);
    // The cover jumps straight to its open or closed end. The dialog is still hidden at this
    // point; IFinishShow shows it.
    ITriggerCloseWithNotify(!startOpened, true);
}

// Sends the cover to its open or closed end and asks for a callback to the style when it gets
// there. For example, Show(true) passes false and true, which gives kStop with kGoToEnd and a
// kShowOpen callback on kSingleFrameEval. CloseAndHide passes true and false, which gives
// kContinue with kSetBackwards and a kShowClosed callback on kStop.
void vfJournalBook::ITriggerCloseWithNotify(bool closeNotOpen, bool immediate) {
    vfBookData* s = IGetBookData();
    if (!s)
        return;
    vfGUICheckBoxCtrl* cover = s->CoverButton();
    // The cover button takes clicks only while the book is closed.
    if (cover)
        cover->SetEnabled(closeNotOpen);
    // The state changes now and not when the animation ends, so Open and Close already see the new
    // state while the cover moves.
    s->CurrentlyOpen(!closeNotOpen);

    // The smart pointer takes over the reference from new, and SendAndKeep leaves it in place, so
    // it is released when this scope ends.
    crRef<voAnimCmdMsg> cmd(new voAnimCmdMsg, crStealRef);
    cmd->SetSender(s->GetKey());
    if (cover) {
        cmd->AddReceivers(cover->GetAnimationKeys());
        cmd->SetAnimName(cover->GetAnimationName());
    }
    if (immediate) {
        cmd->SetCmd(voAnimCmdMsg::kStop);
        cmd->SetCmd(closeNotOpen ? voAnimCmdMsg::kGoToBegin : voAnimCmdMsg::kGoToEnd);
    } else {
        cmd->SetCmd(voAnimCmdMsg::kContinue);
        cmd->SetCmd(closeNotOpen ? voAnimCmdMsg::kSetBackwards : voAnimCmdMsg::kSetForewards);
    }
    cmd->SetCmd(voAnimCmdMsg::kAddCallbacks);
    crRef<voEventCallbackMsg> cb(
        new voEventCallbackMsg(
            s->GetKey(),
            immediate ? voEventCallbackMsg::kSingleFrameEval : voEventCallbackMsg::kStop, 0, 0.f, 0,
            closeNotOpen ? vfBookData::kShowClosed : vfBookData::kShowOpen),
        crStealRef);
    cmd->AddCallback(cb.Get());
    cmd->SendAndKeep();
    // Only an animated move makes a sound; the jump made by Show is silent.
    if (!immediate && cover)
        cover->PlaySound(closeNotOpen ? vfGUIEvents::kMouseUp : vfGUIEvents::kMouseDown, false);
}

void vfJournalBook::IFinishShow(bool startOpened) {
    vfBookData* s = IGetBookData();
    if (!s)
        return;
    if (s->Dialog())
        s->Dialog()->Show();
    fAreWeShowing = true;
    // A book shown closed draws no pages yet; Open does that.
    if (startOpened) {
        fCurrentPage = 0;
        // One list serves both pages, so it is emptied once before the two are drawn, not between
        // them.
        fVisibleLinks.clear();
        IRenderPage(0, Tags::kTagLeftDTMap);
        IRenderPage(1, Tags::kTagRightDTMap);
        s->UpdatePageCorners(vfBookData::kBothSides);
    }
    ISendNotify(kNotifyShow, 0);
}

void vfJournalBook::Hide() {
    vfBookData* s = IGetBookData();
    // A book that is not the style's current one has nothing to hide, so repeated calls send no
    // second kNotifyHide.
    if (!s || s->CurBook() != this)
        return;
    if (vfGUIDialogMod* dialog = s->Dialog(); dialog && dialog->IsVisible()) {
        if (vfGameGUIMgrView* mgr = vfGameGUIMgrView::Instance())
            mgr->HideDialog(dialog);
    }
    s->SetCurBook(nullptr);
    ISendNotify(kNotifyHide, 0);
    ILoadAllImages(true);
    IPurgeDynaTextMaps();
    IReleaseMovies();
}

void vfJournalBook::Open(uint32_t startingPage) {
    vfBookData* s = IGetBookData();
    if (!s || s->CurrentlyOpen())
        return;
    ISendNotify(kNotifyOpen, 0);
    s->PlayBookCloseAnim(false);
    // When jumping ahead, the page starts up to the target are worked out before it is drawn.
    if (fCurrentPage < startingPage)
        IRecalcPageStarts(startingPage);
    fCurrentPage = startingPage;
    fVisibleLinks.clear();
    IRenderPage(startingPage, Tags::kTagLeftDTMap);
    IRenderPage(startingPage + 1, Tags::kTagRightDTMap);
    s->UpdatePageCorners(vfBookData::kBothSides);
}

void vfJournalBook::Close() {
    vfBookData* s = IGetBookData();
    // A book shown already open has no closed state to return to, so Close ignores it;
    // CloseAndHide hides it instead.
    if (!s || s->StartedOpen() || !s->CurrentlyOpen())
        return;
    ISendNotify(kNotifyClose, 0);
    s->PlayBookCloseAnim(true);
}

void vfJournalBook::CloseAndHide() {
    vfBookData* s = IGetBookData();
    if (!s)
        return;
    // Without a cover to swing shut, the book is hidden at once and no kNotifyClose is sent.
    if (s->StartedOpen() || !s->CurrentlyOpen()) {
        Hide();
        return;
    }
    // A leaf caught in mid-turn is taken away so that it does not hang over the closing cover.
    if (s->CurrentlyTurning() && s->TurnPageButton())
        s->TurnPageButton()->SetVisible(false);
    // The value 1 sets this apart from the 0 that Close sends.
    ISendNotify(kNotifyClose, 1);
    ITriggerCloseWithNotify(true, false);
}

// ---- Turning pages --------------------------------------------------------------------

void vfJournalBook::GoToPage(uint32_t page) {
    vfBookData* s = IGetBookData();
    // Clearing the lowest bit gives the left page of the spread: a request for 7 shows pages 6 and
    // 7.
    fCurrentPage = page & ~1u;
    fVisibleLinks.clear();
    IRenderPage(fCurrentPage, Tags::kTagLeftDTMap);
    IRenderPage(fCurrentPage + 1, Tags::kTagRightDTMap);
    if (s)
        s->UpdatePageCorners(vfBookData::kBothSides);
}

void vfJournalBook::NextPage() {
    vfBookData* s = IGetBookData();
    if (!s || s->CurrentlyTurning() || !fAllowTurning || !fAreWeShowing)
        return;
    if (fAreEditing) {
        // While editing, the end is where the right control shows the last of the text; fLastPage
        // plays no part.
        if (!s->IsEditable() || s->RightEditCtrl()->ShowingEndOfBuffer())
            return;
        fCurrentPage += 2;
        // For the flip, the turning leaf's two controls go between the outer ones: left feeds the
        // leaf's front, and its back feeds right.
        s->LeftEditCtrl()->SetNext(s->TurnFrontEditCtrl());
        s->TurnBackEditCtrl()->SetNext(s->RightEditCtrl());
        s->StartTriggeredFlip(false);
        ISendNotify(kNotifyNextPage, 0);
        return;
    }
    // Widened to 64 bits so that adding 2 cannot wrap. With fCurrentPage 4, a fLastPage of 5
    // refuses the turn and 6 allows it.
    if (uint64_t(fLastPage) < uint64_t(fCurrentPage) + 2)
        return;
    fCurrentPage += 2;
    fVisibleLinks.clear();
    // The leaf's front takes over the right page as it looks now and its back gets the new left
    // page. Going from 4 to 6, the front shows page 5 and the back page 6.
    ICopyPage(s->GetDTMap(Tags::kTagRightDTMap), s->GetDTMap(Tags::kTagTurnFrontDTMap));
    IMoveMovies(s->PageMaterial(vfBookData::kRightPage),
                s->PageMaterial(vfBookData::kTurnFrontPage));
    IRenderPage(fCurrentPage, Tags::kTagTurnBackDTMap);
    s->StartTriggeredFlip(false);
    ISendNotify(kNotifyNextPage, 0);
}

void vfJournalBook::PreviousPage() {
    vfBookData* s = IGetBookData();
    if (!s || s->CurrentlyTurning() || !fAllowTurning)
        return;
    if (fAreEditing) {
        if (!s->IsEditable())
            return;
        vfGUIMultiLineEditCtrl* left = s->LeftEditCtrl();
        // The text already starts at its first line, so turning back means closing the book.
        if (left->GetScrollPosition() == 0) {
            Close();
            return;
        }
        if (fCurrentPage > 1)
            fCurrentPage -= 2;
        const int32_t v = left->ICalcNumVisibleLines();
        int32_t start;
        vfGUIMultiLineEditCtrl* first = left;
        // Works out the line where the earlier spread begins; two pages back is 2v - 2 lines. With
        // 20 visible lines, no previous control and a scroll position of 38, start is 38 + 2 - 40
        // = 0.
        if (vfGUIMultiLineEditCtrl* p = left->GetPrev()) {
            start = p->GetLastVisibleLine() - 2 * v + 2;
            first = p;
            // The chain is short (four controls at most); the bound only
            // guards against a chain that loops.
            for (int guard = 0; first->GetPrev() && guard < 16; ++guard)
                first = first->GetPrev();
        } else {
            start = left->GetScrollPosition() + 2 - 2 * v;
        }
        // The start is set on the head of the chain, not on the left control, which may have
        // others before it.
        first->SetGlobalStartLine(start);
        left->SetNext(s->TurnFrontEditCtrl());
        s->TurnBackEditCtrl()->SetNext(s->RightEditCtrl());
    } else {
        // On the first spread, turning back closes the book. If it was shown already open, Close
        // does nothing and the page stays.
        if (fCurrentPage < 2) {
            Close();
            return;
        }
        fCurrentPage -= 2;
        fVisibleLinks.clear();
        // The mirror of NextPage: the leaf's back takes the old left page and its front gets the
        // new right one. Going from 6 to 4, the back shows page 6 and the front page 5.
        ICopyPage(s->GetDTMap(Tags::kTagLeftDTMap), s->GetDTMap(Tags::kTagTurnBackDTMap));
        IMoveMovies(s->PageMaterial(vfBookData::kLeftPage),
                    s->PageMaterial(vfBookData::kTurnBackPage));
        IRenderPage(fCurrentPage + 1, Tags::kTagTurnFrontDTMap);
    }
    s->StartTriggeredFlip(true);
    ISendNotify(kNotifyPreviousPage, 0);
}

// ---- Editing ----------------------------------------------------------------------------

void vfJournalBook::SetEditable(bool editable) {
    vfBookData* s = IGetBookData();
    // A style that cannot edit only has the wish noted; SetGUI applies it when the style changes.
    if (!s || !s->IsEditable()) {
        fWantEditing = editable;
        return;
    }
    s->EnableEditGUI(editable);
    fAreEditing = editable;
    if (editable)
        fLastPage = 0;
}

ST::string vfJournalBook::GetEditableText() const {
    vfBookData* s = IGetBookData();
    if (!s || !s->LeftEditCtrl())
        return {};
    const std::wstring text = s->LeftEditCtrl()->GetNonCodedBuffer();
    // The length is passed along so that a null character does not cut the text short, and invalid
    // characters are replaced, not refused.
    return ST::string::from_wchar(text.c_str(), text.size(), ST::substitute_invalid);
}

void vfJournalBook::SetEditableText(const ST::string& text) {
    vfBookData* s = IGetBookData();
    if (!s || !s->LeftEditCtrl())
        return;
    s->LeftEditCtrl()->SetBuffer(text);
    s->LeftEditCtrl()->ForceUpdate();
}

void vfJournalBook::IEditFontFace(const ST::string& face) {
    vfBookData* s = IGetBookData();
    if (!s || !s->IsEditable())
        return;
    // IsEditable is what vouches for the four pointers, which are used here without a null check.
    // The turning leaf's controls are included so that the text keeps its look during a flip.
    for (vfGUIMultiLineEditCtrl* c :
         {s->RightEditCtrl(), s->LeftEditCtrl(), s->TurnFrontEditCtrl(), s->TurnBackEditCtrl()})
        c->SetFontFace(face);
}

void vfJournalBook::IEditFontSize(uint8_t size) {
    vfBookData* s = IGetBookData();
    if (!s || !s->IsEditable())
        return;
    for (vfGUIMultiLineEditCtrl* c :
         {s->RightEditCtrl(), s->LeftEditCtrl(), s->TurnFrontEditCtrl(), s->TurnBackEditCtrl()})
        c->SetFontSize(size);
}

void vfJournalBook::IEditFontStyle(uint8_t style) {
    vfBookData* s = IGetBookData();
    if (!s || !s->IsEditable())
        return;
    for (vfGUIMultiLineEditCtrl* c :
         {s->RightEditCtrl(), s->LeftEditCtrl(), s->TurnFrontEditCtrl(), s->TurnBackEditCtrl()})
        c->SetFontStyle(style);
}

void vfJournalBook::IEditFontColor(const crColorRGBA& color) {
    vfBookData* s = IGetBookData();
    if (!s || !s->IsEditable())
        return;
    for (vfGUIMultiLineEditCtrl* c :
         {s->RightEditCtrl(), s->LeftEditCtrl(), s->TurnFrontEditCtrl(), s->TurnBackEditCtrl()})
        c->SetFontColor(color);
}

void vfJournalBook::IEditMargins() {
    vfBookData* s = IGetBookData();
    if (!s || !s->IsEditable())
        return;
    // Capped at 511, one less than the page size, so a margin of 600 becomes 511 and a huge
    // unsigned value cannot turn negative in the cast.
    auto m = [](uint32_t v) { return static_cast<int>(std::min<uint32_t>(v, kPageSize - 1)); };
    for (vfGUIMultiLineEditCtrl* c :
         {s->RightEditCtrl(), s->LeftEditCtrl(), s->TurnFrontEditCtrl(), s->TurnBackEditCtrl()})
        c->SetMargins(m(fPageTMargin), m(fPageLMargin), m(fPageBMargin), m(fPageRMargin));
}

// ---- Size, margins, movies --------------------------------------------------------------

void vfJournalBook::SetBookSize(float width, float height) {
    // The stored scale is the amount taken off the full size: a width of 1 gives 0, and 0.75 gives
    // 0.25.
    fWidthScale = 1.f - width;
    fHeightScale = 1.f - height;
    // If the book is not on show, the values wait in the fields until Show hands them to the
    // style.
    if (vfBookData* s = IGetBookData(); s && s->CurBook() == this)
        s->SetCurrSize(fWidthScale, fHeightScale);
}

void vfJournalBook::SetPageMargin(uint32_t margin) {
    // Sets the fields only; pages already drawn and the edit controls keep their margins until
    // they are next laid out or updated.
    fPageTMargin = fPageLMargin = fPageBMargin = fPageRMargin = margin;
}

voKey vfJournalBook::GetMovie(uint8_t index) const {
    // Finds only movies whose layers are loaded, so after Hide the result is an empty key.
    for (const loadedMovie& m : fLoadedMovies) {
        if (m.movieChunk && m.movieChunk->fMovieIndex == index)
            return m.movieLayer ? m.movieLayer->GetKey() : voKey();
    }
    return {};
}

bool vfJournalBook::MsgReceive(voMessage* msg) {
    if (voSelfDestructMsg::ConvertNoRef(msg)) {
        // This may destroy the book, so the method returns at once without touching a member.
        UnRef();
        return true;
    }
    return false;
}

// ---- Links -----------------------------------------------------------------------------

int32_t vfJournalBook::IFindCurrVisibleLink(bool rightSide, bool hoverPoint) const {
    vfBookData* s = IGetBookData();
    if (!s)
        return -1;
    vfGUIClickMapCtrl* map = rightSide ? s->RightPageMap() : s->LeftPageMap();
    voDynamicTextMap* dt = s->GetDTMap(rightSide ? Tags::kTagRightDTMap : Tags::kTagLeftDTMap);
    if (!map || !dt)
        return -1;
    // Hovering tests where the mouse is now, a click where the button was released. Both points
    // are fractions of the page and are scaled to its visible size.
    const crPoint3& pt = hoverPoint ? map->GetLastMousePt() : map->GetLastMouseUpPt();
    float x = pt.fX * static_cast<float>(dt->GetVisibleWidth());
    const float y = pt.fY * static_cast<float>(dt->GetVisibleHeight());
    if (rightSide) {
        // Link rectangles run across both pages, so a point on the right page is moved by the left
        // page's width. With pages 512 wide, 0.25 on the right gives 128 + 512 = 640.
        if (voDynamicTextMap* left = s->GetDTMap(Tags::kTagLeftDTMap))
            x += static_cast<float>(left->GetVisibleWidth());
    }
    // A point far off the page must not make an undefined conversion.
    auto to16 = [](float v) {
        // Written as a negated comparison so that NaN, which fails every comparison, also ends up
        // here.
        if (!(v > -32768.f))
            return int16_t(-32768);
        if (v >= 32767.f)
            return int16_t(32767);
        return static_cast<int16_t>(v);
    };
    const int16_t ix = to16(x);
    const int16_t iy = to16(y);
    for (size_t i = 0; i < fVisibleLinks.size(); ++i) {
        // Where rectangles overlap, the one recorded first wins.
        if (fVisibleLinks[i].fLinkRect.Contains(ix, iy))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void vfJournalBook::IHandleCheckClick(uint32_t linkIndex, vfBookData::WhichSide side) {
    vfBookData* s = IGetBookData();
    if (!s || linkIndex >= fVisibleLinks.size())
        return;
    vfEsHTMLChunk* c = fVisibleLinks[linkIndex].fChunk;
    // Read before the flag is flipped, because the event depends on the former state: ticking a
    // box sends kNotifyImageLink, clearing it sends kNotifyCheckUnchecked.
    const bool wasChecked = (c->fFlags & vfEsHTMLChunk::kChecked) != 0;
    c->fFlags ^= vfEsHTMLChunk::kChecked;
    IRenderPage(side == vfBookData::kLeftSide ? fCurrentPage : fCurrentPage + 1, 100u + side);
    ISendNotify(wasChecked ? kNotifyCheckUnchecked : kNotifyImageLink, c->fEventID);
    // Adds this side to those already registered, so a box on the other page keeps its effects.
    s->RegisterForSFX(WithSide(s->CurSFXPages(), side));
}

int32_t vfJournalBook::IFindAnchor(const ST::string& name) const {
    // Searches from the end, so the last of several anchors with the same name wins. An anchor is
    // a text link chunk without kCanLink, and letter case is ignored.
    for (size_t i = fHTMLSource.size(); i-- > 0;) {
        const vfEsHTMLChunk& c = *fHTMLSource[i];
        if (c.fType == vfEsHTMLChunk::kTextLink && !(c.fFlags & vfEsHTMLChunk::kCanLink) &&
            c.fText.size() == name.size() && crAscii::EqualFolded(c.fText.view(), name.view()))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void vfJournalBook::IFlipToAnchor(const ST::string& name) {
    // The anchor may lie on any page, so the page starts are worked out to the end of the source
    // first.
    IRecalcPageStarts(0xFFFFFFFF);
    const int32_t a = IFindAnchor(name);
    if (a < 0 || fPageStarts.empty())
        return;
    const uint32_t last = fPageStarts.back();
    const uint32_t bound = std::min<uint32_t>(last, uint32_t(a) + 1);
    size_t j = 0;
    // Stops at the first page that starts beyond the bound; the anchor is on the page before it.
    // With starts 0, 10, 20 and 30 and the anchor at chunk 14, the bound is 15, j stops at 2, the
    // page is 1 and the spread begins at 0.
    while (j < fPageStarts.size() && fPageStarts[j] <= bound)
        ++j;
    if (j == fPageStarts.size() || j == 0)
        return;
    const uint32_t t = uint32_t(j - 1) & ~1u;
    // The anchor is on the spread already open, so it is redrawn without a flip or an event.
    if (t == fCurrentPage) {
        GoToPage(t);
        return;
    }
    vfBookData* s = IGetBookData();
    if (!s)
        return;
    // The former page is kept because fCurrentPage changes before the direction is chosen. However
    // far the target is, a single leaf turns and one event is sent.
    const uint32_t former = fCurrentPage;
    fCurrentPage = t;
    fVisibleLinks.clear();
    if (j - 1 < former) {
        ICopyPage(s->GetDTMap(Tags::kTagLeftDTMap), s->GetDTMap(Tags::kTagTurnBackDTMap));
        IMoveMovies(s->PageMaterial(vfBookData::kLeftPage),
                    s->PageMaterial(vfBookData::kTurnBackPage));
        IRenderPage(t + 1, Tags::kTagTurnFrontDTMap);
        s->StartTriggeredFlip(true);
        ISendNotify(kNotifyPreviousPage, 0);
    } else {
        ICopyPage(s->GetDTMap(Tags::kTagRightDTMap), s->GetDTMap(Tags::kTagTurnFrontDTMap));
        IMoveMovies(s->PageMaterial(vfBookData::kRightPage),
                    s->PageMaterial(vfBookData::kTurnFrontPage));
        IRenderPage(t, Tags::kTagTurnBackDTMap);
        s->StartTriggeredFlip(false);
        ISendNotify(kNotifyNextPage, 0);
    }
}
