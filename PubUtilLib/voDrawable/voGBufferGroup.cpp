/*
 * Keeps vertex, colour and index data in system memory, together with the cells that divide each
 * vertex buffer, and streams all of it. Space is first claimed with ReserveVertStorage or
 * ReserveIndexStorage, and the vertex location returned is then passed to StuffToVertStorage. The
 * vectors are parallel, one entry per buffer, and must grow and clear together. Changes to the
 * size of storage drop the device reference of that buffer, while a refill in place only marks it
 * dirty. Sizes and starts of vertex data are in bytes, but colours, indices and cell lengths are
 * counted in elements.
 */
#include "voDrawable/voGBufferGroup.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crGDeviceRef.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voVertCoder.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes per record as streamed: three 32-bit words for a cell and two for a colour pair. Read
// multiplies counts by these to bound them, so they must change along with the records.
constexpr uint32_t kCellRecordSize = 12;
constexpr uint32_t kColorRecordSize = 8;
// Fewest bytes the coder spends on a vertex: its three normal bytes.
constexpr uint32_t kMinEncodedVertexBytes = 3;

void Refuse(const ST::string& reason) {
    voStatusLog::RefuseRecord("voGBufferGroup", reason);
}

} // namespace

// ---- Records ----

void voGBufferTriangle::Read(crStream* stream) {
    fIndex1 = stream->ReadLE16();
    fIndex2 = stream->ReadLE16();
    fIndex3 = stream->ReadLE16();
    fSpanIndex = stream->ReadLE16();
    fCenter.Read(stream);
}

void voGBufferTriangle::Write(crStream* stream) const {
    stream->WriteLE16(fIndex1);
    stream->WriteLE16(fIndex2);
    stream->WriteLE16(fIndex3);
    stream->WriteLE16(fSpanIndex);
    fCenter.Write(stream);
}

// ---- Construction ----

voGBufferGroup::voGBufferGroup(uint8_t format, bool vertsVolatile, bool idxVolatile, int LOD)
    : fFormat(format), fVertsVolatile(vertsVolatile), fIdxVolatile(idxVolatile), fLOD(LOD) {
    ICalcVertexSize();
}

voGBufferGroup::~voGBufferGroup() {
    IClear();
}

// Bytes of a vertex without its colours: 24 for position and normal, 12 per UVW channel, 4 per
// weight and 4 for the index word. Two channels, three weights and indices give 24 + 24 + 12 + 4 =
// 64.
uint32_t voGBufferGroup::CalcLiteStride(uint8_t format) {
    const uint32_t weights = (format & kSkinWeightMask) >> 4;
    uint32_t size = 24 + 12 * (format & kUVCountMask) + 4 * weights;
    // The index word only rides along with weights.
    if (weights > 0 && (format & kSkinIndices))
        size += 4;
    return size;
}

uint32_t voGBufferGroup::CalcStride(uint8_t format) {
    // The extra 8 bytes are the diffuse and specular words that an interleaved vertex carries.
    return CalcLiteStride(format) + 8;
}

// Has to run after every change of the channel or weight bits in fFormat, since the strides and
// the weight count are cached here.
void voGBufferGroup::ICalcVertexSize() {
    fLiteStride = static_cast<uint8_t>(CalcLiteStride(fFormat));
    fStride = static_cast<uint8_t>(CalcStride(fFormat));
    fNumSkinWeights = (fFormat & kSkinWeightMask) >> 4;
}

// Takes the pointer by reference so that the slot itself becomes null and cannot be released
// twice.
void voGBufferGroup::IReleaseRef(crGDeviceRef*& ref) {
    if (ref)
        ref->UnRef();
    ref = nullptr;
}

void voGBufferGroup::IClear() {
    // The vectors hold raw counted pointers, so the references must be given up before clear()
    // forgets them.
    for (crGDeviceRef*& ref : fVertexBufferRefs)
        IReleaseRef(ref);
    for (crGDeviceRef*& ref : fIndexBufferRefs)
        IReleaseRef(ref);
    fVertexBufferRefs.clear();
    fIndexBufferRefs.clear();
    fVertBuffSizes.clear();
    fIdxBuffCounts.clear();
    fColorBuffCounts.clear();
    fVertBuffStorage.clear();
    fIdxBuffStorage.clear();
    fColorBuffStorage.clear();
    fVertBuffStarts.clear();
    fVertBuffEnds.clear();
    fIdxBuffStarts.clear();
    fIdxBuffEnds.clear();
    fCells.clear();
}

