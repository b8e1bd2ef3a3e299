// The vertex coder's stored form written out as plain loops over bytes: the
// floor of every benchmark that reads or writes buffer groups. It does the
// arithmetic the format asks for (16-bit steps above a run offset, run
// headers, normal bytes, colour runs) and nothing else: no stream, no
// checks beyond the bytes left, no statistics.
//
// The vertices are in the buffer group's interleaved layout: position,
// weights, skin index word, normal, diffuse, specular, UVW channels.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plain {

// Steps of the 16-bit values per float field (position, weight, UVW 0..7),
// and steps per unit: powers of two, so x / q and x * (1 / q) agree.
constexpr float kQuanta[10] = {1.f / 1024.f,  1.f / 32768.f, 1.f / 65536.f, 1.f / 65536.f,
                               1.f / 65536.f, 1.f / 65536.f, 1.f / 65536.f, 1.f / 65536.f,
                               1.f / 65536.f, 1.f / 65536.f};
// Indexed by field, as kQuanta is: 0 position, 1 weight, 2 + u for UVW channel u. An entry must
// stay the reciprocal of its kQuanta partner, since the encoder scales by this table and the
// decoder by the other. A run reaches 65535 steps above its offset, so 65535 / 1024, or just under
// 64 units, for positions.
constexpr float kPerUnit[10] = {1024.f,  32768.f, 65536.f, 65536.f, 65536.f,
                                65536.f, 65536.f, 65536.f, 65536.f, 65536.f};

// Splits the format byte: bits 0-3 count the UVW channels, bits 4-5 the weights, and bit 6 asks
// for the index word, which counts only when there are weights. The offsets build on each other.
// Format 0x51 has one weight, the index word and one UVW: index word at 16, normal at 20, diffuse
// at 32, UVW at 40, and 52 bytes in all.
struct VertexLayout {
    explicit VertexLayout(uint8_t format)
        : weights((format >> 4) & 0x3), uvws(format & 0xF),
          indices(weights > 0 && (format & 0x40) != 0) {}
    uint32_t weights, uvws;
    bool indices;
    uint32_t WeightAt() const { return 12; }
    uint32_t IndexAt() const { return 12 + 4 * weights; }
    uint32_t NormalAt() const { return IndexAt() + (indices ? 4 : 0); }
    uint32_t DiffuseAt() const { return NormalAt() + 12; }
    // Passes over 8 bytes: four of diffuse, four of specular.
    uint32_t UvwAt() const { return DiffuseAt() + 8; }
};

// ---- Decoding ----

