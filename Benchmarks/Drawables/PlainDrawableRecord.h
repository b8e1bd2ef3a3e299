// The stored record of a drawable read in plain loops over its bytes: the
// floor of the drawable read. Every field of the record is decoded into
// plain structs and arrays made fresh for each read (spans, matrices and
// bounds, the matrix palette, the display-interface lists, the buffer
// groups with their coded vertices, the space tree's nodes), with the bytes
// left checked before each count is used; each bounds rebuilds what its
// record asks a reader to rebuild (an oriented box's corners and distances,
// the centre and the bounding sphere's radius). It leaves out what a
// drawable does beyond decoding: key lookups, reference requests and the
// span vectors. Keys must be absent (the benchmark's drawable has none); a
// present one makes the read fail.
#pragma once

#include "Benchmarks/support/PlainVertexCodec.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace plain {

// Reads little-endian values from [p, end); the first that does not fit
// makes every later one fail too.
class Bytes {
public:
    Bytes(const uint8_t* p, const uint8_t* end) : fP(p), fEnd(end) {}

    bool Ok() const { return fOk; }
    const uint8_t* Where() const { return fP; }
    void Seek(const uint8_t* p) {
        if (p)
            fP = p;
        else
            fOk = false;
    }
    const uint8_t* End() const { return fEnd; }
    bool Fits(uint64_t count, uint32_t each) {
        fOk = fOk && count * each <= uint64_t(fEnd - fP);
        return fOk;
    }

    uint8_t U8() { return Take(1) ? fP[-1] : 0; }
    uint16_t U16() { return Take(2) ? uint16_t(fP[-2] | (fP[-1] << 8)) : 0; }
    uint32_t U32() { return Take(4) ? Get32(fP - 4) : 0; }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    void Floats(float* out, int n) {
        if (!Take(4 * uint32_t(n)))
            return;
        std::memcpy(out, fP - 4 * n, 4 * size_t(n));
    }
    // An absent key (a zero presence byte); a present one is not read.
    void NoKey() {
        if (U8() != 0)
            fOk = false;
    }

private:
    bool Take(uint32_t n) {
        fOk = fOk && uint64_t(fEnd - fP) >= n;
        if (fOk)
            fP += n;
        return fOk;
    }

    const uint8_t* fP;
    const uint8_t* fEnd;
    bool fOk = true;
};

struct Matrix {
    bool identity = true;
    float m[16] = {};
};

struct Bounds {
    uint32_t extFlags = 0, type = 0;
    float mins[3] = {}, maxs[3] = {};
    float corner[3] = {}, axes[3][3] = {}, dists[3][2] = {};
    float centre[3] = {}, radius = 0.f;
};

struct Span {
    uint32_t subType, material;
    Matrix l2w, w2l;
    uint32_t props;
    Bounds local, world;
    uint32_t numMatrices, baseMatrix;
    uint16_t uvwChans, maxBone, penBone;
    float minDist, maxDist, waterHeight = 0.f;
    uint32_t group, vbuffer, cell, cellOffset, vstart, vlength;
    uint32_t ibuffer, istart, ilength;
    struct Triangle {
        uint16_t index[3], span;
        float centre[3];
    };
    std::vector<Triangle> sortData;
};

struct Entry {
    uint32_t flags;
    std::vector<uint32_t> indices;
};

struct TreeNode {
    Bounds bounds;
    uint16_t flags;
    int16_t parent, children[2];
};

struct Drawable {
    uint32_t props, criteria, level;
    std::vector<Span> spans;
    std::vector<uint32_t> spanRefs;
    Bounds local, world, maxWorld;
    std::vector<Matrix> palette; // four per set
    std::vector<Entry> entries;
    std::vector<Group> groups;
    int16_t treeRoot = -1;
    uint32_t treeLeaves = 0;
    std::vector<TreeNode> tree;
};

inline void ReadMatrix(Bytes& in, Matrix& m) {
    m.identity = in.U8() == 0;
    if (!m.identity)
        in.Floats(m.m, 16);
}

inline void ReadBounds(Bytes& in, Bounds& b) {
    b.extFlags = in.U32();
    b.type = in.U32();
    in.Floats(b.mins, 3);
    in.Floats(b.maxs, 3);
    const bool aligned = (b.extFlags & 0x1) != 0;
    auto flat = [&](int axis) { return (b.extFlags & (0x100000u << axis)) != 0; };
    if (!aligned) { // corner, axes and distances
        in.Floats(b.corner, 3);
        for (int i = 0; i < 3; ++i) {
            in.Floats(b.axes[i], 3);
            in.Floats(b.dists[i], 2);
        }
        // The box that holds the corner and axes, and each axis's distance
        // pair, rebuilt from them.
        for (int j = 0; j < 3; ++j) {
            b.mins[j] = b.maxs[j] = b.corner[j];
            for (int i = 0; i < 3; ++i) {
                if (flat(i))
                    continue;
                if (b.axes[i][j] < 0.f)
                    b.mins[j] += b.axes[i][j];
                else
                    b.maxs[j] += b.axes[i][j];
            }
        }
        for (int i = 0; i < 3; ++i) {
            const float* a = b.axes[i];
            float lo = b.corner[0] * a[0] + b.corner[1] * a[1] + b.corner[2] * a[2];
            float hi = flat(i) ? lo : lo + a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
            if (lo > hi)
                std::swap(lo, hi);
            b.dists[i][0] = lo;
            b.dists[i][1] = hi;
        }
    }
    // The centre and the bounding sphere.
    for (int j = 0; j < 3; ++j)
        b.centre[j] = (b.mins[j] + b.maxs[j]) * 0.5f;
    float sum[3] = {};
    for (int j = 0; j < 3; ++j) {
        if (aligned) {
            sum[j] = b.maxs[j] - b.centre[j];
        } else {
            for (int i = 0; i < 3; ++i)
                sum[j] += flat(i) ? 0.f : b.axes[i][j] * 0.5f;
        }
    }
    b.radius = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
}

