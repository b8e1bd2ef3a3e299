// Reading a safe string inside a message record that may come from outside.
// The stream layer raises the string library's error for stored text that is
// not UTF-8; a record reader turns that into a refused record (logged, the
// message left inert) instead of letting one bad record end the program.
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"

// True with the text read; false, text unchanged, when the stored bytes are
// not well-formed UTF-8 (the string's bytes are consumed either way).
inline bool voReadSafeText(crStream* stream, ST::string& text) {
    try {
        text = stream->ReadSafeString();
        return true;
    } catch (const ST::unicode_error&) {
        return false;
    }
}
