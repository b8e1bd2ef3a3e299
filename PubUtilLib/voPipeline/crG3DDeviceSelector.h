// Graphics device records and the device selector.
//
// Before a pipeline is made, the client (and the device dumper) asks the
// selector for the machine's graphics devices and their display modes: every
// registered device enumerator appends the records it finds, the selector
// removes what cannot be used and picks one device with one mode. The chosen
// pair (crG3DDeviceModeRecord) is a copy that outlives the selector and
// decides which pipeline is built and at which size.
//
// Enumerators register from static objects before main (the OpenGL pipeline's
// voGLEnumerate) and stay registered for the whole process. The selector owns
// its records; records own their modes. Used on one thread (the client's
// loader thread, or the dumper's main thread).
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/crWindowHndl.h"
#include "CoreLib/stString.h"

#include <cstdint>
#include <functional>
#include <vector>

// One display mode of a device.
class crG3DDeviceMode {
public:
    enum { kNone = 0x0, kDiscarded = 0x1 };

    // Flags
    bool GetDiscarded() const { return (fFlags & kDiscarded) != 0; }
    void SetDiscarded(bool on = true);

    // Size and depth
    uint32_t GetWidth() const { return fWidth; }
    uint32_t GetHeight() const { return fHeight; }
    uint32_t GetColorDepth() const { return fDepth; }
    void SetWidth(uint32_t width) { fWidth = width; }
    void SetHeight(uint32_t height) { fHeight = height; }
    void SetColorDepth(uint32_t depth) { fDepth = depth; }

    // Depth/stencil formats, anti-alias types and cube maps
    const std::vector<uint16_t>& GetZStencilDepths() const { return fZStencilDepths; }
    void AddZStencilDepth(uint16_t depth) { fZStencilDepths.push_back(depth); }
    const std::vector<uint8_t>& GetFSAATypes() const { return fFSAATypes; }
    void AddFSAAType(uint8_t type) { fFSAATypes.push_back(type); }
    void ClearFSAATypes() { fFSAATypes.clear(); }
    bool GetCanRenderToCubics() const { return fCanRenderToCubics; }
    void SetCanRenderToCubics(bool can) { fCanRenderToCubics = can; }

    // Zeroes the size and depth and empties the lists.
    void Clear();

private:
    uint32_t fFlags = kNone;
    uint32_t fWidth = 0;
    uint32_t fHeight = 0;
    uint32_t fDepth = 0; // colour bits
    std::vector<uint16_t> fZStencilDepths;
    std::vector<uint8_t> fFSAATypes;
    bool fCanRenderToCubics = false;
};

// One graphics device and its display modes. Copy construction copies
// everything; assignment copies everything but the default mode index, which
// keeps the destination's value (the chosen record keeps its own).
class crG3DDeviceRecord {
public:
    enum { kNone = 0x0, kDiscarded = 0x1, kInvalid = 0x2 };
    enum { kFogExp = 0, kFogExp2 = 1, kNumFogTypes = 2 };
    enum {
        kDefaultChipset = 0,
        kIntelI810Chipset,
        kS3GenericChipset,
        kATIRadeonChipset,
        kATIR8X00Chipset,
        kMatroxParhelia,
        kNVidiaGeForceFXChipset
    };

    crG3DDeviceRecord() = default;
    crG3DDeviceRecord(const crG3DDeviceRecord& other) = default;
    crG3DDeviceRecord& operator=(const crG3DDeviceRecord& other);
    virtual ~crG3DDeviceRecord() = default;

    // Flags
    bool GetDiscarded() const { return (fFlags & kDiscarded) != 0; }
    void SetDiscarded(bool on = true);
    bool IsInvalid() const { return (fFlags & kInvalid) != 0; }
    void SetInvalid(bool on = true);

