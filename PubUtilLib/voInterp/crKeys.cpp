#include "voInterp/crKeys.h"

#include "CoreLib/crStream.h"

#include <algorithm>
#include <cmath>

namespace {

void ReadScaleValue(crStream* stream, crScaleValue& value) {
    value.fS.Read(stream);
    value.fQ.Read(stream);
}

void WriteScaleValue(crStream* stream, const crScaleValue& value) {
    value.fS.Write(stream);
    value.fQ.Write(stream);
}

bool Near(const crScalarTriple& a, const crScalarTriple& b) {
    return std::fabs(a.fX - b.fX) < 0.01f && std::fabs(a.fY - b.fY) < 0.01f &&
           std::fabs(a.fZ - b.fZ) < 0.01f;
}

// The component of q with the largest magnitude, as a crCompQuatNuke value,
// and the quaternion's components in x, y, z, w order with that one made
// non-negative (q and -q are the same rotation).
uint32_t PrepareForCompression(const crQuat& in, float comps[4]) {
    crQuat q = in;
    q.Normalize();
    comps[0] = q.fX;
    comps[1] = q.fY;
    comps[2] = q.fZ;
    comps[3] = q.fW;
    uint32_t nuke = 0;
    for (uint32_t i = 1; i < 4; ++i) {
        if (std::fabs(comps[i]) > std::fabs(comps[nuke]))
            nuke = i;
    }
    if (comps[nuke] < 0.f) {
        for (int i = 0; i < 4; ++i)
            comps[i] = -comps[i];
    }
    return nuke;
}

uint32_t Quantise(float value, float oneOverRootTwo, float scale, uint32_t maxField) {
    const double field = std::round((double(value) + oneOverRootTwo) * scale);
    return static_cast<uint32_t>(std::clamp(field, 0.0, double(maxField)));
}

// Rebuilds the quaternion from the three kept components; the dropped one is
// the non-negative root that makes a unit quaternion (0 when rounding makes
// the kept ones slightly too long).
crQuat Rebuild(uint32_t nuke, const float kept[3]) {
    const float rest = 1.f - kept[0] * kept[0] - kept[1] * kept[1] - kept[2] * kept[2];
    const float dropped = rest > 0.f ? std::sqrt(rest) : 0.f;
    float comps[4];
    int k = 0;
    for (uint32_t i = 0; i < 4; ++i)
        comps[i] = i == nuke ? dropped : kept[k++];
    return crQuat(comps[0], comps[1], comps[2], comps[3]);
}

} // namespace

bool crMatrix33::operator==(const crMatrix33& o) const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (fMap[r][c] != o.fMap[r][c])
                return false;
        }
    }
    return true;
}

// --- points ---

void crPoint3Key::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fValue.Read(stream);
}

void crPoint3Key::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    fValue.Write(stream);
}

bool crPoint3Key::CompareValue(const crPoint3Key& o) const {
    return Near(fValue, o.fValue);
}

void crBezPoint3Key::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fInTan.Read(stream);
    fOutTan.Read(stream);
    fValue.Read(stream);
}

void crBezPoint3Key::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    fInTan.Write(stream);
    fOutTan.Write(stream);
    fValue.Write(stream);
}

bool crBezPoint3Key::CompareValue(const crBezPoint3Key& o) const {
    return Near(fValue, o.fValue);
}

// --- scalars ---

void crScalarKey::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fValue = stream->ReadLEFloat();
}

void crScalarKey::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    stream->WriteLEFloat(fValue);
}

void crBezScalarKey::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fInTan = stream->ReadLEFloat();
    fOutTan = stream->ReadLEFloat();
    fValue = stream->ReadLEFloat();
}

void crBezScalarKey::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    stream->WriteLEFloat(fInTan);
    stream->WriteLEFloat(fOutTan);
    stream->WriteLEFloat(fValue);
}

// --- scales ---

void crScaleKey::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    ReadScaleValue(stream, fValue);
}

void crScaleKey::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    WriteScaleValue(stream, fValue);
}

void crBezScaleKey::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fInTan.Read(stream);
    fOutTan.Read(stream);
    ReadScaleValue(stream, fValue);
}

void crBezScaleKey::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    fInTan.Write(stream);
    fOutTan.Write(stream);
    WriteScaleValue(stream, fValue);
}

// --- rotations ---

