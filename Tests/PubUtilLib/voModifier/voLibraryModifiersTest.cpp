/*
 * Tests three modifiers that mostly hold lists of keys or objects: one that announces avatars to
 * decal managers, an image library and a list of interface keys. Collisions sent to a region
 * object reach the decal modifier, which messages its managers; DecalMgrLog turns each message
 * into an entry of the fixture's fGot, so the order of entries is the order of sending. The record
 * tests compare written bytes with ones built by hand through scenetest::Rec, or read such bytes
 * back. The three differ in how reading treats existing entries and empty slots, which is what the
 * tests pin down.
 */
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/UserData.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voModifier/voDecalEnableMod.h"
#include "voModifier/voImageLibMod.h"
#include "voModifier/voInterfaceInfoModifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One decal-enable message as a decal manager got it.
struct Enable {
    std::string fWho;
    // Key of the armature, not of the scene object that collided.
    voKey fKey;
    uint32_t fFlags = 0;
    uint32_t fID = 0;
    float fWet = 0.f;
    double fTime = -1.0;
};

class DecalMgrLog : public crKeyedObject {
public:
    // The log belongs to the fixture and is only pointed to, so it must outlive this object's last
    // message.
    explicit DecalMgrLog(std::vector<Enable>* log) : fLog(log) {}
    bool MsgReceive(voMessage* msg) override {
        auto* enable = voDynaDecalEnableMsg::ConvertNoRef(msg);
        if (!enable)
            return crKeyedObject::MsgReceive(msg);
        // Packs the two queries into one number to compare: entering is expected as 2 and leaving
        // as 3, so leaving adds the end bit to the armature bit.
        uint32_t flags = (enable->IsArmature() ? voDynaDecalEnableMsg::kArmature : 0) |
                         (enable->AtEnd() ? voDynaDecalEnableMsg::kAtEnd : 0);
        fLog->push_back({GetKeyName().c_str(), enable->GetArmKey(), flags, enable->GetID(),
                         enable->GetWetLength(), enable->GetContactTime()});
        return true;
    }

private:
    std::vector<Enable>* fLog;
};

class LibraryModifiersTest : public avtest::ArmatureFixture {
protected:
    void TearDown() override {
        fGot.clear(); // its keys go before the manager's records
        ArmatureFixture::TearDown();
    }
    // The name given here comes back as fWho, which is how a test tells the managers apart.
    voKey AddDecalMgr(const std::string& name) {
        auto* mgr = new DecalMgrLog(&fGot);
        mgr->SetKey(fMgr->AddKey(name.c_str(), crKeyedObjectIDX));
        return mgr->GetKey();
    }
    static void Collide(voSceneObject* region, voSceneObject* other, bool entering) {
        auto* msg = new voCollideMsg;
        msg->fOtherKey = other->GetKey();
        msg->fEntering = entering;
        msg->Send(region->GetKey());
    }
    template <class T>
    std::vector<uint8_t> Bytes(T* obj) {
        // A new stream for each call, so the result holds this one record and can be compared
        // whole.
        crRAMStream s;
        obj->Write(&s, fMgr);
        return test::StreamBytes(s);
    }

    std::vector<Enable> fGot;
};

TEST_F(LibraryModifiersTest, DecalEnableTellsEachManagerWhenAnAvatarEntersAndLeaves) {
    voSceneObject* region = MakeObject("Puddle");
    auto* mod = fMgr->AddLoaded<voDecalEnableMod>("PuddleDecals");
    mod->AddDecalKey(AddDecalMgr("Wet"));
    mod->AddDecalKey(AddDecalMgr("Ripples"));
    mod->SetWetLength(4.5f);
    LinkModifier(region, mod);
    voSceneObject* avatarObj = nullptr;
    voArmatureMod* avatar = AddArmature("Avatar", &avatarObj);
    voSceneObject* crate = MakeObject("Crate");

    // Both directions are tried, since an exit could send a message even where the entry did not.
    Collide(region, crate, true);
    Collide(region, crate, false);
    EXPECT_TRUE(fGot.empty()) << "not an avatar";

    Collide(region, avatarObj, true);
    Collide(region, avatarObj, false);
    ASSERT_EQ(fGot.size(), 4u);
    // Each collision goes to both managers, in the order they were added, before the next
    // collision is handled; hence Wet, Ripples on entry and again on exit.
    const char* who[] = {"Wet", "Ripples", "Wet", "Ripples"};
    const uint32_t flags[] = {2, 2, 3, 3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fGot[i].fWho, who[i]);
        EXPECT_EQ(fGot[i].fFlags, flags[i]);
        EXPECT_EQ(fGot[i].fKey, avatar->GetKey());
        EXPECT_EQ(fGot[i].fID, 0xFFFFFFFFu);
        EXPECT_EQ(fGot[i].fWet, 4.5f);
        // Exact equality needs a clock that stands still between the sending and this check.
        EXPECT_EQ(fGot[i].fTime, crTimer::GetSysSeconds());
    }
}

