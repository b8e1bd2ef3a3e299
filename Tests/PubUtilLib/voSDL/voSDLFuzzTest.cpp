// Truncated and corrupted state records: every one must be refused cleanly
// or read into a well-formed record; nothing may crash or read out of
// bounds (the test program runs under the address and undefined-behaviour
// sanitizers). Deterministic: every truncation length, then seeded flips.
#include "SDLTestSupport.h"
#include "support/StateDescFuzzText.h"

#include <random>

using namespace sdltest;

namespace {

class voSDLFuzzTest : public SDLTest {
protected:
    void SetUp() override {
        SDLTest::SetUp();
        Parse(test::kStateDescFuzzText);
        fNetApp.fLines.reserve(64);
    }

    // A record with every variable used, as header and body bytes.
    Bytes MakeRecordBytes(voStateDataRecord& rec) {
        rec.FindVar("i")->Set(-5, 1);
        rec.FindVar("f")->Set(0.25f);
        rec.FindVar("b")->Set(true, 2);
        rec.FindVar("s")->Set("Hello, \xC3\xA9t\xC3\xA9");
        rec.FindVar("d")->Set(-1e300);
        rec.FindVar("t")->Set(123456.75);
        rec.FindVar("by")->Set(uint8_t(7));
        rec.FindVar("sh")->Set(int16_t(-300));
        const uint8_t col[4] = {1, 2, 3, 4};
        rec.FindVar("col")->Set(col);
        const float q[4] = {0.f, 0.f, 0.f, 1.f};
        rec.FindVar("q")->Set(q);
        rec.FindVar("list")->Alloc(3);
        rec.FindVar("list")->Set(99, 2);
        rec.FindVar("names")->Alloc(2);
        rec.FindVar("names")->Set("one", 0);
        rec.FindVar("names")->Set("two", 1);
        rec.FindVar("names")->GetNotificationInfo().SetHintString("a hint");

        // The key and the creatables arrive the way peers send them.
        crRAMStream key;
        key.WriteByte(0);
        key.WriteByte(voSDL::kHasDirtyFlag);
        voUoid(voLocation(40, voLocation::kReserved), 5, "Somebody").Write(&key);
        key.Rewind();
        EXPECT_TRUE(rec.FindVar("k")->ReadData(&key, 0.f, voSDL::kKeepDirty));
        crRAMStream cre;
        cre.WriteByte(0);
        cre.WriteByte(voSDL::kHasDirtyFlag);
        cre.WriteLE16(0x0123); // no creator: kept as raw bytes
        cre.WriteLE32(4);
        cre.WriteLE32(0xDEADBEEF);
        cre.WriteLE16(voStateDataRecord::Index()); // a real class
        cre.WriteLE32(0);
        cre.Rewind();
        EXPECT_TRUE(rec.FindVar("c")->ReadData(&cre, 0.f, voSDL::kKeepDirty));
        rec.FindVar("tod")->SetUsed(true);

        rec.FindSDVar("leaf")->GetStateDataRecord(0)->FindVar("n")->Set(1);
        voSDStateVariable* leaves = rec.FindSDVar("leaves");
        leaves->Resize(3);
        leaves->GetStateDataRecord(2)->FindVar("s")->Set("deep");
        leaves->GetStateDataRecord(2)->FindVar("list")->Alloc(2);
        leaves->GetStateDataRecord(2)->FindVar("list")->Set(int16_t(5), 1);
        voSDStateVariable* mids = rec.FindSDVar("mids");
        mids->Resize(2);
        voStateDataRecord* mid = mids->GetStateDataRecord(1);
        mid->FindSDVar("fixed")->GetStateDataRecord(2)->FindVar("n")->Set(3);
        mid->FindSDVar("more")->Resize(2);
        mid->FindSDVar("more")->GetStateDataRecord(1)->FindVar("list")->Alloc(1);
        mid->FindVar("tods")->Alloc(2);

        crRAMStream out;
        rec.WriteStreamHeader(&out);
        EXPECT_TRUE(rec.Write(&out, 0.f, voSDL::kWriteTimeStamps));
        return StreamBytes(out);
    }

