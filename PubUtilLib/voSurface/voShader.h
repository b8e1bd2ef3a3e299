// voShader: one programmable shader of a material layer.
//
// A shader names one built-in program of voShaderTable by its declaration
// and carries the values that program reads: constant registers of four
// floats each, set by the shader's owner (a wave set, a grass modifier), and
// pipeline constants, registers the pipeline fills per draw (transforms,
// lights, fog). The owner sizes both lists before setting entries; setters
// and getters of a register or entry outside the list do nothing or give
// zeros. A shader lives as long as its key and owns the pipeline's device
// object for its program (fDeviceRef), which goes with it.
//
// Main thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crRefCnt.h"
#include "crGDeviceRef.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voSurface/voShaderTable.h"

#include <cstdint>
#include <vector>

// One constant register: four floats, read as x, y, z, w or r, g, b, a.
struct voShaderConst {
    float fArray[4] = {0.f, 0.f, 0.f, 0.f};

    voShaderConst() = default;
    voShaderConst(float x, float y, float z, float w) : fArray{x, y, z, w} {}

    float x() const { return fArray[0]; }
    float y() const { return fArray[1]; }
    float z() const { return fArray[2]; }
    float w() const { return fArray[3]; }
    float r() const { return fArray[0]; }
    float g() const { return fArray[1]; }
    float b() const { return fArray[2]; }
    float a() const { return fArray[3]; }
    float operator[](int i) const { return fArray[i]; }
    float& operator[](int i) { return fArray[i]; }

    bool operator==(const voShaderConst&) const = default;
};

// A register range that the pipeline fills per draw with a value of type
// fType, starting at register fReg.
struct voPipeConst {
    enum Type : uint32_t {
        kLocalToNDC = 0,
        kCameraToNDC = 1,
        kWorldToNDC = 2,
        kLocalToWorld = 3,
        kWorldToLocal = 4,
        kWorldToCamera = 5,
        kCameraToWorld = 6,
        kLocalToCamera = 7,
        kCameraToLocal = 8,
        kCamPosWorld = 9,
        kCamPosLocal = 10,
        kObjPosWorld = 11,
        kTex3x4_0 = 12,
        kTex3x4_1 = 13,
        kTex3x4_2 = 14,
        kTex3x4_3 = 15,
        kTex3x4_4 = 16,
        kTex3x4_5 = 17,
        kTex3x4_6 = 18,
        kTex3x4_7 = 19,
        kTex2x4_0 = 20,
        kTex2x4_1 = 21,
        kTex2x4_2 = 22,
        kTex2x4_3 = 23,
        kTex2x4_4 = 24,
        kTex2x4_5 = 25,
        kTex2x4_6 = 26,
        kTex2x4_7 = 27,
        kTex1x4_0 = 28,
        kTex1x4_1 = 29,
        kTex1x4_2 = 30,
        kTex1x4_3 = 31,
        kTex1x4_4 = 32,
        kTex1x4_5 = 33,
        kTex1x4_6 = 34,
        kTex1x4_7 = 35,
        kDirLight1 = 36,
        kDirLight2 = 37,
        kDirLight3 = 38,
        kDirLight4 = 39,
        kPointLight1 = 40,
        kPointLight2 = 41,
        kPointLight3 = 42,
        kPointLight4 = 43,
        kLayAmbient = 44,
        kLayRuntime = 45,
        kLaySpecular = 46,
        kFogSet = 47,
        kColorFilter = 48,
        kMaxType = 49
    };

    Type fType = kLocalToNDC;
    uint16_t fReg = 0;

    bool operator==(const voPipeConst&) const = default;
};

class voShader : public crKeyedObject {
    VO_CREATABLE(voShader, crKeyedObject)
public:
    enum : uint32_t {
        kValidated = 0x1,
        kInvalid = 0x2,
        kIsPixel = 0x4, // a pixel shader; clear: a vertex shader
        kShaderNotFound = 0x8,
        kShaderError = 0x10,
        kShaderUnsupported = 0x20
    };

    voShader() = default;
    ~voShader() override;

    // Constant registers
    void SetNumConsts(size_t count) { fConsts.resize(count); }
    size_t GetNumConsts() const { return fConsts.size(); }
    voShaderConst GetConst(size_t reg) const;
    void SetConst(size_t reg, const voShaderConst& value);
    void CopyConsts(const voShader* src);

