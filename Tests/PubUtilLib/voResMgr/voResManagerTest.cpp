// The page registry of the real resource manager: finding pages and keys
// (localized variants included), the temporary key loads, the counting that
// decides which pages count as loaded, run-time keys, clones, fixed keys,
// and the lifetime of key records whose list goes away.
#include "ResMgrTestSupport.h"
#include "support/NetAppDouble.h"

#include "vnMessage/voTimeMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voNetApp.h"

#include <filesystem>
#include <thread>

namespace restest {
namespace {

class RegistryTest : public ResMgrTest {
protected:
    // A time message far enough ahead to release what waits one second.
    void AdvanceTwoSeconds() {
        auto* tick = new voTimeMsg;
        tick->SetSeconds(crTimer::GetSysSeconds() + 2.0);
        tick->SetBCastFlag(voMessage::kBCastByExactType);
        crgResMgr::Dispatch()->MsgSend(tick);
    }
};

TEST_F(RegistryTest, FindKeyByIdOrByName) {
    const std::string path = WritePage({{"A"}, {"B"}});
    fMgr->AddSinglePage(path.c_str());

    struct Case {
        const char* name;
        uint32_t id;
        const char* found; // null: none
    };
    const Case cases[] = {
        {"A", 0, "A"},     {"b", 0, "B"}, // names compare with A-Z folded
        {"A", 2, "B"},                    // an id wins; the name is not compared
        {"A", 3, nullptr},                // beyond the list, although "A" exists
        {"C", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ST::format("{}#{}", c.name, c.id).c_str());
        voUoid uoid = NameUoid(c.name);
        uoid.SetObjectID(c.id);
        const voKey key = fMgr->FindKey(uoid);
        if (c.found) {
            ASSERT_TRUE(key);
            EXPECT_EQ(key->GetName(), c.found);
        } else {
            EXPECT_FALSE(key);
        }
    }
    EXPECT_FALSE(fMgr->FindKey(NameUoid("A", kOtherLoc))) << "unregistered location";
    EXPECT_FALSE(fMgr->FindKey(NameUoid("A", kTestLoc, ResTestOtherIDX))) << "no list";
}

TEST_F(RegistryTest, LocalizedVariantsTable) {
    const std::string path =
        WritePage({{"Door_eng"}, {"Door_fre"}, {"Sign_eng"}, {"Mat_eng_x"}, {"Mat_fre_x"}});
    fMgr->AddSinglePage(path.c_str());

    struct Case {
        voLocalization::Language lang;
        const char* sought;
        const char* found;
    };
    const Case cases[] = {
        {voLocalization::kFrench, "Door_eng", "Door_fre"},
        {voLocalization::kFrench, "Sign_eng", "Sign_eng"}, // no French variant
        {voLocalization::kDutch, "Door_eng", "Door_eng"},
        {voLocalization::kEnglish, "Door_eng", "Door_eng"},
        {voLocalization::kFrench, "Door_fre", "Door_fre"},
        // Only a suffix at the last underscore counts.
        {voLocalization::kFrench, "Mat_eng_x", "Mat_eng_x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            ST::format("{} in {}", c.sought, voLocalization::GetLanguageName(c.lang)).c_str());
        voLocalization::SetLanguage(c.lang);
        const voKey byName = fMgr->FindKey(NameUoid(c.sought));
        ASSERT_TRUE(byName);
        EXPECT_EQ(byName->GetName(), c.found);
    }

    // The variant wins over the id too.
    voLocalization::SetLanguage(voLocalization::kEnglish);
    const voUoid english = fMgr->FindKey(NameUoid("Door_eng"))->GetUoid();
    voLocalization::SetLanguage(voLocalization::kFrench);
    EXPECT_EQ(fMgr->FindKey(english)->GetName(), "Door_fre");
}

TEST_F(RegistryTest, LookupLoadsPageKeysForAboutASecond) {
    voResMgrSettings::Get().SetLoggingLevel(2);
    const std::string path = WritePage({{"A"}, {"B"}});
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    EXPECT_FALSE(page->IsLoaded());

    voKey a = fMgr->FindKey(NameUoid("A"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(page->IsFullyLoaded());
    EXPECT_TRUE(fMgr->IsPageInLoadedSet(page));
    EXPECT_EQ(a->GetRefCount(), 2) << "ours and the helper's";

    AdvanceTwoSeconds();
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_TRUE(page->IsLoaded()) << "our handle still uses the class";
    a = nullptr;
    EXPECT_FALSE(page->IsLoaded());
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(page));

    const std::string log = ResourcesLog();
    EXPECT_NE(log.find("Temporarily loading keys for room TestAge>Room, will drop in 1 sec"),
              std::string::npos);
    EXPECT_NE(log.find("Dropping page keys after timed delay"), std::string::npos);

    // A second lookup reads nothing new: the lists are still filled.
    EXPECT_TRUE(fMgr->FindKey(NameUoid("B")));
    EXPECT_EQ(page->IGetKeyList(ResTestObjectIDX)->GetNumEntries(), 2u);
}

TEST_F(RegistryTest, PassiveKeyReadGivesKeysRegisteredNowhere) {
    const std::string path = WritePage({{"A"}});
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    voResMgrSettings::Get().SetPassiveKeyRead(true);

    voKey loose = fMgr->FindKey(NameUoid("Missing"));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->GetName(), "Missing");
    EXPECT_FALSE(page->IsLoaded()) << "nothing was read";
    EXPECT_TRUE(voOwnerlessKeys::IsAdopted(Imp(loose)));
    loose = nullptr; // the last handle deletes it
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u);
}

TEST_F(RegistryTest, EachLastUseOfAClassLowersTheLoadedTypes) {
    const std::string path = WritePage({{"A"}, {"B"}, {"O", 0, {}, {}, true}});
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    fMgr->LoadPageKeys(page);
    ASSERT_EQ(page->GetLoadedTypes(), 2u);
    voKeyImp* a = page->IGetKeyList(ResTestObjectIDX)->GetKeyByID(1);
    voKeyImp* b = page->IGetKeyList(ResTestObjectIDX)->GetKeyByID(2);

    {
        const voKey first(a);
        const voKey second(b);
    }
    EXPECT_EQ(page->GetLoadedTypes(), 1u) << "the class was used and given up";
    EXPECT_TRUE(fMgr->IsPageInLoadedSet(page));
    {
        const voKey again(a);
        EXPECT_EQ(page->IGetKeyList(ResTestObjectIDX)->GetReffedKeys(), 1u);
    }
    EXPECT_EQ(page->GetLoadedTypes(), 0u) << "a second drop to 0 lowers the count again";
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(page));

