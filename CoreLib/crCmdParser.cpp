#include "CoreLib/crCmdParser.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/voFileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kNone = voCmdTokenState::kNone;

uint32_t ArgKind(const voCmdArgDef& def) {
    return def.flags & kCmdArgMask;
}
uint32_t ArgType(const voCmdArgDef& def) {
    return def.flags & kCmdTypeMask;
}

bool SameText(std::string_view a, std::string_view b, bool caseSensitive) {
    return caseSensitive ? a == b : crAscii::EqualFolded(a, b);
}

// An option word begins with '-' or '/', but a word that names an existing
// file or folder is a path: "/home/me/tree" is never read as options.
bool IsOptionWord(const ST::string& word) {
    const std::string_view text = word.view();
    if (text.size() < 2 || (text[0] != '-' && text[0] != '/'))
        return false;
    return !voFileInfo(voFileName(word)).Exists();
}

// "text=more" or "text:more": where the first separator with at least one
// character on each side is, or npos. Everything after it is the value, as
// typed: blanks and further separators included ("-Ini=my dir/a:b.ini").
size_t JoinedValueAt(std::string_view word) {
    for (size_t i = 1; i + 1 < word.size(); ++i) {
        if (word[i] == '=' || word[i] == ':')
            return i;
    }
    return std::string_view::npos;
}

// The non-empty runs between the delimiters of an option word.
std::vector<std::string_view> SplitOptionWord(std::string_view word) {
    static constexpr std::string_view kDelims(" \"\t\r\n\x1A=:", 9);
    std::vector<std::string_view> tokens;
    size_t pos = 0;
    while (pos < word.size()) {
        size_t start = word.find_first_not_of(kDelims, pos);
        if (start == std::string_view::npos)
            break;
        size_t end = word.find_first_of(kDelims, start);
        if (end == std::string_view::npos)
            end = word.size();
        tokens.push_back(word.substr(start, end - start));
        pos = end;
    }
    return tokens;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    return SameText(text, word, false);
}

} // namespace

voCmdParserImpl::voCmdParserImpl(const voCmdArgDef* defs, size_t count) {
    if (!defs)
        count = 0;

    fArgArray.reserve(count);
    size_t largestId = 0;
    for (size_t i = 0; i < count; ++i) {
        voCmdArgData data{};
        data.def = defs[i];
        data.nameChars = defs[i].name.size();
        data.isSpecified = false;
        switch (ArgType(defs[i])) {
        case kCmdTypeBool:
            data.val.boolVal = (defs[i].flags & kCmdBoolMask) != 0;
            break;
        case kCmdTypeInt:
            data.val.intVal = 0;
            break;
        case kCmdTypeUint:
            data.val.uintVal = 0;
            break;
        case kCmdTypeFloat:
            data.val.floatVal = 0.0f;
            break;
        default:
            data.val.intVal = 0;
            break;
        }
        largestId = std::max(largestId, defs[i].id);
        fArgArray.push_back(std::move(data));
    }

    // Identifiers are usually small and dense; a sparse table falls back to a
    // search, so the array is never larger than twice the table.
    if (count > 0) {
        size_t lookupSize = largestId < 2 * count ? largestId + 1 : 2 * count;
        fLookupArray.assign(lookupSize, kNone);
        for (size_t i = 0; i < count; ++i) {
            if (defs[i].id < lookupSize)
                fLookupArray[defs[i].id] = i;
        }
    }

    for (size_t i = 0; i < count; ++i) {
        if (ArgKind(defs[i]) == kCmdArgRequired)
            fUnflaggedArray.push_back(i);
    }
    fRequiredCount = fUnflaggedArray.size();
    for (size_t i = 0; i < count; ++i) {
        if (ArgKind(defs[i]) == kCmdArgOptional)
            fUnflaggedArray.push_back(i);
    }
}

