/*
 * Checks reference messages within a resource manager fixture: what the constructors set, the
 * exact bytes of each record, and how a read copes with a key whose object is gone or with a base
 * record it refuses. Fill gives a message one receiver, a fixed stamp, a context and the target.
 * The record of a plain message filled this way serves as the common prefix for the subclass
 * records, so each case lists just its own trailing bytes. Heap messages are counted and are given
 * up with UnRef.
 */
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"

#include "CoreLib/crStream.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "vnTimer/crTimer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using test::RecordingReceiver;
using test::TestResMgrFixture;

Bytes Written(voMessage* msg, crResMgr* mgr) {
    crRAMStream stream;
    msg->Write(&stream, mgr);
    return test::StreamBytes(stream);
}

class voRefMsgTest : public TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fTarget = fMgr->AddLoaded(ST::string("Target"), &fTargetKey);
        fMgr->AddLoaded(ST::string("Requester"), &fRequesterKey);
    }
    void TearDown() override {
        fTargetKey = nullptr;
        fRequesterKey = nullptr;
        TestResMgrFixture::TearDown();
    }

    // Fills the fields every reference message shares.
    void Fill(voRefMsg* msg) {
        msg->AddReceiver(fRequesterKey);
        // A fixed stamp keeps records built at different moments comparable byte by byte.
        msg->SetTimeStamp(2.5);
        msg->SetContext(voRefMsg::kOnReplace);
        msg->SetRef(fTarget);
    }

    RecordingReceiver* fTarget = nullptr;
    voKey fTargetKey, fRequesterKey;
};

TEST_F(voRefMsgTest, ConstructorsAndDefaults) {
    voRefMsg plain;
    EXPECT_EQ(plain.GetContext(), 0);
    EXPECT_EQ(plain.GetRef(), nullptr);
    EXPECT_EQ(plain.GetOldRef(), nullptr);
    EXPECT_EQ(plain.GetAllBCastFlags(), voMessage::kLocalPropagate);
    EXPECT_EQ(plain.GetTimeStamp(), 0.0);

    voRefMsg forRequester(fRequesterKey, 0);
    EXPECT_EQ(forRequester.GetContext(), voRefMsg::kOnCreate) << "context 0 means created";
    // The comparison is exact, so it relies on the clock not advancing between the constructor and
    // this line.
    EXPECT_EQ(forRequester.GetTimeStamp(), crTimer::GetSysSeconds());
    ASSERT_EQ(forRequester.GetNumReceivers(), 1u);
    EXPECT_EQ(forRequester.GetReceiver(0), fRequesterKey);
    EXPECT_FALSE(forRequester.GetSender());
    EXPECT_EQ(voRefMsg(fRequesterKey, voRefMsg::kOnRemove).GetContext(), voRefMsg::kOnRemove);

    EXPECT_EQ(voGenRefMsg().GetType(), -1);
    EXPECT_EQ(voGenRefMsg().GetWhich(), -1);
    EXPECT_EQ(voIntRefMsg().GetIdx(), -1);
    EXPECT_EQ(voIntRefMsg().GetWhich(), -1);
    EXPECT_EQ(voObjRefMsg().GetWhich(), -1);
    // The arguments run which, type, index, while the record stores the type first.
    voIntRefMsg intRef(fRequesterKey, 0, 300, voIntRefMsg::kPhysical, 2);
    EXPECT_EQ(intRef.GetContext(), voRefMsg::kOnCreate);
    EXPECT_EQ(intRef.GetType(), voIntRefMsg::kPhysical);
    EXPECT_EQ(intRef.GetWhich(), 300);
    EXPECT_EQ(intRef.GetIdx(), 2);
}