// Decodes numVerts vertices from [in, end) into dest (numVerts x stride
// bytes). Returns where the coded vertices end, or null when they do not
// fit in the bytes given or a run is empty.
inline const uint8_t* DecodeVertices(const uint8_t* in, const uint8_t* end, uint8_t* dest,
                                     uint8_t format, uint32_t stride, uint32_t numVerts) {
    // Coding and decoding both take their offsets from this layout, so a change to it moves both
    // sides together.
    const VertexLayout l(format);
    // Each field and channel has its own run, because the stream goes vertex by vertex and the
    // runs of different channels end at different vertices. left starts at 0, so the first vertex
    // reads a header for every channel it uses.
    struct FloatRun {
        float offset = 0.f;
        bool same = false;
        uint32_t left = 0;
    } floats[10][3];
    // The same for the four diffuse channels; value holds the byte that a repeating run hands out.
    struct ByteRun {
        uint8_t value = 0;
        bool same = false;
        uint32_t left = 0;
    } bytes[4];
    const uint8_t* p = in;
    // Asked before each read, so p never passes end and the difference never goes negative.
    auto need = [&](size_t n) { return size_t(end - p) >= n; };
    // Low byte first. It does not check the bytes left, so the caller must have asked need.
    auto u16 = [&] {
        const uint16_t v = uint16_t(p[0] | (p[1] << 8));
        p += 2;
        return v;
    };
    // Writes one float and moves its run on by one vertex. A header is read only when the last run
    // is used up; false means short input or an empty run.
    auto floatValue = [&](int field, int chan, uint8_t* out) {
        FloatRun& r = floats[field][chan];
        if (r.left == 0) {
            // A header takes 7 bytes: 4 of offset, 1 flag, 2 of run length.
            if (!need(7))
                return false;
            std::memcpy(&r.offset, p, 4);
            r.same = p[4] != 0;
            p += 5;
            r.left = u16();
            if (r.left == 0)
                return false;
        }
        // A run of equal values stores no steps, and the offset is the value. Otherwise a position
        // with offset -2 and 512 steps gives -2 + 512 / 1024 = -1.5.
        float v = r.offset;
        if (!r.same) {
            if (!need(2))
                return false;
            v += float(u16()) * kQuanta[field];
        }
        std::memcpy(out, &v, 4);
        --r.left;
        return true;
    };
    // Takes one colour byte. The header's top bit marks a repeated byte and the low 15 bits hold
    // the length: 0x8005 and then 0xFF gives 0xFF to five vertices, while 0x0003 announces three
    // bytes, each stored with its own vertex.
    auto byteValue = [&](int chan, uint8_t* out) {
        ByteRun& r = bytes[chan];
        if (r.left == 0) {
            if (!need(2))
                return false;
            const uint16_t h = u16();
            r.same = (h & 0x8000) != 0;
            r.left = h & 0x7FFF;
            // An empty run would let the decrement below wrap around to a huge count.
            if (r.left == 0)
                return false;
            // The repeated byte follows its header once; later vertices of the run take nothing
            // from the input.
            if (r.same) {
                if (!need(1))
                    return false;
                r.value = *p++;
            }
        }
        if (r.same) {
            *out = r.value;
        } else {
            if (!need(1))
                return false;
            *out = *p++;
        }
        --r.left;
        return true;
    };

    // The order of fields here is the order of the stream. Run headers sit between the values, so
    // EncodeVertices must visit the fields in the same order or every later read is out of step.
    for (uint32_t i = 0; i < numVerts; ++i) {
        uint8_t* v = dest + size_t(i) * stride;
        for (int c = 0; c < 3; ++c)
            if (!floatValue(0, c, v + 4 * c))
                return nullptr;
        for (uint32_t w = 0; w < l.weights; ++w)
            if (!floatValue(1, int(w), v + l.WeightAt() + 4 * w))
                return nullptr;
        if (l.indices) {
            if (!need(4))
                return nullptr;
            std::memcpy(v + l.IndexAt(), p, 4);
            p += 4;
        }
        if (!need(3))
            return nullptr;
        for (int c = 0; c < 3; ++c) {
            // Maps a byte to -1 and up: 0 gives -1, 128 about 0.0004 and 255 about 0.993.
            const float n = (float(p[c]) / 255.9f - 0.5f) * 2.f;
            std::memcpy(v + l.NormalAt() + 4 * c, &n, 4);
        }
        p += 3;
        for (int c = 0; c < 4; ++c)
            if (!byteValue(c, v + l.DiffuseAt() + c))
                return nullptr;
        // Specular is not in the stream, so its four bytes are set to zero here.
        std::memset(v + l.DiffuseAt() + 4, 0, 4);
        for (uint32_t u = 0; u < l.uvws; ++u)
            for (int c = 0; c < 3; ++c)
                if (!floatValue(2 + int(u), c, v + l.UvwAt() + 12 * u + 4 * c))
                    return nullptr;
    }
    return p;
}

// ---- Encoding ----