    // Reads a header and a body the way the network and the vault do. When
    // thorough, whatever it reads is then written, merged, copied and
    // dumped, so that a record that was accepted is also one every later
    // step can handle.
    bool ReadRecord(const Bytes& bytes, voStateDataRecord& held, bool thorough = true) {
        auto stream = StreamOf(bytes);
        ST::string name;
        int version = 0;
        if (!voStateDataRecord::ReadStreamHeader(stream.get(), &name, &version))
            return false;
        const voStateDescriptor* desc = voSDLMgr::GetInstance()->FindDescriptor(name, version);
        if (!desc)
            return false;
        voStateDataRecord rec(desc);
        if (!rec.Read(stream.get(), 0.f, voSDL::kKeepDirty))
            return false;
        if (!thorough)
            return true;

        crRAMStream again;
        rec.Write(&again, 0.f, voSDL::kWriteTimeStamps);
        held.UpdateFrom(rec, voSDL::kDirtyOnly);
        voStateDataRecord copy;
        copy.CopyFrom(rec, voSDL::kKeepDirty);
        crRAMStream dump;
        rec.DumpToStream(&dump, false, 0);
        for (int i = 0; i < rec.GetNumVars(); ++i) {
            voSimpleStateVariable* var = rec.GetVar(i);
            for (int e = 0; e < var->GetCount(); ++e)
                (void)var->GetAsString(e);
        }
        fNetApp.fLines.clear();
        return true;
    }
};

// The heap a record of the description takes once the bytes are read into
// it (0 when the read is refused).
size_t HeapOfRead(const voStateDescriptor* desc, const Bytes& body, bool* read) {
    const size_t before = HeapInUse();
    auto rec = std::make_unique<voStateDataRecord>(desc);
    *read = rec->Read(StreamOf(body).get(), 0.f, voSDL::kKeepDirty);
    const size_t after = HeapInUse();
    return after > before ? after - before : 0;
}

} // namespace

TEST_F(voSDLFuzzTest, RecordRoundTripsByteForByte) {
    voStateDataRecord rec("Fuzz");
    const Bytes bytes = MakeRecordBytes(rec);

    auto stream = StreamOf(bytes);
    ST::string name;
    int version = 0;
    ASSERT_TRUE(voStateDataRecord::ReadStreamHeader(stream.get(), &name, &version));
    voStateDataRecord back(voSDLMgr::GetInstance()->FindDescriptor(name, version));
    ASSERT_TRUE(back.Read(stream.get(), 0.f, voSDL::kKeepDirty));
    EXPECT_TRUE(stream->AtEnd());

    crRAMStream out;
    back.WriteStreamHeader(&out);
    ASSERT_TRUE(back.Write(&out, 0.f, voSDL::kWriteTimeStamps));
    EXPECT_EQ(StreamBytes(out), bytes);
    EXPECT_EQ(back.GetNumUsedVars(), rec.GetNumUsedVars());
}

TEST_F(voSDLFuzzTest, EveryTruncationIsRefused) {
    voStateDataRecord rec("Fuzz");
    const Bytes bytes = MakeRecordBytes(rec);
    voStateDataRecord held("Fuzz");
    for (size_t n = 0; n < bytes.size(); ++n) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_FALSE(ReadRecord(cut, held)) << "accepted a record cut to " << n << " bytes";
    }
    EXPECT_TRUE(ReadRecord(bytes, held));
}

TEST_F(voSDLFuzzTest, SeededCorruptionsAreRefusedOrReadSafely) {
    voStateDataRecord rec("Fuzz");
    const Bytes bytes = MakeRecordBytes(rec);
    voStateDataRecord held("Fuzz");

    std::mt19937 rng(20240611);
    int accepted = 0;
    constexpr int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round) {
        Bytes bad = bytes;
        const int flips = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < flips; ++k) {
            const size_t at = rng() % bad.size();
            if (rng() % 2)
                bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            else
                bad[at] = static_cast<uint8_t>(rng());
        }
        if (ReadRecord(bad, held, round % 10 == 0))
            ++accepted;
    }
    // Corruptions inside values are accepted as other values; corruptions of
    // counts, indices and lengths are refused. Both kinds occur.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, kRounds);
}

TEST_F(voSDLFuzzTest, RandomBodiesAfterAValidHeaderAreRefusedOrReadSafely) {
    voStateDataRecord rec("Fuzz");
    crRAMStream header;
    rec.WriteStreamHeader(&header);
    const Bytes prefix = StreamBytes(header);
    voStateDataRecord held("Fuzz");

    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        Bytes bad = prefix;
        // A plausible start (flags, format 6), then noise.
        Append(bad, {0, 0, 6});
        const size_t length = rng() % 200;
        for (size_t i = 0; i < length; ++i)
            bad.push_back(static_cast<uint8_t>(rng()));
        ReadRecord(bad, held, round % 10 == 0);
    }
    SUCCEED();
}

// Every 32-bit field of the record, in turn, claims the longest list a
// stream may state (9998), so each list length at each level of nesting is
// tried, also in lists whose records hold fixed counts of nested records.
// A record that is accepted never holds more than it could before plus its
// own bytes and the read bound: stated lengths cannot multiply.
TEST_F(voSDLFuzzTest, StatedListLengthsCannotMultiplyWhatIsBuilt) {
    voStateDataRecord rec("Fuzz");
    const Bytes bytes = MakeRecordBytes(rec);
    const voStateDescriptor* desc = Find("Fuzz");
    bool ignored = false;
    const size_t fresh = HeapOfRead(desc, {}, &ignored); // a fresh record: nothing read
    int accepted = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        Bytes bad = bytes;
        bad[at] = 0x0E;
        bad[at + 1] = 0x27; // 9998
        bad[at + 2] = 0;
        bad[at + 3] = 0;
        auto stream = StreamOf(bad);
        ST::string name;
        int version = 0;
        if (!voStateDataRecord::ReadStreamHeader(stream.get(), &name, &version) ||
            voSDLMgr::GetInstance()->FindDescriptor(name, version) != desc)
            continue;
        const Bytes body(bad.begin() + std::ptrdiff_t(stream->GetPosition()), bad.end());
        bool read = false;
        const size_t heap = HeapOfRead(desc, body, &read);
        if (!read)
            continue;
        ++accepted;
        // The texts the stream carries take their own bytes and a block
        // each; the rest is bounded.
        EXPECT_LE(heap, fresh + 64 * body.size() + voSDL::kMaxRecordBytes) << "at " << at;
    }
    EXPECT_GT(accepted, 0);
}

