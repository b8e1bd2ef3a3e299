// voInputMap: base of the key and mouse maps, and keeper of the text names
// of the control codes.
//
// The names are what the console's binding commands, the key-map script
// class and the GUI's key-capture box show and accept ("Walk Forward",
// "Jump Key"). Only 53 of the controls have one; the others cannot be named.
// The table is constant data, in ascending code order, ready before any code
// runs.
#pragma once

#include "CoreLib/stString.h"
#include "vnInputCore/voControlEventCodes.h"

#include <cstddef>

class voInputMap {
public:
    // One row of the control-name table.
    struct CmdName {
        ControlEventCode fCode;
        const char* fName;
    };

    voInputMap() = default;
    virtual ~voInputMap() = default;

    // The code whose name equals name, ASCII letters compared without case
    // (lengths must match); END_CONTROLS when no control has that name.
    static ControlEventCode ConvertCharToControlCode(const ST::string& name);
    // The code's name, or an empty string for a code without one.
    static ST::string ConvertControlCodeToString(ControlEventCode code);

    // The control-name table, ascending by code.
    static constexpr size_t kNumCmdNames = 53;
    static const CmdName fCmdConvert[kNumCmdNames];
};
