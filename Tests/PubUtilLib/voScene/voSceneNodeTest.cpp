// Scene nodes: the record through a page, the pools as reference messages
// fill and empty them (in order, and in a few steps an object for a room
// paged in and out), the space tree over the draw pool, cleanup, and
// damaged records.
#include "SceneTestSupport.h"
#include "support/RoomHolder.h"

#include "CoreLib/crStream.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voRenderMsg.h"
#include "voScene/voOccluder.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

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

// What a pool holds, as keyed objects.
template <class T>
std::vector<crKeyedObject*> KeyedEntries(const std::vector<T*>& pool) {
    return {pool.begin(), pool.end()};
}

// Every kind of pool keeps what it holds in order of arrival through adds,
// adds of what it holds, removals at the front, in the middle and at the
// back (one at a time, read after each, or several before a read) and adds
// again of what left.
TEST_F(SceneTest, PoolsKeepTheOrderOfArrivalThroughRemovalsAndAddsAgain) {
    struct Kind {
        const char* name;
        int8_t type;
        std::function<crKeyedObject*(SceneTest&, const std::string&)> make;
        std::function<std::vector<crKeyedObject*>(voSceneNode*)> entries;
    };
    const Kind kinds[] = {
        {"drawable", voNodeRefMsg::kDrawable,
         [](SceneTest& t, const std::string& n) { return t.MakeDrawable(n, {1}); },
         [](voSceneNode* node) { return KeyedEntries(node->GetDrawPool()); }},
        {"scene object", voNodeRefMsg::kObject,
         [](SceneTest& t, const std::string& n) { return t.Make<voSceneObject>(n); },
         [](voSceneNode* node) { return KeyedEntries(node->GetSceneObjects()); }},
        {"light", voNodeRefMsg::kLight,
         [](SceneTest& t, const std::string& n) { return t.Make<KeyedLight>(n); },
         [](voSceneNode* node) { return KeyedEntries(node->GetLightPool()); }},
        {"occluder", voNodeRefMsg::kOccluder,
         [](SceneTest& t, const std::string& n) { return t.Make<voOccluder>(n); },
         [](voSceneNode* node) { return KeyedEntries(node->GetOccluders()); }},
        {"generic", voNodeRefMsg::kGeneric,
         [](SceneTest& t, const std::string& n) { return t.Make<voSceneObject>(n); },
         [](voSceneNode* node) { return KeyedEntries(node->GetGenericPool()); }},
    };
    // Objects by letter: each step delivers its references in turn, then
    // the pool is read.
    struct Step {
        const char* what;
        uint8_t context;
        std::string objects;
        std::string want;
    };
    const Step steps[] = {
        {"adds", voRefMsg::kOnCreate, "ABCDEFG", "ABCDEFG"},
        {"adds of what is held", voRefMsg::kOnRequest, "GAD", "ABCDEFG"},
        {"front", voRefMsg::kOnDestroy, "A", "BCDEFG"},
        {"middle", voRefMsg::kOnDestroy, "D", "BCEFG"},
        {"back", voRefMsg::kOnDestroy, "G", "BCEF"},
        {"what is not held", voRefMsg::kOnDestroy, "AG", "BCEF"},
        {"adds again", voRefMsg::kOnReplace, "DA", "BCEFDA"},
        // Two gaps in six, closed by the read.
        {"front and back before a read", voRefMsg::kOnDestroy, "BA", "CEFD"},
        {"adds again after those", voRefMsg::kOnCreate, "GBC", "CEFDGB"},
        // Three gaps in six, closed as they reach half.
        {"front, middle and back before a read", voRefMsg::kOnDestroy, "CFB", "EDG"},
        {"all", voRefMsg::kOnDestroy, "GED", ""},
        {"adds to the emptied pool", voRefMsg::kOnCreate, "GA", "GA"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        voSceneNode* node = MakeNode(std::string("Node-") + kind.name);
        std::map<char, crKeyedObject*> objects;
        for (char c = 'A'; c <= 'G'; ++c)
            objects[c] = kind.make(*this, std::string(kind.name) + c);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            for (char c : step.objects)
                EXPECT_TRUE(Deliver(node, objects[c], step.context, kind.type));
            std::vector<crKeyedObject*> want;
            for (char c : step.want)
                want.push_back(objects[c]);
            EXPECT_EQ(kind.entries(node), want);
        }
    }
}

