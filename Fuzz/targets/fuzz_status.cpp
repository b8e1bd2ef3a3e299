// A chunk of the server status body, as the log-in's status fetch turns it
// into the text it prints on the terminal: whatever the server sends, what
// is shown is at most 255 bytes of valid UTF-8 holding no control character
// but line feed and tab.
#include "FuzzSupport.h"

#include "Apps/voClient/login/voServerStatus.h"
#include "CoreLib/stString.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string shown =
        ServerStatusShownText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (shown.size() > 255)
        __builtin_trap();
    std::u32string chars;
    try {
        chars = ST::string(shown.c_str(), shown.size()).to_utf32();
    } catch (const ST::unicode_error&) {
        __builtin_trap();
    }
    for (char32_t c : chars) {
        if ((c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F))
            __builtin_trap();
    }
    return 0;
}