// Adds one empty entry to each per-vertex-buffer vector. Leaving one out would put the others out
// of step, as they are all indexed by the same buffer number.
void voGBufferGroup::IAddVertexBuffer() {
    fVertexBufferRefs.push_back(nullptr);
    fVertBuffSizes.push_back(0);
    fVertBuffStorage.emplace_back();
    fVertBuffStarts.push_back(0);
    fVertBuffEnds.push_back(-1);
    fColorBuffCounts.push_back(0);
    fColorBuffStorage.emplace_back();
    fCells.emplace_back();
}

void voGBufferGroup::SetVertexBufferRef(uint32_t i, crGDeviceRef* ref) {
    // The new reference is taken before the old one is released, so that setting the same object
    // again cannot destroy it in between.
    if (ref)
        ref->Ref();
    IReleaseRef(fVertexBufferRefs[i]);
    fVertexBufferRefs[i] = ref;
}

void voGBufferGroup::SetIndexBufferRef(uint32_t i, crGDeviceRef* ref) {
    if (ref)
        ref->Ref();
    IReleaseRef(fIndexBufferRefs[i]);
    fIndexBufferRefs[i] = ref;
}

uint32_t voGBufferGroup::GetVertBufferCount(uint32_t i) const {
    return fStride ? fVertBuffSizes[i] / fStride : 0;
}

// ---- Pipeline ----

void voGBufferGroup::ISendStorageToBuffers(voPipeline* pipe, bool adjustForNvidiaLighting) {
    (void)adjustForNvidiaLighting; // lighting is adjusted by no device of this system
    for (uint32_t i = 0; i < GetNumVertexBuffers(); ++i)
        pipe->CheckVertexBufferRef(this, i);
    for (uint32_t i = 0; i < GetNumIndexBuffers(); ++i)
        pipe->CheckIndexBufferRef(this, i);
}

// ---- Stream record ----

bool voGBufferGroup::Read(crStream* stream) {
    // The old contents go first, and the failure paths below leave no buffers or cells behind;
    // fFormat and the strides may already have changed by then.
    IClear();
    crCheckedReader in(stream);
    uint8_t format = 0;
    uint32_t totalSize = 0;
    uint32_t numVB = 0;
    if (!in.Byte(&format) || !in.LE32(&totalSize) || !in.LE32(&numVB)) {
        Refuse(ST::string("the header is cut short"));
        return false;
    }
    fFormat = format; // the size word is recomputed by the writer
    ICalcVertexSize();
    // The flag comes from the stream and selects the layout for all vertex buffers of the record.
    // The channel count has to be checked before any coder runs on it.
    const bool encoded = (fFormat & kEncoded) != 0;
    if (encoded && (fFormat & kUVCountMask) > voVertCoder::kMaxUVWChannels) {
        Refuse(ST::format("format {#x} has more UVW channels than the vertex coder's {}", fFormat,
                          int(voVertCoder::kMaxUVWChannels)));
        return false;
    }
    // An encoded buffer needs at least its count word, a plain one its two
    // size words.
    if (!in.Fits(numVB, encoded ? 2 : 8)) {
        Refuse(ST::format("{} vertex buffers exceed the {} bytes left", numVB, in.Left()));
        return false;
    }
    for (uint32_t i = 0; i < numVB; ++i) {
        IAddVertexBuffer();
        if (!IReadVertexBuffer(stream)) {
            IClear();
            return false;
        }
    }

    uint32_t numIB = 0;
    if (!in.LE32(&numIB) || !in.Fits(numIB, 4)) {
        Refuse(ST::format("{} index buffers exceed the {} bytes left", numIB, in.Left()));
        IClear();
        return false;
    }
    for (uint32_t i = 0; i < numIB; ++i) {
        uint32_t count = 0;
        // An index takes 2 bytes, so 10 indices need 20 bytes left. Only after this test is the
        // block read straight from the stream.
        if (!in.LE32(&count) || !in.Fits(count, 2)) {
            Refuse(ST::format("{} indices exceed the {} bytes left", count, in.Left()));
            IClear();
            return false;
        }
        fIndexBufferRefs.push_back(nullptr);
        fIdxBuffCounts.push_back(count);
        fIdxBuffStorage.emplace_back(count);
        stream->ReadLE16(count, fIdxBuffStorage.back().data());
        fIdxBuffStarts.push_back(0);
        fIdxBuffEnds.push_back(-1);
    }

    // One cell list per vertex buffer, in buffer order and without a count of lists, because numVB
    // already gives it.
    for (uint32_t i = 0; i < numVB; ++i) {
        uint32_t numCells = 0;
        if (!in.LE32(&numCells) || !in.Fits(numCells, kCellRecordSize)) {
            Refuse(ST::format("{} cells exceed the {} bytes left", numCells, in.Left()));
            IClear();
            return false;
        }
        fCells[i].resize(numCells);
        // The ranges are stored as read. StuffToVertStorage and CutVertices compare them with the
        // storage before they use them.
        for (voGBufferCell& cell : fCells[i]) {
            cell.fVtxStart = stream->ReadLE32();
            cell.fColorStart = stream->ReadLE32();
            cell.fLength = stream->ReadLE32();
        }
    }
    return true;
}

