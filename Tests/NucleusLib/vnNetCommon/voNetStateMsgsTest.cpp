// The player, network and state messages of vnMessage. They are tested here
// because the shared-state and net-group messages need this directory's
// library.
#include "NetTestSupport.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"

#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/vnMessageNetCreatable.h"

#include <gtest/gtest.h>

#include <vector>

using nettest::ReadView;
using test::RefusalLines;
using test::StreamBytes;
using test::TestResMgrScope;
using Bytes_t = std::vector<uint8_t>;
using M = voMessage;

namespace {

// Gives the message tests a resource manager and the bytes that come before a message's own
// fields. Expected records are built as BaseRecord() plus the field bytes, so a test spells out
// only what its message class adds.
class StateMsgTest : public testing::Test {
protected:
    // The bytes of a default message's base record (no sender, no
    // receivers, time stamp 0, kLocalPropagate).
    Bytes_t BaseRecord() {
        // voSatisfiedMsg serves as the plain message here: the tests treat its whole record as the
        // base part shared by the other classes.
        voSatisfiedMsg plain;
        crRAMStream stream;
        plain.Write(&stream, &*fMgr);
        return StreamBytes(stream);
    }

    // Takes the first vector by value, so the caller's bytes stay unchanged while the copy grows.
    static Bytes_t Concat(Bytes_t a, const Bytes_t& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // A new object of the class from the factory (one reference, owned here).
    template <class T>
    crRef<T> FromFactory() {
        // Create hands back one reference and crStealRef adopts it without adding another. With an
        // added reference the count would not reach zero when the crRef goes away, and the object
        // would leak.
        voCreatable* made = voFactory::Create(T::Index());
        return crRef<T>(T::ConvertNoRef(made), crStealRef);
    }

    TestResMgrScope fMgr;
};

} // namespace

TEST_F(StateMsgTest, NewObjectsFromTheFactory) {
    struct Row {
        uint16_t index;
        const char* name;
        uint32_t flags;
    };
    // Class indices and default flags are written out as numbers and names, so a renumbered class
    // or a changed default shows up here. Two rows carry a flag besides kLocalPropagate.
    const Row rows[] = {
        {0x02E7, "voPlayerPageMsg", M::kLocalPropagate},
        {0x0365, "voRemoteAvatarInfoMsg", M::kLocalPropagate | M::kBCastByExactType},
        {0x026F, "voServerReplyMsg", M::kLocalPropagate},
        {0x027F, "voSharedStateMsg", M::kLocalPropagate},
        {0x029B, "voSatisfiedMsg", M::kLocalPropagate},
        {0x0464, "voSetNetGroupIDMsg", M::kLocalPropagate},
        {0x02CC, "voSDLModifierMsg", M::kLocalPropagate | M::kPropagateToModifiers},
        {0x0349, "voSDLNotificationMsg", M::kLocalPropagate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        crRef<voMessage> msg(voMessage::ConvertNoRef(voFactory::Create(row.index)), crStealRef);
        // Stops at a class the factory cannot make, since the lines below dereference the message.
        ASSERT_TRUE(msg);
        EXPECT_STREQ(msg->ClassName(), row.name);
        EXPECT_EQ(msg->GetAllBCastFlags(), row.flags);
        EXPECT_EQ(msg->GetTimeStamp(), 0.0);
        EXPECT_FALSE(msg->GetSender());
        EXPECT_EQ(msg->GetNumReceivers(), 0u);
    }
}

TEST_F(StateMsgTest, PlayerPageWritesLastOutBeforeUnload) {
    voPlayerPageMsg page;
    EXPECT_EQ(page.fClientID, -1);
    // The three flags are 1, 0 and 1 in record order, with fLastOut and fUnload set to opposite
    // values so that swapping those two bytes would fail the comparison.
    page.fLocallyOriginated = true;
    page.fUnload = true;
    page.fLastOut = false;
    page.fClientID = 0x01020304;
    crRAMStream stream;
    page.Write(&stream, &*fMgr);
    // An unset player key takes a single zero byte. Then come the three flag bytes and the client
    // ID 0x01020304, low byte first.
    EXPECT_EQ(StreamBytes(stream), Concat(BaseRecord(), {0x00, 1, 0, 1, 0x04, 0x03, 0x02, 0x01}));

    // With a key, read back.
    voKey avatar = fMgr->MakeKey("avatar");
    page.fPlayer = avatar;
    page.fUnload = false;
    page.fLastOut = true;
    crRAMStream keyed;
    page.Write(&keyed, &*fMgr);
    // The fresh message starts from its defaults, so the values checked below must have come out
    // of the record.
    auto back = FromFactory<voPlayerPageMsg>();
    ReadView view(StreamBytes(keyed));
    back->Read(view.Get(), &*fMgr);
    EXPECT_EQ(back->fPlayer, avatar);
    EXPECT_TRUE(back->fLocallyOriginated);
    EXPECT_FALSE(back->fUnload);
    EXPECT_TRUE(back->fLastOut);
    EXPECT_EQ(back->fClientID, 0x01020304);
}

TEST_F(StateMsgTest, RemoteAvatarInfoCarriesTheKey) {
    voKey avatar = fMgr->MakeKey("remote");
    voRemoteAvatarInfoMsg info;
    info.SetAvatarKey(avatar);
    crRAMStream stream;
    info.Write(&stream, &*fMgr);
    auto back = FromFactory<voRemoteAvatarInfoMsg>();
    ReadView view(StreamBytes(stream));
    back->Read(view.Get(), &*fMgr);
    EXPECT_EQ(back->GetAvatarKey(), avatar);
    // Nothing is left over, so the key is the last thing in this record.
    EXPECT_EQ(view->GetSizeLeft(), 0u);
}

TEST_F(StateMsgTest, ServerReplyRecords) {
    voServerReplyMsg reply;
    EXPECT_EQ(reply.GetType(), voServerReplyMsg::kUnInit);
    // The delayed mark is set before writing to show that the plain record leaves it out: the
    // bytes hold only the type, and the message read back is not delayed.
    reply.SetWasDelayed(true);
    crRAMStream stream;
    reply.Write(&stream, &*fMgr);
    // The type kUnInit is written as four 0xFF bytes, which is -1 as a signed 32-bit number.
    EXPECT_EQ(StreamBytes(stream), Concat(BaseRecord(), {0xFF, 0xFF, 0xFF, 0xFF}));
    auto back = FromFactory<voServerReplyMsg>();
    ReadView view(StreamBytes(stream));
    back->Read(view.Get(), &*fMgr);
    EXPECT_EQ(back->GetType(), voServerReplyMsg::kUnInit);
    EXPECT_FALSE(back->GetWasDelayed());

    // Versioned: the versioned base record, one content word with bit 0,
    // then the type.
    voSatisfiedMsg plain;
    crRAMStream baseVersion;
    // Writes the versioned base part alone, which gives the prefix for the two expected records
    // below.
    plain.IMsgWriteVersion(&baseVersion, &*fMgr);
    reply.SetType(voServerReplyMsg::kAffirm);
    crRAMStream versioned;
    reply.WriteVersion(&versioned, &*fMgr);
    EXPECT_EQ(StreamBytes(versioned),
              Concat(StreamBytes(baseVersion), {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    ReadView vview(StreamBytes(versioned));
    back->ReadVersion(vview.Get(), &*fMgr);
    EXPECT_EQ(back->GetType(), voServerReplyMsg::kAffirm);

    // A content vector that claims more words than the record holds.
    Bytes_t bad = Concat(StreamBytes(baseVersion), {0xFF, 0xFF, 0, 0});
    const size_t before = RefusalLines().size();
    ReadView badView(bad);
    back->ReadVersion(badView.Get(), &*fMgr);
    EXPECT_EQ(RefusalLines().size(), before + 1);
    // Even kLocalPropagate, which a new message carries, has been cleared.
    EXPECT_EQ(back->GetAllBCastFlags(), 0u); // inert
}

TEST_F(StateMsgTest, SharedStateRoundTrip) {
    voNetSharedState state("lever");
    state.SetServerMayDelete(true);
    auto var = std::make_unique<voGenericVar>();
    var->SetName("pulled");
    var->Value().SetBool(true);
    state.AddVar(std::move(var));
    voSharedStateMsg msg;
    // The state goes from here into the message, through the record and into the state held by a
    // second message, so one round trip covers both the copy and the streaming.
    msg.CopySharedState(&state);
    crRAMStream stream;
    msg.Write(&stream, &*fMgr);

    auto back = FromFactory<voSharedStateMsg>();
    ReadView view(StreamBytes(stream));
    back->Read(view.Get(), &*fMgr);
    const voNetSharedState* got = back->GetSharedState();
    EXPECT_EQ(got->GetName(), "lever");
    EXPECT_TRUE(got->GetServerMayDelete());
    // An ASSERT, because GetVar(0) would be null for an empty state and is dereferenced next.
    ASSERT_EQ(got->GetNumVars(), 1u);
    EXPECT_EQ(got->GetVar(0)->GetName(), ST::string("pulled"));
    EXPECT_TRUE(got->GetVar(0)->Value().ToBool());
}

TEST_F(StateMsgTest, SetNetGroupLeavesTheDescriptionBehind) {
    voSetNetGroupIDMsg msg;
    // A new message names no group until fId is assigned.
    EXPECT_EQ(msg.fId.Room(), voLocation::kInvalidLoc);
    msg.fId = voNetGroupId(voLocation(0x21, 0x0004), voNetGroupId::kNetGroupConstant);
    msg.fId.SetDesc("Room");
    crRAMStream stream;
    msg.Write(&stream, &*fMgr);
    // After the base record come the seven bytes of the group: sequence number 0x21, location
    // flags 0x0004 and the constant flag. The description set above adds nothing.
    EXPECT_EQ(StreamBytes(stream), Concat(BaseRecord(), {0x21, 0, 0, 0, 0x04, 0x00, 0x01}));

    auto back = FromFactory<voSetNetGroupIDMsg>();
    ReadView view(StreamBytes(stream));
    back->Read(view.Get(), &*fMgr);
    EXPECT_EQ(back->fId.Room(), voLocation(0x21, 0x0004));
    EXPECT_TRUE(back->fId.IsConstant());
    EXPECT_TRUE(back->fId.GetDesc().empty());

    // A group cut short: logged, the message made inert and its group kept.
    Bytes_t cut = Concat(BaseRecord(), {0x22, 0, 0});
    ReadView cutView(cut);
    const size_t before = RefusalLines().size();
    back->Read(cutView.Get(), &*fMgr);
    EXPECT_EQ(RefusalLines().size(), before + 1);
    EXPECT_EQ(back->fId.Room(), voLocation(0x21, 0x0004));
    EXPECT_EQ(back->GetAllBCastFlags(), 0u);
}

// The state-description request and notification leave the stream alone in both directions, so
// their fields keep what the constructor gave them.
TEST_F(StateMsgTest, StateDescriptionMessagesNeverStream) {
    voSDLModifierMsg request("door", voSDLModifierMsg::kSendToServer);
    EXPECT_EQ(request.GetAllBCastFlags(), uint32_t(M::kLocalPropagate | M::kPropagateToModifiers));
    EXPECT_EQ(request.GetSDLName(), ST::string("door"));
    EXPECT_EQ(request.GetAction(), voSDLModifierMsg::kSendToServer);
    EXPECT_EQ(request.GetPlayerID(), 0u);
    voSDLNotificationMsg notice;
    EXPECT_EQ(notice.fVar, nullptr);

    crRAMStream stream;
    request.Write(&stream, &*fMgr);
    notice.Write(&stream, &*fMgr);
    // Two writes leave the stream empty: not even the base record goes out.
    EXPECT_EQ(stream.GetEOF(), 0u);

    ReadView view({1, 2, 3});
    request.Read(view.Get(), &*fMgr);
    notice.Read(view.Get(), &*fMgr);
    // All three bytes are still there after two reads, so neither message consumed anything.
    EXPECT_EQ(view->GetSizeLeft(), 3u);
    EXPECT_EQ(request.GetSDLName(), ST::string("door"));
}
