#include "voSurface/voShader.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <limits>

namespace {

// Infinities become the largest finite float of their sign; a NaN fails
// both comparisons and passes through unchanged.
float IClampFinite(float value) {
    constexpr float kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return kMax;
    if (value < -kMax)
        return -kMax;
    return value;
}

// Bytes of one constant register in the record.
constexpr uint32_t kConstBytes = 16;

} // namespace

voShader::~voShader() = default;

// ---- Constant registers ----

voShaderConst voShader::GetConst(size_t reg) const {
    return reg < fConsts.size() ? fConsts[reg] : voShaderConst();
}

void voShader::SetConst(size_t reg, const voShaderConst& value) {
    if (reg < fConsts.size())
        fConsts[reg] = value;
}

void voShader::CopyConsts(const voShader* src) {
    if (src && src != this)
        fConsts = src->fConsts;
}

void voShader::SetVector(size_t reg, float x, float y, float z, float w) {
    SetConst(reg,
             voShaderConst(IClampFinite(x), IClampFinite(y), IClampFinite(z), IClampFinite(w)));
}

void voShader::SetVectorW(size_t reg, const crScalarTriple& xyz, float w) {
    SetVector(reg, xyz.fX, xyz.fY, xyz.fZ, w);
}

crPoint4 voShader::GetVector(size_t reg) const {
    const voShaderConst c = GetConst(reg);
    return crPoint4(c.x(), c.y(), c.z(), c.w());
}

void voShader::SetFloat4(size_t reg, const float values[4]) {
    SetConst(reg, voShaderConst(values[0], values[1], values[2], values[3]));
}

void voShader::SetFloat(size_t reg, int component, float value) {
    if (reg < fConsts.size() && component >= 0 && component < 4)
        fConsts[reg][component] = value;
}

float voShader::GetFloat(size_t reg, int component) const {
    if (reg < fConsts.size() && component >= 0 && component < 4)
        return fConsts[reg][component];
    return 0.f;
}

void voShader::SetColor(size_t reg, const crColorRGBA& color) {
    SetConst(reg, voShaderConst(color.r, color.g, color.b, color.a));
}

crColorRGBA voShader::GetColor(size_t reg) const {
    const voShaderConst c = GetConst(reg);
    return crColorRGBA(c.r(), c.g(), c.b(), c.a());
}

// ---- Matrices ----

void voShader::ISetRows(size_t reg, const crMatrix44& mat, int rows) {
    for (int i = 0; i < rows; ++i) {
        const float* row = mat.fMap[i];
        SetConst(reg + static_cast<size_t>(i), voShaderConst(row[0], row[1], row[2], row[3]));
    }
}

crMatrix44& voShader::IGetRows(size_t reg, crMatrix44& mat, int rows) const {
    for (int i = 0; i < rows; ++i) {
        const voShaderConst c = GetConst(reg + static_cast<size_t>(i));
        std::copy(c.fArray, c.fArray + 4, mat.fMap[i]);
    }
    return mat;
}

void voShader::SetMatrix3(size_t reg, const crMatrix44& mat) {
    for (int i = 0; i < 3; ++i) {
        const float* row = mat.fMap[i];
        SetConst(reg + static_cast<size_t>(i), voShaderConst(row[0], row[1], row[2], 0.f));
    }
}

crMatrix44& voShader::GetMatrix3(size_t reg, crMatrix44& mat) const {
    for (int i = 0; i < 3; ++i) {
        const voShaderConst c = GetConst(reg + static_cast<size_t>(i));
        std::copy(c.fArray, c.fArray + 3, mat.fMap[i]);
    }
    return mat;
}

// ---- Pipeline constants ----

void voShader::SetPipeConst(size_t index, voPipeConst::Type type, uint16_t reg) {
    if (index < fPipeConsts.size()) {
        fPipeConsts[index].fType = type;
        fPipeConsts[index].fReg = reg;
    }
}

voPipeConst::Type voShader::GetPipeConstType(size_t index) const {
    return index < fPipeConsts.size() ? fPipeConsts[index].fType : voPipeConst::kMaxType;
}

uint16_t voShader::GetPipeConstReg(size_t index) const {
    return index < fPipeConsts.size() ? fPipeConsts[index].fReg : 0;
}

// ---- Program ----

void voShader::SetIsPixelShader(bool on) {
    if (on)
        fFlags |= kIsPixel;
    else
        fFlags &= ~kIsPixel;
}

// ---- Record ----

void voShader::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    fFlags = 0;
    fConsts.clear();
    fDecl = nullptr;
    fID = voShaderID::Unregistered;

    crCheckedReader in(stream);
    uint32_t count = 0;
    if (!in.LE32(&count)) {
        voStatusLog::RefuseRecord(ClassName(), "record ends before the constant count");
        return;
    }
    // Sized only once the registers are known to be in the record.
    if (!in.Fits(count, kConstBytes)) {
        voStatusLog::RefuseRecord(
            ClassName(),
            ST::format("{} constant registers exceed the {} bytes left", count, in.Left()));
        return;
    }
    std::vector<voShaderConst> consts(count);
    for (voShaderConst& c : consts) {
        for (float& f : c.fArray)
            in.Float(&f); // cannot fail: the count was checked against the bytes left
    }
    uint32_t id = 0;
    uint8_t input = 0, output = 0;
    if (!in.LE32(&id) || !in.Byte(&input) || !in.Byte(&output)) {
        voStatusLog::RefuseRecord(ClassName(), "record ends before the shader ID and formats");
        return;
    }
    fConsts = std::move(consts);
    // An ID outside the table, like one without a declaration, leaves the
    // shader without a program; the pipeline then skips it.
    SetDecl(id);
    fInput = input;
    fOutput = output;
}

void voShader::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fConsts.size()));
    for (const voShaderConst& c : fConsts) {
        for (float f : c.fArray)
            stream->WriteLEFloat(f);
    }
    // The ID read is written back even when the table had no program for
    // it, so a record read before the table is filled (or naming a program
    // unknown here) keeps its program; one never set is unregistered.
    stream->WriteLE32(fDecl ? static_cast<uint32_t>(fDecl->fID) : fID);
    stream->WriteByte(fInput);
    stream->WriteByte(fOutput);
}
