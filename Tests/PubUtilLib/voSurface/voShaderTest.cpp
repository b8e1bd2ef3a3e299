// Shaders and the table of built-in programs: the declarations start-up
// registers, the register setters, and the shader record.
#include "voSurface/voShader.h"
#include "voSurface/voShaderTable.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Program {
    uint32_t fID;
    const char* fName;
    uint32_t fBytes;
};

// Every built-in program: ID, name and length.
constexpr Program kPrograms[] = {
    {1, "vs_WaveFixedFin6", 1928},    {2, "ps_WaveFixed", 108},
    {3, "vs_CompCosines", 168},       {4, "ps_CompCosines", 148},
    {5, "vs_ShoreLeave6", 1220},      {6, "ps_ShoreLeave6", 172},
    {7, "vs_WaveRip", 1344},          {8, "ps_WaveRip", 32},
    {9, "vs_WaveDec1Lay", 1100},      {10, "vs_WaveDec2Lay11", 1144},
    {11, "vs_WaveDec2Lay12", 1156},   {12, "vs_WaveDecEnv", 1616},
    {13, "ps_CbaseAbase", 32},        {14, "ps_CalphaAbase", 72},
    {15, "ps_CalphaAMult", 76},       {16, "ps_CalphaAadd", 76},
    {17, "ps_CaddAbase", 68},         {18, "ps_CaddAMult", 72},
    {19, "ps_CaddAAdd", 72},          {20, "ps_CmultAbase", 68},
    {21, "ps_CmultAMult", 72},        {22, "ps_CmultAAdd", 72},
    {23, "ps_WaveDecEnv", 84},        {24, "vs_WaveGraph2", 608},
    {25, "ps_WaveGraph", 80},         {26, "vs_WaveGridFin", 1728},
    {27, "ps_WaveGrid", 84},          {28, "vs_BiasNormals", 168},
    {29, "ps_BiasNormals", 76},       {30, "vs_ShoreLeave7", 972},
    {31, "vs_WaveRip7", 1208},        {32, "ps_MoreCosines", 160},
    {33, "vs_WaveDec1Lay_7", 964},    {34, "vs_WaveDec2Lay11_7", 1008},
    {35, "vs_WaveDec2Lay12_7", 1020}, {36, "vs_WaveDecEnv_7", 1752},
    {37, "vs_WaveFixedFin7", 1876},   {38, "vs_GrassShader", 500},
    {39, "ps_GrassShader", 32},
};

class ShaderTableTest : public testing::TestWithParam<Program> {};

// Each program is declared under its ID with its length and source name, and
// its bytes are a token stream of its kind that ends with the end token.
TEST_P(ShaderTableTest, DeclaresTheProgram) {
    const Program& p = GetParam();
    const voShaderDecl* decl = voShaderTable::Decl(p.fID);
    ASSERT_NE(decl, nullptr);
    EXPECT_TRUE(voShaderTable::IsRegistered(p.fID));
    EXPECT_EQ(decl->fID, p.fID);
    EXPECT_EQ(decl->fbyteLen, p.fBytes);
    EXPECT_EQ(std::string(decl->fFileName), "ShaderSrc/" + std::string(p.fName) + ".inl");
    ASSERT_NE(decl->fCodes, nullptr);
    const bool pixel = std::string(p.fName).starts_with("ps_");
    EXPECT_EQ(crByteOrder::GetLE32(decl->fCodes), pixel ? 0xFFFF0101u : 0xFFFE0101u);
    EXPECT_EQ(decl->IsPixelShader(), pixel);
    EXPECT_EQ(crByteOrder::GetLE32(decl->fCodes + decl->fbyteLen - 4), 0x0000FFFFu);
}

INSTANTIATE_TEST_SUITE_P(BuiltIns, ShaderTableTest, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.fName); });

TEST(ShaderTable, HasNoDeclarationForUnregisteredOrOutsideIDs) {
    for (uint32_t id : {0u, 40u, 41u, 0xFFFFFFFFu}) {
        EXPECT_EQ(voShaderTable::Decl(id), nullptr) << id;
        EXPECT_FALSE(voShaderTable::IsRegistered(id)) << id;
    }
    // Registering a declaration with an ID past the table changes nothing.
    const voShaderDecl stray{static_cast<voShaderID::ID>(40), 4, nullptr, "stray"};
    voShaderTable::Register(&stray);
    EXPECT_EQ(voShaderTable::Decl(40), nullptr);
}

