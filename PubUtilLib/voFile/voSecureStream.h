// voSecureStream: the secure-stream file format.
//
// Game code (script packs, state descriptions) reaches the client in this
// format: the layout of the encrypted stream behind the signature
// "ewiajkuktvob", each block enciphered with XXTEA under the default key, a
// key the caller passes, or the key the auth server hands out at log-in. The
// updater deciphers downloads into memory with Open(source) and registers
// them in voStreamSource; the secure-file tool writes the format. It obscures
// and keeps code from casual change; it does not protect secrets (see
// voBlockCipherStream).
//
// Ownership and threading as voBlockCipherStream.
#pragma once

#include "voFile/voBlockCipherStream.h"

class voSecureStream : public voBlockCipherStream {
public:
    static constexpr char kMagicString[] = "ewiajkuktvob";
    // The key file that the secure-file tool writes and reads.
    static constexpr char kKeyFilename[] = "encryption.key";

    enum OpenSecureFileFlags { kRequireEncryption = 1, kDeleteOnExit = 2 };

    // A null key means the default key. deleteOnExit is kept but closing the
    // stream does not act on it.
    explicit voSecureStream(bool deleteOnExit = false, const uint32_t* key = nullptr);
    // Deciphers a secure file that is already in memory (see Open(source)).
    voSecureStream(crStream* source, const uint32_t* key);

    using voBlockCipherStream::Open;
    // Deciphers a whole secure file held in source into memory; false when
    // source does not carry the signature. The source stays the caller's and
    // is put back at its position.
    bool Open(crStream* source) { return IOpenFromStream(source); }

    // Reads the next 12 bytes of an open stream and tells whether they are
    // the signature; the stream is left behind them.
    static bool ICheckMagicString(crStream* file);

    // Enciphers the rest of source into outName under this stream's key;
    // false when outName could not be written (any old file then stays).
    bool IWriteEncrypted(crStream* source, const voFileName& outName) const {
        return IWriteBlocks(source, outName);
    }

private:
    [[maybe_unused]] bool fDeleteOnExit; // kept as given; closing does not act on it
};
