// vfConsole: the client's console overlay.
//
// The interactive console: a working line the player types into, a history
// of 16 lines for commands and one for script-interpreter lines, an output
// buffer of 32 rows of 80 Latin-1 characters, a usage hint for the command
// being typed, a help mode ('?' at the start of a line) and an interpreter
// mode ('\' at the start of a line). Lines run through the client's console
// engine; keys arrive through the overlay's own input layer
// (vfConsoleInputInterface, priority 100) while the overlay is shown. The
// overlay also serves the rest of the client by message: console messages
// (run a file, add output, run a line), control events of keys bound to
// console commands, and screen captures, which it saves as numbered PNG
// screenshots in the folder "Screenshots" of the user data directory.
//
// Lines that do not come from the player's typing (console messages from
// age files and GUI handlers, key-bound and script commands) run under a
// filter that refuses the account commands and the console-command binding,
// and an account password line never enters the history or a report.
//
// There is one overlay: the client creates it, registers it under
// kConsoleObject_KEY (the key holds its reference, so unregistering it
// destroys it) and calls Init with its engine, which the overlay borrows.
// Nothing here draws: the state below is what a drawing would show.
//
// Console commands that talk to the pipeline (gamma, shadows, fog, the
// language check) read fPipeline. The client sets it once its pipeline
// exists and clears it before deleting the pipeline; while it is null a
// command stores its setting and leaves the pipeline alone, which is how the
// init folder's files run before the pipeline is made.
//
// Main thread only (the client's loader thread constructs and initialises
// it while the main thread waits).
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class voCaptureRenderMsg;
class voConsoleMsg;
class voControlEventMsg;
class voCtrlCmd;
class voKeyEventMsg;
class voPipeline;
class vfConsoleInputInterface;

class vfConsole : public crKeyedObject {
    VO_CREATABLE(vfConsole, crKeyedObject)
public:
    enum Konstants : uint32_t {
        kNumHistoryItems = 16,
        kNumHistoryTypes = 2,
        kModeHidden = 0,
        kModeSingleLine = 1,
        kModeFull = 2,
        kEffectDivisions = 1000,
        kMaxCharsWide = 80,
        kHelpDelay = 32,
        kCursorBlinkRate = 16,
        kMsgHintTimeout = 64,
        kWorkingLineSize = 256,
    };
    // The histories.
    enum HistoryType : uint32_t { kCommandHistory = 0, kPythonHistory = 1 };

    // The screenshot folder (in the user data directory) and file prefix.
    static constexpr char kScreenshotFolder[] = "Screenshots";
    static constexpr char kScreenshotPrefix[] = "ZelLive";

    // Becomes the one overlay; hidden, with nothing allocated until Init.
    vfConsole();
    // Removes the input layer from the input manager, clears the instance
    // and drops the message registrations.
    ~vfConsole() override;

    static vfConsole* GetInstance() { return fTheConsole; }

    // ---- Start-up (the client) ----
    static void SetPipeline(voPipeline* pipeline) { fPipeline = pipeline; }
    // Clears the state, binds the engine (borrowed; null leaves every line
    // unrun), hands a new input layer to the input manager by message and
    // registers for console messages and control events (exact types).
    // Needs the overlay's key: register it under kConsoleObject_KEY first.
    void Init(vfConsoleEngine* engine);
    // Asks the input manager to send its control events (the commands of
    // keys bound to console lines) to the overlay's key: a voCmdIfaceModMsg
    // kAdd sent at once.
    void AddToInputReceivers();
    // Forgets the engine, for a client that deletes it before the overlay.
    void ReleaseEngine() { fEngine = nullptr; }

    bool MsgReceive(voMessage* msg) override;

    // ---- Input (the input layer) ----
    // The mode control: true when handled (B_SET_CONSOLE_MODE only).
    bool IHandleCtrlCmd(voCtrlCmd* cmd);
    // One key event while shown.
    void IHandleKey(const voKeyEventMsg* event);

    // ---- Output ----
    // The print function of the lines the overlay runs: a paragraph with
    // margin 0 on the overlay, nothing without one.
    static void IAddLineCallback(const ST::string& text);
    // UTF-8 text wrapped into rows ("\i" at the start indents by 3).
    void IAddParagraph(const ST::string& text, uint32_t margin = 0);
    // One row of Latin-1 text (a leading tab indents by 4), cut to the row.
    void IAddLine(const char* latin1, uint32_t margin = 0);

