// Every class of the avatar library that pages, state records or net
// messages carry, checked against the class index list: what the factory
// makes by index, and which indices each class answers for.
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "vnFactory/voFactory.h"
#include "voAvatar/voOneShotMod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Walks a hand-written table of class indices and compares it with what voFactory reports. A row
// gives an index, whether the factory makes an instance, a family and further bases; FamilyBases
// turns the family into the bases its classes share. AllNamed gathers the indices the table
// mentions, so a row is tested for the bases it has and for those it lacks. The same expectation
// is put first to the static DerivesFrom and then to GetInterface on a made object. A second test
// states a few relations and refusals directly.
enum Family { kBrainOrTask, kKeyed, kSynched, kModifier };

struct ClassRow {
    uint16_t index;
    // False for classes that have a name but for which Create returns null, such as voAvTaskIDX;
    // their ancestry is still checked through DerivesFrom.
    bool made;
    Family family;
    // The whole chain is written out, since nothing here follows a base to its own bases:
    // voArmatureLODModIDX lists voArmatureModIDX and repeats the two bases of that row.
    std::vector<uint16_t> bases; // besides its own index and its family's
};

std::vector<uint16_t> FamilyBases(Family f) {
    std::vector<uint16_t> out;
    // Families are compared by enumerator order, so each adds to the one before: kBrainOrTask
    // gives no index, kKeyed two, kSynched three, kModifier four. Reordering Family would change
    // what the rows expect.
    if (f >= kKeyed)
        out.insert(out.end(), {crKeyedObjectIDX, voReceiverIDX});
    if (f >= kSynched)
        out.push_back(voSynchedObjectIDX);
    if (f >= kModifier)
        out.push_back(voModifierIDX);
    return out;
}

const std::vector<ClassRow>& Table() {
    static const std::vector<ClassRow> rows = {
        {voSeekPointModIDX, true, kModifier, {voMultiModifierIDX}},
        {voOneShotModIDX, true, kModifier, {voMultiModifierIDX}},
        {voArmatureModIDX, true, kModifier, {voAGMasterModIDX, voArmatureModBaseIDX}},
        {voArmatureLODModIDX,
         true,
         kModifier,
         {voAGMasterModIDX, voArmatureModBaseIDX, voArmatureModIDX}},
        {voSittingModifierIDX, true, kModifier, {voSingleModifierIDX}},
        {voAvLadderModIDX, true, kModifier, {voSingleModifierIDX}},
        {voClothingItemIDX, true, kKeyed, {}},
        {voClothingOutfitIDX, true, kSynched, {}},
        {voClothingBaseIDX, true, kKeyed, {}},
        {voClothingMgrIDX, true, kKeyed, {}},
        {voMultistageBehModIDX, true, kModifier, {voSingleModifierIDX}},
        {voArmatureEffectsMgrIDX, true, kKeyed, {}},
        {voClothingSDLModifierIDX, true, kModifier, {voSingleModifierIDX, voSDLModifierIDX}},
        {voAvatarSDLModifierIDX, true, kModifier, {voSingleModifierIDX, voSDLModifierIDX}},
        {voAvatarPhysicalSDLModifierIDX, true, kModifier, {voSingleModifierIDX, voSDLModifierIDX}},
        {voArmatureEffectIDX, false, kKeyed, {}},
        {voArmatureEffectFootSoundIDX, true, kKeyed, {voArmatureEffectIDX}},
        {voAvatarMgrIDX, false, kKeyed, {}},
        {voNPCSpawnModIDX, true, kModifier, {voSingleModifierIDX}},
        {voCoopCoordinatorIDX, true, kKeyed, {}},
        {voArmatureModBaseIDX, true, kModifier, {voAGMasterModIDX}},
        {voSwimRegionInterfaceIDX, true, kSynched, {voObjInterfaceIDX}},
        {voSwimCircularCurrentRegionIDX,
         true,
         kSynched,
         {voObjInterfaceIDX, voSwimRegionInterfaceIDX}},
        {voSwimStraightCurrentRegionIDX,
         true,
         kSynched,
         {voObjInterfaceIDX, voSwimRegionInterfaceIDX}},
        {voArmatureBrainIDX, false, kBrainOrTask, {}},
        {voAvBrainHumanIDX, true, kBrainOrTask, {voArmatureBrainIDX}},
        {voAvBrainCritterIDX, true, kBrainOrTask, {voArmatureBrainIDX}},
        {voAvBrainDriveIDX, true, kBrainOrTask, {voArmatureBrainIDX}},
        {voAvBrainGenericIDX, true, kBrainOrTask, {voArmatureBrainIDX}},
        {voAvTaskIDX, false, kBrainOrTask, {}},
        {voAvAnimTaskIDX, true, kBrainOrTask, {voAvTaskIDX}},
        {voAvSeekTaskIDX, true, kBrainOrTask, {voAvTaskIDX}},
        {voAvOneShotTaskIDX, true, kBrainOrTask, {voAvTaskIDX}},
        {voAvTaskBrainIDX, true, kBrainOrTask, {voAvTaskIDX}},
        {voAnimStageIDX, true, kBrainOrTask, {}},
        {voAvTaskSeekIDX, true, kBrainOrTask, {voAvTaskIDX}},
        {voAvBrainSwimIDX, true, kBrainOrTask, {voArmatureBrainIDX}},
        {voAvBrainClimbIDX, true, kBrainOrTask, {voArmatureBrainIDX}},
        {voAvBrainCoopIDX, true, kBrainOrTask, {voArmatureBrainIDX, voAvBrainGenericIDX}},
        {voAvOneShotLinkTaskIDX, true, kBrainOrTask, {voAvTaskIDX, voAvOneShotTaskIDX}},
        {voAvBrainRideAnimatedPhysicalIDX, true, kBrainOrTask, {voArmatureBrainIDX}},
    };
    return rows;
}