// A few bytes stating long lists of records that each hold fixed counts of
// nested records are refused before the records are built; a sparse list
// written dirty-only, whose unsent records take no bytes, still reads.
TEST_F(voSDLFuzzTest, LongListsOfLargeRecordsNeedTheirBytes) {
    Parse("STATEDESC AmpLeaf { VERSION 1 VAR int v[1] }\n"
          "STATEDESC AmpMid { VERSION 1 VAR $AmpLeaf leaves[250] }\n"
          "STATEDESC AmpTop { VERSION 1 VAR $AmpMid mids[] VAR int after[1] }\n",
          "amp.sdl");
    const voStateDescriptor* top = Find("AmpTop", 1);
    ASSERT_NE(top, nullptr);

    // mids: 9998 records stated, none sent.
    Bytes body;
    Append(body, {0, 0, 6, 0, 1}); // flags, format, no simple vars, one nested
    Append(body, {0x00, 0x00});    // notification block without a hint, save flags
    AppendLE32(body, 9998);
    Append(body, {0}); // no records sent
    voStateDataRecord attacked(top);
    EXPECT_FALSE(attacked.Read(StreamOf(body).get()));
    EXPECT_LT(attacked.FindSDVar("mids")->GetCount(), 100);

    voStateDataRecord sparse(top);
    sparse.FindSDVar("mids")->Resize(12);
    sparse.FindSDVar("mids")
        ->GetStateDataRecord(11)
        ->FindSDVar("leaves")
        ->GetStateDataRecord(7)
        ->FindVar("v")
        ->Set(5);
    crRAMStream out;
    ASSERT_TRUE(sparse.Write(&out, 0.f, voSDL::kDirtyOnly));
    voStateDataRecord back(top);
    ASSERT_TRUE(back.Read(StreamOf(StreamBytes(out)).get()));
    ASSERT_EQ(back.FindSDVar("mids")->GetCount(), 12);
    int v = 0;
    EXPECT_TRUE(back.FindSDVar("mids")
                    ->GetStateDataRecord(11)
                    ->FindSDVar("leaves")
                    ->GetStateDataRecord(7)
                    ->FindVar("v")
                    ->Get(&v));
    EXPECT_EQ(v, 5);
}

// A record read of an older version is carried over to the newest one, and
// so is each nested record: lists keep their lengths, so a newer nested
// description with far larger records would multiply what a read builds.
// A conversion past the bound is refused (the read with it) with one line;
// one within it carries the values over.
TEST_F(voSDLFuzzTest, ConversionsCannotMultiplyWhatIsBuilt) {
    Parse("STATEDESC CvLeaf { VERSION 1 VAR int v[1] }\n"
          "STATEDESC CvMid { VERSION 1 VAR $CvLeaf leaves[] }\n"
          "STATEDESC CvLeaf { VERSION 2 VAR int v[1] VAR int more[1000] }\n",
          "cv.sdl");
    const voStateDescriptor* mid = Find("CvMid", 1);
    ASSERT_NE(mid, nullptr);
    const auto written = [&](int leaves) {
        voStateDataRecord rec(mid);
        voSDStateVariable* list = rec.FindSDVar("leaves");
        list->Resize(leaves);
        for (int i = 0; i < leaves; ++i)
            list->GetStateDataRecord(i)->FindVar("v")->Set(i);
        crRAMStream out;
        EXPECT_TRUE(rec.Write(&out));
        return StreamBytes(out);
    };

    // 200 leaves of 1,002 units each once carried over: past the bound.
    voStateDataRecord attacked(mid);
    EXPECT_FALSE(attacked.Read(StreamOf(written(200)).get()));
    EXPECT_TRUE(fNetApp.Has("Refusing to convert SDL desc CvLeaf to version 2"));

    voStateDataRecord back(mid);
    ASSERT_TRUE(back.Read(StreamOf(written(20)).get()));
    const voSDStateVariable* list = back.FindSDVar("leaves");
    ASSERT_EQ(list->GetCount(), 20);
    const voStateDataRecord* leaf = list->GetStateDataRecord(19);
    ASSERT_NE(leaf->GetDescriptor(), nullptr);
    EXPECT_EQ(leaf->GetDescriptor()->GetVersion(), 2);
    int v = 0;
    EXPECT_TRUE(leaf->FindVar("v")->Get(&v));
    EXPECT_EQ(v, 19);
}