bool voGBufferGroup::IReadVertexBuffer(crStream* stream) {
    crCheckedReader in(stream);
    // Fills the buffer that was added last, so IAddVertexBuffer must have run just before. On
    // false the entry may be half filled, and Read clears the whole group.
    const uint32_t i = static_cast<uint32_t>(fVertBuffStorage.size()) - 1;
    if (fFormat & kEncoded) {
        uint16_t numVerts = 0;
        // A lower bound per vertex, 3 bytes or 7 with skin indices: 100 indexed vertices need at
        // least 700 bytes left before storage is sized for them.
        const uint32_t minBytes =
            kMinEncodedVertexBytes + (voVertCoder::HasSkinIndices(fFormat) ? 4 : 0);
        if (!in.LE16(&numVerts) || !in.Fits(numVerts, minBytes)) {
            Refuse(ST::format("{} encoded vertices exceed the {} bytes left", numVerts, in.Left()));
            return false;
        }
        // Decoded vertices are laid out at the full stride, colours included, which is why this
        // branch reads no separate colour records.
        fVertBuffStorage[i].resize(size_t(numVerts) * fStride);
        voVertCoder coder;
        if (!coder.Read(stream, fVertBuffStorage[i].data(), fFormat, fStride, numVerts)) {
            Refuse(ST::format("the {} encoded vertices of buffer {} are cut short or malformed",
                              numVerts, i));
            return false;
        }
        fVertBuffSizes[i] = numVerts * fStride;
    } else {
        uint32_t size = 0;
        if (!in.LE32(&size) || !in.Fits(size, 1)) {
            Refuse(ST::format("{} vertex bytes exceed the {} bytes left", size, in.Left()));
            return false;
        }
        fVertBuffStorage[i].resize(size);
        stream->Read(size, fVertBuffStorage[i].data());
        fVertBuffSizes[i] = size;
        uint32_t numColors = 0;
        if (!in.LE32(&numColors) || !in.Fits(numColors, kColorRecordSize)) {
            Refuse(ST::format("{} colours exceed the {} bytes left", numColors, in.Left()));
            return false;
        }
        fColorBuffCounts[i] = numColors;
        fColorBuffStorage[i].resize(numColors);
        for (voGBufferColor& color : fColorBuffStorage[i]) {
            color.fDiffuse = stream->ReadLE32();
            color.fSpecular = stream->ReadLE32();
        }
    }
    return true;
}

