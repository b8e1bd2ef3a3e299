/*
 * Turns a mesh stream into vectors of points and triangle indices, and writes the plain form back.
 * Each public reader first lets IsCooked consume the magic, then follows either the plain lists or
 * the cooked layout, whose tags and versions are compared and whose other blocks are stepped over
 * by sizes worked out from earlier counts. The functions share the stream's position, so the order
 * of the calls is the format itself. Results gather in local vectors and are moved to the caller
 * at the end, so a throw leaves the caller's vectors as they were.
 */
#include "voPhysX/voPXCooking.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

#include "CoreLib/stFormat.h"

namespace {

// The first character goes into the lowest byte, so that a word read by U32 equals the tag as it
// stands in the stream: M, E, S, H gives 0x4853454D. The casts to uint8_t keep a negative char
// from spreading its sign over the other bytes.
constexpr uint32_t Tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kTagICE = Tag('I', 'C', 'E', 0x01);
constexpr uint32_t kTagCVXM = Tag('C', 'V', 'X', 'M');
constexpr uint32_t kTagCLHL = Tag('C', 'L', 'H', 'L');
constexpr uint32_t kTagCVHL = Tag('C', 'V', 'H', 'L');
constexpr uint32_t kTagVALE = Tag('V', 'A', 'L', 'E');
constexpr uint32_t kTagSUPM = Tag('S', 'U', 'P', 'M');
constexpr uint32_t kTagGAUS = Tag('G', 'A', 'U', 'S');
constexpr uint32_t kTagMESH = Tag('M', 'E', 'S', 'H');

// The checked reader with the one failure of these streams: an exception.
class Reader {
public:
    explicit Reader(crStream* stream) : fIn(stream) {}

    uint32_t U32() {
        uint32_t v = 0;
        if (!fIn.LE32(&v))
            Short();
        return v;
    }
    uint16_t U16() {
        uint16_t v = 0;
        if (!fIn.LE16(&v))
            Short();
        return v;
    }
    float F32() {
        float v = 0;
        if (!fIn.Float(&v))
            Short();
        return v;
    }
    // count items of size bytes each; the product is checked before it is
    // formed, so a huge count fails instead of wrapping round.
    void Skip(uint64_t count, uint32_t size = 1) {
        if (!fIn.Fits(count, size))
            Short();
        fIn.Skip(uint32_t(count * size));
    }
    void Expect(uint32_t tag, const char* error) {
        if (U32() != tag)
            throw voPXCookingException(error);
    }
    // The size test comes before the vector is made, so a huge count in a short stream throws
    // instead of allocating. One point takes 12 bytes, three floats.
    void Points(uint32_t count, std::vector<crPoint3>& verts) {
        if (!fIn.Fits(count, 12))
            Short();
        std::vector<crPoint3> points(count);
        for (crPoint3& p : points) {
            p.fX = F32();
            p.fY = F32();
            p.fZ = F32();
        }
        verts = std::move(points);
    }
    bool Fits(uint64_t count, uint32_t size) const { return fIn.Fits(count, size); }

