// Scene objects and their interfaces in page records: the exact layout, the
// reference messages that fill the slots in whatever order the parts load,
// reserved modifier positions, modifiers without keys, and records that must
// be refused.

#include "SceneTestSupport.h"

#include <cstring>

namespace {

using namespace scenetest;
using Bytes = std::vector<uint8_t>;

class SceneRecordTest : public SceneFixture {
protected:
    void TearDown() override {
        fNode = nullptr; // key handles go before the records
        SceneFixture::TearDown();
    }

    // A scene object with every kind of part, linked as a page links them.
    void BuildFull() {
        // Links one of each interface and two modifiers. The pointers set here are good only until
        // MakePage() unloads the objects, so tests copy the keys they need first.
        fSo = fMgr->AddLoaded<voSceneObject>("Obj");
        fDraw = fMgr->AddLoaded<voDrawInterface>("ObjDraw");
        fSim = fMgr->AddLoaded<voSimulationInterface>("ObjSim");
        fCoord = fMgr->AddLoaded<voCoordinateInterface>("ObjCoord");
        fAudio = fMgr->AddLoaded<voAudioInterface>("ObjAudio");
        fGeneric = fMgr->AddLoaded<TestGeneric>("ObjGeneric");
        fMod1 = fMgr->AddLoaded<TestSingleMod>("ObjMod1");
        fMod2 = fMgr->AddLoaded<TestMultiMod>("ObjMod2");
        // Only a key: the scene object stores the node by key, and no node object is needed.
        fNode = fMgr->AddKey("Node", voSceneNodeIDX);
        // The linking order differs on purpose from the record's order of draw, simulation,
        // coordinate and audio, so a record that followed the linking order would not match.
        for (voObjInterface* iface :
             std::initializer_list<voObjInterface*>{fAudio, fGeneric, fCoord, fSim, fDraw})
            LinkInterface(fSo, iface);
        // The order matters here, unlike for the interfaces: ObjMod1 takes position 0 and ObjMod2
        // position 1.
        LinkModifier(fSo, fMod1);
        LinkModifier(fSo, fMod2);
        fSo->SetSceneNode(fNode);
    }

    // Writes every object's record as its page record and unloads them all.
    void MakePage(const std::vector<crKeyedObject*>& objects) {
        // All records are taken before anything is unloaded, because each one names the keys of
        // parts that are still linked. The loop after UnloadAll uses only the copied keys and
        // bytes.
        std::vector<std::pair<voKey, Bytes>> records;
        for (crKeyedObject* obj : objects)
            records.emplace_back(obj->GetKey(), Record(obj));
        // From here on the pointers in objects are no longer valid. An object left out of the list
        // gets no record from this method.
        fMgr->UnloadAll();
        for (auto& [key, bytes] : records)
            fMgr->SetRecord(key, bytes, PageResMgr::FactoryMaker(key->GetUoid().GetClassType()));
    }

    template <class T>
    T* Loaded(const voKey& key) {
        // A failed load is noted but does not end the test. Unless fLoadOnRequest is set, the
        // parts that the object asks for are not loaded along with it, which lets a test choose
        // the order.
        EXPECT_TRUE(fMgr->Load(key));
        return T::ConvertNoRef(key->ObjectIsLoaded());
    }

