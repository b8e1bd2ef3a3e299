// voWebmSegment and TrackMgr: the movie player's view of a WebM file.
//
// The segment is loaded in one pass through libwebm's callback parser
// (webm::WebmParser): the tracks with their codec, language, codec delay and
// picture or sound description, and the segment's duration. The parser seeks
// over the clusters: the blocks are not indexed when the movie loads, since
// a file of tiny blocks would make an index many times its own size. Each
// track instead walks the clusters itself as it plays (TrackMgr), holding no
// more than its parser, a small read buffer and its current block. Frames
// are kept as (offset, size) in the file and read when a track asks for
// them: a movie loaded from a file is read in pieces, never held whole,
// whatever its size. Every size comes from the parser, and every element
// must fit in the bytes left in the file.
//
// TrackMgr walks one track's blocks in file order for the player and hands
// their frames over one at a time.
#pragma once

#include "CoreLib/voFileName.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct voWebmTrack {
    enum Type { kVideo = 1, kAudio = 2 };
    uint64_t fNumber = 0;
    uint64_t fType = 0;
    std::string fCodecId;
    std::string fLanguage;                 // empty when the file gives none
    uint64_t fCodecDelay = 0;              // nanoseconds
    uint64_t fWidth = 0, fHeight = 0;      // video
    uint64_t fChannels = 1, fBitDepth = 0; // audio; bit depth 0 when not stated
};

// One frame's (offset, size) in the file.
using voWebmFrame = std::pair<uint64_t, uint64_t>;

struct voWebmBlock {
    uint64_t fTrack = 0;
    int64_t fTime = 0; // nanoseconds from the segment's start
    std::vector<voWebmFrame> fFrames;
};

class voWebmSegment {
public:
    enum Status { kOk = 0, kNoMoreBlocks = -1, kError = -2 };

    // Parses the bytes as one WebM file (taken over); a negative status when
    // the EBML header or the segment cannot be read.
    int32_t Load(std::vector<uint8_t> bytes);
    // Opens the file and parses it in pieces; it stays open for the tracks
    // and their frames.
    int32_t Load(const voFileName& path);

    const std::vector<voWebmTrack>& GetTracks() const { return fTracks; }
    // The bytes of one of the blocks' frames; false when they cannot be
    // read (out is then empty).
    bool ReadFrame(const voWebmFrame& frame, std::vector<uint8_t>& out) const;
    // The segment's duration in nanoseconds; -1 when the file gives none.
    int64_t GetDuration() const { return fDuration; }
    uint64_t GetSize() const { return fSize; }
    uint64_t GetTimecodeScale() const { return fTimecodeScale; }

    // Up to size bytes from offset into buffer; the number read (fewer at
    // the end of the file, or where it was cut short since it was loaded).
    uint64_t ReadAt(uint64_t offset, uint64_t size, uint8_t* buffer) const;

private:
    friend class voWebmLoadCallback;
    int32_t IParse();

    struct voCloseFile {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, voCloseFile> fFile; // a movie loaded from a file
    std::vector<uint8_t> fBytes;                   // a movie loaded from memory
    uint64_t fSize = 0;                            // the file's (or the bytes') size
    std::vector<voWebmTrack> fTracks;
    uint64_t fTimecodeScale = 1000000;
    int64_t fDuration = -1;
};

class voWebmBlockWalk; // one track's own pass through the clusters

class TrackMgr {
public:
    TrackMgr(const voWebmSegment* segment, const voWebmTrack* track);
    ~TrackMgr();
    // A track's walk is its own: another reader of the same track makes a
    // TrackMgr of its own, which starts from the first block.
    TrackMgr(const TrackMgr&) = delete;
    TrackMgr& operator=(const TrackMgr&) = delete;

    const voWebmTrack* GetTrack() const { return fTrack; }

    enum FrameStatus { kFrameDue = 0, kNoneDue = 1, kTrackEnded = -1 };
    // The next frame due at `time` (nanoseconds), read into frame: frames
    // are handed over one at a time in file order, so that however many
    // share one time only one is held. kNoneDue once the next block is not
    // due yet; kTrackEnded once the track has no more blocks. A frame that
    // can no longer be read (the file was cut short since) is left out, as a
    // damaged one is.
    FrameStatus NextFrame(int64_t time, std::vector<uint8_t>& frame);

private:
    void INextBlock();

    const voWebmSegment* fSegment;                  // the player owns the segment and outlives this
    const voWebmTrack* fTrack;                      // the track walked
    std::unique_ptr<voWebmBlockWalk> fWalk;         // made on the first read
    voWebmBlock fBlock;                             // the current block
    size_t fNextFrame = 0;                          // the first of its frames not handed over
    int32_t fStatus = voWebmSegment::kNoMoreBlocks; // 0: a block is available
};
