#include "vfConsole/vfConsole.h"

#include "vfConsole/vfConsoleInputInterface.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vfConsoleCore/vfConsoleParser.h"
#include "vfPython/PythonInterface.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnInputCore/voKeyDef.h"
#include "voClipboard/voClipboard.h"
#include "voDispatchBase.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voInputCore/voInputInterface.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voConfirmationMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voNetApp.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Completion state, process-wide like the engine's completion cursors that
// it drives; only the main thread completes.
ST::string sLastSearch;
bool sFindAgain = false;
uint32_t sFindCounter = 0;

// Typed characters keep two places free in a row of the drawing.
constexpr uint32_t kMaxTypedChars = vfConsole::kMaxCharsWide - 2;
// A row holds at most this many characters before its zero.
constexpr uint32_t kRowChars = vfConsole::kMaxCharsWide - 1;

constexpr char kBlockFullMsg[] = "Python Multi-line buffer full!";
constexpr char kPasteQuestion[] =
    "You are pasting text that contains multiple lines. This may cause commands to execute. "
    "Should we continue?";
constexpr char kSecretCommand[] = "Net.Auth.SetAccountPassword";

// The command that a UTF-8 line names, or null.
const vfConsoleCmd* ICommandOf(const ST::string& line) {
    vfConsoleParser parser(line);
    return parser.ParseCommand();
}

// Whether the line would hand a password to the account: such a line is
// kept out of the history and of every report.
bool IIsSecretLine(const ST::string& line) {
    const vfConsoleCmd* cmd = ICommandOf(line);
    return cmd && cmd->GetFullName().compare_i(kSecretCommand) == 0;
}

// Control characters, which the working line never holds (the DEL that
// the window sends for the Delete key among them).
bool IIsControlChar(char32_t ch) {
    return ch < 32 || ch == 127;
}

// Sends at once; without a dispatcher (after the resource manager has gone)
// the message is dropped.
void ISend(voMessage* msg) {
    if (vogDispatch::Dispatch())
        vogDispatch::MsgSend(msg);
    else
        msg->UnRef();
}

} // namespace

vfConsole::vfConsole() {
    fTheConsole = this;
}

vfConsole::~vfConsole() {
    if (fInputInterface) {
        fInputInterface->ClearConsole();
        auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kRemoveInterface);
        msg->SetIFace(fInputInterface.Get());
        ISend(msg);
        fInputInterface = nullptr;
    }
    fDisplayBuffer.clear();
    if (fTheConsole == this)
        fTheConsole = nullptr;
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey()) {
        dispatch->UnRegisterForExactType(voConsoleMsgIDX, GetKey());
        dispatch->UnRegisterForExactType(voControlEventMsgIDX, GetKey());
    }
}

// ---------------------------------------------------------------------------
// Start-up

void vfConsole::Init(vfConsoleEngine* engine) {
    fDisplayBuffer.assign(size_t(fNumDisplayLines) * kMaxCharsWide, '\0');
    IClearWorkingLine();
    for (_fHistory& history : fHistory) {
        for (ST::string& slot : history.fData)
            slot = ST::string();
        history.fCursor = 0;
        history.fRecallCursor = 0;
    }
    fMode = kModeHidden;
    fEffectCounter = 0;
    fMsgTimeoutTimer = 0;
    fHelpTimer = 0;
    fCursorTicks = 0;
    fPythonMultiLines = 0;
    fHelpMode = false;
    fPythonMode = false;
    fPythonFirstTime = true;
    fLastHelpMsg = ST::string();
    fEngine = engine;

    if (fInputInterface) {
        // A second Init replaces the layer rather than stacking another.
        fInputInterface->ClearConsole();
        auto* remove = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kRemoveInterface);
        remove->SetIFace(fInputInterface.Get());
        ISend(remove);
    }
    fInputInterface = crRef<vfConsoleInputInterface>(new vfConsoleInputInterface(this), crStealRef);
    auto* add = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
    add->SetIFace(fInputInterface.Get());
    ISend(add);

    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey()) {
        dispatch->RegisterForExactType(voConsoleMsgIDX, GetKey());
        dispatch->RegisterForExactType(voControlEventMsgIDX, GetKey());
    }
}

