// The spawn and clone-spawn modifiers over the real resource manager: spawn
// points register with the avatar manager once per target and are found by
// name; a clone-spawn asks for a clone of its age's "BuiltIn" template,
// lets it join the clone room and warps it to its target, and its record
// puts the template name first.
#include "voAvatar/voSpawnModifier.h"
#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voMessageCreatable.h"
#include "voModifier/voModifierCreatable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SpawnTest : public test::PageResMgrFixture {
protected:
    static constexpr voLocation kObjectLoc = voLocation(0x180);
    static constexpr voLocation kBuiltInLoc = voLocation(0x181);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kObjectLoc, "SpawnAge", "Objects"));
        ASSERT_TRUE(fMgr->CreatePage(kBuiltInLoc, "SpawnAge", "BuiltIn"));
    }
    void TearDown() override {
        if (fCloneRoom)
            fCloneRoom->UnRegisterAs(kNetClientCloneRoom_KEY);
        UnloadLoaded(fClones);
        fClones.clear();
        // The objects first: they let go of the modifiers they list.
        UnloadLoaded(fKeys);
        UnloadLoaded(fModKeys);
        fModKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        PageResMgrFixture::TearDown();
    }

    // A scene object on the objects page, at a translation when given.
    voSceneObject* Object(const char* name, const crVector3* at = nullptr) {
        auto* so = new voSceneObject;
        const voKey key = fMgr->NewKey(name, so, kObjectLoc);
        fKeys.push_back(key);
        if (at) {
            auto* ci = new voCoordinateInterface;
            const voKey ciKey = fMgr->NewKey(ST::format("{}Coord", name), ci, kObjectLoc);
            fKeys.insert(fKeys.begin(), ciKey);
            fMgr->AddViaNotify(
                ciKey, new voObjRefMsg(key, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                voRefFlags::kActiveRef);
            crMatrix44 m, inv;
            m.MakeTranslateMat(*at);
            m.GetInverse(&inv);
            ci->SetTransform(m, inv);
            ci->FlushTransform();
        }
        return so;
    }
    // Modifiers go after the objects that list them.
    template <class T>
    T* Modifier(const char* name) {
        auto* mod = new T;
        fModKeys.push_back(fMgr->NewKey(name, mod, kObjectLoc));
        return mod;
    }

    // The clone room's stand-in, and clones that the network would load:
    // each requested clone gets a receiver behind its key at once.
    void ServeClones() {
        fCloneRoom = new test::RecordingReceiver;
        fKeys.push_back(fCloneRoom->RegisterAs(kNetClientCloneRoom_KEY));
        fApp->fOnGameMessage = [this](voMessage* msg) {
            if (auto* load = voLoadCloneMsg::ConvertNoRef(msg)) {
                auto* clone = new test::RecordingReceiver;
                clone->SetKey(load->GetCloneKey());
                fClones.push_back(load->GetCloneKey());
                fCloneObjects.push_back(clone);
            }
        };
    }

    std::vector<voKey> fModKeys; // the modifiers' keys
    test::TestAvatarMgr fAvatars;
    test::NetAppScope fApp;
    test::RecordingReceiver* fCloneRoom = nullptr; // its fixed key holds it
    std::vector<voKey> fClones;
    std::vector<test::RecordingReceiver*> fCloneObjects; // their keys hold them
};

TEST_F(SpawnTest, SpawnPointIsListedOncePerTarget) {
    voSceneObject* a = Object("DockA");
    voSceneObject* b = Object("DockB");
    voSceneObject* stranger = Object("Stranger");
    auto* spawn = Modifier<voSpawnModifier>("Spawn");

    a->AddModifier(spawn);
    b->AddModifier(spawn);
    ASSERT_EQ(fAvatars.NumSpawnPoints(), 2);
    EXPECT_EQ(fAvatars.GetSpawnPoint(0), spawn);
    EXPECT_EQ(fAvatars.GetSpawnPoint(1), spawn);

    spawn->RemoveTarget(stranger);
    EXPECT_EQ(fAvatars.NumSpawnPoints(), 2) << "an object that is no target takes no entry";
    a->RemoveModifier(spawn);
    EXPECT_EQ(fAvatars.NumSpawnPoints(), 1);
    EXPECT_EQ(spawn->GetNumTargets(), 1u);
    EXPECT_EQ(spawn->GetTarget(0), b);
}