    [[noreturn]] static void Short() { throw voPXCookingException("Mesh stream is cut short"); }

private:
    crCheckedReader fIn;
};

// An index is valid below the point count: with 8 points, 7 passes and 8 throws. An empty list
// passes.
void CheckIndices(const std::vector<uint32_t>& idx, size_t numVerts) {
    for (uint32_t i : idx)
        if (i >= numVerts)
            throw voPXCookingException(ST::format("Invalid vertex index {}", i).c_str());
}

// Indices stored in the smallest width that holds their maximum.
void SkipByMax(Reader& in, uint64_t count, uint32_t max) {
    // A maximum of 255 means one byte per index, 256 means two and 65536 means four.
    in.Skip(count, max > 0xFFFF ? 4 : max <= 0xFF ? 1 : 2);
}

// Keeps the points alone. The counts a, b and c serve to size the skipped blocks; they are held in
// 64 bits so that 3 * a and 2 * b cannot wrap.
void ReadCookedHull(Reader& in, crStream* stream, std::vector<crPoint3>& verts) {
    in.Expect(kTagCVXM, "Invalid CVXM header");
    if (in.U32() != 2)
        throw voPXCookingException("Invalid CVXM: Only version 2 supported");
    in.U32();
    in.Expect(kTagICE, "Invalid ICE header");
    in.Expect(kTagCLHL, "Invalid CLHL header");
    if (in.U32() != 0)
        throw voPXCookingException("Invalid CLHL: Only version 0 supported");
    in.Expect(kTagICE, "Invalid ICE header");
    in.Expect(kTagCVHL, "Invalid CVHL header");
    if (in.U32() != 5)
        throw voPXCookingException("Invalid CVHL: Only version 5 supported");
    const uint32_t numVerts = in.U32();
    const uint64_t a = in.U32(), b = in.U32(), c = in.U32();
    // The comparison also bounds b: 0x80000000 would need a stored word of 2^32, which 32 bits
    // cannot hold. The later casts of 2 * b and b to uint32_t therefore lose nothing.
    if (in.U32() != 2 * b)
        throw voPXCookingException("Invalid u4");
    if (in.U32() != 2 * b)
        throw voPXCookingException("Invalid u5");
    std::vector<crPoint3> points;
    in.Points(numVerts, points);
    const uint32_t maxIndex = in.U32();
    // Zero is tested first because numVerts - 1 would wrap to 0xFFFFFFFF. For 300 points the word
    // must be 299, which then gives the index list below two bytes per entry.
    if (numVerts == 0 || maxIndex != numVerts - 1)
        throw voPXCookingException("Invalid maxVertIndex");
    SkipByMax(in, 3 * a, maxIndex);
    if (in.U16() != 0)
        throw voPXCookingException("Invalid u7: only 0 supported");
    in.Skip(numVerts, 2);
    in.Skip(3, 4);
    in.Skip(c, 36);
    in.Skip(b, 2);
    // The helper puts a second Reader on the same stream. This relies on both of them moving the
    // stream's own position.
    voPXCooking::ISkipMaxDependantList(stream, uint32_t(2 * b));
    in.Skip(2, 4);
    in.Skip(b, 4);
    for (int i = 0; i < 3; ++i)
        voPXCooking::ISkipMaxDependantList(stream, uint32_t(b));
    in.Skip(b, 2);
    in.Expect(kTagICE, "Invalid ICE header");
    in.Expect(kTagVALE, "Invalid VALE header");
    if (in.U32() != 2)
        throw voPXCookingException("Invalid VALE: Only version 2 supported");
    const uint32_t j = in.U32(), k = in.U32();
    voPXCooking::ISkipMaxDependantList(stream, j);
    in.Skip(k);
    voPXCooking::IReadSuffix(stream);
    // Larger hulls carry a support map for the old library's queries.
    if (numVerts > 32) {
        in.Expect(kTagICE, "Invalid ICE header");
        in.Expect(kTagSUPM, "Invalid SUPM header");
        if (in.U32() != 0)
            throw voPXCookingException("Invalid SUPM: Only version 0 supported");
        in.Expect(kTagICE, "Invalid ICE header");
        in.Expect(kTagGAUS, "Invalid GAUS header");
        if (in.U32() != 0)
            throw voPXCookingException("Invalid GAUS: Only version 0 supported");
        in.U32();
        in.Skip(in.U32(), 2);
    }
    verts = std::move(points);
}

void ReadCookedMesh(Reader& in, crStream* stream, std::vector<uint32_t>& idx,
                    std::vector<crPoint3>& verts) {
    in.Expect(kTagMESH, "Invalid Mesh header");
    if (in.U32() != 0)
        throw voPXCookingException("Invalid MESH: Only version 0 supported");
    const uint32_t flags = in.U32();
    in.Skip(3, 4);
    const uint32_t numVerts = in.U32();
    const uint64_t numTris = in.U32();
    std::vector<crPoint3> points;
    in.Points(numVerts, points);
    // Bit 0x8 (bytes) wins over bit 0x10 (16-bit words).
    const uint32_t width = (flags & 0x8) ? 1 : (flags & 0x10) ? 2 : 4;
    // Testing the whole list in advance is what lets the one-byte case below read straight from
    // the stream without a check of its own.
    if (!in.Fits(3 * numTris, width))
        Reader::Short();
    std::vector<uint32_t> indices(3 * numTris);
    for (uint32_t& i : indices) {
        if (width == 1) {
            uint8_t v = 0;
            stream->Read(1, &v);
            i = v;
        } else if (width == 2) {
            i = in.U16();
        } else {
            i = in.U32();
        }
    }
    if (flags & 0x1)
        in.Skip(numTris, 2);
    if (flags & 0x2)
        SkipByMax(in, numTris, in.U32());
    const uint32_t a = in.U32(), b = in.U32();
    if (a != 0)
        in.Skip(numTris, 2);
    if (b != 0)
        in.Skip(numTris, b <= 0xFF ? 1 : 2);
    voPXCooking::IReadSuffix(stream);
    if (in.U32() != 0)
        in.Skip(numTris);
    CheckIndices(indices, points.size());
    idx = std::move(indices);
    verts = std::move(points);
}

} // namespace

