// voNetObjectDebuggerBase: what the state glues and the network client ask
// of the network object debugger (voNetClient/voNetObjectDebugger.h), which
// sits above them and installs itself as the current instance.
#pragma once

#include "CoreLib/stString.h"

class crKeyedObject;

// What other subsystems ask of the debugger; the current instance is null
// until the debugger is made.
class voNetObjectDebuggerBase {
public:
    virtual bool IsDebugObject(const crKeyedObject* obj) const = 0;
    virtual void LogMsgIfMatch(const ST::string& text) = 0;
    virtual void LogMsg(const ST::string& text) = 0;
    virtual bool GetDebugging() const = 0;
    virtual void SetDebugging(bool on) = 0;

    static voNetObjectDebuggerBase* GetInstance() { return fInstance; }
    static void SetInstance(voNetObjectDebuggerBase* dbg) { fInstance = dbg; }

protected:
    ~voNetObjectDebuggerBase() = default;

private:
    inline static voNetObjectDebuggerBase* fInstance = nullptr;
};
