// Shared meshes instanced into one drawable through an instance draw
// interface: slots, the drawable's entries, the broadcasts, the record.
#include "DrawableTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voSharedMesh.h"
#include "voMessage/voMatRefMsg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace drawtest {
namespace {

struct Rec : test::BasicKeyedBytes<Rec> {
    using BasicKeyedBytes::BasicKeyedBytes;
};

class InstanceDrawTest : public test::TestResMgrFixture {
protected:
    // The base fixture goes first, since it provides fMgr. The listener is registered for the
    // broadcast's exact class, so it hears what the interface sends through the dispatcher.
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        fDrawable = fMgr->AddLoaded<voDrawableSpans>("Instance", &fDrawKey);
        fDI = fMgr->AddLoaded<voInstanceDrawInterface>("AvatarDI", &fDIKey);
        fRecv = fMgr->AddLoaded<test::RecordingReceiver>("Listener", &fRecvKey);
        fMgr->GetDispatch()->RegisterForExactType(voSharedMeshBCMsg::Index(), fRecvKey);
    }
    // Unregistering needs both the manager and fRecvKey, so it comes before the keys are emptied
    // and the base fixture is torn down.
    void TearDown() override {
        fMgr->GetDispatch()->UnRegisterForExactType(voSharedMeshBCMsg::Index(), fRecvKey);
        fDrawKey = nullptr;
        fDIKey = nullptr;
        fRecvKey = nullptr;
        test::TestResMgrFixture::TearDown();
    }

    // Hands the drawable over as a reference message passed straight to MsgReceive, without the
    // dispatcher. Until this is called the interface has no drawable, and AddSharedMesh has no
    // effect.
    void GiveDrawable() {
        crRef<voSwapSpansRefMsg> ref(new voSwapSpansRefMsg(fDIKey, voRefMsg::kOnCreate, -1, -1),
                                     crStealRef);
        ref->SetRef(fDrawable);
        EXPECT_TRUE(fDI->MsgReceive(ref.Get()));
    }

    // A mesh of spans tagged with the given tags.
    voSharedMesh* Mesh(const char* name, std::vector<float> tags) {
        auto* mesh = fMgr->AddLoaded<voSharedMesh>(name);
        for (float t : tags)
            mesh->fSpans.emplace_back(MakeGeo(t, 4, 10.f * t));
        return mesh;
    }

    // Tags of the spans each slot's entry holds, slot by slot.
    std::vector<std::vector<float>> SlotTags() const {
        // Goes from the slot to the entry index it stores, and from there to the spans in the
        // drawable. A slot that kept a stale index after a removal would show another mesh's tags.
        std::vector<std::vector<float>> out;
        for (size_t s = 0; s < fDI->GetNumDrawables(); ++s) {
            EXPECT_EQ(fDI->GetDrawable(s), fDrawable);
            out.push_back(EntryTags(*fDrawable, fDI->GetDrawableMeshIndex(s)));
        }
        return out;
    }

    // Keeps the order of arrival, so the results can be matched one by one with the calls that
    // caused them.
    std::vector<test::RecordingReceiver::Received> Broadcasts() const {
        std::vector<test::RecordingReceiver::Received> out;
        for (const auto& r : fRecv->fReceived)
            if (r.fClass == voSharedMeshBCMsg::Index())
                out.push_back(r);
        return out;
    }

    voDrawableSpans* fDrawable = nullptr;
    voInstanceDrawInterface* fDI = nullptr;
    test::RecordingReceiver* fRecv = nullptr;
    voKey fDrawKey, fDIKey, fRecvKey;
};

// Listens for the broadcasts and keeps what each carried, while the
// message is alive.
struct SeenBC {
    // The pointers are only compared by address with the objects the test made.
    voDrawableSpans* fDraw;
    voSharedMesh* fMesh;
    bool fAdding;
};