    // Null until BuildFull() runs, and not to be used after MakePage().
    voSceneObject* fSo = nullptr;
    voDrawInterface* fDraw = nullptr;
    voSimulationInterface* fSim = nullptr;
    voCoordinateInterface* fCoord = nullptr;
    voAudioInterface* fAudio = nullptr;
    TestGeneric* fGeneric = nullptr;
    TestSingleMod* fMod1 = nullptr;
    TestMultiMod* fMod2 = nullptr;
    voKey fNode;
};

TEST_F(SceneRecordTest, RecordLayout) {
    BuildFull();
    // The four interface slots have fixed places. Generics and modifiers are lists with a count in
    // front, and the scene node's key closes the record.
    EXPECT_EQ(Record(fSo), Rec(fMgr)
                               .Synched(fSo->GetKey())
                               .Key(fDraw)
                               .Key(fSim)
                               .Key(fCoord)
                               .Key(fAudio)
                               .U32(1)
                               .Key(fGeneric)
                               .U32(2)
                               .Key(fMod1)
                               .Key(fMod2)
                               .Key(fNode)
                               .Get());

    // An object without parts: four null keys, two empty lists, no node.
    voSceneObject* bare = fMgr->AddLoaded<voSceneObject>("Bare");
    // A null key takes one byte, so the part after the synchronised header is 4 + 4 + 4 + 1 = 13
    // bytes.
    EXPECT_EQ(Record(bare),
              Rec(fMgr).Synched(bare->GetKey()).U8(0).U8(0).U8(0).U8(0).U32(0).U32(0).U8(0).Get());
}

TEST_F(SceneRecordTest, PartsArriveInAnyLoadOrder) {
    BuildFull();
    // Kept for the comparison at the end, since the objects they are taken from are about to go.
    const Bytes soRecord = Record(fSo);
    const Bytes drawRecord = Record(fDraw);
    const voKey soKey = fSo->GetKey(), drawKey = fDraw->GetKey(), simKey = fSim->GetKey(),
                coordKey = fCoord->GetKey(), audioKey = fAudio->GetKey(),
                genericKey = fGeneric->GetKey(), mod1Key = fMod1->GetKey(),
                mod2Key = fMod2->GetKey();
    MakePage({fSo, fDraw, fSim, fCoord, fAudio, fGeneric, fMod1, fMod2});

    // The object alone: its parts are asked for, not there yet; the two
    // modifier positions are reserved.
    auto* so = Loaded<voSceneObject>(soKey);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->GetDrawInterface(), nullptr);
    EXPECT_EQ(so->GetCoordinateInterface(), nullptr);
    // Generics get no reserved places, so their count stays 0 until one arrives, while the
    // modifier count is 2 at once with null entries.
    EXPECT_EQ(so->GetNumGenerics(), 0u);
    ASSERT_EQ(so->GetNumModifiers(), 2u);
    EXPECT_EQ(so->GetModifier(0), nullptr);
    EXPECT_EQ(so->GetModifier(1), nullptr);
    // The node is there already, because the key alone is stored and nothing has to load for it.
    EXPECT_EQ(so->GetSceneNode(), fNode);

    // Last modifier first: it takes its own position.
    auto* mod2 = Loaded<TestMultiMod>(mod2Key);
    EXPECT_EQ(so->GetModifier(0), nullptr);
    EXPECT_EQ(so->GetModifier(1), mod2);
    // The link was made once, in both directions: the modifier has a single target, and it is this
    // object.
    ASSERT_EQ(mod2->GetNumTargets(), 1u);
    EXPECT_EQ(mod2->GetTarget(0), so);

    auto* audio = Loaded<voAudioInterface>(audioKey);
    EXPECT_EQ(so->GetAudioInterface(), audio);
    EXPECT_EQ(audio->GetOwner(), so);
    auto* generic = Loaded<TestGeneric>(genericKey);
    ASSERT_EQ(so->GetNumGenerics(), 1u);
    EXPECT_EQ(so->GetGeneric(0), generic);
    auto* coord = Loaded<voCoordinateInterface>(coordKey);
    EXPECT_EQ(so->GetCoordinateInterface(), coord);
    auto* mod1 = Loaded<TestSingleMod>(mod1Key);
    // Arrives after ObjMod2 and still goes in front of it, because its position was fixed when the
    // object's record was read.
    EXPECT_EQ(so->GetModifier(0), mod1);
    EXPECT_EQ(mod1->GetTarget(), so);
    auto* sim = Loaded<voSimulationInterface>(simKey);
    EXPECT_EQ(so->GetSimulationInterface(), sim);
    auto* draw = Loaded<voDrawInterface>(drawKey);
    EXPECT_EQ(so->GetDrawInterface(), draw);
    EXPECT_EQ(draw->GetOwner(), so);
    // Still 2 and 1: the modifiers filled their reserved places, and no part was added a second
    // time.
    EXPECT_EQ(so->GetNumModifiers(), 2u);
    EXPECT_EQ(so->GetNumGenerics(), 1u);

