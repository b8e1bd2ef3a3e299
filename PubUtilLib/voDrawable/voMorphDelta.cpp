/*
 * Reads, writes and applies weighted vertex offsets, nested as set, layer, target and span. The
 * outermost Read makes one checked reader and passes it down through the ReadChecked methods,
 * which stop at the first failure and leave partial data; that Read then logs the refusal and
 * empties its object. Apply runs the other way, from a layer through its targets to the channels
 * of each open span, and adds to whatever the vertices hold, so the caller must restore them
 * beforehand.
 */
#include "voDrawable/voMorphDelta.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voDrawable/voAccessSpan.h"
#include "voStatusLog/voStatusLog.h"

#include <cstring>

namespace {

// Two 16-bit words and six floats: 4 + 24 = 28 bytes.
constexpr uint32_t kVertDeltaBytes = 28;
constexpr uint32_t kUVWBytes = 12;
// The smallest record each element can have, used to refuse a count before memory is sized by it.
// With 4000 bytes left, 1000 deltas are refused because they need at least 8000.
constexpr uint32_t kMinDeltaBytes = 8; // weight and an empty span count
constexpr uint32_t kMinSpanBytes = 8;  // the two counts of an empty span
constexpr uint32_t kMinArrayBytes = 4; // an empty delta count
// Weights this small are not worth touching the vertices for.
constexpr float kMinWeight = 0.01f;

// Goes through a local array with memcpy because the vertex block is plain bytes and need not be
// aligned for floats. An x of 2 with offset 4 and weight 0.5 becomes 4.
void AddScaled(uint8_t* at, const crScalarTriple& off, float weight) {
    float v[3];
    std::memcpy(v, at, sizeof(v));
    v[0] = v[0] + weight * off.fX;
    v[1] = v[1] + weight * off.fY;
    v[2] = v[2] + weight * off.fZ;
    std::memcpy(at, v, sizeof(v));
}

bool ReadTriple(crCheckedReader& in, crScalarTriple* t) {
    return in.Float(&t->fX) && in.Float(&t->fY) && in.Float(&t->fZ);
}

void WriteTriple(crStream* s, const crScalarTriple& t) {
    s->WriteLEFloat(t.fX);
    s->WriteLEFloat(t.fY);
    s->WriteLEFloat(t.fZ);
}

} // namespace

// ---- voMorphDelta ----

void voMorphDelta::SetNumSpans(uint32_t n) {
    // Clearing first matters: resize alone would keep the old spans' offsets.
    fSpans.clear();
    fSpans.resize(n);
}

void voMorphDelta::AllocDeltas(uint32_t iSpan, uint32_t nDel, uint16_t nUVW) {
    voMorphSpan& span = fSpans[iSpan];
    span.fDeltas.resize(nDel);
    span.fNumUVWChans = nUVW;
    span.fUVWs.clear();
    span.fUVWs.shrink_to_fit();
    // Three deltas with two channels make six entries, of which entries 2 and 3 belong to delta 1.
    // The cast keeps the product from being formed in a narrower type.
    span.fUVWs.resize(static_cast<size_t>(nDel) * nUVW);
}

void voMorphDelta::Apply(std::vector<voAccessSpan>& spans, float weight) const {
    if (weight == -1.f)
        weight = fWeight;
    // Tested after the substitution above, so the delta's own weight is held to the same limit.
    // Negative weights other than -1 end here too.
    if (weight <= kMinWeight)
        return;

    const size_t nSpans = fSpans.size() < spans.size() ? fSpans.size() : spans.size();
    for (size_t i = 0; i < nSpans; ++i) {
        const voMorphSpan& mspan = fSpans[i];
        voAccessVtxSpan& acc = spans[i].AccessVtx();
        // Offsets are added only to channels that exist, so a missing one stays null and the tests
        // in the loop still recognise it.
        uint8_t* pos = acc.fChannels[voAccessVtxSpan::kPosition];
        uint8_t* norm = acc.fChannels[voAccessVtxSpan::kNormal];
        uint8_t* uvw = acc.fChannels[voAccessVtxSpan::kUVW];
        if (pos)
            pos += acc.fOffsets[voAccessVtxSpan::kPosition];
        if (norm)
            norm += acc.fOffsets[voAccessVtxSpan::kNormal];
        if (uvw)
            uvw += acc.fOffsets[voAccessVtxSpan::kUVW];
        const int32_t posStride = acc.fStrides[voAccessVtxSpan::kPosition];
        const int32_t normStride = acc.fStrides[voAccessVtxSpan::kNormal];
        const int32_t uvwStride = acc.fStrides[voAccessVtxSpan::kUVW];
        const uint16_t nChans = mspan.fNumUVWChans;
        // Channels the span does not have are skipped; the cursor still
        // walks past their offsets.
        const uint16_t nUsable = nChans < acc.fNumUVWsPerVert ? nChans : acc.fNumUVWsPerVert;

        // Walks the flat offset array one delta at a time; with three channels, delta 2 starts at
        // entry 6. It moves on before the range test, so a skipped vertex does not shift the
        // offsets of those after it.
        const crPoint3* cursor = mspan.fUVWs.data();
        for (const voVertDelta& d : mspan.fDeltas) {
            const crPoint3* own = cursor;
            cursor += nChans;
            // A vertex beyond the span would be written outside its storage.
            if (d.fIdx >= acc.fNumVerts)
                continue;
            if (pos)
                AddScaled(pos + static_cast<int32_t>(d.fIdx) * posStride, d.fPos, weight);
            if (norm)
                AddScaled(norm + static_cast<int32_t>(d.fIdx) * normStride, d.fNorm, weight);
            if (uvw && own) {
                uint8_t* base = uvw + static_cast<int32_t>(d.fIdx) * uvwStride;
                // Channels of a vertex lie 12 bytes apart, so channel 2 starts 24 bytes past the
                // first.
                for (uint16_t c = 0; c < nUsable; ++c)
                    AddScaled(base + kUVWBytes * c, own[c], weight);
            }
        }
    }
}