// A node written after removals lists what stayed in its order, and that
// record read back through a page fills the pools in the same order.
TEST_F(SceneTest, RecordAfterRemovalsKeepsTheOrderThroughAPage) {
    voSceneNode* node = MakeNode("Node");
    std::vector<voKey> keys = {node->GetKey()};
    std::vector<crKeyedObject*> objects, generics;
    for (int i = 0; i < 6; ++i) {
        auto* obj = Make<voSceneObject>(ST::format("Object{}", i).c_str());
        auto* generic = Make<voSceneObject>(ST::format("Generic{}", i).c_str());
        Attach(node, obj, voNodeRefMsg::kObject);
        Attach(node, generic, voNodeRefMsg::kGeneric);
        objects.push_back(obj);
        generics.push_back(generic);
        keys.push_back(obj->GetKey());
        keys.push_back(generic->GetKey());
    }
    // Front, middle and back of both lists, no read in between.
    for (int i : {0, 3, 5}) {
        Deliver(node, objects[i], voRefMsg::kOnDestroy, voNodeRefMsg::kObject);
        Deliver(node, generics[i], voRefMsg::kOnDestroy, voNodeRefMsg::kGeneric);
    }
    const std::vector<uint8_t> written = RecordOf(node);
    ASSERT_TRUE(WritePage(keys, kLoc, "Room"));

    auto* read = Load<voSceneNode>(kLoc, "Node");
    ASSERT_NE(read, nullptr);
    std::vector<ST::string> readObjects, readGenerics;
    for (crKeyedObject* obj : read->GetSceneObjects())
        readObjects.push_back(obj->GetKeyName());
    for (crKeyedObject* obj : read->GetGenericPool())
        readGenerics.push_back(obj->GetKeyName());
    EXPECT_EQ(readObjects, (std::vector<ST::string>{"Object1", "Object2", "Object4"}));
    EXPECT_EQ(readGenerics, (std::vector<ST::string>{"Generic1", "Generic2", "Generic4"}));
    EXPECT_EQ(RecordOf(read), written);
}

// After removals the tree is built again over the draw pool as it now
// stands: leaf i is the drawable at position i.
TEST_F(SceneTest, TreeAfterRemovalsHasALeafPerDrawableAtItsPosition) {
    voSceneNode* node = MakeNode("Node");
    std::vector<voDrawableSpans*> drawables;
    for (int i = 0; i < 6; ++i) {
        drawables.push_back(MakeDrawable(ST::format("D{}", i).c_str(), {float(i + 1)}));
        Deliver(node, drawables.back(), voRefMsg::kOnCreate, voNodeRefMsg::kDrawable);
    }
    ASSERT_EQ(node->GetSpaceTree()->GetNumLeaves(), 6);
    for (int i : {0, 2, 5})
        Deliver(node, drawables[i], voRefMsg::kOnDestroy, voNodeRefMsg::kDrawable);
    EXPECT_FALSE(node->HasSpaceTree()) << "a removal drops the tree";

    const voSpaceTree* tree = node->GetSpaceTree();
    const std::vector<voDrawable*>& pool = node->GetDrawPool();
    ASSERT_EQ(pool, (std::vector<voDrawable*>{drawables[1], drawables[3], drawables[4]}));
    ASSERT_EQ(tree->GetNumLeaves(), 3);
    int leaves = 0;
    for (int32_t n = 0; n < tree->GetNumNodes(); ++n) {
        const voSpaceTreeNode& leaf = tree->GetNode(n);
        if (!leaf.IsLeaf())
            continue;
        ++leaves;
        ASSERT_GE(leaf.fLeafIndex, 0);
        ASSERT_LT(size_t(leaf.fLeafIndex), pool.size());
        const crPoint3 want =
            pool[size_t(leaf.fLeafIndex)]->GetSpaceTree()->GetWorldBounds().GetCenter();
        const crPoint3 got = leaf.GetWorldBounds().GetCenter();
        EXPECT_FLOAT_EQ(got.fX, want.fX) << leaf.fLeafIndex;
        EXPECT_FLOAT_EQ(got.fZ, want.fZ) << leaf.fLeafIndex;
    }
    EXPECT_EQ(leaves, 3);
}

