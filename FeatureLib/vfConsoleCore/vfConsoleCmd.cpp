/*
 * Holds the tree of console groups and commands, and the parameter values a command reads. Groups
 * and commands put themselves into their parent's intrusive list when constructed and take
 * themselves out when destroyed, so a group must be constructed before anything that names it in a
 * path. The base group is made on first use and lives as long as some linked group or command
 * still counts on it. Registration finds groups by exact path, while the NoCase and partial
 * lookups walk the same lists with ASCII case folded.
 */
#include "vfConsoleCore/vfConsoleCmd.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crIntrusiveList.h"

#include <cstdlib>
#include <cstring>

namespace {

// The console folds only the ASCII letters, whatever the locale says.
char IFold(char c) {
    return crAscii::ToLower(c);
}

// Whole-name match, or with partial a match of the entry's beginning.
bool INameMatches(const ST::string& entry, const ST::string& name, bool partial) {
    // With partial, "vol" matches "Volume", and an empty name matches every entry. The size test
    // also keeps the loop below from reading past the end of entry.
    if (partial ? entry.size() < name.size() : entry.size() != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IFold(entry[i]) != IFold(name[i]))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// vfConsoleCmdParam

void vfConsoleCmdParam::SetInt(int32_t value) {
    // Clearing first drops the text or value of the previous kind, so a parameter that is reused
    // carries nothing over.
    SetNone();
    fType = kInt;
    fValue.i = value;
}

void vfConsoleCmdParam::SetFloat(float value) {
    SetNone();
    fType = kFloat;
    fValue.f = value;
}

void vfConsoleCmdParam::SetBool(bool value) {
    SetNone();
    fType = kBool;
    fValue.b = value;
}

void vfConsoleCmdParam::SetChar(char value) {
    SetNone();
    fType = kChar;
    fValue.c = value;
}

void vfConsoleCmdParam::SetString(const ST::string& text) {
    SetNone();
    fType = kString;
    fStringValue = text;
}

// Keeps the raw text under a kind of its own; the conversion waits until AsInt, AsFloat or IToBool
// asks for a particular type.
void vfConsoleCmdParam::SetAny(const ST::string& text) {
    SetNone();
    fType = kAny;
    fStringValue = text;
}

void vfConsoleCmdParam::SetNone() {
    fType = kNone;
    fValue.i = 0;
    fStringValue = ST::string();
}

int32_t vfConsoleCmdParam::AsInt() const {
    // Parsing stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
    if (fType == kAny)
        return static_cast<int32_t>(std::strtol(fStringValue.c_str(), nullptr, 10));
    // For the other kinds the stored bytes are copied out unconverted, so a float 1.0 read here
    // gives 1065353216, not 1. A string parameter gives 0, because SetString cleared the value.
    int32_t value;
    std::memcpy(&value, &fValue, sizeof(value));
    return value;
}

float vfConsoleCmdParam::AsFloat() const {
    if (fType == kAny)
        return std::strtof(fStringValue.c_str(), nullptr);
    float value;
    std::memcpy(&value, &fValue, sizeof(value));
    return value;
}

bool vfConsoleCmdParam::IToBool() const {
    if (fType == kAny) {
        if (fStringValue.compare_i("true") == 0)
            return true;
        if (fStringValue.compare_i("false") == 0)
            return false;
        // Base 0 accepts hexadecimal and octal, unlike AsInt: "0x10" is true here, while AsInt
        // reads it as 0. A word other than true or false, such as "yes", parses as 0 and is false.
        return std::strtol(fStringValue.c_str(), nullptr, 0) != 0;
    }
    // Read the byte rather than the bool member: a value set as another
    // kind may hold any byte there.
    uint8_t first;
    std::memcpy(&first, &fValue, 1);
    return first != 0;
}

// ---------------------------------------------------------------------------
// vfConsoleCmdGroup

vfConsoleCmdGroup* vfConsoleCmdGroup::fBaseCmdGroup = nullptr;
// Counts linked groups and commands together. Both statics have constant initialisers, so they are
// ready before the constructors of static groups and commands in other source files run.
uint32_t vfConsoleCmdGroup::fBaseCmdGroupRef = 0;

vfConsoleCmdGroup::vfConsoleCmdGroup(const ST::string& name, const ST::string& parentPath) {
    // GetBaseGroup constructs the base with an empty name. Returning early keeps that construction
    // from calling GetBaseGroup again and recursing without end.
    if (name.empty()) {
        // The base group: never listed, never counted.
        fName = "base";
        return;
    }
    fName = name;
    vfConsoleCmdGroup* parent =
        parentPath.empty() ? GetBaseGroup() : FindSubGroupRecurse(parentPath);
    // Without a parent the group stays unlinked and takes no reference; its null fPrevPtr later
    // tells the destructor to release none.
    if (parent == nullptr)
        return;
    crIntrusiveList<vfConsoleCmdGroup, &vfConsoleCmdGroup::fNext,
                    &vfConsoleCmdGroup::fPrevPtr>::Link(this, &parent->fSubGroups);
    fParentGroup = parent;
    IAddRef();
}

vfConsoleCmdGroup::~vfConsoleCmdGroup() {
    if (fPrevPtr == nullptr)
        return; // the base group, or a group that never found its parent
    crIntrusiveList<vfConsoleCmdGroup, &vfConsoleCmdGroup::fNext,
                    &vfConsoleCmdGroup::fPrevPtr>::Unlink(this);
    fParentGroup = nullptr;
    IRelease();
}

void vfConsoleCmdGroup::IRelease() {
    // Deleting the base does not come back here: its fPrevPtr is null, so its destructor returns
    // before it would release. With the pointer reset, a later GetBaseGroup builds a fresh base.
    if (--fBaseCmdGroupRef == 0) {
        delete fBaseCmdGroup;
        fBaseCmdGroup = nullptr;
    }
}

vfConsoleCmdGroup* vfConsoleCmdGroup::GetBaseGroup() {
    if (fBaseCmdGroup == nullptr)
        fBaseCmdGroup = new vfConsoleCmdGroup(ST::string(), ST::string());
    return fBaseCmdGroup;
}

vfConsoleCmdGroup* vfConsoleCmdGroup::FindSubGroupRecurse(const ST::string& path) {
    vfConsoleCmdGroup* group = GetBaseGroup();
    // Blank, dot and underscore all separate, so "Net_Voice" and "Net.Voice" both lead to Voice
    // inside Net. Names are compared with case here, and an empty path gives the base group.
    for (const ST::string& part : path.tokenize(" ._")) {
        vfConsoleCmdGroup* child = group->fSubGroups;
        while (child != nullptr && child->fName != part)
            child = child->fNext;
        if (child == nullptr)
            return nullptr;
        group = child;
    }
    return group;
}

vfConsoleCmd* vfConsoleCmdGroup::FindCommandNoCase(const ST::string& name, uint8_t flags,
                                                   const vfConsoleCmd* start) const {
    const bool partial = (flags & kFindPartial) != 0;
    // The search begins after start, so passing the previous result back in yields the next match.
    // It follows the list start is linked in, so start should be a command of this group.
    for (vfConsoleCmd* cmd = start ? start->fNext : fCommands; cmd != nullptr; cmd = cmd->fNext) {
        if (INameMatches(cmd->fName, name, partial))
            return cmd;
    }
    return nullptr;
}

vfConsoleCmdGroup* vfConsoleCmdGroup::FindSubGroupNoCase(const ST::string& name, uint8_t flags,
                                                         const vfConsoleCmdGroup* start) const {
    const bool partial = (flags & kFindPartial) != 0;
    for (vfConsoleCmdGroup* group = start ? start->fNext : fSubGroups; group != nullptr;
         group = group->fNext) {
        if (INameMatches(group->fName, name, partial))
            return group;
    }
    return nullptr;
}

// Walks depth first, a group's own commands before its subgroups. The counter says how many
// matches to skip and is shared through the recursion: with 2, one match here and one in the first
// subgroup are passed over and the third is returned. The caller's variable is changed, so it must
// be set again before each search.
vfConsoleCmd* vfConsoleCmdGroup::FindNestedPartialCommand(const ST::string& prefix,
                                                          uint32_t* counter) const {
    for (vfConsoleCmd* cmd = fCommands; cmd != nullptr; cmd = cmd->fNext) {
        if (INameMatches(cmd->fName, prefix, true)) {
            if (*counter == 0)
                return cmd;
            --*counter;
        }
    }
    for (vfConsoleCmdGroup* group = fSubGroups; group != nullptr; group = group->fNext) {
        if (vfConsoleCmd* cmd = group->FindNestedPartialCommand(prefix, counter))
            return cmd;
    }
    return nullptr;
}

ST::string vfConsoleCmdGroup::GetFullName() const {
    // The base group is the one group without a parent.
    if (fParentGroup == nullptr || fParentGroup->fParentGroup == nullptr)
        return fName;
    // The recursion stops below the base, so "base" never appears in a path: Voice inside Net
    // gives "Net.Voice", and Net alone gives "Net".
    return fParentGroup->GetFullName() + "." + fName;
}

// ---------------------------------------------------------------------------
// vfConsoleCmd

const char vfConsoleCmd::fSigTypes[kNumTypes][8] = {"int",  "float", "bool", "string",
                                                    "char", "void",  "..."};

vfConsoleCmd::vfConsoleCmd(const ST::string& groupPath, const ST::string& name,
                           const ST::string& paramDecl, const ST::string& helpText,
                           vfConsoleCmdPtr function)
    : fName(name), fHelpString(helpText), fFunction(function) {
    if (!paramDecl.empty())
        IParseDeclaration(paramDecl);

    vfConsoleCmdGroup* group = groupPath.empty()
                                   ? vfConsoleCmdGroup::GetBaseGroup()
                                   : vfConsoleCmdGroup::FindSubGroupRecurse(groupPath);
    if (group == nullptr)
        return; // a path naming no group: the command stays unlinked
    crIntrusiveList<vfConsoleCmd, &vfConsoleCmd::fNext, &vfConsoleCmd::fPrevPtr>::Link(
        this, &group->fCommands);
    fParentGroup = group;
    vfConsoleCmdGroup::IAddRef();
}

vfConsoleCmd::~vfConsoleCmd() {
    // A command that was never linked took no reference, so releasing one here would delete the
    // base too early.
    if (fPrevPtr == nullptr)
        return;
    crIntrusiveList<vfConsoleCmd, &vfConsoleCmd::fNext, &vfConsoleCmd::fPrevPtr>::Unlink(this);
    fParentGroup = nullptr;
    vfConsoleCmdGroup::IRelease();
}

void vfConsoleCmd::IParseDeclaration(const ST::string& paramDecl) {
    // Every comma makes a piece, empty ones too; each piece gives one label
    // (its second word when it has exactly two) and, when its first word is
    // a type word, one signature entry.
    for (const ST::string& piece : paramDecl.split(',')) {
        // "string roomName" gives the label roomName and the string type; a lone "float" gives an
        // empty label and the float type. Dots do not separate, so "..." survives as a type word.
        const std::vector<ST::string> tokens = piece.tokenize(" :-");
        fSigLabels.push_back(tokens.size() == 2 ? tokens[1] : ST::string());
        if (tokens.empty())
            continue;
        for (uint8_t type = 0; type < kNumTypes; ++type) {
            // The position in fSigTypes is what the signature stores, so the order of that table
            // must agree with the type numbering.
            if (tokens[0] == fSigTypes[type]) {
                fSignature.push_back(type);
                break;
            }
        }
    }
}

ST::string vfConsoleCmd::GetFullName() const {
    // Commands directly in the base group, and unlinked ones, go by their bare name.
    if (fParentGroup == nullptr || fParentGroup->fParentGroup == nullptr)
        return fName;
    return fParentGroup->GetFullName() + "." + fName;
}

ST::string vfConsoleCmd::GetSignature() const {
    ST::string_stream out;
    out << fName << ' ';
    // BindKey, declared with "string key1, string action", prints as "BindKey [string key1],
    // [string action]". A command without parameters prints its name and a trailing blank.
    for (size_t i = 0; i < fSignature.size(); ++i) {
        if (i > 0)
            out << ", ";
        out << '[' << fSigTypes[fSignature[i]];
        if (i < fSigLabels.size() && !fSigLabels[i].empty())
            out << ' ' << fSigLabels[i];
        out << ']';
    }
    return out.to_string(ST::assume_valid);
}
