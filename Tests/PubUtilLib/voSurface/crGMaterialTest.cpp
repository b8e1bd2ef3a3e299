// Materials: placing layers by slot and by reference message, the record,
// copies, evaluation and the base layer.
#include "SurfaceTestSupport.h"

#include "voMessage/voMatRefMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace surfacetest;

namespace {

// A layer that counts its evaluations.
class CountingLayer : public voLayer {
public:
    // Records the time and stops there: the base class is not called, so no layer state changes
    // and a test sees just when the material reached this layer.
    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override {
        fTimes.push_back(secs);
        (void)frame;
        (void)ignore;
        return 0;
    }
    // One entry per call, in call order, so the vector shows both how often and with which times
    // the layer was evaluated.
    std::vector<double> fTimes;
};

class MaterialTest : public SurfaceFixture {
protected:
    // Indices of the given layers among `a`, `b`, `c`; -1 for empty.
    std::vector<int> Names(const crGMaterial& mat, bool piggy = false) {
        // Layers are matched by pointer against all four entries of fLay. The check on l matters
        // because unused entries of fLay are null: without it an empty slot would match one of
        // them and come out as, say, 3 instead of -1. A layer that is not in fLay, such as the
        // default layer, also gives -1.
        std::vector<int> out;
        const size_t n = piggy ? mat.GetNumPiggyBacks() : mat.GetNumLayers();
        for (size_t i = 0; i < n; ++i) {
            voLayerInterface* l = piggy ? mat.GetPiggyBack(i) : mat.GetLayer(i);
            int idx = -1;
            for (int k = 0; k < 4; ++k) {
                if (l && l == fLay[k])
                    idx = k;
            }
            out.push_back(idx);
        }
        return out;
    }
    // Each test fills the entries it needs before it calls Names; the rest stay null. GoogleTest
    // builds a new fixture per test, so nothing carries over.
    voLayer* fLay[4] = {};
};

struct SetLayerCase {
    const char* what;
    int32_t slot;
    bool insert;
    std::vector<int> expect; // the list after placing layer 2 into {0, 1}
};

TEST_F(MaterialTest, SetLayerPlacesBySlotAndNeverPads) {
    // Without insert, a slot outside the list, negative or too large, appends a single entry: slot
    // 5 on a list of two gives three entries, not six. With insert, the slot is clamped to the
    // list instead, so -3 means the front and 9 the end.
    const SetLayerCase cases[] = {
        {"slot past the end appends one entry", 5, false, {0, 1, 2}},
        {"slot at the end appends", 2, false, {0, 1, 2}},
        {"negative slot appends", -1, false, {0, 1, 2}},
        {"slot inside overwrites", 0, false, {2, 1}},
        {"insert before slot 1", 1, true, {0, 2, 1}},
        {"insert at the end appends", 2, true, {0, 1, 2}},
        {"insert past the end appends", 9, true, {0, 1, 2}},
        {"insert at a negative slot goes to the front", -3, true, {2, 0, 1}},
    };
    for (int k = 0; k < 3; ++k)
        fLay[k] = MakeLayer(("L" + std::to_string(k)).c_str());
    for (bool piggy : {false, true}) {
        for (const auto& c : cases) {
            // A new material per case, because each expectation starts from the list {0, 1}. The
            // layers themselves are reused across cases and lists.
            crGMaterial mat;
            mat.SetLayer(fLay[0], 0, false, piggy);
            mat.SetLayer(fLay[1], 1, false, piggy);
            mat.SetLayer(fLay[2], c.slot, c.insert, piggy);
            EXPECT_EQ(Names(mat, piggy), c.expect) << c.what << (piggy ? " (piggy-back)" : "");
            // The list that was not addressed must stay empty, which shows that the piggy flag
            // picks one list and leaves the other alone.
            EXPECT_EQ(piggy ? mat.GetNumLayers() : mat.GetNumPiggyBacks(), 0u) << c.what;
        }
    }
}

TEST_F(MaterialTest, ReferenceMessagesFillReplaceAndRemoveEntries) {
    for (int k = 0; k < 4; ++k)
        fLay[k] = MakeLayer(("L" + std::to_string(k)).c_str());
    crGMaterial* mat = Make<crGMaterial>("Mat");

    // Hands a message straight to the material, so its effect is visible as soon as send returns.
    // The type is an int because or-ing the flags gives one; it is narrowed for the constructor.
    auto send = [&](uint8_t context, int type, int32_t which, crKeyedObject* ref,
                    crKeyedObject* oldRef = nullptr) {
        auto* msg = new voMatRefMsg(mat->GetKey(), context, which, static_cast<int8_t>(type));
        msg->SetContext(context); // the constructor turns 0 into kOnCreate
        msg->SetRef(ref);
        msg->SetOldRef(oldRef);
        EXPECT_TRUE(mat->MsgReceive(msg));
        // Drops the reference that came with new, now that the material has handled the message.
        msg->UnRef();
    };
    using M = voMatRefMsg;
    // The list grows from {0} to {0, 1}, since index 7 is past the end and appends, and then to
    // {2, 0, 1} as the insert goes in front.
    send(voRefMsg::kOnCreate, M::kLayer, 0, fLay[0]);
    send(voRefMsg::kOnRequest, M::kLayer, 7, fLay[1]);
    send(voRefMsg::kOnCreate, M::kLayer | M::kInsert, 0, fLay[2]);
    EXPECT_EQ(Names(*mat), (std::vector<int>{2, 0, 1}));

    send(voRefMsg::kOnCreate, M::kPiggyBack, 0, fLay[0]);
    send(voRefMsg::kOnCreate, M::kPiggyBack, 1, fLay[1]);
    // A piggy-back replace touches only the piggy-back list.
    send(voRefMsg::kOnReplace, M::kLayer | M::kPiggyBack, 0, fLay[3], fLay[0]);
    EXPECT_EQ(Names(*mat, true), (std::vector<int>{3, 1}));
    EXPECT_EQ(Names(*mat), (std::vector<int>{2, 0, 1}));
    // A replace whose old layer is absent changes nothing.
    send(voRefMsg::kOnReplace, M::kLayer, 0, fLay[3], fLay[3]);
    EXPECT_EQ(Names(*mat), (std::vector<int>{2, 0, 1}));

    // Removal erases the entry, later ones move down; an absent one is
    // ignored.
    send(voRefMsg::kOnRemove, M::kLayer, 0, fLay[0]);
    // The message named index 0 while layer 0 sat at index 1, so the entry to remove is found by
    // its reference and not by the index.
    EXPECT_EQ(Names(*mat), (std::vector<int>{2, 1}));
    send(voRefMsg::kOnDestroy, M::kLayer, 0, fLay[3]);
    EXPECT_EQ(Names(*mat), (std::vector<int>{2, 1}));

    // A reference that is no layer is an empty entry, and its going takes
    // no other empty entry along.
    crKeyedObject* notALayer = Make<crKeyedObject>("Other");
    send(voRefMsg::kOnCreate, M::kLayer, -1, notALayer);
    EXPECT_EQ(Names(*mat), (std::vector<int>{2, 1, -1}));
    send(voRefMsg::kOnCreate, M::kLayer, -1, nullptr);
    send(voRefMsg::kOnRemove, M::kLayer, 0, notALayer);
    EXPECT_EQ(Names(*mat), (std::vector<int>{2, 1, -1, -1}));

    // A context of none of the known kinds puts the default layer in place.
    send(0, M::kLayer, 0, fLay[1]);
    // Layer 1 was at index 1 and the message said index 0: here too the reference decides which
    // entry changes, and layer 2 at the front stays.
    EXPECT_EQ(mat->GetLayer(1), voLayer::DefaultLayer());
    EXPECT_EQ(mat->GetLayer(0), fLay[2]);
}

TEST_F(MaterialTest, RecordRoundTripsAndRequestsEachSlot) {
    fLay[0] = MakeLayer("L0");
    fLay[1] = MakeLayer("L1");
    fLay[2] = MakeLayer("P0");
    // Refusals are compared with this starting count, so lines logged earlier do not disturb the
    // check.
    const size_t refusals = test::RefusalLines().size();
    crGMaterial* src = Make<crGMaterial>("Src");
    src->SetCompositeFlags(crGMaterial::kCompDecal | crGMaterial::kCompShaded);
    src->SetLayer(fLay[0], 0);
    // The empty entry has to be stored, not skipped: it keeps L1 at index 2 and must appear in the
    // record as a missing key.
    src->SetLayer(nullptr, 1);
    src->SetLayer(fLay[1], 2);
    src->SetLayer(fLay[2], 0, false, true);

    const voKey dstKey = fMgr->AddKey("Dst", crGMaterialIDX);
    // The record as the source writes it, and the same fields under the
    // reader's own key (a page names the object it is read into).
    auto body = [&](const voKey& key) {
        Rec rec(fMgr);
        // After the synchronised-object part and a zero word come the composite flags, where 0x401
        // is the two flags set above combined, then both counts, 3 layers and 1 piggy-back. The
        // keys follow only after both counts, layers first.
        rec.Synched(key).U32(0).U32(0x401).U32(3).U32(1);
        rec.Key(fLay[0]).NoKey().Key(fLay[1]).Key(fLay[2]);
        return rec;
    };
    EXPECT_EQ(test::Hex(Record(src)), test::Hex(body(src->GetKey()).Get()));

    crGMaterial* dst = LoadFrom<crGMaterial>(dstKey, body(dstKey).Get());
    ASSERT_NE(dst, nullptr);
    EXPECT_TRUE(dst->IsDecal());
    EXPECT_FALSE(dst->IsDynamic());
    EXPECT_EQ(Names(*dst), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(Names(*dst, true), (std::vector<int>{2}));
    EXPECT_EQ(test::RefusalLines().size(), refusals);
}

TEST_F(MaterialTest, RecordWithCountsPastTheBytesIsRefused) {
    const voKey key = fMgr->AddKey("Mat", crGMaterialIDX);
    const size_t refusalsBefore = test::RefusalLines().size();
    Rec rec(fMgr);
    // Both counts claim 0x40000000 keys, but a single empty key follows. The reader must check the
    // counts against the bytes left before it trusts them.
    rec.Synched(key).U32(0).U32(0).U32(0x40000000).U32(0x40000000).NoKey();
    crGMaterial* mat = LoadFrom<crGMaterial>(key, rec.Get());
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->GetNumLayers(), 0u);
    EXPECT_EQ(mat->GetNumPiggyBacks(), 0u);
    // One refusal covers the record, not one per list, and the material still loads, with both
    // lists empty.
    EXPECT_EQ(test::RefusalLines().size(), refusalsBefore + 1);
}

TEST_F(MaterialTest, ClonesShareLayersButNotPiggyBacks) {
    fLay[0] = MakeLayer("L0");
    fLay[1] = MakeLayer("L1");
    crGMaterial* src = Make<crGMaterial>("Src");
    src->SetCompositeFlags(crGMaterial::kCompDynamic);
    src->SetLayer(fLay[0], 0);
    src->SetLayer(nullptr, 1);
    src->SetLayer(fLay[1], 0, false, true);
    src->SetLOD(3);

    crRef<crGMaterial> clone(src->Clone());
    // Clone hands over a reference of its own; releasing it leaves the crRef as the only holder,
    // so the copy goes at the end of the test.
    clone->UnRef(); // crRef took its own
    EXPECT_FALSE(clone->GetKey());
    EXPECT_EQ(clone->GetCompositeFlags(), crGMaterial::kCompDynamic);
    // The level set on the source is not copied, unlike the composite flags.
    EXPECT_EQ(clone->GetLOD(), 0u);
    EXPECT_EQ(Names(*clone), (std::vector<int>{0, -1}));
    EXPECT_EQ(clone->GetNumPiggyBacks(), 0u);

    crRef<crGMaterial> bare(src->CloneNoLayers());
    bare->UnRef();
    EXPECT_EQ(bare->GetNumLayers(), 0u);
}

TEST_F(MaterialTest, EvalWalksLayersThenPiggyBacksAndResetOnlyLayers) {
    auto* a = Make<CountingLayer>("A");
    auto* p = Make<CountingLayer>("P");
    crGMaterial mat;
    mat.SetLayer(a, 0);
    // The empty slot checks that the walk passes over null entries.
    mat.SetLayer(nullptr, 1);
    mat.SetLayer(p, 0, false, true);
    mat.Eval(2.5, 7);
    mat.Reset();
    // Reset reaches a layer as an evaluation at time 0.0, hence the second entry here and its
    // absence in the piggy-back's list.
    EXPECT_EQ(a->fTimes, (std::vector<double>{2.5, 0.0}));
    EXPECT_EQ(p->fTimes, (std::vector<double>{2.5}));
}

TEST_F(MaterialTest, BaseLayerIsNamedAfterTheMaterial) {
    struct Case {
        const char* material;
        const char* layer;
    } cases[] = {{"Door", "Door_Layer"}, {"", "Layer"}};
    for (const auto& c : cases) {
        crGMaterial* mat = Make<crGMaterial>(c.material);
        // Old is there to be displaced: afterwards the list holds the new base layer alone, while
        // the piggy-back survives.
        mat->SetLayer(MakeLayer("Old"), 0);
        mat->SetLayer(MakeLayer("Piggy"), 0, false, true);
        voLayerInterface* base = mat->MakeBaseLayer();
        ASSERT_NE(base, nullptr);
        ASSERT_TRUE(base->GetKey());
        EXPECT_EQ(base->GetKey()->GetName(), c.layer);
        EXPECT_EQ(base->GetKey()->GetUoid().GetLocation(), mat->GetKey()->GetUoid().GetLocation());
        ASSERT_EQ(mat->GetNumLayers(), 1u);
        EXPECT_EQ(mat->GetLayer(0), base);
        EXPECT_EQ(mat->GetNumPiggyBacks(), 1u);
        EXPECT_FLOAT_EQ(base->GetOpacity(), 1.f);
        EXPECT_FLOAT_EQ(base->GetLODBias(), -1.f);
    }
}

TEST_F(MaterialTest, AnswersOnlyItsOwnAndKeyedObjectInterfaces) {
    crGMaterial mat;
    EXPECT_EQ(mat.GetInterface(crGMaterialIDX), &mat);
    EXPECT_EQ(mat.GetInterface(crKeyedObjectIDX), &mat);
    EXPECT_EQ(mat.GetInterface(voReceiverIDX), &mat);
    // The material does not answer as a synchronised object, even though its record opens with
    // that part, so a conversion to that type gives null.
    EXPECT_EQ(mat.GetInterface(voSynchedObjectIDX), nullptr);
    EXPECT_EQ(voSynchedObject::ConvertNoRef(&mat), nullptr);
    EXPECT_EQ(crGMaterial::ConvertNoRef(static_cast<voCreatable*>(&mat)), &mat);
    EXPECT_EQ(crGMaterial::ConvertNoRef(static_cast<voCreatable*>(nullptr)), nullptr);
}

} // namespace
