// voSDLParser: turns ".sdl" texts into state descriptions.
//
// The parser reads every file that the in-memory file table lists for the
// manager's SDL folder, token by token, and appends the descriptions it
// completes to the manager's list. It keeps no state between calls and runs
// once, from voSDLMgr::Init.
//
// The language, in short: "STATEDESC name { VERSION n  VAR type name[count]
// DEFAULT=... DISPLAYOPTION=... DEFAULTOPTION=... }". White space, ',' and
// '=' separate tokens; '#' starts a comment. A type "$name" nests the newest
// description of that name parsed so far.
#pragma once

#include "CoreLib/voFileName.h"

class crStream;
class voStateDescriptor;
class voVarDescriptor;

class voSDLParser {
public:
    // Parses every listed file; true when every listed file had a stream.
    bool Parse() const;

private:
    bool IReadDescriptors() const;
    // One file; false when the table has no stream for the name.
    bool ILoadSDLFile(const voFileName& fileName) const;
    // The header after "STATEDESC" (token holds the name). On success the
    // new description is the current one; false means drop the rest of the
    // file.
    bool IParseStateDesc(const voFileName& fileName, crStream* stream, const char* token,
                         voStateDescriptor*& curDesc) const;
    // One variable statement (token holds the type). Leaves in token the
    // token that ended the statement; false when the file ended.
    bool IParseVarDesc(const voFileName& fileName, crStream* stream, char* token,
                       voStateDescriptor* curDesc) const;
    // The rest of a variable statement after its type: name and count, then
    // the options. Same result as IParseVarDesc.
    bool IParseVarRest(const voFileName& fileName, crStream* stream, char* token, int atomicCount,
                       voVarDescriptor& var) const;
};
