// Damaged pages: a bounded, deterministic sweep over every truncation of a
// small page and a few hundred seeded byte flips. Each damaged page is read
// in every way the manager reads pages (header, key index, every object and
// what it refers to, lookups by name) by a fresh manager; nothing may crash,
// leak or read outside the file (the sanitizers watch), and the faults that
// make a page unusable must be logged.
#include "ResMgrTestSupport.h"

#include "voResMgr/voResMgrLog.h"

#include <filesystem>
#include <memory>
#include <random>

namespace restest {
namespace {

class PageCorruptionTest : public ResMgrTest {
protected:
    void SetUp() override {
        ResMgrTest::SetUp();
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        // A small page with references in both directions, a passive one, a
        // second class and a localized name.
        const std::string path = WritePage({{"A", 1, {1, 2}},
                                            {"B", 2, {2}, {0}},
                                            {"C_eng", 3},
                                            {"D", 4, {4}},
                                            {"O", 0, {}, {}, true}});
        fPage = test::TempDir::ReadFile(path);
        std::filesystem::remove(path);
        Restart();
    }

    void Restart() {
        StopManager();
        StartManager();
    }

    // Reads everything the damaged page offers, then checks that nothing
    // outlived the manager.
    void Exercise(const std::string& bytes) {
        const std::string path = fDir.WriteFile("Sweep_District_Page.vrp", bytes);
        const int live = ResTestObject::gLive;

        voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
        ASSERT_NE(page, nullptr);
        const voLocation loc = page->GetPageInfo().GetLocation();
        for (const char* name : {"A", "B", "C_eng", "D"})
            (void)fMgr->FindKey(NameUoid(name, loc));
        voLocalization::SetLanguage(voLocalization::kFrench);
        (void)fMgr->FindKey(NameUoid("C_eng", loc));
        voLocalization::SetLanguage(voLocalization::kEnglish);
        fMgr->LoadPageKeys(page);
        // However the damage changed counts and ids, the key lists stay
        // within what the page's bytes describe.
        EXPECT_LE(page->GetNumKeyEntries(), bytes.size() / 23 + voRegistryKeyList::kEntrySlack);
        for (const voKey& key : AllKeys())
            (void)key->VerifyLoaded();

        Restart();
        std::filesystem::remove(path);
        EXPECT_EQ(ResTestObject::gLive, live) << "objects leaked";
        EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u) << "key records leaked";
    }