void vfConsole::AddToInputReceivers() {
    auto* msg = new voCmdIfaceModMsg; // by exact type, to the input manager
    msg->SetSender(GetKey());
    msg->SetCmd(voCmdIfaceModMsg::kAdd);
    ISend(msg);
}

// ---------------------------------------------------------------------------
// Mode and keys

bool vfConsole::IHandleCtrlCmd(voCtrlCmd* cmd) {
    if (!cmd || cmd->fControlCode != B_SET_CONSOLE_MODE)
        return false;
    if (!cmd->fControlActivated)
        return true; // the release is consumed
    switch (fMode) {
    case kModeHidden:
        fMode = kModeSingleLine;
        break;
    case kModeSingleLine:
        fMode = kModeFull;
        break;
    case kModeFull:
        fMode = kModeHidden;
        break;
    default:
        break;
    }
    fMsgTimeoutTimer = 0;
    fEffectCounter = fFXEnabled ? int32_t(kEffectDivisions) : 0;
    return true;
}

void vfConsole::IHandleKey(const voKeyEventMsg* event) {
    if (!event)
        return;
    const char32_t ch = event->GetKeyChar();
    const int32_t code = event->GetKeyCode();
    const bool ctrl = event->GetCtrlKeyDown();
    if (!event->GetKeyDown()) {
        // The keystroke is over: a character of this key that comes now
        // is a new one.
        if (code == fActedKeyCode)
            fActedKeyCode = 0;
        return;
    }

    // The window sends a key press without a character, then the
    // characters it typed as events of their own with the same key code.
    // The editing keys act on the press; their control character that
    // follows belongs to the same keystroke. A sender that gives the key
    // and its control character in one event is served by the key code
    // too, so Enter, Escape, Backspace, Tab and the shortcuts never depend
    // on which form arrives.
    if (ch == 0) {
        fActedKeyCode = IHandleKeyCode(code, ctrl) ? code : 0;
        return;
    }
    const bool sameStroke = fActedKeyCode != 0 && fActedKeyCode == code;
    fActedKeyCode = 0;
    if (IIsControlChar(ch)) {
        if (!sameStroke)
            IHandleKeyCode(code, ctrl);
        return;
    }
    if (sameStroke)
        return;

    // The working line is Latin-1: a character beyond it is shown as '?'.
    const char c = ch > 0xFF ? '?' : static_cast<char>(static_cast<unsigned char>(ch));
    if (ch == U'?' && !fPythonMode && fWorkingCursor == 0) {
        fHelpMode = true;
        return;
    }
    if (ch == U'\\' && !fHelpMode && fWorkingCursor == 0) {
        IToggleInterpreterMode();
        return;
    }
    IHandleCharacter(c);
    if (std::strlen(fWorkingLine) < kMaxTypedChars) {
        IResetCompletion();
        IUpdateTooltip();
    }
}

