#include "support/TestResMgr.h"

#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using test::Imp;
using test::TestResMgrFixture;

class voKeyHandles : public TestResMgrFixture {};

TEST_F(voKeyHandles, CountTheirRecordAndReportFirstAndLast) {
    voKeyImp* rec = Imp(fMgr->AddKey(ST::string("A")));
    // AddKey's temporary handle came and went.
    EXPECT_EQ(rec->GetRefCount(), 0);
    EXPECT_EQ(fMgr->Reffed(rec), 1);
    EXPECT_EQ(fMgr->Unreffed(rec), 1);

    {
        voKey a(rec);
        EXPECT_EQ(rec->GetRefCount(), 1);
        EXPECT_EQ(fMgr->Reffed(rec), 2);
        voKey b = a;
        voKey c(b);
        EXPECT_EQ(rec->GetRefCount(), 3);
        EXPECT_EQ(fMgr->Reffed(rec), 2) << "only the first handle is reported";

        voKey moved(std::move(c));
        EXPECT_EQ(rec->GetRefCount(), 3);
        EXPECT_FALSE(c);

        b = nullptr;
        EXPECT_EQ(rec->GetRefCount(), 2);
        EXPECT_EQ(fMgr->Unreffed(rec), 1);
    }
    EXPECT_EQ(rec->GetRefCount(), 0);
    EXPECT_EQ(fMgr->Unreffed(rec), 2);
}

TEST_F(voKeyHandles, AssignmentsThatKeepTheRecordChangeNoCount) {
    voKey a = fMgr->AddKey(ST::string("A"));
    voKey b = fMgr->AddKey(ST::string("B"));
    voKeyData* ra = a.GetKeyData();
    voKeyData* rb = b.GetKeyData();
    voKey a2 = a;
    const int reffedA = fMgr->Reffed(ra);
    const int unreffedA = fMgr->Unreffed(ra);

    struct Case {
        const char* what;
        std::function<void()> assign;
        uint16_t countA;
        uint16_t countB;
    };
    const Case cases[] = {
        {"self", [&] { a = *&a; }, 2, 1},
        {"other handle, same record", [&] { a = a2; }, 2, 1},
        {"move from a handle of the same record",
         [&] {
             voKey extra = a;
             a = std::move(extra);
         },
         2, 1},
        {"self move", [&] { a = std::move(*&a); }, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.assign();
        EXPECT_EQ(ra->GetRefCount(), c.countA);
        EXPECT_EQ(rb->GetRefCount(), c.countB);
        EXPECT_EQ(a.GetKeyData(), ra);
    }
    EXPECT_EQ(fMgr->Reffed(ra), reffedA);
    EXPECT_EQ(fMgr->Unreffed(ra), unreffedA);

    // A different record: the old one is released, the new one counted.
    a2 = b;
    EXPECT_EQ(ra->GetRefCount(), 1);
    EXPECT_EQ(rb->GetRefCount(), 2);
    a = std::move(a2);
    EXPECT_EQ(ra->GetRefCount(), 0);
    EXPECT_EQ(rb->GetRefCount(), 2);
    EXPECT_EQ(fMgr->Unreffed(ra), unreffedA + 1);
}

TEST_F(voKeyHandles, NullKeysTouchNothing) {
    voKey null;
    voKey copy = null;
    voKey fromNull(nullptr);
    copy = fromNull;
    EXPECT_FALSE(copy);
    EXPECT_TRUE(copy == nullptr);
    EXPECT_TRUE(copy == null);
}

TEST_F(voKeyHandles, CompareByRecordNeverByUniqueId) {
    // Two records with equal unique ids are still two keys.
    voKey a = fMgr->AddKey(ST::string("Same"));
    voUoid same = a->GetUoid();
    voKey b = fMgr->NewKey(same, nullptr);
    ASSERT_EQ(a->GetUoid(), b->GetUoid());
    EXPECT_NE(a, b);
    EXPECT_EQ(a, voKey(a.GetKeyData()));
    EXPECT_TRUE(a == a.GetKeyData());
    EXPECT_EQ(a < b, a.GetKeyData() < b.GetKeyData());
    EXPECT_EQ(a >= b, !(a < b));
    EXPECT_TRUE(a <= a);
}

TEST_F(voKeyHandles, KeyReferenceRecord) {
    voKey key = fMgr->AddKey(ST::string("Ab"));
    crRAMStream stream;
    fMgr->WriteKey(&stream, voKey());
    fMgr->WriteKey(&stream, key);
    ASSERT_EQ(stream.GetEOF(), 1u + 18u);
    EXPECT_EQ(stream.GetData()[0], 0);
    EXPECT_EQ(stream.GetData()[1], 1);

    // Any non-zero presence byte reads as set.
    const_cast<uint8_t*>(stream.GetData())[1] = 0x7F;
    stream.Rewind();
    EXPECT_FALSE(fMgr->ReadKey(&stream));
    EXPECT_EQ(fMgr->ReadKey(&stream), key);
}

} // namespace
