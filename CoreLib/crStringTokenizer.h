// crBasicStringTokenizer: splits a text at separator characters.
//
// The tokenizer owns copies of the text and of the separators and hands out
// tokens that point into its copy: each token is cut out by overwriting the
// separator after it with a zero byte (RestoreLastTerminator puts the last one
// back). A run of separators counts as one, so no empty token comes from the
// middle of a text; a text that begins with a separator gives one empty token
// first. With quote parsing on, every '"' ends a token and switches a quoted
// part on or off, so a quote that opens a token first gives an empty token;
// separators inside quotes do not split.
//
// Letters and digits are never separators unless one of the separators is
// itself a letter or digit. Only the char form is built.
#pragma once

#include <cstddef>
#include <memory>

template <typename T>
class crBasicStringTokenizer {
public:
    crBasicStringTokenizer(const T* text = nullptr, const T* seps = nullptr);
    crBasicStringTokenizer(const crBasicStringTokenizer&) = delete;
    crBasicStringTokenizer& operator=(const crBasicStringTokenizer&) = delete;

    // Starts over on a new text with new separators.
    void Reset(const T* text, const T* seps);
    void ParseQuotes(bool on) { fQAsTok = on; }

    // Tokens. Next copies the token into `token` (cut to maxLen - 1
    // characters and always zero-terminated when maxLen is not 0); next()
    // returns it in place. Both give false or null when no token is left.
    bool Next(T* token, size_t maxLen);
    T* next();
    bool HasMoreTokens() const { return fTok && *fTok; }
    T* GetRestOfString() const { return fTok; }
    void RestoreLastTerminator();

    bool IsSep(T c) const;

private:
    // Cuts out the next token and returns its start, or null at the end.
    T* INextToken();

    std::unique_ptr<T[]> fSeps;   // the separator characters, zero-terminated
    T* fTok = nullptr;            // where the next token starts
    T* fLastTerminator = nullptr; // the separator last overwritten with zero
    T fLastRep = 0;               // the character that was overwritten there
    size_t fNumSeps = 0;
    bool fQAsTok = false;         // quote parsing on
    bool fInQuote = false;        // inside a quoted part
    bool fCheckAlphaNum = false;  // some separator is a letter or digit
    std::unique_ptr<T[]> fString; // the text being split, zero-terminated
};

extern template class crBasicStringTokenizer<char>;

using crStringTokenizer = crBasicStringTokenizer<char>;
