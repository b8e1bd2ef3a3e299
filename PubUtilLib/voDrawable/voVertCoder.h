// voVertCoder: the compressed form of a buffer group's vertices in pages.
//
// Positions, skin weights and texture coordinates are quantised to 16-bit
// steps above a per-run offset, each channel with its own run headers;
// normals become one byte per component; the four bytes of the diffuse
// colour are run-length coded each on its own. The specular colour is not
// stored. One Read or Write handles one vertex buffer: the coder's state is
// reset at its start, so runs never cross buffers.
//
// The vertices are in the buffer group's interleaved layout (position,
// weights, skin index word, normal, diffuse, specular, UVW channels); the
// caller gives the format byte and the stride. A coder holds run state for
// kMaxUVWChannels texture channels, so formats with more are refused by the
// callers before they get here. Main thread only (the statistics are plain
// counters).
#pragma once

#include <cstdint>

class crStream;

class voVertCoder {
public:
    enum FloatType { kPosition = 0, kWeight = 1, kUVW = 2, kNumFloatFields = 10 };
    static constexpr int kMaxUVWChannels = kNumFloatFields - kUVW;

    voVertCoder() { Clear(); }

    // Coding one vertex buffer. Read decodes numVerts vertices into dest
    // (numVerts x stride bytes); it returns false when the stream ends inside
    // the vertices or a run header is malformed, and dest is then partly
    // written. Both refuse a format with more UVW channels than the coder
    // holds (false, nothing written).
    bool Read(crStream* stream, uint8_t* dest, uint8_t format, uint32_t stride, uint16_t numVerts);
    bool Write(crStream* stream, const uint8_t* src, uint8_t format, uint32_t stride,
               uint16_t numVerts);

    // Layout of the interleaved vertex for a format.
    static uint32_t NumWeights(uint8_t format) { return (format >> 4) & 0x3; }
    static uint32_t NumUVWs(uint8_t format) { return format & 0xF; }
    static bool HasSkinIndices(uint8_t format) {
        return NumWeights(format) > 0 && (format & 0x40) != 0;
    }

    // Statistics kept by the writer, over the whole process.
    static uint32_t fCodedVerts;
    static uint32_t fCodedBytes;
    static uint32_t fRawBytes;
    static uint32_t fSkippedBytes;

private:
    struct FloatCode {
        float fOffset;
        bool fAllSame;
        uint16_t fCount; // vertices left in the current run
    };
    struct ByteCode {
        uint16_t fCount; // vertices left in the current run
        uint8_t fVal;
        uint8_t fSame;
    };

    void Clear();

    FloatCode fFloats[kNumFloatFields][3];
    ByteCode fColors[4];
};