    // Reading the index again counts every class as loaded again.
    fMgr->LoadPageKeys(page);
    EXPECT_EQ(page->GetLoadedTypes(), 2u);
    EXPECT_TRUE(fMgr->IsPageInLoadedSet(page));
}

// The loader thread and the main thread both copy keys (the dispatcher's
// registrations hold them): first and last handles of keys of one list,
// taken and dropped on two threads at once, leave the counts consistent.
TEST_F(RegistryTest, KeyUsesCountedFromTwoThreads) {
    const std::string path = WritePage({{"A"}, {"B"}});
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    fMgr->LoadPageKeys(page);
    voRegistryKeyList* list = page->IGetKeyList(ResTestObjectIDX);
    ASSERT_EQ(list->GetReffedKeys(), 0u);

    const auto churn = [](voKeyImp* key) {
        for (int i = 0; i < 20000; ++i) {
            const voKey first(key); // 0 -> 1: a use
            const voKey copy = first;
        } // 1 -> 0: the use goes
    };
    std::thread one(churn, list->GetKeyByID(1));
    std::thread two(churn, list->GetKeyByID(2));
    one.join();
    two.join();
    EXPECT_EQ(list->GetReffedKeys(), 0u);
    EXPECT_EQ(page->GetLoadedTypes(), 0u);
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(page));

    const voKey held(list->GetKeyByID(1));
    EXPECT_EQ(list->GetReffedKeys(), 1u);
}

