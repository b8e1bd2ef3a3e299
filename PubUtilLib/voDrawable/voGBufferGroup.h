// voGBufferGroup: the vertex and index storage of a drawable for one vertex
// format, and the small records that point into it.
//
// A group holds a list of vertex buffers and a list of index buffers; per
// vertex buffer, a list of cells says which runs of vertices belong
// together (a cell keeps its colours either inside the vertices or in the
// buffer's parallel colour storage). Spans point into a group by buffer,
// cell, offset and index range. The group owns its storage in system memory
// and hands it to the pipeline, which makes device buffers from it; the
// group holds one counted reference on each device buffer and releases or
// dirties it whenever the storage under it changes.
//
// Invariants: the per-vertex-buffer lists (sizes, storage, refresh marks,
// colour counts and storage, cells, device references) have one entry per
// vertex buffer, the per-index-buffer lists one per index buffer, and the
// cells of one vertex buffer never hold more than kMaxNumVertsPerBuffer
// vertices between them. Owned by its drawable; main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "voDrawable/voVertexFormat.h"

#include <cstdint>
#include <vector>

class crGDeviceRef;
class crStream;
class voGeometrySpan;
class voPipeline;

// A run of vertices in one vertex buffer.
struct voGBufferCell {
    static constexpr uint32_t kInterleaved = 0xFFFFFFFF; // fColorStart of an interleaved cell

    uint32_t fVtxStart = 0;              // byte offset of the first vertex in the vertex storage
    uint32_t fColorStart = kInterleaved; // first entry in the colour storage
    uint32_t fLength = 0;                // number of vertices

    bool IsInterleaved() const { return fColorStart == kInterleaved; }
};

// One entry of a vertex buffer's separate colour storage.
struct voGBufferColor {
    uint32_t fDiffuse = 0;
    uint32_t fSpecular = 0;
};

// The face sort entry of one triangle of an icicle. Record: the four 16-bit
// words, then the centre (three floats).
struct voGBufferTriangle {
    static constexpr uint32_t kRecordSize = 20;

    uint16_t fIndex1 = 0;
    uint16_t fIndex2 = 0;
    uint16_t fIndex3 = 0;
    uint16_t fSpanIndex = 0;
    crPoint3 fCenter; // the mean of the three vertex positions

    void Read(crStream* stream);
    void Write(crStream* stream) const;
};

class voGBufferGroup : public voVertexFormat {
public:
    enum : uint32_t {
        kMaxNumVertsPerBuffer = 32000,
        kMaxNumIndicesPerBuffer = 32000,
    };
    // The flags of ReserveVertStorage and StuffToVertStorage.
    enum : uint8_t {
        kReserveInterleaved = 0x1, // vertices with their colours inside
        kReserveVerts = 0x2,
        kReserveColors = 0x4,    // colours only, into the colour storage
        kReserveSeparated = 0x8, // vertices without colours, colours beside them
        kReserveIsolate = 0x10,  // always a new vertex buffer
    };

    voGBufferGroup(uint8_t format, bool vertsVolatile, bool idxVolatile, int LOD = 0);
    voGBufferGroup(const voGBufferGroup&) = delete;
    voGBufferGroup& operator=(const voGBufferGroup&) = delete;

    // Asks the pipeline to check the device copy of every vertex buffer, then
    // of every index buffer. The lighting flag is not used.
    virtual void ISendStorageToBuffers(voPipeline* pipe, bool adjustForNvidiaLighting);
    // Frees every storage and releases every device reference.
    virtual ~voGBufferGroup();

    // Stream record. Read refuses a record whose counts exceed the bytes
    // left or whose encoded vertices cannot be decoded (false, group left
    // empty, a line in the resources log). Write always encodes and sets
    // kEncoded in this group's format, except for a format with more UVW
    // channels than the vertex coder holds, which is written plain.
    virtual bool Read(crStream* stream);
    virtual void Write(crStream* stream);

    // Reserving and filling storage
    // Room for numVerts vertices in a vertex buffer (a new one with
    // kReserveIsolate or when none has room); false, nothing changed, for
    // kMaxNumVertsPerBuffer or more.
    bool ReserveVertStorage(uint32_t numVerts, uint32_t* vbIndex, uint32_t* cell, uint32_t* offset,
                            uint8_t flags);
    // Room for numIndices indices; dataPtr, when given, receives the first
    // new entry (valid until the buffer grows again).
    bool ReserveIndexStorage(uint32_t numIndices, uint32_t* ibIndex, uint32_t* ibStart,
                             uint16_t** dataPtr = nullptr);
    // Copies a geometry span's vertices into storage reserved before. Does
    // nothing when the buffer, cell or range does not lie inside storage.
    void StuffToVertStorage(const voGeometrySpan* srcSpan, uint32_t vbIndex, uint32_t cell,
                            uint32_t offset, uint8_t flags);
    // Removes length indices at start from an index buffer; a range outside
    // the buffer changes nothing.
    void DeleteIndicesFromStorage(uint32_t which, uint32_t start, uint32_t length);
    // Cuts count vertices at vertex position start (counted over the cells
    // in order) out of vertex buffer vb: the data behind them moves down,
    // the cells they lay in shrink and the later cells start earlier, and the
    // device copy is released. Indices are the caller's to renumber. False,
    // nothing changed, when the buffer has a colour-only or separated cell
    // (their colours lie elsewhere) or the range or a cell lies outside the
    // storage.
    bool CutVertices(uint32_t vb, uint32_t start, uint32_t count);