    // The same records again.
    EXPECT_EQ(Record(so), soRecord);
    EXPECT_EQ(Record(draw), drawRecord);
}

TEST_F(SceneRecordTest, PartsLoadedBeforeTheirObjectLinkWhenItArrives) {
    BuildFull();
    const voKey soKey = fSo->GetKey(), drawKey = fDraw->GetKey(), mod1Key = fMod1->GetKey();
    MakePage({fSo, fDraw, fSim, fCoord, fAudio, fGeneric, fMod1, fMod2});

    // The draw interface first: its owner is not there yet.
    auto* draw = Loaded<voDrawInterface>(drawKey);
    EXPECT_EQ(draw->GetOwner(), nullptr);
    auto* mod1 = Loaded<TestSingleMod>(mod1Key);
    // Both parts are loaded and waiting, so loading the object completes the links to them without
    // any further load.
    auto* so = Loaded<voSceneObject>(soKey);
    EXPECT_EQ(so->GetDrawInterface(), draw);
    EXPECT_EQ(draw->GetOwner(), so);
    EXPECT_EQ(so->GetModifier(0), mod1);
    // ObjMod2 was never loaded, so its reserved place stays null.
    EXPECT_EQ(so->GetModifier(1), nullptr);
    EXPECT_EQ(mod1->GetTarget(), so);
}

// A record with three modifiers read into an object that already holds two
// reserves positions 2, 3 and 4, and the modifiers fill exactly those.
TEST_F(SceneRecordTest, ReadReservesPositionsAfterExistingModifiers) {
    voSceneObject* source = fMgr->AddLoaded<voSceneObject>("Source");
    std::vector<TestSingleMod*> mods;
    for (const char* name : {"X", "Y", "Z"}) {
        mods.push_back(fMgr->AddLoaded<TestSingleMod>(name));
        LinkModifier(source, mods.back());
    }
    const Bytes bytes = Record(source);
    // Keys are copied because source and mods are gone after UnloadAll.
    const voKey sourceKey = source->GetKey();
    std::vector<voKey> modKeys;
    for (TestSingleMod* mod : mods)
        modKeys.push_back(mod->GetKey());
    fMgr->UnloadAll();
    // These records are written by hand, with a target count of zero, so a modifier brings no link
    // of its own and gets its target from the scene object.
    for (const voKey& key : modKeys)
        fMgr->SetRecord(key, Rec(fMgr).Synched(key).U32(0).Get(),
                        PageResMgr::FactoryMaker(TestSingleModIDX));

    auto* target = new voSceneObject; // its key (from the record) takes it over
    auto* p = fMgr->AddLoaded<TestSingleMod>("P");
    auto* q = fMgr->AddLoaded<TestSingleMod>("Q");
    // P and Q take positions 0 and 1 before the record is read, which pushes the record's own
    // positions up by two.
    target->AddModifier(p);
    target->AddModifier(q);
    crRAMStream in;
    in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    // Back to the first byte, since writing left the stream at its end.
    in.Rewind();
    // Read is called directly because loading by key would make a new object instead of adding to
    // this one.
    target->Read(&in, fMgr);
    ASSERT_EQ(target->GetKey(), sourceKey);
    // Two modifiers from before and three reserved places.
    ASSERT_EQ(target->GetNumModifiers(), 5u);

    // Loaded in the order Z, X, Y. Each goes to 2 plus its index in the record, so Z to 4, X to 2
    // and Y to 3.
    auto* z = Loaded<TestSingleMod>(modKeys[2]);
    auto* x = Loaded<TestSingleMod>(modKeys[0]);
    auto* y = Loaded<TestSingleMod>(modKeys[1]);
    EXPECT_EQ(target->GetModifier(0), p);
    EXPECT_EQ(target->GetModifier(1), q);
    EXPECT_EQ(target->GetModifier(2), x);
    EXPECT_EQ(target->GetModifier(3), y);
    EXPECT_EQ(target->GetModifier(4), z);
    // Still five, so each arrival filled a reserved place and none was appended.
    EXPECT_EQ(target->GetNumModifiers(), 5u);
}