// Not const: the kEncoded bit of fFormat is set or cleared to match the layout about to be
// written, since Read chooses its branch by that bit.
void voGBufferGroup::Write(crStream* stream) {
    // The coder holds run state for a fixed number of UVW channels; a group
    // with more is written plain, which the reader accepts as well.
    const bool encode = (fFormat & kUVCountMask) <= voVertCoder::kMaxUVWChannels;
    if (encode)
        fFormat |= kEncoded;
    else
        fFormat &= ~kEncoded;
    stream->WriteByte(fFormat);

    // Counts vertex bytes and two bytes per index, so 320 vertex bytes and 6 indices give 332.
    // Read takes this word and drops it.
    uint32_t totalSize = 0;
    for (uint32_t size : fVertBuffSizes)
        totalSize += size;
    for (uint32_t count : fIdxBuffCounts)
        totalSize += 2 * count;
    stream->WriteLE32(totalSize);

    const uint32_t numVB = GetNumVertexBuffers();
    stream->WriteLE32(numVB);
    for (uint32_t i = 0; i < numVB; ++i) {
        if (encode) {
            const uint16_t numVerts = static_cast<uint16_t>(GetVertBufferCount(i));
            stream->WriteLE16(numVerts);
            // A fresh coder for each buffer, as in IReadVertexBuffer, so that no run state crosses
            // from one buffer to the next on either side.
            voVertCoder coder;
            coder.Write(stream, fVertBuffStorage[i].data(), fFormat, fStride, numVerts);
        } else {
            stream->WriteLE32(fVertBuffSizes[i]);
            stream->Write(fVertBuffSizes[i], fVertBuffStorage[i].data());
            stream->WriteLE32(fColorBuffCounts[i]);
            for (uint32_t c = 0; c < fColorBuffCounts[i]; ++c) {
                stream->WriteLE32(fColorBuffStorage[i][c].fDiffuse);
                stream->WriteLE32(fColorBuffStorage[i][c].fSpecular);
            }
        }
    }

    const uint32_t numIB = GetNumIndexBuffers();
    stream->WriteLE32(numIB);
    for (uint32_t i = 0; i < numIB; ++i) {
        stream->WriteLE32(fIdxBuffCounts[i]);
        stream->WriteLE16(fIdxBuffCounts[i], fIdxBuffStorage[i].data());
    }

    for (uint32_t i = 0; i < numVB; ++i) {
        stream->WriteLE32(static_cast<uint32_t>(fCells[i].size()));
        for (const voGBufferCell& cell : fCells[i]) {
            stream->WriteLE32(cell.fVtxStart);
            stream->WriteLE32(cell.fColorStart);
            stream->WriteLE32(cell.fLength);
        }
    }
}

// ---- Reserving and filling storage ----