    // ---- State, as a drawing of the overlay would read it ----
    uint8_t GetMode() const { return fMode; }
    bool IsHelpMode() const { return fHelpMode; }
    bool IsPythonMode() const { return fPythonMode; }
    uint32_t GetPythonMultiLines() const { return fPythonMultiLines; }
    // Row 0 is the top row; each row's Latin-1 text up to its zero.
    uint32_t GetNumDisplayLines() const { return fNumDisplayLines; }
    std::string GetDisplayLine(uint32_t row) const;
    // The rows from the first one that holds text down to the bottom row,
    // oldest first (the blank rows above the first output are left out).
    std::vector<std::string> GetOutput() const;
    // The working line in Latin-1, and the cursor in it.
    std::string GetWorkingLine() const { return std::string(fWorkingLine); }
    uint32_t GetWorkingCursor() const { return fWorkingCursor; }
    const ST::string& GetHistory(HistoryType type, uint32_t slot) const {
        return fHistory[type].fData[slot % kNumHistoryItems];
    }
    const ST::string& GetLastHelpMsg() const { return fLastHelpMsg; }
    uint32_t GetHelpTimer() const { return fHelpTimer; }
    uint32_t GetMsgTimeoutTimer() const { return fMsgTimeoutTimer; }
    int32_t GetEffectCounter() const { return fEffectCounter; }
    // The rest of a drawing's counters, which nothing here advances.
    bool IsInited() const { return fInited; }
    float GetLastTime() const { return fLastTime; }
    vfConsoleInputInterface* GetInputInterface() const { return fInputInterface.Get(); }

    // Whether a command may run from a line the player did not type.
    static bool IsAllowedFromMessage(const vfConsoleCmd& cmd);
    // Whether a command may run from a line stored in a GUI control's
    // record: only those that drive the game's own interface and the local
    // avatar's emotes.
    static bool IsAllowedFromControl(const vfConsoleCmd& cmd);

    // The client's pipeline, borrowed; null before it exists.
    inline static voPipeline* fPipeline = nullptr;
    inline static uint32_t fConsoleTextColor = 0xFFFFFFFF;

private:
    struct _fHistory {
        ST::string fData[kNumHistoryItems];
        uint32_t fCursor = 0;       // the slot the next line goes to
        uint32_t fRecallCursor = 0; // the slot last recalled
    };

    // Key handling
    // The keys that act by key code (Enter, Escape, Backspace, Tab and the
    // control shortcuts, and the editing keys); false when the key is not
    // one of them.
    bool IHandleKeyCode(int32_t code, bool ctrl);
    void IHandleCharacter(char c);
    void ITypeText(const std::string& latin1);
    void IRecall(bool up);
    void IComplete();
    void IPaste();
    void IToggleInterpreterMode();
    void IClearWorkingLine();
    void ISetWorkingLine(const ST::string& utf8);
    void IUpdateTooltip();
    static void IResetCompletion();

    // Running lines
    void IExecuteWorkingLine();
    void IAddHistoryLine(const ST::string& line);
    void IRunPythonBlock();
    void IRunPython(const ST::string& source);
    void IPrintHelp();
    // Runs a line that came by message or binding under the filter given.
    bool IRunRestricted(const ST::string& line,
                        vfConsoleEngine::CmdFilter filter = IsAllowedFromMessage);

    // Messages
    void ISaveScreenshot(voCaptureRenderMsg* capture);
    bool IHandleConsoleMsg(voConsoleMsg* msg);
    bool IHandleControlEvent(voControlEventMsg* msg);

    _fHistory& ICurrentHistory() {
        return fHistory[fPythonMode ? kPythonHistory : kCommandHistory];
    }

    uint32_t fNumDisplayLines = 32;
    int32_t fEffectCounter = 0;
    float fLastTime = 0.f;
    uint32_t fHelpTimer = 0;
    ST::string fLastHelpMsg;
    uint8_t fMode = kModeHidden;
    bool fInited = false; // never set: kept with the rest of the drawing state
    bool fHelpMode = false;
    bool fPythonMode = false;
    bool fPythonFirstTime = true;
    bool fFXEnabled = true;
    uint32_t fPythonMultiLines = 0;
    int16_t fCursorTicks = 0;
    uint32_t fMsgTimeoutTimer = 0;
    _fHistory fHistory[kNumHistoryTypes];
    std::vector<char> fDisplayBuffer; // fNumDisplayLines rows of kMaxCharsWide bytes; Init
    char fWorkingLine[kWorkingLineSize] = {};
    uint32_t fWorkingCursor = 0;
    crRef<vfConsoleInputInterface> fInputInterface;
    vfConsoleEngine* fEngine = nullptr; // the client's, borrowed
    // The key of the last key press (without character) that acted by key
    // code: the character event of the same keystroke, which the window
    // sends right after it, then does nothing.
    int32_t fActedKeyCode = 0;

    inline static vfConsole* fTheConsole = nullptr;
};