    // Format
    uint8_t GetVertexFormat() const { return fFormat; }
    uint8_t GetVertexSize() const { return fStride; }
    uint8_t GetVertexLiteStride() const { return fLiteStride; }
    uint8_t GetNumSkinWeights() const { return fNumSkinWeights; }
    uint8_t GetNumUVs() const { return fFormat & kUVCountMask; }
    bool AreVertsVolatile() const { return fVertsVolatile; }
    bool AreIdxVolatile() const { return fIdxVolatile; }
    int GetLOD() const { return fLOD; }

    // Vertex buffers
    uint32_t GetNumVertexBuffers() const { return static_cast<uint32_t>(fVertBuffStorage.size()); }
    uint32_t GetVertBufferSize(uint32_t i) const { return fVertBuffSizes[i]; }
    uint32_t GetVertBufferCount(uint32_t i) const;
    uint8_t* GetVertBufferData(uint32_t i) { return fVertBuffStorage[i].data(); }
    const uint8_t* GetVertBufferData(uint32_t i) const { return fVertBuffStorage[i].data(); }
    uint32_t GetColorBufferCount(uint32_t i) const { return fColorBuffCounts[i]; }
    voGBufferColor* GetColorBufferData(uint32_t i) {
        return fColorBuffStorage[i].empty() ? nullptr : fColorBuffStorage[i].data();
    }
    uint32_t GetNumCells(uint32_t vb) const { return static_cast<uint32_t>(fCells[vb].size()); }
    const voGBufferCell& GetCell(uint32_t vb, uint32_t cell) const { return fCells[vb][cell]; }
    crGDeviceRef* GetVertexBufferRef(uint32_t i) const { return fVertexBufferRefs[i]; }
    // Takes a reference on ref and releases the one held before.
    void SetVertexBufferRef(uint32_t i, crGDeviceRef* ref);
    uint32_t GetVertBufferStart(uint32_t i) const { return fVertBuffStarts[i]; }
    int GetVertBufferEnd(uint32_t i) const { return fVertBuffEnds[i]; }
    void SetVertBufferStart(uint32_t i, uint32_t start) { fVertBuffStarts[i] = start; }
    void SetVertBufferEnd(uint32_t i, int end) { fVertBuffEnds[i] = end; }

    // Index buffers
    uint32_t GetNumIndexBuffers() const { return static_cast<uint32_t>(fIdxBuffStorage.size()); }
    uint32_t GetIndexBufferCount(uint32_t i) const { return fIdxBuffCounts[i]; }
    uint16_t* GetIndexBufferData(uint32_t i) { return fIdxBuffStorage[i].data(); }
    const uint16_t* GetIndexBufferData(uint32_t i) const { return fIdxBuffStorage[i].data(); }
    crGDeviceRef* GetIndexBufferRef(uint32_t i) const { return fIndexBufferRefs[i]; }
    void SetIndexBufferRef(uint32_t i, crGDeviceRef* ref);
    uint32_t GetIndexBufferStart(uint32_t i) const { return fIdxBuffStarts[i]; }
    void SetIndexBufferStart(uint32_t i, uint32_t start) { fIdxBuffStarts[i] = start; }
    void SetIndexBufferEnd(uint32_t i, int end) { fIdxBuffEnds[i] = end; }

    // The stride, lite stride and weight count of a format (the lite stride
    // leaves out the two colours, which separated storage keeps beside).
    static uint32_t CalcStride(uint8_t format);
    static uint32_t CalcLiteStride(uint8_t format);

private:
    void ICalcVertexSize();
    void IClear();           // frees all storage and references
    void IAddVertexBuffer(); // appends an empty vertex buffer to every per-buffer list
    bool IReadVertexBuffer(crStream* stream); // the last buffer added
    void IReleaseRef(crGDeviceRef*& ref);

    uint8_t fFormat;
    uint8_t fStride = 0;
    uint8_t fLiteStride = 0;
    uint8_t fNumSkinWeights = 0;
    uint32_t fNumVerts = 0;
    uint32_t fNumIndices = 0;
    bool fVertsVolatile;
    bool fIdxVolatile;
    int fLOD;

    std::vector<crGDeviceRef*> fVertexBufferRefs; // one reference held on each, or none
    std::vector<crGDeviceRef*> fIndexBufferRefs;

    std::vector<uint32_t> fVertBuffSizes;   // bytes of vertex storage
    std::vector<uint32_t> fIdxBuffCounts;   // indices
    std::vector<uint32_t> fColorBuffCounts; // colour entries
    std::vector<std::vector<uint8_t>> fVertBuffStorage;
    std::vector<std::vector<uint16_t>> fIdxBuffStorage;
    std::vector<std::vector<voGBufferColor>> fColorBuffStorage; // empty for none

    // The range of each buffer to refresh on the device; a new buffer has
    // start 0 and end -1.
    std::vector<uint32_t> fVertBuffStarts;
    std::vector<int> fVertBuffEnds;
    std::vector<uint32_t> fIdxBuffStarts;
    std::vector<int> fIdxBuffEnds;

    std::vector<std::vector<voGBufferCell>> fCells; // per vertex buffer
};
