// voEncryptedStream: the encrypted-stream file format.
//
// Configuration and description files (age descriptions, console files,
// relevance tables, localization files, the settings the client writes) may
// be stored enciphered with XTEA under the default key, behind the signature
// "fzklwzolmysu" (readers also accept "LbpgbVtEbden"). Callers that only want
// the bytes use OpenEncryptedFile / OpenEncryptedFileWrite, which hand back a
// plain file stream for plain files, so a file keeps its form when it is
// rewritten. The format obscures; it does not protect (see
// voBlockCipherStream).
//
// Ownership and threading as voBlockCipherStream: the stream owns its file
// and memory; a write-mode stream writes its file on Close or destruction.
#pragma once

#include "voFile/voBlockCipherStream.h"

#include <memory>

class voEncryptedStream : public voBlockCipherStream {
public:
    static constexpr char kMagicString[] = "fzklwzolmysu";
    static constexpr char kOtherMagicString[] = "LbpgbVtEbden";

    // A null key means the default key.
    explicit voEncryptedStream(const uint32_t* key = nullptr);

    // Opening files of either form.
    // Reads name: deciphering when it carries a signature, plain otherwise;
    // null when it cannot be opened.
    static std::unique_ptr<crStream> OpenEncryptedFile(const voFileName& name,
                                                       const uint32_t* key = nullptr);
    // Writes name: enciphered when the existing file carries a signature,
    // plain otherwise (a new file is plain); null when it cannot be opened.
    static std::unique_ptr<crStream> OpenEncryptedFileWrite(const voFileName& name,
                                                            const uint32_t* key = nullptr);
    // Whether the file begins with one of the two signatures.
    static bool IsEncryptedFile(const voFileName& name);
    // Reads the next 12 bytes of an open stream and tells whether they are a
    // signature; the stream is left behind them.
    static bool ICheckMagicString(crStream* file);

    // Whole files.
    // Enciphers the rest of source into outName (signature "fzklwzolmysu")
    // under this stream's key; false when outName could not be written, and
    // then any old outName is left as it was.
    bool IWriteEncypted(crStream* source, const voFileName& outName) const {
        return IWriteBlocks(source, outName);
    }
    // Deciphers an enciphered file in place through a temporary file beside
    // it; a file that is not enciphered is left alone, one cut short is
    // refused (kCutShort) and left as it was.
    static InPlaceResult FileDecrypt(const voFileName& name);
};
