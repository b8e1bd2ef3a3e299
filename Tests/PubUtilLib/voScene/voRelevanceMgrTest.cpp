// Relevance regions and the relevance manager: slots and their reuse, the
// in and care sets at a position, the region names for display, relevance
// tables read plain and enciphered (with bad lines and odd cells), and the
// process-wide manager picking up regions read from a page.
#include "SceneTestSupport.h"

#include "PubUtilLib/voIntersect/VolumeTestSupport.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voFile/voEncryptedStream.h"
#include "voIntersect/voSoftVolume.h"
#include "voScene/voRelevanceMgr.h"
#include "voScene/voRelevanceRegion.h"

#include <algorithm>

namespace scenetest {
namespace {

std::vector<int> Bits(const crBitVector& bits) {
    std::vector<int> out;
    for (uint32_t i = 0; i < bits.GetSize(); ++i) {
        if (bits.IsBitSet(i))
            out.push_back(static_cast<int>(i));
    }
    return out;
}

crBitVector BitsOf(std::initializer_list<uint32_t> which) {
    crBitVector bits;
    for (uint32_t b : which)
        bits.SetBit(b);
    return bits;
}

class RelevanceTest : public SceneTest {
protected:
    // A region named name around a sphere at x (none: no volume), joined
    // to fRel as a load would join it.
    voRelevanceRegion* Region(const std::string& name, const float* x = nullptr) {
        auto* region = Make<voRelevanceRegion>(name);
        if (x) {
            auto* soft = Make<voSoftVolumeSimple>(name + "Volume");
            soft->SetVolume(isecttest::MakeSphere(crPoint3(*x, 0, 0), 5).Get());
            soft->SetDistance(0.5f);
            region->SetRegion(soft);
        }
        EXPECT_TRUE(Send(region, voRefMsg::kOnCreate));
        return region;
    }
    // The manager's passive reference about region.
    bool Send(voRelevanceRegion* region, uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fRel->GetKey(), context, -1, -1), crStealRef);
        msg->SetRef(region);
        return fRel->MsgReceive(msg.Get());
    }
    std::vector<int> CareOf(const std::string& name) {
        const uint32_t idx = fRel->GetIndex(name.c_str());
        return idx == voRelevanceMgr::kNoIndex
                   ? std::vector<int>{}
                   : Bits(fRel->GetRegion(idx - 1)->GetRegionsICareAbout());
    }

    crRef<voRelevanceMgr> fRel{new voRelevanceMgr, crStealRef};
};

