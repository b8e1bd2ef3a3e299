// State records from the network: the age's initial state and its count,
// records that wait for their objects, descriptions this client lacks.
#include "MsgHandlerFixture.h"

namespace test {
namespace {

// ---------------------------------------------------------------------------
// State records and the initial state

TEST_F(MsgHandlerTest, InitialRecordsWaitForTheCountAndLoadsWaitForTheirObjects) {
    OwnedByAnother();
    fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    fNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
    const voKey notLoaded = fMgr->AddKey(voUoid(kRoom, voSceneObject::Index(), "later"));
    voKey loadedKey;
    auto* loaded = fMgr->AddLoaded<SynchedRecorder>("lamp", &loadedKey);
    (void)loaded;

    EXPECT_EQ(Receive(*LampState(notLoaded->GetUoid(), 1, true)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("Need initial SDL state count").size(), 1u);
    EXPECT_EQ(Receive(*LampState(loadedKey->GetUoid(), 2, true)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("Need initial SDL state count").size(), 2u);
    EXPECT_EQ(NetLogLines("Received 2 initial SDL states").size(), 1u);
    // A change that is no initial record waits for nothing: it is dropped.
    EXPECT_EQ(Receive(*LampState(loadedKey->GetUoid(), 3, false)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetNumPendingLoads(), 2u);

    voNetMsgInitialAgeStateSent count;
    count.SetNumInitialSDLStates(2);
    EXPECT_EQ(Receive(*Wire(count)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("Initial age SDL count: 2").size(), 1u);
    EXPECT_EQ(NetLogLines("Got all initial SDL states").size(), 1u);
    Pump();
    EXPECT_EQ(AllStatesNotices(), 1u);
    // The loaded object got its record, defaults merged in; the other waits.
    EXPECT_EQ(fNet->GetNumPendingLoads(), 1u);
    ASSERT_EQ(std::count(loaded->fClasses.begin(), loaded->fClasses.end(),
                         voSDLModifierStateMsg::Index()),
              1);

    // Once playing, what is still not ready is discarded.
    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    fNet->ICheckPendingStateLoad(0);
    EXPECT_EQ(fNet->GetNumPendingLoads(), 0u);

    // A record for an identity no key has is discarded with a line.
    EXPECT_EQ(Receive(*LampState(voUoid(kRoom, voSceneObject::Index(), "nobody"), 1, false)),
              voNetMsgHandler::kHandled);
    fNet->ICheckPendingStateLoad(0);
    EXPECT_EQ(NetLogLines("Key `nobody` not found. Discarding state for `Lamp`").size(), 1u);
}

TEST_F(MsgHandlerTest, TheCountFirstOrZeroNotifiesWhenComplete) {
    fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    fNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
    voNetMsgInitialAgeStateSent count;
    count.SetNumInitialSDLStates(0);
    Receive(*Wire(count));
    Pump();
    EXPECT_EQ(AllStatesNotices(), 1u);

    fNet->ResetNumInitialSDLStates();
    fNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
    count.SetNumInitialSDLStates(2);
    Receive(*Wire(count));
    const voUoid later(kRoom, voSceneObject::Index(), "later");
    fMgr->AddKey(later);
    Receive(*LampState(later, 1, true));
    Pump();
    EXPECT_EQ(AllStatesNotices(), 1u);
    // Changes are still dropped until the count is complete.
    Receive(*LampState(later, 5, false));
    EXPECT_EQ(fNet->GetNumPendingLoads(), 1u);
    Receive(*LampState(later, 2, true));
    Pump();
    EXPECT_EQ(AllStatesNotices(), 2u);
    EXPECT_EQ(fNet->GetNumPendingLoads(), 2u);
}

// Another client's record that this client cannot read is that record's
// loss: one line, and the session goes on.
TEST_F(MsgHandlerTest, AnUnknownDescriptionDropsTheRecordAndTheSessionGoesOn) {
    OwnedByAnother();
    // Written against a description of another version.
    voStateDataRecord other("Lamp");
    crRAMStream stream;
    other.WriteStreamHeader(&stream);
    other.Write(&stream, 0.f, 0);
    std::vector<uint8_t> bytes(stream.GetEOF());
    stream.Rewind();
    stream.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    // The version field follows the name; make it 9.
    const size_t nameEnd = 2 + 2 + 4; // flags, length, "Lamp"
    bytes[nameEnd] = 9;
    bytes[nameEnd + 1] = 0;
    crRAMStream changed;
    changed.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    changed.Rewind();
    voNetMsgSDLState msg;
    msg.StreamInfo()->CopyStream(&changed);
    EXPECT_EQ(Receive(*Wire(msg)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("SDL descriptor Lamp missing, v=9").size(), 1u);
    EXPECT_EQ(NetLogLines("ERR: ").size(), 1u) << "one line";
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    EXPECT_EQ(fNet->GetNumPendingLoads(), 0u);

    // The next record that matches is queued as before.
    const voUoid lamp(kRoom, voSceneObject::Index(), "lamp");
    fMgr->AddKey(lamp);
    EXPECT_EQ(Receive(*LampState(lamp, 1, false)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetNumPendingLoads(), 1u);
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
}

TEST_F(MsgHandlerTest, AvatarPhysicalStatesKeepTheirDirtyVariables) {
    OwnedByAnother();
    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    voKey key;
    auto* obj = fMgr->AddLoaded<DirtyRecorder>("physical", &key);
    Receive(*LampState(key->GetUoid(), 1, false, "Lamp"));
    Receive(*LampState(key->GetUoid(), 1, false, "AvatarPhysical"));
    fNet->ICheckPendingStateLoad(0);
    EXPECT_EQ(obj->fDirty, (std::vector<bool>{false, true}));
}

} // namespace
} // namespace test
