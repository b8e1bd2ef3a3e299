// Exclude regions in a scene of armatures: entries and exits listed,
// clearing sends each avatar inside to its nearest safe point and closes the
// physical, releasing opens it, and the "XRegion" state closes it without
// moving anyone.

#include "voModifier/voExcludeRegionModifier.h"
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/UserData.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voExcludeRegionMsg.h"
#include "voPhysX/voSimDefs.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SetUp parses this text under these exact names; the state tests later build records of "XRegion"
// and look up "cleared" in them, so renaming either here breaks those lookups.
const char* const kXRegionSDL = R"(
STATEDESC XRegion
{
    VERSION 1
    VAR bool cleared[1] DEFAULT=0
}
)";

// A physical that keeps its group and line-of-sight bits.
class GroupPhysical : public scenetest::TestPhysical {
public:
    int GetGroup() const override { return fGroup; }
    // The group is kept in a plain member, so a test can read from fPhys what the region set last
    // without a real physics engine.
    void SetGroup(int group) override { fGroup = group; }
    // Adding and removing touch only the bits in flag: from kLOSDBCustom, adding kLOSDBUIBlockers
    // and removing it again gives kLOSDBCustom back. The casts narrow the int that the bit
    // operators yield.
    void AddLOSDB(uint16_t flag) override { fLOS = static_cast<uint16_t>(fLOS | flag); }
    void RemoveLOSDB(uint16_t flag) override { fLOS = static_cast<uint16_t>(fLOS & ~flag); }
    uint16_t GetAllLOSDBs() override { return fLOS; }

    // Starts as an open region, the same group the tests expect after a release.
    int fGroup = voSimDefs::kGroupDetector;
    uint16_t fLOS = voSimDefs::kLOSDBCustom; // a bit the region leaves alone
};

// One seek as an avatar got it.
struct Seek {
    // Name of the armature's key, not of the scene object: AddAvatar("A") is logged as
    // "AArmature". MsgReceive fills this struct by position, so the order of the fields matters.
    std::string fWho;
    voKey fPoint;
    float fDuration = 0.f;
    bool fSmart = true;
    uint8_t fFlags = 0;
    uint32_t fBCast = 0;
};

// One ladder exit as an avatar got it.
struct StageGo {
    std::string fWho;
    voKey fSender;
    uint32_t fType = 0;
    int32_t fStage = 0;
    // The defaults from here down are the opposite of what the ladder test expects (false, false,
    // 0, 0), so a value that was not copied would show up as a failure.
    bool fSetTime = true, fSetDirection = true;
    int32_t fLoops = -1;
    float fTransition = -1.f;
};

// An armature that notes the seeks and generic-brain commands it is sent.
class SeekingArmature : public voArmatureMod {
public:
    // Both logged kinds return true without reaching the base class, so no seek starts and a
    // ladder brain stays on the stack; what the test sees is just what the region sent. Other
    // messages are handled as in a normal armature.
    bool MsgReceive(voMessage* msg) override {
        if (auto* go = voAvBrainGenericMsg::ConvertNoRef(msg)) {
            fStages->push_back({GetKeyName().c_str(), go->GetSender(), go->fType, go->fWhichStage,
                                go->fSetTime, go->fSetDirection, go->fNewLoopCount,
                                go->fTransitionTime});
            return true;
        }
        if (auto* seek = voAvSeekMsg::ConvertNoRef(msg)) {
            fSeeks->push_back({GetKeyName().c_str(), seek->fSeekPoint, seek->fDuration,
                               seek->fSmartSeek, seek->fFlags, seek->GetAllBCastFlags()});
            return true;
        }
        return voArmatureMod::MsgReceive(msg);
    }
    // Both pointers lead into the fixture and are used unchecked, so they must be set before a
    // seek or stage command arrives; AddAvatar does it straight after creating the armature.
    std::vector<Seek>* fSeeks = nullptr;
    std::vector<StageGo>* fStages = nullptr;
};