TEST_F(RelevanceTest, SlotsAreReusedAndNamesMatchCaseBlind) {
    EXPECT_EQ(fRel->GetNumRegions(), 0u);
    voRelevanceRegion* a = Region("Hall");
    voRelevanceRegion* b = Region("Garden");
    // The same name but for case, in another page (names are unique in one).
    const voLocation otherLoc(0x172);
    fMgr->CreatePage(otherLoc, "SceneAge", "Other");
    voRelevanceRegion* c = Make<voRelevanceRegion>("hall", otherLoc);
    EXPECT_TRUE(Send(c, voRefMsg::kOnCreate));
    EXPECT_EQ(a->GetMgrIndex(), 1u);
    EXPECT_EQ(b->GetMgrIndex(), 2u);
    EXPECT_EQ(c->GetMgrIndex(), 3u);
    EXPECT_EQ(Bits(b->GetRegionsICareAbout()), (std::vector<int>{2})) << "its own index";

    const struct {
        const char* name;
        uint32_t index;
    } lookups[] = {
        {"Hall", 1},
        {"HALL", 1},
        {"garden", 2},
        {"Gardens", voRelevanceMgr::kNoIndex},
        {"Gard", voRelevanceMgr::kNoIndex},
        {"", voRelevanceMgr::kNoIndex},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(fRel->GetIndex(l.name), l.index) << l.name;

    // Region 1 unloads: its slot empties, names skip it, and the next
    // region to load takes index 1 and drops its old own bit.
    EXPECT_TRUE(Send(a, voRefMsg::kOnDestroy));
    EXPECT_EQ(fRel->GetRegion(0), nullptr);
    EXPECT_EQ(fRel->GetNumRegions(), 3u);
    EXPECT_EQ(fRel->GetIndex("Hall"), 3u);
    voRelevanceRegion* d = Region("Pool");
    EXPECT_EQ(d->GetMgrIndex(), 1u);
    EXPECT_EQ(Bits(d->GetRegionsICareAbout()), (std::vector<int>{1}));
    d->SetMgrIndex(7);
    EXPECT_EQ(Bits(d->GetRegionsICareAbout()), (std::vector<int>{7}));
    d->SetMgrIndex(1);

    // A reference to something that is not a relevance region is handled
    // and changes nothing.
    crRef<voGenRefMsg> other(new voGenRefMsg(fRel->GetKey(), voRefMsg::kOnCreate, -1, -1),
                             crStealRef);
    other->SetRef(Make<voSceneNode>("Node"));
    EXPECT_TRUE(fRel->MsgReceive(other.Get()));
    EXPECT_EQ(fRel->GetNumRegions(), 3u);

    // MarkRegion ignores indices out of range and empty slots.
    fRel->MarkRegion(2, 3, true);
    fRel->MarkRegion(2, 4, true);
    fRel->MarkRegion(0, 2, true);
    fRel->MarkRegion(9, 2, true);
    EXPECT_EQ(Bits(b->GetRegionsICareAbout()), (std::vector<int>{2, 3}));
    fRel->MarkRegion(2, 3, false);
    EXPECT_EQ(Bits(b->GetRegionsICareAbout()), (std::vector<int>{2}));
}

TEST_F(RelevanceTest, RegionVectorsAtAPosition) {
    crBitVector in, care;
    fRel->SetRegionVectors(crPoint3(0, 0, 0), in, care);
    EXPECT_EQ(Bits(in), (std::vector<int>{0})) << "no regions";
    EXPECT_EQ(Bits(care), (std::vector<int>{0}));

    const float x0 = 0, x50 = 50, x100 = 100;
    Region("Far", &x100);
    voRelevanceRegion* two = Region("Two", &x0);
    Region("Three", &x0);
    Region("Elsewhere", &x50);
    Region("NoVolume");
    fRel->MarkRegion(two->GetMgrIndex(), 4, true);

    const struct {
        float x;
        std::vector<int> in, care;
    } cases[] = {
        {0, {2, 3}, {0, 2, 3, 4}},      // inside two regions: their care sets
        {50, {4}, {0, 4}},              // inside one
        {200, {0}, {0, 1, 2, 3, 4, 5}}, // in none: every index
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        fRel->SetRegionVectors(crPoint3(c.x, 0, 0), in, care);
        EXPECT_EQ(Bits(in), c.in);
        EXPECT_EQ(Bits(care), c.care);
    }
}

TEST_F(RelevanceTest, RegionNames) {
    Region("Hall");
    voRelevanceRegion* garden = Region("Garden");
    Region("Pool");
    EXPECT_TRUE(Send(garden, voRefMsg::kOnRemove)); // slot 2 empty now

    const struct {
        crBitVector bits;
        const char* names;
    } cases[] = {
        {BitsOf({0, 3}), "-Nowhere (0)-, Pool"},
        {BitsOf({0}), "-Nowhere (0)-"},
        {BitsOf({}), "<NONE>"},
        {BitsOf({1, 3}), "Hall, Pool"},
        {BitsOf({1, 2, 3}), "Hall, , Pool"}, // an empty slot adds only its separator
        {BitsOf({2, 3}), "Pool"},
        {BitsOf({9}), "<NONE>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fRel->GetRegionNames(c.bits), ST::string(c.names)) << c.names;
}

// Tables come as the age joiner hands them over: a stream over a file,
// plain or enciphered, read with the stream layer's reader.
TEST_F(RelevanceTest, TablesPlainAndEnciphered) {
    const std::string table = "# relevance of the test age\r\n"
                              ",Hall,Garden,\"Pool\",Nowhere\r\n"
                              "\r\n"
                              "hall,1,1,0,1\r\n"
                              "Garden,0,1x,1,1,1,1\n"  // \"1x\" reads as 1; extra cells ignored
                              "Pool,x1,,1\n"           // \"x1\" reads as 0; empty cells skipped
                              "Unknown,1,1,1\n"        // no such row region
                              "Hall,1,1,1\n"           // a later row adds its marks
                              "Pool,0,0,0,\xC3\x28\n"  // not UTF-8: the line is skipped
                              "Pool,0,0,0,\xE2\x82\n"; // cut inside a character
    const std::string plain = fDir / "Test.csv";
    {
        FILE* f = std::fopen(plain.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(table.data(), 1, table.size(), f);
        std::fclose(f);
    }
    crRAMStream source;
    source.Write(static_cast<uint32_t>(table.size()), table.data());
    source.Rewind();
    const std::string enciphered = fDir / "TestEnc.csv";
    ASSERT_TRUE(voEncryptedStream().IWriteEncypted(&source, enciphered.c_str()));
    ASSERT_TRUE(voEncryptedStream::IsEncryptedFile(enciphered.c_str()));

    voRelevanceRegion* hall = Region("Hall");
    voRelevanceRegion* garden = Region("Garden");
    voRelevanceRegion* pool = Region("Pool");
    for (const std::string& path : {plain, enciphered}) {
        SCOPED_TRACE(path);
        for (voRelevanceRegion* r : {hall, garden, pool}) {
            for (uint32_t i = 1; i <= 3; ++i)
                fRel->MarkRegion(r->GetMgrIndex(), i, true);
        }
        const size_t refusedBefore = test::RefusalLines().size();
        std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFile(path.c_str());
        ASSERT_TRUE(stream);
        fRel->ParseCsvInput(stream.get());
        EXPECT_EQ(CareOf("Hall"), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(CareOf("Garden"), (std::vector<int>{2, 3}));
        EXPECT_EQ(CareOf("Pool"), (std::vector<int>{2, 3}));
        EXPECT_EQ(test::RefusalLines().size(), refusedBefore + 2) << "one line per bad line";
    }

    crBitVector in, care;
    fRel->SetRegionVectors(crPoint3(0, 0, 0), in, care);
    EXPECT_EQ(Bits(in), (std::vector<int>{0})) << "regions without volumes hold nothing";
}

TEST_F(RelevanceTest, TablesThatSayNothing) {
    voRelevanceRegion* hall = Region("Hall");
    const std::string tables[] = {
        "",
        "# only a comment\n\n",
        ",Hall\n",                                // a header and no rows
        "Hall,1\n,Hall\n",                        // the header names Hall and 1 (no such region)
        std::string(600, ',') + "Hall\nHall,1\n", // the header's name lies past the cut
    };
    for (const std::string& t : tables) {
        SCOPED_TRACE(t.substr(0, 40));
        crRAMStream s;
        s.Write(static_cast<uint32_t>(t.size()), t.data());
        s.Rewind();
        fRel->ParseCsvInput(&s);
        EXPECT_EQ(Bits(hall->GetRegionsICareAbout()), (std::vector<int>{1}));
    }
}

// The largest tables stop at their row limit with one refusal line.
TEST_F(RelevanceTest, OversizedTableStopsAtItsLimit) {
    Region("Hall");
    voRelevanceRegion* b = Region("B");
    std::string t = ",Hall,B\n";
    for (uint32_t i = 0; i < voRelevanceMgr::kMaxRows; ++i)
        t += "x,1,1\n";
    t += "B,1,0\n";
    crRAMStream s;
    s.Write(static_cast<uint32_t>(t.size()), t.data());
    s.Rewind();
    const size_t refusedBefore = test::RefusalLines().size();
    fRel->ParseCsvInput(&s);
    EXPECT_EQ(test::RefusalLines().size(), refusedBefore + 1);
    EXPECT_EQ(Bits(b->GetRegionsICareAbout()), (std::vector<int>{2})) << "the last row unread";
}

// The process-wide manager lives under its fixed key; a region read from a
// page joins it through the passive reference it asks for.
TEST_F(RelevanceTest, TheProcessManagerTakesRegionsReadFromAPage) {
    voRelevanceMgr::Init();
    voRelevanceMgr* global = voRelevanceMgr::Instance();
    ASSERT_NE(global, nullptr);
    const voKey fixed = fMgr->FindKey(voUoid(kRelevanceMgr_KEY));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->ObjectIsLoaded(), global);
    EXPECT_TRUE(global->GetEnabled());

    const voLocation loc(0x171);
    fMgr->CreatePage(loc, "SceneAge", "Relevance");
    auto* region = Make<voRelevanceRegion>("Courtyard", loc);
    auto* soft = Make<voSoftVolumeSimple>("Soft", loc);
    soft->SetVolume(isecttest::MakeSphere(crPoint3(0, 0, 0), 5).Get());
    soft->SetDistance(0.5f);
    region->SetRegion(soft);
    ASSERT_TRUE(WritePage({region->GetKey(), soft->GetKey()}, loc, "Relevance"));
    EXPECT_EQ(global->GetNumRegions(), 0u);

    auto* read = Load<voRelevanceRegion>(loc, "Courtyard");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(Load<voSoftVolumeSimple>(loc, "Soft"), nullptr) << test::ResourcesLog();
    ASSERT_EQ(global->GetNumRegions(), 1u);
    EXPECT_EQ(global->GetRegion(0), read);
    EXPECT_EQ(read->GetMgrIndex(), 1u);
    ASSERT_NE(read->GetRegion(), nullptr);
    crBitVector in, care;
    global->SetRegionVectors(crPoint3(0, 0, 0), in, care);
    EXPECT_EQ(Bits(in), (std::vector<int>{1}));
    EXPECT_EQ(global->GetRegionNames(in), ST::string("Courtyard"));

    const voKey readKey = read->GetKey(); // the unload ends the region and its own handle
    fMgr->Unload(readKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(global->GetRegion(0), nullptr) << "the slot empties when the region goes";
    voRelevanceMgr::DeInit();
    EXPECT_EQ(voRelevanceMgr::Instance(), nullptr);
    const voKey after = fMgr->FindKey(voUoid(kRelevanceMgr_KEY));
    EXPECT_TRUE(!after || !after->ObjectIsLoaded());
}

} // namespace
} // namespace scenetest

namespace {

class RelevanceRegionRecordTest : public test::TestResMgrFixture {};

// A region read before its soft volume loads writes the volume's key back:
// the record read and written again is the same bytes.
TEST_F(RelevanceRegionRecordTest, ARegionReadBeforeItsVolumeWritesItBack) {
    const voKey later = fMgr->AddKey("PorchSoft", voSoftVolumeSimple::Index()); // no object yet
    auto* maker = fMgr->AddLoaded<voRelevanceRegion>("Porch");
    const voKey key = maker->GetKey();
    crRAMStream out;
    maker->voObjInterface::Write(&out, fMgr);
    fMgr->WriteKey(&out, later);
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    test::Imp(key)->UnRegister(); // as unloading its page does
    fMgr->SetRecord(key, bytes, [] { return new voRelevanceRegion; });
    ASSERT_TRUE(fMgr->Load(key));
    auto* read = voRelevanceRegion::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRegion(), nullptr);
    crRAMStream again;
    read->Write(&again, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(again)), test::Hex(bytes));
}

} // namespace
