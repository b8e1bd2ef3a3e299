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
#include <cstring>
#include <limits>

namespace {

// A reader over the segment's file (or bytes) with a position of its own, so
// that the load and every track read the same file independently. Reads go
// through a small buffer: the parser asks for a few bytes at a time, and
// seeks over what it does not need (frames, other tracks' blocks).
class voSegmentReader : public webm::Reader {
public:
    explicit voSegmentReader(const voWebmSegment& segment) : fSegment(segment) {}

    webm::Status Read(std::size_t num, std::uint8_t* buffer, std::uint64_t* read) override {
        *read = 0;
        if (num == 0)
            return webm::Status(webm::Status::kOkCompleted);
        if (fNext == fEnd && !IFill())
            return webm::Status(webm::Status::kEndOfFile);
        const size_t n = std::min<size_t>(num, fEnd - fNext);
        std::memcpy(buffer, fBuffer.data() + fNext, n);
        fNext += n;
        fPos += n;
        *read = n;
        return webm::Status(n == num ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    webm::Status Skip(std::uint64_t num, std::uint64_t* skipped) override {
        const uint64_t n =
            std::min<uint64_t>(num, fSegment.GetSize() - std::min(fPos, fSegment.GetSize()));
        *skipped = n;
        if (n == 0)
            return webm::Status(webm::Status::kEndOfFile);
        const uint64_t buffered = fEnd - fNext;
        if (n < buffered) {
            fNext += size_t(n);
        } else {
            fNext = fEnd = 0;
        }
        fPos += n;
        return webm::Status(n == num ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    std::uint64_t Position() const override { return fPos; }

private:
    bool IFill() {
        constexpr size_t kBufferSize = 1 << 16;
        if (fBuffer.empty())
            fBuffer.resize(kBufferSize);
        fNext = 0;
        fEnd = size_t(fSegment.ReadAt(fPos, fBuffer.size(), fBuffer.data()));
        return fEnd > 0;
    }

    const voWebmSegment& fSegment;
    std::vector<uint8_t> fBuffer; // bytes from fPos - fNext on
    size_t fNext = 0, fEnd = 0;   // the unread part of the buffer
    uint64_t fPos = 0;            // position in the file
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

// What every pass over the file checks: each element must fit in the bytes
// left (the parser would otherwise reserve what a damaged size claims
// before reading a byte of it), the file must be WebM, and only its first
// segment is read (a second would be a second movie).
class voWebmFileCallback : public webm::Callback {
public:
    explicit voWebmFileCallback(uint64_t fileSize) : fFileSize(fileSize) {}

    webm::Status OnElementBegin(const webm::ElementMetadata& meta, webm::Action* action) override {
        *action = webm::Action::kRead;
        if (meta.size == webm::kUnknownElementSize)
            return webm::Status(webm::Status::kOkCompleted);
        const uint64_t start = meta.position + meta.header_size;
        if (meta.position > fFileSize || start > fFileSize || meta.size > fFileSize - start)
            return webm::Status(webm::Status::kInvalidElementSize);
        if (ISkips(meta.id))
            *action = webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override {
        if (ebml.doc_type.value() != "webm" && ebml.doc_type.value() != "matroska")
            return webm::Status(webm::Status::kInvalidElementValue);
        fSawHeader = true;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSegmentBegin(const webm::ElementMetadata&, webm::Action* action) override {
        if (fSawSegment) {
            *action = webm::Action::kSkip;
            return webm::Status(webm::Status::kOkCompleted);
        }
        fSawSegment = fSawHeader;
        *action = fSawHeader ? webm::Action::kRead : webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }

    bool fSawHeader = false;
    bool fSawSegment = false;

protected:
    // Elements of a known size this pass seeks over.
    virtual bool ISkips(webm::Id id) const = 0;

private:
    uint64_t fFileSize;
};

} // namespace

// The load: the segment's information and tracks; clusters are sought over.
class voWebmLoadCallback : public voWebmFileCallback {
public:
    explicit voWebmLoadCallback(voWebmSegment* segment)
        : voWebmFileCallback(segment->fSize), fSeg(segment) {}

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
    // A cluster of unknown size cannot be sought over: its blocks are.
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock&,
                                    webm::Action* action) override {
        *action = webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block&,
                              webm::Action* action) override {
        *action = webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }

protected:
    bool ISkips(webm::Id id) const override {
        return id == webm::Id::kCluster || id == webm::Id::kCues;
    }

private:
    voWebmSegment* fSeg;
};

// One track's pass through the clusters: the parser stops (a status that is
// not a parsing error) at the first block of the track after the one it
// holds, so that the blocks are taken one at a time.
class voWebmBlockWalk : public voWebmFileCallback {
public:
    voWebmBlockWalk(const voWebmSegment& segment, uint64_t track)
        : voWebmFileCallback(segment.GetSize()), fSegment(segment), fReader(segment),
          fTrack(track) {}

    // The next block of the track; false once there is none (the end of the
    // segment, or damage the parser cannot read past).
    bool Next(voWebmBlock& block) {
        fHave = false;
        fBlock.fFrames.clear();
        if (!fEnded) {
            const webm::Status status = fParser.Feed(this, &fReader);
            if (status.code != webm::Status::kWouldBlock)
                fEnded = true; // completed, damaged or cut short: no block after this one
        }
        if (!fHave)
            return false;
        block = fBlock;
        return true;
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                                webm::Action* action) override {
        fClusterTime = cluster.timecode.value();
        fCluster = &cluster;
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
        const uint64_t total = fSegment.GetSize();
        // The frame is kept only when all its bytes are in the file.
        if (fHave && offset <= total && size <= total - offset)
            fBlock.fFrames.emplace_back(offset, size);
        return webm::Callback::OnFrame(meta, reader, remaining);
    }

protected:
    bool ISkips(webm::Id id) const override {
        return id == webm::Id::kSeekHead || id == webm::Id::kInfo || id == webm::Id::kTracks ||
               id == webm::Id::kCues || id == webm::Id::kChapters || id == webm::Id::kTags;
    }

private:
    webm::Status IBlockBegin(const webm::Block& block, webm::Action* action) {
        // The parser keeps every block it read in its cluster's value until
        // the cluster ends: a cluster of millions of tiny blocks would hold
        // a tenth of its bytes. The walk has its own copy of the block it
        // needs, so the parser's list is emptied before each block; the
        // value is the parser's own (not a const object) and nothing of it
        // is read between two blocks.
        if (fCluster) {
            auto* cluster = const_cast<webm::Cluster*>(fCluster);
            cluster->simple_blocks.clear();
            cluster->block_groups.clear();
        }
        if (block.track_number != fTrack) {
            *action = webm::Action::kSkip;
            return webm::Status(webm::Status::kOkCompleted);
        }
        // The block held is complete: the parser stops here and offers this
        // block again when it goes on.
        if (fHave)
            return webm::Status(webm::Status::kWouldBlock);
        fHave = true;
        fBlock.fTrack = block.track_number;
        fBlock.fTime =
            IScaled(__int128(fClusterTime) + block.timecode, fSegment.GetTimecodeScale());
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    const voWebmSegment& fSegment;
    voSegmentReader fReader;
    webm::WebmParser fParser;
    uint64_t fTrack;                         // the track's number
    uint64_t fClusterTime = 0;               // of the cluster being read
    const webm::Cluster* fCluster = nullptr; // the parser's value of that cluster
    voWebmBlock fBlock;                      // the block being read
    bool fHave = false;                      // fBlock is a block of the track
    bool fEnded = false;                     // the parser has nothing more
};

int32_t voWebmSegment::IParse() {
    fTracks.clear();
    voWebmLoadCallback callback(this);
    voSegmentReader reader(*this);
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&callback, &reader);
    if (!callback.fSawHeader || !callback.fSawSegment)
        return kError;
    // A file cut short or damaged after its tracks still plays up to the
    // damage, as a player reading it block by block would; one whose tracks
    // could not be read is refused.
    if (!status.completed_ok() && fTracks.empty())
        return kError;
    return kOk;
}

int32_t voWebmSegment::Load(std::vector<uint8_t> bytes) {
    fFile.reset();
    fBytes = std::move(bytes);
    fSize = fBytes.size();
    return IParse();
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
    return IParse();
}

uint64_t voWebmSegment::ReadAt(uint64_t offset, uint64_t size, uint8_t* buffer) const {
    if (offset >= fSize)
        return 0;
    size = std::min(size, fSize - offset);
    if (!fFile) {
        std::memcpy(buffer, fBytes.data() + offset, size_t(size));
        return size;
    }
    // Read at the offset, leaving the stream's position and buffer alone.
    const int fd = fileno(fFile.get());
    uint64_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (got <= 0)
            break;
        done += uint64_t(got);
    }
    return done;
}

bool voWebmSegment::ReadFrame(const voWebmFrame& frame, std::vector<uint8_t>& out) const {
    const auto [offset, size] = frame;
    out.clear();
    if (offset > fSize || size > fSize - offset)
        return false;
    // Grown as it is read: a file cut short since it was loaded costs no
    // more than what it still holds.
    constexpr uint64_t kPiece = 1 << 16;
    for (uint64_t done = 0; done < size;) {
        const uint64_t piece = std::min(kPiece, size - done);
        out.resize(size_t(done + piece));
        const uint64_t got = ReadAt(offset + done, piece, out.data() + done);
        if (got == 0) {
            out.clear();
            return false;
        }
        done += got;
        out.resize(size_t(done));
    }
    return true;
}

TrackMgr::TrackMgr(const voWebmSegment* segment, const voWebmTrack* track)
    : fSegment(segment), fTrack(track) {}

TrackMgr::~TrackMgr() = default;

void TrackMgr::INextBlock() {
    if (!fWalk)
        fWalk = std::make_unique<voWebmBlockWalk>(*fSegment, fTrack->fNumber);
    fStatus = fWalk->Next(fBlock) ? voWebmSegment::kOk : voWebmSegment::kNoMoreBlocks;
    fNextFrame = 0;
}

TrackMgr::FrameStatus TrackMgr::NextFrame(int64_t time, std::vector<uint8_t>& frame) {
    if (!fWalk)
        INextBlock();
    const int64_t delay = fTrack->fCodecDelay > uint64_t(std::numeric_limits<int64_t>::max())
                              ? std::numeric_limits<int64_t>::max()
                              : int64_t(fTrack->fCodecDelay);
    while (fStatus == voWebmSegment::kOk) {
        // Not due yet: the codec delay lets a block start that much earlier.
        if (fBlock.fTime > std::numeric_limits<int64_t>::min() + delay &&
            time < fBlock.fTime - delay)
            return kNoneDue;
        while (fNextFrame < fBlock.fFrames.size()) {
            if (fSegment->ReadFrame(fBlock.fFrames[fNextFrame++], frame))
                return kFrameDue;
        }
        INextBlock();
    }
    frame.clear();
    return kTrackEnded;
}