bool voCmdParserImpl::Parse(const std::vector<ST::string>& args) {
    voCmdTokenState state;
    bool stopped = false;

    for (const ST::string& word : args) {
        if (fProgramName.empty()) {
            fProgramName = word;
            continue;
        }

        if (state.fPendingIndex != kNone) {
            IStoreValue(state.fPendingIndex, word.view());
            state.fPendingIndex = kNone;
            continue;
        }

        const bool optionWord = IsOptionWord(word);
        if (optionWord && IProcessOptionWord(word, state))
            continue;

        // A plain word, or an option word that named nothing: it fills the
        // next positional argument.
        if (state.fUnflaggedIndex >= fUnflaggedArray.size()) {
            // An unknown option has recorded its error already; the options
            // after it still count ("-Foo -SkipIntroMovies" sets the second).
            if (optionWord)
                continue;
            if (fError == kCmdErrorSuccess)
                fError = kCmdErrorTooManyArgs;
            stopped = true;
            break;
        }
        IStoreValue(fUnflaggedArray[state.fUnflaggedIndex++], word.view());
    }

    if (!stopped && state.fUnflaggedIndex < fRequiredCount)
        fError = kCmdErrorTooFewArgs;

    return fError == kCmdErrorSuccess;
}

// Works through the tokens of one option word. Returns false when a token
// names no option (the word is then taken as a positional word).
bool voCmdParserImpl::IProcessOptionWord(const ST::string& word, voCmdTokenState& state) {
    const size_t joinedAt = JoinedValueAt(word.view());
    const bool joinedValue = joinedAt != std::string_view::npos;
    const std::string_view names = joinedValue ? word.view().substr(0, joinedAt) : word.view();
    const std::vector<std::string_view> tokens = SplitOptionWord(names);

    for (size_t t = 0; t < tokens.size(); ++t) {
        std::string_view token = tokens[t];
        size_t skip = token.find_first_not_of("-/");
        token = skip == std::string_view::npos ? std::string_view() : token.substr(skip);

        size_t index = IFindFlagged(token);
        if (index == kNone) {
            fError = kCmdErrorInvalidArg;
            return false;
        }

        const voCmdArgData& arg = fArgArray[index];
        std::string_view attached;
        if (token.size() > arg.nameChars)
            attached = token.substr(arg.nameChars);

        // The last name before the separator takes the value.
        if (joinedValue && t + 1 == tokens.size()) {
            IStoreValue(index, word.view().substr(joinedAt + 1));
            return true;
        }

        if (ArgType(arg.def) != kCmdTypeBool) {
            if (!attached.empty())
                IStoreValue(index, attached);
            else
                state.fPendingIndex = index;
            return true;
        }

        IStoreValue(index, std::string_view());
    }
    return true;
}

// The flagged definition a token names: an exact name at once, otherwise the
// last of the longest names that agree with the token over the shorter of the
// two lengths (so a token may abbreviate a name or carry a value behind it).
// Names shorter than the best so far are still looked at when they are as
// long as the token, so that an exact name wins wherever it sits in the table.
size_t voCmdParserImpl::IFindFlagged(std::string_view token) const {
    // An empty token ("--") would agree with every name; it names nothing.
    if (token.empty())
        return kNone;

    size_t best = kNone;
    size_t bestLength = 0;
    for (size_t i = 0; i < fArgArray.size(); ++i) {
        const voCmdArgData& arg = fArgArray[i];
        if (ArgKind(arg.def) != kCmdArgFlagged ||
            (arg.nameChars < bestLength && arg.nameChars != token.size()))
            continue;

        const size_t length = std::min(token.size(), arg.nameChars);
        const bool caseSensitive = (arg.def.flags & kCmdCaseSensitive) != 0;
        if (!SameText(token.substr(0, length), arg.def.name.view().substr(0, length),
                      caseSensitive))
            continue;

        if (arg.nameChars == token.size())
            return i;
        best = i;
        bestLength = arg.nameChars;
    }
    return best;
}

void voCmdParserImpl::IStoreValue(size_t index, std::string_view value) {
    voCmdArgData& arg = fArgArray[index];
    arg.isSpecified = true;

    // The C conversions need a terminated copy; values are short.
    const std::string text(value);
    switch (ArgType(arg.def)) {
    case kCmdTypeBool:
        if (EqualsIgnoringCase(text, "true"))
            arg.val.boolVal = true;
        else if (EqualsIgnoringCase(text, "false"))
            arg.val.boolVal = false;
        else if (text.empty())
            arg.val.boolVal = (arg.def.flags & kCmdBoolMask) == kCmdBoolSet;
        else
            fError = kCmdErrorInvalidValue;
        break;
    case kCmdTypeInt:
        arg.val.intVal = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 0));
        break;
    case kCmdTypeUint:
        arg.val.uintVal = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
        break;
    case kCmdTypeFloat:
        arg.val.floatVal = std::strtof(text.c_str(), nullptr);
        break;
    case kCmdTypeString:
        arg.buffer = ST::string(value);
        break;
    default:
        break;
    }
}