TEST_F(RegistryTest, LoadedSetChangesWaitForTheIterationToEnd) {
    const std::string one = WritePage({{"A"}}, kTestLoc, "Age", "One");
    const std::string two = WritePage({{"B"}}, kOtherLoc, "Age", "Two");
    voRegistryPageNode* pageOne = fMgr->AddSinglePage(one.c_str());
    voRegistryPageNode* pageTwo = fMgr->AddSinglePage(two.c_str());
    fMgr->LoadPageKeys(pageOne);
    fMgr->LoadPageKeys(pageTwo);
    voKey held(pageOne->IGetKeyList(ResTestObjectIDX)->GetKeyByID(1));

    struct Visit : voRegistryPageIterator {
        bool EatPage(voRegistryPageNode* page) override {
            fSeen.push_back(page);
            if (page == fDropOn) {
                *fHeld = nullptr; // the page's last use goes
                fStillThere = fMgr->IsPageInLoadedSet(page);
            }
            return true;
        }
        std::vector<voRegistryPageNode*> fSeen;
        voRegistryPageNode* fDropOn = nullptr;
        voKey* fHeld = nullptr;
        voResManager* fMgr = nullptr;
        bool fStillThere = false;
    } visit;
    visit.fDropOn = pageOne;
    visit.fHeld = &held;
    visit.fMgr = fMgr;

    EXPECT_TRUE(fMgr->IteratePages(&visit));
    EXPECT_EQ(visit.fSeen, (std::vector<voRegistryPageNode*>{pageOne, pageTwo}));
    EXPECT_EQ(pageOne->GetLoadedTypes(), 0u);
    EXPECT_TRUE(visit.fStillThere);
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(pageOne));
    EXPECT_TRUE(fMgr->IsPageInLoadedSet(pageTwo));
}

TEST_F(RegistryTest, PageIterationsFilterByAgeAndSkipTheFixedKeys) {
    const voLocation third(0x300);
    fMgr->AddSinglePage(WritePage({{"A"}}, kTestLoc, "AgeOne", "North").c_str());
    fMgr->AddSinglePage(WritePage({{"B"}}, kOtherLoc, "AgeTwo", "South").c_str());
    fMgr->AddSinglePage(WritePage({{"C"}}, third, "AgeOne", "East").c_str());

    struct Names : voRegistryPageIterator {
        bool EatPage(voRegistryPageNode* page) override {
            fNames.push_back(page->GetPageInfo().GetPage().c_str());
            return fNames.size() < fStopAfter;
        }
        std::vector<std::string> fNames;
        size_t fStopAfter = 100;
    };

    // Nothing counts as loaded yet; the fixed keys' page is never offered.
    Names none;
    EXPECT_TRUE(fMgr->IteratePages(&none));
    EXPECT_TRUE(none.fNames.empty());

    Names all;
    EXPECT_TRUE(fMgr->IterateAllPages(&all));
    EXPECT_EQ(all.fNames, (std::vector<std::string>{"North", "South", "East"}));

    for (const voLocation& loc : {kTestLoc, kOtherLoc, third})
        fMgr->LoadPageKeys(fMgr->FindPage(loc));
    for (const char* age : {"AgeOne", "AGEONE", "ageone"}) {
        Names ageOne;
        EXPECT_TRUE(fMgr->IteratePages(&ageOne, age));
        EXPECT_EQ(ageOne.fNames, (std::vector<std::string>{"North", "East"})) << age;
    }
    Names stopped;
    stopped.fStopAfter = 1;
    EXPECT_FALSE(fMgr->IteratePages(&stopped));
    EXPECT_EQ(stopped.fNames.size(), 1u);

    EXPECT_EQ(fMgr->FindLocation("ageone", "EAST"), third);
    EXPECT_EQ(fMgr->FindLocation("AgeOne", "South"), voLocation::kInvalidLoc);
    EXPECT_EQ(fMgr->FindLocation("AgeOne", "Eas"), voLocation::kInvalidLoc);
    EXPECT_EQ(fMgr->FindLocation("Global", "FixedKeys"), voLocation::kGlobalFixedLoc);
}

