// Clips: records of the four kinds read back as written, the registry of
// clips by name, markers and channels by name, and damaged records.

#include "AnimTestSupport.h"

#include "support/UserData.h"

#include <cmath>
#include <string>

namespace {

// Nothing reads this variable. Its initialiser is called for its effect, while the program's
// statics are set up and so ahead of the test bodies, and [[maybe_unused]] keeps the compiler
// quiet about it.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using namespace animtest;

// Builds the clips and raw records the tests below start from. Fill suits all four kinds, because
// it uses only what voAGAnim offers; FillATC goes on top of it for the two kinds that derive from
// voATCAnim. ATCHead makes bytes by hand, so a test can append marker, loop and stop point lists
// that no writer would produce. Clips made with AddLoaded live in fMgr, which AnimFixture unloads
// in TearDown.
class ClipTest : public AnimFixture {
protected:
    // Writes obj and reads a fresh object of class T from that record into
    // the same key, as a page load does; obj goes.
    template <class T>
    T* Reload(T* obj) {
        voKey key = obj->GetKey();
        fMgr->SetRecord(key, Record(obj), test::TestResMgr::FactoryMaker(T::Index()));
        test::Imp(key)->UnRegister();
        if (!fMgr->Load(key))
            return nullptr;
        return T::ConvertNoRef(key->ObjectIsLoaded());
    }

    // Reads an object of class T from bytes into a new key.
    template <class T>
    T* ReadBytes(const char* name, const std::vector<uint8_t>& bytes) {
        voKey key = fMgr->AddKey(name, T::Index());
        fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(T::Index()));
        if (!fMgr->Load(key))
            return nullptr;
        return T::ConvertNoRef(key->ObjectIsLoaded());
    }

    // Fills the fields every kind shares.
    static void Fill(voAGAnim* clip, const char* name) {
        clip->SetName(name);
        // The length is not stored separately: 2.5 - 0.5 gives the 2 that GetLength must return
        // after a read.
        clip->SetStart(0.5f);
        clip->SetEnd(2.5f);
        // XTrack turns seconds into frames, so these keys land on frames 0 and 30, and those of
        // the next track on 0 and 60. The order of the two calls matters, since GetChannelName
        // goes by index and the tests expect "Latch" at 1.
        clip->AddApplicator(PositionApp("Hinge", XTrack({{0.f, 0.f}, {1.f, 4.f}})));
        clip->AddApplicator(PositionApp("Latch", XTrack({{0.f, 1.f}, {2.f, 3.f}})));
    }
    static void FillATC(voATCAnim* clip) {
        // The initial time and both loop ends lie inside the 0.5 to 2.5 seconds set by Fill, so
        // call Fill first if these numbers are changed to depend on it.
        clip->SetInitial(1.25f);
        clip->SetAutoStart(false);
        clip->SetLoopStart(0.75f);
        clip->SetLoopEnd(2.f);
        clip->SetLoop(true);
        // The arguments run type, length, minimum, maximum, which is not the order of the record.
        // Length 0.5 lies between its bounds of 0.25 and 0.75, and all three differ, so two
        // swapped fields show up in the getters.
        clip->SetEaseIn(voAnimTimeConvert::kSpline, 0.5f, 0.25f, 0.75f);
        clip->SetEaseOut(voAnimTimeConvert::kConstAccel, 0.3f, 0.2f, 0.4f);
        clip->AddMarker("Open", 1.f);
        clip->AddMarker("Close", 2.f);
        // A named loop is separate from the clip's own loop set above: this one runs from 1 to 1.5
        // and is looked up by name, while the other runs from 0.75 to 2.
        clip->AddLoop("Swing", 1.f, 1.5f);
        // Stop points are read back by position, so the second call is the one that
        // GetStopPoint(1) answers with.
        clip->AddStopPoint(1.f);
        clip->AddStopPoint(2.f);
    }

    // The synchronised-object record and the clip fields, without
    // applicators; then the time-converter settings up to the markers.
    scenetest::Rec ATCHead(const voKey& key, const char* name) {
        // The chain works on a temporary that ends with this statement, and std::move hands its
        // contents to the returned Rec. The last eight fields are the two ease groups, each a type
        // byte and three floats. A caller must go on with the marker count, the loop count and the
        // stop point count, in that order, to complete the record.
        return std::move(scenetest::Rec(fMgr)
                             .Synched(key)
                             .Safe(name)
                             .F32(0.f)
                             .F32(1.f)
                             .U32(0) // applicators
                             .F32(-1.f)
                             .U8(1)
                             .F32(0.f)
                             .F32(1.f)
                             .U8(0)
                             .U8(0)
                             .F32(0.f)
                             .F32(0.f)
                             .F32(0.f)
                             .U8(0)
                             .F32(0.f)
                             .F32(0.f)
                             .F32(0.f));
    }
};

