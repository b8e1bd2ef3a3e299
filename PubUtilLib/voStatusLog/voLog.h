// voLog: the abstract line sink.
//
// Loggable objects write through this interface without knowing what keeps
// their lines; the status log is the one implementation. A sink is deleted
// through this base by whoever owns it.
#pragma once

#include "CoreLib/stString.h"

class voLog {
public:
    virtual ~voLog() = default;

    // One or more lines (a text with line feeds is split at them).
    virtual void AddLine(const ST::string& line) = 0;

    // Called by whoever had the sink made for it and deletes it: any
    // registry that would also delete it lets go, so it has one owner.
    virtual void Adopt() {}
};
