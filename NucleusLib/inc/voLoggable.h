// voLoggable: a mix-in for objects that write diagnostics into a log of their
// own.
//
// The log is not made until the first message: the subclass names it and
// picks its flags in ICreateStatusLog, and the mix-in then adds the "ERR: ",
// "WRN: " and "DBG: " prefixes. A log made that way belongs to the object and
// is deleted with it; a log handed in from outside stays its owner's. When no
// log can be made the messages are dropped, and the next one tries again.
#pragma once

#include "CoreLib/stFormat.h"
#include "CoreLib/stString.h"
#include "voStatusLog/voLog.h"

class voLoggable {
public:
    voLoggable() = default;
    voLoggable(const voLoggable&) = delete;
    voLoggable& operator=(const voLoggable&) = delete;

    // Makes the object's log and stores it in fStatusLog; the base makes none.
    virtual void ICreateStatusLog() {}

    virtual ~voLoggable() {
        if (fWeCreatedLog)
            delete fStatusLog;
    }

    // One text, split into lines at its line feeds; an empty text does
    // nothing and makes no log.
    virtual void Log(const ST::string& text) {
        if (text.empty())
            return;
        if (!fStatusLog) {
            ICreateStatusLog();
            if (!fStatusLog)
                return;
            // A log the status-log manager made with its default flags would
            // be deleted by the manager at exit as well: this object is its
            // one owner.
            fStatusLog->Adopt();
            fWeCreatedLog = true;
        }
        fStatusLog->AddLine(text);
    }

    // Prefixed messages; the prefix alone still makes a line.
    virtual void ErrorMsg(const ST::string& text) { Log("ERR: " + text); }
    virtual void WarningMsg(const ST::string& text) { Log("WRN: " + text); }
    virtual void DebugMsg(const ST::string& text) { Log("DBG: " + text); }
    virtual void ErrorMsg(const char* text) { Log("ERR: " + IText(text)); }
    virtual void WarningMsg(const char* text) { Log("WRN: " + IText(text)); }
    virtual void DebugMsg(const char* text) { Log("DBG: " + IText(text)); }

    // The same with "{}" placeholders filled in first.
    template <typename... Args>
    requires(sizeof...(Args) > 0) void ErrorMsg(const char* fmt, const Args&... args) {
        ErrorMsg(ST::format(fmt, args...));
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) void WarningMsg(const char* fmt, const Args&... args) {
        WarningMsg(ST::format(fmt, args...));
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) void DebugMsg(const char* fmt, const Args&... args) {
        DebugMsg(ST::format(fmt, args...));
    }

    voLog* GetLog() const { return fStatusLog; }

protected:
    voLog* fStatusLog = nullptr; // receives the lines
    bool fWeCreatedLog = false;  // the log was made for this object and dies with it

private:
    // A diagnostic never fails on its text: bad bytes are shown, not thrown.
    static ST::string IText(const char* text) { return ST::string(text, ST::substitute_invalid); }
};
