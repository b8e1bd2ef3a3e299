#include "voSDL/voSDLParser.h"

#include "CoreLib/crStream.h"
#include "voFile/voStreamSource.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDescriptor.h"
#include "voSDL/voVarDescriptor.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr unsigned kTokenLen = 256;

bool NextToken(crStream* stream, char* token) {
    return stream->GetToken(token, kTokenLen);
}

// Description files come from the server; a token that is not UTF-8 is kept
// with replacement characters rather than stopping the parse.
ST::string Text(const char* token) {
    return ST::string(token, ST::substitute_invalid);
}

bool Is(const char* token, const char* keyword) {
    return std::strcmp(token, keyword) == 0;
}

// "name[count]": the name is what comes before the first of "( ,)[]", the
// count the next piece after it, read as a leading decimal number.
void ParseNameAndCount(const char* token, voVarDescriptor* var, const voFileName& fileName) {
    constexpr const char* kCuts = "( ,)[]";
    const std::string_view text(token);
    const size_t cut = text.find_first_of(kCuts);
    var->SetName(Text(std::string(text.substr(0, cut)).c_str()));

    int count = 0;
    if (cut != std::string_view::npos) {
        const size_t start = text.find_first_not_of(kCuts, cut);
        if (start != std::string_view::npos) {
            const size_t end = text.find_first_of(kCuts, start);
            count = Text(std::string(text.substr(start, end - start)).c_str()).to_int(10);
        }
    }
    if (count < 0) {
        // A negative count has no meaning; the variable takes its length
        // from each record instead.
        voSDLMgr::GetInstance()->ErrorMsg(
            ST::format("Bad count {} of SDL var {} in file {}", count, var->GetName(), fileName));
        count = 0;
    }
    var->SetCount(count);
    if (count == 0)
        var->SetVariableLength(true);
}

// Every record of a description is built whole, nested records of fixed
// counts included, before anything is read into it: a description whose
// records would take too much memory or nest too deep is dropped as soon as
// a variable takes it past the bound. The description measured itself as the
// variable was added. Nothing can point at it yet (it is the newest
// description and a description never nests itself). False when dropped.
bool KeepWithinBounds(voStateDescriptor* desc, const voFileName& fileName) {
    if (desc->GetRecordSize() <= voSDL::kMaxRecordBytes &&
        desc->GetNestingDepth() <= voSDL::kMaxNestingDepth)
        return true;
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    const voVarDescriptor* last = desc->GetVar(desc->GetNumVars() - 1);
    mgr->ErrorMsg(ST::format("SDL descriptor {} version {} is too large or nested too deep at var "
                             "{}.\nFailed to parse it in file: {}",
                             desc->GetName(), desc->GetVersion(),
                             last ? last->GetName() : ST::string(), fileName));
    mgr->RemoveDescriptor(desc);
    return false;
}

} // namespace

bool voSDLParser::Parse() const {
    return IReadDescriptors();
}

bool voSDLParser::IReadDescriptors() const {
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    const std::vector<voFileName> names =
        voStreamSource::GetInstance()->GetListOfNames(mgr->GetSDLDir(), "sdl");
    bool allLoaded = true;
    for (const voFileName& name : names) {
        if (!ILoadSDLFile(name))
            allLoaded = false;
    }
    return allLoaded;
}

bool voSDLParser::ILoadSDLFile(const voFileName& fileName) const {
    crStream* stream = voStreamSource::GetInstance()->GetFile(fileName);
    if (!stream) {
        voSDLMgr::GetInstance()->ErrorMsg(ST::format("Error loading SDL file {}", fileName));
        return false;
    }
    stream->Rewind();

    char token[kTokenLen + 1];
    voStateDescriptor* curDesc = nullptr;
    bool expectHeader = false;
    bool haveToken = NextToken(stream, token);
    while (haveToken) {
        if (Is(token, "VAR")) {
            expectHeader = false;
            haveToken = NextToken(stream, token);
        } else if (Is(token, "STATEDESC")) {
            curDesc = nullptr;
            expectHeader = true;
            haveToken = NextToken(stream, token);
        } else if (Is(token, "}")) {
            // The description stays current: variables before the next
            // STATEDESC still join it.
            if (curDesc)
                curDesc->SetFilename(fileName);
            expectHeader = false;
            haveToken = NextToken(stream, token);
        } else if (expectHeader) {
            if (!IParseStateDesc(fileName, stream, token, curDesc))
                return true; // the rest of this file is dropped
            expectHeader = false;
            haveToken = NextToken(stream, token);
        } else if (curDesc) {
            haveToken = IParseVarDesc(fileName, stream, token, curDesc);
            // The variables that follow a dropped description are skipped
            // like any outside a description.
            if (!KeepWithinBounds(curDesc, fileName))
                curDesc = nullptr;
        } else {
            haveToken = NextToken(stream, token);
        }
    }
    if (curDesc)
        curDesc->SetFilename(fileName);
    return true;
}

