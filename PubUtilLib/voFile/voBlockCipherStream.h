// voBlockCipherStream: the shared machinery of the two enciphered file
// formats (the encrypted stream and the secure stream).
//
// Both formats are a 12-byte signature, the plain data size as unsigned
// 32-bit little-endian, then the plain bytes enciphered in 8-byte blocks
// under a 128-bit key; the padding of the last block is ignored on reading.
// They differ only in signature and block cipher, which the concrete class
// supplies as a voBlockCipherFormat.
//
// These formats obscure data files; they do not keep secrets. The default key
// is built into every copy of the program and the blocks are enciphered one
// by one without chaining, so anyone holding the program can read the files.
// The key is a setting only so that a deployment can choose its own.
//
// The stream owns its open file and its memory copy. Reading: data of up to
// 10240 bytes is deciphered into memory at Open; larger data is read from the
// still open file, deciphering only the blocks each read touches. Writing:
// the data collects in memory and the file is written whole by Close (or the
// destructor) through a temporary file that replaces the target only when it
// is complete. One thread at a time.
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/voFileName.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

struct voBlockCipherFormat {
    const char* writeMagic;     // the signature that writers put
    const char* otherReadMagic; // a second accepted signature, or null
    void (*encipher)(uint32_t block[2], const uint32_t key[4]);
    void (*decipher)(uint32_t block[2], const uint32_t key[4]);
};

class voBlockCipherStream : public crFileSystemStream {
public:
    enum OpenMode { kOpenRead = 0, kOpenWrite = 1, kOpenFail = 2 };

    static constexpr uint32_t kMagicSize = 12;
    static constexpr uint32_t kHeaderSize = 16;
    // Data up to this size is deciphered whole at Open.
    static constexpr uint32_t kMaxBufferedSize = 10240;
    // The built-in key, the default of the key setting below.
    static constexpr uint32_t kDefaultKey[4] = {0x5E31A7C4, 0x9B9D22F6, 0x71C48E05, 0x2AF0D963};

    // The key that streams made without a key use; both enciphered formats
    // share it. Set it before making streams (it is read at construction).
    static std::array<uint32_t, 4> GetDefaultKey();
    static void SetDefaultKey(const uint32_t key[4]);

    ~voBlockCipherStream() override;

    // Opening and closing.
    // "rb" reads an existing file that carries the signature and holds every
    // block its header states; "wb" collects data for the named file; any
    // other mode fails. A file cut short is refused, never read short:
    // IsCutShort then tells so and GetHeldSize what it holds.
    bool Open(const voFileName& name, const char* mode) override;
    // Writes the collected data (write mode) and releases the file; false
    // when the file could not be written, in which case the old file, if
    // any, is left as it was.
    bool Close();

    // The stream.
    bool AtEnd() override;
    uint32_t Read(uint32_t count, void* buffer) override;
    uint32_t Write(uint32_t count, const void* buffer) override;
    void Skip(uint32_t delta) override;
    void Rewind() override;
    void FastFwd() override;
    void Truncate() override;
    uint32_t GetEOF() override;

    // Converting files in place. What a conversion came to; in every case
    // but kConverted the file is as it was. fError is the system's error
    // number of the step that failed (0 when none is known).
    struct InPlaceResult {
        enum Outcome {
            kConverted,
            kLeftAlone,     // already in the wanted form
            kCannotRead,    // the file cannot be opened or read whole
            kCutShort,      // an enciphered file without all its blocks
            kCannotReplace, // the converted copy cannot be written or put in place
        };
        Outcome fOutcome = kConverted;
        int fError = 0;
        // kCutShort: the data bytes the file holds and those its header
        // states; fStated is 0 and fHeld counts file bytes when even the
        // header is cut.
        uint64_t fHeld = 0;
        uint64_t fStated = 0;
        bool fHeaderCut = false;
        bool Failed() const { return fOutcome >= kCannotRead; }
        // A failure in one line: the step, why, and that name stays as it
        // was ("cannot replace a.ini (Read-only file system); it is left
        // as it was"); empty unless Failed.
        ST::string Describe(const voFileName& name) const;
    };
    // The plain file `name` is enciphered into a temporary file beside it,
    // which then replaces it; the file changes only when the copy is
    // complete. A file that carries a signature of the format already is
    // left alone, unless it is cut short, which is a failure.
    InPlaceResult EncipherFileInPlace(const voFileName& name) const;

    // State.
    // The data size the header states (also after a refused cut file).
    uint32_t GetActualFileSize() const { return fActualFileSize; }
    // After a failed Open: the file carries the signature but fewer bytes
    // than its header states; GetHeldSize is the data it holds in whole
    // blocks (file bytes when the header itself is cut).
    bool IsCutShort() const { return fCutShort; }
    bool IsHeaderCut() const { return fHeaderCut; }
    uint64_t GetHeldSize() const { return fHeldSize; }
    OpenMode GetOpenMode() const { return fOpenMode; }
    const uint32_t* GetKey() const { return fKey; }

protected:
    voBlockCipherStream(const voBlockCipherFormat& format, const uint32_t* key);

    // True when the 12 bytes are one of the format's signatures.
    static bool IIsMagic(const voBlockCipherFormat& format, const char* bytes);
    // Reads 12 bytes from file and tests them as above; false when the file
    // is shorter.
    static bool IReadMagic(const voBlockCipherFormat& format, crStream* file);
    // The conversion step that every in-place conversion shares: `write`
    // fills a fresh temporary file beside `name` (voFileReplacer), which
    // replaces `name` only when `write` reports a complete copy
    // (kConverted); the temporary file goes either way, an interrupt
    // included.
    static InPlaceResult IReplaceInPlace(const voFileName& name,
                                         const std::function<InPlaceResult(crStream*)>& write);
    // The result for a file that failed Open as this stream did.
    InPlaceResult ICutShortResult() const;
    // Enciphers the rest of source into outName in the format; false when
    // the file cannot be written (the old file then stays).
    bool IWriteBlocks(crStream* source, const voFileName& outName) const;
    // The same into an open stream positioned at its start; false when a
    // write fails or the data is too long for the size field.
    bool IWriteBlocksTo(crStream* source, crStream* out) const;
    // Deciphers a whole file of the format held in another stream into
    // memory; the source is put back where it was.
    bool IOpenFromStream(crStream* source);
    // Whether a file of `fileSize` bytes whose header states `stated` data
    // bytes holds all their blocks; notes what it holds when it does not.
    bool ICheckWhole(uint64_t fileSize, uint32_t stated);

    void IReset();
    uint32_t IReadInPlace(uint32_t count, uint8_t* buffer);
    bool IReadBlock(uint32_t block, uint8_t* out);
    void ISyncFromRAM();

    const voBlockCipherFormat& fFormat;
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<FILE, FileCloser> fRef; // the file while reading in place
    uint32_t fKey[4];
    uint32_t fActualFileSize = 0; // plain bytes in the data
    bool fBufferedStream = false; // plain data held in fRAMStream
    std::unique_ptr<crRAMStream> fRAMStream;
    voFileName fWriteFileName; // written by Close in write mode
    OpenMode fOpenMode = kOpenFail;
    bool fCutShort = false;  // the last Open refused a file cut short
    bool fHeaderCut = false; // ... cut inside its header
    uint64_t fHeldSize = 0;  // what that file holds (see GetHeldSize)
};