// Appends the coded form of numVerts vertices of src to out.
inline void EncodeVertices(std::vector<uint8_t>& out, const uint8_t* src, uint8_t format,
                           uint32_t stride, uint32_t numVerts) {
    const VertexLayout l(format);
    // Copies the float out by bytes, so src needs no alignment; at is the byte offset within the
    // vertex.
    auto value = [&](uint32_t i, uint32_t at) {
        float v;
        std::memcpy(&v, src + size_t(i) * stride + at, 4);
        return v;
    };
    // Keeps the low 16 bits only, so callers bring the value into range first.
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    struct FloatRun {
        float offset = 0.f;
        bool same = false;
        uint32_t left = 0;
    } floats[10][3];
    struct ByteRun {
        bool same = false;
        uint32_t left = 0;
    } bytes[4];

    // Writes what floatValue reads. At the start of a run it looks ahead over the coming vertices
    // to fix offset and length, writes the header, and then each call adds its own vertex's step.
    auto encodeFloat = [&](uint32_t i, int field, int chan, uint32_t at) {
        const float q = kQuanta[field], perUnit = kPerUnit[field];
        FloatRun& r = floats[field][chan];
        if (r.left == 0) {
            // The run: as long as every quantised value stays within 65535
            // steps of the lowest.
            const uint32_t rest = numVerts - i;
            // Rounds to the nearest step, so that lo is a whole number of steps: a position of
            // 1.0003 is 1024.3 steps and becomes 1.0.
            float lo = q * std::floor(value(i, at) * perUnit + 0.5f), hi = lo;
            uint32_t length = 1;
            for (; length < rest; ++length) {
                const float c = q * std::floor(value(i + length, at) * perUnit + 0.5f);
                if (c < lo) {
                    // The span is tested before lo or hi moves, so a value that does not fit
                    // leaves the run as it was and starts the next one. Positions 0 and 64 are
                    // 65536 steps apart and cannot share a run.
                    if (hi - c > 65535.f * q)
                        break;
                    lo = c;
                } else if (c > hi) {
                    if (c - lo > 65535.f * q)
                        break;
                    hi = c;
                }
            }
            r.offset = lo;
            // Equal values drop their steps only when the run reaches the last vertex; a run cut
            // short by a distant value stores steps even if all are 0.
            r.same = length == rest && lo == hi;
            r.left = length;
            uint8_t header[4];
            std::memcpy(header, &lo, 4);
            out.insert(out.end(), header, header + 4);
            out.push_back(r.same ? 1 : 0);
            put16(length);
        }
        if (!r.same) {
            const float steps = std::floor((value(i, at) - r.offset) * perUnit + 0.5f);
            // The negated test also sends NaN to 0. The clamps come before the cast because
            // converting a float outside the integer's range is undefined.
            put16(!(steps >= 0.f) ? 0u : steps >= 65535.f ? 65535u : uint32_t(steps));
        }
        --r.left;
    };
    // Writes what byteValue reads, choosing at each run's start between a repeated byte and plain
    // bytes.
    auto encodeByte = [&](uint32_t i, int chan, uint32_t at) {
        auto byteOf = [&](uint32_t k) { return src[size_t(k) * stride + at]; };
        ByteRun& r = bytes[chan];
        const uint8_t b = byteOf(i);
        if (r.left == 0) {
            const uint32_t rest = numVerts - i;
            uint32_t length = rest;
            bool same = false;
            // With fewer than four vertices left the run is plain, even if the bytes are equal.
            if (rest >= 4) {
                uint32_t j = 1;
                while (j < rest && byteOf(i + j) == b)
                    ++j;
                // A repeat must cover four vertices or all that remain.
                if (j == rest || j >= 4) {
                    length = j;
                    same = true;
                } else {
                    // Ends the plain run where four equal bytes begin. The search can start at j,
                    // since the shorter repeat before it holds no such four. Bytes 1 2 3 3 3 3 4
                    // stop at k = 2, giving a plain run of two, a repeat of four and a plain run
                    // of one.
                    for (uint32_t k = j; k < rest - 4; ++k) {
                        const uint8_t c = byteOf(i + k);
                        if (byteOf(i + k + 1) == c && byteOf(i + k + 2) == c &&
                            byteOf(i + k + 3) == c) {
                            length = k;
                            break;
                        }
                    }
                }
            }
            // The top bit is the flag, which leaves 15 bits for the length. The rest becomes a new
            // run: 40000 equal bytes make runs of 32767 and 7233.
            if (length > 0x7FFF)
                length = 0x7FFF;
            r.left = length;
            r.same = same;
            put16(length | (same ? 0x8000u : 0u));
            if (same)
                out.push_back(b);
        }
        if (!r.same)
            out.push_back(b);
        --r.left;
    };

    for (uint32_t i = 0; i < numVerts; ++i) {
        const uint8_t* v = src + size_t(i) * stride;
        for (int c = 0; c < 3; ++c)
            encodeFloat(i, 0, c, 4 * c);
        for (uint32_t w = 0; w < l.weights; ++w)
            encodeFloat(i, 1, int(w), l.WeightAt() + 4 * w);
        if (l.indices)
            out.insert(out.end(), v + l.IndexAt(), v + l.IndexAt() + 4);
        for (int c = 0; c < 3; ++c) {
            float n;
            std::memcpy(&n, v + l.NormalAt() + 4 * c, 4);
            // The inverse of the decoder's mapping, cut down to a whole byte: -1 gives 0, 0 gives
            // 127, and 1 reaches 255.9 and is held at 255.
            const float scaled = (0.5f * n + 0.5f) * 255.9f;
            out.push_back(!(scaled >= 0.f) ? 0 : scaled >= 255.f ? 255 : uint8_t(scaled));
        }
        for (int c = 0; c < 4; ++c)
            encodeByte(i, c, l.DiffuseAt() + c);
        for (uint32_t u = 0; u < l.uvws; ++u)
            for (int c = 0; c < 3; ++c)
                encodeFloat(i, 2 + int(u), c, l.UvwAt() + 12 * u + 4 * c);
    }
}

// ---- A buffer group record ----