// Adds three meshes, removes the first and checks that slots, entries and broadcasts agree after
// each stage. The meshes have 2, 1 and 2 spans with unique tags, so a mix-up of entries can't go
// unseen.
TEST_F(InstanceDrawTest, SlotsFollowAddsAndRemovesAndEachIsBroadcast) {
    std::vector<SeenBC> seen;
    // Set before the first add so that no broadcast is missed. Messages of other classes convert
    // to null and are skipped.
    fRecv->fOnReceive = [&](voMessage* msg) {
        if (auto* bc = voSharedMeshBCMsg::ConvertNoRef(msg))
            seen.push_back({bc->fDraw, bc->fMesh, bc->fIsAdding});
    };
    GiveDrawable();
    EXPECT_EQ(fDI->GetInstanceDrawable(), fDrawable);
    voSharedMesh* a = Mesh("A", {1, 2});
    voSharedMesh* b = Mesh("B", {3});
    voSharedMesh* c = Mesh("C", {4, 5});
    fDI->AddSharedMesh(a, nullptr, false, 0, false);
    // Only B is added with the last flag set, which makes A the counterexample for the
    // partial-sort check.
    fDI->AddSharedMesh(b, nullptr, false, 0, true);
    fDI->AddSharedMesh(c, nullptr, false, 0, false);

    EXPECT_EQ(fDI->GetSharedMeshIndex(a), 0);
    EXPECT_EQ(fDI->GetSharedMeshIndex(b), 1);
    EXPECT_EQ(fDI->GetSharedMeshIndex(c), 2);
    using Tags = std::vector<std::vector<float>>;
    EXPECT_EQ(SlotTags(), (Tags{{1, 2}, {3}, {4, 5}}));
    // The mesh keeps its own spans as the source; the partial-sort bit
    // follows the flag given.
    ASSERT_EQ(a->fSpans.size(), 2u);
    EXPECT_EQ(b->fSpans[0]->fProps & voGeometrySpan::kPartialSort, voGeometrySpan::kPartialSort);
    EXPECT_EQ(a->fSpans[0]->fProps & voGeometrySpan::kPartialSort, 0u);

    // Removing slot 0 closes the gap: B moves from 1 to 0 and C from 2 to 1, so a slot number held
    // across a removal no longer names the same mesh. Of the five spans in the drawable, A's two
    // go and three stay.
    fDI->RemoveSharedMesh(a);
    EXPECT_EQ(fDI->GetSharedMeshIndex(a), -1);
    EXPECT_EQ(fDI->GetSharedMeshIndex(b), 0);
    EXPECT_EQ(fDI->GetSharedMeshIndex(c), 1);
    EXPECT_EQ(fDI->GetNumSharedMeshSlots(), 2u);
    EXPECT_EQ(SlotTags(), (Tags{{3}, {4, 5}}));
    EXPECT_EQ(fDrawable->GetNumSpans(), 3u) << "the removed mesh's spans left the drawable";

    // A mesh never added changes nothing and sends nothing.
    fDI->RemoveSharedMesh(a);
    EXPECT_EQ(SlotTags(), (Tags{{3}, {4, 5}}));

    const auto bcs = Broadcasts();
    // Three adds and one effective removal make four; a fifth would mean that the second removal
    // of A was announced too.
    ASSERT_EQ(bcs.size(), 4u);
    ASSERT_EQ(seen.size(), 4u);
    // Expected mesh and direction for each broadcast, in the order of the calls above.
    const voSharedMesh* meshes[] = {a, b, c, a};
    const bool adding[] = {true, true, true, false};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bcs[i].fSender, fDIKey);
        EXPECT_EQ(seen[i].fDraw, fDrawable);
        EXPECT_EQ(seen[i].fMesh, meshes[i]);
        EXPECT_EQ(seen[i].fAdding, adding[i]);
    }
}

// Without a drawable an add is dropped, not queued: the mesh gets no slot, and the later arrival
// of the drawable doesn't add it.
TEST_F(InstanceDrawTest, NothingHappensBeforeTheDrawableArrives) {
    voSharedMesh* a = Mesh("A", {1});
    fDI->AddSharedMesh(a, nullptr, false, 0, false);
    EXPECT_EQ(fDI->GetNumDrawables(), 0u);
    EXPECT_EQ(fDI->GetSharedMeshIndex(a), -1);
    EXPECT_EQ(fDrawable->GetNumSpans(), 0u);
    EXPECT_TRUE(Broadcasts().empty());

    // Once it came and went again, adding does nothing either.
    GiveDrawable();
    // The same message class with kOnRemove takes the drawable away again; it must name the
    // drawable that was given.
    crRef<voSwapSpansRefMsg> gone(new voSwapSpansRefMsg(fDIKey, voRefMsg::kOnRemove, -1, -1),
                                  crStealRef);
    gone->SetRef(fDrawable);
    EXPECT_TRUE(fDI->MsgReceive(gone.Get()));
    EXPECT_EQ(fDI->GetInstanceDrawable(), nullptr);
    fDI->AddSharedMesh(a, nullptr, false, 0, false);
    EXPECT_EQ(fDI->GetNumDrawables(), 0u);
}