TEST(ShaderTable, GrassVertexProgramIs500Bytes) {
    const voShaderDecl* decl = voShaderTable::Decl(voShaderID::vs_GrassShader);
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->fbyteLen, 500u);
    EXPECT_FALSE(decl->IsPixelShader());
}

TEST(ShaderTable, LoadFromFileIsAFlagOfTheTable) {
    EXPECT_FALSE(voShaderTable::LoadFromFile());
    voShaderTable::SetLoadFromFile(true);
    EXPECT_TRUE(voShaderTable::LoadFromFile());
    EXPECT_EQ(voShaderTable::Instance().LoadFromFile(), true);
    voShaderTable::SetLoadFromFile(false);
    EXPECT_FALSE(voShaderTable::LoadFromFile());
}

// ---- Registers ----

struct ClampCase {
    float fIn;
    float fOut;
};

class ShaderClampTest : public testing::TestWithParam<ClampCase> {};

// Every component is clamped on its own, whichever position it takes.
TEST_P(ShaderClampTest, SetVectorClampsEachComponent) {
    const ClampCase& c = GetParam();
    for (int component = 0; component < 4; ++component) {
        crRef<voShader> sh(new voShader, crStealRef);
        sh->SetNumConsts(2);
        float v[4] = {1.f, 2.f, 3.f, 4.f};
        v[component] = c.fIn;
        sh->SetVector(1, v[0], v[1], v[2], v[3]);
        for (int i = 0; i < 4; ++i) {
            const float got = sh->GetFloat(1, i);
            const float want = i == component ? c.fOut : v[i];
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << component;
            else
                EXPECT_EQ(got, want) << "component " << component << " position " << i;
        }
        EXPECT_EQ(sh->GetConst(0), voShaderConst()); // the other register untouched
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ShaderClampTest,
                         testing::Values(ClampCase{kInf, kMax}, ClampCase{-kInf, -kMax},
                                         ClampCase{kMax, kMax}, ClampCase{-kMax, -kMax},
                                         ClampCase{0.5f, 0.5f}, ClampCase{-7.25f, -7.25f},
                                         ClampCase{std::numeric_limits<float>::quiet_NaN(),
                                                   std::numeric_limits<float>::quiet_NaN()}));

TEST(Shader, TripleSettersTakeWFromTheirArgumentOrOne) {
    crRef<voShader> sh(new voShader, crStealRef);
    sh->SetNumConsts(2);
    sh->SetVector(0, crVector3(1.f, kInf, 3.f));
    sh->SetVectorW(1, crPoint3(4.f, 5.f, 6.f), -kInf);
    EXPECT_EQ(sh->GetConst(0), voShaderConst(1.f, kMax, 3.f, 1.f));
    EXPECT_EQ(sh->GetConst(1), voShaderConst(4.f, 5.f, 6.f, -kMax));
    const crPoint4 v = sh->GetVector(1);
    EXPECT_EQ(v.fX, 4.f);
    EXPECT_EQ(v.fW, -kMax);
}

// A register or entry outside the lists the owner sized is neither written
// nor read (zeros come back), instead of running off the end.
TEST(Shader, IgnoresRegistersOutsideTheList) {
    crRef<voShader> sh(new voShader, crStealRef);
    sh->SetNumConsts(1);
    sh->SetVector(1, 1.f, 2.f, 3.f, 4.f);
    sh->SetFloat(0, 4, 9.f);
    sh->SetFloat(0, -1, 9.f);
    sh->SetMatrix44(0, crMatrix44());
    EXPECT_EQ(sh->GetNumConsts(), 1u);
    EXPECT_EQ(sh->GetConst(0), voShaderConst(1.f, 0.f, 0.f, 0.f)); // row 0 of the identity
    EXPECT_EQ(sh->GetConst(5), voShaderConst());
    EXPECT_EQ(sh->GetFloat(7, 0), 0.f);

    sh->SetNumPipeConsts(1);
    sh->SetPipeConst(3, voPipeConst::kFogSet, 9);
    sh->SetPipeConst(0, voPipeConst::kCamPosWorld, 12);
    EXPECT_EQ(sh->GetPipeConstType(0), voPipeConst::kCamPosWorld);
    EXPECT_EQ(sh->GetPipeConstReg(0), 12u);
    EXPECT_EQ(sh->GetPipeConstType(3), voPipeConst::kMaxType);
}

TEST(Shader, MatricesFillConsecutiveRegistersRowByRow) {
    crMatrix44 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.fMap[r][c] = static_cast<float>(r * 4 + c + 1);

    struct Case {
        void (voShader::*fSet)(size_t, const crMatrix44&);
        int fRows;
        bool fZeroW; // the 3x3 form leaves w at 0
    };
    for (const Case& c :
         {Case{&voShader::SetMatrix44, 4, false}, Case{&voShader::SetMatrix, 4, false},
          Case{&voShader::SetMatrix34, 3, false}, Case{&voShader::SetMatrix24, 2, false},
          Case{&voShader::SetMatrix3, 3, true}}) {
        crRef<voShader> sh(new voShader, crStealRef);
        sh->SetNumConsts(7);
        (sh.Get()->*c.fSet)(2, m);
        for (int reg = 0; reg < 7; ++reg) {
            const int row = reg - 2;
            voShaderConst want;
            if (row >= 0 && row < c.fRows)
                want = voShaderConst(m.fMap[row][0], m.fMap[row][1], m.fMap[row][2],
                                     c.fZeroW ? 0.f : m.fMap[row][3]);
            EXPECT_EQ(sh->GetConst(reg), want) << "rows " << c.fRows << " register " << reg;
        }
    }

    // The getters read back what the setters wrote.
    crRef<voShader> sh(new voShader, crStealRef);
    sh->SetNumConsts(4);
    sh->SetMatrix44(0, m);
    crMatrix44 back;
    sh->GetMatrix44(0, back);
    EXPECT_EQ(std::memcmp(back.fMap, m.fMap, sizeof m.fMap), 0);
    crMatrix44 three; // identity: only the 3x3 corner is replaced
    sh->GetMatrix3(0, three);
    EXPECT_EQ(three.fMap[2][2], m.fMap[2][2]);
    EXPECT_EQ(three.fMap[2][3], 0.f);
    EXPECT_EQ(three.fMap[3][3], 1.f);
}

TEST(Shader, ColorsFloatsAndCopies) {
    crRef<voShader> sh(new voShader, crStealRef);
    sh->SetNumConsts(3);
    sh->SetColor(0, crColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    const crColorRGBA col = sh->GetColor(0);
    EXPECT_EQ(col.b, 0.3f);
    EXPECT_EQ(sh->GetConst(0).a(), 0.4f);
    const float four[4] = {5.f, 6.f, 7.f, 8.f};
    sh->SetFloat4(1, four);
    sh->SetFloat(2, 3, -1.5f);
    EXPECT_EQ(sh->GetConst(1), voShaderConst(5.f, 6.f, 7.f, 8.f));
    EXPECT_EQ(sh->GetFloat(2, 3), -1.5f);

    crRef<voShader> copy(new voShader, crStealRef);
    copy->CopyConsts(sh.Get());
    ASSERT_EQ(copy->GetNumConsts(), 3u);
    EXPECT_EQ(copy->GetConst(1), sh->GetConst(1));
}

TEST(Shader, FlagsAndDeviceObject) {
    crRef<voShader> sh(new voShader, crStealRef);
    EXPECT_TRUE(sh->IsVertexShader());
    EXPECT_TRUE(sh->IsValid());
    sh->SetIsPixelShader(true);
    EXPECT_TRUE(sh->IsPixelShader());
    EXPECT_EQ(sh->GetFlags(), uint32_t(voShader::kIsPixel));
    sh->Invalidate();
    EXPECT_FALSE(sh->IsValid());
    sh->SetIsPixelShader(false);
    EXPECT_EQ(sh->GetFlags(), uint32_t(voShader::kInvalid));

    // The shader holds one reference on its device object and gives it back
    // when it goes.
    crRef<crGDeviceRef> dev(new crGDeviceRef, crStealRef);
    sh->SetDeviceRef(dev.Get());
    EXPECT_EQ(sh->GetDeviceRef(), dev.Get());
    EXPECT_EQ(dev->RefCnt(), 2);
    sh = nullptr;
    EXPECT_EQ(dev->RefCnt(), 1);
}

// ---- Record ----

class ShaderRecordTest : public test::TestResMgrFixture {
protected:
    class Rec : public test::BasicKeyedBytes<Rec> {
    public:
        using BasicKeyedBytes::BasicKeyedBytes;
        Rec& Const(float x, float y, float z, float w) { return F32(x).F32(y).F32(z).F32(w); }
    };

    // A shader read from bytes; its key holds one reference.
    crRef<voShader> ReadShader(const std::vector<uint8_t>& bytes, bool* atEnd = nullptr) {
        crRAMStream stream;
        test::Fill(stream, bytes);
        crRef<voShader> sh(new voShader, crStealRef);
        sh->Ref();
        sh->Read(&stream, fMgr);
        if (atEnd)
            *atEnd = stream.AtEnd();
        return sh;
    }
};

// Written, a shader gives the record field by field; read back, the same
// values. Flags and pipeline constants stay out of the record.
TEST_F(ShaderRecordTest, RoundTrips) {
    crRef<voShader> sh(new voShader, crStealRef);
    sh->Ref(); // for the key
    const voKey key = fMgr->MakeKey("Ripple_VS", sh.Get());
    sh->SetNumConsts(2);
    sh->SetVector(0, 1.f, -2.f, 0.5f, 4.f);
    sh->SetVector(1, kInf, 0.f, 0.f, 1.f);
    sh->SetDecl(voShaderID::vs_WaveRip7);
    sh->SetInputFormat(1);
    sh->SetOutputFormat(2);
    sh->SetIsPixelShader(true);
    sh->SetNumPipeConsts(1);
    sh->SetPipeConst(0, voPipeConst::kLocalToNDC, 0);

    crRAMStream out;
    sh->Write(&out, fMgr);
    const std::vector<uint8_t> want = Rec(fMgr)
                                          .Key(key)
                                          .U32(2)
                                          .Const(1.f, -2.f, 0.5f, 4.f)
                                          .Const(kMax, 0.f, 0.f, 1.f)
                                          .U32(31)
                                          .U8(1)
                                          .U8(2)
                                          .Get();
    EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(want));

    // The key can name one object at a time: the copy read back takes it over.
    sh->SetKey(voKey());
    bool atEnd = false;
    crRef<voShader> back = ReadShader(want, &atEnd);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(back->GetKey(), key);
    ASSERT_EQ(back->GetNumConsts(), 2u);
    EXPECT_EQ(back->GetConst(0), sh->GetConst(0));
    EXPECT_EQ(back->GetConst(1), sh->GetConst(1));
    EXPECT_EQ(back->GetDecl(), voShaderTable::Decl(31));
    EXPECT_EQ(back->GetInputFormat(), 1);
    EXPECT_EQ(back->GetOutputFormat(), 2);
    EXPECT_EQ(back->GetFlags(), 0u);
    EXPECT_EQ(back->GetNumPipeConsts(), 0u);
}

struct IDCase {
    uint32_t fID;
    bool fHasDecl;
};

// Reading looks the ID up in the table; an ID without a declaration, also
// one outside the table, reads as a shader without one, and the rest of the
// record still reads. No constant count, no constants.
TEST_F(ShaderRecordTest, ReadsTheIDThroughTheTable) {
    for (const IDCase& c :
         {IDCase{38, true}, IDCase{39, true}, IDCase{1, true}, IDCase{0, false}, IDCase{40, false},
          IDCase{0x12345678, false}, IDCase{0xFFFFFFFF, false}}) {
        const size_t refusals = test::RefusalLines().size();
        bool atEnd = false;
        crRef<voShader> sh = ReadShader(
            Rec(fMgr).Key(fMgr->AddKey("S")).U32(0).U32(c.fID).U8(3).U8(4).Get(), &atEnd);
        EXPECT_TRUE(atEnd);
        EXPECT_EQ(sh->GetNumConsts(), 0u);
        EXPECT_EQ(sh->GetDecl(), c.fHasDecl ? voShaderTable::Decl(c.fID) : nullptr) << c.fID;
        EXPECT_EQ(sh->GetDecl() != nullptr, c.fHasDecl) << c.fID;
        EXPECT_EQ(sh->GetInputFormat(), 3);
        EXPECT_EQ(sh->GetOutputFormat(), 4);
        EXPECT_EQ(test::RefusalLines().size(), refusals) << c.fID;

        // Written again, a shader names the ID it was read with, also one
        // without a declaration (the table may not be filled yet, or the
        // program unknown here): read and written back, the same bytes.
        crRAMStream out;
        sh->Write(&out, fMgr);
        const std::vector<uint8_t> bytes = test::StreamBytes(out);
        EXPECT_EQ(crByteOrder::GetLE32(&bytes[bytes.size() - 6]), c.fID);
    }
}

// A record that is cut short or claims more registers than it holds is
// refused with a line in the resources log; the shader is left empty and
// nothing is sized by the count.
TEST_F(ShaderRecordTest, RefusesDamagedRecords) {
    const voKey key = fMgr->AddKey("Damaged");
    const std::vector<uint8_t> whole =
        Rec(fMgr).Key(key).U32(1).Const(1.f, 2.f, 3.f, 4.f).U32(38).U8(1).U8(0).Get();
    const size_t keyLen = Rec(fMgr).Key(key).Get().size();

    struct Case {
        const char* fWhat;
        std::vector<uint8_t> fBytes;
    };
    std::vector<Case> cases = {
        {"no count", Rec(fMgr).Key(key).Get()},
        {"count cut", Rec(fMgr).Key(key).U8(1).U8(0).Get()},
        {"huge count", Rec(fMgr).Key(key).U32(0xFFFFFFFF).Const(1.f, 2.f, 3.f, 4.f).Get()},
        {"count past the bytes",
         Rec(fMgr).Key(key).U32(2).Const(1.f, 2.f, 3.f, 4.f).U32(38).U8(1).U8(0).Get()},
    };
    // Every cut of the whole record after the count.
    for (size_t len = keyLen + 4; len < whole.size(); ++len)
        cases.push_back({"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + len)});

    for (const Case& c : cases) {
        const size_t refusals = test::RefusalLines().size();
        crRef<voShader> sh(new voShader, crStealRef);
        sh->SetNumConsts(5);
        sh->SetDecl(voShaderID::ps_WaveRip);
        sh->SetIsPixelShader(true);
        crRAMStream stream;
        test::Fill(stream, c.fBytes);
        sh->Ref();
        sh->Read(&stream, fMgr);
        EXPECT_EQ(sh->GetNumConsts(), 0u) << c.fWhat << " " << c.fBytes.size();
        EXPECT_EQ(sh->GetDecl(), nullptr) << c.fWhat;
        EXPECT_EQ(sh->GetFlags(), 0u) << c.fWhat;
        ASSERT_EQ(test::RefusalLines().size(), refusals + 1) << c.fWhat << " " << c.fBytes.size();
        EXPECT_NE(test::RefusalLines().back().find("voShader"), std::string::npos);
        sh->SetKey(voKey()); // let the key go before the next shader takes it
    }

    // The whole record reads.
    crRef<voShader> sh = ReadShader(whole);
    EXPECT_EQ(sh->GetNumConsts(), 1u);
    EXPECT_EQ(sh->GetDecl(), voShaderTable::Decl(38));
}

// The factory makes shaders under their class index, and a shader streamed
// as a creatable comes back whole.
TEST_F(ShaderRecordTest, StreamsAsACreatable) {
    crRef<voShader> sh(new voShader, crStealRef);
    sh->SetNumConsts(1);
    sh->SetVector(0, 9.f, 8.f, 7.f, 6.f);
    sh->SetDecl(voShaderID::ps_GrassShader);
    crRAMStream out;
    fMgr->WriteCreatable(&out, sh.Get());
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(crByteOrder::GetLE16(bytes.data()), 0x0105);
    out.Rewind();
    crRef<voShader> back(voShader::ConvertNoRef(fMgr->ReadCreatable(&out)), crStealRef);
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_EQ(back->GetConst(0), voShaderConst(9.f, 8.f, 7.f, 6.f));
    EXPECT_EQ(back->GetDecl(), voShaderTable::Decl(39));
}

} // namespace
