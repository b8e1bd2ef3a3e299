#include "support/TestResMgr.h"

#include "vnMessage/voSelfDestructMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using test::Imp;
using test::RecordingReceiver;
using test::TestResMgrFixture;

// Reference requests between keys, with a real dispatcher delivering.
class voKeyReferences : public TestResMgrFixture {
protected:
    RecordingReceiver* Loaded(const char* name, voKey* key) {
        return fMgr->AddLoaded(ST::string(name), key);
    }

    // Asks for a reference from requester to target through the manager.
    void Request(const voKey& requester, const voKey& target, voRefFlags::Type flags,
                 uint8_t context = voRefMsg::kOnRequest) {
        fMgr->AddViaNotify(target, new voRefMsg(requester, context), flags);
    }

    static std::vector<uint8_t> RefContexts(const RecordingReceiver* obj) {
        std::vector<uint8_t> contexts;
        for (const auto& r : obj->fReceived) {
            if (r.fClass == voRefMsgIDX)
                contexts.push_back(r.fContext);
        }
        return contexts;
    }

    static std::vector<int16_t> Bits(const crBitVector& bits) {
        std::vector<int16_t> list;
        bits.Enumerate(list);
        return list;
    }
};

TEST_F(voKeyReferences,
       ActiveRequestOnLoadedTargetIsDeliveredAtOnceAndItsReleaseDestroysTheTarget) {
    voKey keyA, keyB;
    RecordingReceiver* a = Loaded("A", &keyA);
    RecordingReceiver* b = Loaded("B", &keyB);
    const int live = RecordingReceiver::gLive;

    Request(keyA, keyB, voRefFlags::kActiveRef);
    ASSERT_EQ(a->fReceived.size(), 1u);
    EXPECT_EQ(a->fReceived[0].fContext, voRefMsg::kOnRequest) << "the requester's context stays";
    EXPECT_EQ(a->fReceived[0].fRef, b);
    EXPECT_FALSE(a->fReceived[0].fSender) << "the key clears the sender";
    EXPECT_EQ(keyB->GetActiveRefs(), 1);
    EXPECT_EQ(Bits(keyB->GetActiveBits()), std::vector<int16_t>{0});
    EXPECT_EQ(Bits(Imp(keyB)->GetNotifiedBits()), std::vector<int16_t>{0});
    EXPECT_EQ(Imp(keyA)->GetRefs(), std::vector<voKeyImp*>{Imp(keyB)});

    keyA->Release(keyB);
    EXPECT_EQ(RefContexts(a), (std::vector<uint8_t>{voRefMsg::kOnRequest, voRefMsg::kOnDestroy}));
    EXPECT_EQ(a->fReceived.back().fRef, b);
    EXPECT_EQ(RecordingReceiver::gLive, live - 1)
        << "the target answered its self-destruct message";
    EXPECT_EQ(keyB->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(keyB->GetActiveRefs(), 0);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 0);
    EXPECT_TRUE(Imp(keyA)->GetRefs().empty());
}

TEST_F(voKeyReferences, PassiveRequestIsRemovedOnReleaseAndNeverDestroys) {
    voKey keyA, keyB;
    RecordingReceiver* a = Loaded("A", &keyA);
    RecordingReceiver* b = Loaded("B", &keyB);

    Request(keyA, keyB, voRefFlags::kPassiveRef, 0);
    EXPECT_EQ(keyB->GetActiveRefs(), 0);
    EXPECT_TRUE(keyB->GetActiveBits().Empty());

    keyA->Release(keyB);
    EXPECT_EQ(RefContexts(a), (std::vector<uint8_t>{voRefMsg::kOnCreate, voRefMsg::kOnRemove}));
    EXPECT_EQ(a->fReceived.back().fRef, b);
    EXPECT_EQ(keyB->ObjectIsLoaded(), b);
    EXPECT_EQ(b->Count(voSelfDestructMsgIDX), 0u);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 0);
}

