// The human brain's tables: the bone map filled from the skeleton's channel
// names, and the seventeen behaviours built from the avatar's prefixed
// animations (all of them, or none when a required one is missing).
#include "AvatarTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "vnFactory/voFactory.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voHumanBehaviors.h"

#include <gtest/gtest.h>

using namespace avtest;

namespace {

// Notes every bone name the brain asks for.
class NotingAvatar : public voArmatureMod {
public:
    using voArmatureMod::FindBone;
    voSceneObject* FindBone(const ST::string& name) override {
        fAsked.push_back(name.c_str());
        return voArmatureMod::FindBone(name);
    }
    std::vector<std::string> fAsked;
};

const char* const kRequired[] = {"Idle",     "Walk",      "Run",      "WalkBack",
                                 "StepLeft", "StepRight", "TurnLeft", "TurnRight"};

class HumanTablesTest : public ArmatureFixture {
protected:
    crRef<voAvBrainHuman> Brain() { return crRef<voAvBrainHuman>(new voAvBrainHuman, crStealRef); }
    void Clips(std::initializer_list<const char*> skip = {}) {
        for (const char* base : kRequired) {
            if (std::find_if(skip.begin(), skip.end(),
                             [&](const char* s) { return std::string(s) == base; }) == skip.end()) {
                const std::string name = std::string("Male") + base;
                DoorClip(name.c_str(), "Door");
            }
        }
    }
};

// Ids 0 to 75 are asked for once each, in order, and only found names are
// mapped: "Print_L Foot" keeps its space, extra bones are not mapped.
TEST_F(HumanTablesTest, BoneMapFollowsTheTable) {
    voSceneObject* so = nullptr;
    auto* arm = AddArmature<NotingAvatar>("Avatar", &so);
    struct Bone {
        const char* object;
        const char* channel;
    } bones[] = {{"Root", "Bone_Root"},
                 {"LFootPrint", "Print_L Foot"},
                 {"Fused", "Print_LFoot"},
                 {"Thumb", "Bone_RThumb3"},
                 {"Tail", "Bone_Tail"}};
    std::map<std::string, voSceneObject*> objects;
    for (const Bone& b : bones) {
        objects[b.object] = MakeObject(b.object, so);
        AddChannelMod(objects[b.object], b.channel);
    }

    auto brain = Brain();
    brain->Activate(arm);

    ASSERT_EQ(arm->fAsked.size(), 76u);
    for (uint32_t id = 0; id < 76; ++id)
        EXPECT_EQ(arm->fAsked[id], voAvBrainHuman::kBoneNames[id]) << id;
    EXPECT_EQ(arm->fAsked[0], "Bone_Root");
    EXPECT_EQ(arm->fAsked[4], "Print_L Foot");
    EXPECT_EQ(arm->fAsked[75], "Bone_RThumb3");

    EXPECT_EQ(arm->FindBone(uint32_t(voAvBrainHuman::Pelvis)), objects["Root"]);
    EXPECT_EQ(arm->FindBone(uint32_t(voAvBrainHuman::LFootPrint)), objects["LFootPrint"]);
    EXPECT_EQ(arm->FindBone(uint32_t(voAvBrainHuman::RThumb3)), objects["Thumb"]);
    EXPECT_EQ(arm->FindBone(uint32_t(voAvBrainHuman::LThigh)), nullptr);
    EXPECT_EQ(arm->FindBone(uint32_t(76)), nullptr);
}

// With the eight required clips the avatar gets all seventeen behaviours
// with the table's rates and types; idle is on, the rest off, and the
// jumps, without their clips, never start.
TEST_F(HumanTablesTest, RequiredClipsGiveAllBehaviors) {
    voSceneObject* so = nullptr;
    auto* arm = AddArmature("Avatar", &so);
    Clips();
    auto brain = Brain();
    brain->Activate(arm);

    ASSERT_EQ(brain->GetNumBehaviors(), size_t(voAvBrainHuman::kHuBehaviorMax));
    using T = voHBehavior;
    struct Row {
        const char* clip; // after the prefix; null for none
        float in, out;
        uint32_t type;
    } rows[] = {
        {"Idle", 3, 3, T::kBehaviorTypeIdle},
        {"Walk", 3, 5, T::kBehaviorTypeWalk},
        {"Run", 3, 2, T::kBehaviorTypeRun},
        {"WalkBack", 3, 3, T::kBehaviorTypeWalkBack},
        {"TurnLeft", 3, 6, T::kBehaviorTypeTurnLeft},
        {"TurnRight", 3, 6, T::kBehaviorTypeTurnRight},
        {"StepLeft", 3, 3, T::kBehaviorTypeSidestepLeft},
        {"StepRight", 3, 3, T::kBehaviorTypeSidestepRight},
        {nullptr, 1, 10, T::kBehaviorTypeFall},
        {nullptr, 3, 3, T::kBehaviorTypeStandingJump},
        {nullptr, 10, 3, T::kBehaviorTypeWalkingJump},
        {nullptr, 10, 2, T::kBehaviorTypeRunningJump},
        {nullptr, 6, 3, T::kBehaviorTypeGroundImpact},
        {nullptr, 6, 3, T::kBehaviorTypeRunningImpact},
        {nullptr, 3, 3, T::kBehaviorTypeMovingTurnLeft},
        {nullptr, 3, 3, T::kBehaviorTypeMovingTurnRight},
        {nullptr, 3, 3, T::kBehaviorTypePushWalk},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        auto* b = static_cast<voHBehavior*>(brain->GetBehavior(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetIndex(), i);
        EXPECT_EQ(b->GetFadeIn(), rows[i].in);
        EXPECT_EQ(b->GetFadeOut(), rows[i].out);
        EXPECT_EQ(b->GetType(), rows[i].type);
        if (rows[i].clip) {
            ASSERT_NE(b->GetAnimInstance(), nullptr);
            EXPECT_EQ(b->GetAnimInstance()->GetName(), ST::string("Male") + rows[i].clip);
            EXPECT_EQ(b->GetAnimInstance()->GetBlend(), i == 0 ? 1.f : 0.f);
        } else {
            EXPECT_EQ(b->GetAnimInstance(), nullptr);
        }
        EXPECT_EQ(b->GetStrength(), i == 0 ? 1.f : 0.f);
    }
    EXPECT_EQ(arm->GetNumAnimations(), 8u);

    // A pending jump request with the key held: no jump without its clip.
    arm->GetMoveFlags().SetBit(B_CONTROL_JUMP);
    arm->GetMoveFlags().SetBit(B_CONTROL_CONSUMABLE_JUMP);
    for (int i : {voAvBrainHuman::kStandingJump, voAvBrainHuman::kWalkingJump,
                  voAvBrainHuman::kRunningJump})
        EXPECT_FALSE(static_cast<voHBehavior*>(brain->GetBehavior(i))->PreCondition(0, 0.1f));
    EXPECT_TRUE(arm->GetMoveFlags().IsBitSet(B_CONTROL_CONSUMABLE_JUMP));
}

// Without one required clip there are no behaviours at all, and the
// queries answer as for a brain at rest.
TEST_F(HumanTablesTest, MissingRequiredClipGivesNoBehaviors) {
    for (const char* missing : kRequired) {
        SCOPED_TRACE(missing);
        voSceneObject* so = nullptr;
        auto* arm = AddArmature(std::string("Avatar") + missing, &so);
        Clips({missing});
        auto brain = Brain();
        brain->Activate(arm);
        EXPECT_EQ(brain->GetNumBehaviors(), 0u);
        EXPECT_EQ(arm->GetNumAnimations(), 0u);
        EXPECT_FALSE(brain->IsMovingForward());
        EXPECT_FALSE(brain->IsBehaviorPlaying(voAvBrainHuman::kIdle));
        EXPECT_TRUE(brain->IsMovementZeroBlend());
        fMgr->UnloadAll();
    }
}

// The record is the base placeholder and one byte for the actor flag; the
// factory makes the brain by its class index.
TEST_F(HumanTablesTest, RecordAndClass) {
    for (bool actor : {false, true}) {
        crRef<voAvBrainHuman> brain(new voAvBrainHuman(actor), crStealRef);
        std::vector<uint8_t> bytes = Record(brain.Get());
        ASSERT_EQ(bytes.size(), 22u);
        EXPECT_EQ(bytes[21], actor ? 1 : 0);
        bytes[21] = actor ? 7 : 0; // any non-zero byte reads as true
        crRAMStream s;
        test::Fill(s, bytes);
        auto read = Brain();
        read->Read(&s, fMgr);
        EXPECT_EQ(read->IsActor(), actor);
    }
    // A record that ends before the actor byte is refused with one line.
    const size_t refusals = test::RefusalLines().size();
    crRAMStream cut;
    test::Fill(cut, std::vector<uint8_t>(21, 0));
    auto read = Brain();
    read->Read(&cut, fMgr);
    EXPECT_FALSE(read->IsActor());
    EXPECT_EQ(test::RefusalLines().size(), refusals + 1);

    voCreatable* made = voFactory::Create(0x35c);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetInterface(0x35c), made);
    EXPECT_EQ(made->GetInterface(0x35b), made);
    EXPECT_EQ(made->GetInterface(voArmatureModBase::Index()), nullptr);
    made->UnRef();
}

} // namespace
