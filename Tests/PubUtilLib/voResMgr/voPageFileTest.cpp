// The page file: what the page writer produces, how a page's header is
// judged, how its key index fills the per-class key lists, and how run-time
// keys join a page.
#include "ResMgrTestSupport.h"

#include "CoreLib/crStream.h"
#include "voResMgr/voVersion.h"

#include <filesystem>
#include <fstream>

namespace restest {
namespace {

std::string ReadBytes(const std::string& path) {
    return test::TempDir::ReadFile(path);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Poke32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Poke16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

uint32_t Peek32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return v;
}

class PageFileTest : public ResMgrTest {};

TEST_F(PageFileTest, WrittenPageReadsBackHeaderAndKeyIndex) {
    const std::string path = WritePage({{"Alpha", 11}, {"Beta", 22}, {"Gamma", 0, {}, {}, true}});
    const uint32_t fileSize = static_cast<uint32_t>(ReadBytes(path).size());

    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageCondition(), voRegistryPageNode::kPageOk);
    const voPageInfo& info = page->GetPageInfo();
    EXPECT_EQ(info.GetLocation(), kTestLoc);
    EXPECT_EQ(info.GetAge(), "TestAge");
    EXPECT_EQ(info.GetPage(), "Room");
    EXPECT_EQ(info.GetMajorVersion(), 70);
    ASSERT_EQ(info.GetClassVersions().size(), 2u);
    EXPECT_EQ(info.GetClassVersions()[0].Class, ResTestObjectIDX); // ascending
    EXPECT_EQ(info.GetClassVersions()[1].Class, ResTestOtherIDX);
    EXPECT_EQ(info.GetChecksum(), fileSize - info.GetDataStart());
    EXPECT_LT(info.GetDataStart(), info.GetIndexStart());
    EXPECT_FALSE(page->IsLoaded());
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(page));

    fMgr->LoadPageKeys(page);
    EXPECT_TRUE(page->IsFullyLoaded());
    EXPECT_EQ(page->GetLoadedTypes(), 2u);
    EXPECT_TRUE(fMgr->IsPageInLoadedSet(page));

    voRegistryKeyList* tests = page->IGetKeyList(ResTestObjectIDX);
    voRegistryKeyList* others = page->IGetKeyList(ResTestOtherIDX);
    ASSERT_TRUE(tests && others);
    ASSERT_EQ(tests->GetNumEntries(), 2u);
    EXPECT_EQ(tests->GetKeyByID(1)->GetName(), "Alpha");
    EXPECT_EQ(tests->GetKeyByID(2)->GetName(), "Beta");
    EXPECT_EQ(others->GetKeyByID(1)->GetName(), "Gamma");
    EXPECT_EQ(tests->FindKey("BETA"), tests->GetKeyByID(2));
    EXPECT_EQ(tests->FindKey("Bet"), nullptr);

    // Each record lies between the data start and the index, one after the
    // other in the order the objects were added.
    uint32_t expectedStart = info.GetDataStart();
    for (voKeyImp* key : {tests->GetKeyByID(1), tests->GetKeyByID(2), others->GetKeyByID(1)}) {
        EXPECT_EQ(key->GetStartPos(), expectedStart) << key->GetName().c_str();
        expectedStart += key->GetDataLen();
    }
    EXPECT_EQ(expectedStart, info.GetIndexStart());

    // Reading the index again adds nothing.
    page->LoadKeys();
    EXPECT_EQ(tests->GetNumEntries(), 2u);
    EXPECT_EQ(page->GetNumKeyLists(), 2u);
}

