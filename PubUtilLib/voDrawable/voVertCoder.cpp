#include "voDrawable/voVertCoder.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

#include <cmath>
#include <cstring>
#include <vector>

uint32_t voVertCoder::fCodedVerts = 0;
uint32_t voVertCoder::fCodedBytes = 0;
uint32_t voVertCoder::fRawBytes = 0;
uint32_t voVertCoder::fSkippedBytes = 0;

namespace {

// Step of the 16-bit values per float field: positions on a 1/1024 grid,
// weights 1/32768, texture coordinates 1/65536. The steps are powers of two,
// so dividing by one gives exactly the product with its inverse (kPerUnit),
// which the writer uses: a division per value would cost more than the rest
// of the coding.
constexpr float kQuanta[voVertCoder::kNumFloatFields] = {
    1.f / 1024.f,  1.f / 32768.f, 1.f / 65536.f, 1.f / 65536.f, 1.f / 65536.f,
    1.f / 65536.f, 1.f / 65536.f, 1.f / 65536.f, 1.f / 65536.f, 1.f / 65536.f};
constexpr float kPerUnit[voVertCoder::kNumFloatFields] = {
    1024.f, 32768.f, 65536.f, 65536.f, 65536.f, 65536.f, 65536.f, 65536.f, 65536.f, 65536.f};

// A same-run header keeps its length in 15 bits; the top bit marks the kind.
constexpr uint16_t kSameRun = 0x8000;
constexpr uint16_t kMaxByteRun = 0x7FFF;

// Where each part of an interleaved vertex lies.
struct Layout {
    explicit Layout(uint8_t format)
        : numWeights(voVertCoder::NumWeights(format)), numUVWs(voVertCoder::NumUVWs(format)),
          hasIndices(voVertCoder::HasSkinIndices(format)) {
        weights = 12;
        indices = weights + 4 * numWeights;
        normal = indices + (hasIndices ? 4 : 0);
        diffuse = normal + 12;
        uvws = diffuse + 8; // the specular word sits between
    }
    uint32_t numWeights, numUVWs;
    bool hasIndices;
    uint32_t weights, indices, normal, diffuse, uvws;
};

float GetFloat(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutFloat(uint8_t* p, float v) {
    std::memcpy(p, &v, 4);
}

float Quantize(float value, float quantum, float perUnit) {
    return quantum * std::floor(value * perUnit + 0.5f);
}

// The stored step count of a value above a run's offset. The scan keeps
// every value of a run within 65535 steps of the offset, so only rounding
// at the very top (or a NaN) can leave the range; those are pinned instead
// of wrapping round to the bottom of the run.
uint16_t StepsAbove(float value, float offset, float perUnit) {
    const float steps = std::floor((value - offset) * perUnit + 0.5f);
    if (!(steps >= 0.f))
        return 0;
    if (steps >= 65535.f)
        return 65535;
    return static_cast<uint16_t>(steps);
}

// Unit normals give 0..255. A plain record can hold any float, so a value
// outside the unit range (or a NaN) is pinned to the nearer end instead of
// overflowing the conversion or wrapping round to the other end.
uint8_t NormalByte(float n) {
    const float scaled = (0.5f * n + 0.5f) * 255.9f;
    if (!(scaled >= 0.f))
        return 0;
    if (scaled >= 255.f)
        return 255;
    return static_cast<uint8_t>(scaled);
}

float NormalFromByte(uint8_t b) {
    return (b / 255.9f - 0.5f) * 2.f;
}

// Reads from a stream whose bytes left were counted once, so each value
// costs one compare instead of a walk through the stream's size calls. When
// the stream's read window holds every byte left (a page record in memory),
// the values are decoded where they lie and what was used is taken from the
// window when the source goes; otherwise each value is read.
class BoundedSource {
public:
    explicit BoundedSource(crStream* stream)
        : fStream(stream), fLeft(crCheckedReader(stream).Left()) {
        if (fLeft > 0 && stream->GetWindowLeft() == fLeft)
            fStart = fAt = stream->PeekWindow();
    }
    ~BoundedSource() {
        if (fAt)
            fStream->TakeFromWindow(static_cast<uint32_t>(fAt - fStart));
    }
    BoundedSource(const BoundedSource&) = delete;
    BoundedSource& operator=(const BoundedSource&) = delete;

    bool Take(uint32_t count, void* out) {
        if (fLeft < count)
            return false;
        fLeft -= count;
        if (fAt) {
            std::memcpy(out, fAt, count);
            fAt += count;
            return true;
        }
        return fStream->Read(count, out) == count;
    }
    bool U8(uint8_t* v) { return Take(1, v); }
    bool U16(uint16_t* v) {
        uint8_t b[2];
        if (!Take(2, b))
            return false;
        *v = crByteOrder::GetLE16(b);
        return true;
    }
    bool F32(float* v) {
        uint8_t b[4];
        if (!Take(4, b))
            return false;
        const uint32_t bits = crByteOrder::GetLE32(b);
        std::memcpy(v, &bits, 4);
        return true;
    }

private:
    crStream* fStream;
    uint32_t fLeft;
    const uint8_t* fStart = nullptr; // the window's bytes, when decoding from it
    const uint8_t* fAt = nullptr;    // the next of them
};

// The writer's choice of a float run starting at vertex `first`: its offset,
// length and whether every value in it is the same.
struct FloatRun {
    float offset;
    uint16_t length;
    bool allSame;
};

FloatRun CountFloats(const uint8_t* src, uint32_t stride, uint32_t first, uint32_t numVerts,
                     uint32_t at, float quantum, float perUnit) {
    const uint32_t left = numVerts - first;
    const float range = 65535.f * quantum;
    float lo = Quantize(GetFloat(src + first * stride + at), quantum, perUnit);
    float hi = lo;
    uint32_t length = 1;
    while (length < left) {
        const float c = Quantize(GetFloat(src + (first + length) * stride + at), quantum, perUnit);
        if (c < lo) {
            if (hi - c > range)
                break;
            lo = c;
        } else if (c > hi) {
            if (c - lo > range)
                break;
            hi = c;
        }
        ++length;
    }
    // A run cut short by the range is never all-same, even with equal values.
    return FloatRun{lo, static_cast<uint16_t>(length), length == left && lo == hi};
}

// The writer's choice of a byte run starting at vertex `first`: its length
// and whether it is a same run.
struct ByteRun {
    uint32_t length;
    bool same;
};

ByteRun CountBytes(const uint8_t* src, uint32_t stride, uint32_t first, uint32_t numVerts,
                   uint32_t at) {
    const uint32_t left = numVerts - first;
    auto byteOf = [&](uint32_t k) { return src[(first + k) * stride + at]; };
    if (left < 4)
        return ByteRun{left, false};
    const uint8_t b0 = byteOf(0);
    uint32_t same = 1;
    while (same < left && byteOf(same) == b0)
        ++same;
    if (same == left || same >= 4)
        return ByteRun{same, true};
    uint32_t k = same;
    for (; k < left - 4; ++k) {
        const uint8_t b = byteOf(k);
        if (byteOf(k + 1) == b && byteOf(k + 2) == b && byteOf(k + 3) == b)
            return ByteRun{k, false};
    }
    return ByteRun{left, false};
}

} // namespace

void voVertCoder::Clear() {
    std::memset(fFloats, 0, sizeof(fFloats));
    std::memset(fColors, 0, sizeof(fColors));
}

bool voVertCoder::Read(crStream* stream, uint8_t* dest, uint8_t format, uint32_t stride,
                       uint16_t numVerts) {
    Clear();
    const Layout layout(format);
    if (layout.numUVWs > kMaxUVWChannels)
        return false;
    BoundedSource in(stream);

    // A run header, read where a channel's run is used up (rarely: runs are
    // long); a run of length 0 is never written and would make the count
    // wrap, so it is refused. Kept apart from the per-vertex steps below,
    // which stay small enough to be inlined where they are used.
    auto floatHeader = [&](FloatCode& code) {
        uint8_t same;
        if (!in.F32(&code.fOffset) || !in.U8(&same) || !in.U16(&code.fCount) || code.fCount == 0)
            return false;
        code.fAllSame = same != 0;
        return true;
    };
    auto byteHeader = [&](ByteCode& code) {
        uint16_t header;
        if (!in.U16(&header))
            return false;
        code.fSame = (header & kSameRun) != 0;
        code.fCount = header & kMaxByteRun;
        return code.fCount != 0 && (!code.fSame || in.U8(&code.fVal));
    };

    // One value of a float channel and one byte of a colour channel. They
    // run for every value of every vertex: a call apiece costs as much as
    // the decoding, so they are always inlined.
    auto decodeFloat = [&](int field, int chan, uint8_t* out) __attribute__((always_inline)) {
        FloatCode& code = fFloats[field][chan];
        if (code.fCount == 0 && !floatHeader(code))
            return false;
        float value = code.fOffset;
        if (!code.fAllSame) {
            uint16_t steps;
            if (!in.U16(&steps))
                return false;
            value += steps * kQuanta[field];
        }
        PutFloat(out, value);
        --code.fCount;
        return true;
    };
    auto decodeByte = [&](int chan, uint8_t* out) __attribute__((always_inline)) {
        ByteCode& code = fColors[chan];
        if (code.fCount == 0 && !byteHeader(code))
            return false;
        if (code.fSame)
            *out = code.fVal;
        else if (!in.U8(out))
            return false;
        --code.fCount;
        return true;
    };

    for (uint32_t i = 0; i < numVerts; ++i) {
        uint8_t* v = dest + i * stride;
        for (int c = 0; c < 3; ++c)
            if (!decodeFloat(kPosition, c, v + 4 * c))
                return false;
        for (uint32_t w = 0; w < layout.numWeights; ++w)
            if (!decodeFloat(kWeight, static_cast<int>(w), v + layout.weights + 4 * w))
                return false;
        if (layout.hasIndices && !in.Take(4, v + layout.indices))
            return false;
        uint8_t normal[3];
        if (!in.Take(3, normal))
            return false;
        for (int c = 0; c < 3; ++c)
            PutFloat(v + layout.normal + 4 * c, NormalFromByte(normal[c]));
        for (int c = 0; c < 4; ++c)
            if (!decodeByte(c, v + layout.diffuse + c))
                return false;
        std::memset(v + layout.diffuse + 4, 0, 4); // the specular colour is not stored
        for (uint32_t u = 0; u < layout.numUVWs; ++u)
            for (int c = 0; c < 3; ++c)
                if (!decodeFloat(kUVW + static_cast<int>(u), c, v + layout.uvws + 12 * u + 4 * c))
                    return false;
    }
    return true;
}

bool voVertCoder::Write(crStream* stream, const uint8_t* src, uint8_t format, uint32_t stride,
                        uint16_t numVerts) {
    Clear();
    const Layout layout(format);
    if (layout.numUVWs > kMaxUVWChannels)
        return false;
    // The stream is written once at the end: a buffer's runs are small
    // values, and a call through the stream for each would cost more than
    // the coding itself.
    std::vector<uint8_t> out;
    out.reserve(size_t(numVerts) * 16);
    auto put = [&out](const void* bytes, size_t count) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        out.insert(out.end(), b, b + count);
    };
    auto put16 = [&out](uint16_t v) {
        uint8_t b[2];
        crByteOrder::PutLE16(b, v);
        out.insert(out.end(), b, b + 2);
    };

