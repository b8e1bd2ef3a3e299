// voZlibStream: a write-only file stream that inflates gzip data into a file.
//
// The updater's download stream derives from it, so a file fetched in pieces
// lands on disk already decompressed. The decompressed bytes go to a
// temporary file beside the target, which replaces the target at Close only
// when the whole compressed stream arrived intact; a broken or cut-off
// download therefore never leaves a half-written file under the real name.
//
// The stream owns its output stream and the inflate state (made on the first
// Write, released by Close). One thread at a time.
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/voFileName.h"

#include <memory>
#include <string>

struct z_stream_s;

class voFileReplacer;

class voZlibStream : public crFileSystemStream {
public:
    voZlibStream();
    ~voZlibStream() override;

    // Opening and closing.
    // Creates the (temporary) output file; the mode is kept for Rewind, the
    // output is always written with "wb". False when it cannot be created.
    bool Open(const voFileName& name, const char* mode) override;
    // Releases the inflate state and finishes the output, which replaces the
    // named file when the data decompressed whole and is removed when the
    // decompression failed or stopped short. Output that a derived stream
    // wrote itself, without inflating, is put in place as it is. True when
    // the named file was replaced.
    bool Close();
    // True once the end of the compressed stream has been seen.
    bool DecompressedOk() const { return fDecompressedOk; }
    // Why the output could not be made, written or put in place (a system
    // error number, as a full disk's ENOSPC), or 0: the bytes themselves
    // were refused, or nothing failed.
    int GetOutputError() const { return fOutputError; }

    // Feeding compressed bytes. Returns count, or 0 once an error occurred
    // or when the decompressor cannot be set up.
    uint32_t Write(uint32_t count, const void* buffer) override;

    // The other operations of a write-only stream.
    bool AtEnd() override { return true; }
    uint32_t Read(uint32_t, void*) override { return 0; }
    void Skip(uint32_t) override {}
    // Starts again: the output is created anew and the error flags cleared.
    void Rewind() override;
    void FastFwd() override {}
    void Truncate() override {}
    uint32_t GetEOF() override { return 0; }

protected:
    // Asked at Close, once the output is complete and closed, whether the
    // temporary file may replace the target; a derived stream that knows
    // what the file must hold (its size, its digest) checks it here.
    virtual bool IAcceptOutput(const voFileName& /*tempName*/) { return true; }

    std::unique_ptr<crStream> fOutput; // the temporary output file
    std::unique_ptr<z_stream_s> fZStream;
    bool fErrorOccurred = false;
    bool fDecompressedOk = false;
    int fOutputError = 0; // see GetOutputError
    // Notes a failure of the output (errno) and stops the stream.
    void INoteOutputError(int error);
    voFileName fFilename;
    std::string fMode;

private:
    void IReleaseInflate();

    std::unique_ptr<voFileReplacer> fReplacer; // owns the temporary file
    bool fInflating = false;                   // Write has fed the inflater since Open
};
