// vfPatcherStream: the stream every download of the updater is written into.
//
// The network layer writes each received chunk into it on the thread that
// pumps the transactions; the stream counts the bytes toward the updater's
// progress, reports the transfer rate, and passes the bytes on: inflated
// into the target file (gzip downloads), written unchanged into it, or kept
// in memory (the auth server's game code, read back through this stream).
//
// File downloads go to a temporary file beside the target (the base's
// voFileReplacer). Finish renames it over the target only when the bytes
// are whole and match the manifest's size and MD5 digest; anything else,
// and destroying an unfinished stream, leaves the old file as it was.
//
// Owned by the updater's request until the download is issued, then by the
// download's completion (or by the game-code callback that takes it over).
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "voCompression/voZlibStream.h"

#include <cstdint>

class vfPatcherWorker;
struct vfPatcherQueuedFile;

class vfPatcherStream : public voZlibStream {
public:
    // A manifest entry: no output until Begin.
    vfPatcherStream(vfPatcherWorker* parent, const vfPatcherQueuedFile& file);
    // An auth server file, kept in memory.
    vfPatcherStream(vfPatcherWorker* parent, const voFileName& filename, uint32_t size);
    ~vfPatcherStream() override;

    // Transfer.
    // Notes the start time and opens the file when there is no output yet;
    // false when the file could not be opened.
    bool Begin();
    bool Open(const voFileName& name, const char* mode) override;
    uint32_t Write(uint32_t count, const void* buffer) override;
    // Ends a file download: true when the target now holds the whole,
    // checked download. Abandon throws the bytes away instead.
    bool Finish();
    void Abandon();
    // True when an in-memory download holds exactly the announced bytes.
    bool HoldsWholeData();

    // The output, read back directly (in-memory downloads).
    bool AtEnd() override;
    uint32_t Read(uint32_t count, void* buffer) override;
    void Skip(uint32_t delta) override;
    void Rewind() override;
    void FastFwd() override;
    uint32_t GetPosition() const override;
    void SetPosition(uint32_t position) override;
    uint32_t GetEOF() override;

    // What the download is.
    uint32_t GetFlags() const { return fFlags; }
    const voFileName& GetFileName() const { return fFilename; }
    bool IsZipped() const;
    bool IsRedistUpdate() const;
    bool IsSelfPatch() const;
    bool RequiresSfxCache() const;

protected:
    bool IAcceptOutput(const voFileName& tempName) override;

private:
    vfPatcherWorker* fParent; // not owned; outlives the stream
    uint32_t fFlags = 0;
    uint64_t fBytesWritten = 0;
    float fDLStartTime = 0.f;

    // What the finished file must be.
    uint32_t fExpectedSize = 0;
    ST::string fExpectedMd5; // lower-case hex; empty when the manifest gave none usable
    bool fInMemory = false;
    bool fAbandoned = false;
};
