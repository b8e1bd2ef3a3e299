// The key finder over the real resource manager: keys by age, page, class
// and name (bracketed prefixes, part of a name, which pages are searched),
// the case-sensitive substring search with its hint location, page
// locations by name, and a page's scene-node key.
#include "PagingTestSupport.h"

#include "voResMgr/voKeyFinder.h"

namespace restest {
namespace {

const voLocation kNorthLoc(0x21);
const voLocation kEastLoc(0x22);
const voLocation kSouthLoc(0x30);

class KeyFinderTest : public PagingTest {
protected:
    void SetUp() override {
        PagingTest::SetUp();
        WriteRoom("AgeOne", "North", kNorthLoc, {"[AgeOne]Door", "Lamp", "lampshade", "[X]Chair"});
        WriteRoom("AgeOne", "East", kEastLoc, {"Window", "Lantern"}, false);
        WriteRoom("AgeTwo", "South", kSouthLoc, {"Door", "Table"});
        Restart();
        fMgr->VerifyPages();
    }

    static voKeyFinder& Finder() { return voKeyFinder::Instance(); }

    static std::vector<std::string> Names(const std::vector<voKey>& keys) {
        std::vector<std::string> names;
        for (const voKey& key : keys)
            names.push_back(ST::format("{}@{x}", key->GetName(),
                                       key->GetUoid().GetLocation().GetSequenceNumber())
                                .c_str());
        return names;
    }

    // Reads the page's key index and lets every class go again, so that the
    // page holds its keys but does not count as loaded.
    void ReadKeysOnly(const voLocation& loc) {
        fMgr->LoadPageKeys(fMgr->FindPage(loc));
        fMgr->IPageOutSceneNodes(true);
        ASSERT_FALSE(fMgr->FindPage(loc)->IsLoaded());
    }
};

TEST_F(KeyFinderTest, StupidSearchTable) {
    struct Case {
        const char* age;
        const char* page;
        uint16_t classType;
        const char* name;
        bool subString;
        const char* found; // "name@seq", or null
        voKeyFinder::eErrCodes error;
    };
    const uint16_t obj = ResTestObjectIDX;
    const Case cases[] = {
        // Age and page: the page's present keys only.
        {"ageone", "NORTH", obj, "door", false, "[AgeOne]Door@21", voKeyFinder::kOk},
        {"AgeOne", "North", obj, "[Y]Door", false, nullptr, voKeyFinder::kObjectNotFound},
        {"AgeOne", "North", obj, "[AgeOne]DOOR", false, "[AgeOne]Door@21", voKeyFinder::kOk},
        {"AgeOne", "North", obj, "chair", false, "[X]Chair@21", voKeyFinder::kOk},
        {"AgeOne", "North", obj, "amp", true, "Lamp@21", voKeyFinder::kOk},
        {"AgeOne", "North", obj, "SHADE", true, "lampshade@21", voKeyFinder::kOk},
        {"AgeOne", "North", obj, "Lam", false, nullptr, voKeyFinder::kObjectNotFound},
        {"AgeOne", "North", voSceneNodeIDX, "NorthNode", false, "NorthNode@21", voKeyFinder::kOk},
        {"AgeOne", "North", voSceneNodeIDX, "Lamp", false, nullptr, voKeyFinder::kObjectNotFound},
        {"AgeOne", "Nowhere", obj, "Lamp", false, nullptr, voKeyFinder::kPageNotFound},
        {"AgeOne", "East", obj, "Window", false, nullptr, voKeyFinder::kObjectNotFound},
        {"AgeOne", "North", voNumClassIndices, "Lamp", false, nullptr, voKeyFinder::kInvalidClass},
        // No age: the loaded pages (North only).
        {"", "", obj, "Table", false, nullptr, voKeyFinder::kObjectNotFound},
        {"", "South", obj, "lamp", false, "Lamp@21", voKeyFinder::kOk},
        // Age only: every page of the age, key indexes read.
        {"AgeOne", "", obj, "Lantern", false, "Lantern@22", voKeyFinder::kOk},
        {"AGETWO", "", obj, "door", false, "Door@30", voKeyFinder::kOk},
        {"AgeTwo", "", obj, "Lamp", false, nullptr, voKeyFinder::kObjectNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ST::format("{}/{}/{}/{}", c.age, c.page, c.classType, c.name).c_str());
        // Every case starts with North's keys counted as loaded and the other
        // pages not: a search's visit of unused keys lets their classes go.
        fMgr->LoadPageKeys(fMgr->FindPage(kNorthLoc));
        ASSERT_TRUE(fMgr->IsPageInLoadedSet(fMgr->FindPage(kNorthLoc)));
        ASSERT_FALSE(fMgr->IsPageInLoadedSet(fMgr->FindPage(kSouthLoc)));
        const voKey key = Finder().StupidSearch(c.age, c.page, c.classType, c.name, c.subString);
        if (c.found) {
            ASSERT_TRUE(key);
            EXPECT_EQ(Names({key}), (std::vector<std::string>{c.found}));
        } else {
            EXPECT_FALSE(key);
        }
        EXPECT_EQ(Finder().GetLastError(), c.error);
    }

    // An empty name finds nothing and leaves the last error alone.
    EXPECT_FALSE(Finder().StupidSearch("AgeOne", "North", obj, ""));
    EXPECT_EQ(Finder().GetLastError(), voKeyFinder::kObjectNotFound);
}

TEST_F(KeyFinderTest, AgeSearchLeavesThePagesAsItFoundThem) {
    voRegistryPageNode* south = fMgr->FindPage(kSouthLoc);
    ASSERT_FALSE(south->IsLoaded());
    voKey door = Finder().StupidSearch("AgeTwo", "", ResTestObjectIDX, "Door");
    ASSERT_TRUE(door);
    EXPECT_EQ(door->GetRefCount(), 1) << "the search's own holds are gone";
    EXPECT_FALSE(door->ObjectIsLoaded()) << "finding a key reads no object";
    door = nullptr;
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(south));
}

TEST_F(KeyFinderTest, SubstringSearchIsCaseSensitiveAndUsesTheHint) {
    // Each search starts with every page counted as loaded (visiting keys
    // nobody holds lets their classes go).
    const auto loadAll = [&] {
        for (const voLocation& loc : {kNorthLoc, kEastLoc, kSouthLoc})
            fMgr->LoadPageKeys(fMgr->FindPage(loc));
    };
    loadAll();
    std::vector<voKey> found;
    Finder().ReallyStupidSubstringSearch("", ResTestObjectIDX, found);
    EXPECT_TRUE(found.empty());

    Finder().ReallyStupidSubstringSearch("lamp", ResTestObjectIDX, found);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"lampshade@21"})) << "not Lamp";

    found.clear();
    loadAll();
    Finder().ReallyStupidSubstringSearch("Door", ResTestObjectIDX, found);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"[AgeOne]Door@21", "Door@30"}));

    // With a hint: the loaded pages of the hint's age only.
    found.clear();
    loadAll();
    Finder().ReallyStupidSubstringSearch("Door", ResTestObjectIDX, found, kSouthLoc);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"Door@30"}));

    found.clear();
    loadAll();
    Finder().ReallyStupidSubstringSearch("Node", voSceneNodeIDX, found, kEastLoc);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"NorthNode@21"}));
}