bool voGBufferGroup::ReserveVertStorage(uint32_t numVerts, uint32_t* vbIndex, uint32_t* cell,
                                        uint32_t* offset, uint8_t flags) {
    // A request below the limit is sure to fit an empty buffer, so after this test the call cannot
    // fail.
    if (numVerts >= kMaxNumVertsPerBuffer)
        return false;

    uint32_t vb = GetNumVertexBuffers();
    if (!(flags & kReserveIsolate)) {
        for (uint32_t i = 0; i < GetNumVertexBuffers(); ++i) {
            // Use is measured in vertices from the cells, since the byte size depends on whether a
            // cell is interleaved.
            uint32_t used = 0;
            for (const voGBufferCell& c : fCells[i])
                used += c.fLength;
            // The first comparison keeps the unsigned subtraction from wrapping when cells read
            // from a stream add up to more than the limit. A buffer may be filled exactly to it.
            if (used <= kMaxNumVertsPerBuffer && kMaxNumVertsPerBuffer - used >= numVerts) {
                vb = i;
                break;
            }
        }
    }
    // Reached with no buffer found, either because none had room or because kReserveIsolate
    // skipped the search.
    if (vb == GetNumVertexBuffers())
        IAddVertexBuffer();

    uint32_t vStart = 0;
    uint32_t cStart = 0;
    // Starts are noted before the storage grows. The vertex start is a byte offset and the colour
    // start an element index: after 100 separated vertices with a lite stride of 24 they are 2400
    // and 100. If both layout flags are set, interleaved wins; with neither, only colours are
    // reserved.
    if (flags & kReserveInterleaved) {
        vStart = fVertBuffSizes[vb];
        fVertBuffSizes[vb] += numVerts * fStride;
        fVertBuffStorage[vb].resize(fVertBuffSizes[vb]);
    } else if (flags & kReserveSeparated) {
        vStart = fVertBuffSizes[vb];
        fVertBuffSizes[vb] += numVerts * fLiteStride;
        fVertBuffStorage[vb].resize(fVertBuffSizes[vb]);
        cStart = fColorBuffCounts[vb];
        fColorBuffCounts[vb] += numVerts;
        fColorBuffStorage[vb].resize(fColorBuffCounts[vb]);
    } else {
        cStart = fColorBuffCounts[vb];
        fColorBuffCounts[vb] += numVerts;
        fColorBuffStorage[vb].resize(fColorBuffCounts[vb]);
    }
    // The device copy is remade from the grown storage.
    IReleaseRef(fVertexBufferRefs[vb]);

    std::vector<voGBufferCell>& cells = fCells[vb];
    // New interleaved vertices directly follow the last interleaved cell, so that cell can simply
    // grow. With 100 vertices in it, a request for 20 returns the same cell with offset 100 and
    // makes its length 120.
    if ((flags & kReserveInterleaved) && !cells.empty() && cells.back().IsInterleaved()) {
        *offset = cells.back().fLength;
        cells.back().fLength += numVerts;
        *cell = static_cast<uint32_t>(cells.size()) - 1;
    } else {
        voGBufferCell added;
        if (flags & kReserveInterleaved) {
            added = voGBufferCell{vStart, voGBufferCell::kInterleaved, numVerts};
        } else if (flags & kReserveSeparated) {
            added = voGBufferCell{vStart, cStart, numVerts};
        } else {
            // Here the marker stands in the vertex start and means that the cell has colours but
            // no vertex bytes; CutVertices refuses such a cell.
            added = voGBufferCell{voGBufferCell::kInterleaved, cStart, numVerts};
        }
        cells.push_back(added);
        *offset = 0;
        *cell = static_cast<uint32_t>(cells.size()) - 1;
    }
    *vbIndex = vb;
    return true;
}

bool voGBufferGroup::ReserveIndexStorage(uint32_t numIndices, uint32_t* ibIndex, uint32_t* ibStart,
                                         uint16_t** dataPtr) {
    // Being strictly below the limit, the request always fits a new buffer. The search uses the
    // same strict test, so a buffer filled through this method stays under the limit.
    if (numIndices >= kMaxNumIndicesPerBuffer)
        return false;
    uint32_t ib = 0;
    while (ib < GetNumIndexBuffers() && fIdxBuffCounts[ib] + numIndices >= kMaxNumIndicesPerBuffer)
        ++ib;
    if (ib == GetNumIndexBuffers()) {
        fIndexBufferRefs.push_back(nullptr);
        fIdxBuffCounts.push_back(0);
        fIdxBuffStorage.emplace_back();
        fIdxBuffStarts.push_back(0);
        fIdxBuffEnds.push_back(-1);
    }
    *ibIndex = ib;
    *ibStart = fIdxBuffCounts[ib];
    fIdxBuffStorage[ib].resize(fIdxBuffCounts[ib] + numIndices);
    // The pointer is valid only until this buffer's storage is next resized or erased from, so the
    // caller should fill it at once.
    if (dataPtr)
        *dataPtr = fIdxBuffStorage[ib].data() + fIdxBuffCounts[ib];
    fIdxBuffCounts[ib] += numIndices;
    IReleaseRef(fIndexBufferRefs[ib]);
    return true;
}