// Builds one region: a scene object whose simulation interface holds fPhys and whose modifier is
// fRegion. The armatures log into the same two lists, so the order of entries across avatars is
// the order of sending.
class ExcludeRegionTest : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        Parse(kXRegionSDL, "xregion.sdl");
        fRegionObj = MakeObject("Region");
        auto* sim = fMgr->AddLoaded<voSimulationInterface>("RegionSim");
        fPhys = fMgr->AddLoaded<GroupPhysical>("RegionPhys");
        LinkInterface(fRegionObj, sim);
        // The physical reaches the simulation interface through a reference message of type
        // kPhysical, and it does so before the region modifier is linked to the object.
        fMgr->AddViaNotify(
            fPhys->GetKey(),
            new voIntRefMsg(sim->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kPhysical, 0),
            voRefFlags::kActiveRef);
        fRegion = fMgr->AddLoaded<voExcludeRegionModifier>("RegionMod");
        LinkModifier(fRegionObj, fRegion);
    }
    void TearDown() override {
        fSeeks.clear(); // its keys go before the manager's records
        // Each StageGo holds its sender's key, so this list has to be emptied before the base
        // teardown as well.
        fStages.clear();
        ArmatureFixture::TearDown();
    }

    // Returns the scene object, since that is what collides with the region. Tests get at the
    // armature through GetModifier(0). Objects stand on the x axis, so the nearest safe point
    // follows from the difference in x alone.
    voSceneObject* AddAvatar(const std::string& name, float x) {
        voSceneObject* so = nullptr;
        auto* arm = AddArmature<SeekingArmature>(name, &so);
        arm->fSeeks = &fSeeks;
        arm->fStages = &fStages;
        Place(so, x, 0.f, 0.f);
        return so;
    }
    // The order of calls is the order of the region's list, which decides between points equally
    // far away.
    voSceneObject* AddSafePoint(const std::string& name, float x) {
        voSceneObject* so = MakeObject(name);
        Place(so, x, 0.f, 0.f);
        fRegion->AddSafePoint(so->GetKey());
        return so;
    }
    // Addressed to the region's scene object, as a physical's collision would be, so the modifier
    // gets it through its target; Command below goes to the modifier's own key.
    void Collide(voSceneObject* other, bool entering) {
        auto* msg = new voCollideMsg;
        msg->fOtherKey = other->GetKey();
        msg->fEntering = entering;
        msg->Send(fRegionObj->GetKey());
    }
    void Command(uint8_t cmd) {
        auto* msg = new voExcludeRegionMsg;
        msg->SetCmd(cmd);
        msg->Send(fRegion->GetKey());
    }

    std::vector<Seek> fSeeks;
    std::vector<StageGo> fStages;
    voSceneObject* fRegionObj = nullptr;
    GroupPhysical* fPhys = nullptr;
    voExcludeRegionModifier* fRegion = nullptr;
};

// A at -3 is 7 from West and 13 from the two eastern points, so it goes west. B at 4 is 14 from
// West and 6 from both East and EastToo, and the tie goes to East, which was added first.
TEST_F(ExcludeRegionTest, ClearingSendsEachAvatarToItsNearestSafePointAndCloses) {
    voSceneObject* west = AddSafePoint("West", -10.f);
    voSceneObject* east = AddSafePoint("East", 10.f);
    voSceneObject* eastToo = AddSafePoint("EastToo", 10.f); // as near as East
    voSceneObject* a = AddAvatar("A", -3.f);
    voSceneObject* b = AddAvatar("B", 4.f);
    // Has no armature: it is listed on entry like the avatars, which makes three listings, but
    // clearing sends it nothing, which leaves two seeks.
    voSceneObject* crate = MakeObject("Crate");
    fRegion->SetSeekTime(2.5f);
    fRegion->UseSmartSeek();
    Collide(a, true);
    Collide(crate, true);
    Collide(b, true);
    ASSERT_EQ(fRegion->GetContainedAvatars().size(), 3u);

    Command(voExcludeRegionMsg::kClear);
    ASSERT_EQ(fSeeks.size(), 2u);
    EXPECT_EQ(fSeeks[0].fWho, "AArmature");
    EXPECT_EQ(fSeeks[0].fPoint, west->GetKey());
    EXPECT_EQ(fSeeks[1].fWho, "BArmature");
    EXPECT_EQ(fSeeks[1].fPoint, east->GetKey()) << "the first of equals";
    EXPECT_NE(fSeeks[1].fPoint, eastToo->GetKey());
    for (const Seek& s : fSeeks) {
        EXPECT_EQ(s.fDuration, 2.5f);
        EXPECT_TRUE(s.fSmart);
        EXPECT_EQ(s.fFlags, 3);
        EXPECT_EQ(s.fBCast,
                  uint32_t(voMessage::kLocalPropagate | voMessage::kPropagateToModifiers));
    }
    // No exit was sent; clearing itself empties the list.
    EXPECT_TRUE(fRegion->GetContainedAvatars().empty());
    EXPECT_EQ(fPhys->fGroup, voSimDefs::kGroupExcludeRegion);
    // The UI blocker bit joins the custom bit already there. The camera bit stays off because
    // SetBlockCameras was not called.
    EXPECT_EQ(fPhys->fLOS, voSimDefs::kLOSDBCustom | voSimDefs::kLOSDBUIBlockers)
        << "cameras untouched";

    // Released: open again, and entries are listed again.
    Command(voExcludeRegionMsg::kRelease);
    EXPECT_EQ(fPhys->fGroup, voSimDefs::kGroupDetector);
    EXPECT_EQ(fPhys->fLOS, voSimDefs::kLOSDBCustom);
    Collide(a, true);
    EXPECT_EQ(fRegion->GetContainedAvatars(), std::vector<voKey>{a->GetKey()});
    // Still the two seeks from the clear: neither the release nor the new entry moves anyone.
    EXPECT_EQ(fSeeks.size(), 2u);
}