TEST_F(SpawnTest, ADroppedSpawnPointLeavesTheManager) {
    voSceneObject* a = Object("DockA");
    voSceneObject* b = Object("DockB");
    // Gone while its targets still name it, as when its page goes first.
    auto* spawn = new voSpawnModifier;
    spawn->AddTarget(a);
    spawn->AddTarget(b);
    ASSERT_EQ(fAvatars.NumSpawnPoints(), 2);
    spawn->UnRef();
    EXPECT_EQ(fAvatars.NumSpawnPoints(), 0);
}

TEST_F(SpawnTest, FindSpawnPointTakesTheFirstNameThatContainsTheText) {
    // Entry 0 matches by its target's name, entry 1 exactly by its own.
    auto* first = Modifier<voSpawnModifier>("DockSpawn");
    auto* second = Modifier<voSpawnModifier>("LinkInPoint");
    auto* third = Modifier<voSpawnModifier>("Third");
    first->AddTarget(Object("LinkInPointDefault"));
    second->AddTarget(Object("Plain"));
    third->AddTarget(Object("Other"));

    struct Case {
        const char* text;
        int expected;
    };
    for (const Case& c : {Case{"", -1}, Case{"LinkInPoint", 0}, Case{"Dock", 0}, Case{"Third", 2},
                          Case{"Plain", 1}, Case{"linkinpoint", -1}, Case{"Nowhere", -1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fAvatars.FindSpawnPoint(c.text), c.expected);
    }
}

// A template name that is cut short or not UTF-8 refuses the record with one
// line, never an escaping exception; the name read before stays.
TEST_F(SpawnTest, CloneSpawnRefusesANameThatIsNotText) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // Reads as 0x7F 0xC0: a lead byte with nothing after it.
        {"not UTF-8", {0x02, 0xF0, 0x80, 0x3F}},
        {"cut short", {0x05, 0xF0, 0xAB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crRef<voCloneSpawnModifier> mod(new voCloneSpawnModifier, crStealRef);
        mod->SetTemplateName("Tree");
        crRAMStream s;
        s.Write(static_cast<uint32_t>(c.bytes.size()), c.bytes.data());
        s.Rewind();
        const size_t refusals = test::RefusalLines().size();
        EXPECT_NO_THROW(mod->Read(&s, fMgr));
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_EQ(mod->GetTemplateName(), "Tree");
    }
}

TEST_F(SpawnTest, CloneSpawnWithoutItsTemplateSendsNothing) {
    ServeClones();
    const crVector3 at(1.f, 2.f, 3.f);
    voSceneObject* spot = Object("Spot", &at);
    Object("Tree"); // on the objects page, not the built-in one
    auto* mod = Modifier<voCloneSpawnModifier>("Spawner");
    mod->SetTemplateName("Tree");

    spot->AddModifier(mod);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(fApp->fSent.empty());
    EXPECT_TRUE(fCloneRoom->fReceived.empty());
    EXPECT_TRUE(fClones.empty());
}

TEST_F(SpawnTest, EachTargetGivenSpawnsOneCloneAtIt) {
    ServeClones();
    const crVector3 at(10.f, -4.f, 2.5f);
    voSceneObject* spot = Object("Spot", &at);
    auto* tree = new voSceneObject;
    fKeys.push_back(fMgr->NewKey("Tree", tree, kBuiltInLoc));
    auto* mod = Modifier<voCloneSpawnModifier>("Spawner");
    mod->SetTemplateName("Tree");

    mod->SetTarget(spot);
    mod->SetTarget(spot);
    crgResMgr::Dispatch()->MsgQueueProcess();

    ASSERT_EQ(fClones.size(), 2u) << "the same target twice spawns twice";
    EXPECT_NE(fClones[0], fClones[1]);
    ASSERT_EQ(fApp->fSentClasses, (std::vector<std::string>{"voLoadCloneMsg", "voLoadCloneMsg"}));
    for (size_t i = 0; i < fClones.size(); ++i) {
        SCOPED_TRACE(i);
        const voUoid& uoid = fClones[i]->GetUoid();
        EXPECT_TRUE(uoid.IsClone());
        EXPECT_EQ(uoid.GetLocation(), kBuiltInLoc);
        EXPECT_EQ(uoid.GetObjectName(), "Tree");
        EXPECT_EQ(fCloneObjects[i]->Count(voWarpMsg::Index()), 1u) << "each clone is placed";
    }
    // The clone room is told of each clone as an object of its node.
    size_t nodeRefs = 0;
    for (const auto& got : fCloneRoom->fReceived) {
        if (got.fClass != voNodeRefMsg::Index())
            continue;
        EXPECT_EQ(got.fContext, voRefMsg::kOnRequest);
        EXPECT_EQ(got.fRef, fCloneObjects[nodeRefs]);
        ++nodeRefs;
    }
    EXPECT_EQ(nodeRefs, 2u);
}

TEST_F(SpawnTest, TheWarpCarriesTheTargetsPlace) {
    ServeClones();
    const crVector3 at(10.f, -4.f, 2.5f);
    voSceneObject* spot = Object("Spot", &at);
    fKeys.push_back(fMgr->NewKey("Tree", new voSceneObject, kBuiltInLoc));
    auto* mod = Modifier<voCloneSpawnModifier>("Spawner");
    mod->SetTemplateName("Tree");
    std::vector<crMatrix44> warps;
    fApp->fOnGameMessage = [this, &warps](voMessage* msg) {
        if (auto* load = voLoadCloneMsg::ConvertNoRef(msg)) {
            auto* clone = new test::RecordingReceiver;
            clone->SetKey(load->GetCloneKey());
            fClones.push_back(load->GetCloneKey());
            clone->fOnReceive = [&warps](voMessage* m) {
                if (auto* warp = voWarpMsg::ConvertNoRef(m)) {
                    warps.push_back(warp->GetTransform());
                    EXPECT_EQ(warp->GetWarpFlags(), 0u);
                }
            };
        }
    };

    spot->AddModifier(mod);
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].GetTranslate().fX, 10.f);
    EXPECT_EQ(warps[0].GetTranslate().fY, -4.f);
    EXPECT_EQ(warps[0].GetTranslate().fZ, 2.5f);

    // At export time a target spawns nothing.
    auto* quiet = Modifier<voCloneSpawnModifier>("Quiet");
    quiet->SetTemplateName("Tree");
    quiet->SetExportTime();
    quiet->SetTarget(spot);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(fClones.size(), 1u);
}

TEST_F(SpawnTest, CloneSpawnRecordPutsTheNameFirst) {
    crRef<voCloneSpawnModifier> mod(new voCloneSpawnModifier, crStealRef);
    mod->SetTemplateName("BigTree");
    crRAMStream out;
    mod->Write(&out, fMgr);
    const auto expected =
        test::ExpectedBytes().Safe("BigTree").NoKey().U32(mod->GetSynchFlags()).Bits({});
    EXPECT_EQ(test::Hex(out), test::Hex(expected.Get()));

    crRef<voCloneSpawnModifier> back(new voCloneSpawnModifier, crStealRef);
    out.Rewind();
    back->Read(&out, fMgr);
    EXPECT_EQ(back->GetTemplateName(), "BigTree");
    crRAMStream again;
    back->Write(&again, fMgr);
    EXPECT_EQ(test::Hex(again), test::Hex(out));
}

} // namespace