bool vfConsole::IHandleKeyCode(int32_t code, bool ctrl) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(fWorkingLine));
    switch (code) {
    case KEY_ENTER:
        IExecuteWorkingLine();
        IResetCompletion();
        IUpdateTooltip();
        return true;
    case KEY_ESCAPE:
        IClearWorkingLine();
        fHelpMode = false;
        fPythonMode = false;
        fPythonMultiLines = 0;
        IResetCompletion();
        IUpdateTooltip();
        return true;
    case KEY_BACKSPACE:
        if (fWorkingCursor > 0) {
            std::memmove(fWorkingLine + fWorkingCursor - 1, fWorkingLine + fWorkingCursor,
                         length - fWorkingCursor + 1);
            --fWorkingCursor;
            IResetCompletion();
        } else {
            fHelpMode = false;
        }
        IUpdateTooltip();
        return true;
    case KEY_DELETE:
        if (fWorkingCursor < length)
            std::memmove(fWorkingLine + fWorkingCursor, fWorkingLine + fWorkingCursor + 1,
                         length - fWorkingCursor);
        IResetCompletion();
        IUpdateTooltip();
        return true;
    case KEY_LEFT:
        if (fWorkingCursor > 0)
            --fWorkingCursor;
        return true;
    case KEY_RIGHT:
        if (fWorkingCursor < length)
            ++fWorkingCursor;
        return true;
    case KEY_HOME:
        fWorkingCursor = 0;
        return true;
    case KEY_END:
        fWorkingCursor = length;
        return true;
    case KEY_UP:
    case KEY_DOWN:
        IRecall(code == KEY_UP);
        return true;
    case KEY_TAB:
        if (fPythonMode) {
            if (length <= kWorkingLineSize - 3) {
                fWorkingLine[length] = ' ';
                fWorkingLine[length + 1] = ' ';
                fWorkingLine[length + 2] = '\0';
                fWorkingCursor = std::min(fWorkingCursor + 2, length + 2);
            }
        } else {
            IComplete();
        }
        return true;
    case KEY_C:
        if (!ctrl)
            return false;
        voClipboard::GetInstance().SetClipboardText(ST::string::from_latin_1(fWorkingLine));
        return true;
    case KEY_X:
        if (!ctrl)
            return false;
        voClipboard::GetInstance().SetClipboardText(ST::string::from_latin_1(fWorkingLine));
        IClearWorkingLine();
        IResetCompletion();
        IUpdateTooltip();
        return true;
    case KEY_V:
        if (!ctrl)
            return false;
        IPaste();
        return true;
    default:
        return false;
    }
}

void vfConsole::IHandleCharacter(char c) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(fWorkingLine));
    if (length >= kMaxTypedChars)
        return;
    std::memmove(fWorkingLine + fWorkingCursor + 1, fWorkingLine + fWorkingCursor,
                 length - fWorkingCursor + 1);
    fWorkingLine[fWorkingCursor++] = c;
}

void vfConsole::ITypeText(const std::string& latin1) {
    for (const char c : latin1) {
        if (c == '\r')
            continue;
        if (c == '\n')
            IExecuteWorkingLine();
        else if (c != '\0')
            IHandleCharacter(c);
    }
}

void vfConsole::IClearWorkingLine() {
    fWorkingLine[0] = '\0';
    fWorkingCursor = 0;
}

void vfConsole::ISetWorkingLine(const ST::string& utf8) {
    const std::string latin1 = utf8.to_latin_1();
    const size_t length = std::min(latin1.size(), size_t(kWorkingLineSize - 1));
    std::memcpy(fWorkingLine, latin1.data(), length);
    fWorkingLine[length] = '\0';
    // A zero inside the text ends the line there.
    fWorkingCursor = static_cast<uint32_t>(std::strlen(fWorkingLine));
}

void vfConsole::IResetCompletion() {
    sFindAgain = false;
    sFindCounter = 0;
}

void vfConsole::IRecall(bool up) {
    _fHistory& history = ICurrentHistory();
    if (up) {
        const uint32_t slot = (history.fRecallCursor + kNumHistoryItems - 1) % kNumHistoryItems;
        if (history.fData[slot].empty())
            return;
        history.fRecallCursor = slot;
        ISetWorkingLine(history.fData[slot]);
    } else {
        if (history.fRecallCursor == history.fCursor)
            return;
        const uint32_t slot = (history.fRecallCursor + 1) % kNumHistoryItems;
        if (slot == history.fCursor) {
            IClearWorkingLine();
            history.fRecallCursor = history.fCursor;
        } else {
            history.fRecallCursor = slot;
            ISetWorkingLine(history.fData[slot]);
        }
    }
    IResetCompletion();
    IUpdateTooltip();
}