TEST_F(KeyFinderTest, HintAgeWithoutLoadedPagesFallsBackToEveryPage) {
    ReadKeysOnly(kNorthLoc);
    ReadKeysOnly(kSouthLoc);
    std::vector<voKey> found;
    Finder().ReallyStupidSubstringSearch("Door", ResTestObjectIDX, found, kSouthLoc);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"[AgeOne]Door@21", "Door@30"}));

    // An unregistered hint searches every page too; pages whose keys were
    // never read offer nothing.
    found.clear();
    Finder().ReallyStupidSubstringSearch("Window", ResTestObjectIDX, found, voLocation(0x99));
    EXPECT_TRUE(found.empty());
}

TEST_F(KeyFinderTest, FindLocationTable) {
    struct Case {
        const char* age;
        const char* page;
        voLocation expected;
    };
    const Case cases[] = {
        {"AgeOne", "North", kNorthLoc},
        {"ageone", "NORTH", kNorthLoc},
        {"AgeTwo", "North", voLocation()},
        {"", "South", kSouthLoc},
        {"", "east", kEastLoc},
        {"", "agetwo_SOUTH", kSouthLoc},
        {"", "AgeTwo_", voLocation()},
        {"", "Nowhere", voLocation()},
        {"", "FixedKeys", voLocation()}, // never offered
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Finder().FindLocation(c.age, c.page), c.expected) << c.age << "/" << c.page;
    }
}

TEST_F(KeyFinderTest, SceneNodeKeys) {
    voRegistryPageNode* north = fMgr->FindPage(kNorthLoc);
    ASSERT_FALSE(north->IsLoaded());

    // Keys not read yet: read, given back, and only the node's key kept.
    voKey node = Finder().FindSceneNodeKey(kNorthLoc);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetName(), "NorthNode");
    EXPECT_EQ(node->GetRefCount(), 1);
    EXPECT_EQ(north->GetLoadedTypes(), 1u) << "only the node's class stays in use";

    // Keys present: the list's single entry.
    EXPECT_EQ(Finder().FindSceneNodeKey(kNorthLoc), node);
    node = nullptr;
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(north));
    EXPECT_TRUE(Finder().FindSceneNodeKey(kNorthLoc));

    EXPECT_FALSE(Finder().FindSceneNodeKey(kEastLoc)) << "a page without a scene node";
    EXPECT_FALSE(Finder().FindSceneNodeKey(kEastLoc)) << "again, with its keys read";
    EXPECT_FALSE(Finder().FindSceneNodeKey(voLocation(0x99)));
}

} // namespace
} // namespace restest