const voCmdArgData* voCmdParserImpl::FindArgById(size_t id) const {
    if (id < fLookupArray.size()) {
        size_t index = fLookupArray[id];
        return index == kNone ? nullptr : &fArgArray[index];
    }
    for (const voCmdArgData& arg : fArgArray) {
        if (arg.def.id == id)
            return &arg;
    }
    return nullptr;
}

const voCmdArgData* voCmdParserImpl::FindArgByName(const ST::string& name) const {
    for (const voCmdArgData& arg : fArgArray) {
        if (SameText(arg.def.name.view(), name.view(), (arg.def.flags & kCmdCaseSensitive) != 0))
            return &arg;
    }
    return nullptr;
}

namespace {

bool ValueBool(const voCmdArgData* arg) {
    return arg && ArgType(arg->def) == kCmdTypeBool && arg->val.boolVal;
}
int32_t ValueInt(const voCmdArgData* arg) {
    return arg && ArgType(arg->def) == kCmdTypeInt ? arg->val.intVal : 0;
}
uint32_t ValueUint(const voCmdArgData* arg) {
    return arg && ArgType(arg->def) == kCmdTypeUint ? arg->val.uintVal : 0;
}
float ValueFloat(const voCmdArgData* arg) {
    return arg && ArgType(arg->def) == kCmdTypeFloat ? arg->val.floatVal : 0.0f;
}
ST::string ValueString(const voCmdArgData* arg) {
    return arg && ArgType(arg->def) == kCmdTypeString ? arg->buffer : ST::string();
}

} // namespace

voCmdParser::voCmdParser(const voCmdArgDef* defs, size_t count)
    : fParser(std::make_unique<voCmdParserImpl>(defs, count)) {}

voCmdParser::~voCmdParser() = default;

void voCmdParser::Initialize(const voCmdArgDef* defs, size_t count) {
    fParser = std::make_unique<voCmdParserImpl>(defs, count);
}

bool voCmdParser::Parse(const std::vector<ST::string>& args) {
    return fParser->Parse(args);
}

ST::string voCmdParser::GetProgramName() const {
    return fParser->GetProgramName();
}

CmdError voCmdParser::GetError() const {
    return fParser->GetError();
}

bool voCmdParser::GetBool(size_t id) const {
    return ValueBool(fParser->FindArgById(id));
}
int32_t voCmdParser::GetInt(size_t id) const {
    return ValueInt(fParser->FindArgById(id));
}
uint32_t voCmdParser::GetUint(size_t id) const {
    return ValueUint(fParser->FindArgById(id));
}
float voCmdParser::GetFloat(size_t id) const {
    return ValueFloat(fParser->FindArgById(id));
}
ST::string voCmdParser::GetString(size_t id) const {
    return ValueString(fParser->FindArgById(id));
}
bool voCmdParser::IsSpecified(size_t id) const {
    const voCmdArgData* arg = fParser->FindArgById(id);
    return arg && arg->isSpecified;
}

bool voCmdParser::GetBool(const ST::string& name) const {
    return ValueBool(fParser->FindArgByName(name));
}
int32_t voCmdParser::GetInt(const ST::string& name) const {
    return ValueInt(fParser->FindArgByName(name));
}
uint32_t voCmdParser::GetUint(const ST::string& name) const {
    return ValueUint(fParser->FindArgByName(name));
}
float voCmdParser::GetFloat(const ST::string& name) const {
    return ValueFloat(fParser->FindArgByName(name));
}
ST::string voCmdParser::GetString(const ST::string& name) const {
    return ValueString(fParser->FindArgByName(name));
}
bool voCmdParser::IsSpecified(const ST::string& name) const {
    const voCmdArgData* arg = fParser->FindArgByName(name);
    return arg && arg->isSpecified;
}