void vfConsole::IComplete() {
    if (!fEngine) {
        IUpdateTooltip();
        return;
    }
    if (!sFindAgain && sFindCounter == 0)
        sLastSearch = ST::string::from_latin_1(fWorkingLine);

    ST::string result;
    if (sFindCounter > 0) {
        result = fEngine->FindNestedPartialCmd(sLastSearch, sFindCounter, true);
        if (result.empty()) {
            sFindCounter = 0;
            result = fEngine->FindNestedPartialCmd(sLastSearch, 0, true);
        }
        if (!result.empty())
            ++sFindCounter;
    } else {
        result = fEngine->FindPartialCmd(sLastSearch, sFindAgain, true);
        if (!result.empty()) {
            sFindAgain = true;
        } else if (sFindAgain) {
            // The matches of the typed group ran out: start the cycle over.
            sFindAgain = false;
            result = fEngine->FindPartialCmd(sLastSearch, false, true);
            if (!result.empty())
                sFindAgain = true;
        } else {
            result = fEngine->FindNestedPartialCmd(sLastSearch, 0, true);
            if (!result.empty())
                sFindCounter = 1;
        }
    }
    if (!result.empty())
        ISetWorkingLine(result);
    IUpdateTooltip();
}

void vfConsole::IPaste() {
    const ST::string text = voClipboard::GetInstance().GetClipboardText();
    if (text.empty())
        return;
    const std::string latin1 = text.to_latin_1();
    if (latin1.find('\n') != std::string::npos) {
        // The answer comes later: it finds the overlay anew, which may have
        // gone in the meantime.
        auto answer = [latin1](voConfirmationMsg::Result result) {
            if (result == voConfirmationMsg::Result::Yes && fTheConsole)
                fTheConsole->ITypeText(latin1);
        };
        auto* msg = new voConfirmationMsg(kPasteQuestion, voConfirmationMsg::Type::YesNo,
                                          voConfirmationMsg::Callback(std::move(answer)));
        msg->SetBCastFlag(voMessage::kBCastByType);
        ISend(msg);
    } else {
        ITypeText(latin1);
    }
    IResetCompletion();
    IUpdateTooltip();
}

void vfConsole::IToggleInterpreterMode() {
    if (fPythonMode) {
        fPythonMode = false;
        return;
    }
    fPythonMode = true;
    if (fPythonFirstTime) {
        IAddLine("");
        PythonInterface::RunStringInteractive("import sys;print(f'Python {sys.version}')",
                                              PythonInterface::FindModule("__main__"));
        IAddParagraph(PythonInterface::getOutputAndReset());
        fPythonFirstTime = false;
    }
}

void vfConsole::IUpdateTooltip() {
    const ST::string line = ST::string::from_latin_1(fWorkingLine);
    ST::string hint;
    if (const vfConsoleCmd* cmd = ICommandOf(line))
        hint = cmd->GetSignature();
    else if (fEngine)
        fEngine->SetErrorMsg("Invalid syntax: command not found");
    if (hint.empty() || hint != fLastHelpMsg) {
        fLastHelpMsg = hint;
        fHelpTimer = kHelpDelay;
    }
}

// ---------------------------------------------------------------------------
// Running lines

void vfConsole::IAddHistoryLine(const ST::string& line) {
    _fHistory& history = ICurrentHistory();
    history.fData[history.fCursor] = line;
    history.fCursor = (history.fCursor + 1) % kNumHistoryItems;
    history.fRecallCursor = history.fCursor;
}