TEST_F(voKeyReferences, BitsFollowTheirRequestsWhenOneIsRemoved) {
    voKey keyA, keyB, keyC, keyD;
    RecordingReceiver* a = Loaded("A", &keyA);
    Loaded("B", &keyB);
    RecordingReceiver* c = Loaded("C", &keyC);
    RecordingReceiver* d = Loaded("D", &keyD);
    const int live = RecordingReceiver::gLive;

    Request(keyA, keyB, voRefFlags::kActiveRef);
    Request(keyC, keyB, voRefFlags::kPassiveRef);
    Request(keyD, keyB, voRefFlags::kActiveRef);
    EXPECT_EQ(Bits(keyB->GetActiveBits()), (std::vector<int16_t>{0, 2}));
    EXPECT_EQ(keyB->GetActiveRefs(), 2);

    keyC->Release(keyB); // the middle request goes; D's bit moves down
    EXPECT_EQ(RefContexts(c).back(), voRefMsg::kOnRemove);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 2);
    EXPECT_EQ(Bits(keyB->GetActiveBits()), (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(Bits(Imp(keyB)->GetNotifiedBits()), (std::vector<int16_t>{0, 1}));

    keyA->Release(keyB); // an active request, but another remains
    EXPECT_EQ(RefContexts(a).back(), voRefMsg::kOnRemove);
    EXPECT_EQ(keyB->GetActiveRefs(), 1);
    EXPECT_EQ(Bits(keyB->GetActiveBits()), std::vector<int16_t>{0});
    EXPECT_EQ(RecordingReceiver::gLive, live);

    keyD->Release(keyB); // the last active one
    EXPECT_EQ(RefContexts(d).back(), voRefMsg::kOnDestroy);
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
}

TEST_F(voKeyReferences, ReleaseHandlesTheFirstMatchingRequestOnly) {
    voKey keyA, keyB, keyC;
    RecordingReceiver* a = Loaded("A", &keyA);
    Loaded("B", &keyB);
    Loaded("C", &keyC);

    // Two requests of A for two of its slots.
    for (int32_t slot : {0, 1})
        fMgr->AddViaNotify(keyB, new voGenRefMsg(keyA, voRefMsg::kOnRequest, slot, 0),
                           voRefFlags::kPassiveRef);
    Request(keyC, keyB, voRefFlags::kPassiveRef);
    EXPECT_EQ(Imp(keyA)->GetRefs().size(), 2u);

    keyA->Release(keyB);
    EXPECT_EQ(Imp(keyA)->GetRefs().size(), 1u);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 2);
    keyA->Release(keyB);
    EXPECT_TRUE(Imp(keyA)->GetRefs().empty());
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 1);
    const size_t received = a->fReceived.size();

    // A releases what it no longer asked for: C's request is untouched.
    keyA->Release(keyB);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 1);
    EXPECT_EQ(a->fReceived.size(), received);
}

