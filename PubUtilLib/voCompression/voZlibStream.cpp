/*
 * Inflates gzip data as it arrives into a temporary file, which takes the target's place only if
 * nothing failed. Open makes that file, Write runs its bytes through zlib into fOutput, and Close
 * commits or discards according to the error and completion flags. Both flags outlive Close and
 * Open, so a stream that failed takes no more bytes until Rewind clears them.
 */
#include "voCompression/voZlibStream.h"

#include "CoreLib/crUNIXStream.h"
#include "voFile/voFileReplacer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kGzipWindowBits = 31; // 15-bit window, gzip framing only
constexpr uint32_t kOutputPiece = 2048;

// The product is widened to size_t first, so it is not cut to 32 bits where size_t is wider.
voidpf ZAlloc(voidpf, uInt items, uInt size) {
    return std::malloc(size_t(items) * size);
}
void ZFree(voidpf, voidpf address) {
    std::free(address);
}

} // namespace

voZlibStream::voZlibStream() = default;

voZlibStream::~voZlibStream() {
    // Virtual calls made from here reach this class's IAcceptOutput, so a derived stream that
    // checks its file must call Close before it is destroyed.
    Close();
}

bool voZlibStream::Open(const voFileName& name, const char* mode) {
    fFilename = name;
    fMode = mode ? mode : "";
    IReleaseInflate();
    fOutput.reset();
    fReplacer = std::make_unique<voFileReplacer>(name);
    fInflating = false;
    fOutputError = 0;
    if (!fReplacer->Create()) {
        // errno is saved before the replacer is destroyed, as that may change it.
        fOutputError = errno;
        fReplacer.reset();
        return false;
    }
    auto output = std::make_unique<crUNIXStream>();
    if (!output->Open(fReplacer->GetTempName(), "wb")) {
        fOutputError = errno;
        fReplacer.reset();
        return false;
    }
    fOutput = std::move(output);
    return true;
}

// The first error is kept, and an error of 0 is stored as EIO, so that GetOutputError does not
// report that nothing failed.
void voZlibStream::INoteOutputError(int error) {
    fErrorOccurred = true;
    if (fOutputError == 0)
        fOutputError = error ? error : EIO;
}

void voZlibStream::IReleaseInflate() {
    if (fZStream) {
        // inflateEnd frees what zlib allocated behind the stream; resetting the pointer alone
        // would leak it.
        inflateEnd(fZStream.get());
        fZStream.reset();
    }
}

bool voZlibStream::Close() {
    IReleaseInflate();
    // Any error, also a decompressor that could not be set up before the
    // first byte was taken, leaves the target as it was.
    bool complete = !fErrorOccurred && (!fInflating || fDecompressedOk);
    if (fOutput) {
        // Flushing first lets the ferror test also see a failure to write out buffered bytes.
        fOutput->Flush();
        auto* file = dynamic_cast<crUNIXStream*>(fOutput.get());
        if (file && file->GetFILE() && std::ferror(file->GetFILE())) {
            if (fOutputError == 0)
                fOutputError = errno ? errno : EIO;
            complete = false;
        }
        // The output is closed before IAcceptOutput looks at the file and Commit puts it in place.
        fOutput.reset();
    }
    bool committed = false;
    if (fReplacer) {
        if (complete && IAcceptOutput(fReplacer->GetTempName())) {
            committed = fReplacer->Commit();
            if (!committed)
                fOutputError = errno;
        } else {
            fReplacer->Discard();
        }
        fReplacer.reset();
    }
    fInflating = false;
    return committed;
}

void voZlibStream::Rewind() {
    Close();
    Open(fFilename, fMode.c_str());
    // Cleared only after Close, which reads them: otherwise a stream that failed before inflating
    // anything would count as complete.
    fErrorOccurred = false;
    fDecompressedOk = false;
}

uint32_t voZlibStream::Write(uint32_t count, const void* buffer) {
    if (fErrorOccurred || !fOutput)
        return 0;
    if (!fZStream) {
        auto stream = std::make_unique<z_stream_s>();
        stream->zalloc = ZAlloc;
        stream->zfree = ZFree;
        stream->opaque = nullptr;
        stream->next_in = nullptr;
        stream->avail_in = 0;
        if (inflateInit2(stream.get(), kGzipWindowBits) != Z_OK) {
            fErrorOccurred = true;
            return 0;
        }
        fZStream = std::move(stream);
    }
    // From here on Close demands that the end of the compressed stream was reached.
    fInflating = true;
    // Bytes after the end of the compressed stream are dropped.
    if (fDecompressedOk)
        return count;

    z_stream_s& z = *fZStream;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    z.avail_in = count;
    uint8_t out[kOutputPiece];
    while (z.avail_in > 0) {
        z.next_out = out;
        z.avail_out = kOutputPiece;
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_NEED_DICT || result == Z_STREAM_ERROR || result == Z_DATA_ERROR ||
            result == Z_MEM_ERROR || result == Z_BUF_ERROR) {
            // The call that meets the error still returns count; the next Write returns 0.
            fErrorOccurred = true;
            return count;
        }
        const uint32_t produced = kOutputPiece - z.avail_out;
        if (produced > 0 && fOutput->Write(produced, out) != produced) {
            // A file that cannot take the bytes is as broken as bad input.
            INoteOutputError(errno);
            return count;
        }
        // Tested after the output is written, because the pass that ends the stream may also
        // produce bytes.
        if (result == Z_STREAM_END) {
            fDecompressedOk = true;
            break;
        }
    }
    return count;
}
