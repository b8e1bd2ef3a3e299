// vfBookData: one journal book style, the GUI dialog that books are drawn
// through, with the controls found in it by their tag ids. It runs the cover
// and page-turn animations and the fades of glowing and check-box images,
// and it hands clicks and hovers to the one book currently shown in it
// (fCurrBook); many books may share a style, one at a time.
//
// The style registry of vfJournalBook holds it through its key (named after
// the style, in the GUI manager's location). The controls and the dialog are
// borrowed: the dialog arrives through a reference reply and every control
// pointer comes from that dialog; each is cleared on its destroy notice (a
// control, layer or material may go before its dialog). The current book is borrowed as well; a
// book clears it when it hides or goes. Main thread only.
//
// vfJournalDlgProc is the dialog's handler (held by the dialog and its
// controls, counted); vfBookMultiLineEditProc is owned by the first edit
// control of the page chain and reports the chain's ends.
#pragma once

#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <array>
#include <cstdint>

class crGMaterial;
class vfGUIButtonMod;
class vfGUICheckBoxCtrl;
class vfGUIClickMapCtrl;
class vfGUIDialogMod;
class vfGUIProgressCtrl;
class vfJournalBook;
class voDynamicTextMap;
class voLayerInterface;
class voMipmap;

class vfBookData : public crKeyedObject {
    VO_CREATABLE(vfBookData, crKeyedObject)
public:
    enum WhichSide : uint8_t { kNoSides = 0, kLeftSide = 1, kRightSide = 2, kBothSides = 3 };
    enum DynDisplayIndex { kLeftPage = 0, kRightPage = 1, kTurnFrontPage = 2, kTurnBackPage = 3 };
    // kRefPart: a control, layer or material taken from the dialog, watched
    // for its destroy notice.
    enum Refs : int8_t { kRefDialog = 0, kRefDefaultCover = 1, kRefPart = 2 };
    // The user values of the event callbacks this style asks for.
    enum CallbackUser : int16_t {
        kFlipForwardEnd = 0,
        kFlipBackwardEnd = 1,
        kFlipBackwardBegin = 4,
        kFlipForwardBegin = 5,
        kShowClosed = 8,
        kShowOpen = 9,
    };
    // Timers that hide the page a page turn while editing has covered.
    enum TimerIDs : int32_t { kHideRightTimer = 98, kHideLeftTimer = 99 };

    explicit vfBookData(const ST::string& guiName = "BkBook");
    ~vfBookData() override;

    // ---- Set-up ----

    // Attaches to the style dialog: asks the GUI manager to report it (it
    // is loaded) or to load it; the template set-up runs on its report.
    void LoadGUI();
    // Text map 0 of the dynamic display with that tag; none when missing.
    voDynamicTextMap* GetDTMap(uint32_t tag) const;

    // ---- The book's state on the controls ----

    void SetCurrSize(float w, float h);
    void UpdatePageCorners(WhichSide which);
    void PlayBookCloseAnim(bool closeIt);
    void StartTriggeredFlip(bool flipBackwards);
    void RegisterForSFX(WhichSide whichPages);
    void EnableEditGUI(bool enable);
    void HitEndOfControlList(int32_t cursorPos);
    void HitBeginningOfControlList(int32_t cursorPos);

    bool MsgReceive(voMessage* msg) override;

    // ---- Accessors ----

