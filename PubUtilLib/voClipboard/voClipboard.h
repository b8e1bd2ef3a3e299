// voClipboard: the front of the system clipboard.
//
// One process-wide instance. The console and the GUI edit boxes copy and
// paste through it; on this platform it holds nothing, so copying keeps
// nothing and pasting gives empty text.
#pragma once

#include "CoreLib/stString.h"

class voClipboard {
public:
    static voClipboard& GetInstance();

    voClipboard(const voClipboard&) = delete;
    voClipboard& operator=(const voClipboard&) = delete;

    bool IsTextInClipboard();
    ST::string GetClipboardText();
    void SetClipboardText(const ST::string& text);

private:
    voClipboard() = default;
};