inline void ReadSpan(Bytes& in, Span& s) {
    s.subType = in.U32();
    s.material = in.U32();
    ReadMatrix(in, s.l2w);
    ReadMatrix(in, s.w2l);
    s.props = in.U32();
    ReadBounds(in, s.local);
    ReadBounds(in, s.world);
    s.numMatrices = in.U32();
    s.baseMatrix = in.U32();
    s.uvwChans = in.U16();
    s.maxBone = in.U16();
    s.penBone = in.U16();
    s.minDist = in.F32();
    s.maxDist = in.F32();
    if (s.props & 0x10) // the water height
        s.waterHeight = in.F32();
    s.group = in.U32();
    s.vbuffer = in.U32();
    s.cell = in.U32();
    s.cellOffset = in.U32();
    s.vstart = in.U32();
    s.vlength = in.U32();
    s.ibuffer = in.U32();
    s.istart = in.U32();
    s.ilength = in.U32();
    if (s.props & 0x4) { // the triangles, for faces sorted at run time
        const uint32_t count = s.ilength / 3;
        if (!in.Fits(count, 20))
            return;
        s.sortData.resize(count);
        for (Span::Triangle& t : s.sortData) {
            for (uint16_t& index : t.index)
                index = in.U16();
            t.span = in.U16();
            in.Floats(t.centre, 3);
        }
    }
}

// Reads the whole record; false when it is cut short, names a key or holds
// a part the benchmark never writes (source spans).
inline bool ReadDrawable(const uint8_t* begin, const uint8_t* end, Drawable& d) {
    Bytes in(begin, end);
    in.NoKey(); // the drawable's own key
    d.props = in.U32();
    d.criteria = in.U32();
    d.level = in.U32();

    const uint32_t numMats = in.U32();
    if (!in.Fits(numMats, 1))
        return false;
    for (uint32_t i = 0; i < numMats; ++i)
        in.NoKey();

    const uint32_t numSpans = in.U32();
    if (!in.Fits(numSpans, 44))
        return false;
    d.spans.resize(numSpans);
    for (Span& s : d.spans)
        ReadSpan(in, s);
    in.U32(); // particle spans: never stored

    const uint32_t numRefs = in.U32();
    if (!in.Fits(numRefs, 4))
        return false;
    d.spanRefs.resize(numRefs);
    for (uint32_t& ref : d.spanRefs) {
        ref = in.U32();
        if ((ref & 0x3FFFFFFF) >= numSpans)
            return false;
    }
    if (numRefs > 0) {
        for (uint32_t i = 0; i < numRefs; ++i)
            in.NoKey(); // fog
        ReadBounds(in, d.local);
        ReadBounds(in, d.world);
        ReadBounds(in, d.maxWorld);
        for (uint32_t ref : d.spanRefs) {
            const uint32_t props = ref < d.spans.size() ? d.spans[ref].props : 0;
            for (uint32_t bit : {0x80u, 0x100u}) { // lights, projectors
                if (!(props & bit))
                    continue;
                const uint32_t count = in.U32();
                if (!in.Fits(count, 1))
                    return false;
                for (uint32_t k = 0; k < count; ++k)
                    in.NoKey();
            }
        }
    }

    if (in.U32() != 0) // source spans
        return false;

    const uint32_t numSets = in.U32();
    if (!in.Fits(numSets, 4))
        return false;
    d.palette.resize(size_t(numSets) * 4);
    for (Matrix& m : d.palette)
        ReadMatrix(in, m);

    const uint32_t numEntries = in.U32();
    if (!in.Fits(numEntries, 8))
        return false;
    d.entries.resize(numEntries);
    for (Entry& e : d.entries) {
        e.flags = in.U32();
        const uint32_t count = in.U32();
        if (!in.Fits(count, 4))
            return false;
        e.indices.resize(count);
        for (uint32_t& index : e.indices)
            index = in.U32();
    }

    const uint32_t numGroups = in.U32();
    if (!in.Fits(numGroups, 13))
        return false;
    d.groups.resize(numGroups);
    for (Group& g : d.groups)
        in.Seek(in.Ok() ? ReadGroup(in.Where(), in.End(), g) : nullptr);

    // The space tree, a creatable: its class, then its record.
    const uint16_t treeClass = in.U16();
    if (treeClass != 0x8000) { // not the null creatable
        d.treeRoot = static_cast<int16_t>(in.U16());
        d.treeLeaves = in.U32();
        const uint32_t count = in.U32();
        if (!in.Fits(count, 32))
            return false;
        d.tree.resize(count);
        for (TreeNode& node : d.tree) {
            ReadBounds(in, node.bounds);
            node.flags = in.U16();
            node.parent = static_cast<int16_t>(in.U16());
            node.children[0] = static_cast<int16_t>(in.U16());
            node.children[1] = static_cast<int16_t>(in.U16());
        }
    }
    in.NoKey(); // the scene node
    return in.Ok() && in.Where() == end;
}

} // namespace plain