void vfConsole::IExecuteWorkingLine() {
    ST::string line = ST::string::from_latin_1(fWorkingLine);
    if (fPythonMultiLines == 0) {
        line = line.trim_left(" \t\r\n");
    }

    if (line.empty()) {
        if (fPythonMultiLines > 0) {
            if (fPythonMultiLines >= kNumHistoryItems)
                IAddLine(kBlockFullMsg);
            IRunPythonBlock();
        } else if (fHelpMode) {
            IPrintHelp();
            fHelpMode = false;
        } else if (fPythonMode) {
            IAddLine(">>> ");
        } else {
            IAddLine("");
            return; // the line keeps what it held (blanks)
        }
        IClearWorkingLine();
        return;
    }

    // The history of the mode the line was typed in; a line that hands a
    // password to the account is not kept.
    if (fPythonMode || !IIsSecretLine(line))
        IAddHistoryLine(line);

    if (fHelpMode) {
        if (!fEngine) {
            // Nothing to ask.
        } else if (line.compare_i("commands") == 0) {
            fEngine->PrintCmdHelp(ST::string(), IAddLineCallback);
        } else if (!fEngine->PrintCmdHelp(line, IAddLineCallback)) {
            IAddParagraph(fEngine->GetErrorMsg());
        }
        fHelpMode = false;
    } else if (fPythonMode && fPythonMultiLines > 0) {
        IAddParagraph(ST::format("... {}", line));
        ++fPythonMultiLines;
        if (fPythonMultiLines >= kNumHistoryItems) {
            IAddLine(kBlockFullMsg);
            IRunPythonBlock();
        }
    } else if (fPythonMode) {
        IAddParagraph(ST::format(">>> {}", line));
        if (line.ends_with(":"))
            fPythonMultiLines = 1;
        else
            IRunPython(line);
    } else if (fEngine) {
        if (!fEngine->RunCommand(line, IAddLineCallback) && !fEngine->GetErrorMsg().empty())
            IAddParagraph(fEngine->GetErrorMsg());
    }
    IClearWorkingLine();
}

void vfConsole::IRunPython(const ST::string& source) {
    PythonInterface::RunStringInteractive(source.c_str(), PythonInterface::FindModule("__main__"));
    const ST::string output = PythonInterface::getOutputAndReset();
    if (!output.empty())
        IAddParagraph(output);
}

void vfConsole::IRunPythonBlock() {
    // The block's lines are the newest of the interpreter history (a block
    // is at most 16 lines, so they are all still there), oldest first.
    const _fHistory& history = fHistory[kPythonHistory];
    const uint32_t count = std::min(fPythonMultiLines, uint32_t(kNumHistoryItems));
    ST::string source;
    for (uint32_t i = count; i > 0; --i) {
        const uint32_t slot = (history.fCursor + kNumHistoryItems - i) % kNumHistoryItems;
        source += history.fData[slot];
        source += "\n";
    }
    fPythonMultiLines = 0;
    IRunPython(source);
}

void vfConsole::IPrintHelp() {
    IAddLine("");
    IAddParagraph("How to use the console:");
    IAddParagraph("The console contains commands arranged under groups and subgroups. To use a "
                  "command, you type the group name plus the command, such as 'Console.Clear' or "
                  "'Console Clear'.",
                  2);
    IAddLine("");
    IAddParagraph("To get help on a command or group, type '?' followed by the command or group "
                  "name. Typing '?' and just hitting enter will bring up this message. Typing '?' "
                  "and then 'commands' will bring up a list of all base groups and commands.",
                  2);
    IAddLine("");
    IAddParagraph("You can also have the console auto-complete a command by pressing tab. This "
                  "will search for a group or command that starts with what you have typed. If "
                  "there is more than one match, pressing tab repeatedly will cycle through all "
                  "the matches.",
                  2);
    IAddLine("");
}

bool vfConsole::IsAllowedFromMessage(const vfConsoleCmd& cmd) {
    // The account (name and password) and console-command key bindings are
    // the player's own: an age file or a dialog must not set or plant them.
    const ST::string name = cmd.GetFullName();
    return !name.starts_with("Net.Auth.", ST::case_insensitive) &&
           name.compare_i("Keyboard.BindConsoleCmd") != 0;
}