    auto encodeFloat = [&](uint32_t i, int field, int chan, uint32_t at) {
        FloatCode& code = fFloats[field][chan];
        const float quantum = kQuanta[field], perUnit = kPerUnit[field];
        if (code.fCount == 0) {
            const FloatRun run = CountFloats(src, stride, i, numVerts, at, quantum, perUnit);
            code.fOffset = run.offset;
            code.fAllSame = run.allSame;
            code.fCount = run.length;
            uint32_t bits;
            std::memcpy(&bits, &run.offset, 4);
            put16(static_cast<uint16_t>(bits));
            put16(static_cast<uint16_t>(bits >> 16));
            out.push_back(run.allSame ? 1 : 0);
            put16(run.length);
        }
        if (!code.fAllSame)
            put16(StepsAbove(GetFloat(src + i * stride + at), code.fOffset, perUnit));
        --code.fCount;
    };
    auto encodeByte = [&](uint32_t i, int chan, uint32_t at) {
        ByteCode& code = fColors[chan];
        const uint8_t b = src[i * stride + at];
        if (code.fCount == 0) {
            ByteRun run = CountBytes(src, stride, i, numVerts, at);
            // Buffers hold fewer than 32768 vertices, but a longer run would
            // spill into the kind bit, so it is cut and continued.
            if (run.length > kMaxByteRun)
                run.length = kMaxByteRun;
            code.fCount = static_cast<uint16_t>(run.length);
            code.fSame = run.same;
            code.fVal = b;
            if (run.same) {
                put16(static_cast<uint16_t>(run.length | kSameRun));
                out.push_back(b);
            } else {
                put16(static_cast<uint16_t>(run.length));
            }
        }
        if (!code.fSame)
            out.push_back(b);
        --code.fCount;
    };

    for (uint32_t i = 0; i < numVerts; ++i) {
        const uint8_t* v = src + i * stride;
        for (int c = 0; c < 3; ++c)
            encodeFloat(i, kPosition, c, 4 * c);
        for (uint32_t w = 0; w < layout.numWeights; ++w)
            encodeFloat(i, kWeight, static_cast<int>(w), layout.weights + 4 * w);
        if (layout.hasIndices)
            put(v + layout.indices, 4);
        uint8_t normal[3];
        for (int c = 0; c < 3; ++c)
            normal[c] = NormalByte(GetFloat(v + layout.normal + 4 * c));
        put(normal, 3);
        for (int c = 0; c < 4; ++c)
            encodeByte(i, c, layout.diffuse + c);
        for (uint32_t u = 0; u < layout.numUVWs; ++u)
            for (int c = 0; c < 3; ++c)
                encodeFloat(i, kUVW + static_cast<int>(u), c, layout.uvws + 12 * u + 4 * c);
    }

    stream->Write(static_cast<uint32_t>(out.size()), out.data());
    fCodedVerts += numVerts;
    fCodedBytes += static_cast<uint32_t>(out.size());
    fRawBytes += stride * numVerts;
    return true;
}
