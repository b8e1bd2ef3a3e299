// voBDFConvertCallback: the progress report of the font importers.
//
// The bitmap-font and outline importers, which only the font converter
// builds, tell it how many characters are to come and report each one as it
// is converted, on the thread that runs the import.
#pragma once

#include <cstdint>

class voBDFConvertCallback {
public:
    virtual void NumChars(uint16_t count) = 0;
    virtual void CharDone() = 0;
    virtual ~voBDFConvertCallback() = default;
};