    // Identity
    uint32_t GetG3DDeviceType() const { return fG3DDeviceType; }
    void SetG3DDeviceType(uint32_t type) { fG3DDeviceType = type; }
    uint32_t GetG3DHALorHEL() const { return fG3DSubDeviceType; }
    void SetG3DHALorHEL(uint32_t subType) { fG3DSubDeviceType = subType; }
    const ST::string& GetDriverDesc() const { return fG3DDriverDesc; }
    const ST::string& GetDriverName() const { return fG3DDriverName; }
    const ST::string& GetDriverVersion() const { return fG3DDriverVersion; }
    const ST::string& GetDeviceDesc() const { return fG3DDeviceDesc; }
    void SetDriverDesc(const ST::string& text) { fG3DDriverDesc = text; }
    void SetDriverName(const ST::string& text) { fG3DDriverName = text; }
    void SetDriverVersion(const ST::string& text) { fG3DDriverVersion = text; }
    void SetDeviceDesc(const ST::string& text) { fG3DDeviceDesc = text; }

    // Capabilities (bit numbers of crG3DDeviceSelector::Caps) and limits
    bool GetCap(uint32_t cap) const { return fCaps.IsBitSet(cap); }
    void SetCap(uint32_t cap, bool on = true) { fCaps.SetBit(cap, on); }
    uint32_t GetLayersAtOnce() const { return fLayersAtOnce; }
    void SetLayersAtOnce(uint32_t layers) { fLayersAtOnce = layers; }
    uint32_t GetMemoryBytes() const { return fMemoryBytes; }
    void SetMemoryBytes(uint32_t bytes) { fMemoryBytes = bytes; }
    uint8_t GetAASetting() const { return fAASetting; }
    uint8_t GetMaxAnisotropicSamples() const { return fMaxAnisotropicSamples; }
    void SetMaxAnisotropicSamples(uint8_t samples) { fMaxAnisotropicSamples = samples; }

    // Modes
    std::vector<crG3DDeviceMode>& GetModes() { return fModes; }
    const std::vector<crG3DDeviceMode>& GetModes() const { return fModes; }
    // The mode at the default index; null when there is none (or the index
    // lies outside the list).
    const crG3DDeviceMode* GetDefaultMode() const;
    intptr_t GetDefaultModeIndex() const { return fDefaultModeIndex; }
    void SetDefaultModeIndex(intptr_t index) { fDefaultModeIndex = index; }
    void ClearModes();
    // Drops the discarded modes, keeping the order of the others.
    void RemoveDiscarded();

    // Biases and fog
    float GetZBiasRating() const { return fZBiasRating; }
    void SetZBiasRating(float rating) { fZBiasRating = rating; }
    void SetLODBiasRating(float rating) { fLODBiasRating = rating; }
    void SetFogApproxStarts(float exp, float exp2);
    float GetFogEndBias() const { return fFogEndBias; }
    void SetFogEndBias(float bias) { fFogEndBias = bias; }
    float GetFogKnee(int type) const { return fFogKnees[type]; }
    float GetFogKneeVal(int type) const { return fFogKneeVals[type]; }
    void SetFogKneeParams(int type, float knee, float kneeVal);

    // Zeroes the flags, strings, capabilities, layers, modes, biases and fog
    // values (anisotropy back to 1); type, subtype, memory size and default
    // mode index are kept.
    void Clear();

private:
    uint32_t fFlags = kNone;
    uint32_t fG3DDeviceType = 0;
    uint32_t fG3DSubDeviceType = 0; // Direct3D subtype, or the GL provider
    ST::string fG3DDriverDesc;
    ST::string fG3DDriverName;
    ST::string fG3DDriverVersion;
    ST::string fG3DDeviceDesc;
    crBitVector fCaps;
    uint32_t fLayersAtOnce = 0;
    uint32_t fMemoryBytes = 0;
    std::vector<crG3DDeviceMode> fModes;
    intptr_t fDefaultModeIndex = -1; // -1: none
    float fZBiasRating = 0.f;
    float fLODBiasRating = 0.f;
    float fFogExpApproxStart = 0.f;
    float fFogExp2ApproxStart = 0.f;
    float fFogEndBias = 0.f;
    float fFogKnees[kNumFogTypes] = {0.f, 0.f};
    float fFogKneeVals[kNumFogTypes] = {0.f, 0.f};
    uint8_t fAASetting = 0;
    uint8_t fMaxAnisotropicSamples = 1;
};

