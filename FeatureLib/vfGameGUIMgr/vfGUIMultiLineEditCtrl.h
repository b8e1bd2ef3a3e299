// vfGUIMultiLineEditCtrl: a GUI control that shows and edits a multi-line
// text with inline colours, font styles and link ranges.
//
// The text is "coded": an array of 32-bit characters in which a colour
// (1, r, g, b, 1), a style (2, bits, 2) or a link (3, id, 3) is embedded as
// a short sequence that begins and ends with its code character, so that it
// is recognised walking either way. Characters 1 to 3 are codes only where
// InsertColor, InsertStyle and InsertLink put them: text handed in by
// SetBuffer, InsertString or typing never adds a stray one, and every walk
// reads an incomplete code as plain text and stops at the buffer's end.
// The buffer always ends with one 0 that is not part of the text.
//
// The text is wrapped into display lines (fLineStarts) at word breaks,
// drawn into the control's text map line by line with a cursor, scrolled
// by an attached value control (its value runs opposite to the top line),
// edited by keys and the mouse, and may flow through a chain of controls
// (the journal book's facing pages): the first control of a chain holds
// the master text and line starts, each later one a copy that it refreshes,
// and shows the lines after its predecessor's last visible line. Every
// control of a chain draws one line fewer than fits, so that no line shows
// twice.
//
// The resource manager owns the control. The scroll control is borrowed
// from its key (its reference message sets and clears it); the scroll
// handler is counted (one reference here, one in the scroll control) and
// forgets this control when it goes; chain neighbours unlink each other at
// destruction; the first control of a chain owns its event receiver. Main
// thread only.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crColor.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class vfGUIMultiLineEditCtrl;
class vfGUIValueCtrl;
class vfMLLineMeasure;

// Told when the cursor leaves a chain of controls at either end; the
// journal book turns its pages then. position is where the cursor was to go.
class vfGUIMultiLineEditProc {
public:
    vfGUIMultiLineEditProc() = default;
    virtual ~vfGUIMultiLineEditProc() = default;
    virtual void OnEndOfControlList(int32_t position) { (void)position; }
    virtual void OnBeginningOfControlList(int32_t position) { (void)position; }
};

// The handler an edit control installs on its scroll control: a new value
// scrolls the text.
class vfMLScrollProc : public vfGUICtrlProcObject {
public:
    explicit vfMLScrollProc(vfGUIMultiLineEditCtrl* parent) : fParent(parent) {}
    void DoSomething(vfGUIControlMod* ctrl) override;
    // The edit control clears it when it goes; the scroll control may
    // still hold this handler.
    void SetParent(vfGUIMultiLineEditCtrl* parent) { fParent = parent; }

private:
    vfGUIMultiLineEditCtrl* fParent; // not owned; null once it has gone
};

class vfGUIMultiLineEditCtrl : public vfGUIControlMod {
    VO_CREATABLE(vfGUIMultiLineEditCtrl, vfGUIControlMod)
public:
    enum ExtendedEvents : uint32_t {
        kValueChanging = 0, // not sent by this control
        kScrollPosChanged = 1,
        kKeyPressedEvent = 2,
        kLinkClicked = 3,
    };
    enum RefTypes : int8_t { kRefScrollCtrl = kRefDerivedStart };
    enum Direction {
        kLineStart = 1,
        kLineEnd,
        kBufferStart,
        kBufferEnd,
        kOneBack,
        kOneForward,
        kOneWordBack,
        kOneWordForward,
        kOneLineUp,
        kOneLineDown,
        kPageUp,
        kPageDown,
    };
    enum CodeChars : wchar_t {
        kColorCodeChar = 1,
        kStyleCodeChar = 2,
        kLinkCodeChar = 3,
    };
    static constexpr int32_t kColorCodeSize = 5;
    static constexpr int32_t kStyleCodeSize = 3;
    static constexpr int32_t kLinkCodeSize = 3;
    enum FontFlagsSet : uint8_t {
        kFontFaceSet = 0x1,
        kFontColorSet = 0x2,
        kFontSizeSet = 0x4,
        kFontStyleSet = 0x8,
    };
    // A tab advances the pen this far.
    static constexpr uint16_t kTabWidth = 16;