namespace voPXCooking {

// Consumes the four bytes of the magic, so the caller continues right behind it and must not ask
// twice for the same stream.
bool IsCooked(crStream* stream) {
    Reader in(stream);
    const uint32_t magic = in.U32();
    if (magic == kCookedMagic)
        return true;
    if (magic == kPlainMagic)
        return false;
    throw voPXCookingException(ST::format("Invalid header magic value {x}", magic).c_str());
}

void ReadConvexHull26(crStream* stream, std::vector<crPoint3>& verts) {
    Reader in(stream);
    if (IsCooked(stream)) {
        ReadCookedHull(in, stream, verts);
        return;
    }
    in.Points(in.U32(), verts);
}

void ReadTriMesh26(crStream* stream, std::vector<uint32_t>& idx, std::vector<crPoint3>& verts) {
    Reader in(stream);
    if (IsCooked(stream)) {
        ReadCookedMesh(in, stream, idx, verts);
        return;
    }
    std::vector<crPoint3> points;
    in.Points(in.U32(), points);
    const uint64_t numTris = in.U32();
    // The product is formed in 64 bits: 0x60000000 triangles are 0x120000000 indices, which 32
    // bits would cut to 0x20000000.
    if (!in.Fits(3 * numTris, 4))
        Reader::Short();
    std::vector<uint32_t> indices(3 * numTris);
    for (uint32_t& i : indices)
        i = in.U32();
    CheckIndices(indices, points.size());
    idx = std::move(indices);
    verts = std::move(points);
}

// The maximum is taken from the stream as the argument is evaluated, so it is consumed before the
// entries it describes.
void ISkipMaxDependantList(crStream* stream, uint32_t count) {
    Reader in(stream);
    SkipByMax(in, count, in.U32());
}

void IReadSuffix(crStream* stream) {
    Reader in(stream);
    in.Skip(in.U32());
    in.Skip(44);
    // A value of exactly -1 has nothing behind it, while 0 is followed by 48 more bytes.
    if (in.F32() > -1.0f)
        in.Skip(48);
}

void WriteConvexHull(crStream* stream, const std::vector<crPoint3>& verts) {
    stream->WriteLE32(kPlainMagic);
    stream->WriteLE32(uint32_t(verts.size()));
    for (const crPoint3& p : verts) {
        stream->WriteLEFloat(p.fX);
        stream->WriteLEFloat(p.fY);
        stream->WriteLEFloat(p.fZ);
    }
}

// The magic and points come from WriteConvexHull because ReadTriMesh26 expects the same start,
// followed by the triangle count.
void WriteTriMesh(crStream* stream, const std::vector<uint32_t>& idx,
                  const std::vector<crPoint3>& verts) {
    WriteConvexHull(stream, verts);
    stream->WriteLE32(uint32_t(idx.size() / 3));
    // Leftover indices that make no whole triangle are dropped, to agree with the count above: 8
    // indices give 2 triangles and 6 words.
    for (size_t i = 0; i < idx.size() / 3 * 3; ++i)
        stream->WriteLE32(idx[i]);
}

} // namespace voPXCooking
