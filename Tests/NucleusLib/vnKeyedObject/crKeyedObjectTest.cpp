#include "support/TestResMgr.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "vnMessage/voTimeMsg.h"

#include <gtest/gtest.h>

namespace {

using test::Imp;
using test::RecordingReceiver;
using test::TestResMgrFixture;

class crKeyedObjectTest : public TestResMgrFixture {};

TEST_F(crKeyedObjectTest, RegisterAsMakesOrReusesTheFixedKey) {
    auto* first = new RecordingReceiver; // its reference goes to the key
    const voKey key = first->RegisterAs(kClient_KEY);
    ASSERT_TRUE(key);
    EXPECT_EQ(first->GetKey(), key);
    EXPECT_EQ(key->ObjectIsLoaded(), first);
    EXPECT_EQ(key->GetUoid(), voUoid(kClient_KEY));
    EXPECT_EQ(key->GetUoid().GetObjectID(), 0u);
    EXPECT_EQ(first->GetKeyName(), "kClient_KEY");

    // Registering again under the same key changes nothing.
    const int live = RecordingReceiver::gLive;
    EXPECT_EQ(first->RegisterAs(kClient_KEY), key);
    EXPECT_EQ(RecordingReceiver::gLive, live);
    EXPECT_EQ(key->ObjectIsLoaded(), first);

    // A second object takes the key over; the first keeps its handle.
    auto* second = new RecordingReceiver;
    EXPECT_EQ(second->RegisterAs(kClient_KEY), key);
    EXPECT_EQ(key->ObjectIsLoaded(), second);
    EXPECT_EQ(first->GetKey(), key);
    EXPECT_EQ(RecordingReceiver::gLive, live + 1);

    second->UnRegisterAs(kClient_KEY); // the key lets go of the second
    EXPECT_EQ(RecordingReceiver::gLive, live);
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
    first->UnRef(); // nobody else holds the first any more
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
}

TEST_F(crKeyedObjectTest, DestroyedWhileItsKeyPointsAtItIsDeletedOnce) {
    voKey key;
    RecordingReceiver* obj = fMgr->AddLoaded(ST::string("A"), &key);
    const int live = RecordingReceiver::gLive;
    obj->UnRef(); // as if the key's holder let it go
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);

    // The same with an extra holder that is the last to let go.
    obj = fMgr->AddLoaded(ST::string("B"), &key);
    obj->Ref();
    Imp(key)->UnRegister(); // the key's reference goes first
    EXPECT_EQ(RecordingReceiver::gLive, live);
    obj->UnRef();
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
}

TEST_F(crKeyedObjectTest, AnOldObjectGoingLeavesItsKeysNewerObjectAlone) {
    // A holder keeps the object its key let go of; the key takes a newer
    // object (the page is read again) before the old one goes.
    const int live = RecordingReceiver::gLive;
    voKey key;
    RecordingReceiver* old = fMgr->AddLoaded(ST::string("A"), &key);
    old->Ref();
    Imp(key)->UnRegister();
    auto* newer = new RecordingReceiver;
    newer->SetKey(key);
    fMgr->GetDispatch()->RegisterForExactType(voTimeMsgIDX, key);
    ASSERT_EQ(RecordingReceiver::gLive, live + 2);

    old->UnRef();
    EXPECT_EQ(RecordingReceiver::gLive, live + 1);
    EXPECT_EQ(key->ObjectIsLoaded(), newer);
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voTimeMsgIDX), 1u);

    Imp(key)->UnRegister(); // the key's reference was the newer one's last
    EXPECT_EQ(RecordingReceiver::gLive, live);
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voTimeMsgIDX), 0u);
}

TEST_F(crKeyedObjectTest, SelfDestructMessageReleasesTheObject) {
    voKey key;
    RecordingReceiver* obj = fMgr->AddLoaded(ST::string("A"), &key);
    const int live = RecordingReceiver::gLive;
    (new voSelfDestructMsg(key))->Send();
    EXPECT_EQ(RecordingReceiver::gLive, live - 1);
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
    (void)obj;
}

TEST_F(crKeyedObjectTest, OnlyTheSelfDestructMessageIsHandled) {
    auto* obj = new crKeyedObject;
    obj->Ref();
    voTimeMsg* time = new voTimeMsg;
    EXPECT_FALSE(obj->MsgReceive(time));
    time->UnRef();
    voSelfDestructMsg* die = new voSelfDestructMsg(voKey());
    EXPECT_TRUE(obj->MsgReceive(die)); // drops one of the two references
    die->UnRef();
    EXPECT_EQ(obj->RefCnt(), 1);
    obj->UnRef();
}

TEST_F(crKeyedObjectTest, RecordIsTheKeyReference) {
    voKey key = fMgr->AddKey(ST::string("Ab"));
    auto* writer = new RecordingReceiver;
    writer->SetKey(key);
    crRAMStream stream;
    writer->Write(&stream, fMgr);
    EXPECT_EQ(stream.GetEOF(), 18u);
    EXPECT_EQ(stream.GetData()[0], 1);
    writer->SetKey(voKey()); // the key held writer's only reference: writer is gone

    auto* reader = new RecordingReceiver;
    stream.Rewind();
    reader->Read(&stream, fMgr);
    EXPECT_EQ(reader->GetKey(), key);
    EXPECT_EQ(key->ObjectIsLoaded(), reader); // the key holds the reader now

    auto* keyless = new RecordingReceiver;
    crRAMStream empty;
    keyless->Write(&empty, fMgr);
    ASSERT_EQ(empty.GetEOF(), 1u);
    EXPECT_EQ(empty.GetData()[0], 0);
    EXPECT_EQ(keyless->GetKeyName(), "(unknown)");
    keyless->UnRef();
}

