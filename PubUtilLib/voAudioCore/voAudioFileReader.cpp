/*
 * Chooses and opens the reader for a sound file, and keeps decoded copies of compressed sounds as
 * cache files. A request for uncompressed data from a file without the wav extension goes to its
 * cache file, which ICacheFile makes by running a native reader into a writer. The size limits at
 * the end bound what a small file may expand to, and ReadBounded loads data whole for callers that
 * want it in memory.
 */
#include "voAudioCore/voAudioFileReader.h"

#include "CoreLib/voFileSystem.h"
#include "voAudioCore/voBufferedFileReader.h"
#include "voAudioCore/voCachedFileReader.h"
#include "voAudioCore/voFastWAV.h"
#include "voAudioCore/voOGGCodec.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

bool IsWavExtension(const ST::string& ext) {
    return ext.size() == 3 && ext.compare_i("wav") == 0;
}

} // namespace

std::unique_ptr<voAudioFileReader> voAudioFileReader::CreateReader(const voFileName& path,
                                                                   voAudioCore::ChannelSelect ch,
                                                                   StreamType type) {
    switch (type) {
    case kStreamWAV: {
        if (IsWavExtension(path.GetFileExt()))
            return std::make_unique<voFastWAV>(path, ch);
        // Compressed sounds are served from the cache. The first request decodes the whole file
        // before it returns, later ones just open the result. If decoding fails, the reader
        // returned is invalid, not null.
        voFileName cached = IGetCachedPath(path, ch);
        auto reader = std::make_unique<voCachedFileReader>(cached, ch);
        if (reader->IsValid())
            return reader;
        reader.reset();
        ICacheFile(path, true, ch);
        return std::make_unique<voCachedFileReader>(cached, ch);
    }
    case kStreamNative:
        return std::make_unique<voOGGCodec>(path, ch);
    case kStreamRAM:
        return std::make_unique<voBufferedFileReader>(path, ch);
    }
    return nullptr;
}

std::unique_ptr<voAudioFileReader> voAudioFileReader::CreateWriter(const voFileName& path,
                                                                   const voWAVHeader& header) {
    auto writer = std::make_unique<voCachedFileReader>();
    writer->OpenForWriting(path, header);
    return writer;
}

// Each channel choice has its own file, so split and unsplit copies can lie side by side:
// "sfx/door.ogg" with kLeft gives "sfx/temp/door-Left.tmp". Asking for the path also creates the
// folder, so a writer can open the file right away.
voFileName voAudioFileReader::IGetCachedPath(const voFileName& path,
                                             voAudioCore::ChannelSelect whichChannel) {
    voFileName folder = voFileName::Join(path.StripFileName(), "temp");
    // A name without a folder keeps its cache in "temp" of the working directory.
    if (!path.StripFileName().IsValid())
        folder = "temp";
    voFileSystem::CreateDir(folder);
    ST::string name = path.GetFileNameNoExt();
    switch (whichChannel) {
    case voAudioCore::kLeft:
        name += "-Left.tmp";
        break;
    case voAudioCore::kRight:
        name += "-Right.tmp";
        break;
    default:
        name += ".tmp";
        break;
    }
    return voFileName::Join(folder, name);
}

void voAudioFileReader::CacheFile(const voFileName& path, bool splitChannels, bool noOverwrite) {
    if (splitChannels) {
        ICacheFile(path, noOverwrite, voAudioCore::kLeft);
        ICacheFile(path, noOverwrite, voAudioCore::kRight);
    } else {
        ICacheFile(path, noOverwrite, voAudioCore::kAll);
    }
}