TEST_F(RegistryTest, PagesOfTheDataFolderRegisterAtStartAndConflictsGo) {
    const std::string first = WritePage({{"A"}}, kTestLoc, "Age", "First");
    const std::string newer = WritePage({{"N"}}, kOtherLoc, "Age", "Newer");
    std::string bytes = test::TempDir::ReadFile(newer);
    bytes[4 + 6 + (2 + 3) + (2 + 5)] = 71; // major version
    fDir.WriteFile(std::filesystem::path(newer).filename().string(), bytes);
    fDir.WriteFile("Age_District_Twin.vrp", test::TempDir::ReadFile(first));
    fDir.WriteFile("Broken_District_Page.vrp", "not a page");
    StopManager();
    StartManager();

    // Until the check, the first file of a shared number answers for it.
    EXPECT_EQ(fMgr->GetNumConflictingPages(), 2u);
    ASSERT_NE(fMgr->FindPage(kTestLoc), nullptr);
    EXPECT_NE(fMgr->FindPage(voLocation::kInvalidLoc), nullptr) << "the broken page";
    EXPECT_EQ(fMgr->FindPage(kOtherLoc)->GetPageCondition(), voRegistryPageNode::kPageTooNew);

    voResMgrSettings::Get().SetFilterNewerPageVersions(false);
    EXPECT_TRUE(fMgr->VerifyPages());
    EXPECT_EQ(fMgr->FindPage(kTestLoc), nullptr);
    EXPECT_EQ(fMgr->FindPage(voLocation::kInvalidLoc), nullptr);
    EXPECT_NE(fMgr->FindPage(kOtherLoc), nullptr) << "newer pages kept without that filter";
    EXPECT_EQ(fMgr->GetNumConflictingPages(), 0u);
    EXPECT_NE(fMgr->FindPage(voLocation::kGlobalFixedLoc), nullptr);
}

TEST_F(RegistryTest, KeyOfAnUnregisteredLocationBelongsToNoPage) {
    auto* obj = new ResTestObject;
    voKey key = fMgr->NewKey("Stray", obj, voLocation(0x777));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ObjectIsLoaded(), obj);
    EXPECT_TRUE(voOwnerlessKeys::IsAdopted(Imp(key)));
    fMgr->Unload(key);
    key = nullptr;
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u);
}

TEST_F(RegistryTest, ClonesGetSuccessiveIdsAndGoWithTheirLastHandle) {
    ASSERT_NE(fMgr->CreatePage(kTestLoc, "TestAge", "Room"), nullptr);
    const voKey original = fMgr->NewKey("Template", new ResTestObject, kTestLoc);

    voKey first = fMgr->CloneKey(original);
    voKey second = fMgr->CloneKey(original);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetUoid().GetCloneID(), 1);
    EXPECT_EQ(second->GetUoid().GetCloneID(), 2);
    EXPECT_EQ(first->GetUoid().GetClonePlayerID(), 0u) << "no network application";
    EXPECT_EQ(first->GetName(), "Template");
    EXPECT_EQ(Imp(original)->GetNumClones(), 2u);
    EXPECT_EQ(Imp(first)->GetCloneOwner(), original);

    // Found by the clone's identity.
    EXPECT_EQ(fMgr->FindKey(second->GetUoid()), second);
    voUoid missing = second->GetUoid();
    missing.SetClone(0, 9);
    EXPECT_FALSE(fMgr->FindKey(missing));

    // A clone whose last handle goes is deleted and leaves the clone list.
    first = nullptr;
    EXPECT_EQ(Imp(original)->GetNumClones(), 1u);
    EXPECT_EQ(Imp(original)->GetCloneByIdx(0), Imp(second));
    second = nullptr;
    EXPECT_EQ(Imp(original)->GetNumClones(), 0u);
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u);

    // Keys of the classes that are never cloned give the original.
    voUoid nodeUoid(kTestLoc, voSceneNodeIDX, "Node");
    const voKey node = fMgr->NewKey(nodeUoid, nullptr);
    EXPECT_EQ(fMgr->CloneKey(node), node);
    EXPECT_FALSE(fMgr->CloneKey(voKey()));
}

TEST_F(RegistryTest, CloneTellsTheNetworkApplicationWhenItsObjectExists) {
    ASSERT_NE(fMgr->CreatePage(kTestLoc, "TestAge", "Room"), nullptr);
    auto* app = new test::NetAppDouble; // player 42
    app->fPlayerID = 42;
    const voKey appKey = fMgr->NewKey("NetApp", app, kTestLoc);
    voNetApp::SetInstance(app);
    const voKey original = fMgr->NewKey("Template", new ResTestObject, kTestLoc);

    voKey clone = fMgr->CloneKey(original);
    voNetApp::SetInstance(nullptr);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetUoid().GetClonePlayerID(), 42u);
    ASSERT_EQ(clone->GetNumNotifyCreated(), 1u);
    const voRefMsg* request = clone->GetNotifyCreated(0);
    ASSERT_TRUE(voObjRefMsg::ConvertNoRef(request));
    EXPECT_EQ(request->GetReceiver(0), appKey);
    EXPECT_FALSE(clone->GetActiveBits().IsBitSet(0)) << "a passive request";
    clone = nullptr;
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u);
    EXPECT_TRUE(Imp(appKey)->GetRefs().empty()) << "the deleted clone left no pointer behind";
}