// Each kind reads back what it wrote, byte for byte, with its own fields.
TEST_F(ClipTest, EachKindReadsBackWhatItWrote) {
    auto* plain = fMgr->AddLoaded<voAGAnim>("Plain");
    Fill(plain, "Plain");
    auto* atc = fMgr->AddLoaded<voATCAnim>("Timed");
    Fill(atc, "Timed");
    // Fill has to be joined by FillATC here and for the emote clip below; the plain and the global
    // clip have no time-converter fields to set.
    FillATC(atc);
    auto* emote = fMgr->AddLoaded<voEmoteAnim>("Wave");
    Fill(emote, "Wave");
    FillATC(emote);
    emote->SetFadeIn(0.4f);
    emote->SetFadeOut(0.6f);
    emote->SetBodyUsage(voAGAnim::kBodyUpper);
    auto* global = fMgr->AddLoaded<voAgeGlobalAnim>("Tide");
    Fill(global, "Tide");
    global->SetGlobalVarName("tideLevel");

    // The list type is spelled out because four pointers of different classes give the compiler no
    // common type to deduce. Through the base pointer the same steps serve each kind, with
    // ClassIndex telling which class the factory must make.
    for (voAGAnim* clip : std::initializer_list<voAGAnim*>{plain, atc, emote, global}) {
        SCOPED_TRACE(clip->ClassName());
        // The bytes, the class index and the key are all copied out before UnRegister, because
        // clip must not be used once its object has been let go.
        const std::vector<uint8_t> written = Record(clip);
        const uint16_t cls = clip->ClassIndex();
        const voKey key = clip->GetKey();
        fMgr->SetRecord(key, written, test::TestResMgr::FactoryMaker(cls));
        // With the old object off the key, Load has to build a new one from the record. Left in
        // place, the old clip could answer the checks below without anything having been read.
        test::Imp(key)->UnRegister();
        ASSERT_TRUE(fMgr->Load(key));
        auto* read = voAGAnim::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ClassIndex(), cls);
        // Writing the new object again covers each stored field at once, and comparing the bytes
        // as hex text makes a mismatch readable in the test output.
        EXPECT_EQ(test::Hex(Record(read)), test::Hex(written));
        EXPECT_EQ(read->GetStart(), 0.5f);
        EXPECT_EQ(read->GetLength(), 2.f);
        ASSERT_EQ(read->GetApplicatorCount(), 2u);
        EXPECT_EQ(read->GetChannelName(1), ST::string("Latch"));
        // Index 2 is one past the last of the two applicators and must give an empty name, not a
        // read beyond the list.
        EXPECT_EQ(read->GetChannelName(2), ST::string());
        // No line of this test calls AddAnim, so an entry under this name can only come from
        // reading the record.
        EXPECT_EQ(voAGAnim::FindAnim(read->GetName()), read) << "read clips register";
    }

    // Equal bytes alone would also result if reader and writer mixed up two fields in the same
    // way, so the values themselves are checked here. The clips are fetched by name because the
    // pointers made at the top belong to the objects that were replaced.
    auto* wave = voEmoteAnim::ConvertNoRef(voAGAnim::FindAnim("Wave"));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetInitial(), 1.25f);
    EXPECT_FALSE(wave->GetAutoStart());
    EXPECT_TRUE(wave->GetLoop());
    EXPECT_EQ(wave->GetEaseInType(), voAnimTimeConvert::kSpline);
    EXPECT_EQ(wave->GetEaseInLength(), 0.5f);
    EXPECT_EQ(wave->GetEaseInMin(), 0.25f);
    EXPECT_EQ(wave->GetEaseInMax(), 0.75f);
    EXPECT_EQ(wave->GetEaseOutMax(), 0.4f);
    EXPECT_EQ(wave->GetMarker("Close"), 2.f);
    float begin = 0.f, end = 0.f;
    // The return value says whether the name was found; the two times come back through the
    // reference arguments.
    EXPECT_TRUE(wave->GetLoop("Swing", begin, end));
    EXPECT_EQ(end, 1.5f);
    EXPECT_EQ(wave->GetStopPoint(1), 2.f);
    EXPECT_EQ(wave->GetFadeOut(), 0.6f);
    EXPECT_EQ(wave->GetBodyUsage(), voAGAnim::kBodyUpper);
    auto* tide = voAgeGlobalAnim::ConvertNoRef(voAGAnim::FindAnim("Tide"));
    ASSERT_NE(tide, nullptr);
    EXPECT_EQ(tide->GetGlobalVarName(), ST::string("tideLevel"));
}