    // One register as four floats. Infinities are stored as the largest
    // finite float of their sign, so that a program never multiplies by
    // them; a NaN is stored as it is.
    void SetVector(size_t reg, float x, float y, float z, float w);
    void SetVector(size_t reg, const crScalarTriple& xyz) { SetVectorW(reg, xyz, 1.f); }
    void SetVectorW(size_t reg, const crScalarTriple& xyz, float w);
    crPoint4 GetVector(size_t reg) const;
    void SetFloat4(size_t reg, const float values[4]);
    void SetFloat(size_t reg, int component, float value);
    float GetFloat(size_t reg, int component) const;
    void SetColor(size_t reg, const crColorRGBA& color);
    crColorRGBA GetColor(size_t reg) const;

    // Matrices over consecutive registers, one row of fMap a register:
    // SetMatrix44 fills four registers from reg on, SetMatrix34 three,
    // SetMatrix24 two; SetMatrix3 fills three with the upper-left 3x3 and
    // w = 0. SetMatrix is SetMatrix44. A getter leaves the rows it does not
    // read as they were in the matrix given.
    void SetMatrix(size_t reg, const crMatrix44& mat) { SetMatrix44(reg, mat); }
    void SetMatrix3(size_t reg, const crMatrix44& mat);
    void SetMatrix24(size_t reg, const crMatrix44& mat) { ISetRows(reg, mat, 2); }
    void SetMatrix34(size_t reg, const crMatrix44& mat) { ISetRows(reg, mat, 3); }
    void SetMatrix44(size_t reg, const crMatrix44& mat) { ISetRows(reg, mat, 4); }
    crMatrix44& GetMatrix(size_t reg, crMatrix44& mat) const { return GetMatrix44(reg, mat); }
    crMatrix44& GetMatrix3(size_t reg, crMatrix44& mat) const;
    crMatrix44& GetMatrix24(size_t reg, crMatrix44& mat) const { return IGetRows(reg, mat, 2); }
    crMatrix44& GetMatrix34(size_t reg, crMatrix44& mat) const { return IGetRows(reg, mat, 3); }
    crMatrix44& GetMatrix44(size_t reg, crMatrix44& mat) const { return IGetRows(reg, mat, 4); }

    // Pipeline constants
    void SetNumPipeConsts(size_t count) { fPipeConsts.resize(count); }
    size_t GetNumPipeConsts() const { return fPipeConsts.size(); }
    void SetPipeConst(size_t index, voPipeConst::Type type, uint16_t reg);
    voPipeConst::Type GetPipeConstType(size_t index) const;
    uint16_t GetPipeConstReg(size_t index) const;

    // Program
    void SetDecl(const voShaderDecl* decl) {
        fDecl = decl;
        fID = decl ? static_cast<uint32_t>(decl->fID) : uint32_t(voShaderID::Unregistered);
    }
    // The table's declaration of the ID; none when it has none (the ID is
    // still the one the record keeps).
    void SetDecl(uint32_t id) {
        fDecl = voShaderTable::Decl(id);
        fID = id;
    }
    const voShaderDecl* GetDecl() const { return fDecl; }
    void SetIsPixelShader(bool on);
    bool IsPixelShader() const { return (fFlags & kIsPixel) != 0; }
    bool IsVertexShader() const { return !IsPixelShader(); }
    void SetInputFormat(uint8_t format) { fInput = format; }
    uint8_t GetInputFormat() const { return fInput; }
    void SetOutputFormat(uint8_t format) { fOutput = format; }
    uint8_t GetOutputFormat() const { return fOutput; }

    // State
    uint32_t GetFlags() const { return fFlags; }
    bool IsValid() const { return (fFlags & kInvalid) == 0; }
    void Invalidate() { fFlags |= kInvalid; }
    crGDeviceRef* GetDeviceRef() const { return fDeviceRef.Get(); }
    // Takes a reference on the new object and lets the old one go.
    void SetDeviceRef(crGDeviceRef* ref) { fDeviceRef = ref; }

    // Record: the key, u32 constant count, the constants (four floats
    // each), u32 shader ID, u8 input format, u8 output format. Flags, pipeline
    // constants and the device object are not streamed.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void ISetRows(size_t reg, const crMatrix44& mat, int rows);
    crMatrix44& IGetRows(size_t reg, crMatrix44& mat, int rows) const;

    uint32_t fFlags = 0;
    std::vector<voShaderConst> fConsts;  // by register number
    crRef<crGDeviceRef> fDeviceRef;      // the pipeline's program object, or none
    const voShaderDecl* fDecl = nullptr; // table constant data, not owned
    // The program's ID as read or set, written back as it came even when
    // the table has no declaration for it (not filled yet, or unknown here).
    uint32_t fID = voShaderID::Unregistered;
    uint8_t fInput = 0;  // input format number
    uint8_t fOutput = 0; // output format number
    std::vector<voPipeConst> fPipeConsts;
};