// A climber leaves its ladder instead of seeking; a generic brain of another
// kind does not count.
TEST_F(ExcludeRegionTest, ClearingTakesAClimberOffItsLadder) {
    AddSafePoint("Safe", 10.f);
    voSceneObject* climber = AddAvatar("Climber", 0.f);
    // The control case: this avatar also has a generic brain, but of type kEmote, so it has to
    // seek like an avatar without one.
    voSceneObject* dancer = AddAvatar("Dancer", 1.f);
    auto* ladder = new voAvBrainGeneric;
    ladder->SetType(voAvBrainGeneric::kLadder);
    voArmatureMod::ConvertNoRef(climber->GetModifier(0))->PushBrain(ladder);
    auto* emote = new voAvBrainGeneric;
    emote->SetType(voAvBrainGeneric::kEmote);
    voArmatureMod::ConvertNoRef(dancer->GetModifier(0))->PushBrain(emote);
    // Another brain on top of the ladder brain: still on the ladder.
    voArmatureMod::ConvertNoRef(climber->GetModifier(0))->PushBrain(new avtest::TestBrain);
    Collide(climber, true);
    Collide(dancer, true);

    Command(voExcludeRegionMsg::kClear);
    ASSERT_EQ(fStages.size(), 1u);
    EXPECT_EQ(fStages[0].fWho, "ClimberArmature");
    EXPECT_FALSE(fStages[0].fSender) << "from no sender";
    EXPECT_EQ(fStages[0].fType, uint32_t(voAvBrainGenericMsg::kGotoStage));
    // Leaving the ladder is one jump to stage -1 that sets neither time nor direction and has no
    // loops and no transition.
    EXPECT_EQ(fStages[0].fStage, -1);
    EXPECT_FALSE(fStages[0].fSetTime);
    EXPECT_FALSE(fStages[0].fSetDirection);
    EXPECT_EQ(fStages[0].fLoops, 0);
    EXPECT_EQ(fStages[0].fTransition, 0.f);
    ASSERT_EQ(fSeeks.size(), 1u) << "the climber does not seek";
    EXPECT_EQ(fSeeks[0].fWho, "DancerArmature");
    EXPECT_EQ(fPhys->fGroup, voSimDefs::kGroupExcludeRegion);
}

TEST_F(ExcludeRegionTest, WithoutSafePointsTheRegionStillCloses) {
    voSceneObject* a = AddAvatar("A", 0.f);
    // A key with no object behind it: the list of safe points is not empty, yet it offers no
    // position to measure or seek to.
    fRegion->AddSafePoint(fMgr->AddKey("Unloaded", voSceneObjectIDX));
    fRegion->SetBlockCameras(true);
    // With an avatar inside, the empty seek log below shows that the missing point stopped the
    // seek, not an empty region.
    Collide(a, true);
    Command(voExcludeRegionMsg::kClear);
    EXPECT_TRUE(fSeeks.empty());
    EXPECT_EQ(fPhys->fGroup, voSimDefs::kGroupExcludeRegion);
    EXPECT_EQ(fPhys->fLOS, voSimDefs::kLOSDBCustom | voSimDefs::kLOSDBUIBlockers |
                               voSimDefs::kLOSDBCameraBlockers);
    Command(voExcludeRegionMsg::kRelease);
    // Release takes off the camera bit along with the UI bit and leaves the custom bit, as before
    // the clear.
    EXPECT_EQ(fPhys->fLOS, voSimDefs::kLOSDBCustom);
}