// A requester that asks again for a passive reference it already holds (a
// camera pushed onto the stack once more) is answered, but the target keeps
// one request: its lists do not grow and its end sends one notice.
TEST_F(voKeyReferences, ASamePassiveRequestIsHeldOnce) {
    voKey keyA, keyB, keyC;
    RecordingReceiver* a = Loaded("A", &keyA);
    Loaded("B", &keyB);
    Loaded("C", &keyC);
    auto ask = [&](const voKey& requester, int32_t which, int8_t type, voRefFlags::Type flags) {
        fMgr->AddViaNotify(keyB, new voGenRefMsg(requester, voRefMsg::kOnCreate, which, type),
                           flags);
    };
    for (int i = 0; i < 100; ++i)
        ask(keyA, 0, 3, voRefFlags::kPassiveRef);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 1);
    EXPECT_EQ(Imp(keyA)->GetRefs().size(), 1u);
    EXPECT_EQ(a->Count(voGenRefMsgIDX), 100u) << "every request is answered";

    // Requests that differ in slot, type, requester, kind or class are kept
    // apart; an active request counts every time.
    ask(keyA, 1, 3, voRefFlags::kPassiveRef);
    ask(keyA, 0, 4, voRefFlags::kPassiveRef);
    ask(keyC, 0, 3, voRefFlags::kPassiveRef);
    fMgr->AddViaNotify(keyB, new voNodeRefMsg(keyA, voRefMsg::kOnCreate, 0, 3),
                       voRefFlags::kPassiveRef);
    fMgr->AddViaNotify(keyB, new voIntRefMsg(keyA, voRefMsg::kOnCreate, 0, 3),
                       voRefFlags::kPassiveRef);
    fMgr->AddViaNotify(keyB, new voIntRefMsg(keyA, voRefMsg::kOnCreate, 0, 3),
                       voRefFlags::kPassiveRef);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 6);
    ask(keyA, 0, 3, voRefFlags::kActiveRef);
    ask(keyA, 0, 3, voRefFlags::kActiveRef);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 8);
    EXPECT_EQ(keyB->GetActiveRefs(), 2);

    // The one passive request goes with one release.
    a->fReceived.clear();
    keyA->Release(keyB);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 7);
    Imp(keyB)->UnRegister();
    EXPECT_EQ(a->Count(voGenRefMsgIDX) + a->Count(voNodeRefMsgIDX) + a->Count(voIntRefMsgIDX),
              1u + 6u)
        << "one notice for the release, one for each request left";
}

