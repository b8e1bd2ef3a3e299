// Debug text of state records, their variables and single elements.
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voSDL/voSDL.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <cstdint>

namespace {

// Three spaces a level, so level 2 gives six. A negative level counts as 0, since the cast to
// size_t would turn it into a huge length.
ST::string Indent(int level) {
    return ST::string::fill(static_cast<size_t>(level > 0 ? level * 3 : 0), ' ');
}

void LogLines(const std::vector<ST::string>& lines) {
    voSDL::ObjectDebugLog* log = voSDL::GetObjectDebugLog();
    if (!log)
        return;
    for (const ST::string& line : lines)
        log->LogMsg(line);
}

// The lines go out as bare text bytes, each ended by a newline, with no length prefix and no
// terminating zero.
void StreamLines(crStream* stream, const std::vector<ST::string>& lines) {
    for (const ST::string& line : lines) {
        const ST::string text = line + "\n";
        stream->Write(static_cast<uint32_t>(text.size()), text.c_str());
    }
}

} // namespace

// ---- Element text ----

ST::string voSimpleStateVariable::GetAsString(int idx) const {
    const int ac = IAtomicCount();
    // An index out of range gives an empty text rather than a read past the values, and so does a
    // variable without components.
    if (idx < 0 || idx >= GetCount() || ac == 0)
        return {};
    ST::string text;
    if (ac > 1)
        text += "(";
    for (int k = 0; k < ac; ++k) {
        if (k > 0)
            text += ",";
        // The components of all elements lie in one flat list. With three per element, element 2
        // takes places 6, 7 and 8 and reads as "(a,b,c)"; a single component gets no brackets.
        text += fValues.ToText(static_cast<size_t>(idx) * static_cast<size_t>(ac) +
                               static_cast<size_t>(k));
    }
    if (ac > 1)
        text += ")";
    return text;
}

// ---- Simple variables ----

void voSimpleStateVariable::IDump(bool dirtyOnly, int level, std::vector<ST::string>& lines) const {
    const ST::string pad = Indent(level);
    const ST::string header = ST::format("{}SimpleVar, name:{}[{}]", pad, GetName(), GetCount());
    // A single value shares its line with the header. Any other count puts the header on a line of
    // its own, so an empty variable still shows up, as "[0]".
    if (GetCount() != 1)
        lines.push_back(header);

    const ST::string stamp = fTimeStamp.Format("%c");
    for (int i = 0; i < GetCount(); ++i) {
        ST::string line = GetCount() == 1 ? header : ST::format("{}\tVar:{}", pad, i);
        if (IAtomicType() == voVarDescriptor::kTime) {
            // The time of element i sits at its first component, hence the same stride as in
            // GetAsString. When none is found, the pst text stays empty and the line is still
            // written.
            const voUnifiedTime* time = fValues.Find<voUnifiedTime>(
                static_cast<size_t>(i) * static_cast<size_t>(IAtomicCount()));
            const ST::string pst = time ? time->PrintWMillis() : "";
            line += ST::format(" gameTime:{} pst:{} ts:{}", GetAsString(i), pst, stamp);
        } else {
            line += ST::format(" value:{} ts:{}", GetAsString(i),
                               fTimeStamp.AtEpoch() ? ST::string("0") : stamp);
        }
        // A dump of dirty variables leaves the flag out, because the record has already picked
        // only those whose flag is set.
        if (!dirtyOnly)
            line += ST::format(" dirty:{}", IsDirty() ? 1 : 0);
        lines.push_back(line);
    }
}

void voSimpleStateVariable::DumpToObjectDebugger(bool dirtyOnly, int level) const {
    // Checked here as well as in LogLines, so that no text is built when nobody listens.
    if (!voSDL::GetObjectDebugLog())
        return;
    std::vector<ST::string> lines;
    IDump(dirtyOnly, level, lines);
    LogLines(lines);
}

void voSimpleStateVariable::DumpToStream(crStream* stream, bool dirtyOnly, int level) const {
    std::vector<ST::string> lines;
    IDump(dirtyOnly, level, lines);
    StreamLines(stream, lines);
}