// The ease groups are stored type, minimum, maximum, length.
TEST_F(ClipTest, EaseGroupsAreStoredTypeMinMaxLength) {
    auto* clip = fMgr->AddLoaded<voATCAnim>("Eased");
    clip->SetName("Eased");
    // Type 1, length 0.5, minimum 0.25 and maximum 0.75 go in here, and the record below must hold
    // 1, 0.25, 0.75, 0.5. The length moves from second place to last, for the ease out as well.
    clip->SetEaseIn(1, 0.5f, 0.25f, 0.75f);
    clip->SetEaseOut(2, 0.3f, 0.2f, 0.4f);
    // The rest of the expected record is what a fresh clip holds when only its name and eases are
    // set. The three zero counts at the end stand for no markers, no loops and no stop points.
    const std::vector<uint8_t> expected = scenetest::Rec(fMgr)
                                              .Synched(clip->GetKey())
                                              .Safe("Eased")
                                              .F32(0.f)
                                              .F32(0.f)
                                              .U32(0)
                                              .F32(-1.f)
                                              .U8(1)
                                              .F32(0.f)
                                              .F32(0.f)
                                              .U8(0)
                                              .U8(1)
                                              .F32(0.25f)
                                              .F32(0.75f)
                                              .F32(0.5f)
                                              .U8(2)
                                              .F32(0.2f)
                                              .F32(0.4f)
                                              .F32(0.3f)
                                              .U32(0)
                                              .U32(0)
                                              .U32(0)
                                              .Get();
    EXPECT_EQ(test::Hex(Record(clip)), test::Hex(expected));
}

// The registry folds letters, keeps the clip read last under a name and
// never holds the whole-object name.
TEST_F(ClipTest, TheRegistryFoldsLettersAndKeepsTheLastClipRead) {
    // The key names differ from the clip names in the records. The registry goes by the name
    // stored in the clip, which is why two keys can compete for one entry.
    const voKey firstKey = fMgr->AddKey("DoorA", voAGAnim::Index());
    const voKey secondKey = fMgr->AddKey("DoorB", voAGAnim::Index());
    const voKey entireKey = fMgr->AddKey("Entire", voAGAnim::Index());
    // The smallest whole record of a plain clip: name, start 0, end 1 and no applicators. The key
    // goes in too, since the synchronised-object part at the front is made from it.
    auto record = [&](const voKey& key, const char* name) {
        return scenetest::Rec(fMgr).Synched(key).Safe(name).F32(0.f).F32(1.f).U32(0).Get();
    };
    fMgr->SetRecord(firstKey, record(firstKey, "DoorOpen"),
                    test::TestResMgr::FactoryMaker(voAGAnim::Index()));
    fMgr->SetRecord(secondKey, record(secondKey, "DOOROPEN"),
                    test::TestResMgr::FactoryMaker(voAGAnim::Index()));
    fMgr->SetRecord(entireKey, record(entireKey, "(Entire Animation)"),
                    test::TestResMgr::FactoryMaker(voAGAnim::Index()));
    // The registry is reached through static methods and is not tied to this fixture's manager, so
    // the test measures growth and does not assume that it starts empty.
    const size_t before = voAGAnim::GetNumRegistered();
    // The order of these loads decides the outcome: the first clip makes the entry, the second
    // takes it over, and the third adds none. Three loads therefore raise the count by one.
    ASSERT_TRUE(fMgr->Load(firstKey));
    ASSERT_TRUE(fMgr->Load(secondKey));
    ASSERT_TRUE(fMgr->Load(entireKey));

    EXPECT_EQ(voAGAnim::FindAnim("dooropen"), secondKey->ObjectIsLoaded());
    EXPECT_EQ(voAGAnim::FindAnim("DoorOpen"), secondKey->ObjectIsLoaded());
    EXPECT_EQ(voAGAnim::FindAnim("(Entire Animation)"), nullptr);
    EXPECT_EQ(voAGAnim::GetNumRegistered(), before + 1) << "one entry for both spellings";

    // The clip that was replaced takes the entry of its name with it.
    test::Imp(firstKey)->UnRegister();
    // Removal goes by the folded name and not by which object holds the entry: the clip of
    // secondKey has not been unregistered, yet the lookup no longer finds it.
    EXPECT_EQ(voAGAnim::FindAnim("DoorOpen"), nullptr);
}