// The chosen device and mode, both copies.
class crG3DDeviceModeRecord {
public:
    crG3DDeviceModeRecord() = default;
    crG3DDeviceModeRecord(const crG3DDeviceRecord& device, const crG3DDeviceMode& mode)
        : fDevice(device), fMode(mode) {}

    const crG3DDeviceRecord* GetDevice() const { return &fDevice; }
    const crG3DDeviceMode* GetMode() const { return &fMode; }

    crG3DDeviceRecord fDevice;
    crG3DDeviceMode fMode;
};

class crG3DDeviceSelector : public crRefCnt {
public:
    enum DeviceTypes : uint32_t {
        kDevTypeUnknown = 0,
        kDevTypeDirect3D,
        kDevTypeOpenGL,
        kDevTypeMetal2,
        kDevTypeMetal3,
        kNumDevTypes
    };
    enum HALorHEL : uint32_t {
        kHHTypeUnknown = 0,
        kHHD3DNullDev,
        kHHD3DHALDev,
        kHHD3DTnLHalDev,
        kHHD3DRefDev,
        kNumHHTypes
    };
    enum GLProviders : uint32_t {
        kGLProviderUnknown = 0,
        kGLProviderEGL,
        kGLProviderWGL,
        kGLProviderCGL,
        kGLProviderGLX,
        kNumGLProviders
    };
    enum Caps : uint32_t {
        kCapsNone = 0,
        kCapsMipmap,
        kCapsPerspective,
        kCapsHardware,
        kCapsCompressTextures,
        kCapsHWTransform,
        kCapsFogLinear,
        kCapsFogExp,
        kCapsFogExp2,
        kCapsFogRange,
        kCapsDoesSmallTextures,
        kCapsPixelFog,
        kCapsBadYonStuff,
        kCapsCubicTextures,
        kCapsCubicMipmap,
        kCapsZBias,
        kCapsPixelShader,
        kCapsNoAA,
        kCapsDoubleFlush,
        kCapsSingleFlush,
        kCapsCantShadow,
        kCapsMaxUVWSrc2,
        kCapsCantProj,
        kCapsShareDepth,
        kCapsBadManaged,
        kCapsNoAniso,
        kNumCaps
    };
    enum { kDefaultWidth = 800, kDefaultHeight = 600, kDefaultDepth = 32 };

    // A device enumerator appends the records it finds.
    using DeviceEnumerator = std::function<void(std::vector<crG3DDeviceRecord>&, crDisplayHndl)>;

    crG3DDeviceSelector() = default;
    ~crG3DDeviceSelector() override;

    // Empties the list, then runs every registered enumerator in order of
    // registration.
    void Enumerate(crDisplayHndl display);
    // Drops modes below 640 x 480, unknown devices and Direct3D devices other
    // than the HAL kinds, then every device left without modes. The flag has
    // no effect.
    void RemoveUnusableDevModes(bool bTough = false);
    // Picks a device of the requested type (0: any) and a mode, preferring
    // 800 x 600 at 32 bits with a depth format; false, out untouched, when
    // nothing can be picked.
    bool GetRequested(crG3DDeviceModeRecord* out, uint32_t devType);

    const std::vector<crG3DDeviceRecord>& GetDeviceRecords() const { return fRecords; }
    // For enumerators run by hand and for tests.
    std::vector<crG3DDeviceRecord>& IGetDeviceRecords() { return fRecords; }

    // Registered from static objects before main; never removed.
    static void AddDeviceEnumerator(DeviceEnumerator enumerator);

private:
    static std::vector<DeviceEnumerator>& Enumerators();
    void IClearRecords();

    std::vector<crG3DDeviceRecord> fRecords;
};
