// Scene nodes: the record through a page, the pools as reference messages
// fill and empty them, the space tree over the draw pool, cleanup, and
// damaged records.
#include "SceneTestSupport.h"

#include "CoreLib/crStream.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voRenderMsg.h"

#include <functional>

namespace scenetest {
namespace {

// A keyed object that is also a light, as the scene's lights are.
class KeyedLight : public drawtest::TestLight {};

std::vector<uint8_t> RecordOf(voSceneNode* node) {
    crRAMStream s;
    node->Write(&s, crgResMgr::ResMgr());
    std::vector<uint8_t> bytes(s.GetEOF());
    s.Rewind();
    s.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    return bytes;
}

TEST_F(SceneTest, RecordRoundTripsThroughAPageAndFillsThePoolsByReferences) {
    voSceneNode* node = MakeNode("Node");
    auto* first = Make<voSceneObject>("First");
    auto* second = Make<voSceneObject>("Second");
    voDrawableSpans* generic = MakeDrawable("Generic", {1});
    Attach(node, first, voNodeRefMsg::kObject);
    Attach(node, second, voNodeRefMsg::kObject);
    Attach(node, generic, voNodeRefMsg::kGeneric);
    ASSERT_EQ(node->GetSceneObjects().size(), 2u);
    const std::vector<uint8_t> written = RecordOf(node);

    ASSERT_TRUE(WritePage({node->GetKey(), first->GetKey(), second->GetKey(), generic->GetKey()},
                          kLoc, "Room"));
    auto* read = Load<voSceneNode>(kLoc, "Node");
    ASSERT_NE(read, nullptr);

    // The record asked for the objects; their arrival filled the pools in
    // stored order, and each scene object now lives in the node.
    ASSERT_EQ(read->GetSceneObjects().size(), 2u);
    EXPECT_EQ(read->GetSceneObjects()[0]->GetKeyName(), ST::string("First"));
    EXPECT_EQ(read->GetSceneObjects()[1]->GetKeyName(), ST::string("Second"));
    for (voSceneObject* obj : read->GetSceneObjects())
        EXPECT_EQ(obj->GetSceneNode(), read->GetKey());
    ASSERT_EQ(read->GetGenericPool().size(), 1u);
    EXPECT_EQ(read->GetGenericPool()[0]->GetKeyName(), ST::string("Generic"));
    EXPECT_TRUE(read->GetDrawPool().empty()) << "a generic drawable is not drawn";
    EXPECT_EQ(RecordOf(read), written);
}

TEST_F(SceneTest, EmptyRecordReadsBackToAnEmptyNode) {
    voSceneNode* node = MakeNode("Node");
    const std::vector<uint8_t> written = RecordOf(node);
    ASSERT_TRUE(WritePage({node->GetKey()}, kLoc, "Room"));
    auto* read = Load<voSceneNode>(kLoc, "Node");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetSceneObjects().empty());
    EXPECT_TRUE(read->GetGenericPool().empty());
    EXPECT_EQ(RecordOf(read), written);
    EXPECT_EQ(read->GetSpaceTree()->GetNumLeaves(), 0);
}

// Each kind of reference fills its own pool, once, and only with objects
// that have the interface.
TEST_F(SceneTest, AddAndRemoveFollowTheReferenceTypes) {
    struct Case {
        const char* name;
        int8_t type;
        std::function<crKeyedObject*(SceneTest&)> make;
        std::function<size_t(voSceneNode*)> poolSize;
    };
    const Case cases[] = {
        {"drawable", voNodeRefMsg::kDrawable, [](SceneTest& t) { return t.MakeDrawable("D", {1}); },
         [](voSceneNode* n) { return n->GetDrawPool().size(); }},
        {"scene object", voNodeRefMsg::kObject,
         [](SceneTest& t) { return t.Make<voSceneObject>("O"); },
         [](voSceneNode* n) { return n->GetSceneObjects().size(); }},
        {"light", voNodeRefMsg::kLight, [](SceneTest& t) { return t.Make<KeyedLight>("L"); },
         [](voSceneNode* n) { return n->GetLightPool().size(); }},
        {"generic", voNodeRefMsg::kGeneric, [](SceneTest& t) { return t.Make<voSceneObject>("G"); },
         [](voSceneNode* n) { return n->GetGenericPool().size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voSceneNode* node = MakeNode(std::string("Node-") + c.name);
        crKeyedObject* obj = c.make(*this);
        // An object without the interface is ignored (a generic takes any).
        auto* plain = Make<voSceneNode>(std::string("Plain-") + c.name);
        EXPECT_TRUE(Deliver(node, plain, voRefMsg::kOnCreate, c.type));
        EXPECT_EQ(c.poolSize(node), c.type == voNodeRefMsg::kGeneric ? 1u : 0u);
        if (c.type == voNodeRefMsg::kGeneric)
            Deliver(node, plain, voRefMsg::kOnDestroy, c.type);

        for (uint8_t context : {voRefMsg::kOnCreate, voRefMsg::kOnRequest, voRefMsg::kOnReplace})
            EXPECT_TRUE(Deliver(node, obj, context, c.type));
        EXPECT_EQ(c.poolSize(node), 1u) << "held once";
        EXPECT_TRUE(Deliver(node, obj, voRefMsg::kOnDestroy, c.type));
        EXPECT_EQ(c.poolSize(node), 0u);
        // Removing what is not there changes nothing.
        EXPECT_TRUE(Deliver(node, obj, voRefMsg::kOnDestroy, c.type));
        EXPECT_EQ(c.poolSize(node), 0u);
        // A neighbour reference does nothing.
        EXPECT_TRUE(Deliver(node, obj, voRefMsg::kOnCreate, voNodeRefMsg::kNeighbor));
        EXPECT_EQ(c.poolSize(node), 0u);
    }
}

TEST_F(SceneTest, RemoveEndsTheNodesReferenceWhileDestroyReleasesNothing) {
    struct Case {
        uint8_t context;
        bool released;
    };
    for (const Case c : {Case{voRefMsg::kOnDestroy, false}, Case{voRefMsg::kOnRemove, true}}) {
        SCOPED_TRACE(int(c.context));
        voSceneNode* node = MakeNode(ST::format("Node{}", int(c.context)).c_str());
        voDrawableSpans* d = MakeDrawable(ST::format("D{}", int(c.context)).c_str(), {1});
        const voKey key = d->GetKey();
        // The node's active reference is the drawable's only one.
        Attach(node, d, voNodeRefMsg::kDrawable);
        ASSERT_EQ(node->GetDrawPool().size(), 1u);
        ASSERT_EQ(key->GetActiveRefs(), 1u);

        EXPECT_TRUE(Deliver(node, d, c.context, voNodeRefMsg::kDrawable));
        crgResMgr::Dispatch()->MsgQueueProcess();
        EXPECT_TRUE(node->GetDrawPool().empty());
        EXPECT_EQ(key->GetActiveRefs(), c.released ? 0u : 1u);
        EXPECT_EQ(key->ObjectIsLoaded() == nullptr, c.released) << "the last reference ends it";
    }
}

TEST_F(SceneTest, NodeNeverHoldsItself) {
    voSceneNode* node = MakeNode("Node");
    EXPECT_TRUE(Deliver(node, node, voRefMsg::kOnCreate, voNodeRefMsg::kGeneric));
    EXPECT_TRUE(node->GetGenericPool().empty());
    // Removing itself releases nothing: the node is still here.
    EXPECT_TRUE(Deliver(node, node, voRefMsg::kOnRemove, voNodeRefMsg::kGeneric));
    EXPECT_EQ(node->GetKey()->ObjectIsLoaded(), node);
}

TEST_F(SceneTest, DrawableAddedAfterTheTreeWasBuiltRebuildsItWithThatDrawableLast) {
    voSceneNode* node = MakeNode("Node");
    voDrawableSpans* a = MakeDrawable("A", {1});
    voDrawableSpans* b = MakeDrawable("B", {2});
    voDrawableSpans* c = MakeDrawable("C", {3});
    Deliver(node, a, voRefMsg::kOnCreate, voNodeRefMsg::kDrawable);
    Deliver(node, b, voRefMsg::kOnCreate, voNodeRefMsg::kDrawable);
    voSpaceTree* tree = node->GetSpaceTree();
    ASSERT_EQ(tree->GetNumLeaves(), 2);
    EXPECT_TRUE(tree->IsRootDirty()) << "a new tree is news for the page tree";

    // Adding a drawable already held keeps the tree.
    Deliver(node, a, voRefMsg::kOnRequest, voNodeRefMsg::kDrawable);
    EXPECT_TRUE(node->HasSpaceTree());

    Deliver(node, c, voRefMsg::kOnCreate, voNodeRefMsg::kDrawable);
    EXPECT_FALSE(node->HasSpaceTree());
    tree = node->GetSpaceTree();
    ASSERT_EQ(tree->GetNumLeaves(), 3);
    EXPECT_EQ(node->GetDrawPool().back(), c);
    const crPoint3 want = c->GetSpaceTree()->GetWorldBounds().GetCenter();
    const crPoint3 got = tree->GetNode(2).GetWorldBounds().GetCenter();
    EXPECT_FLOAT_EQ(got.fX, want.fX);
    EXPECT_FLOAT_EQ(got.fZ, want.fZ);
}

TEST_F(SceneTest, MovedDrawableMovesItsLeafWithoutARebuild) {
    voSceneNode* node = MakeNode("Node");
    voDrawableSpans* a = MakeDrawable("A", {1});
    Deliver(node, a, voRefMsg::kOnCreate, voNodeRefMsg::kDrawable);
    voSpaceTree* tree = node->GetSpaceTree();
    tree->Refresh();
    ASSERT_FALSE(tree->IsRootDirty());

    crMatrix44 l2w;
    l2w.MakeTranslateMat(crVector3(100.f, 0.f, 0.f));
    crMatrix44 w2l;
    w2l.MakeTranslateMat(crVector3(-100.f, 0.f, 0.f));
    a->SetTransform(voDrawable::kAllIndices, l2w, w2l);
    a->SetTransform(0, l2w, w2l);

    EXPECT_EQ(node->GetSpaceTree(), tree) << "moved in place";
    EXPECT_GT(tree->GetNode(0).GetWorldBounds().GetCenter().fX, 50.f);
}

TEST_F(SceneTest, CleanupOptimisesAndDropsTheTreeAndReleasesOnlyWhenFiltering) {
    for (bool filter : {false, true}) {
        SCOPED_TRACE(filter);
        voSceneNode* node = MakeNode(filter ? "Filtering" : "Keeping");
        voDrawableSpans* d = MakeDrawable(filter ? "FD" : "KD", {1});
        auto* generic = Make<voSceneObject>(filter ? "FG" : "KG");
        const voKey dKey = d->GetKey();
        const voKey gKey = generic->GetKey();
        Attach(node, d, voNodeRefMsg::kDrawable);
        Attach(node, generic, voNodeRefMsg::kGeneric);
        node->SetFilterGenerics(filter);
        node->GetSpaceTree();

        auto* cleanup = new voNodeCleanupMsg;
        EXPECT_TRUE(node->MsgReceive(cleanup));
        cleanup->UnRef();
        crgResMgr::Dispatch()->MsgQueueProcess();

        EXPECT_FALSE(node->HasSpaceTree());
        EXPECT_EQ(dKey->GetActiveRefs(), filter ? 0u : 1u);
        EXPECT_EQ(gKey->GetActiveRefs(), 1u) << "generic objects are never released";
    }
}

// Records that do not hold what they claim are refused: nothing is asked
// for and the node stays empty.
TEST_F(SceneTest, DamagedRecordsAreRefused) {
    auto* obj = Make<voSceneObject>("Obj");
    auto bytesOf = [](const std::function<void(crStream*)>& write) {
        crRAMStream s;
        write(&s);
        std::vector<uint8_t> b(s.GetEOF());
        s.Rewind();
        s.Read(static_cast<uint32_t>(b.size()), b.data());
        return b;
    };
    auto keyOf = [&](crKeyedObject* o) {
        return bytesOf([&](crStream* s) { fMgr->WriteKey(s, o); });
    };
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16),
                                    uint8_t(v >> 24)};
    };
    auto cat = [](std::vector<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> objKey = keyOf(obj);
    struct Case {
        const char* name;
        // The record after the node's own key; self stands for that key.
        std::function<std::vector<uint8_t>(const std::vector<uint8_t>& self)> tail;
    };
    const Case cases[] = {
        {"huge object count", [&](auto&) { return le32(0xFFFFFFFF); }},
        {"object count past the end",
         [&](auto&) {
             return cat({le32(3), objKey});
         }},
        {"generic count cut short",
         [&](auto&) {
             return cat({le32(1), objKey, {0x01}});
         }},
        {"huge generic count",
         [&](auto&) {
             return cat({le32(1), objKey, le32(0x40000000)});
         }},
        {"the node itself",
         [&](auto& self) {
             return cat({le32(1), objKey, le32(1), self});
         }},
        {"nothing after the key", [&](auto&) { return std::vector<uint8_t>{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The node is read into a key of its own, as a page read makes it.
        voUoid uoid(kLoc, voSceneNode::Index(), (std::string("Damaged ") + c.name).c_str());
        const voKey key = fMgr->NewKey(uoid, nullptr);
        const std::vector<uint8_t> self = bytesOf([&](crStream* s) { fMgr->WriteKey(s, key); });
        const std::vector<uint8_t> bytes = cat({self, c.tail(self)});
        crRAMStream s;
        s.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        s.Rewind();
        auto* node = new voSceneNode;
        node->Read(&s, fMgr);
        crgResMgr::Dispatch()->MsgQueueProcess();
        EXPECT_EQ(node->GetKey(), key);
        EXPECT_TRUE(node->GetSceneObjects().empty());
        EXPECT_TRUE(node->GetGenericPool().empty());
        EXPECT_EQ(static_cast<voKeyImp*>(obj->GetKey().GetKeyData())->GetNumNotifyCreated(), 0u)
            << "nothing asked for";
        EXPECT_EQ(static_cast<voKeyImp*>(key.GetKeyData())->GetNumNotifyCreated(), 0u);
        node->SetKey(voKey()); // the key held the node's one reference
    }
}

} // namespace
} // namespace scenetest
