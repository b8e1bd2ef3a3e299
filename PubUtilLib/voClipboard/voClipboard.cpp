/*
 * Keeps no state: queries answer false or empty text, and setting text does nothing.
 */
#include "voClipboard/voClipboard.h"

voClipboard& voClipboard::GetInstance() {
    static voClipboard instance;
    return instance;
}

bool voClipboard::IsTextInClipboard() {
    return false;
}

ST::string voClipboard::GetClipboardText() {
    return {};
}

void voClipboard::SetClipboardText(const ST::string&) {}