void voAudioFileReader::ICacheFile(const voFileName& path, bool noOverwrite,
                                   voAudioCore::ChannelSelect whichChannel) {
    voFileName cached = IGetCachedPath(path, whichChannel);
    if (noOverwrite && voFileInfo(cached).Exists())
        return;
    // Must be the native type: kStreamWAV would look for the very cache file that is being made
    // here.
    auto reader = CreateReader(path, whichChannel, kStreamNative);
    if (!reader || !reader->IsValid())
        return;
    auto writer = CreateWriter(cached, reader->GetHeader());
    if (!writer->IsValid())
        return;
    // The cache holds what the file really decodes to, up to a bound: the
    // length a stream states may be gigabytes of a few bytes of silence.
    const uint64_t bound = MaxDecodedBytes(path);
    uint64_t written = 0;
    uint8_t block[4096];
    while (uint32_t left = reader->NumBytesLeft()) {
        // Reached only while the reader still has bytes left, so a sound that ends exactly at the
        // bound is not reported as cut.
        if (written >= bound) {
            voStatusLog::AddLineS(
                "audio.log", ST::format("{}: decodes to more than {} times its size; its cache "
                                        "holds the first {} bytes",
                                        path, kMaxDecodedRatio, written));
            break;
        }
        uint32_t n = left < sizeof(block) ? left : uint32_t(sizeof(block));
        // Whole sample frames only, so that the cut leaves no half sample.
        const uint32_t align =
            reader->GetHeader().fBlockAlign ? reader->GetHeader().fBlockAlign : 1;
        // Shortens the last block to the bound. A file of 100 bytes has a bound of 6400: the first
        // pass writes 4096 bytes, the second 2304, and the third stops above. The max keeps n at
        // one frame or more, so the loop always moves on.
        if (bound - written < n)
            n = std::max(align, uint32_t((bound - written) / align * align));
        // A short read still writes the block: the cache holds what the
        // decoder delivered so far, and a stopped decoder ends the loop.
        bool ok = reader->Read(n, block);
        writer->Write(n, block);
        written += n;
        if (!ok)
            break;
    }
    writer->Close();
    reader->Close();
}

uint64_t voAudioFileReader::MaxDecodedBytes(const voFileName& path) {
    const int64_t size = voFileInfo(path).FileSize();
    return size > 0 ? uint64_t(size) * kMaxDecodedRatio : 0;
}

// Takes the smaller of two limits, in 64 bits so that the products cannot overflow. At 176400
// bytes a second, a file of 10,000 bytes may hold 640,000 (64 times its size), while one of
// 10,000,000 may hold 62,920,000 (its size plus 300 seconds). An empty or absent file gives 0.
uint32_t voAudioFileReader::MaxWholeBytes(const voFileName& path, const voWAVHeader& header) {
    const int64_t size = voFileInfo(path).FileSize();
    const uint64_t file = size > 0 ? uint64_t(size) : 0;
    const uint64_t minutes = file + uint64_t(kMaxWholeSeconds) * header.fAvgBytesPerSec;
    uint64_t bound = std::min<uint64_t>(std::min(file * kMaxDecodedRatio, minutes), UINT32_MAX);
    if (header.fBlockAlign)
        bound -= bound % header.fBlockAlign; // whole sample frames
    return uint32_t(bound);
}

bool voAudioFileReader::IsSafeSoundName(const voFileName& name) {
    return name.StaysInsideFolder();
}

uint32_t voAudioFileReader::ReadBounded(voAudioFileReader* reader, uint32_t maxBytes,
                                        std::vector<uint8_t>* block) {
    // Whole steps of any block alignment, so that only the last read of a
    // selected channel meets the end of the data.
    constexpr uint32_t kStep = 64 * 1024;
    block->clear();
    uint32_t total = 0;
    while (total < maxBytes) {
        uint32_t n = maxBytes - total < kStep ? maxBytes - total : kStep;
        block->resize(size_t(total) + n);
        // A step that comes up short is dropped whole, including the bytes it did deliver. With
        // maxBytes 150000 the steps are 65536, 65536 and 18928; if the second fails, 65536 bytes
        // are kept. The reader's position may then lie past the bytes returned.
        if (!reader->Read(n, block->data() + total)) {
            block->resize(total);
            break;
        }
        total += n;
    }
    return total;
}
