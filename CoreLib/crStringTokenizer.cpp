/*
 * Splits a private copy of a text into tokens, writing a zero over the character that ends each
 * one. Reset makes the copies and clears the state; next and Next then both advance through
 * INextToken and share one cursor. Pointers from next lead into the copy, so they die at the next
 * Reset.
 */
#include "CoreLib/crStringTokenizer.h"

#include "CoreLib/crAscii.h"

#include <algorithm>

namespace {

// Only ASCII letters and digits count; bytes of 0x80 and above never do.
bool IIsAlphaNum(char c) {
    return crAscii::IsAlnum(c);
}

template <typename T>
size_t ILength(const T* text) {
    size_t n = 0;
    if (text) {
        while (text[n])
            ++n;
    }
    return n;
}

template <typename T>
std::unique_ptr<T[]> ICopy(const T* text, size_t length) {
    auto copy = std::make_unique<T[]>(length + 1); // value-initialised: ends in zero
    if (length)
        std::copy_n(text, length, copy.get());
    return copy;
}

} // namespace

template <typename T>
crBasicStringTokenizer<T>::crBasicStringTokenizer(const T* text, const T* seps) {
    Reset(text, seps);
}

template <typename T>
void crBasicStringTokenizer<T>::Reset(const T* text, const T* seps) {
    fString = ICopy(text, ILength(text));
    fNumSeps = ILength(seps);
    fSeps = ICopy(seps, fNumSeps);
    fTok = fString.get();
    fLastTerminator = nullptr;
    fLastRep = 0;
    fInQuote = false;
    // With no letter or digit among the separators, IsSep can refuse such characters without
    // searching the list.
    fCheckAlphaNum = std::any_of(fSeps.get(), fSeps.get() + fNumSeps, IIsAlphaNum);
}

template <typename T>
bool crBasicStringTokenizer<T>::IsSep(T c) const {
    if (fQAsTok && fInQuote)
        return false;
    if (!fCheckAlphaNum && IIsAlphaNum(c))
        return false;
    return std::find(fSeps.get(), fSeps.get() + fNumSeps, c) != fSeps.get() + fNumSeps;
}

template <typename T>
T* crBasicStringTokenizer<T>::INextToken() {
    if (!fTok || !*fTok)
        return nullptr;

    T* start = fTok;
    // Every quote, also one that opens the token, toggles the quoted state
    // and ends the token: "\"b c\" d" splits into "", "b c" and "d".
    T* p = start;
    for (; *p; ++p) {
        if (fQAsTok && *p == '"') {
            fInQuote = !fInQuote;
            break;
        }
        if (IsSep(*p))
            break;
    }
    if (*p) {
        fLastRep = *p;
        fLastTerminator = p;
        *p = 0;
        ++p;
    }
    // Separators are swallowed only after a token: with ',' as separator, ",a,,b" gives "", "a"
    // and "b". After an opening quote IsSep is false, which keeps leading blanks.
    while (*p && IsSep(*p))
        ++p;
    fTok = p;
    return start;
}

template <typename T>
bool crBasicStringTokenizer<T>::Next(T* token, size_t maxLen) {
    T* start = INextToken();
    if (!start)
        return false;
    if (maxLen) {
        // maxLen counts the terminating zero: with 4, "abcdef" is stored as "abc" and the rest is
        // lost, since the cursor has already passed it.
        size_t length = std::min(ILength(start), maxLen - 1);
        std::copy_n(start, length, token);
        token[length] = 0;
    }
    return true;
}

template <typename T>
T* crBasicStringTokenizer<T>::next() {
    return INextToken();
}

template <typename T>
void crBasicStringTokenizer<T>::RestoreLastTerminator() {
    // The token cut there runs on into the following text again, while fTok stays where it was.
    if (fLastTerminator)
        *fLastTerminator = fLastRep;
}

template class crBasicStringTokenizer<char>;
