// voNetObjectDebugger: the process-wide watcher of network traffic about
// chosen objects.
//
// An object is watched when its key name passes the string rule of one of
// the watch entries, or when an entry names its page. Code that sends or
// receives something about an object (state glues, the dispatcher, the
// client manager) asks IsDebugObject and writes what happened into the
// debugger's own log, "NetObject.log". While nothing is watched the
// debugger does nothing.
//
// The debugger is also the state layer's debug log: record dumps and merge
// diagnostics reach "NetObject.log" while its output is switched on
// (SetDebugging), which the state glues do around each dump of a watched
// object's record. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"
#include "voSDL/voNetObjectDebuggerBase.h"
#include "voSDL/voSDL.h"

#include <cstdint>
#include <vector>

class crKeyedObject;
class voStatusLog;

class voNetObjectDebugger final : public voNetObjectDebuggerBase, public voSDL::ObjectDebugLog {
public:
    enum Flags : uint32_t {
        kExactStringMatch = 0x01,
        kEndStringMatch = 0x02,
        kStartStringMatch = 0x04,
        kSubStringMatch = 0x08,
        kPageMatch = 0x10,
    };

    // One watch entry: a name pattern with its rule, or a page.
    struct DebugObject {
        ST::string fObjName;
        voLocation fLoc;
        uint32_t fFlags = 0;

        bool StringMatches(const ST::string& name) const;
        bool ObjectMatches(const crKeyedObject* obj) const;
    };

    // Made on the first call and kept until process exit; the first call
    // also makes it the current debugger and the state layer's debug log
    // when none is set.
    static voNetObjectDebugger* GetInstance();

    ~voNetObjectDebugger();
    voNetObjectDebugger(const voNetObjectDebugger&) = delete;
    voNetObjectDebugger& operator=(const voNetObjectDebugger&) = delete;

    // Watch entries, tried in the order added.
    void AddDebugObject(const DebugObject& entry) { fDebugObjects.push_back(entry); }
    void ClearDebugObjects() { fDebugObjects.clear(); }
    const std::vector<DebugObject>& GetDebugObjects() const { return fDebugObjects; }
    // "NetObject.log".
    const voStatusLog* GetStatusLog() const { return fStatusLog; }

    // ---- voNetObjectDebuggerBase ----
    bool IsDebugObject(const crKeyedObject* obj) const override;
    void LogMsgIfMatch(const ST::string& text) override;
    // Adds text to the log in white; overrides the state layer's log too.
    void LogMsg(const ST::string& text) override;
    bool GetDebugging() const override { return fDebugging; }
    void SetDebugging(bool on) override { fDebugging = on; }

private:
    voNetObjectDebugger();

    std::vector<DebugObject> fDebugObjects;
    voStatusLog* fStatusLog = nullptr; // "NetObject.log"; owned
    bool fDebugging = false;
};