// A filtering cleanup releases every object it holds once, newest first,
// while each release ends its object, whose destroy notice takes it out of
// the pool being walked.
TEST_F(SceneTest, FilteringCleanupReleasesEveryObjectOnceWhileTheyLeaveThePool) {
    voSceneNode* node = MakeNode("Node");
    std::vector<voKey> keys;
    for (int i = 0; i < 9; ++i) {
        voDrawableSpans* d = MakeDrawable(ST::format("D{}", i).c_str(), {1});
        Attach(node, d, voNodeRefMsg::kDrawable);
        keys.push_back(d->GetKey());
    }
    ASSERT_EQ(node->GetDrawPool().size(), keys.size());
    node->SetFilterGenerics(true);

    auto* cleanup = new voNodeCleanupMsg;
    EXPECT_TRUE(node->MsgReceive(cleanup));
    cleanup->UnRef();
    crgResMgr::Dispatch()->MsgQueueProcess();

    EXPECT_TRUE(node->GetDrawPool().empty());
    for (const voKey& key : keys) {
        EXPECT_EQ(key->GetActiveRefs(), 0u) << key->GetName().c_str();
        EXPECT_EQ(key->ObjectIsLoaded(), nullptr) << key->GetName().c_str();
    }
}

// A room paged in (every object arriving through a reference message) and
// out (its objects released oldest first, each destroy notice taking one out
// of its pool) costs its pools a few steps an object, not a walk of the
// whole pool for each.
TEST_F(SceneTest, RoomPagedInAndOutTakesItsPoolsAFewStepsAnObject) {
    constexpr size_t kEach = 1000;
    voSceneNode* node = MakeNode("Room");
    std::vector<voKey> keys = {node->GetKey()};
    for (size_t i = 0; i < kEach; ++i) {
        auto* obj = Make<voSceneObject>(ST::format("Object{}", i).c_str());
        auto* generic = Make<voSceneObject>(ST::format("Generic{}", i).c_str());
        Deliver(node, obj, voRefMsg::kOnCreate, voNodeRefMsg::kObject);
        Deliver(node, generic, voRefMsg::kOnCreate, voNodeRefMsg::kGeneric);
        keys.push_back(obj->GetKey());
        keys.push_back(generic->GetKey());
    }
    ASSERT_TRUE(WritePage(keys, kLoc, "Room"));

    const voLocation holderLoc(0x151);
    ASSERT_NE(fMgr->CreatePage(holderLoc, "SceneAge", "Holders"), nullptr);
    auto* holder = Make<test::RoomHolder>("Holder", holderLoc);
    const voKey holderKey = holder->GetKey();
    const size_t entries = 2 * kEach;

    const uint64_t start = voSceneNode::GetPoolSteps();
    ASSERT_TRUE(fMgr->PageInRoom(kLoc, voSceneNodeIDX,
                                 new voGenRefMsg(holderKey, voRefMsg::kOnCreate, 0, 0)));
    crgResMgr::Dispatch()->MsgQueueProcess();
    voSceneNode* room = holder->fRoom;
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->GetSceneObjects().size(), kEach);
    ASSERT_EQ(room->GetGenericPool().size(), kEach);
    const uint64_t pagedIn = voSceneNode::GetPoolSteps();
    EXPECT_LE(pagedIn - start, 4 * entries) << "paging in";

    holderKey->Release(room->GetKey());
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(holder->fRoom, nullptr) << "the room went";
    const uint64_t pagedOut = voSceneNode::GetPoolSteps();
    EXPECT_GE(pagedOut - pagedIn, entries) << "every object left the room's pools";
    EXPECT_LE(pagedOut - pagedIn, 4 * entries) << "paging out";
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