TEST_F(RegistryTest, KeysOutliveTheirListWhileHandlesRemain) {
    const std::string path = WritePage({{"A", 7}, {"B"}});
    fMgr->AddSinglePage(path.c_str());
    voKey a = fMgr->FindKey(NameUoid("A"));
    voKey b = fMgr->FindKey(NameUoid("B"));
    ASSERT_TRUE(a->VerifyLoaded());
    AdvanceTwoSeconds(); // the lookups' own holds go

    // Replacing the page record drops its key lists.
    fMgr->AddSinglePage(path.c_str());
    EXPECT_TRUE(voOwnerlessKeys::IsAdopted(Imp(a)));
    EXPECT_TRUE(voOwnerlessKeys::IsAdopted(Imp(b)));
    EXPECT_EQ(b->GetName(), "B");
    EXPECT_EQ(ObjectOf(a)->fValue, 7u);

    b = nullptr; // no object: goes with its handle
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 1u);
    fMgr->Unload(a); // the object's own handle goes with it
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 1u) << "our handle remains";
    a = nullptr;
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u);

    // The new record reads the same page again.
    const voKey again = fMgr->FindKey(NameUoid("A"));
    ASSERT_TRUE(again->VerifyLoaded());
    EXPECT_EQ(ObjectOf(again)->fValue, 7u);
}

TEST_F(RegistryTest, KeysHeldAtShutdownStayValidUntilReleased) {
    const std::string path = WritePage({{"A"}});
    fMgr->AddSinglePage(path.c_str());
    voKey a = fMgr->FindKey(NameUoid("A"));
    UnloadAll();
    crgResMgr::Shutdown(); // the page and its lists go
    fMgr = nullptr;
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_TRUE(voOwnerlessKeys::IsAdopted(Imp(a)));
    // The last handle reports to whichever manager is installed then.
    StartManager();
    a = nullptr;
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u);
}

// A state queued for sending names its object's key; the network client
// empties the queue once a frame, so a state dirtied after the last frame
// (by an object as it loads or goes) is still queued when the manager shuts
// down. The queue goes with the manager, so its handles do not keep the key
// records past it (no key list holds them then, nothing would ever give them
// back).
TEST_F(RegistryTest, StatesQueuedAtShutdownLetTheirKeysGo) {
    ASSERT_NE(fMgr->CreatePage(kTestLoc, "TestAge", "Room"), nullptr);
    auto* synched = new voSynchedObject;
    fMgr->NewKey("Synched", synched, kTestLoc);
    {
        voSynchedObject::SynchDisabledScope on(false);
        ASSERT_TRUE(synched->DirtySynchState("Layer", 0));
    }
    ASSERT_EQ(voSynchedObject::GetNumDirtyStates(), 1u);
    UnloadAll();
    StopManager();
    EXPECT_EQ(voSynchedObject::GetNumDirtyStates(), 0u);
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u);
    StartManager();
}

TEST_F(RegistryTest, FixedKeysLiveInTheFixedKeysPage) {
    auto* client = new ResTestObject;
    const voKey key = client->RegisterAs(kClient_KEY);
    ASSERT_TRUE(key);
    EXPECT_EQ(fMgr->FindKey(voUoid(kClient_KEY)), key);
    voRegistryPageNode* fixed = fMgr->FindPage(voLocation::kGlobalFixedLoc);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->IsNewPage());
    EXPECT_EQ(fixed->GetPageInfo().GetAge(), "Global");
    EXPECT_EQ(fixed->GetPageInfo().GetPage(), "FixedKeys");
    EXPECT_EQ(fixed->IGetKeyList(voClientIDX)->FindKey("kClient_KEY"), Imp(key));
    // The manager's own singletons are there too.
    EXPECT_TRUE(fMgr->FindKey(voUoid(kResManagerHelper_KEY))->ObjectIsLoaded());
    EXPECT_TRUE(fMgr->FindKey(voUoid(kTimerCallbackManager_KEY))->ObjectIsLoaded());

    client->UnRegisterAs(kClient_KEY); // releases the object
    EXPECT_FALSE(key->ObjectIsLoaded());
}

} // namespace
} // namespace restest