// How a header is judged. Each case writes a page, optionally with its own
// major version and class versions, then may patch the file.
TEST_F(PageFileTest, PageConditionTable) {
    using C = voRegistryPageNode;
    struct Case {
        const char* what;
        uint16_t major;
        std::vector<voPageInfo::ClassVersion> versions; // empty: the writer's own
        int patch;                                      // 0 none, 1 checksum + 1, 2 version 4
        C::PageCond expected;
    };
    const Case cases[] = {
        {"current", 70, {}, 0, C::kPageOk},
        {"newer format", 71, {}, 0, C::kPageTooNew},
        {"older format", 69, {}, 0, C::kPageOutOfDate},
        {"human brain at 1", 70, {{voAvBrainHumanIDX, 1}}, 0, C::kPageOutOfDate},
        {"human brain at 2", 70, {{voAvBrainHumanIDX, 2}}, 0, C::kPageOk},
        {"human brain at 3", 70, {{voAvBrainHumanIDX, 3}}, 0, C::kPageTooNew},
        {"derived armature at 1", 70, {{voArmatureLODModIDX, 1}}, 0, C::kPageOk},
        {"derived armature at 0", 70, {{voArmatureLODModIDX, 0}}, 0, C::kPageOutOfDate},
        {"plain class at 1", 70, {{ResTestObjectIDX, 1}}, 0, C::kPageTooNew},
        {"first difference decides",
         70,
         {{ResTestObjectIDX, 0}, {voAvBrainHumanIDX, 1}, {ResTestObjectIDX, 9}},
         0,
         C::kPageOutOfDate},
        {"class outside the table at 0", 70, {{0x0700, 0}}, 0, C::kPageOk},
        {"class outside the table at 1", 70, {{0x0700, 1}}, 0, C::kPageTooNew},
        {"checksum off by one", 70, {}, 1, C::kPageCorrupt},
        {"checksum wrong, versions too new", 71, {}, 1, C::kPageCorrupt},
        {"header version 4", 70, {}, 2, C::kPageCorrupt},
    };
    uint32_t seq = 0x1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        voPageInfo info;
        info.SetMajorVersion(c.major);
        for (const auto& cv : c.versions)
            info.AddClassVersion(cv.Class, cv.Version);
        const voLocation loc(++seq);
        const std::string page = ST::format("P{}", seq).c_str();
        const std::string path = WritePage({{"Alpha"}}, loc, "Versions", page.c_str(), info);
        std::string bytes = ReadBytes(path);
        if (c.patch == 1) {
            // checksum follows version, location, two names and the major version
            const size_t at = 4 + 6 + (2 + 8) + (2 + page.size()) + 2;
            Poke32(bytes, at, Peek32(bytes, at) + 1);
        } else if (c.patch == 2) {
            Poke32(bytes, 0, 4);
        }
        WriteBytes(path, bytes);

        const voRegistryPageNode* node = fMgr->AddSinglePage(path.c_str());
        EXPECT_EQ(node->GetPageCondition(), c.expected);
        if (c.patch == 2) {
            EXPECT_EQ(node->GetPageInfo().GetLocation(), voLocation::kInvalidLoc);
        }
    }
}

TEST_F(PageFileTest, PageWithoutObjectsHasNoClassVersionsAndIsOk) {
    const std::string path = WritePage({});
    const voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    EXPECT_TRUE(page->GetPageInfo().GetClassVersions().empty());
    EXPECT_EQ(page->GetPageCondition(), voRegistryPageNode::kPageOk);
}

TEST_F(PageFileTest, MissingOrEmptyFileIsCorrupt) {
    const voRegistryPageNode* missing = fMgr->AddSinglePage((fDir / "none.vrp").c_str());
    EXPECT_EQ(missing->GetPageCondition(), voRegistryPageNode::kPageCorrupt);
    EXPECT_EQ(missing->GetPageInfo().GetLocation(), voLocation::kInvalidLoc);

    const std::string empty = fDir.WriteFile("empty.vrp", "");
    EXPECT_EQ(fMgr->AddSinglePage(empty.c_str())->GetPageCondition(),
              voRegistryPageNode::kPageCorrupt);
}

