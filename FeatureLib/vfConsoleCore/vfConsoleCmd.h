// The console command registry: command groups, commands and the values
// handed to command handlers.
//
// Every console command is a process-wide static object that links itself
// into a tree of groups while static objects are constructed, and unlinks
// itself when they are destroyed at exit. The tree has one root, the base
// group ("base"), made on first use and freed by the last unregistration.
// New groups and commands go to the head of their list, so every walk of
// the tree (lookup, help, completion) meets the latest registration first.
//
// Registration happens on one thread before main and after it; afterwards
// the tree is only read, so it takes no lock. The registry parses no input
// and prints nothing: that is the console engine's work (vfConsoleEngine).
//
// Command files declare their objects with the macros at the end of this
// header; they work from any library.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <cstdint>
#include <vector>

class vfConsoleCmd;
class vfConsoleCmdGroup;
class vfConsoleCmdParam;

// Receives whole lines of a command's output.
using vfConsolePrintFunc = void (*)(const ST::string& line);
// A command handler: the number of values, the first of that many values
// (null when there are none) and the function to print replies through.
using vfConsoleCmdPtr = void (*)(int32_t numParams, vfConsoleCmdParam* params,
                                 vfConsolePrintFunc PrintString);

// One parameter value handed to a handler. The engine converts every
// argument to the type its command declares before the handler runs, so a
// handler reads each value in the kind of its declaration; only values
// matched by "void" or "..." arrive as kAny text, which the readers convert.
// The numeric, boolean and character kinds share one 32-bit value, which is
// always fully written, so reading it as another kind is well defined.
class vfConsoleCmdParam {
public:
    enum Types : uint8_t {
        kInt = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
        kChar = 4,
        kAny = 5,
        kNone = 255,
    };

    vfConsoleCmdParam() { fValue.i = 0; }

    // Setting a value (the engine).
    void SetInt(int32_t value);
    void SetFloat(float value);
    void SetBool(bool value);
    void SetChar(char value);
    void SetString(const ST::string& text); // kString
    void SetAny(const ST::string& text);    // kAny
    void SetNone();

    // Reading a value (handlers).
    uint8_t GetType() const { return fType; }
    // kAny text through strtol in base 10; any other kind: the value word.
    int32_t AsInt() const;
    // kAny text through strtof; any other kind: the value word.
    float AsFloat() const;
    bool AsBool() const { return IToBool(); }
    // The text of kString and kAny values; empty for the other kinds.
    const ST::string& AsString() const { return fStringValue; }
    voFileName AsFileName() const { return voFileName(fStringValue); }

private:
    // kAny: "true"/"false" without case, else strtol in base 0 is not 0;
    // any other kind: the value word's first byte is not 0.
    bool IToBool() const;

    uint8_t fType = kNone;
    union {
        int32_t i;
        float f;
        bool b;
        char c;
    } fValue;
    ST::string fStringValue; // kString and kAny only
};

// A command group: a node of the tree with its own sub-groups and commands.
// Groups other than the base group are static objects of the command files;
// the group neither owns nor unlinks the entries listed below it, which are
// static objects with destructors of their own. Names are stored as
// registered and compared folding only A-Z.
class vfConsoleCmdGroup {
public:
    enum FindFlags : uint8_t { kFindPartial = 1 };

    // Registration. An empty name makes the base group (only GetBaseGroup
    // does that); otherwise the group links itself at the head of the
    // sub-group list of the group that parentPath names (the base group for
    // an empty path). A path naming no registered group leaves the group
    // unlinked and invisible.
    vfConsoleCmdGroup(const ST::string& name, const ST::string& parentPath);
    ~vfConsoleCmdGroup();
    vfConsoleCmdGroup(const vfConsoleCmdGroup&) = delete;
    vfConsoleCmdGroup& operator=(const vfConsoleCmdGroup&) = delete;

    // The tree.
    static vfConsoleCmdGroup* GetBaseGroup();
    // The group a registration path names: parts split at ' ', '.' and '_',
    // each matched exactly (case-sensitive) below the previous; the base
    // group for a path without parts, null when a part names no group.
    static vfConsoleCmdGroup* FindSubGroupRecurse(const ST::string& path);
    // Groups and commands registered and still linked (the base group is
    // not counted), and whether the base group exists.
    static uint32_t GetRegisteredCount() { return fBaseCmdGroupRef; }
    static bool HasBaseGroup() { return fBaseCmdGroup != nullptr; }