    std::string fPage; // the undamaged page
};

TEST_F(PageCorruptionTest, UndamagedPageReadsCompletely) {
    const std::string path = fDir.WriteFile("Sweep_District_Page.vrp", fPage);
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    EXPECT_EQ(page->GetPageCondition(), voRegistryPageNode::kPageOk);
    const voKey a = fMgr->FindKey(NameUoid("A"));
    ASSERT_TRUE(a && a->VerifyLoaded());
    for (const char* name : {"B", "C_eng"})
        EXPECT_TRUE(fMgr->FindKey(NameUoid(name))->ObjectIsLoaded()) << name;
    EXPECT_FALSE(fMgr->FindKey(NameUoid("D"))->ObjectIsLoaded()) << "nothing refers to D";
    ASSERT_TRUE(fMgr->FindKey(NameUoid("D"))->VerifyLoaded());
    EXPECT_TRUE(fMgr->FindKey(NameUoid("O", kTestLoc, ResTestOtherIDX))->ObjectIsLoaded());
}

TEST_F(PageCorruptionTest, EveryTruncationIsRefusedAndLogged) {
    for (size_t length = 0; length < fPage.size(); ++length) {
        SCOPED_TRACE(ST::format("first {} of {} bytes", length, fPage.size()).c_str());
        const size_t logBefore = ResourcesLog().size();
        {
            // A cut header is a refused record, logged at every level; a
            // checksum that no longer matches is a read error, logged from
            // level 3 on.
            voResMgrSettings::Get().SetLoggingLevel(voResMgrLog::kReads);
            const std::string path =
                fDir.WriteFile("Probe_District_Page.vrp", fPage.substr(0, length));
            const voRegistryPageNode probe(path.c_str());
            EXPECT_EQ(probe.GetPageCondition(), voRegistryPageNode::kPageCorrupt);
            std::filesystem::remove(path);
            voResMgrSettings::Get().SetLoggingLevel(0);
        }
        EXPECT_GT(ResourcesLog().size(), logBefore) << "a truncated page is logged";
        Exercise(fPage.substr(0, length));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(PageCorruptionTest, SeededByteFlips) {
    std::mt19937 random(0x5EED);
    std::uniform_int_distribution<size_t> where(0, fPage.size() - 1);
    std::uniform_int_distribution<int> mask(1, 255);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = fPage;
        // One flip in most rounds, a few in some.
        const int flips = round % 5 == 4 ? 3 : 1;
        std::string what;
        for (int f = 0; f < flips; ++f) {
            const size_t at = where(random);
            const int bits = mask(random);
            bytes[at] = static_cast<char>(bytes[at] ^ bits);
            what += ST::format("{}^{02x} ", at, bits).c_str();
        }
        SCOPED_TRACE(ST::format("round {}: {}", round, what.c_str()).c_str());
        Exercise(bytes);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace restest

namespace restest {
namespace {

// Key indexes whose counts and ids ask for far more than their bytes could
// describe: many class entries times many keys with ids far apart. However
// the counts multiply, the lists together stay within the number of key
// records the file could hold (plus a fixed slack), and no list grows far
// beyond its own keys.
class KeyIndexBoundsTest : public ResMgrTest {
protected:
    struct Shape {
        const char* what;
        uint32_t entries;   // class entries
        uint32_t keys;      // key records in each
        uint32_t firstId;   // id of the first key of each entry
        uint32_t stride;    // between the ids of one entry
        int64_t expectKept; // keys kept in all, or -1 when only the bounds count
    };

    // A page of the writer with its key index replaced by one of this shape.
    std::string PageOfShape(const Shape& shape) {
        const std::string path = WritePage({});
        std::string bytes = test::TempDir::ReadFile(path);
        const voRegistryPageNode probe(path.c_str());
        const voPageInfo& info = probe.GetPageInfo();

        crRAMStream index;
        index.WriteLE32(shape.entries);
        for (uint32_t e = 0; e < shape.entries; ++e) {
            const uint16_t classType = static_cast<uint16_t>(0x100 + e);
            crRAMStream entry;
            entry.WriteByte(0);
            entry.WriteLE32(shape.keys);
            for (uint32_t k = 0; k < shape.keys; ++k) {
                voUoid uoid(kTestLoc, classType, ST::format("K{}", k));
                uoid.SetObjectID(shape.firstId + k * shape.stride);
                uoid.Write(&entry);
                entry.WriteLE32(voKeyImp::kUnknownPos); // keys without records
                entry.WriteLE32(voKeyImp::kUnknownPos);
            }
            index.WriteLE16(classType);
            index.WriteLE32(entry.GetEOF());
            index.Write(entry.GetEOF(), entry.GetData());
        }
        bytes.resize(info.GetIndexStart());
        bytes.append(reinterpret_cast<const char*>(index.GetData()), index.GetEOF());

        // The checksum covers everything from the data start on.
        crRAMStream header;
        info.Write(&header);
        std::string patched(reinterpret_cast<const char*>(header.GetData()), header.GetEOF());
        const uint32_t checksum = static_cast<uint32_t>(bytes.size()) - info.GetDataStart();
        voPageInfo withSum = info;
        withSum.SetChecksum(checksum);
        crRAMStream rewritten;
        withSum.Write(&rewritten);
        EXPECT_EQ(rewritten.GetEOF(), header.GetEOF());
        bytes.replace(
            0, rewritten.GetEOF(),
            std::string(reinterpret_cast<const char*>(rewritten.GetData()), rewritten.GetEOF()));
        std::filesystem::remove(path);
        return fDir.WriteFile("Shape_District_Page.vrp", bytes);
    }
};

TEST_F(KeyIndexBoundsTest, CountsAndIdsStayWithinWhatThePageDescribes) {
    constexpr uint32_t kFar = 0xFFFFFFF0;
    const Shape shapes[] = {
        {"one key at the top of the id range", 1, 1, kFar, 1, 0},
        {"one key within the slack", 1, 1, 1000, 1, 1},
        {"one key beyond the slack", 1, 1, 5000, 1, 0},
        {"contiguous ids", 1, 2000, 1, 1, 2000},
        {"sparse ids", 1, 2000, 1, 3, -1},
        {"many entries, one far key each", 300, 1, 1000, 1, -1},
        {"entries times keys, ids apart", 64, 64, 1, 16, -1},
        {"entries times keys, far ids", 64, 64, kFar - 64, 1, 0},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const std::string path = PageOfShape(shape);
        const uint64_t fileLength = std::filesystem::file_size(path);
        voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
        ASSERT_EQ(page->GetPageCondition(), voRegistryPageNode::kPageOk);
        page->LoadKeys();

        uint64_t entries = 0, kept = 0;
        for (uint32_t e = 0; e < shape.entries; ++e) {
            const voRegistryKeyList* list = page->IGetKeyList(static_cast<uint16_t>(0x100 + e));
            ASSERT_NE(list, nullptr);
            EXPECT_LE(list->GetNumEntries(), voRegistryKeyList::MaxEntriesFor(shape.keys));
            entries += list->GetNumEntries();
            kept += list->GetNumKeys();
        }
        EXPECT_EQ(entries, page->GetNumKeyEntries());
        EXPECT_LE(entries, fileLength / 23 + voRegistryKeyList::kEntrySlack);
        if (shape.expectKept >= 0)
            EXPECT_EQ(kept, uint64_t(shape.expectKept));
        else
            EXPECT_GT(kept, 0u) << "keys within the bounds stay";

        StopManager();
        std::filesystem::remove(path);
        StartManager();
    }
}

// A peer may name a clone of a key the page does not have, with any id: it
// reads as no key, and the page's list neither grows to that id nor gains a
// record that would stay there for good.
TEST_F(KeyIndexBoundsTest, UnknownKeyFromAPeerDoesNotGrowTheList) {
    const std::string path = WritePage({{"A"}, {"B"}});
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    fMgr->LoadPageKeys(page);

    // A reference to uoid as a peer writes it.
    const auto reference = [](const voUoid& uoid) {
        auto stream = std::make_unique<crRAMStream>();
        stream->WriteByte(1);
        uoid.Write(stream.get());
        stream->Rewind();
        return stream;
    };
    voUoid named(kTestLoc, ResTestObjectIDX, "Stranger");
    named.SetObjectID(0x7FFFFFFF);
    named.SetClone(9, 3);
    const auto record = reference(named);
    const voKey key = fMgr->ReadKey(record.get());
    EXPECT_FALSE(key);
    EXPECT_FALSE(record->ReadFailed()) << "the reference itself reads";
    EXPECT_EQ(record->GetPosition(), record->GetEOF());
    EXPECT_EQ(page->IGetKeyList(ResTestObjectIDX)->GetNumEntries(), 2u);

    // A clone of a key the page has is made, in its original's clone list.
    voUoid known = NameUoid("A");
    known.SetClone(9, 3);
    const voKey made = fMgr->ReadKey(reference(known).get());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->GetUoid().IsClone());
    EXPECT_EQ(made->GetUoid().GetClonePlayerID(), 9u);
    EXPECT_EQ(page->IGetKeyList(ResTestObjectIDX)->GetNumEntries(), 2u);
}

// Objects that refer to one another in a long chain that closes on itself:
// reading the first reads them all, without recursion and without reading
// any object twice.
TEST_F(KeyIndexBoundsTest, LongReferenceChainClosingOnItselfReadsOnce) {
    constexpr int kChain = 3000;
    std::vector<std::string> names;
    std::vector<ObjDesc> descs;
    names.reserve(kChain);
    for (int i = 0; i < kChain; ++i)
        names.push_back(ST::format("N{}", i).c_str());
    for (int i = 0; i < kChain; ++i)
        descs.push_back({names[i].c_str(), uint32_t(i), {(i + 1) % kChain}});
    WritePage(descs);
    StopManager();
    StartManager();

    ResTestObject::gReadOrder.clear();
    const voKey first = fMgr->FindKey(NameUoid("N0"));
    ASSERT_TRUE(first);
    ASSERT_NE(first->VerifyLoaded(), nullptr);
    EXPECT_EQ(ResTestObject::gReadOrder.size(), size_t(kChain));
    EXPECT_NE(fMgr->FindKey(NameUoid("N2999"))->ObjectIsLoaded(), nullptr);
}

} // namespace
} // namespace restest