// Entries are not merged, and an exit removes one listing: two entries make 2, the first exit
// leaves 1, the second 0. The third exit finds nothing to remove and must do no harm.
TEST_F(ExcludeRegionTest, TwoEntriesAndOneExitKeepOneListing) {
    voSceneObject* a = AddAvatar("A", 0.f);
    Collide(a, true);
    Collide(a, true);
    Collide(a, false);
    EXPECT_EQ(fRegion->GetContainedAvatars(), std::vector<voKey>{a->GetKey()});
    Collide(a, false);
    Collide(a, false);
    EXPECT_TRUE(fRegion->GetContainedAvatars().empty());
}

// An avatar listed twice is still one avatar: clearing moves it once, and
// takes a climber off its ladder once.
TEST_F(ExcludeRegionTest, ClearingMovesAnAvatarListedTwiceOnce) {
    AddSafePoint("Safe", 10.f);
    voSceneObject* a = AddAvatar("A", 0.f);
    voSceneObject* climber = AddAvatar("Climber", 1.f);
    auto* ladder = new voAvBrainGeneric;
    ladder->SetType(voAvBrainGeneric::kLadder);
    voArmatureMod::ConvertNoRef(climber->GetModifier(0))->PushBrain(ladder);
    // The order is a, climber, a, climber, so the repeats are not neighbours; skipping only
    // adjacent duplicates would still move both avatars twice.
    for (voSceneObject* so : {a, climber, a, climber})
        Collide(so, true);
    ASSERT_EQ(fRegion->GetContainedAvatars().size(), 4u);

    Command(voExcludeRegionMsg::kClear);
    ASSERT_EQ(fSeeks.size(), 1u);
    EXPECT_EQ(fSeeks[0].fWho, "AArmature");
    ASSERT_EQ(fStages.size(), 1u);
    EXPECT_EQ(fStages[0].fWho, "ClimberArmature");
    EXPECT_TRUE(fRegion->GetContainedAvatars().empty());
}

// The safe point and the listed avatar are there so that a seek would be possible; applying the
// state must still send none.
TEST_F(ExcludeRegionTest, ReceivedClearedStateClosesWithoutMovingAnyone) {
    AddSafePoint("Out", 5.f);
    voSceneObject* a = AddAvatar("A", 0.f);
    Collide(a, true);
    ASSERT_NE(fRegion->GetSDLModifier(), nullptr);
    auto* rec = new voStateDataRecord("XRegion");
    ASSERT_NE(rec->FindVar("cleared"), nullptr);
    rec->FindVar("cleared")->Set(true);
    Receive(fRegionObj, "XRegion", rec);
    EXPECT_TRUE(fSeeks.empty());
    EXPECT_EQ(fPhys->fGroup, voSimDefs::kGroupExcludeRegion);
    // The avatar stays listed, unlike after a kClear command, which empties the list.
    EXPECT_EQ(fRegion->GetContainedAvatars().size(), 1u);
}

// Opens the state modifier's halves to the test.
class ProbeSDL : public voExcludeRegionSDLModifier {
public:
    using voExcludeRegionSDLModifier::IPutCurrentStateIn;
    using voExcludeRegionSDLModifier::voExcludeRegionSDLModifier;
};

TEST_F(ExcludeRegionTest, SentStateSaysWhetherThePhysicalIsClosed) {
    // A second state modifier over the same region, used only to call the protected writer; it is
    // not attached to the object. crStealRef hands the reference from new to the crRef.
    crRef<ProbeSDL> probe(new ProbeSDL(fRegion), crStealRef);
    for (bool cleared : {true, false}) {
        Command(cleared ? voExcludeRegionMsg::kClear : voExcludeRegionMsg::kRelease);
        voStateDataRecord rec("XRegion");
        // The record starts with the wrong answer, and so does sent below, so a write or a Get
        // that does nothing fails the comparison. In the first round the record holds false and
        // must come back true.
        rec.FindVar("cleared")->Set(!cleared);
        probe->IPutCurrentStateIn(&rec);
        bool sent = !cleared;
        rec.FindVar("cleared")->Get(&sent);
        EXPECT_EQ(sent, cleared);
    }
}