// A page that cannot be opened, or whose checksum is off, is a read error
// of the manager's own log: written from logging level 3 on, never at the
// default level 0.
TEST_F(PageFileTest, PageConditionLinesKeepTheLoggingLevel) {
    const std::string good = WritePage({{"A"}});
    std::string bytes = ReadBytes(good);
    bytes += "extra"; // five bytes more than the checksum counts
    const std::string longer = fDir.WriteFile("longer.vrp", bytes);
    const std::string missing = fDir / "none.vrp";

    struct Case {
        uint8_t level;
        bool written;
    };
    for (const Case c : {Case{0, false}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(ST::format("level {}", c.level).c_str());
        voResMgrSettings::Get().SetLoggingLevel(c.level);
        const size_t before = ResourcesLog().size();
        const voRegistryPageNode none(missing.c_str());
        const voRegistryPageNode off(longer.c_str());
        EXPECT_EQ(off.GetPageCondition(), voRegistryPageNode::kPageCorrupt);
        const std::string added = ResourcesLog().substr(before);
        EXPECT_EQ(added.find("cannot be opened") != std::string::npos, c.written);
        EXPECT_EQ(added.find("checksum") != std::string::npos, c.written);
    }
}

TEST_F(PageFileTest, Version5HeaderIsStillRead) {
    // Version 5 has an extra string after the age and three extra numbers
    // after the major version, and no class-version list.
    crRAMStream s;
    s.WriteLE32(5);
    voLocation(0x321, voLocation::kReserved).Write(&s);
    s.WriteSafeString("OldAge");
    s.WriteSafeString("ignored");
    s.WriteSafeString("OldPage");
    s.WriteLE16(70);
    s.WriteLE16(1);
    s.WriteLE32(2);
    s.WriteLE32(3);
    const uint32_t checksumAt = s.GetPosition();
    s.WriteLE32(0); // checksum, data start and index start, patched below
    s.WriteLE32(0);
    s.WriteLE32(0);
    const uint32_t dataStart = s.GetPosition();
    s.WriteLE32(0); // an empty key index
    const uint32_t end = s.GetPosition();
    s.SetPosition(checksumAt);
    s.WriteLE32(end - dataStart);
    s.WriteLE32(dataStart);
    s.WriteLE32(dataStart);

    std::string bytes(reinterpret_cast<const char*>(s.GetData()), end);
    const std::string path = fDir.WriteFile("old.vrp", bytes);
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    EXPECT_EQ(page->GetPageCondition(), voRegistryPageNode::kPageOk);
    EXPECT_EQ(page->GetPageInfo().GetLocation(), voLocation(0x321, voLocation::kReserved));
    EXPECT_EQ(page->GetPageInfo().GetAge(), "OldAge");
    EXPECT_EQ(page->GetPageInfo().GetPage(), "OldPage");
    EXPECT_TRUE(page->LoadKeys());
    EXPECT_EQ(page->GetNumKeyLists(), 0u);
}

TEST_F(PageFileTest, SparseObjectIdsLeaveEmptyEntries) {
    // Five objects in memory, only the fifth written.
    voRegistryPageNode* node = fMgr->CreatePage(kTestLoc, "TestAge", "Room");
    ASSERT_NE(node, nullptr);
    std::vector<voKey> keys;
    for (int i = 1; i <= 5; ++i)
        keys.push_back(fMgr->NewKey(ST::format("Obj{}", i), new ResTestObject, kTestLoc));
    EXPECT_EQ(keys[4]->GetUoid().GetObjectID(), 5u);
    voPageWriter writer(fMgr, voPageInfo(kTestLoc, "TestAge", "Room"));
    ASSERT_TRUE(writer.AddObject(keys[4]));
    EXPECT_FALSE(writer.AddObject(keys[4])) << "same class and id twice";
    const std::string path = PagePath("TestAge", "Room");
    ASSERT_TRUE(writer.WriteFile(path.c_str()));
    for (const voKey& key : keys)
        fMgr->Unload(key);
    keys.clear();

    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    ASSERT_TRUE(page->LoadKeys());
    voRegistryKeyList* list = page->IGetKeyList(ResTestObjectIDX);
    ASSERT_EQ(list->GetNumEntries(), 5u);
    for (uint32_t id = 1; id <= 4; ++id)
        EXPECT_EQ(list->GetKeyByID(id), nullptr);
    EXPECT_EQ(list->GetKeyByID(5)->GetName(), "Obj5");
}

// A malformed key record drops that key; a malformed class entry drops the
// rest of that entry, and the entries after it still count; only an entry
// that runs past the file ends the index.
TEST_F(PageFileTest, MalformedKeyIndexTable) {
    // Two keys of one class, names "A" and "B", then the entry of the other
    // class with "O": after the u32 class count, the entry header (class,
    // length, flags, count) takes 11 bytes and each key record 24 (contents
    // 1, location 6, class 2, id 4, name 3, offset 4, length 4).
    struct Case {
        const char* what;
        size_t offset; // from the index start
        int width;
        uint32_t value;
        size_t keysKept;    // of the first class
        bool otherKept;     // the other class's key
        bool loadOk;        // LoadKeys found nothing to refuse
        size_t offset2 = 0; // a second patch of 4 bytes, when not 0
    };
    constexpr size_t kEntry = 4, kKey1 = 15, kKey2 = 39;
    const Case cases[] = {
        {"object id 0", kKey2 + 9, 4, 0, 1, true, false},
        {"duplicate object id", kKey2 + 9, 4, 1, 1, true, false},
        {"object id beyond the file", kKey2 + 9, 4, 0xFFFFFFF0, 1, true, false},
        {"key of another class", kKey2 + 7, 2, ResTestOtherIDX, 1, true, false},
        {"key of another page", kKey2 + 1, 4, 0x999, 1, true, false},
        {"record offset beyond the file", kKey2 + 16, 4, 0x7FFFFFFF, 1, true, false},
        {"record length beyond the file", kKey2 + 20, 4, 0xFFFFFFFF, 1, true, false},
        {"first key's id 0", kKey1 + 9, 4, 0, 1, true, false},
        {"first key without a record", kKey1 + 16, 4, 0xFFFFFFFF, 2, true, true, kKey1 + 20},
        {"name running into the next entry", kKey2 + 13, 2, 0xF020, 1, true, false},
        {"key count beyond the entry", kEntry + 7, 4, 1000, 0, true, false},
        {"entry length beyond the file", kEntry + 2, 4, 0x00FFFFFF, 0, false, false},
        {"class count beyond the file", 0, 4, 0xFFFFFFFF, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WritePage({{"A"}, {"B"}, {"O", 0, {}, {}, true}});
        std::string bytes = ReadBytes(path);
        const voRegistryPageNode probe(path.c_str());
        const size_t at = probe.GetPageInfo().GetIndexStart() + c.offset;
        if (c.width == 4)
            Poke32(bytes, at, c.value);
        else
            Poke16(bytes, at, static_cast<uint16_t>(c.value));
        if (c.offset2)
            Poke32(bytes, probe.GetPageInfo().GetIndexStart() + c.offset2, c.value);
        WriteBytes(path, bytes);

        // The patch lies after the data start: the checksum still holds.
        const size_t logBefore = ResourcesLog().size();
        voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
        EXPECT_EQ(page->GetPageCondition(), voRegistryPageNode::kPageOk);
        EXPECT_EQ(page->LoadKeys(), c.loadOk);
        size_t kept = 0;
        if (voRegistryKeyList* list = page->IGetKeyList(ResTestObjectIDX)) {
            for (uint32_t id = 1; id <= list->GetNumEntries(); ++id)
                kept += list->GetKeyByID(id) ? 1 : 0;
        }
        EXPECT_EQ(kept, c.keysKept);
        const voRegistryKeyList* others = page->IGetKeyList(ResTestOtherIDX);
        EXPECT_EQ(others && others->FindKey("O"), c.otherKept);
        EXPECT_EQ(ResourcesLog().find("record dropped", logBefore) != std::string::npos, !c.loadOk)
            << "a refusal is logged whatever the logging level";
        if (c.loadOk) {
            // A key with no record is never read: no object, no read error.
            fMgr->LoadPageKeys(page);
            const voKey a = fMgr->FindKey(NameUoid("A"));
            ASSERT_TRUE(a);
            EXPECT_EQ(a->VerifyLoaded(), nullptr);
            EXPECT_NE(fMgr->FindKey(NameUoid("B"))->VerifyLoaded(), nullptr);
        }
        // A fresh registry for the next case, without this file.
        StopManager();
        std::filesystem::remove(path);
        StartManager();
    }
}

TEST_F(PageFileTest, RunTimeKeysWithClashingNamesGetNumberedNames) {
    ASSERT_NE(fMgr->CreatePage(kTestLoc, "TestAge", "Room"), nullptr);
    const voKey door = fMgr->NewKey("Door", new ResTestObject, kTestLoc);
    const voKey door0 = fMgr->NewKey("door", new ResTestObject, kTestLoc);
    const voKey door1 = fMgr->NewKey("DOOR", new ResTestObject, kTestLoc);
    EXPECT_EQ(door->GetName(), "Door");
    EXPECT_EQ(door0->GetName(), "door0");
    EXPECT_EQ(door1->GetName(), "DOOR1"); // "DOOR0" is taken: names compare with A-Z folded
    EXPECT_EQ(door->GetUoid().GetObjectID(), 1u);
    EXPECT_EQ(door0->GetUoid().GetObjectID(), 2u);
    EXPECT_EQ(door1->GetUoid().GetObjectID(), 3u);
    EXPECT_EQ(door0->GetUoid().GetLocation(), kTestLoc);
    EXPECT_EQ(door0->GetUoid().GetClassType(), ResTestObjectIDX);
}

// Names are found through an index; it must answer as a walk in id order
// would, also for keys placed or added after the first lookup built it.
TEST_F(PageFileTest, NameLookupGivesTheFirstKeyInIdOrder) {
    voRegistryKeyList list(ResTestObjectIDX);
    const auto make = [](const char* name, uint32_t id) {
        voUoid uoid(kTestLoc, ResTestObjectIDX, name);
        uoid.SetObjectID(id);
        return new voKeyImp(uoid);
    };
    voKeyImp* gate3 = make("Gate", 3);
    ASSERT_TRUE(list.IPlaceKey(gate3, 16));
    voKeyImp* unter = make("\xC3\x9Cnter", 4); // "Ünter": only A-Z fold
    ASSERT_TRUE(list.IPlaceKey(unter, 16));
    EXPECT_EQ(list.FindKey("gATE"), gate3);

    // Placed below the first one after the index exists: now the first.
    voKeyImp* gate1 = make("GATE", 1);
    ASSERT_TRUE(list.IPlaceKey(gate1, 16));
    EXPECT_EQ(list.FindKey("Gate"), gate1);
    // Placed above it: the first stays.
    voKeyImp* gate5 = make("gate", 5);
    ASSERT_TRUE(list.IPlaceKey(gate5, 16));
    EXPECT_EQ(list.FindKey("gate"), gate1);

    voRegistryKeyList::LoadStatus status = voRegistryKeyList::kNoChange;
    voKeyImp* door = make("Door", 0);
    ASSERT_TRUE(list.AddKey(door, 16, &status));
    EXPECT_EQ(door->GetUoid().GetObjectID(), 6u);

    const struct {
        const char* sought;
        voKeyImp* found;
    } cases[] = {
        {"DOOR", door}, {"door", door},          {"Doo", nullptr},          {"Door ", nullptr},
        {"", nullptr},  {"\xC3\x9CNTER", unter}, {"\xC3\xBCnter", nullptr}, {"Gate", gate1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.FindKey(c.sought), c.found) << c.sought;
}

// A clashing run-time key is renamed before it joins its list: both names
// are found afterwards, each giving its own key.
TEST_F(PageFileTest, RenamedRunTimeKeysAreFoundByTheirNewNames) {
    voRegistryPageNode* page = fMgr->CreatePage(kTestLoc, "TestAge", "Room");
    ASSERT_NE(page, nullptr);
    const voKey door = fMgr->NewKey("Door", new ResTestObject, kTestLoc);
    voRegistryKeyList* list = page->IGetKeyList(ResTestObjectIDX);
    EXPECT_EQ(list->FindKey("door0"), nullptr); // index built before the clash
    const voKey door0 = fMgr->NewKey("door", new ResTestObject, kTestLoc);
    EXPECT_EQ(list->FindKey("DOOR"), Imp(door));
    EXPECT_EQ(list->FindKey("DOOR0"), Imp(door0));
    EXPECT_EQ(fMgr->FindKey(NameUoid("door0")), door0);
}

TEST_F(PageFileTest, RunTimeKeyIdsTakeFreeEntriesOnly) {
    // A page read from a file: an id inside what the file could hold takes
    // its entry, leaving the entries before it empty.
    const std::string path = WritePage({{"One"}, {"Two"}});
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    fMgr->LoadPageKeys(page);
    voRegistryKeyList* list = page->IGetKeyList(ResTestObjectIDX);
    voUoid atFive(kTestLoc, ResTestObjectIDX, "Five");
    atFive.SetObjectID(5);
    const voKey five = fMgr->NewKey(atFive, nullptr);
    EXPECT_EQ(five->GetUoid().GetObjectID(), 5u);
    EXPECT_EQ(list->GetNumEntries(), 5u);
    EXPECT_EQ(list->GetKeyByID(3), nullptr);

    // The entry of id 5 is taken: the second key is appended instead of
    // replacing the first.
    voUoid alsoFive(kTestLoc, ResTestObjectIDX, "AlsoFive");
    alsoFive.SetObjectID(5);
    const voKey six = fMgr->NewKey(alsoFive, nullptr);
    EXPECT_EQ(six->GetUoid().GetObjectID(), 6u);
    EXPECT_EQ(list->GetKeyByID(5), Imp(five));

    // An id beyond anything the file could hold is appended too.
    voUoid far(kTestLoc, ResTestObjectIDX, "Far");
    far.SetObjectID(0x7FFFFFFF);
    EXPECT_EQ(fMgr->NewKey(far, nullptr)->GetUoid().GetObjectID(), 7u);
    EXPECT_EQ(list->GetNumEntries(), 7u);

    // A page without a file grows its list to the id too, as far as the
    // list's own bound; beyond it the key is appended.
    voRegistryPageNode* fresh = fMgr->CreatePage(kOtherLoc, "TestAge", "Fresh");
    voUoid atThree(kOtherLoc, ResTestObjectIDX, "Three");
    atThree.SetObjectID(3);
    EXPECT_EQ(fMgr->NewKey(atThree, nullptr)->GetUoid().GetObjectID(), 3u);
    voRegistryKeyList* freshList = fresh->IGetKeyList(ResTestObjectIDX);
    EXPECT_EQ(freshList->GetNumEntries(), 3u);
    EXPECT_EQ(freshList->GetKeyByID(1), nullptr);
    voUoid farAway(kOtherLoc, ResTestObjectIDX, "FarAway");
    farAway.SetObjectID(0x7FFFFFFF);
    EXPECT_EQ(fMgr->NewKey(farAway, nullptr)->GetUoid().GetObjectID(), 4u);
    EXPECT_EQ(freshList->GetNumEntries(), 4u);
}

TEST_F(PageFileTest, KeyAddedWhileItsListIsIteratedBelongsToNoPage) {
    voRegistryPageNode* page = fMgr->CreatePage(kTestLoc, "TestAge", "Room");
    const voKey first = fMgr->NewKey("First", new ResTestObject, kTestLoc);

    struct AddDuring : voRegistryKeyIterator {
        bool EatKey(const voKey&) override {
            fAdded = fMgr->NewKey("During", nullptr, kTestLoc);
            return true;
        }
        voResManager* fMgr;
        voKey fAdded;
    } adder;
    adder.fMgr = fMgr;
    // NewKey without an object takes class 0, so use the list of class 0.
    const voKey zero = fMgr->NewKey("Zero", nullptr, kTestLoc);
    ASSERT_TRUE(page->IGetKeyList(0)->IterateKeys(&adder));
    ASSERT_TRUE(adder.fAdded);
    EXPECT_EQ(page->IGetKeyList(0)->FindKey("During"), nullptr);
    EXPECT_TRUE(voOwnerlessKeys::IsAdopted(Imp(adder.fAdded)));
    adder.fAdded = nullptr; // its last handle deletes it
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u);
}

TEST_F(PageFileTest, NestedStreamRequestsShareOneFile) {
    const std::string path = WritePage({{"A"}});
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    crStream* first = page->OpenStream();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(page->OpenStream(), first);
    page->CloseStream();
    EXPECT_EQ(first->GetEOF(), ReadBytes(path).size()); // still open
    page->CloseStream();
    page->CloseStream(); // one too many changes nothing
    EXPECT_NE(page->OpenStream(), nullptr);
    page->CloseStream();
}

} // namespace
} // namespace restest
