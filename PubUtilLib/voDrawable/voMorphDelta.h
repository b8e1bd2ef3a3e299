// Morph targets stored as per-vertex offsets.
//
// A voMorphDelta is one target: for each span it is applied to, a list of
// vertex offsets (position, normal and optional texture coordinates). A
// voMorphArray is one layer, an ordered list of targets; a voMorphDataSet is
// the keyed holder of the layers of a shared mesh, owned by the resource
// manager. Targets are applied to vertex data opened through
// voAccessGeometry; normals are left for the caller to renormalise once after
// every target has been added.
//
// Records come from pages, so every count is checked against the bytes left
// before anything is sized by it; a refused record leaves the object empty.
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voCreatable.h"

#include <cstdint>
#include <vector>

class crCheckedReader;
class crStream;
class crResMgr;
class voAccessSpan;

// One moved vertex: 28 bytes in a record.
struct voVertDelta {
    uint16_t fIdx = 0;     // vertex index within the span
    uint16_t fPadding = 0; // carries no meaning; written back as read
    crVector3 fPos;
    crVector3 fNorm;
};

class voMorphSpan {
public:
    voMorphSpan() = default;
    virtual ~voMorphSpan() = default;

    std::vector<voVertDelta> fDeltas;
    uint16_t fNumUVWChans = 0;
    // fDeltas.size() x fNumUVWChans offsets, all channels of delta 0 first;
    // empty when the product is 0.
    std::vector<crPoint3> fUVWs;
};

class voMorphDelta : public voCreatable {
    VO_CREATABLE(voMorphDelta, voCreatable)

public:
    voMorphDelta() = default;

    float GetWeight() const { return fWeight; }
    void SetWeight(float weight) { fWeight = weight; }

    uint32_t GetNumSpans() const { return static_cast<uint32_t>(fSpans.size()); }
    // Discards every span, then makes n empty ones.
    void SetNumSpans(uint32_t n);
    // Resizes span iSpan's deltas to nDel (new ones zero) and replaces its
    // texture-coordinate offsets by nDel x nUVW zeros.
    void AllocDeltas(uint32_t iSpan, uint32_t nDel, uint16_t nUVW);

    voMorphSpan& GetSpan(uint32_t i) { return fSpans[i]; }
    const voMorphSpan& GetSpan(uint32_t i) const { return fSpans[i]; }

    // Adds the weighted offsets to the open spans; span i of the delta goes
    // to spans[i]. A weight of exactly -1 means the delta's own weight; a
    // weight of at most 0.01 changes nothing.
    void Apply(std::vector<voAccessSpan>& spans, float weight = -1.f) const;

    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The checked body of Read; false (object left partly read) when the
    // record does not fit in the stream.
    bool ReadChecked(crCheckedReader& in);

private:
    std::vector<voMorphSpan> fSpans;
    float fWeight = 0.f;
};

class voMorphArray {
public:
    voMorphArray() = default;
    virtual ~voMorphArray() = default;

    // Applies each delta in order, delta k with weights[k] when a weight list
    // is given and with its own weight otherwise.
    void Apply(std::vector<voAccessSpan>& spans, const std::vector<float>* weights = nullptr) const;

    void Read(crStream* stream, crResMgr* mgr);
    void Write(crStream* stream, crResMgr* mgr);
    bool ReadChecked(crCheckedReader& in);

    uint32_t GetNumDeltas() const { return static_cast<uint32_t>(fDeltas.size()); }
    float GetWeight(uint32_t k) const { return fDeltas[k].GetWeight(); }
    void SetWeight(uint32_t k, float w) { fDeltas[k].SetWeight(w); }
    void AddDelta(const voMorphDelta& delta) { fDeltas.push_back(delta); }
    void Reset() { fDeltas.clear(); }

    std::vector<voMorphDelta> fDeltas;
};

class voMorphDataSet : public crKeyedObject {
    VO_CREATABLE(voMorphDataSet, crKeyedObject)

public:
    voMorphDataSet() = default;

    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    std::vector<voMorphArray> fMorphs; // the layers
};