TEST_F(LibraryModifiersTest, DecalEnableRecordResizesTheManagerList) {
    crRef<voDecalEnableMod> src(new voDecalEnableMod, crStealRef);
    src->AddDecalKey(AddDecalMgr("One"));
    src->AddDecalKey(AddDecalMgr("Two"));
    src->SetWetLength(2.f);
    const std::vector<uint8_t> bytes = Bytes(src.Get());
    EXPECT_EQ(bytes, scenetest::Rec(fMgr)
                         .Synched(voKey())
                         .U32(0)
                         .U32(2)
                         .Key(src->GetDecalKey(0))
                         .Key(src->GetDecalKey(1))
                         .F32(2.f)
                         .Get());

    crRef<voDecalEnableMod> copy(new voDecalEnableMod, crStealRef);
    // Three null keys against a record of two: reading must shrink the list and overwrite what
    // stays, so slot 1 ends up holding "Two" and not a null key.
    for (int i = 0; i < 3; ++i)
        copy->AddDecalKey(voKey()); // the surplus goes
    crRAMStream s;
    copy->Read(&test::Fill(s, bytes), fMgr);
    ASSERT_EQ(copy->GetNumDecalKeys(), 2u);
    EXPECT_EQ(copy->GetDecalKey(1), src->GetDecalKey(1));
    EXPECT_EQ(copy->GetWetLength(), 2.f);
    EXPECT_EQ(Bytes(copy.Get()), bytes);

    const size_t before = test::RefusalLines().size();
    crRAMStream bad;
    copy->Read(&test::Fill(bad, scenetest::Rec(fMgr).Synched(voKey()).U32(0).U32(0x40000000)),
               fMgr);
    // A refused count does not keep the old contents: the two keys read before are gone.
    EXPECT_EQ(copy->GetNumDecalKeys(), 0u);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
}

TEST_F(LibraryModifiersTest, ImageLibraryFillsItsSlotsAsImagesLoadAndFindsExactNames) {
    // Mixed case on purpose, so that the lookups below can tell exact matching from matching that
    // ignores case.
    const char* names[] = {"Stone", "stone2", "Marble"};
    std::vector<voKey> images;
    for (const char* name : names)
        images.push_back(fMgr->AddKey(name, voMipmapIDX));

    voKey libKey = fMgr->AddKey("Library", voImageLibModIDX);
    auto rec = scenetest::Rec(fMgr);
    rec.Synched(libKey).U32(0).U32(3);
    for (const voKey& key : images)
        rec.Key(key);
    // The image keys in this record have no objects yet, so loading the library gives three slots
    // that are all empty, and a lookup must step over them.
    fMgr->SetRecord(libKey, rec.Get(), test::TestResMgr::FactoryMaker(voImageLibModIDX));
    ASSERT_TRUE(fMgr->Load(libKey));
    auto* lib = voImageLibMod::ConvertNoRef(libKey->ObjectIsLoaded());
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib->GetNumImages(), 3u);
    EXPECT_EQ(lib->GetImage("Stone"), nullptr) << "not loaded yet";

    std::vector<voMipmap*> loaded;
    for (const voKey& key : images) {
        loaded.push_back(new voMipmap);
        // Loading an image fills the slot of its own key; the library is not read again.
        fMgr->Load(key, loaded.back());
    }
    EXPECT_EQ(lib->GetImage("Stone"), loaded[0]);
    EXPECT_EQ(lib->GetImage("stone2"), loaded[1]);
    EXPECT_EQ(lib->GetImage("Marble"), loaded[2]);
    // These three miss by case or by length: "Ston" is only the beginning of a stored name.
    EXPECT_EQ(lib->GetImage("stone"), nullptr);
    EXPECT_EQ(lib->GetImage("MARBLE"), nullptr);
    EXPECT_EQ(lib->GetImage("Ston"), nullptr);
    EXPECT_EQ(lib->GetImageNames(), (std::vector<ST::string>{"Stone", "stone2", "Marble"}));

    // An image that goes leaves its slot empty; the others stay.
    test::Imp(images[1])->UnRegister();
    ASSERT_EQ(lib->GetNumImages(), 3u);
    // The slot is emptied and not erased, so "Marble" keeps index 2 and the count stays 3.
    EXPECT_EQ(lib->GetImages()[1], nullptr);
    EXPECT_EQ(lib->GetImage("Marble"), loaded[2]);

    crRAMStream s;
    lib->Write(&s, fMgr);
    // The empty slot is written as a null key, which keeps the positions of the others in the
    // record.
    EXPECT_EQ(test::StreamBytes(s), scenetest::Rec(fMgr)
                                        .Synched(libKey)
                                        .U32(0)
                                        .U32(3)
                                        .Key(images[0])
                                        .NoKey()
                                        .Key(images[2])
                                        .Get());
}