// What a group holds, as plain arrays.
struct Group {
    uint8_t format = 0;
    // Must match Stride(format) before WriteGroup, which divides each buffer's size by it to get
    // the vertex count.
    uint32_t stride = 0;
    std::vector<std::vector<uint8_t>> vertices; // per vertex buffer
    std::vector<std::vector<uint16_t>> indices; // per index buffer
    struct Cell {
        uint32_t vtxStart, colorStart, length;
    };
    // Needs one list for each entry of vertices: the record stores no count of its own for these
    // lists, and ReadGroup takes the vertex buffers' count.
    std::vector<std::vector<Cell>> cells; // per vertex buffer
};

inline uint32_t Stride(uint8_t format) {
    const VertexLayout l(format);
    // 24 bytes are position and normal, the last 8 diffuse and specular.
    return 24 + 12 * l.uvws + 4 * l.weights + (l.indices ? 4 : 0) + 8;
}

inline uint32_t Get32(const uint8_t* p) {
    // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would
    // overflow a signed int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads an encoded group record from [p, end); where it ends, or null.
inline const uint8_t* ReadGroup(const uint8_t* p, const uint8_t* end, Group& g) {
    // Works in 64 bits, so a 32-bit count times an item size cannot wrap and pass.
    auto need = [&](uint64_t n) { return uint64_t(end - p) >= n; };
    if (!need(9))
        return nullptr;
    g.format = p[0];
    g.stride = Stride(g.format);
    // Bytes 1 to 4 hold the size total that WriteGroup stores; nothing here uses it.
    const uint32_t numVB = Get32(p + 5);
    p += 9;
    if ((g.format & 0x80) == 0 || !need(uint64_t(numVB) * 2))
        return nullptr; // the writer always codes the vertices
    g.vertices.resize(numVB);
    for (std::vector<uint8_t>& vb : g.vertices) {
        if (!need(2))
            return nullptr;
        const uint32_t numVerts = uint32_t(p[0] | (p[1] << 8));
        p += 2;
        vb.resize(size_t(numVerts) * g.stride);
        p = DecodeVertices(p, end, vb.data(), g.format, g.stride, numVerts);
        if (!p)
            return nullptr;
    }
    if (!need(4))
        return nullptr;
    const uint32_t numIB = Get32(p);
    p += 4;
    // A u32 count, then that many items of size bytes each.
    auto readCounted = [&](auto& items, uint32_t size, auto readItem) {
        if (!need(4))
            return false;
        const uint32_t count = Get32(p);
        p += 4;
        // Checked before the resize, so a corrupt count fails here instead of asking for a huge
        // array.
        if (!need(uint64_t(count) * size))
            return false;
        items.resize(count);
        for (auto& item : items) {
            readItem(item, p);
            p += size;
        }
        return true;
    };
    g.indices.resize(numIB);
    for (std::vector<uint16_t>& ib : g.indices) {
        if (!readCounted(ib, 2, [](uint16_t& index, const uint8_t* at) {
                index = uint16_t(at[0] | (at[1] << 8));
            }))
            return nullptr;
    }
    g.cells.resize(numVB);
    for (std::vector<Group::Cell>& cells : g.cells) {
        if (!readCounted(cells, 12, [](Group::Cell& cell, const uint8_t* at) {
                cell = {Get32(at), Get32(at + 4), Get32(at + 8)};
            }))
            return nullptr;
    }
    return p;
}

// Appends the encoded record of a group to out.
inline void WriteGroup(std::vector<uint8_t>& out, const Group& g) {
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    // ReadGroup turns down a record without this bit.
    out.push_back(uint8_t(g.format | 0x80));
    // Counts the bytes of the uncoded vertices and indices, not the coded size; cells are left
    // out.
    uint32_t total = 0;
    for (const auto& vb : g.vertices)
        total += uint32_t(vb.size());
    for (const auto& ib : g.indices)
        total += 2 * uint32_t(ib.size());
    put32(total);
    put32(uint32_t(g.vertices.size()));
    for (const auto& vb : g.vertices) {
        const uint32_t numVerts = uint32_t(vb.size() / g.stride);
        out.push_back(uint8_t(numVerts));
        out.push_back(uint8_t(numVerts >> 8));
        EncodeVertices(out, vb.data(), uint8_t(g.format | 0x80), g.stride, numVerts);
    }
    put32(uint32_t(g.indices.size()));
    for (const auto& ib : g.indices) {
        put32(uint32_t(ib.size()));
        for (uint16_t index : ib) {
            out.push_back(uint8_t(index));
            out.push_back(uint8_t(index >> 8));
        }
    }
    for (const auto& cells : g.cells) {
        put32(uint32_t(cells.size()));
        for (const Group::Cell& cell : cells) {
            put32(cell.vtxStart);
            put32(cell.colorStart);
            put32(cell.length);
        }
    }
}

} // namespace plain
