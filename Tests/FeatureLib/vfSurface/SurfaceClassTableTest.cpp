// The creatable classes of the materials side: each is made by its index
// (or, when abstract, known but never made), is named as listed, and it and
// its creator answer for its own index and every index up its base chain.
#include "vnFactory/voFactory.h"
#include "voCreatable.h"
#include "voCreatableIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests here run off one table. A row pairs a class index with its expected name, its base
// chain and whether the factory can make it; the first test holds every row against the factory
// and a made object, and the second reuses the rows to show what a material must not answer for.
// These constants name the indices that recur in the chains.
constexpr uint16_t kKeyed = 0x0002;
constexpr uint16_t kReceiver = 0x021b;
constexpr uint16_t kSynched = 0x0028;
constexpr uint16_t kLayerIface = 0x0041;
constexpr uint16_t kLayer = 0x0006;
constexpr uint16_t kAnimBase = 0x00ef;
constexpr uint16_t kAnim = 0x0043;
constexpr uint16_t kMovie = 0x0045;
constexpr uint16_t kModifier = 0x001e;
constexpr uint16_t kSingleMod = 0x001f;

// A row with creatable false still needs its name and bases, as the factory must know both for a
// class it cannot make.
struct ClassRow {
    uint16_t index;
    const char* name;
    bool creatable;
    std::vector<uint16_t> bases; // up the chain, not counting its own index
};

// The table is built on the first call, and the reference stays good for later ones. Chains are
// written out in full, so a class put into the middle of the hierarchy belongs in the row of each
// class below it.
const std::vector<ClassRow>& Rows() {
    static const std::vector<ClassRow> rows = {
        {0x0007, "crGMaterial", true, {kKeyed, kReceiver}},
        {0x0041, "voLayerInterface", false, {kSynched, kKeyed, kReceiver}},
        {0x0006, "voLayer", true, {kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x0044, "voLayerDepth", true, {kLayer, kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x004a, "voLayerOr", true, {kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x0069, "voLayerShadowBase", true, {kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x007e, "voLayerLightBase", true, {kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x0130, "voFadeOpacityLay", true, {kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x00ef, "voLayerAnimationBase", false, {kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x0043, "voLayerAnimation", true, {kAnimBase, kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x008e,
         "voLayerLinkAnimation",
         true,
         {kAnim, kAnimBase, kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x00f0,
         "voLayerSDLAnimation",
         true,
         {kAnimBase, kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x0045,
         "voLayerMovie",
         false,
         {kAnim, kAnimBase, kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x0047,
         "voLayerAVI",
         true,
         {kMovie, kAnim, kAnimBase, kLayerIface, kSynched, kKeyed, kReceiver}},
        {0x0105, "voShader", true, {kKeyed, kReceiver}},
        {0x0138, "voGrassShaderMod", true, {kModifier, kSynched, kKeyed, kReceiver}},
        {0x012f, "voFadeOpacityMod", true, {kSingleMod, kModifier, kSynched, kKeyed, kReceiver}},
        {0x0131, "voDistOpacityMod", true, {kSingleMod, kModifier, kSynched, kKeyed, kReceiver}},
    };
    return rows;
}

TEST(SurfaceClassTable, EachClassIsMadeByItsIndexAndAnswersItsBases) {
    for (const ClassRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Building a std::string from null is undefined, so a missing name has to end the test
        // before the comparison.
        ASSERT_NE(voFactory::GetNameOfClass(row.index), nullptr);
        EXPECT_EQ(std::string(voFactory::GetNameOfClass(row.index)), row.name);

        // A class answers for itself too: row 0x0007 is asked about 0x0002, 0x021b and 0x0007.
        std::vector<uint16_t> answers = row.bases;
        answers.push_back(row.index);
        for (uint16_t base : answers)
            EXPECT_TRUE(voFactory::DerivesFrom(base, row.index)) << std::hex << base;

        voCreatable* obj = voFactory::Create(row.index);
        // Abstract classes stop here, with their ancestry already checked through the factory,
        // which needs no object.
        if (!row.creatable) {
            EXPECT_EQ(obj, nullptr);
            continue;
        }
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(std::string(obj->ClassName()), row.name);
        EXPECT_EQ(obj->ClassIndex(), row.index);
        // The pointer itself is compared, so a non-null answer at another address fails as well.
        for (uint16_t base : answers)
            EXPECT_EQ(obj->GetInterface(base), obj) << std::hex << base;
        obj->UnRef();
    }
}

TEST(SurfaceClassTable, MaterialDoesNotAnswerForTheSynchronisedObject) {
    // The base goes first, then the class asked about. Apart from crGMaterial and voShader, each
    // row has kSynched in its chain.
    EXPECT_FALSE(voFactory::DerivesFrom(kSynched, 0x0007));
    voCreatable* mat = voFactory::Create(0x0007);
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->GetInterface(kSynched), nullptr);
    // Nor for any other class of the table.
    for (const ClassRow& row : Rows()) {
        // Its own index is left out because the material does answer for that one.
        if (row.index != 0x0007) {
            EXPECT_EQ(mat->GetInterface(row.index), nullptr) << row.name;
        }
    }
    mat->UnRef();
}

} // namespace