// The first mesh is the control: added while the interface is enabled, its entry draws. The second
// goes in after kDisable is set, so its new entry must carry kPropNoDraw from the start.
TEST_F(InstanceDrawTest, DisabledInterfaceAddsEntriesThatDoNotDraw) {
    GiveDrawable();
    fDI->AddSharedMesh(Mesh("Shown", {1}), nullptr, false, 0, false);
    EXPECT_FALSE(
        fDrawable->GetNativeProperty(fDI->GetDrawableMeshIndex(0), voDrawable::kPropNoDraw));
    fDI->SetProperty(voInstanceDrawInterface::kDisable, true);
    fDI->AddSharedMesh(Mesh("Hidden", {2}), nullptr, false, 0, false);
    EXPECT_TRUE(
        fDrawable->GetNativeProperty(fDI->GetDrawableMeshIndex(1), voDrawable::kPropNoDraw));
}

// Setting slot 5 on an empty interface makes six slots, with 0 to 4 left null, so code that walks
// the slots must expect null meshes. No drawable is needed for this, unlike for AddSharedMesh.
TEST_F(InstanceDrawTest, SetSharedMeshGrowsTheSlotsAndReleaseEmptiesThem) {
    voSharedMesh* a = Mesh("A", {1});
    fDI->SetSharedMesh(5, a);
    ASSERT_EQ(fDI->GetNumSharedMeshSlots(), 6u);
    for (size_t s = 0; s < 5; ++s)
        EXPECT_EQ(fDI->GetSharedMesh(s), nullptr);
    EXPECT_EQ(fDI->GetSharedMesh(5), a);
    EXPECT_EQ(fDI->GetNumDrawables(), 6u) << "the draw slots grow alongside";
    fDI->ReleaseData();
    EXPECT_EQ(fDI->GetNumSharedMeshSlots(), 0u);
    // A released mesh is no longer found, and -1 is the answer for a mesh without a slot.
    EXPECT_EQ(fDI->GetSharedMeshIndex(a), -1);
}

// The record is the draw interface's, the target id and the instance
// drawable's key; a record cut short keeps the defaults.
TEST_F(InstanceDrawTest, RecordHoldsTargetIdAndDrawable) {
    EXPECT_EQ(fDI->GetTargetID(), voInstanceDrawInterface::kNoTarget);
    // Builds the part of the record that comes before the interface's own two fields. The key is a
    // parameter because each record starts with the key of the object it belongs to.
    auto base = [&](const voKey& key) {
        Rec r(fMgr);
        r.Key(key).U32(0).Key(voKey()).U32(0); // object interface, no owner
        r.U32(0).U32(0);                       // no drawables, no regions
        return r;
    };
    crRAMStream none;
    fDI->Write(&none, fMgr);
    // With nothing set, the target id is written as 0xFFFFFFFF and the drawable as a null key, so
    // both fields are present even when unused.
    EXPECT_EQ(test::StreamBytes(none), base(fDIKey).U32(0xFFFFFFFF).Key(voKey()).Get());

    GiveDrawable();
    fDI->SetTargetID(42);
    crRAMStream out;
    fDI->Write(&out, fMgr);
    EXPECT_EQ(test::StreamBytes(out), base(fDIKey).U32(42).Key(fDrawKey).Get());

    struct Case {
        const char* name;
        bool whole;
        uint32_t target;
        bool drawable;
    };
    // The cut case still has to load; it is the values that differ. Its target id stays at the
    // default and its drawable stays null.
    for (const Case& c : {Case{"Whole", true, 42, true}, Case{"Cut", false, 0xFFFFFFFF, false}}) {
        SCOPED_TRACE(c.name);
        const voKey key = fMgr->AddKey(c.name, voInstanceDrawInterface::Index());
        Rec r = base(key);
        if (c.whole)
            r.U32(42).Key(fDrawKey);
        else
            r.U8(42).U8(0);
        // The two bytes 42 and 0 are the low half of a four-byte target id, so the cut record ends
        // inside that field and the drawable's key is missing altogether.
        fMgr->SetRecord(key, r.Get(),
                        test::TestResMgr::FactoryMaker(voInstanceDrawInterface::Index()));
        ASSERT_TRUE(fMgr->Load(key));
        auto* di = voInstanceDrawInterface::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(di, nullptr);
        EXPECT_EQ(di->GetTargetID(), c.target);
        // The whole record names the drawable loaded in SetUp, so loading the interface ends with
        // a pointer to that same object.
        EXPECT_EQ(di->GetInstanceDrawable(), c.drawable ? fDrawable : nullptr);
    }
}

} // namespace
} // namespace drawtest