// Copies a span into space reserved earlier, converting from the span's vertex format to the
// group's. The indices, the offset and the flags must be those of the ReserveVertStorage call; a
// range that does not fit is ignored without a report.
void voGBufferGroup::StuffToVertStorage(const voGeometrySpan* srcSpan, uint32_t vbIndex,
                                        uint32_t cellIdx, uint32_t offset, uint8_t flags) {
    if (vbIndex >= GetNumVertexBuffers() || cellIdx >= fCells[vbIndex].size())
        return;
    const voGBufferCell& cell = fCells[vbIndex][cellIdx];
    const uint32_t stride = cell.IsInterleaved() ? fStride : fLiteStride;
    // Held in 64 bits so that the range tests below cannot wrap. A cell at byte 3200 with offset
    // 100, 20 vertices and stride 32 needs 3200 + 120 * 32 = 7040 bytes of storage.
    const uint64_t numVerts = srcSpan->fNumVerts;
    const bool colorsOnly = (flags & kReserveColors) != 0;
    const bool colorsInVertex = !colorsOnly && (flags & kReserveInterleaved);

    // The reserved range must lie inside storage: cells and spans may come
    // from a page.
    if (!colorsOnly &&
        (!srcSpan->fVertexData || cell.fVtxStart + (uint64_t(offset) + numVerts) * stride >
                                      fVertBuffStorage[vbIndex].size()))
        return;
    if (!colorsInVertex &&
        uint64_t(cell.fColorStart) + offset + numVerts > fColorBuffStorage[vbIndex].size())
        return;

    const uint8_t srcFormat = srcSpan->fFormat;
    const uint32_t srcSize = voGeometrySpan::GetVertexSize(srcFormat);
    const uint32_t srcUVs = srcFormat & kUVCountMask;
    const uint32_t srcWeights = (srcFormat & kSkinWeightMask) >> 4;
    const uint32_t uvs = fFormat & kUVCountMask;
    const bool indices = fNumSkinWeights > 0 && (fFormat & kSkinIndices);

    uint8_t* dst =
        colorsOnly ? nullptr : fVertBuffStorage[vbIndex].data() + cell.fVtxStart + offset * stride;
    voGBufferColor* colors =
        colorsInVertex ? nullptr : fColorBuffStorage[vbIndex].data() + cell.fColorStart + offset;
    for (uint32_t i = 0; i < numVerts; ++i) {
        voGBufferColor pair;
        // A span with too few colours, or none, gets zero for the rest.
        pair.fDiffuse = i < srcSpan->fDiffuseRGBA.size() ? srcSpan->fDiffuseRGBA[i] : 0;
        pair.fSpecular = i < srcSpan->fSpecularRGBA.size() ? srcSpan->fSpecularRGBA[i] : 0;
        if (colorsOnly) {
            colors[i] = pair;
            continue;
        }
        // Source layout: position, normal, UVW channels, weights, index word.
        const uint8_t* src = srcSpan->fVertexData.get() + i * srcSize;
        const uint8_t* srcNormal = src + 12;
        const uint8_t* srcUVW = src + 24;
        const uint8_t* srcWeight = srcUVW + 12 * srcUVs;
        const uint8_t* srcIndex = srcWeight + 4 * srcWeights;
        uint8_t* p = dst + i * stride;

        std::memcpy(p, src, 12);
        p += 12;
        // The destination order differs from the source: position, weights, index word, normal,
        // colours, UVW channels. With two weights and indices in an interleaved vertex, the
        // weights start at byte 12, the index word at 20, the normal at 24, the colours at 36 and
        // the first channel at 44. Weights that the source lacks become zero.
        for (uint32_t w = 0; w < fNumSkinWeights; ++w, p += 4) {
            if (w < srcWeights)
                std::memcpy(p, srcWeight + 4 * w, 4);
            else
                std::memset(p, 0, 4);
        }
        if (indices) {
            if (srcFormat & kSkinIndices)
                std::memcpy(p, srcIndex, 4);
            else
                std::memset(p, 0, 4);
            p += 4;
        }
        std::memcpy(p, srcNormal, 12);
        p += 12;
        // These 8 bytes are the difference between fStride and fLiteStride; in a separated cell
        // the pair goes to the colour storage instead.
        if (colorsInVertex) {
            std::memcpy(p, &pair.fDiffuse, 4);
            std::memcpy(p + 4, &pair.fSpecular, 4);
            p += 8;
        } else {
            colors[i] = pair;
        }
        // Channels the source lacks are zero rather than read past its vertex.
        for (uint32_t u = 0; u < uvs; ++u, p += 12) {
            if (u < srcUVs)
                std::memcpy(p, srcUVW + 12 * u, 12);
            else
                std::memset(p, 0, 12);
        }
    }
    // The storage keeps its size here, so the device reference can stay and is only marked for a
    // refresh.
    if (fVertexBufferRefs[vbIndex])
        fVertexBufferRefs[vbIndex]->SetDirty(true);
}