// Positions travel in a signed byte: past 127 the modifiers are appended as
// they arrive, and each ends up in the list exactly once.
TEST_F(SceneRecordTest, MoreThan128ModifiersEachArriveOnce) {
    voSceneObject* so = fMgr->AddLoaded<voSceneObject>("Many");
    std::vector<voKey> modKeys;
    // Two more than the 128 positions that a signed byte can number from 0 upwards.
    for (int i = 0; i < 130; ++i) {
        auto* mod = fMgr->AddLoaded<TestSingleMod>("M" + std::to_string(i));
        so->AddModifier(mod);
        modKeys.push_back(mod->GetKey());
    }
    const Bytes bytes = Record(so);
    const voKey soKey = so->GetKey();
    fMgr->UnloadAll();
    fMgr->SetRecord(soKey, bytes, PageResMgr::FactoryMaker(voSceneObjectIDX));
    for (const voKey& key : modKeys)
        fMgr->SetRecord(key, Rec(fMgr).Synched(key).U32(0).Get(),
                        PageResMgr::FactoryMaker(TestSingleModIDX));

    auto* loaded = Loaded<voSceneObject>(soKey);
    EXPECT_EQ(loaded->GetNumModifiers(), 128u) << "positions 0 to 127 reserved";
    // Loads from last to first. The test decrements after comparing, so the unsigned index runs
    // from 129 down to 0 without wrapping into the body.
    for (size_t i = modKeys.size(); i-- > 0;)
        fMgr->Load(modKeys[i]);

    ASSERT_EQ(loaded->GetNumModifiers(), 130u);
    // The order is checked only for the reserved places. M129 arrives before M128, so the two
    // appended ones end up the other way round.
    for (size_t i = 0; i < 128; ++i)
        EXPECT_EQ(loaded->GetModifier(i)->GetKey(), modKeys[i]) << i;
    std::set<voModifier*> seen;
    for (size_t i = 0; i < loaded->GetNumModifiers(); ++i) {
        ASSERT_NE(loaded->GetModifier(i), nullptr) << i;
        // insert reports false for a pointer already in the set, so a modifier listed twice fails
        // here.
        EXPECT_TRUE(seen.insert(loaded->GetModifier(i)).second) << i;
    }
}

TEST_F(SceneRecordTest, WritingDropsModifiersWithoutAKey) {
    voSceneObject* so = fMgr->AddLoaded<voSceneObject>("Obj");
    auto* keyed = fMgr->AddLoaded<TestSingleMod>("Keyed");
    // The test's own reference keeps the modifier alive after the object has dropped it, so its
    // target count can still be read.
    crRef<TestMultiMod> unkeyed(new TestMultiMod, crStealRef);
    // Added in front of the keyed one, so that dropping it also has to move the other from
    // position 1 to 0.
    so->AddModifier(unkeyed.Get());
    so->AddModifier(keyed);
    ASSERT_EQ(unkeyed->GetNumTargets(), 1u);

    // Writing changes the object: the modifier without a key is taken out before the count is
    // written, so the count is 1 and matches the keys that follow.
    EXPECT_EQ(Record(so), Rec(fMgr)
                              .Synched(so->GetKey())
                              .U8(0)
                              .U8(0)
                              .U8(0)
                              .U8(0)
                              .U32(0)
                              .U32(1)
                              .Key(keyed)
                              .U8(0)
                              .Get());
    EXPECT_EQ(unkeyed->GetNumTargets(), 0u) << "no longer that object's modifier";
    ASSERT_EQ(so->GetNumModifiers(), 1u);
    EXPECT_EQ(so->GetModifier(0), keyed);
}