    const ST::string& GetGUIName() const { return fGUIName; }
    vfGUIDialogMod* Dialog() const { return fDialog; }
    vfGUICheckBoxCtrl* CoverButton() const { return fCoverButton; }
    vfGUICheckBoxCtrl* TurnPageButton() const { return fTurnPageButton; }
    vfGUIClickMapCtrl* LeftPageMap() const { return fLeftPageMap; }
    vfGUIClickMapCtrl* RightPageMap() const { return fRightPageMap; }
    voLayerInterface* CoverLayer() const { return fCoverLayer; }
    crGMaterial* CoverMaterial() const { return fCoverMaterial; }
    crGMaterial* PageMaterial(size_t index) const {
        return index < fPageMaterials.size() ? fPageMaterials[index] : nullptr;
    }
    vfGUIButtonMod* LeftCorner() const { return fLeftCorner; }
    vfGUIButtonMod* RightCorner() const { return fRightCorner; }
    vfGUIProgressCtrl* WidthCtrl() const { return fWidthCtrl; }
    vfGUIProgressCtrl* HeightCtrl() const { return fHeightCtrl; }
    vfGUIMultiLineEditCtrl* LeftEditCtrl() const { return fLeftEditCtrl; }
    vfGUIMultiLineEditCtrl* RightEditCtrl() const { return fRightEditCtrl; }
    vfGUIMultiLineEditCtrl* TurnFrontEditCtrl() const { return fTurnFrontEditCtrl; }
    vfGUIMultiLineEditCtrl* TurnBackEditCtrl() const { return fTurnBackEditCtrl; }
    voMipmap* DefaultCover() const { return fDefaultCover; }
    vfJournalBook* CurBook() const { return fCurrBook; }
    void SetCurBook(vfJournalBook* book) { fCurrBook = book; }
    bool StartedOpen() const { return fStartedOpen; }
    void StartedOpen(bool s) { fStartedOpen = s; }
    bool CurrentlyOpen() const { return fCurrentlyOpen; }
    void CurrentlyOpen(bool s) { fCurrentlyOpen = s; }
    bool CurrentlyTurning() const { return fCurrentlyTurning; }
    void CurrentlyTurning(bool s) { fCurrentlyTurning = s; }
    bool IsEditable() const { return fEditable; }
    WhichSide CurSFXPages() const { return fCurrSFXPages; }

protected:
    void IInitTemplate(vfGUIDialogMod* dialog);
    void ITriggerPageFlip(bool flipBackwards);
    void IFillUncoveringPage(bool rightSide);
    void IFinishTriggeredFlip(bool wasBackwards);
    void IHandleSFX(float currTime, WhichSide whichSide);
    // Pages unload objects in any order: a part may go before its dialog.
    void IWatchParts();
    void IForgetPart(const crKeyedObject* part);

private:
    ST::string fGUIName;
    vfGUIDialogMod* fDialog = nullptr;
    vfGUICheckBoxCtrl* fCoverButton = nullptr;
    vfGUICheckBoxCtrl* fTurnPageButton = nullptr;
    vfGUIClickMapCtrl* fLeftPageMap = nullptr;
    vfGUIClickMapCtrl* fRightPageMap = nullptr;
    voLayerInterface* fCoverLayer = nullptr;
    crGMaterial* fCoverMaterial = nullptr;
    std::array<crGMaterial*, 4> fPageMaterials{};
    vfGUIButtonMod* fLeftCorner = nullptr;
    vfGUIButtonMod* fRightCorner = nullptr;
    vfGUIProgressCtrl* fWidthCtrl = nullptr;
    vfGUIProgressCtrl* fHeightCtrl = nullptr;
    vfGUIMultiLineEditCtrl* fLeftEditCtrl = nullptr;
    vfGUIMultiLineEditCtrl* fRightEditCtrl = nullptr;
    vfGUIMultiLineEditCtrl* fTurnFrontEditCtrl = nullptr;
    vfGUIMultiLineEditCtrl* fTurnBackEditCtrl = nullptr;
    voMipmap* fDefaultCover = nullptr; // by a passive reference to its key
    vfJournalBook* fCurrBook = nullptr;
    WhichSide fCurrSFXPages = kNoSides;
    float fBaseSFXTime = 0.f;
    bool fResetSFXFlag = false;
    bool fSFXUpdateFlip = false; // which side the next time message animates
    bool fCurrentlyTurning = false;
    bool fCurrentlyOpen = false;
    bool fStartedOpen = false;
    bool fEditable = false;
    int32_t fAdjustCursorTo = -1;
};

// The style dialog's handler: clicks on the cover, the pages and outside
// the book, the leave-GUI key, and the page cursors.
class vfJournalDlgProc : public vfGUIDialogProc {
public:
    enum TagIDs : uint32_t {
        kTagBookCover = 100,
        kTagLeftDTMap = 101,
        kTagRightDTMap = 102,
        kTagTurnFrontDTMap = 103,
        kTagTurnBackDTMap = 104,
        kTagTurnPageCtrl = 105,
        kTagLeftPageBtn = 106,
        kTagRightPageBtn = 107,
        kTagOutsideBookBtn = 108,
        kTagCoverLayer = 109,
        kTagLeftCornerBtn = 110,
        kTagRightCornerBtn = 111,
        kTagWidthCBDummy = 112,
        kTagHeightCBDummy = 113,
        kTagLeftEditCtrl = 120,
        kTagRightEditCtrl = 121,
        kTagTurnFrontEditCtrl = 122,
        kTagTurnBackEditCtrl = 123,
    };

    explicit vfJournalDlgProc(vfBookData* book) : fBook(book) {}
    void DoSomething(vfGUIControlMod* ctrl) override;
    void HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) override;
    void OnControlEvent(uint32_t event) override;
    // The style is going: the handler, still held by the dialog, forgets it.
    void ForgetBook() { fBook = nullptr; }

private:
    vfBookData* fBook; // not owned
};

// Reports the ends of the editing chain to the style, which turns the page.
class vfBookMultiLineEditProc : public vfGUIMultiLineEditProc {
public:
    explicit vfBookMultiLineEditProc(vfBookData* data) : bookData(data) {}
    void OnEndOfControlList(int32_t cursorPos) override {
        if (bookData)
            bookData->HitEndOfControlList(cursorPos);
    }
    void OnBeginningOfControlList(int32_t cursorPos) override {
        if (bookData)
            bookData->HitBeginningOfControlList(cursorPos);
    }

private:
    vfBookData* bookData; // not owned
};