namespace {

// The commands that a line stored in a GUI control's record may run: the
// ones that only drive the game's own interface for the player (the
// in-game device's chat, pictures, journal notes, markers, help and fonts,
// which its scripts carry out) and the local avatar's emotes. A button on a
// downloaded page may not quit the client, change settings, bind keys, set
// the account or page rooms; a command added later is refused from a
// record until it is named here.
constexpr const char* kControlCommands[] = {
    "Game.EnterChatMode",
    "Game.TakToggleMini",
    "Game.TakPutAway",
    "Game.TakChatPageUp",
    "Game.TakChatPageDown",
    "Game.TakChatToStart",
    "Game.TakChatToEnd",
    "Game.TakTakePicture",
    "Game.TakCreateJournal",
    "Game.TakChatToggleFaded",
    "Game.TakChatToggleFadeEnable",
    "Game.TakUpSizeFont",
    "Game.TakDownSizeFont",
    "Game.TakOpenIlvaneBook",
    "Game.TakOpenTak",
    "Game.TakHelp",
    "Game.TakCreateMarker",
    "Game.TakCreateMarkerFolder",
    "Game.SetChatFadeDelay",
    "Game.Emote.Wave",
    "Game.Emote.Sneeze",
    "Game.Emote.Dance",
    "Game.Emote.Laugh",
    "Game.Emote.Clap",
    "Game.Emote.Talk",
    "Game.Emote.Sit",
};

} // namespace

bool vfConsole::IsAllowedFromControl(const vfConsoleCmd& cmd) {
    const ST::string name = cmd.GetFullName();
    for (const char* allowed : kControlCommands) {
        if (name.compare_i(allowed) == 0)
            return true;
    }
    return false;
}

bool vfConsole::IRunRestricted(const ST::string& line, vfConsoleEngine::CmdFilter filter) {
    const vfConsoleEngine::CmdFilter previous = fEngine->GetCmdFilter();
    fEngine->SetCmdFilter(filter);
    const bool ran = fEngine->RunCommand(line, IAddLineCallback);
    fEngine->SetCmdFilter(previous);
    return ran;
}

// ---------------------------------------------------------------------------
// Output

void vfConsole::IAddLineCallback(const ST::string& text) {
    if (fTheConsole)
        fTheConsole->IAddParagraph(text, 0);
}

void vfConsole::IAddLine(const char* latin1, uint32_t margin) {
    if (fDisplayBuffer.empty() || !latin1)
        return;
    char* const buffer = fDisplayBuffer.data();
    std::memmove(buffer, buffer + kMaxCharsWide, size_t(fNumDisplayLines - 1) * kMaxCharsWide);
    char* const row = buffer + size_t(fNumDisplayLines - 1) * kMaxCharsWide;
    std::memset(row, 0, kMaxCharsWide);
    if (*latin1 == '\t') {
        ++latin1;
        margin += 4;
    }
    margin = std::min(margin, kRowChars);
    std::memset(row, ' ', margin);
    const size_t length = strnlen(latin1, kRowChars - margin);
    std::memcpy(row + margin, latin1, length);
    if (fMode == kModeHidden)
        fMsgTimeoutTimer = kMsgHintTimeout;
}

void vfConsole::IAddParagraph(const ST::string& text, uint32_t margin) {
    std::string latin1 = text.to_latin_1();
    size_t pos = 0;
    while (latin1.compare(pos, 2, "\\i") == 0) {
        pos += 2;
        margin += 3;
    }
    // At least one character per row, however deep the indent.
    margin = std::min(margin, (kRowChars - 1) / 2);
    const size_t width = kRowChars - 2 * margin;

    const size_t size = latin1.size();
    do {
        if (pos < size && latin1[pos] == '\n') {
            IAddLine("", margin);
            ++pos;
            continue;
        }
        size_t end = size;
        if (size - pos >= width) {
            end = std::string::npos;
            for (size_t i = std::min(width, size - pos - 1); i >= 1; --i) {
                const char c = latin1[pos + i];
                if (c == ' ' || c == '\t' || c == '\n') {
                    end = pos + i;
                    break;
                }
            }
            if (end == std::string::npos) {
                // One word wider than the row: its start is all that shows.
                IAddLine(latin1.c_str() + pos, margin);
                return;
            }
        }
        const size_t feed = latin1.find('\n', pos);
        if (feed != std::string::npos && feed < end)
            end = feed;
        const std::string row = latin1.substr(pos, end - pos);
        IAddLine(row.c_str(), margin);
        pos = end + 1;
    } while (pos < size);
}

// ---------------------------------------------------------------------------
// State