TEST_F(SceneRecordTest, InterfaceRecords) {
    BuildFull();
    const crMatrix44 l2p = [] {
        crMatrix44 m;
        m.MakeTranslateMat(crVector3(1, 2, 3));
        return m;
    }();
    crMatrix44 p2l;
    l2p.GetInverse(&p2l);
    // The caller supplies both directions of the transform, so the inverse is worked out first.
    fCoord->SetLocalToParent(l2p, p2l);
    voSceneObject* child = fMgr->AddLoaded<voSceneObject>("Child");
    LinkInterface(child, fMgr->AddLoaded<voCoordinateInterface>("ChildCoord"));
    // The children are linked object to object; the record will name the child's scene object, not
    // its coordinate interface.
    LinkChild(fSo, child);
    // kPinned is bit 2, so the property word expected in the simulation record is 0x4.
    fSim->SetProperty(voSimulationInterface::kPinned, true);

    // Object-interface part: synchronised record, owner key, property bits.
    auto ifacePart = [&](crKeyedObject* iface, std::initializer_list<uint32_t> props) {
        Rec r(fMgr);
        // The number of property words comes before the words. An interface whose properties were
        // never set writes 0 and nothing more.
        r.Synched(iface->GetKey()).Key(fSo).U32(static_cast<uint32_t>(props.size()));
        for (uint32_t w : props)
            r.U32(w);
        return r;
    };
    auto matrix = [](Rec& r, const crMatrix44& m) {
        crMatrix44 snapped = m;
        // An identity matrix is a single 0 byte. Any other takes a 1 byte and sixteen 4-byte
        // floats, 65 bytes in all.
        if (snapped.IsIdentity()) {
            r.U8(0);
            return;
        }
        r.U8(1);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                uint32_t bits;
                // Copies the float's bits unchanged; a conversion to an integer would write 1.0 as
                // 1 instead of its bit pattern.
                std::memcpy(&bits, &snapped.fMap[row][col], 4);
                r.U32(bits);
            }
    };

    // The coordinate interface: four matrices, then the children. Taking a
    // child cleared its delayed-transform property, which grew the bits.
    Rec coord = ifacePart(fCoord, {0});
    // The pair to and from the parent holds the translation by (1, 2, 3) and its inverse by (-1,
    // -2, -3).
    matrix(coord, fCoord->GetLocalToParent());
    matrix(coord, fCoord->GetParentToLocal());
    matrix(coord, fCoord->GetLocalToWorld());
    matrix(coord, fCoord->GetWorldToLocal());
    coord.U32(1).Key(child);
    EXPECT_EQ(Record(fCoord), coord.Get());

    // The simulation interface: property bits twice and a u32 0 before the
    // physical's key.
    EXPECT_EQ(Record(fSim), ifacePart(fSim, {0x4}).U32(1).U32(0x4).U32(0).U8(0).Get());
    // No property was set and no audible attached, so a zero count is followed by one null key.
    EXPECT_EQ(Record(fAudio), ifacePart(fAudio, {}).U8(0).Get());
    EXPECT_EQ(Record(fDraw), ifacePart(fDraw, {}).U32(0).U32(0).Get());

    // Read back: the child joins when its reference arrives.
    const Bytes coordBytes = Record(fCoord);
    const voKey coordKey = fCoord->GetKey();
    const voKey childKey = child->GetKey();
    const voKey soKey = fSo->GetKey();
    // Only these four get records. The scene object's references to its other parts stay
    // unanswered, which does not disturb the coordinate interface.
    MakePage({fSo, fCoord, child, child->GetVolatileCoordinateInterface()});
    auto* so = Loaded<voSceneObject>(soKey);
    auto* ci = Loaded<voCoordinateInterface>(coordKey);
    EXPECT_EQ(so->GetCoordinateInterface(), ci);
    // Loading the parent side does not bring the child in; its key is only remembered until the
    // child is loaded.
    EXPECT_EQ(ci->GetNumChildren(), 0u) << "children are passive references";
    EXPECT_TRUE(ci->GetLocalToParent().Compare(l2p, 1e-6f));
    auto* loadedChild = Loaded<voSceneObject>(childKey);
    ASSERT_EQ(ci->GetNumChildren(), 1u);
    EXPECT_EQ(ci->GetChildObject(0), loadedChild);
    EXPECT_EQ(Record(ci), coordBytes);
}