bool voSDLParser::IParseStateDesc(const voFileName& fileName, crStream* stream, const char* token,
                                  voStateDescriptor*& curDesc) const {
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    auto desc = std::make_unique<voStateDescriptor>(Text(token), -1);

    char next[kTokenLen + 1];
    if (!NextToken(stream, next)) // the "{"
        return false;
    if (!NextToken(stream, next) || !Is(next, "VERSION"))
        return false;
    if (NextToken(stream, next))
        desc->SetVersion(Text(next).to_int(10));

    if (mgr->FindDescriptor(desc->GetName(), desc->GetVersion())) {
        mgr->ErrorMsg(ST::format(
            "Found duplicate SDL descriptor for {} version {}.\nFailed to parse file: {}",
            desc->GetName(), desc->GetVersion(), fileName));
        return false;
    }
    curDesc = mgr->AddDescriptor(std::move(desc));
    return true;
}

bool voSDLParser::IParseVarDesc(const voFileName& fileName, crStream* stream, char* token,
                                voStateDescriptor* curDesc) const {
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    const ST::string typeName = Text(token);

    // The variable joins the description once it is complete (also when
    // the file ends inside its statement): the description indexes its
    // name and measures it then.
    std::unique_ptr<voVarDescriptor> var;
    int atomicCount = 0;      // value tokens a DEFAULT clause takes
    bool nestsItself = false; // the nested type named this very description
    if (token[0] == '$') {
        const voStateDescriptor* nested =
            mgr->FindDescriptor(typeName.substr(1), voSDL::kLatestVersion);
        // The description being parsed is already in the list; nesting it
        // in itself would make every record of it endless.
        if (nested == curDesc) {
            nested = nullptr;
            nestsItself = true;
        }
        var = std::make_unique<voSDVarDescriptor>(nested);
        var->SetType(typeName);
    } else {
        var = std::make_unique<voSimpleVarDescriptor>();
        var->SetType(typeName);
        atomicCount = var->GetAsSimpleVarDescriptor()->GetAtomicCount();
    }
    const bool more = IParseVarRest(fileName, stream, token, atomicCount, *var);
    if (nestsItself)
        mgr->ErrorMsg(ST::format("SDL descriptor {} version {} nests itself at var {}: the var is "
                                 "kept without a nested descriptor.\nIn file: {}",
                                 curDesc->GetName(), curDesc->GetVersion(), var->GetName(),
                                 fileName));
    curDesc->AddVar(std::move(var));
    return more;
}

bool voSDLParser::IParseVarRest(const voFileName& fileName, crStream* stream, char* token,
                                int atomicCount, voVarDescriptor& var) const {
    if (!NextToken(stream, token))
        return false;
    ParseNameAndCount(token, &var, fileName);

    for (;;) {
        if (!NextToken(stream, token))
            return false;
        if (Is(token, "DEFAULT")) {
            ST::string value;
            bool ended = false;
            for (int i = 0; i < atomicCount; ++i) {
                if (!NextToken(stream, token)) {
                    ended = true;
                    break;
                }
                if (i > 0)
                    value += ",";
                value += Text(token);
            }
            if (!value.empty())
                var.SetDefault(value);
            if (ended)
                return false;
        } else if (Is(token, "DISPLAYOPTION")) {
            if (!NextToken(stream, token))
                return false;
            const ST::string option = Text(token);
            ST::string options = var.GetDisplayOptions();
            if (!options.empty())
                options += ",";
            var.SetDisplayOptions(options + option);
            if (option.compare_i("hidden") == 0)
                var.SetInternal(true);
        } else if (Is(token, "DEFAULTOPTION")) {
            if (!NextToken(stream, token))
                return false;
            if (Text(token).compare_i("vault") == 0)
                var.SetAlwaysNew(true);
        } else {
            return true;
        }
    }
}