TEST_F(ExcludeRegionTest, EachTargetGetsItsOwnStateModifier) {
    voExcludeRegionSDLModifier* first = fRegion->GetSDLModifier();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTarget(), fRegionObj);
    EXPECT_STREQ(first->GetSDLName(), "XRegion");
    // The object carries two modifiers, the region and the state modifier made for it. Removing
    // the region must take both away, hence the count of 0, and adding it again brings the count
    // back to 2.
    fRegionObj->RemoveModifier(fRegion);
    EXPECT_EQ(fRegion->GetSDLModifier(), nullptr);
    EXPECT_EQ(fRegionObj->GetNumModifiers(), 0u);
    fRegionObj->AddModifier(fRegion);
    ASSERT_NE(fRegion->GetSDLModifier(), nullptr);
    EXPECT_EQ(fRegionObj->GetNumModifiers(), 2u);
}

TEST_F(ExcludeRegionTest, RecordRoundTripAndRefusal) {
    crRef<voExcludeRegionModifier> src(new voExcludeRegionModifier, crStealRef);
    EXPECT_EQ(src->GetSeekTime(), 10.f);
    // Keys without loaded objects are enough, as a record stores the keys and not the objects.
    src->AddSafePoint(fMgr->AddKey("P1", voSceneObjectIDX));
    src->AddSafePoint(fMgr->AddKey("P2", voSceneObjectIDX));
    src->UseSmartSeek();
    src->SetSeekTime(4.f);
    crRAMStream out;
    src->Write(&out, fMgr);
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    // Fixes the layout byte for byte: the base part, the count, the keys in list order, one byte
    // for smart seek, then the seek time.
    EXPECT_EQ(bytes, scenetest::Rec(fMgr)
                         .Synched(voKey())
                         .U32(0)
                         .U32(2)
                         .Key(src->GetSafePoints()[0])
                         .Key(src->GetSafePoints()[1])
                         .U8(1)
                         .F32(4.f)
                         .Get());
    crRef<voExcludeRegionModifier> copy(new voExcludeRegionModifier, crStealRef);
    crRAMStream in;
    copy->Read(&test::Fill(in, bytes), fMgr);
    EXPECT_EQ(copy->GetSafePoints(), src->GetSafePoints());
    EXPECT_TRUE(copy->GetSeek());
    EXPECT_EQ(copy->GetSeekTime(), 4.f);
    // Reading again replaces the points rather than adding to them.
    crRAMStream again;
    copy->Read(&test::Fill(again, bytes), fMgr);
    EXPECT_EQ(copy->GetSafePoints(), src->GetSafePoints());

    // A negative count reads no keys; a count beyond the record is refused.
    crRef<voExcludeRegionModifier> neg(new voExcludeRegionModifier, crStealRef);
    crRAMStream n;
    // After the count of -3 the reader must stay in step with the stream: it takes the flag byte
    // and then 1.0, which differs from the default of 10 and so proves the read went on.
    neg->Read(&test::Fill(n, scenetest::Rec(fMgr).Synched(voKey()).U32(0).I32(-3).U8(0).F32(1.f)),
              fMgr);
    EXPECT_TRUE(neg->GetSafePoints().empty());
    EXPECT_EQ(neg->GetSeekTime(), 1.f);
    // The refusal log may already hold lines, so the test checks the growth by one and not the
    // total.
    const size_t before = test::RefusalLines().size();
    crRef<voExcludeRegionModifier> big(new voExcludeRegionModifier, crStealRef);
    crRAMStream b;
    // The record ends right after the count, so not one of the 0x7FFFFFFF keys announced is there.
    big->Read(&test::Fill(b, scenetest::Rec(fMgr).Synched(voKey()).U32(0).U32(0x7FFFFFFF)), fMgr);
    EXPECT_TRUE(big->GetSafePoints().empty());
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
}

} // namespace