// Records whose counts claim more than the bytes left: refused with a line in
// "resources.log", nothing allocated for them, and the object stays usable.
TEST_F(SceneRecordTest, OversizedCountsAreRefused) {
    struct Case {
        const char* name;
        uint16_t classIdx;
        std::function<Bytes(const voKey&)> record;
        // Cases that leave this out are judged by the log line and the successful load alone.
        std::function<void(crKeyedObject*)> check = nullptr;
    };
    // 4294967280, far more entries than any of these short records could hold.
    const uint32_t huge = 0xFFFFFFF0;
    auto owner = [&](const voKey& key) { return Rec(fMgr).Synched(key).U8(0); }; // no owner
    // Each record is well formed up to the count under test, so reading gets that far. The
    // 0x40000000 property words of four bytes come to 2^32 bytes, a product that is 0 in 32 bits
    // and would slip past a size check done in that width.
    const std::vector<Case> cases = {
        {"generic count", voSceneObjectIDX,
         [&](const voKey& k) {
             // The record ends with the count, so not even one entry is left to read.
             return Rec(fMgr).Synched(k).U8(0).U8(0).U8(0).U8(0).U32(huge).Get();
         },
         [](crKeyedObject* obj) {
             EXPECT_EQ(voSceneObject::ConvertNoRef(obj)->GetNumGenerics(), 0u);
         }},
        {"modifier count", voSceneObjectIDX,
         [&](const voKey& k) {
             // The generic count of 0 is valid and takes the reader on to the modifier count.
             return Rec(fMgr).Synched(k).U8(0).U8(0).U8(0).U8(0).U32(0).U32(huge).Get();
         },
         [](crKeyedObject* obj) {
             // The places for modifiers are normally reserved while reading, so 0 shows that the
             // refused count reserved none.
             EXPECT_EQ(voSceneObject::ConvertNoRef(obj)->GetNumModifiers(), 0u);
         }},
        {"property bits", voDrawInterfaceIDX,
         [&](const voKey& k) { return owner(k).U32(0x40000000).Get(); }},
        {"child count", voCoordinateInterfaceIDX,
         [&](const voKey& k) { return owner(k).U32(0).U8(0).U8(0).U8(0).U8(0).U32(huge).Get(); },
         [](crKeyedObject* obj) {
             EXPECT_EQ(voCoordinateInterface::ConvertNoRef(obj)->GetNumChildren(), 0u);
         }},
        {"drawable count", voDrawInterfaceIDX,
         // Five bytes per drawable: the 14 bytes left cannot hold 3.
         [&](const voKey& k) { return owner(k).U32(0).U32(3).U32(0).U32(0).U8(0).U8(0).Get(); },
         [](crKeyedObject* obj) {
             EXPECT_EQ(voDrawInterface::ConvertNoRef(obj)->GetNumDrawables(), 0u);
         }},
        {"region count", voDrawInterfaceIDX,
         [&](const voKey& k) { return owner(k).U32(0).U32(0).U32(huge).Get(); },
         [](crKeyedObject* obj) {
             EXPECT_EQ(voDrawInterface::ConvertNoRef(obj)->GetNumRegions(), 0u);
         }},
        {"second property bits", voSimulationInterfaceIDX,
         [&](const voKey& k) { return owner(k).U32(0).U32(huge).Get(); }},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure inside the loop body.
        SCOPED_TRACE(c.name);
        // The log grows from case to case, so only the difference can be checked.
        const size_t linesBefore = RefusalLines().size();
        const voKey key = fMgr->AddKey(std::string("Broken ") + c.name, c.classIdx);
        fMgr->SetRecord(key, c.record(key), PageResMgr::FactoryMaker(c.classIdx));
        // A refused count does not make the load fail: the object exists afterwards, with the list
        // in question empty.
        ASSERT_TRUE(fMgr->Load(key));
        // Exactly one line: after the refusal, no later part of the same record is refused as
        // well.
        EXPECT_EQ(RefusalLines().size(), linesBefore + 1);
        // An empty std::function throws when called, so cases without a check have to be skipped.
        if (c.check)
            c.check(key->ObjectIsLoaded());
    }
}

} // namespace
