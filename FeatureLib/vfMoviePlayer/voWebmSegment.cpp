#include "vfMoviePlayer/voWebmSegment.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// A reader over bytes already in memory; libwebm's own buffer reader would
// copy them.
class voSpanReader : public webm::Reader {
public:
    voSpanReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

    webm::Status Read(std::size_t num, std::uint8_t* buffer, std::uint64_t* read) override {
        const size_t n = std::min<uint64_t>(num, fSize - fPos);
        *read = n;
        if (n == 0)
            return webm::Status(webm::Status::kEndOfFile);
        std::copy_n(fData + fPos, n, buffer);
        fPos += n;
        return webm::Status(n == num ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    webm::Status Skip(std::uint64_t num, std::uint64_t* skipped) override {
        const size_t n = std::min<uint64_t>(num, fSize - fPos);
        *skipped = n;
        if (n == 0)
            return webm::Status(webm::Status::kEndOfFile);
        fPos += n;
        return webm::Status(n == num ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    std::uint64_t Position() const override { return fPos; }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};

// A reader over an open file of a known size: the parser reads the
// elements it parses and seeks over the rest (frames, void elements), so
// only what the index needs passes through memory.
class voFileReader : public webm::Reader {
public:
    voFileReader(std::FILE* file, uint64_t size) : fFile(file), fSize(size) {}

    webm::Status Read(std::size_t num, std::uint8_t* buffer, std::uint64_t* read) override {
        const uint64_t want = std::min<uint64_t>(num, fSize - fPos);
        const size_t n = want ? std::fread(buffer, 1, size_t(want), fFile) : 0;
        *read = n;
        fPos += n;
        if (n == 0)
            return webm::Status(webm::Status::kEndOfFile);
        return webm::Status(n == num ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    webm::Status Skip(std::uint64_t num, std::uint64_t* skipped) override {
        const uint64_t n = std::min<uint64_t>(num, fSize - fPos);
        *skipped = 0;
        if (n == 0)
            return webm::Status(webm::Status::kEndOfFile);
        if (fseeko(fFile, off_t(fPos + n), SEEK_SET) != 0)
            return webm::Status(webm::Status::kEndOfFile);
        *skipped = n;
        fPos += n;
        return webm::Status(n == num ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    std::uint64_t Position() const override { return fPos; }

private:
    std::FILE* fFile;
    uint64_t fSize;
    uint64_t fPos = 0;
};

// Scaled timecodes saturate instead of wrapping: a damaged file gives a far
// time, never a negative one that would make every block due at once.
int64_t IScaled(__int128 units, uint64_t scale) {
    // Checked before multiplying: a 64-bit timecode times a 64-bit scale
    // does not fit even 128 bits.
    const __int128 limit = __int128(std::numeric_limits<int64_t>::max()) / __int128(scale);
    if (units > limit)
        return std::numeric_limits<int64_t>::max();
    if (units < -limit)
        return std::numeric_limits<int64_t>::min();
    const __int128 ns = units * __int128(scale);
    if (ns > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (ns < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return int64_t(ns);
}

} // namespace

// Collects what the player needs while the parser walks the file.
class voWebmCallback : public webm::Callback {
public:
    explicit voWebmCallback(voWebmSegment* segment) : fSeg(segment) {}

    // Every element must fit in the bytes left: the parser would otherwise
    // reserve what a damaged size claims before reading a byte of it.
    webm::Status OnElementBegin(const webm::ElementMetadata& meta, webm::Action* action) override {
        *action = webm::Action::kRead;
        if (meta.size == webm::kUnknownElementSize)
            return webm::Status(webm::Status::kOkCompleted);
        const uint64_t total = fSeg->fSize;
        const uint64_t start = meta.position + meta.header_size;
        if (meta.position > total || start > total || meta.size > total - start)
            return webm::Status(webm::Status::kInvalidElementSize);
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override {
        if (ebml.doc_type.value() != "webm" && ebml.doc_type.value() != "matroska")
            return webm::Status(webm::Status::kInvalidElementValue);
        fSawHeader = true;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSegmentBegin(const webm::ElementMetadata&, webm::Action* action) override {
        // A second segment would be a second movie: only the first is read.
        if (fSawSegment) {
            *action = webm::Action::kSkip;
            return webm::Status(webm::Status::kOkCompleted);
        }
        fSawSegment = fSawHeader;
        *action = fSawHeader ? webm::Action::kRead : webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
        fSeg->fTimecodeScale = std::max<uint64_t>(info.timecode_scale.value(), 1);
        if (info.duration.is_present()) {
            const double ns = info.duration.value() * double(fSeg->fTimecodeScale);
            if (std::isfinite(ns) && ns >= 0)
                fSeg->fDuration = ns < 9.2e18 ? int64_t(ns) : std::numeric_limits<int64_t>::max();
        }
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnTrackEntry(const webm::ElementMetadata&,
                              const webm::TrackEntry& entry) override {
        voWebmTrack track;
        track.fNumber = entry.track_number.value();
        track.fType = uint64_t(entry.track_type.value());
        track.fCodecId = entry.codec_id.value();
        if (entry.language.is_present())
            track.fLanguage = entry.language.value();
        track.fCodecDelay = entry.codec_delay.value();
        if (entry.video.is_present()) {
            track.fWidth = entry.video.value().pixel_width.value();
            track.fHeight = entry.video.value().pixel_height.value();
        }
        if (entry.audio.is_present()) {
            track.fChannels = entry.audio.value().channels.value();
            track.fBitDepth = entry.audio.value().bit_depth.value();
        }
        fSeg->fTracks.push_back(std::move(track));
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                                webm::Action* action) override {
        fClusterTime = cluster.timecode.value();
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override {
        return IBlockBegin(block, action);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block,
                              webm::Action* action) override {
        return IBlockBegin(block, action);
    }
    webm::Status OnFrame(const webm::FrameMetadata& meta, webm::Reader* reader,
                         std::uint64_t* remaining) override {
        const uint64_t offset = reader->Position();
        const uint64_t size = *remaining;
        // The frame is kept only when all its bytes are in the file.
        if (!fSeg->fBlocks.empty() && offset <= fSeg->fSize && size <= fSeg->fSize - offset)
            fSeg->fBlocks.back().fFrames.emplace_back(offset, size);
        return webm::Callback::OnFrame(meta, reader, remaining);
    }

    bool fSawHeader = false;
    bool fSawSegment = false;

private:
    webm::Status IBlockBegin(const webm::Block& block, webm::Action* action) {
        voWebmBlock entry;
        entry.fTrack = block.track_number;
        entry.fTime = IScaled(__int128(fClusterTime) + block.timecode, fSeg->fTimecodeScale);
        fSeg->fBlocks.push_back(std::move(entry));
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    voWebmSegment* fSeg;
    uint64_t fClusterTime = 0;
};

int32_t voWebmSegment::IParse(webm::Reader& reader) {
    fTracks.clear();
    fBlocks.clear();
    voWebmCallback callback(this);
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&callback, &reader);
    if (!callback.fSawHeader || !callback.fSawSegment)
        return kError;
    // A file cut short or damaged after its tracks still plays up to the
    // damage, as a player reading it block by block would; one whose tracks
    // could not be read is refused.
    if (!status.completed_ok() && fTracks.empty())
        return kError;
    // Blocks of a cut-short last frame were dropped above; empty blocks play
    // nothing but keep their time.
    return kOk;
}

int32_t voWebmSegment::Load(std::vector<uint8_t> bytes) {
    fFile.reset();
    fBytes = std::move(bytes);
    fSize = fBytes.size();
    voSpanReader reader(fBytes.data(), fBytes.size());
    return IParse(reader);
}

int32_t voWebmSegment::Load(const voFileName& path) {
    fBytes.clear();
    fBytes.shrink_to_fit();
    fSize = 0;
    fFile.reset(std::fopen(path.AsString().c_str(), "rb"));
    if (!fFile)
        return kError;
    struct stat info {};
    if (fstat(fileno(fFile.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        fFile.reset();
        return kError;
    }
    fSize = uint64_t(info.st_size);
    voFileReader reader(fFile.get(), fSize);
    return IParse(reader);
}

bool voWebmSegment::ReadFrame(const voWebmFrame& frame, std::vector<uint8_t>& out) const {
    const auto [offset, size] = frame;
    if (offset > fSize || size > fSize - offset)
        return false;
    if (!fFile) {
        out.assign(fBytes.data() + offset, fBytes.data() + offset + size);
        return true;
    }
    // Grown as it is read: a file cut short since it was loaded costs no
    // more than what it still holds. Read at the offset, leaving the
    // stream's position and buffer alone.
    out.clear();
    const int fd = fileno(fFile.get());
    constexpr uint64_t kPiece = 1 << 16;
    for (uint64_t done = 0; done < size;) {
        const size_t piece = size_t(std::min(kPiece, size - done));
        out.resize(size_t(done) + piece);
        const ssize_t got = pread(fd, out.data() + done, piece, off_t(offset + done));
        if (got <= 0) {
            out.clear();
            return false;
        }
        done += uint64_t(got);
        out.resize(size_t(done));
    }
    return true;
}

void TrackMgr::INextBlock() {
    const auto& blocks = fSegment->GetBlocks();
    for (size_t i = size_t(fCurrentBlock + 1); i < blocks.size(); ++i) {
        if (blocks[i].fTrack == fTrack->fNumber) {
            fCurrentBlock = int64_t(i);
            fStatus = voWebmSegment::kOk;
            return;
        }
    }
    fCurrentBlock = int64_t(blocks.size());
    fStatus = voWebmSegment::kNoMoreBlocks;
}

bool TrackMgr::GetFrames(int64_t time, std::vector<std::vector<uint8_t>>& frames) {
    if (fCurrentBlock < 0) {
        INextBlock();
        if (fStatus != voWebmSegment::kOk)
            return false;
    }
    const auto& blocks = fSegment->GetBlocks();
    const int64_t delay = fTrack->fCodecDelay > uint64_t(std::numeric_limits<int64_t>::max())
                              ? std::numeric_limits<int64_t>::max()
                              : int64_t(fTrack->fCodecDelay);
    while (fStatus == voWebmSegment::kOk) {
        const voWebmBlock& block = blocks[size_t(fCurrentBlock)];
        // Not due yet: the codec delay lets a block start that much earlier.
        if (block.fTime > std::numeric_limits<int64_t>::min() + delay && time < block.fTime - delay)
            return true;
        for (const voWebmFrame& frame : block.fFrames) {
            // A frame that can no longer be read (the file was cut short
            // since) is left out, as a damaged one is.
            std::vector<uint8_t> bytes;
            if (fSegment->ReadFrame(frame, bytes))
                frames.push_back(std::move(bytes));
        }
        INextBlock();
    }
    return false;
}
