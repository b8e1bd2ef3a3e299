/*
 * Checks a fog environment as a serialised record, as a factory product and as a plain value
 * object. The record tests build their expected bytes with FogRecord, feed them through a RAM
 * stream and compare the fields that ValuesOf fetches in one call. Tests that need a resource
 * manager, for reading, writing or keys, run on the fixture and use its fMgr; the others construct
 * the fog directly.
 */
#include "voPipeline/voFogEnvironment.h"

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "voPipeline/voPipelineCreatable.h"

#include <gtest/gtest.h>

namespace {

// Runs during static initialisation, so it takes effect before the first test starts. Nothing
// reads the pointer, hence the attribute.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using test::ExpectedBytes;

class FogEnvironmentTest : public test::TestResMgrFixture {};

struct FogValues {
    float start, end, density;
    crColorRGBA color;
};

FogValues ValuesOf(const voFogEnvironment& fog) {
    // Zeroed first, so an output that GetParameters left alone would read as 0 rather than as
    // garbage.
    FogValues v{};
    fog.GetParameters(&v.start, &v.end, &v.density, &v.color);
    return v;
}

// An unkeyed fog record as the reader expects it.
ExpectedBytes FogRecord(uint8_t type, float start, float end, float density, const crColorRGBA& c) {
    ExpectedBytes bytes;
    // The order is the format: the missing key, one type byte, then seven floats. The round trip
    // compares byte for byte, so a change of order or width here must match both Read and Write.
    bytes.NoKey().U8(type).F32(start).F32(end).F32(density).F32(c.r).F32(c.g).F32(c.b).F32(c.a);
    return bytes;
}

TEST_F(FogEnvironmentTest, RecordsOfEveryTypeReadAndWriteBackUnchanged) {
    const struct {
        uint8_t type;
        uint8_t readType;
    } cases[] = {
        {voFogEnvironment::kLinearFog, voFogEnvironment::kLinearFog},
        {voFogEnvironment::kExpFog, voFogEnvironment::kExpFog},
        {voFogEnvironment::kExp2Fog, voFogEnvironment::kExp2Fog},
        // No fog, though the record still carries a range, density and colour.
        {voFogEnvironment::kNoFog, voFogEnvironment::kNoFog},
    };
    // Four different channel values, so swapped channels cannot pass unnoticed.
    const crColorRGBA color(0.25f, 0.5f, 0.75f, 0.125f);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        const ExpectedBytes record = FogRecord(c.type, 10.f, 250.f, 0.03f, color);
        crRAMStream in;
        test::Fill(in, record);
        voFogEnvironment fog;
        fog.Read(&in, fMgr);
        // The read must consume the whole record; leftover bytes would be taken for the start of
        // whatever follows in a stream.
        EXPECT_EQ(in.GetPosition(), in.GetEOF());
        EXPECT_EQ(fog.GetType(), c.readType);
        const FogValues v = ValuesOf(fog);
        EXPECT_EQ(v.start, 10.f);
        EXPECT_EQ(v.end, 250.f);
        EXPECT_EQ(v.density, 0.03f);
        EXPECT_EQ(v.color, color);

        crRAMStream out;
        fog.Write(&out, fMgr);
        EXPECT_EQ(test::StreamBytes(out), record.Get());
    }
}