// Markers compare exactly; channels without regard to case; a repeated
// marker keeps its last time and is written once.
TEST_F(ClipTest, MarkersCompareExactlyAndChannelsWithoutCase) {
    const voKey key = fMgr->AddKey("Marked", voATCAnim::Index());
    // The count of 3 covers the repeated name, as each pair in the record is counted. Reading
    // "Open" at 1 and again at 2 leaves one marker at 2, so three stored pairs become two markers.
    std::vector<uint8_t> bytes = ATCHead(key, "Marked")
                                     .U32(3)
                                     .Safe("Open")
                                     .F32(1.f)
                                     .Safe("Open")
                                     .F32(2.f)
                                     .Safe("Close")
                                     .F32(3.f)
                                     .U32(0)
                                     .U32(0)
                                     .Get();
    fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(voATCAnim::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* clip = voATCAnim::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(clip, nullptr);

    // A time of -1 is the answer for a name that is not there, which is how a wrong case and a
    // missing marker both show.
    const struct {
        const char* name;
        float time;
    } markers[] = {{"Open", 2.f}, {"open", -1.f}, {"OPEN", -1.f}, {"Close", 3.f}, {"Shut", -1.f}};
    for (const auto& m : markers)
        EXPECT_EQ(clip->GetMarker(m.name), m.time) << m.name;
    std::vector<ST::string> names;
    clip->CopyMarkerNames(names);
    EXPECT_EQ(names, (std::vector<ST::string>{"Close", "Open"})) << "in name order, once";

    // The applicator is added after the load because ATCHead writes a count of zero, so the clip
    // has no channels until now.
    clip->AddApplicator(PositionApp("Hinge", XTrack({{0.f, 0.f}, {1.f, 1.f}})));
    for (const char* name : {"Hinge", "hinge", "HINGE"})
        EXPECT_NE(clip->GetChannel(name), nullptr) << name;
    EXPECT_EQ(clip->GetChannel("Hinge2"), nullptr);
}

// Clips share a pin when they drive a channel of the same name with
// applicators that blend.
TEST_F(ClipTest, SharingPins) {
    auto* a = DoorClip("A", "Hinge");
    auto* b = DoorClip("B", "Hinge");
    auto* c = DoorClip("C", "hinge");
    // C has the applicator class of A but another spelling of the channel, and D has the spelling
    // but another class. Each of the refusals below thus has a single cause.
    auto* d = fMgr->AddLoaded<voATCAnim>("D");
    auto* leaf = new voScalarConstant("Hinge", 1.f);
    d->AddApplicator(new voScalarChannelApplicator(leaf, "Hinge"));
    EXPECT_TRUE(a->SharesPinsWith(b));
    EXPECT_FALSE(a->SharesPinsWith(c)) << "channel names compare exactly here";
    EXPECT_FALSE(a->SharesPinsWith(d)) << "applicators of another class do not blend";
    EXPECT_FALSE(a->SharesPinsWith(nullptr));
}

// How far a clip moves its channel between two times.
TEST_F(ClipTest, RelativeTransformBetweenTwoTimes) {
    auto* clip = fMgr->AddLoaded<voAGAnim>("Walk");
    crAffineParts parts;
    parts.fT = crVector3(2.f, 0.f, 0.f);
    clip->AddApplicator(new voMatrixChannelApplicator(new voMatrixConstant("Root", parts), "Root"));
    clip->AddApplicator(PositionApp("Hinge", XTrack({{0.f, 0.f}, {1.f, 1.f}})));

    crMatrix44 aToB, bToA;
    // The lower-case name finds the channel "Root". A constant gives the same pose at 0 and at 1
    // second, so the movement in both directions is the identity.
    GetRelativeTransform(clip, 0.0, 1.0, &aToB, &bToA, "root");
    EXPECT_TRUE(aToB.IsIdentity()) << "a constant channel does not move";
    EXPECT_TRUE(bToA.IsIdentity());

    // A point channel of that name writes nothing.
    crMatrix44 untouched = Translate(7.f);
    GetRelativeTransform(clip, 0.0, 1.0, &untouched, nullptr, "Hinge");
    EXPECT_EQ(untouched.GetTranslate().fX, 7.f);
    GetRelativeTransform(clip, 0.0, 1.0, &untouched, nullptr, "Missing");
    EXPECT_EQ(untouched.GetTranslate().fX, 7.f);
}

// Damaged records are refused with one line and keep what came before the
// damage; none reads past its end or sizes a list by a count it cannot
// hold.
TEST_F(ClipTest, DamagedRecordsAreRefused) {
    const struct {
        const char* what;
        // A function of the key and not a fixed list of bytes, because each record opens with data
        // made from the key, which does not exist until the loop below adds it.
        std::function<std::vector<uint8_t>(const voKey&)> bytes;
        bool registered; // the name was read whole
    } cases[] = {
        {"applicator count beyond the record",
         [&](const voKey& k) {
             return scenetest::Rec(fMgr)
                 .Synched(k)
                 .Safe("Huge")
                 .F32(0)
                 .F32(1)
                 .U32(0x40000000)
                 .Get();
         },
         true},
        {"name cut short",
         [&](const voKey& k) {
             return scenetest::Rec(fMgr).Synched(k).U16(0xF010).Raw("ab").Get();
         },
         false},
        {"end cut short",
         [&](const voKey& k) { return scenetest::Rec(fMgr).Synched(k).Safe("Short").F32(0).Get(); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const voKey key = fMgr->AddKey(c.what, voAGAnim::Index());
        // Refusal lines pile up over the cases, so each case compares with the count taken just
        // before its own load. Exactly one more is required: none would mean the damage passed
        // unnoticed, two that reading went on after the first refusal.
        const size_t refusals = test::RefusalLines().size();
        fMgr->SetRecord(key, c.bytes(key), test::TestResMgr::FactoryMaker(voAGAnim::Index()));
        // The result of Load is left unchecked on purpose of the checks that follow: a refused
        // record still leaves an object on the key, holding what was read before the damage.
        fMgr->Load(key);
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        auto* clip = voAGAnim::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetApplicatorCount(), 0u);
        // Only the rows marked true are looked up; a row marked false makes no statement about the
        // registry.
        if (c.registered) {
            EXPECT_EQ(voAGAnim::FindAnim(clip->GetName()), clip);
        }
    }

    // Each row spoils one count and leaves the other two at zero, and no elements follow, so a
    // count that is believed would lead straight past the end of the record.
    const struct {
        const char* what;
        uint32_t markers, loops, stops;
    } lists[] = {{"markers", 0x20000000, 0, 0},
                 {"loops", 0, 0x10000000, 0},
                 {"stop points", 0, 0, 0x3FFFFFFF}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        const voKey key = fMgr->AddKey(l.what, voATCAnim::Index());
        const size_t refusals = test::RefusalLines().size();
        // The counts must be appended in the order in which a clip stores them, markers, loops,
        // stop points; otherwise the row would damage a different list from the one it names.
        fMgr->SetRecord(key, ATCHead(key, l.what).U32(l.markers).U32(l.loops).U32(l.stops).Get(),
                        test::TestResMgr::FactoryMaker(voATCAnim::Index()));
        fMgr->Load(key);
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        auto* clip = voATCAnim::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->NumStopPoints(), 0u);
        EXPECT_EQ(clip->GetNumLoops(), 0u);
    }
}

// The creatable classes of the animation graph answer for their bases.
TEST_F(ClipTest, ClassTable) {
    const struct {
        uint16_t index;
        uint16_t base;
    } table[] = {{voAGAnimIDX, voSynchedObjectIDX},
                 {voATCAnimIDX, voAGAnimIDX},
                 {voEmoteAnimIDX, voATCAnimIDX},
                 {voAgeGlobalAnimIDX, voAGAnimIDX},
                 {voAGModifierIDX, voSingleModifierIDX},
                 {voAGMasterModIDX, voModifierIDX},
                 {voAGMasterSDLModifierIDX, voAnimTimeConvertSDLModifierIDX}};
    for (const auto& row : table) {
        // crStealRef takes over the reference the new object is created with, so the object goes
        // at the end of each round without an UnRef.
        crRef<voCreatable> made(voFactory::Create(row.index), crStealRef);
        ASSERT_NE(made.Get(), nullptr) << row.index;
        EXPECT_EQ(made->ClassIndex(), row.index);
        // The relation is checked twice, on the object through GetInterface and on the factory by
        // index alone. DerivesFrom takes the base first and the derived class second.
        EXPECT_NE(made->GetInterface(row.base), nullptr) << row.index;
        EXPECT_TRUE(voFactory::DerivesFrom(row.base, row.index));
    }
    // These two have class indices but are bases that cannot be made on their own, so the factory
    // answers with null.
    EXPECT_EQ(voFactory::Create(voAGApplicatorIDX), nullptr);
    EXPECT_EQ(voFactory::Create(voAGChannelIDX), nullptr);
}

} // namespace