TEST_F(voKeyReferences, RequestOnUnloadedTargetIsDeliveredWhenTheObjectIsRead) {
    voKey keyA;
    RecordingReceiver* a = Loaded("A", &keyA);
    voKey keyB = fMgr->AddKey(ST::string("B"));
    fMgr->SetMaker(keyB, [] { return new RecordingReceiver; });

    // Passive: the target is not loaded for it.
    Request(keyA, keyB, voRefFlags::kPassiveRef);
    EXPECT_EQ(keyB->ObjectIsLoaded(), nullptr);
    EXPECT_TRUE(a->fReceived.empty());

    // Active: the manager loads the object, and NotifyCreated delivers both
    // requests with kOnCreate.
    Request(keyA, keyB, voRefFlags::kActiveRef);
    ASSERT_NE(keyB->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(RefContexts(a), (std::vector<uint8_t>{voRefMsg::kOnCreate, voRefMsg::kOnCreate}));
    EXPECT_EQ(a->fReceived[0].fRef, keyB->ObjectIsLoaded());
    EXPECT_EQ(Bits(Imp(keyB)->GetNotifiedBits()), (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(Bits(keyB->GetActiveBits()), std::vector<int16_t>{1});
}

TEST_F(voKeyReferences, RequestWaitsForItsRequesterToBeRead) {
    voKey keyB;
    RecordingReceiver* b = Loaded("B", &keyB);
    voKey keyA = fMgr->AddKey(ST::string("A"));
    fMgr->SetMaker(keyA, [] { return new RecordingReceiver; });

    // Sent straight to loaded receivers: there are none yet.
    EXPECT_TRUE(
        fMgr->SendRef(keyB, new voRefMsg(keyA, voRefMsg::kOnCreate), voRefFlags::kPassiveRef));
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 1);

    ASSERT_TRUE(fMgr->Load(keyA));
    auto* a = static_cast<RecordingReceiver*>(keyA->ObjectIsLoaded());
    ASSERT_EQ(RefContexts(a), std::vector<uint8_t>{voRefMsg::kOnCreate});
    EXPECT_EQ(a->fReceived[0].fRef, b);
    EXPECT_EQ(Bits(Imp(keyB)->GetNotifiedBits()), std::vector<int16_t>{0});
}

TEST_F(voKeyReferences, RefAndUnRefObject) {
    voKey keyA;
    Loaded("A", &keyA);
    voKey keyB = fMgr->AddKey(ST::string("B"));

    // Passive on an unloaded key: nothing at all.
    EXPECT_EQ(keyB->RefObject(voRefFlags::kPassiveRef), nullptr);
    keyB->UnRefObject(voRefFlags::kPassiveRef);
    EXPECT_EQ(keyB->GetActiveRefs(), 0);
    EXPECT_EQ(fMgr->ReadCalls(), 0);

    // Active on a key whose object cannot be read: counted all the same.
    EXPECT_EQ(keyB->RefObject(voRefFlags::kActiveRef), nullptr);
    EXPECT_EQ(keyB->GetActiveRefs(), 1);
    EXPECT_EQ(fMgr->ReadCalls(), 1);

    // Once readable, the next reference loads it.
    fMgr->SetMaker(keyB, [] { return new RecordingReceiver; });
    crKeyedObject* b = keyB->RefObject(voRefFlags::kActiveRef);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(keyB->GetActiveRefs(), 2);
    const int live = RecordingReceiver::gLive;

    keyB->UnRefObject(voRefFlags::kActiveRef);
    EXPECT_EQ(RecordingReceiver::gLive, live);
    keyB->UnRefObject(voRefFlags::kActiveRef);
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
    EXPECT_EQ(keyB->ObjectIsLoaded(), nullptr);
}

TEST_F(voKeyReferences, UnRefObjectAtZeroStillRunsTheDestructionSequence) {
    voKey keyA, keyB;
    RecordingReceiver* a = Loaded("A", &keyA);
    RecordingReceiver* b = Loaded("B", &keyB);
    const int live = RecordingReceiver::gLive;
    Request(keyA, keyB, voRefFlags::kPassiveRef);
    ASSERT_EQ(keyB->GetActiveRefs(), 0);

    keyB->UnRefObject(voRefFlags::kActiveRef);
    EXPECT_EQ(RefContexts(a).back(), voRefMsg::kOnDestroy);
    EXPECT_EQ(a->fReceived.back().fRef, b);
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 0);
    EXPECT_TRUE(Imp(keyA)->GetRefs().empty());
}

TEST_F(voKeyReferences, DestroyedObjectGivesUpItsOwnReferences) {
    // B holds an active reference on C; when B goes, C goes too.
    voKey keyA, keyB, keyC;
    Loaded("A", &keyA);
    Loaded("B", &keyB);
    Loaded("C", &keyC);
    const int live = RecordingReceiver::gLive;
    Request(keyA, keyB, voRefFlags::kActiveRef);
    Request(keyB, keyC, voRefFlags::kActiveRef);

    keyA->Release(keyB);
    EXPECT_EQ(RecordingReceiver::gLive, live - 2);
    EXPECT_EQ(keyC->ObjectIsLoaded(), nullptr);
    EXPECT_TRUE(Imp(keyB)->GetRefs().empty());
}

// A room's node gives up a reference to each of many objects when it goes:
// oldest first, each target told and ended in turn, and no entry is left
// behind, also where the node held a second request on one target.
TEST_F(voKeyReferences, ObjectGoingGivesUpManyReferencesOldestFirst) {
    voKey keyA, keyNode;
    Loaded("A", &keyA);
    RecordingReceiver* node = Loaded("Node", &keyNode);
    std::vector<voKey> keys(40);
    std::vector<RecordingReceiver*> objects;
    for (size_t i = 0; i < keys.size(); ++i)
        objects.push_back(Loaded(("Object" + std::to_string(i)).c_str(), &keys[i]));
    Request(keyA, keyNode, voRefFlags::kActiveRef);
    for (const voKey& key : keys)
        Request(keyNode, key, voRefFlags::kActiveRef);
    Request(keyNode, keys[3], voRefFlags::kPassiveRef); // a second entry for one target
    const int live = RecordingReceiver::gLive;
    node->fReceived.clear();
    node->Ref(); // read after its key let it go

    keyA->Release(keyNode);
    std::vector<crKeyedObject*> ended;
    for (const auto& r : node->fReceived) {
        if (r.fClass == voRefMsgIDX && r.fContext == voRefMsg::kOnDestroy)
            ended.push_back(r.fRef);
    }
    // Each request is told, the passive one to the fourth object as well.
    std::vector<crKeyedObject*> expected(objects.begin(), objects.end());
    expected.insert(expected.begin() + 3, objects[3]);
    EXPECT_EQ(ended, expected);
    EXPECT_EQ(keyNode->ObjectIsLoaded(), nullptr);
    node->UnRef();
    EXPECT_EQ(RecordingReceiver::gLive, live - int(keys.size()) - 1);
    EXPECT_TRUE(Imp(keyNode)->GetRefs().empty());
    for (const voKey& key : keys) {
        EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
        EXPECT_EQ(key->GetNumNotifyCreated(), 0);
    }
}

TEST_F(voKeyReferences, DetachingAnObjectTellsRequestersAndDropsRequests) {
    voKey keyA, keyB;
    RecordingReceiver* a = Loaded("A", &keyA);
    RecordingReceiver* b = Loaded("B", &keyB);
    Request(keyA, keyB, voRefFlags::kActiveRef);
    b->Ref(); // keep it past the key's release

    Imp(keyB)->SetObjectPtr(nullptr);
    EXPECT_EQ(RefContexts(a).back(), voRefMsg::kOnDestroy);
    EXPECT_EQ(keyB->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(keyB->GetActiveRefs(), 0);
    EXPECT_EQ(keyB->GetNumNotifyCreated(), 0);
    EXPECT_TRUE(Imp(keyA)->GetRefs().empty());
    b->UnRef();
}

// A key unregistered while someone else holds its object keeps the object's
// references until the object goes: the object may read what they hold.
// The references go with the object, also when it left the key itself.
TEST_F(voKeyReferences, ObjectHeldPastItsKeyKeepsItsReferencesUntilItGoes) {
    for (const bool leavesItself : {false, true}) {
        SCOPED_TRACE(leavesItself ? "the object leaves its key" : "the key lets it go");
        voKey keyA, keyB;
        RecordingReceiver* a = Loaded("A", &keyA);
        RecordingReceiver* b = Loaded("B", &keyB);
        Request(keyA, keyB, voRefFlags::kActiveRef);
        const int live = RecordingReceiver::gLive;

        a->Ref();
        if (leavesItself)
            a->SetKey(voKey());
        else
            Imp(keyA)->UnRegister();
        EXPECT_EQ(keyA->ObjectIsLoaded(), nullptr);
        EXPECT_EQ(keyB->ObjectIsLoaded(), b) << "still referred to by A";
        EXPECT_EQ(keyB->GetActiveRefs(), 1);
        EXPECT_EQ(Imp(keyA)->GetKeptFor(), a);

        a->UnRef(); // A goes, and with it its reference to B
        EXPECT_EQ(RecordingReceiver::gLive, live - 2);
        EXPECT_EQ(keyB->ObjectIsLoaded(), nullptr);
        EXPECT_TRUE(Imp(keyA)->GetRefs().empty());
        EXPECT_FALSE(Imp(keyA)->GetKeptFor());
    }
}

// Requests dropped by their target (its object unloaded) leave no pointer to
// it in their requesters, which may keep theirs after it is deleted.
TEST_F(voKeyReferences, DroppedRequestsLeaveNoPointerInTheirRequesters) {
    voKey keyA;
    Loaded("A", &keyA);
    voKey clone = fMgr->CloneKey(fMgr->AddKey(ST::string("Avatar")));
    auto* obj = new RecordingReceiver; // the clone's key takes its reference
    obj->SetKey(clone);
    Request(keyA, clone, voRefFlags::kPassiveRef);
    ASSERT_EQ(Imp(keyA)->GetRefs(), std::vector<voKeyImp*>{Imp(clone)});

    Imp(clone)->UnRegister();
    EXPECT_EQ(clone->GetNumNotifyCreated(), 0);
    EXPECT_TRUE(Imp(keyA)->GetRefs().empty());
    clone = nullptr; // the clone record goes
    ASSERT_EQ(fMgr->NumLiveClones(), 0u);
    Imp(keyA)->IClearRefs(); // reaches no deleted record
}

// Destroy notices sent while a handler runs wait in the dispatcher's queue;
// the object they name must still be there when they arrive. Unloading
// (the key giving up its object) from inside a handler, with the requester
// looking at the object when its notice comes.
TEST_F(voKeyReferences, QueuedDestroyNoticeKeepsItsObjectUntilDelivered) {
    voKey keyA, keyB, keyC;
    RecordingReceiver* a = Loaded("A", &keyA);
    Loaded("B", &keyB);
    RecordingReceiver* c = Loaded("C", &keyC);
    Request(keyA, keyB, voRefFlags::kPassiveRef);
    const int live = RecordingReceiver::gLive;

    std::string seenName;
    a->fOnReceive = [&](voMessage* msg) {
        const voRefMsg* ref = voRefMsg::ConvertNoRef(msg);
        if (ref && ref->GetContext() == voRefMsg::kOnDestroy && ref->GetRef())
            seenName = ref->GetRef()->GetKeyName().c_str(); // a virtual call on the object
    };
    bool queued = false;
    c->fOnReceive = [&](voMessage*) {
        Imp(keyB)->UnRegister();
        queued = RefContexts(a).back() != voRefMsg::kOnDestroy;
    };
    auto* go = new test::TestMsg("go");
    go->AddReceiver(keyC);
    go->Send();

    EXPECT_TRUE(queued) << "the notice waited for the running handler";
    EXPECT_EQ(RefContexts(a).back(), voRefMsg::kOnDestroy);
    EXPECT_EQ(seenName, "B");
    EXPECT_EQ(RecordingReceiver::gLive, live - 1) << "the object went with its last notice";
    EXPECT_EQ(keyB->ObjectIsLoaded(), nullptr);
}

// A request made while the object's self-destruct message waits in the
// queue holds the object too: the self-destruct then detaches the object
// from its key (telling the new requester), and the object goes with the
// last notice that names it, once.
TEST_F(voKeyReferences, RequestMadeBeforeAQueuedSelfDestructArrives) {
    voKey keyA, keyB, keyC;
    RecordingReceiver* a = Loaded("A", &keyA);
    Loaded("B", &keyB);
    RecordingReceiver* c = Loaded("C", &keyC);
    Request(keyA, keyB, voRefFlags::kActiveRef);
    const int live = RecordingReceiver::gLive;

    bool once = false;
    c->fOnReceive = [&](voMessage*) {
        if (std::exchange(once, true))
            return;
        keyA->Release(keyB); // last active reference: notices and self-destruct queued
        Request(keyC, keyB, voRefFlags::kPassiveRef);
    };
    auto* go = new test::TestMsg("go");
    go->AddReceiver(keyC);
    go->Send();

    EXPECT_EQ(RefContexts(a).back(), voRefMsg::kOnDestroy);
    EXPECT_EQ(RefContexts(c).back(), voRefMsg::kOnDestroy) << "the late requester is told too";
    EXPECT_EQ(keyB->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
}

TEST_F(voKeyReferences, HandleCountsGoBeyondSixteenBits) {
    voKey keyA;
    Loaded("A", &keyA);
    const uint32_t base = keyA->GetRefCount(); // ours and the object's own
    const int before = fMgr->Unreffed(keyA.GetKeyData());
    {
        std::vector<voKey> handles(70000, keyA);
        EXPECT_EQ(keyA->GetRefCount(), base + 70000);
        EXPECT_EQ(fMgr->Unreffed(keyA.GetKeyData()), before) << "the count never wrapped to 0";
    }
    EXPECT_EQ(keyA->GetRefCount(), base);
}

class voKeyClones : public TestResMgrFixture {};

TEST_F(voKeyClones, AreFoundByTheirCloneIdsAndDeletedWithTheirLastHandle) {
    voKey owner = fMgr->AddKey(ST::string("Avatar"));
    voKey clone = fMgr->CloneKey(owner);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetUoid().GetCloneID(), 1);
    EXPECT_EQ(clone->GetUoid().GetClonePlayerID(), 7u);
    EXPECT_EQ(Imp(clone)->GetCloneOwner(), owner);
    EXPECT_EQ(Imp(owner)->GetNumClones(), 1u);

    EXPECT_EQ(Imp(owner)->GetClone(7, 1), clone);
    EXPECT_FALSE(Imp(owner)->GetClone(7, 2));
    EXPECT_FALSE(Imp(owner)->GetClone(8, 1));
    EXPECT_EQ(fMgr->FindKey(clone->GetUoid()), clone);
    EXPECT_EQ(fMgr->FindKey(owner->GetUoid()), owner);
    EXPECT_FALSE(fMgr->CloneKey(voKey()));

    clone = nullptr;
    EXPECT_EQ(fMgr->NumLiveClones(), 0u);
    EXPECT_EQ(Imp(owner)->GetNumClones(), 0u);
    EXPECT_FALSE(Imp(owner)->GetClone(7, 1));
}

TEST_F(voKeyClones, OwnerRecordDeletedFirstLeavesTheCloneSafe) {
    voUoid uoid(voLocation(40), crKeyedObjectIDX, ST::string("Owner"));
    auto owner = std::make_unique<voKeyImp>(uoid);
    voKey clone = fMgr->CloneKey(voKey(owner.get()));
    auto* obj = new RecordingReceiver; // the clone's key takes its reference
    obj->SetKey(clone);
    const int live = RecordingReceiver::gLive;

    owner.reset(); // the clone loses its object and its owner
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
    EXPECT_FALSE(Imp(clone)->GetCloneOwner());
    clone = nullptr; // the clone record goes; it must not reach the old owner
    EXPECT_EQ(fMgr->NumLiveClones(), 0u);
}

TEST_F(voKeyClones, OwnerRecordDeletedFirstWhileOnlyTheObjectHoldsTheClone) {
    // Unregistering the clone releases its last handle, which deletes the
    // clone record: the owner's destructor must be done with it by then.
    voUoid uoid(voLocation(40), crKeyedObjectIDX, ST::string("Owner"));
    auto owner = std::make_unique<voKeyImp>(uoid);
    {
        const voKey clone = fMgr->CloneKey(voKey(owner.get()));
        auto* obj = new RecordingReceiver; // the clone's key takes its reference
        obj->SetKey(clone);
    }
    ASSERT_EQ(fMgr->NumLiveClones(), 1u);
    const int live = RecordingReceiver::gLive;

    owner.reset();
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
    EXPECT_EQ(fMgr->NumLiveClones(), 0u);
}

TEST_F(voKeyClones, DeletedRecordLeavesNoPointerInItsRequesters) {
    // A clone record goes with its last handle while requests aimed at it
    // are still kept; its requesters must not keep pointing at it.
    for (voRefFlags::Type flags : {voRefFlags::kPassiveRef, voRefFlags::kActiveRef}) {
        SCOPED_TRACE(flags == voRefFlags::kActiveRef ? "active" : "passive");
        voKey requester = fMgr->AddKey(ST::string("Requester"));
        voKey other = fMgr->AddKey(ST::string("Other"));
        voKey clone = fMgr->CloneKey(fMgr->AddKey(ST::string("Avatar")));
        fMgr->AddViaNotify(clone, new voRefMsg(requester, voRefMsg::kOnRequest), flags);
        fMgr->AddViaNotify(other, new voRefMsg(requester, voRefMsg::kOnRequest), flags);
        ASSERT_EQ(Imp(requester)->GetRefs(), (std::vector<voKeyImp*>{Imp(clone), Imp(other)}));

        clone = nullptr;
        ASSERT_EQ(fMgr->NumLiveClones(), 0u);
        EXPECT_EQ(Imp(requester)->GetRefs(), std::vector<voKeyImp*>{Imp(other)});
        // Releasing everything the requester holds reaches only live records.
        Imp(requester)->IClearRefs();
        EXPECT_TRUE(Imp(requester)->GetRefs().empty());
        EXPECT_EQ(other->GetNumNotifyCreated(), 0);
    }
}

} // namespace