TEST_F(crKeyedObjectTest, ReadingItsOwnKeyAgainKeepsTheKeysReference) {
    // A record read again into the object it made names the same key: the
    // key lets go and takes the object back, holding one reference as
    // before, however often that happens.
    const int live = RecordingReceiver::gLive;
    voKey key;
    RecordingReceiver* obj = fMgr->AddLoaded(ST::string("A"), &key);
    obj->Ref(); // another holder
    crRAMStream stream;
    obj->Write(&stream, fMgr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        stream.Rewind();
        obj->Read(&stream, fMgr);
        ASSERT_EQ(RecordingReceiver::gLive, live + 1);
        EXPECT_EQ(obj->RefCnt(), 2);
        EXPECT_EQ(key->ObjectIsLoaded(), obj);
    }
    Imp(key)->UnRegister(); // the key's reference
    ASSERT_EQ(RecordingReceiver::gLive, live + 1);
    EXPECT_EQ(obj->RefCnt(), 1);
    obj->UnRef(); // the holder's, the last
    EXPECT_EQ(RecordingReceiver::gLive, live);
}

TEST_F(crKeyedObjectTest, ChangingKeysWhenTheOldKeyHeldTheLastReference) {
    // Detaching from the old key releases the key's reference; the object is
    // deleted once, after SetKey has finished with it.
    const int live = RecordingReceiver::gLive;
    voKey a, b = fMgr->AddKey(ST::string("B"));
    RecordingReceiver* obj = fMgr->AddLoaded(ST::string("A"), &a);
    obj->SetKey(b);
    EXPECT_EQ(RecordingReceiver::gLive, live);
    EXPECT_EQ(a->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(b->ObjectIsLoaded(), nullptr);

    // With another holder the object survives the move to the new key.
    obj = fMgr->AddLoaded(ST::string("C"), &a);
    obj->Ref();
    obj->SetKey(b);
    EXPECT_EQ(RecordingReceiver::gLive, live + 1);
    EXPECT_EQ(b->ObjectIsLoaded(), obj);
    EXPECT_EQ(obj->GetKey(), b);
    Imp(b)->UnRegister(); // b lets go of it: the holder's reference is the last
    EXPECT_EQ(RecordingReceiver::gLive, live);
}

TEST_F(crKeyedObjectTest, DestructionDropsTypeRegistrations) {
    voKey key;
    RecordingReceiver* obj = fMgr->AddLoaded(ST::string("A"), &key);
    fMgr->GetDispatch()->RegisterForExactType(voTimeMsgIDX, key);
    fMgr->GetDispatch()->RegisterForExactType(voEvalMsgIDX, key);
    ASSERT_EQ(fMgr->GetDispatch()->GetNumRegistered(voTimeMsgIDX), 1u);

    obj->UnRef();
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voTimeMsgIDX), 0u);
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voEvalMsgIDX), 0u);
}

TEST_F(crKeyedObjectTest, LeavingItsKeyDropsTypeRegistrations) {
    // Registrations live under the key; once the object has left it, its
    // own destruction can no longer find them.
    struct Case {
        const char* fName;
        bool fToOtherKey; // else detached with a null key
        bool fHeld;       // another holder keeps the object past the detach
    };
    const Case cases[] = {
        {"detached, key held the last reference", false, false},
        {"detached, object kept by another holder", false, true},
        {"moved to another key", true, true},
    };
    voDispatch* dispatch = fMgr->GetDispatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const int live = RecordingReceiver::gLive;
        voKey key, bystander, other = fMgr->AddKey(ST::string("Other"));
        RecordingReceiver* obj = fMgr->AddLoaded(ST::string("A"), &key);
        fMgr->AddLoaded(ST::string("Bystander"), &bystander);
        dispatch->RegisterForExactType(voTimeMsgIDX, key);
        dispatch->RegisterForExactType(voEvalMsgIDX, key);
        dispatch->RegisterForExactType(voTimeMsgIDX, bystander);
        if (c.fHeld)
            obj->Ref();

        obj->SetKey(c.fToOtherKey ? other : voKey());
        EXPECT_EQ(dispatch->GetNumRegistered(voTimeMsgIDX), 1u) << "only the bystander's stays";
        EXPECT_EQ(dispatch->GetNumRegistered(voEvalMsgIDX), 0u);
        EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
        EXPECT_EQ(RecordingReceiver::gLive, live + (c.fHeld ? 2 : 1));

        if (c.fHeld)
            obj->UnRef();
        Imp(bystander)->UnRegister(); // its destruction drops its registration
        EXPECT_EQ(RecordingReceiver::gLive, live);
    }
}

TEST_F(crKeyedObjectTest, AnswersToItsOwnIndexAndItsBases) {
    voCreatable* obj = voFactory::Create(crKeyedObjectIDX);
    ASSERT_NE(obj, nullptr);
    EXPECT_NE(obj->GetInterface(crKeyedObjectIDX), nullptr);
    EXPECT_NE(obj->GetInterface(voReceiverIDX), nullptr);
    EXPECT_EQ(obj->GetInterface(voMsgForwarderIDX), nullptr);
    EXPECT_EQ(voFactory::Create(voReceiverIDX), nullptr) << "abstract";
    EXPECT_TRUE(voFactory::DerivesFrom(voReceiverIDX, voMsgForwarderIDX));
    obj->UnRef();
}

} // namespace