TEST_F(voRefMsgTest, RecordsOfEachClass) {
    // The shared part: base record, u8 context, key of fRef, key of fOldRef.
    auto base = std::make_unique<voRefMsg>();
    Fill(base.get());
    Bytes shared = Written(base.get(), fMgr);
    {
        crRAMStream expect;
        // The base part comes from the message's own writer, so what is pinned here is the order
        // of the fields after it.
        base->IMsgWrite(&expect, fMgr);
        expect.WriteByte(voRefMsg::kOnReplace);
        fMgr->WriteKey(&expect, fTargetKey);
        // No old reference was set, and an empty key takes a single zero byte.
        expect.WriteByte(0);
        EXPECT_EQ(shared, test::StreamBytes(expect));
    }
    // release comes first because dropping the last count ends the object; a unique_ptr still
    // holding it would delete it again.
    base.release()->UnRef();

    struct Case {
        const char* what;
        std::function<voRefMsg*()> make;
        Bytes tail;
    };
    // Multi-byte values are little-endian: 300 is 0x012C and appears as 2C 01, between type 5 and
    // index 2. The empty key passed to each constructor must add no receiver, or the count in the
    // base record would differ from the shared one.
    const Case cases[] = {
        {"voGenRefMsg",
         [&] { return new voGenRefMsg(voKey(), 0, 0x01020304, 3); },
         {0x03, 0x04, 0x03, 0x02, 0x01}},
        {"voIntRefMsg",
         [&] { return new voIntRefMsg(voKey(), 0, 300, 5, 2); },
         {0x05, 0x2C, 0x01, 0x02}},
        {"voObjRefMsg",
         [&] { return new voObjRefMsg(voKey(), 0, 7, voObjRefMsg::kInterface); },
         {0x04, 0x07}},
        {"voNodeRefMsg",
         [&] { return new voNodeRefMsg(voKey(), 0, 0x01020304, 3); },
         {0x03, 0x04, 0x03, 0x02, 0x01}},
        {"voGenRefMsg negative",
         [&] { return new voGenRefMsg(voKey(), 0, -1, -1); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        voRefMsg* msg = c.make();
        // Replaces the kOnCreate context that the constructor derives from 0, so that the prefix
        // matches.
        Fill(msg);
        Bytes expect = shared;
        expect.insert(expect.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(Written(msg, fMgr), expect);

        // Back through the factory, as a nested creatable.
        crRAMStream stream;
        fMgr->WriteCreatable(&stream, msg);
        stream.Rewind();
        voCreatable* read = fMgr->ReadCreatable(&stream);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ClassIndex(), msg->ClassIndex());
        EXPECT_TRUE(stream.AtEnd());
        EXPECT_EQ(Written(static_cast<voMessage*>(read), fMgr), expect);
        EXPECT_EQ(voRefMsg::ConvertNoRef(read)->GetRef(), fTarget);
        read->UnRef();
        msg->UnRef();
    }
}

TEST_F(voRefMsgTest, KeyOfAnUnloadedObjectReadsAsNoObject) {
    auto* msg = new voObjRefMsg(fRequesterKey, voRefMsg::kOnCreate, 1, voObjRefMsg::kModifier);
    msg->SetRef(fTarget);
    msg->SetOldRef(fTarget);
    crRAMStream stream;
    msg->Write(&stream, fMgr);
    msg->UnRef();

    // The target leaves its key: the key is still found, its object is not.
    fTarget->Ref();
    // The reference taken just before keeps the target alive while its key no longer points at it,
    // until the UnRef at the end.
    static_cast<voKeyImp*>(fTargetKey.GetKeyData())->SetObjectPtr(nullptr);
    stream.Rewind();
    auto* read = new voObjRefMsg;
    read->Read(&stream, fMgr);
    EXPECT_TRUE(stream.AtEnd()) << "both key references were read";
    EXPECT_EQ(read->GetRef(), nullptr);
    EXPECT_EQ(read->GetOldRef(), nullptr);
    EXPECT_EQ(read->GetWhich(), 1);
    EXPECT_EQ(read->GetType(), voObjRefMsg::kModifier);
    read->UnRef();
    fTarget->UnRef();
}

TEST_F(voRefMsgTest, RefusedBaseRecordStopsTheRead) {
    crRAMStream stream;
    stream.WriteByte(0);          // no sender
    stream.WriteLE32(0x40000000); // receivers claimed
    stream.WriteByte(voRefMsg::kOnDestroy);
    stream.WriteByte(0x05);
    stream.Rewind();

    auto* msg = new voIntRefMsg;
    msg->Read(&stream, fMgr);
    // 0x40000000 receivers cannot fit in the two bytes that follow, so the read stops there and
    // the later fields keep their defaults. Had it gone on, the context would be kOnDestroy.
    EXPECT_EQ(msg->GetContext(), 0);
    EXPECT_EQ(msg->GetType(), -1);
    EXPECT_EQ(msg->GetNumReceivers(), 0u);
    msg->UnRef();
}

} // namespace