std::string vfConsole::GetDisplayLine(uint32_t row) const {
    if (row >= fNumDisplayLines || fDisplayBuffer.empty())
        return std::string();
    const char* text = fDisplayBuffer.data() + size_t(row) * kMaxCharsWide;
    return std::string(text, strnlen(text, kMaxCharsWide));
}

std::vector<std::string> vfConsole::GetOutput() const {
    std::vector<std::string> rows;
    uint32_t first = 0;
    while (first < fNumDisplayLines && GetDisplayLine(first).empty())
        ++first;
    for (uint32_t row = first; row < fNumDisplayLines; ++row)
        rows.push_back(GetDisplayLine(row));
    return rows;
}

// ---------------------------------------------------------------------------
// Messages

bool vfConsole::MsgReceive(voMessage* msg) {
    if (auto* capture = voCaptureRenderMsg::ConvertNoRef(msg)) {
        ISaveScreenshot(capture);
        return true;
    }
    if (auto* control = voControlEventMsg::ConvertNoRef(msg))
        return IHandleControlEvent(control);
    if (auto* console = voConsoleMsg::ConvertNoRef(msg); console && !console->GetString().empty())
        return IHandleConsoleMsg(console);
    return crKeyedObject::MsgReceive(msg);
}

void vfConsole::ISaveScreenshot(voCaptureRenderMsg* capture) {
    const voFileName folder = voFileName::Join(voFileSystem::GetUserDataPath(), kScreenshotFolder);
    voFileSystem::CreateDir(folder, false);

    // The first number that no screenshot has.
    std::set<uint32_t> taken;
    const ST::string prefix = kScreenshotPrefix;
    for (const voFileName& file :
         voFileSystem::ListDir(folder, ST::format("{}*.png", prefix).c_str())) {
        const ST::string stem = file.GetFileNameNoExt();
        const ST::string digits =
            stem.size() > prefix.size() ? stem.substr(prefix.size()) : ST::string();
        taken.insert(static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 10)));
    }
    uint32_t number = 0;
    while (taken.count(number) != 0)
        ++number;

    const ST::string name = ST::format("{}{04}.png", prefix, number);
    const voMipmap* image = capture->GetMipmap();
    const bool saved =
        image && voPNG::Instance().WriteToFile(voFileName::Join(folder, name), image, {});
    if (saved)
        IAddParagraph(ST::format("Saved screenshot as '{}'", name));
    else
        IAddParagraph(ST::format("Could not save screenshot as '{}'", name));
}

bool vfConsole::IHandleControlEvent(voControlEventMsg* msg) {
    if (msg->GetControlCode() != B_CONTROL_CONSOLE_COMMAND || !msg->ControlActivated())
        return false;
    // Bound commands are for a player in an age.
    const voNetClientApp* app = voNetClientApp::ConvertNoRef(voNetApp::GetInstance());
    if (!app || !app->GetFlagsBit(voNetClientApp::kPlayingGame))
        return false;
    if (fEngine)
        IRunRestricted(msg->GetCmdString());
    return true;
}

bool vfConsole::IHandleConsoleMsg(voConsoleMsg* msg) {
    if (!fEngine)
        return true;
    const ST::string& text = msg->GetString();
    switch (msg->GetCmd()) {
    case voConsoleMsg::kExecuteFile: {
        const vfConsoleEngine::CmdFilter previous = fEngine->GetCmdFilter();
        fEngine->SetCmdFilter(IsAllowedFromMessage);
        fEngine->ExecuteFile(voFileName(text));
        fEngine->SetCmdFilter(previous);
        break;
    }
    case voConsoleMsg::kAddLine:
        IAddParagraph(text, 0);
        break;
    case voConsoleMsg::kExecuteLine:
        if (!IRunRestricted(text, msg->IsFromControlRecord() ? IsAllowedFromControl
                                                             : IsAllowedFromMessage)) {
            // The report names an account password line by its command alone.
            const ST::string shown = IIsSecretLine(text) ? ST::string(kSecretCommand) : text;
            IAddParagraph(ST::format("{}:\n\nCommand: '{}'\n", fEngine->GetErrorMsg(), shown));
        }
        break;
    default:
        break;
    }
    return true;
}