// ---- Nested variables ----

void voSDStateVariable::DumpToObjectDebugger(bool dirtyOnly, int level) const {
    voSDL::ObjectDebugLog* log = voSDL::GetObjectDebugLog();
    if (!log)
        return;
    // The count follows the same choice as the loop below: dirty records for a dirty dump, used
    // ones otherwise.
    log->LogMsg(ST::format("{}SDVar, name:{} dirtyOnly:{} count:{}", Indent(level), GetName(),
                           dirtyOnly, dirtyOnly ? GetDirtyCount() : GetUsedCount()));
    for (const auto& rec : fDataRecList) {
        if (dirtyOnly ? rec->IsDirty() : rec->IsUsed())
            rec->DumpToObjectDebugger(nullptr, dirtyOnly, level + 1);
    }
}

void voSDStateVariable::DumpToStream(crStream* stream, bool dirtyOnly, int level) const {
    StreamLines(stream,
                {ST::format("{}SDVar, name:{} dirtyOnly:{} count:{}", Indent(level), GetName(),
                            dirtyOnly, dirtyOnly ? GetDirtyCount() : GetUsedCount())});
    for (const auto& rec : fDataRecList) {
        if (dirtyOnly ? rec->IsDirty() : rec->IsUsed())
            rec->DumpToStream(stream, dirtyOnly, level + 1);
    }
}

// ---- Records ----

ST::string voStateDataRecord::IDumpLine(bool dirtyOnly, int level) const {
    const int numVars =
        dirtyOnly ? GetNumDirtyVars() + GetNumDirtySDVars() : GetNumUsedVars() + GetNumUsedSDVars();
    // The record's address tells apart records of one description in the log. A record without a
    // descriptor prints an empty name.
    return ST::format("{}SDR({#x}), desc={}, showDirty={}, numVars={}, vol={}", Indent(level),
                      reinterpret_cast<uintptr_t>(this),
                      fDescriptor ? fDescriptor->GetName() : ST::string(), dirtyOnly, numVars,
                      (fFlags & kVolatile) ? 1 : 0);
}

void voStateDataRecord::DumpToObjectDebugger(const char* msg, bool dirtyOnly, int level) const {
    voSDL::ObjectDebugLog* log = voSDL::GetObjectDebugLog();
    if (!log)
        return;
    const ST::string pad = Indent(level);
    const bool hasObject = fAssocObject.GetLocation() != voLocation::kInvalidLoc &&
                           !fAssocObject.GetObjectName().empty();
    // Without a valid location and a name, a single space stands in for the object's name, so the
    // dump still opens with a line of its own.
    log->LogMsg(pad + (hasObject ? fAssocObject.GetObjectName() : ST::string(" ")));
    // Bytes of msg that are not valid UTF-8 are replaced, so a damaged text cannot make the dump
    // throw.
    if (msg)
        log->LogMsg(ST::format("{}{}", pad, ST::string(msg, ST::substitute_invalid)));
    log->LogMsg(IDumpLine(dirtyOnly, level));
    for (const auto& var : fVarsList) {
        if (dirtyOnly ? var->IsDirty() : var->IsUsed())
            var->DumpToObjectDebugger(dirtyOnly, level + 1);
    }
    // Nested variables are not filtered here but filter their own records, so one with nothing to
    // show still logs its header, with count 0.
    for (const auto& var : fSDVarsList)
        var->DumpToObjectDebugger(dirtyOnly, level + 1);
}

// Unlike the debugger's dump, this one starts straight at the record's line, without object name
// or message.
void voStateDataRecord::DumpToStream(crStream* stream, bool dirtyOnly, int level) const {
    StreamLines(stream, {IDumpLine(dirtyOnly, level)});
    for (const auto& var : fVarsList) {
        if (dirtyOnly ? var->IsDirty() : var->IsUsed())
            var->DumpToStream(stream, dirtyOnly, level + 1);
    }
    for (const auto& var : fSDVarsList)
        var->DumpToStream(stream, dirtyOnly, level + 1);
}