    // Lookup. The search starts after start (at the head when start is
    // null); without kFindPartial the whole name must match, with it the
    // entry's name must begin with the given one.
    vfConsoleCmd* FindCommandNoCase(const ST::string& name, uint8_t flags = 0,
                                    const vfConsoleCmd* start = nullptr) const;
    vfConsoleCmdGroup* FindSubGroupNoCase(const ST::string& name, uint8_t flags = 0,
                                          const vfConsoleCmdGroup* start = nullptr) const;
    // The *counter-th (from 0) command anywhere below this group whose name
    // begins with prefix, depth first: own commands, then each sub-group.
    // Each match passed over counts *counter down by one.
    vfConsoleCmd* FindNestedPartialCommand(const ST::string& prefix, uint32_t* counter) const;

    // Names and links.
    // "Graphics.Renderer.Fog" below the base group; "base" for the base.
    ST::string GetFullName() const;
    const ST::string& GetName() const { return fName; }
    vfConsoleCmdGroup* GetNext() const { return fNext; }
    vfConsoleCmdGroup* GetParentGroup() const { return fParentGroup; }
    vfConsoleCmd* GetFirstCommand() const { return fCommands; }
    vfConsoleCmdGroup* GetFirstSubGroup() const { return fSubGroups; }

private:
    friend class vfConsoleCmd;

    // Counting of linked entries; the last release frees the base group.
    static void IAddRef() { ++fBaseCmdGroupRef; }
    static void IRelease();

    ST::string fName;
    vfConsoleCmdGroup* fNext = nullptr;        // next sibling
    vfConsoleCmdGroup** fPrevPtr = nullptr;    // the link pointing here; null when unlinked
    vfConsoleCmdGroup* fSubGroups = nullptr;   // head of the sub-group list
    vfConsoleCmd* fCommands = nullptr;         // head of the command list
    vfConsoleCmdGroup* fParentGroup = nullptr; // null for the base group

    // A plain pointer and count, so that both are set before any static
    // object runs its constructor. The pointer owns the base group.
    static vfConsoleCmdGroup* fBaseCmdGroup;
    static uint32_t fBaseCmdGroupRef;
};

// A console command: name, help text, parameter signature and handler.
// Commands are static objects of the command files; a command links itself
// at the head of its group's command list on construction and unlinks
// itself on destruction.
class vfConsoleCmd {
public:
    enum ParamTypes : uint8_t {
        kInt = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
        kChar = 4,
        kAny = 5, // the word "void"
        kEtc = 6, // the word "...": any number of further untyped values
        kNumTypes = 7,
        kNone = 255,
    };
    // The type words, indexed by ParamTypes.
    static const char fSigTypes[kNumTypes][8];

    // Registration. groupPath names the group as FindSubGroupRecurse reads
    // it ("Net_Voice" and "Net.Voice" are the same group; empty: the base
    // group). paramDecl is a comma-separated list of "type label" pieces,
    // such as "string channel, float percentage"; helpText may hold "\n".
    vfConsoleCmd(const ST::string& groupPath, const ST::string& name, const ST::string& paramDecl,
                 const ST::string& helpText, vfConsoleCmdPtr function);
    ~vfConsoleCmd();
    vfConsoleCmd(const vfConsoleCmd&) = delete;
    vfConsoleCmd& operator=(const vfConsoleCmd&) = delete;

    // Names and texts.
    // "Net.Voice.Echo"; the name alone in the base group.
    ST::string GetFullName() const;
    // The usage text: "Echo [bool on]", or the name and one blank when the
    // command takes no parameters.
    ST::string GetSignature() const;
    const ST::string& GetName() const { return fName; }
    const ST::string& GetHelp() const { return fHelpString; }

    // The handler and its parameters.
    vfConsoleCmdPtr GetHandler() const { return fFunction; }
    const std::vector<uint8_t>& GetSignatureEntries() const { return fSignature; }
    const std::vector<ST::string>& GetSignatureLabels() const { return fSigLabels; }

    // Links.
    vfConsoleCmdGroup* GetParentGroup() const { return fParentGroup; }
    vfConsoleCmd* GetNext() const { return fNext; }

private:
    friend class vfConsoleCmdGroup;

    void IParseDeclaration(const ST::string& paramDecl);

    ST::string fName;
    ST::string fHelpString;
    vfConsoleCmdPtr fFunction;
    vfConsoleCmd* fNext = nullptr;
    vfConsoleCmd** fPrevPtr = nullptr; // the link pointing here; null when unlinked
    vfConsoleCmdGroup* fParentGroup = nullptr;
    std::vector<uint8_t> fSignature;    // one ParamTypes value per typed piece
    std::vector<ST::string> fSigLabels; // one label per piece, maybe empty
};