// The indices any row names, so that each class is also checked against the
// indices it must NOT answer for.
std::vector<uint16_t> AllNamed() {
    // Rows state their family by enumerator, so the four shared base indices appear in no row and
    // have to be put in here.
    std::vector<uint16_t> all = FamilyBases(kModifier);
    for (const ClassRow& r : Table()) {
        all.push_back(r.index);
        all.insert(all.end(), r.bases.begin(), r.bases.end());
    }
    std::sort(all.begin(), all.end());
    // std::unique drops adjacent repeats only, so the sort must come first; voSingleModifierIDX,
    // for one, is named by several rows.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

TEST(AvatarClassTable, EveryClassIsMadeOrRefusedAndAnswersForItsBasesOnly) {
    // Notices a row added or lost; a new class in the table means raising this count.
    ASSERT_EQ(Table().size(), 41u);
    const std::vector<uint16_t> named = AllNamed();
    for (const ClassRow& r : Table()) {
        const char* name = voFactory::GetNameOfClass(r.index);
        SCOPED_TRACE(name ? name : "(unnamed)");
        ASSERT_NE(name, nullptr);
        std::vector<uint16_t> yes = FamilyBases(r.family);
        yes.insert(yes.end(), r.bases.begin(), r.bases.end());
        // A class answers for its own index too, both in DerivesFrom and in GetInterface.
        yes.push_back(r.index);
        for (uint16_t other : named) {
            const bool expected = std::find(yes.begin(), yes.end(), other) != yes.end();
            // The base comes first and the class asked about second; swapping them would ask
            // whether the base derives from the row's class.
            EXPECT_EQ(voFactory::DerivesFrom(other, r.index), expected)
                << voFactory::GetNameOfClass(other);
        }

        crRef<voCreatable> made(voFactory::Create(r.index), crStealRef);
        EXPECT_EQ(made != nullptr, r.made);
        // A refused class has no instance to query, so its row ends here. This also protects the
        // dereferences below when the factory fails to make a class it should.
        if (!made)
            continue;
        EXPECT_EQ(made->ClassIndex(), r.index);
        EXPECT_STREQ(made->ClassName(), name);
        for (uint16_t other : named) {
            const bool expected = std::find(yes.begin(), yes.end(), other) != yes.end();
            EXPECT_EQ(made->GetInterface(other) != nullptr, expected)
                << voFactory::GetNameOfClass(other);
        }
        // Keyed classes are receivers themselves; brains, tasks and stages
        // are not.
        EXPECT_EQ(made->GetInterface(voReceiverIDX),
                  r.family == kBrainOrTask ? nullptr : made.Get());
    }
}

// Spells out single relations without Table or its helpers, so a mistake in the shared expectation
// code cannot hide them.
TEST(AvatarClassTable, NamedPairs) {
    EXPECT_FALSE(voFactory::DerivesFrom(voAvBrainHumanIDX, voAvBrainRideAnimatedPhysicalIDX));
    EXPECT_TRUE(voFactory::DerivesFrom(voArmatureBrainIDX, voAvBrainRideAnimatedPhysicalIDX));
    EXPECT_TRUE(voFactory::DerivesFrom(voAvTaskIDX, voAvOneShotLinkTaskIDX));
    EXPECT_TRUE(voFactory::DerivesFrom(voAvOneShotTaskIDX, voAvOneShotLinkTaskIDX));
    EXPECT_FALSE(voFactory::DerivesFrom(voArmatureBrainIDX, voAnimStageIDX));

    EXPECT_EQ(voFactory::Create(0x499), nullptr);
    EXPECT_EQ(voFactory::Create(voAvTaskIDX), nullptr);
    // The raw number pins the index value itself: renumbering the list would leave a check through
    // voOneShotModIDX passing, but not this one.
    crRef<voCreatable> oneShot(voFactory::Create(0x077), crStealRef);
    EXPECT_NE(voOneShotMod::ConvertNoRef(oneShot.Get()), nullptr);
}

} // namespace