TEST_F(LibraryModifiersTest, ImageReferenceBeyondTheListGrowsIt) {
    crRef<voImageLibMod> lib(new voImageLibMod, crStealRef);
    auto* image = fMgr->AddLoaded<voMipmap>("Late");
    // Delivers a reference message for slot which straight to the library, so slots can be named
    // that no record has set up.
    auto ref = [&](uint8_t context, int32_t which) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(voKey(), context, which, voImageLibMod::kRefImage),
                               crStealRef);
        msg->SetRef(image);
        EXPECT_TRUE(lib->MsgReceive(msg.Get()));
    };
    ref(voRefMsg::kOnCreate, 0);
    ref(voRefMsg::kOnCreate, 1);
    ref(voRefMsg::kOnRemove, 0);
    ASSERT_EQ(lib->GetNumImages(), 2u);
    // Slot 5 in a list of 2 grows it to 6; slots 2 to 4 are filled with null, and slot 0 stays
    // null from the removal.
    ref(voRefMsg::kOnCreate, 5);
    ASSERT_EQ(lib->GetNumImages(), 6u);
    EXPECT_EQ(lib->GetImages(),
              (std::vector<voBitmap*>{nullptr, image, nullptr, nullptr, nullptr, image}));
    // Only creation grows the list; a destroy for slot 9 must neither grow it nor touch the image
    // in slots 1 and 5.
    ref(voRefMsg::kOnDestroy, 9); // beyond the list: nothing
    EXPECT_EQ(lib->GetNumImages(), 6u);
}

TEST_F(LibraryModifiersTest, InterfaceInformationRecordAppendsItsKeys) {
    voKey a = fMgr->AddKey("ClickA", voSceneObjectIDX);
    voKey b = fMgr->AddKey("ClickB", voSceneObjectIDX);
    const auto bytes = scenetest::Rec(fMgr).Synched(voKey()).U32(0).U32(2).Key(a).Key(b).Get();
    crRef<voInterfaceInfoModifier> mod(new voInterfaceInfoModifier, crStealRef);
    // Present before the read, so the record's a, b lands behind it and gives b, a, b: existing
    // keys stay and duplicates are kept, unlike the decal list, which is resized to its record.
    mod->AddRefdKey(b);
    crRAMStream s;
    mod->Read(&test::Fill(s, bytes), fMgr);
    ASSERT_EQ(mod->GetNumReferencedKeys(), 3u);
    EXPECT_EQ(mod->GetReferencedKey(0), b);
    EXPECT_EQ(mod->GetReferencedKey(1), a);
    EXPECT_EQ(mod->GetReferencedKey(2), b);

    // The round trip needs an empty modifier, because mod would now write three keys.
    crRef<voInterfaceInfoModifier> fresh(new voInterfaceInfoModifier, crStealRef);
    crRAMStream s2;
    fresh->Read(&test::Fill(s2, bytes), fMgr);
    EXPECT_EQ(Bytes(fresh.Get()), bytes);
}

} // namespace