bool voMorphDelta::ReadChecked(crCheckedReader& in) {
    uint32_t nSpans = 0;
    if (!in.Float(&fWeight) || !in.LE32(&nSpans) || !in.Fits(nSpans, kMinSpanBytes))
        return false;
    SetNumSpans(nSpans);
    for (uint32_t i = 0; i < nSpans; ++i) {
        uint32_t nDel = 0, nUVW = 0;
        // The channel count is kept in 16 bits; a larger one is refused here rather than cut down
        // by the cast below.
        if (!in.LE32(&nDel) || !in.LE32(&nUVW) || nUVW > 0xFFFF)
            return false;
        if (!in.Fits(nDel, kVertDeltaBytes))
            return false;
        if (nDel > 0 && nUVW > 0 && !in.Fits(uint64_t(nDel) * nUVW, kUVWBytes))
            return false;
        // Both arrays together must fit too, not only each one.
        if (uint64_t(nDel) * kVertDeltaBytes + (nDel ? uint64_t(nDel) * nUVW * kUVWBytes : 0) >
            in.Left())
            return false;
        // Ten deltas with two channels need 280 + 240 = 520 bytes. With 300 left each array passes
        // its own test, and the sum is what refuses them. An empty span also passes through here,
        // so its channel count survives to be written again.
        AllocDeltas(i, nDel, static_cast<uint16_t>(nUVW));
        voMorphSpan& span = fSpans[i];
        if (nDel == 0)
            continue;
        for (voVertDelta& d : span.fDeltas) {
            if (!in.LE16(&d.fIdx) || !in.LE16(&d.fPadding) || !ReadTriple(in, &d.fPos) ||
                !ReadTriple(in, &d.fNorm))
                return false;
        }
        for (crPoint3& p : span.fUVWs)
            if (!ReadTriple(in, &p))
                return false;
    }
    return true;
}

void voMorphDelta::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crCheckedReader in(stream);
    if (!ReadChecked(in)) {
        voStatusLog::RefuseRecord("voMorphDelta", "record cut short or counts too large");
        fSpans.clear();
        // With no spans and a weight of 0, a refused target has nothing left to apply.
        fWeight = 0.f;
    }
}

void voMorphDelta::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    stream->WriteLEFloat(fWeight);
    stream->WriteLE32(static_cast<uint32_t>(fSpans.size()));
    for (const voMorphSpan& span : fSpans) {
        stream->WriteLE32(static_cast<uint32_t>(span.fDeltas.size()));
        stream->WriteLE32(span.fNumUVWChans);
        // An empty span is just its two counts, which is the size kMinSpanBytes assumes when
        // reading.
        if (span.fDeltas.empty())
            continue;
        for (const voVertDelta& d : span.fDeltas) {
            stream->WriteLE16(d.fIdx);
            stream->WriteLE16(d.fPadding);
            WriteTriple(stream, d.fPos);
            WriteTriple(stream, d.fNorm);
        }
        for (const crPoint3& p : span.fUVWs)
            WriteTriple(stream, p);
    }
}

// ---- voMorphArray ----

void voMorphArray::Apply(std::vector<voAccessSpan>& spans,
                         const std::vector<float>* weights) const {
    for (size_t k = 0; k < fDeltas.size(); ++k) {
        // A list shorter than the layer is allowed: with two weights for three deltas, the third
        // uses its own. An entry of exactly -1 has the same effect.
        const float w = weights && k < weights->size() ? (*weights)[k] : -1.f;
        fDeltas[k].Apply(spans, w);
    }
}

bool voMorphArray::ReadChecked(crCheckedReader& in) {
    uint32_t n = 0;
    if (!in.LE32(&n) || !in.Fits(n, kMinDeltaBytes))
        return false;
    fDeltas.resize(n);
    // The reader is shared, so each delta starts where the last one ended and nothing after a
    // damaged one can be located.
    for (voMorphDelta& d : fDeltas)
        if (!d.ReadChecked(in))
            return false;
    return true;
}

void voMorphArray::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crCheckedReader in(stream);
    if (!ReadChecked(in)) {
        voStatusLog::RefuseRecord("voMorphArray", "record cut short or counts too large");
        fDeltas.clear();
    }
}

void voMorphArray::Write(crStream* stream, crResMgr* mgr) {
    stream->WriteLE32(static_cast<uint32_t>(fDeltas.size()));
    for (voMorphDelta& d : fDeltas)
        d.Write(stream, mgr);
}

// ---- voMorphDataSet ----

void voMorphDataSet::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    crCheckedReader in(stream);
    uint32_t n = 0;
    bool ok = in.LE32(&n) && in.Fits(n, kMinArrayBytes);
    if (ok) {
        fMorphs.resize(n);
        // The assignment in the condition carries a failure out of the loop, so one damaged layer
        // drops the whole set, including layers already read.
        for (voMorphArray& layer : fMorphs)
            if (!(ok = layer.ReadChecked(in)))
                break;
    }
    if (!ok) {
        voStatusLog::RefuseRecord("voMorphDataSet", "record cut short or counts too large");
        fMorphs.clear();
    }
}

void voMorphDataSet::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fMorphs.size()));
    // Layers follow each other without markers or lengths; reading depends on this order and on
    // the counts inside them.
    for (voMorphArray& layer : fMorphs)
        layer.Write(stream, mgr);
}