    vfGUIMultiLineEditCtrl();
    ~vfGUIMultiLineEditCtrl() override;

    // ---- Records and messages ----
    // Record: the control record, u8 has-scroll-control and, when it is not
    // 0, the scroll control's key. The text, fonts, margins and limit are
    // not stored. A flag or key cut short refuses the record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // The scroll control's reference attaches or detaches it.
    bool MsgReceive(voMessage* msg) override;

    // ---- Drawing ----
    void IPostSetUpDynTextMap() override;
    // Redraws every visible line.
    void IUpdate() override;
    // Redraws the lines first..last that are visible.
    void IUpdate(int32_t first, int32_t last);
    // Takes the chain's line starts and redraws.
    void ForceUpdate();
    void UpdateColorScheme() override;
    void PurgeDynaTextMapImage() override;
    uint32_t IGetDesiredCursor() const override;
    // A batch of changes lays out without drawing until EndUpdate.
    void BeginUpdate() { fCanUpdate = false; }
    void EndUpdate(bool redraw = true);
    bool IsUpdating() const { return !fCanUpdate; }

    // ---- Mouse and keys ----
    bool FocusOnMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseHover(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseWheel(const crPoint3& pt, uint8_t modifiers) override;
    bool HandleKeyPress(wchar_t key, uint8_t modifiers) override;
    bool HandleKeyEvent(uint32_t event, uint32_t key, uint8_t modifiers) override;
    void GetThisKeyPressed(wchar_t& key, uint8_t& modifiers) const {
        key = fLastKeyPressed;
        modifiers = fLastKeyModifiers;
    }
    int16_t GetCurrentLink() const { return fCurrLinkId; }

    // ---- Text ----
    // The text of a chained control that is not the first lives in the
    // first one; these operations go there.
    // The coded text: every complete code acts.
    void SetBuffer(const std::wstring& text);
    // A plain text (from a script, often another player's words): its
    // colour and style codes act, its link code characters show as U+2403,
    // so that no click on it reaches a link.
    void SetBuffer(const ST::string& text);
    // A coded text from a script (setEncodedBuffer), which may hold another
    // player's words just as a plain text may: its colour and style codes
    // act, and so does a link of an id this control made itself (InsertLink
    // or the coded text above), so that a text read out with GetCodedBuffer
    // comes back whole; any other link shows as text, its code characters
    // as U+2403.
    void SetScriptCodedBuffer(const std::wstring& text);
    void SetBuffer(const wchar_t* text) { SetBuffer(std::wstring(text)); }
    std::wstring GetCodedBuffer() const;
    std::wstring GetNonCodedBuffer() const;
    int32_t GetBufferSize() const;
    void ClearBuffer();
    // A limit of n keeps the buffer at n - 3 characters at most; -1: none.
    void SetBufferLimit(int32_t limit) { fBufferLimit = limit; }
    int32_t GetBufferLimit() const { return fBufferLimit; }

    // ---- Editing ----
    void InsertChar(wchar_t c);
    void InsertString(const ST::string& text);
    void InsertColor(const crColorRGBA& color);
    void InsertStyle(uint8_t style);
    void InsertLink(int16_t id);
    void ClearLink() { InsertLink(-1); }
    void DeleteChar();
    // Removes count logical lines from the top of an unchained control.
    void DeleteLinesFromTop(int count);
    int32_t GetCursor() const { return fCursorPos; }
    void MoveCursor(Direction dir);
    void Lock();
    void Unlock();
    bool IsLocked() const { return fLockCount > 0; }

    // ---- Font and margins ----
    void SetFontFace(const ST::string& face);
    void SetFontSize(uint8_t size);
    // The colour and style (the text map's bold and italic bits) of text
    // that no code in the buffer changes.
    void SetFontColor(const crColorRGBA& color);
    void SetFontStyle(uint8_t style);
    uint8_t GetFontSize() const { return fFontSize; }
    const ST::string& GetFontFace() const { return fFontFace; }
    const crColorRGBA& GetFontColor() const { return fFontColor; }
    uint8_t GetFontStyle() const { return fFontStyle; }
    void SetMargins(int top, int left, int bottom, int right);
    void GetMargins(int& top, int& left, int& bottom, int& right) const {
        top = fTopMargin;
        left = fLeftMargin;
        bottom = fBottomMargin;
        right = fRightMargin;
    }
    uint16_t GetLineHeight() const { return fLineHeight; }

    // ---- Scrolling ----
    void SetScrollPosition(int32_t topLine);
    int32_t GetScrollPosition() const { return fScrollPos; }
    void SetScrollEnable(bool on);
    bool ShowingEndOfBuffer() const;
    int32_t GetLastVisibleLine() const;
    int32_t ICalcNumVisibleLines() const;
    vfGUIValueCtrl* GetScrollControl() const { return fScrollControl; }

    // ---- Chaining ----
    // Links c after this control (none: unlinks the next one). A control
    // already in this chain before this one is refused, so that a chain
    // never loops.
    void SetNext(vfGUIMultiLineEditCtrl* c);
    vfGUIMultiLineEditCtrl* GetNext() const { return fNextCtrl; }
    vfGUIMultiLineEditCtrl* GetPrev() const { return fPrevCtrl; }
    // The first control of the chain takes the receiver (and deletes the
    // one it had).
    void SetEventProc(std::unique_ptr<vfGUIMultiLineEditProc> proc);
    void SetGlobalStartLine(int32_t line);

    // ---- Layout (used by the drawing, the book and the tests) ----
    const std::vector<int32_t>& GetLineStarts() const { return fLineStarts; }
    int32_t IRecalcLineStarts(int32_t startLine, bool force);
    void IRecalcFromCursor(bool force);
    void IOffsetLineStarts(int32_t position, int32_t offset);
    uint16_t IRenderLine(uint16_t x, uint16_t y, int32_t start, int32_t end, bool measureOnly);
    int32_t IPointToPosition(int16_t x, int16_t y, bool searchOutside = false);
    void ISetCursor(int32_t position);

private:
    friend class vfMLScrollProc;
    friend class vfMLLineMeasure;

    // ---- Coded text ----
    int32_t ISize() const { return static_cast<int32_t>(fBuffer.size()) - 1; }
    wchar_t IAt(int32_t i) const {
        return i >= 0 && i < ISize() ? fBuffer[static_cast<size_t>(i)] : L'\0';
    }
    // The length of the complete code starting at / ending just before i,
    // or 0 when there is none there.
    int32_t ICodeAt(int32_t i) const;
    int32_t ICodeBefore(int32_t i) const;
    // One unit: a complete code or one character.
    int32_t IUnitAt(int32_t i) const;
    int32_t IUnitBefore(int32_t i) const;
    // Past any complete codes starting at i.
    int32_t ISkipCodes(int32_t i) const;
    // Whether a limited buffer takes k more characters.
    bool IFits(int32_t k) const;
    void IInsert(int32_t at, const std::wstring& chars);
    void IErase(int32_t at, int32_t count);
    // The buffer changed at position at or after at.
    void IChanged(int32_t at);
    // The colour and style in force at position start.
    void IFindStateAt(int32_t start, crColorRGBA* color, uint8_t* style);
    crColorRGBA IColorOfCode(int32_t at) const;
    void ISetMapFont(uint8_t style);
    void IInsertCode(const std::wstring& code, bool force);

    // ---- Lines ----
    int32_t ILineOf(int32_t position) const;
    // Where the line after the one starting at pos starts, the line's text
    // fitting while its left margin and measured width stay below usable.
    int32_t INextLineStart(int32_t pos, int32_t usable);
    // Where line i ends: the next line's start, or past the terminating 0.
    int32_t ILineEnd(int32_t i) const;
    int32_t IMoveCursorTarget(Direction dir);
    bool IShowsNoText() const;
    void IUpdateScrollRange();
    bool IUsablePoint(const crPoint3& pt, int16_t* x, int16_t* y);
    int16_t IFindLink(int32_t position, uint8_t modifiers) const;
    void IMeasureLineHeight();
    void IFocus(vfGUIMultiLineEditCtrl* ctrl);

    // While an edit of an unchained control is under way, the line ranges
    // it asks to redraw are gathered and drawn once, as they are at its
    // end: its layout and its cursor placement mostly ask for the same
    // line. A full redraw is drawn at once (and takes in what was gathered),
    // so that handlers told of the scroll that caused it see it drawn.
    class RedrawBatch {
    public:
        explicit RedrawBatch(vfGUIMultiLineEditCtrl& ctrl);
        ~RedrawBatch();
        RedrawBatch(const RedrawBatch&) = delete;
        RedrawBatch& operator=(const RedrawBatch&) = delete;

    private:
        vfGUIMultiLineEditCtrl& fCtrl;
        bool fOpened; // this batch opened the gathering (batches do not nest)
    };

    // ---- Chain ----
    vfGUIMultiLineEditCtrl* IFirst();
    const vfGUIMultiLineEditCtrl* IFirst() const;
    void IUpdateBuffer();
    void ISetGlobalBuffer();
    void IUpdateLineStarts();
    void ISetLineStarts(const std::vector<int32_t>& starts);

    std::vector<wchar_t> fBuffer{L'\0'}; // the coded text and its terminating 0
    // The link ids this control made, which a script's coded text may carry
    // back (kept by the first control of a chain).
    std::set<int16_t> fMadeLinkIds;
    // Puts a coded text whose codes are all complete in place.
    void ISetCleanBuffer(const std::wstring& clean);
    std::vector<int32_t> fLineStarts;    // empty until the first layout
    uint16_t fLineHeight = 0;
    uint16_t fCurrCursorX = 0; // where the cursor was last drawn
    uint16_t fCurrCursorY = 0;
    int32_t fCursorPos = 0;
    int32_t fLastCursorLine = 0;
    int16_t fClickedLinkId = -1;
    int16_t fCurrLinkId = -1;
    bool fReadyToRender = false;
    crBounds3Ext fLastP2PArea;
    int8_t fLockCount = 0;
    uint8_t fCalcedFontSize = 0;
    uint8_t fLastKeyModifiers = 0;
    wchar_t fLastKeyPressed = 0;
    vfGUIValueCtrl* fScrollControl = nullptr; // borrowed from its key
    vfMLScrollProc* fScrollProc = nullptr;    // one reference held
    voKey fScrollControlKey;                  // as the record named it
    bool fHasScrollControl = false;           // the record named one
    int32_t fScrollPos = 0;                   // top line shown
    int32_t fBufferLimit = -1;
    bool fCanUpdate = true;
    vfGUIMultiLineEditCtrl* fNextCtrl = nullptr;
    vfGUIMultiLineEditCtrl* fPrevCtrl = nullptr;
    std::unique_ptr<vfGUIMultiLineEditProc> fEventProc;
    ST::string fFontFace;
    crColorRGBA fFontColor{0.f, 0.f, 0.f, 1.f};
    uint8_t fFontSize = 0;
    uint8_t fFontStyle = 0;
    uint8_t fFontFlagsSet = 0;
    int fTopMargin = 0;
    int fLeftMargin = 0;
    int fBottomMargin = 0;
    int fRightMargin = 0;
    bool fGathering = false;  // a RedrawBatch is open
    int32_t fGatherFirst = 0; // the lines it gathered; none while last < first
    int32_t fGatherLast = -1;

    // The nearest colour and style codes at or before a position (-1: no
    // code), from earlier walks back, by position: layout and drawing go
    // forward through the text from line starts, so a walk back ends at the
    // entry of an earlier line (kept however far the view has moved since)
    // instead of at the buffer's start. An edit at or before a position
    // drops its entry; past kMaxWalkStates entries all are dropped and
    // gathered anew.
    struct WalkState {
        int32_t colorAt = -1;
        int32_t styleAt = -1;
    };
    static constexpr size_t kMaxWalkStates = size_t(1) << 14;
    std::map<int32_t, WalkState> fWalkStates;
    void IForgetWalks() { fWalkStates.clear(); }
};