// ---------------------------------------------------------------------------
// Declaring commands.
//
// The command files register in a fixed order, which shows in every listing
// of the base group. Static objects of different source files (and
// libraries) have no defined construction order of their own, so each file
// names its place with one of these initialisation priorities; within a
// file, objects register in source order. Files of one step may share it.
enum vfConsoleRegisterOrder : int {
    kConsoleOrderCore = 1000,        // the engine's own process-wide objects
    kConsoleOrderGame = 1100,        // Game, Game.Emote
    kConsoleOrderNet = 1200,         // Net, Net.Voice, Net.Auth
    kConsoleOrderLogging = 1300,     // DisableLogging, EnableLogging, DumpLogs
    kConsoleOrderGraphics = 1310,    // Graphics and its sub-groups
    kConsoleOrderAppCamera = 1320,   // App, Camera
    kConsoleOrderKeyboard = 1330,    // Keyboard
    kConsoleOrderNavMovie = 1340,    // Nav, Movie, Quality
    kConsoleOrderMousePython = 1350, // Mouse, Tak, Python
    kConsoleOrderAvatar = 1400,      // Avatar
    kConsoleOrderAudio = 1500,       // Audio, Listener
    kConsoleOrderDefault = 65535,    // after all of the above
};

// Opens a command file: names it (for VF_CONSOLE_USE_FILE) and gives its
// registration priority. Use once per source file, before the other macros:
//
//     VF_CONSOLE_FILE(Net, kConsoleOrderNet)
//     VF_CONSOLE_GROUP(Net)
//     VF_CONSOLE_SUBGROUP(Net, Voice)
//     VF_CONSOLE_CMD(Net_Voice, Echo, "bool on", "Turn on/off echoing of voice packets") {
//         SetEcho(params[0].AsBool());
//     }
//
// A handler body sees numParams, params and PrintString.
#define VF_CONSOLE_FILE(file, order)                                                               \
    extern int vfConsoleFileAnchor_##file;                                                         \
    int vfConsoleFileAnchor_##file = 0;                                                            \
    static constexpr int vfConsoleFileOrder = (order);

// A static library member is linked only when something refers to it; a
// program (or library) that wants a command file's commands names the file
// once with this macro at namespace scope.
#define VF_CONSOLE_USE_FILE(file)                                                                  \
    extern int vfConsoleFileAnchor_##file;                                                         \
    [[gnu::used]] static int* const vfConsoleFileUse_##file = &vfConsoleFileAnchor_##file;

#define VF_CONSOLE_INIT_ORDER [[gnu::init_priority(vfConsoleFileOrder)]]

// A top-level group: object conGroup_<name>.
#define VF_CONSOLE_GROUP(name)                                                                     \
    VF_CONSOLE_INIT_ORDER static vfConsoleCmdGroup conGroup_##name(#name, "");

// A group below parent (a path with '_' between levels, such as
// Graphics_Renderer): object conGroup_<parent>_<name>.
#define VF_CONSOLE_SUBGROUP(parent, name)                                                          \
    VF_CONSOLE_INIT_ORDER static vfConsoleCmdGroup conGroup_##parent##_##name(#name, #parent);

#define VF_CONSOLE_HANDLER_PARAMS                                                                  \
    [[maybe_unused]] int32_t numParams, [[maybe_unused]] vfConsoleCmdParam *params,                \
        [[maybe_unused]] vfConsolePrintFunc PrintString

// A command of the group grp (path with '_' between levels): object
// conCmd_<grp>_<name>, handler vfConsoleCmd_<grp>_<name>_proc, whose body
// follows the macro.
#define VF_CONSOLE_CMD(grp, name, paramDecl, helpText)                                             \
    static void vfConsoleCmd_##grp##_##name##_proc(VF_CONSOLE_HANDLER_PARAMS);                     \
    VF_CONSOLE_INIT_ORDER static vfConsoleCmd conCmd_##grp##_##name(                               \
        #grp, #name, paramDecl, helpText, vfConsoleCmd_##grp##_##name##_proc);                     \
    static void vfConsoleCmd_##grp##_##name##_proc(VF_CONSOLE_HANDLER_PARAMS)

// A command of the base group: object conCmd_<name>, handler
// vfConsoleCmd_<name>_proc.
#define VF_CONSOLE_BASE_CMD(name, paramDecl, helpText)                                             \
    static void vfConsoleCmd_##name##_proc(VF_CONSOLE_HANDLER_PARAMS);                             \
    VF_CONSOLE_INIT_ORDER static vfConsoleCmd conCmd_##name("", #name, paramDecl, helpText,        \
                                                            vfConsoleCmd_##name##_proc);           \
    static void vfConsoleCmd_##name##_proc(VF_CONSOLE_HANDLER_PARAMS)