void voGBufferGroup::DeleteIndicesFromStorage(uint32_t which, uint32_t start, uint32_t length) {
    if (which >= GetNumIndexBuffers())
        return;
    // Written as a subtraction to avoid overflow in start + length: with 100 indices, start 90 and
    // length 20, 20 exceeds the 10 that remain and nothing is removed. After a removal the later
    // indices move down by length, so starts held elsewhere beyond the range must be lowered too.
    const uint32_t count = fIdxBuffCounts[which];
    if (start > count || length > count - start)
        return;
    std::vector<uint16_t>& storage = fIdxBuffStorage[which];
    storage.erase(storage.begin() + start, storage.begin() + start + length);
    fIdxBuffCounts[which] = count - length;
    IReleaseRef(fIndexBufferRefs[which]);
}

// Removes count vertices from start, numbered through the cells in list order. Only buffers made
// wholly of interleaved cells are accepted. Index buffers are not adjusted, so renumbering is left
// to the caller.
bool voGBufferGroup::CutVertices(uint32_t vb, uint32_t start, uint32_t count) {
    if (vb >= GetNumVertexBuffers())
        return false;
    std::vector<voGBufferCell>& cells = fCells[vb];
    std::vector<uint8_t>& storage = fVertBuffStorage[vb];
    // Everything is checked before the first erase, so that a refusal leaves the buffer as it was.
    uint64_t total = 0;
    for (const voGBufferCell& c : cells) {
        if (!c.IsInterleaved() || c.fVtxStart == voGBufferCell::kInterleaved ||
            c.fVtxStart + uint64_t(c.fLength) * fStride > storage.size())
            return false;
        total += c.fLength;
    }
    if (uint64_t(start) + count > total)
        return false;
    if (count == 0)
        return true;

    // From the last cell back, so that each cut moves only data already
    // settled behind it.
    uint32_t cellFirst = static_cast<uint32_t>(total);
    for (size_t ci = cells.size(); ci-- > 0;) {
        voGBufferCell& c = cells[ci];
        // Gives the number of this cell's first vertex before any cut. With cells of 10 and 5,
        // start 8 and count 4, the second cell loses vertices 10 and 11 and the first loses 8 and
        // 9, leaving lengths 8 and 3. A cell that is emptied stays in the list with length 0, so
        // cell indices remain valid.
        cellFirst -= c.fLength;
        const uint32_t from = std::max(start, cellFirst);
        const uint32_t to = std::min(start + count, cellFirst + c.fLength);
        if (from >= to)
            continue;
        const size_t byteFrom = c.fVtxStart + size_t(from - cellFirst) * fStride;
        const size_t bytes = size_t(to - from) * fStride;
        storage.erase(storage.begin() + static_cast<std::ptrdiff_t>(byteFrom),
                      storage.begin() + static_cast<std::ptrdiff_t>(byteFrom + bytes));
        c.fLength -= to - from;
        // Compares byte starts instead of list positions, so cells lying further on in storage are
        // shifted whatever their order. At stride 32, cutting two vertices from the first cell
        // moves a cell at byte 320 to 256.
        for (voGBufferCell& later : cells) {
            if (later.fVtxStart > c.fVtxStart)
                later.fVtxStart -= static_cast<uint32_t>(bytes);
        }
        fVertBuffSizes[vb] -= static_cast<uint32_t>(bytes);
    }
    // The storage has shrunk, so the device reference is dropped, not just marked dirty.
    IReleaseRef(fVertexBufferRefs[vb]);
    return true;
}