void crQuatKey::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fValue.Read(stream);
}

void crQuatKey::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    fValue.Write(stream);
}

void crCompressedQuatKey32::SetQuat(const crQuat& q) {
    float comps[4];
    const uint32_t nuke = PrepareForCompression(q, comps);
    uint32_t fields[3];
    int k = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i != nuke)
            fields[k++] = Quantise(comps[i], kOneOverRootTwo, k10BitScaleRange, 0x3FF);
    }
    fData = (nuke << 30) | (fields[0] << 20) | (fields[1] << 10) | fields[2];
}

crQuat crCompressedQuatKey32::GetQuat() const {
    const uint32_t nuke = fData >> 30;
    const float kept[3] = {
        float((fData >> 20) & 0x3FF) / k10BitScaleRange - kOneOverRootTwo,
        float((fData >> 10) & 0x3FF) / k10BitScaleRange - kOneOverRootTwo,
        float(fData & 0x3FF) / k10BitScaleRange - kOneOverRootTwo,
    };
    return Rebuild(nuke, kept);
}

void crCompressedQuatKey32::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fData = stream->ReadLE32();
}

void crCompressedQuatKey32::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    stream->WriteLE32(fData);
}

void crCompressedQuatKey64::SetQuat(const crQuat& q) {
    float comps[4];
    const uint32_t nuke = PrepareForCompression(q, comps);
    float kept[3];
    int k = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i != nuke)
            kept[k++] = comps[i];
    }
    const uint32_t a = Quantise(kept[0], kOneOverRootTwo, k20BitScaleRange, 0xFFFFF);
    const uint32_t b = Quantise(kept[1], kOneOverRootTwo, k21BitScaleRange, 0x1FFFFF);
    const uint32_t c = Quantise(kept[2], kOneOverRootTwo, k21BitScaleRange, 0x1FFFFF);
    // The second field straddles the two words: its top 10 bits end word 0,
    // its low 11 bits begin word 1.
    fData[0] = (nuke << 30) | (a << 10) | (b >> 11);
    fData[1] = ((b & 0x7FF) << 21) | c;
}

crQuat crCompressedQuatKey64::GetQuat() const {
    const uint32_t nuke = fData[0] >> 30;
    const uint32_t a = (fData[0] >> 10) & 0xFFFFF;
    const uint32_t b = ((fData[0] & 0x3FF) << 11) | (fData[1] >> 21);
    const uint32_t c = fData[1] & 0x1FFFFF;
    const float kept[3] = {
        float(a) / k20BitScaleRange - kOneOverRootTwo,
        float(b) / k21BitScaleRange - kOneOverRootTwo,
        float(c) / k21BitScaleRange - kOneOverRootTwo,
    };
    return Rebuild(nuke, kept);
}

void crCompressedQuatKey64::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fData[0] = stream->ReadLE32();
    fData[1] = stream->ReadLE32();
}

void crCompressedQuatKey64::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    stream->WriteLE32(fData[0]);
    stream->WriteLE32(fData[1]);
}

// --- transforms ---

void crG3DSMaxKeyFrame::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fParts.Read(stream);
}

void crG3DSMaxKeyFrame::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    fParts.Write(stream);
}

bool crG3DSMaxKeyFrame::CompareValue(const crG3DSMaxKeyFrame& o) const {
    return fParts.fT == o.fParts.fT && fParts.fQ == o.fParts.fQ && fParts.fU == o.fParts.fU &&
           fParts.fK == o.fParts.fK && fParts.fF == o.fParts.fF;
}

void crMatrix33Key::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            fValue.fMap[r][c] = stream->ReadLEFloat();
    }
}

void crMatrix33Key::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            stream->WriteLEFloat(fValue.fMap[r][c]);
    }
}

void crMatrix44Key::Read(crStream* stream) {
    fFrame = stream->ReadLE16();
    fValue.Read(stream);
}

void crMatrix44Key::Write(crStream* stream) const {
    stream->WriteLE16(fFrame);
    fValue.Write(stream);
}

bool crMatrix44Key::CompareValue(const crMatrix44Key& o) const {
    if ((fValue.fFlags & crMatrix44::kIsIdent) && (o.fValue.fFlags & crMatrix44::kIsIdent))
        return true;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (fValue.fMap[r][c] != o.fValue.fMap[r][c])
                return false;
        }
    }
    return true;
}
