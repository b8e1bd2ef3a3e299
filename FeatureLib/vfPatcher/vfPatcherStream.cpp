/*
 * Receives the bytes of one download, counts them for the progress report and stores them in a
 * file, inflated if needed, or in memory. Begin starts the clock and opens the output, Write takes
 * each chunk as it arrives, and Finish or Abandon settles the result. A file on disk must have the
 * expected size and, where one is known, the expected digest; a download in memory is judged by
 * its size alone.
 */
#include "vfPatcher/vfPatcherStream.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/voFileSystem.h"
#include "vfPatcher/vfPatcherWorker.h"
#include "vnEncryption/voChecksum.h"
#include "vnTimer/crTimer.h"
#include "voNetGameLib/voNetCliFile.h"
#include "voStatusLog/voStatusLog.h"

#include <cerrno>
#include <cstring>

using Flags = NetCliFileManifestEntry;

vfPatcherStream::vfPatcherStream(vfPatcherWorker* parent, const vfPatcherQueuedFile& file)
    : fParent(parent), fFlags(file.fFlags), fExpectedSize(file.fFileSize),
      fExpectedMd5(file.fChecksum) {
    fFilename = file.fClientPath;
    // Progress counts bytes as they arrive, so a zipped file adds its packed size: with 1000 bytes
    // unpacked and 300 packed, the total grows by 300 while fExpectedSize stays 1000.
    if (file.fServerPath.GetFileExt().compare_i("gz") == 0) {
        fFlags |= Flags::kFlagZipped;
        fParent->fTotalBytes += file.fZipSize;
    } else {
        fParent->fTotalBytes += file.fFileSize;
    }
}

vfPatcherStream::vfPatcherStream(vfPatcherWorker* parent, const voFileName& filename, uint32_t size)
    : fParent(parent), fExpectedSize(size), fInMemory(true) {
    fFilename = filename;
    fParent->fTotalBytes += size;
    // Having an output from the start makes Begin skip opening a file.
    fOutput = std::make_unique<crRAMStream>();
}

vfPatcherStream::~vfPatcherStream() {
    // Whatever was not finished never replaces the target.
    fAbandoned = true;
    // Closed here because IAcceptOutput reads members of this class, which are gone once the base
    // destructor runs.
    Close();
}

bool vfPatcherStream::Begin() {
    // Timed from here, not from construction, since a stream may wait in the request queue.
    fDLStartTime = crTimer::GetSeconds<float>();
    if (!fOutput)
        return Open(fFilename, "wb");
    return true;
}

bool vfPatcherStream::Open(const voFileName& name, const char* mode) {
    const bool opened = voZlibStream::Open(name, mode);
    if (!opened) {
        vfPatcherWorker::GetLog()->AddLine(
            voStatusLog::kRed,
            ST::format("\tPhailed to open {}: '{}'", name, std::strerror(errno)));
    }
    return opened;
}

uint32_t vfPatcherStream::Write(uint32_t count, const void* buffer) {
    // fBytesWritten covers this file and gives the rate, so 500000 bytes after 2 seconds make
    // 250000 a second; fCurrBytes spans the whole update. Both count bytes received, whether or
    // not they can be stored.
    fBytesWritten += count;
    const uint64_t current = fParent->fCurrBytes += count;
    if (fParent->fProgressTick) {
        const float elapsed = crTimer::GetSeconds<float>() - fDLStartTime;
        // A chunk that arrives with no measurable time since the start
        // has no rate yet.
        const uint64_t rate =
            elapsed > 0.f ? static_cast<uint64_t>(double(fBytesWritten) / elapsed) : 0;
        fParent->fProgressTick(current, fParent->fTotalBytes,
                               voFileSystem::ConvertFileSize(rate) + "/s");
    }
    if (IsZipped())
        return voZlibStream::Write(count, buffer);
    if (!fOutput || fErrorOccurred)
        return 0;
    const uint32_t written = fOutput->Write(count, buffer);
    // errno is taken at once, before another call can change it.
    if (written != count)
        INoteOutputError(errno);
    return written;
}

bool vfPatcherStream::Finish() {
    if (fInMemory)
        return HoldsWholeData();
    return Close();
}

// The flag is set before Close so that IAcceptOutput refuses the partial file.
void vfPatcherStream::Abandon() {
    fAbandoned = true;
    if (!fInMemory)
        Close();
}

bool vfPatcherStream::HoldsWholeData() {
    return fInMemory && fOutput && !fAbandoned && fOutput->GetEOF() == fExpectedSize;
}

bool vfPatcherStream::IAcceptOutput(const voFileName& tempName) {
    if (fAbandoned || fInMemory)
        return false;
    // The unpacked size is tested first because it is cheap: 900 bytes where 1000 are expected are
    // refused without hashing.
    const voFileInfo info(tempName);
    if (info.FileSize() != int64_t(fExpectedSize))
        return false;
    if (fExpectedMd5.empty())
        return true; // nothing to compare with; the size matched
    voChecksum sum(voChecksum::kMD5);
    sum.CalcFromFile(tempName);
    return sum.GetStatus() == voChecksum::kFinished && sum.GetAsHexString() == fExpectedMd5;
}

// This and the following stream calls pass through to fOutput; without one the stream looks empty.
bool vfPatcherStream::AtEnd() {
    return fOutput ? fOutput->AtEnd() : true;
}
uint32_t vfPatcherStream::Read(uint32_t count, void* buffer) {
    return fOutput ? fOutput->Read(count, buffer) : 0;
}
void vfPatcherStream::Skip(uint32_t delta) {
    if (fOutput)
        fOutput->Skip(delta);
}
void vfPatcherStream::Rewind() {
    if (fOutput)
        fOutput->Rewind();
}
void vfPatcherStream::FastFwd() {
    if (fOutput)
        fOutput->FastFwd();
}
uint32_t vfPatcherStream::GetPosition() const {
    return fOutput ? fOutput->GetPosition() : 0;
}
void vfPatcherStream::SetPosition(uint32_t position) {
    if (fOutput)
        fOutput->SetPosition(position);
}
uint32_t vfPatcherStream::GetEOF() {
    return fOutput ? fOutput->GetEOF() : 0;
}

bool vfPatcherStream::IsZipped() const {
    return (fFlags & Flags::kFlagZipped) != 0;
}
bool vfPatcherStream::IsRedistUpdate() const {
    return (fFlags & Flags::kRedistUpdate) != 0;
}
bool vfPatcherStream::IsSelfPatch() const {
    return (fFlags & Flags::kSelfPatch) != 0;
}
bool vfPatcherStream::RequiresSfxCache() const {
    return (fFlags & (Flags::kSndFlagCacheSplit | Flags::kSndFlagCacheStereo)) != 0;
}
