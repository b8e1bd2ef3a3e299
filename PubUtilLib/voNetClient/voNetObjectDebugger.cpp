/*
 * Keeps the watch list for network traffic about chosen objects and writes matching lines to its
 * own status log. GetInstance makes the single debugger and, on creation, puts it into the state
 * layer's two slots, the current debugger and the debug log, where these are empty. An object is
 * judged by its page or its key name, while free text is judged by the name that follows the word
 * "object" in it. Both ways run through the same entries and the same string rules.
 */
#include "voNetClient/voNetObjectDebugger.h"

#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKey.h"
#include "voStatusLog/voStatusLog.h"

#include <memory>

namespace {

// The debugger lives until process exit; a static owner deletes it then.
// The log manager is made first so that it goes after the debugger, whose
// log leaves the manager's list when it is deleted.
std::unique_ptr<voNetObjectDebugger>& Holder() {
    (void)voStatusLogMgr::GetInstance();
    static std::unique_ptr<voNetObjectDebugger> holder;
    return holder;
}

bool IsNameEnd(char c) {
    return c == ' ' || c == ',' || c == '\t' || c == '\n';
}

// Between "object" and the name: blanks and the usual punctuation of a
// label ("object: Door", "object=Door", "object 'Door'").
bool IsNameLead(char c) {
    return c == ' ' || c == '\t' || c == ':' || c == '=' || c == '\'' || c == '"';
}

} // namespace

voNetObjectDebugger* voNetObjectDebugger::GetInstance() {
    std::unique_ptr<voNetObjectDebugger>& holder = Holder();
    if (!holder) {
        holder.reset(new voNetObjectDebugger());
        // A debugger or a log that other code set earlier stays in place; just an empty slot is
        // filled.
        if (!voNetObjectDebuggerBase::GetInstance())
            voNetObjectDebuggerBase::SetInstance(holder.get());
        if (!voSDL::GetObjectDebugLog())
            voSDL::SetObjectDebugLog(holder.get());
    }
    return holder.get();
}

voNetObjectDebugger::voNetObjectDebugger() {
    fStatusLog = voStatusLogMgr::GetInstance().CreateStatusLog(
        voStatusLogMgr::kDefaultNumLines, "NetObject.log",
        voStatusLog::kFilledBackground | voStatusLog::kAlignToTop | voStatusLog::kTimestamp);
}

voNetObjectDebugger::~voNetObjectDebugger() {
    // A slot is cleared while it still points here, so no deleted debugger stays reachable and a
    // replacement set in the meantime is kept.
    if (voNetObjectDebuggerBase::GetInstance() == this)
        voNetObjectDebuggerBase::SetInstance(nullptr);
    if (voSDL::GetObjectDebugLog() == this)
        voSDL::SetObjectDebugLog(nullptr);
    delete fStatusLog;
}

// The first flag found in the order exact, end, start, substring decides alone. An entry "Door"
// with the exact and substring flags takes "door" but not "BigDoor", because the substring rule is
// not reached. An entry with none of the four flags matches no name.
bool voNetObjectDebugger::DebugObject::StringMatches(const ST::string& name) const {
    if (fFlags & kExactStringMatch)
        return name.compare_i(fObjName) == 0;
    if (fFlags & kEndStringMatch)
        return name.ends_with(fObjName, ST::case_insensitive);
    if (fFlags & kStartStringMatch)
        return name.starts_with(fObjName, ST::case_insensitive);
    if (fFlags & kSubStringMatch)
        return !fObjName.empty() && !name.empty() && name.find(fObjName, ST::case_insensitive) >= 0;
    return false;
}

bool voNetObjectDebugger::DebugObject::ObjectMatches(const crKeyedObject* obj) const {
    const voKey key = obj->GetKey();
    if (!key)
        return false;
    // The page rule comes before the name: an entry with this flag ignores its string flags and
    // also matches objects with an empty name.
    if (fFlags & kPageMatch) {
        const voLocation& loc = key->GetUoid().GetLocation();
        // Leaving kItinerant out of the comparison lets a page match whether or not one of the two
        // locations carries that flag.
        const uint16_t mask = static_cast<uint16_t>(~voLocation::kItinerant);
        return loc.GetSequenceNumber() == fLoc.GetSequenceNumber() &&
               (loc.GetFlags() & mask) == (fLoc.GetFlags() & mask);
    }
    const ST::string name = key->GetName();
    return !name.empty() && StringMatches(name);
}

bool voNetObjectDebugger::IsDebugObject(const crKeyedObject* obj) const {
    if (!obj)
        return false;
    for (const DebugObject& entry : fDebugObjects) {
        if (entry.ObjectMatches(obj))
            return true;
    }
    return false;
}

void voNetObjectDebugger::LogMsgIfMatch(const ST::string& text) {
    if (fDebugObjects.empty() || text.empty())
        return;
    const ptrdiff_t at = text.find("object", ST::case_insensitive);
    if (at <= 0)
        return;
    const char* s = text.c_str();
    const size_t len = text.size();
    // Steps over the six letters of "object". In "got object 'Door', x" the match is at 4, the
    // scan starts at 10, the blank and the quote move it to 12, and the closing quote ends the
    // name Door.
    size_t start = static_cast<size_t>(at) + 6;
    while (start < len && IsNameLead(s[start]))
        ++start;
    size_t end = start;
    while (end < len && !IsNameEnd(s[end]) && s[end] != '\'' && s[end] != '"')
        ++end;
    if (end == start)
        return;
    const ST::string name(s + start, end - start);
    for (const DebugObject& entry : fDebugObjects) {
        if (entry.StringMatches(name)) {
            // The text is written once, however many entries match it.
            LogMsg(text);
            return;
        }
    }
}

void voNetObjectDebugger::LogMsg(const ST::string& text) {
    if (fStatusLog)
        fStatusLog->AddLine(voStatusLog::kWhite, text);
}
