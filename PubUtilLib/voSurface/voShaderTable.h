// voShaderTable: the process-wide table of built-in shader programs.
//
// Every programmable material (water waves, ripples, shores, grass) names
// one of a fixed set of programs by shader ID. Each program is declared once
// by a voShaderDecl, constant data that lives until exit; start-up registers
// the declarations in ID order, and shaders look theirs up by ID when they
// are read. The table is made by the first Register and never freed; slots
// without a declaration answer none.
//
// Filled before main (static start-up) and read-only afterwards, so it needs
// no lock.
#pragma once

#include <cstdint>

namespace voShaderID {
enum ID : uint32_t {
    Unregistered = 0,
    vs_WaveFixedFin6 = 1,
    ps_WaveFixed = 2,
    vs_CompCosines = 3,
    ps_CompCosines = 4,
    vs_ShoreLeave6 = 5,
    ps_ShoreLeave6 = 6,
    vs_WaveRip = 7,
    ps_WaveRip = 8,
    vs_WaveDec1Lay = 9,
    vs_WaveDec2Lay11 = 10,
    vs_WaveDec2Lay12 = 11,
    vs_WaveDecEnv = 12,
    ps_CbaseAbase = 13,
    ps_CalphaAbase = 14,
    ps_CalphaAMult = 15,
    ps_CalphaAadd = 16,
    ps_CaddAbase = 17,
    ps_CaddAMult = 18,
    ps_CaddAAdd = 19,
    ps_CmultAbase = 20,
    ps_CmultAMult = 21,
    ps_CmultAAdd = 22,
    ps_WaveDecEnv = 23,
    vs_WaveGraph2 = 24,
    ps_WaveGraph = 25,
    vs_WaveGridFin = 26,
    ps_WaveGrid = 27,
    vs_BiasNormals = 28,
    ps_BiasNormals = 29,
    vs_ShoreLeave7 = 30,
    vs_WaveRip7 = 31,
    ps_MoreCosines = 32,
    vs_WaveDec1Lay_7 = 33,
    vs_WaveDec2Lay11_7 = 34,
    vs_WaveDec2Lay12_7 = 35,
    vs_WaveDecEnv_7 = 36,
    vs_WaveFixedFin7 = 37,
    vs_GrassShader = 38,
    ps_GrassShader = 39,
    kNumShaders = 40
};
} // namespace voShaderID

// One built-in program. fCodes holds fbyteLen bytes of Direct3D 9 shader
// tokens (32-bit little-endian words, the version token first).
struct voShaderDecl {
    voShaderID::ID fID = voShaderID::Unregistered;
    uint32_t fbyteLen = 0;
    const uint8_t* fCodes = nullptr; // constant data, never freed
    const char* fFileName = "";      // "ShaderSrc/<name>.inl"

    bool IsPixelShader() const;
};

// The one table: a declaration pointer per shader ID.
class voShaderTableInst {
public:
    enum : uint32_t { kLoadFromFile = 0x1 };

    voShaderTableInst() = default;

    // Declarations
    void Register(const voShaderDecl* decl);
    const voShaderDecl* Decl(uint32_t id) const;
    bool IsRegistered(uint32_t id) const { return Decl(id) != nullptr; }

    // Settings
    bool LoadFromFile() const { return (fFlags & kLoadFromFile) != 0; }
    void SetLoadFromFile(bool on);

private:
    uint32_t fFlags = 0;
    const voShaderDecl* fTable[voShaderID::kNumShaders] = {}; // indexed by ID; not owned
};

// Static front of the table. Its functions live in the table's source file,
// which also registers the built-in programs: whatever asks the table links
// that file, and with it the registration.
class voShaderTable {
public:
    static voShaderTableInst& Instance();

    // Stores the declaration in the slot of its ID (an ID outside the table
    // is ignored); makes the table first when there is none.
    static void Register(const voShaderDecl* decl) { Instance().Register(decl); }
    // The declaration of an ID, or null (also for IDs of 40 and more).
    static const voShaderDecl* Decl(uint32_t id);
    static bool IsRegistered(uint32_t id) { return Decl(id) != nullptr; }

    static bool LoadFromFile();
    static void SetLoadFromFile(bool on) { Instance().SetLoadFromFile(on); }

private:
    static void IMakeInstance();

    // Constant-initialised, so it is null before any start-up code runs.
    static voShaderTableInst* fInst; // made once, lives until exit
};
