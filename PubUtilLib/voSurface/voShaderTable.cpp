#include "voSurface/voShaderTable.h"

#include "CoreLib/crByteOrder.h"

#include <array>
#include <cstddef>
#include <vector>

bool voShaderDecl::IsPixelShader() const {
    // Pixel programs open with 0xFFFF0101, vertex programs with 0xFFFE0101.
    return fCodes && fbyteLen >= 4 && fCodes[2] == 0xFF && fCodes[3] == 0xFF;
}

// ---- The table ----

void voShaderTableInst::Register(const voShaderDecl* decl) {
    if (decl && decl->fID < voShaderID::kNumShaders)
        fTable[decl->fID] = decl;
}

const voShaderDecl* voShaderTableInst::Decl(uint32_t id) const {
    return id < voShaderID::kNumShaders ? fTable[id] : nullptr;
}

void voShaderTableInst::SetLoadFromFile(bool on) {
    if (on)
        fFlags |= kLoadFromFile;
    else
        fFlags &= ~kLoadFromFile;
}

voShaderTableInst* voShaderTable::fInst = nullptr;

voShaderTableInst& voShaderTable::Instance() {
    if (!fInst)
        IMakeInstance();
    return *fInst;
}

const voShaderDecl* voShaderTable::Decl(uint32_t id) {
    return fInst ? fInst->Decl(id) : nullptr;
}

bool voShaderTable::LoadFromFile() {
    return fInst && fInst->LoadFromFile();
}

void voShaderTable::IMakeInstance() {
    // A function-local object is made on first use even during static
    // start-up, and is destroyed after everything that could still ask.
    static voShaderTableInst inst;
    fInst = &inst;
}

// ---- The built-in programs ----

namespace {

constexpr uint32_t kVertexVersion = 0xFFFE0101; // vertex shader model 1.1
constexpr uint32_t kPixelVersion = 0xFFFF0101;  // pixel shader model 1.1
constexpr uint32_t kCommentOpcode = 0x0000FFFE; // length in dwords in bits 16 to 30
constexpr uint32_t kEndToken = 0x0000FFFF;

struct BuiltIn {
    voShaderID::ID fID;
    uint32_t fByteLen;
    const char* fFileName;
};

#define VO_SHADER(name, bytes)                                                                     \
    { voShaderID::name, bytes, "ShaderSrc/" #name ".inl" }
constexpr BuiltIn kBuiltIns[] = {
    VO_SHADER(vs_WaveFixedFin6, 1928),   VO_SHADER(ps_WaveFixed, 108),
    VO_SHADER(vs_CompCosines, 168),      VO_SHADER(ps_CompCosines, 148),
    VO_SHADER(vs_ShoreLeave6, 1220),     VO_SHADER(ps_ShoreLeave6, 172),
    VO_SHADER(vs_WaveRip, 1344),         VO_SHADER(ps_WaveRip, 32),
    VO_SHADER(vs_WaveDec1Lay, 1100),     VO_SHADER(vs_WaveDec2Lay11, 1144),
    VO_SHADER(vs_WaveDec2Lay12, 1156),   VO_SHADER(vs_WaveDecEnv, 1616),
    VO_SHADER(ps_CbaseAbase, 32),        VO_SHADER(ps_CalphaAbase, 72),
    VO_SHADER(ps_CalphaAMult, 76),       VO_SHADER(ps_CalphaAadd, 76),
    VO_SHADER(ps_CaddAbase, 68),         VO_SHADER(ps_CaddAMult, 72),
    VO_SHADER(ps_CaddAAdd, 72),          VO_SHADER(ps_CmultAbase, 68),
    VO_SHADER(ps_CmultAMult, 72),        VO_SHADER(ps_CmultAAdd, 72),
    VO_SHADER(ps_WaveDecEnv, 84),        VO_SHADER(vs_WaveGraph2, 608),
    VO_SHADER(ps_WaveGraph, 80),         VO_SHADER(vs_WaveGridFin, 1728),
    VO_SHADER(ps_WaveGrid, 84),          VO_SHADER(vs_BiasNormals, 168),
    VO_SHADER(ps_BiasNormals, 76),       VO_SHADER(vs_ShoreLeave7, 972),
    VO_SHADER(vs_WaveRip7, 1208),        VO_SHADER(ps_MoreCosines, 160),
    VO_SHADER(vs_WaveDec1Lay_7, 964),    VO_SHADER(vs_WaveDec2Lay11_7, 1008),
    VO_SHADER(vs_WaveDec2Lay12_7, 1020), VO_SHADER(vs_WaveDecEnv_7, 1752),
    VO_SHADER(vs_WaveFixedFin7, 1876),   VO_SHADER(vs_GrassShader, 500),
    VO_SHADER(ps_GrassShader, 32),
};
#undef VO_SHADER

// This system's pipeline never runs the programs, so each stands in as a
// well-formed token stream of the program's length and kind: the version
// token, one comment block over the body, and the end token. Whatever walks
// the tokens (or sizes a buffer by fbyteLen) sees a program of the right
// shape and length.
std::vector<uint8_t> IStandIn(const BuiltIn& in) {
    const bool pixel = in.fFileName[10] == 'p'; // "ShaderSrc/ps_..."
    const uint32_t words = in.fByteLen / 4;
    std::vector<uint8_t> bytes(static_cast<size_t>(words) * 4, 0);
    auto put = [&bytes](uint32_t word, uint32_t value) {
        crByteOrder::PutLE32(&bytes[static_cast<size_t>(word) * 4], value);
    };
    put(0, pixel ? kPixelVersion : kVertexVersion);
    put(1, kCommentOpcode | ((words - 3) << 16));
    put(words - 1, kEndToken);
    return bytes;
}

// Registers every built-in program, in ID order, before main.
struct BuiltInRegistrar {
    BuiltInRegistrar() {
        static std::array<std::vector<uint8_t>, std::size(kBuiltIns)> codes;
        static std::array<voShaderDecl, std::size(kBuiltIns)> decls;
        for (size_t i = 0; i < std::size(kBuiltIns); ++i) {
            codes[i] = IStandIn(kBuiltIns[i]);
            decls[i].fID = kBuiltIns[i].fID;
            decls[i].fbyteLen = kBuiltIns[i].fByteLen;
            decls[i].fCodes = codes[i].data();
            decls[i].fFileName = kBuiltIns[i].fFileName;
            voShaderTable::Register(&decls[i]);
        }
    }
};
const BuiltInRegistrar gBuiltInRegistrar;

} // namespace