TEST_F(FogEnvironmentTest, ShortRecordIsRefusedAndKeepsTheValues) {
    // Counted beforehand because earlier refusals may already be listed; only the increase of one
    // matters.
    const size_t before = test::RefusalLines().size();
    std::vector<uint8_t> bytes =
        FogRecord(voFogEnvironment::kLinearFog, 1.f, 2.f, 3.f, crColorRGBA(1, 1, 1, 1)).Get();
    bytes.pop_back(); // the colour's alpha is cut short

    // Every value differs from the record's, so a single field taken from it would show. This
    // constructor takes no start, which is why 0 is expected below, not the record's 1.
    voFogEnvironment fog(voFogEnvironment::kExpFog, 80.f, 0.5f, crColorRGBA(0, 0, 1, 1));
    crRAMStream in;
    test::Fill(in, bytes);
    fog.Read(&in, fMgr);

    EXPECT_EQ(fog.GetType(), voFogEnvironment::kExpFog);
    const FogValues v = ValuesOf(fog);
    EXPECT_EQ(v.start, 0.f);
    EXPECT_EQ(v.end, 80.f);
    EXPECT_EQ(v.density, 0.5f);
    EXPECT_EQ(v.color, crColorRGBA(0, 0, 1, 1));
    const auto lines = test::RefusalLines();
    // Asserted, not just expected, since back() on an empty list is undefined.
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().find("voFogEnvironment"), std::string::npos) << lines.back();
}

TEST(FogEnvironment, TheFactoryMakesItByClassIndex) {
    EXPECT_STREQ(voFactory::GetNameOfClass(0x0050), "voFogEnvironment");
    EXPECT_TRUE(voFactory::DerivesFrom(crKeyedObjectIDX, voFogEnvironmentIDX));
    // The wrapper adopts the reference that Create hands over instead of adding one, so the object
    // is freed at the end of the test.
    crRef<voCreatable> made(voFactory::Create(0x0050), crStealRef);
    ASSERT_NE(made.Get(), nullptr);
    const voFogEnvironment* fog = voFogEnvironment::ConvertNoRef(made.Get());
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->GetType(), voFogEnvironment::kNoFog);
}

TEST(FogEnvironment, SettersAndReaders) {
    voFogEnvironment fog;
    EXPECT_EQ(fog.GetType(), voFogEnvironment::kNoFog);

    const crColorRGBA grey(0.5f, 0.5f, 0.5f, 1.f);
    fog.Set(5.f, 50.f, 0.f, &grey);
    EXPECT_EQ(fog.GetType(), voFogEnvironment::kLinearFog);
    // Begins at -1, a value the fog never holds here, so an output left unwritten fails the
    // checks.
    float start = -1, end = -1;
    crColorRGBA color;
    fog.GetPipelineParams(&start, &end, &color);
    EXPECT_EQ(start, 5.f);
    EXPECT_EQ(end, 50.f);
    EXPECT_EQ(color, grey);

    // SetExp starts at 0 and a null colour keeps the colour.
    fog.SetExp(voFogEnvironment::kExp2Fog, 300.f, 0.02f);
    EXPECT_EQ(fog.GetType(), voFogEnvironment::kExp2Fog);
    float density = -1;
    fog.GetPipelineParams(&density, &color);
    EXPECT_EQ(density, 0.02f);
    EXPECT_EQ(color, grey);
    // The 5 from the earlier Set must be gone.
    EXPECT_EQ(ValuesOf(fog).start, 0.f);

    fog.SetColor(crColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(fog.GetColor(), crColorRGBA(1, 0, 0, 1));
    fog.Clear();
    EXPECT_EQ(fog.GetType(), voFogEnvironment::kNoFog);
    // Clear changes the type only: the end of 300 given to SetExp is still there.
    EXPECT_EQ(ValuesOf(fog).end, 300.f);
}

TEST_F(FogEnvironmentTest, CopyTakesTheValuesButNotTheKey) {
    voKey key;
    auto* keyed = fMgr->AddLoaded<voFogEnvironment>("Fog01", &key);
    keyed->Set(1.f, 2.f, 3.f);

    voFogEnvironment copy(*keyed);
    // A default voKey is the empty key. If the copy shared the source's key, two objects would
    // answer to one name.
    EXPECT_TRUE(copy.GetKey() == voKey());
    EXPECT_EQ(copy.GetType(), voFogEnvironment::kLinearFog);
    voFogEnvironment assigned;
    assigned = *keyed;
    EXPECT_TRUE(assigned.GetKey() == voKey());
    EXPECT_EQ(ValuesOf(assigned).density, 3.f);
    EXPECT_TRUE(keyed->GetKey() == key);
}

} // namespace
