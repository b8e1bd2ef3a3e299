#include "support/NetAppDouble.h"
#include "support/TestResMgr.h"

#include "CoreLib/crStream.h"
#include "vnKeyedObject/voMsgForwarder.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessageWithCallbacks.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads the lines a status log keeps for display.
struct LogLines : voStatusLogDrawerStub {
    using voStatusLogDrawerStub::IGetLines;
};

using test::RecordingReceiver;
using test::TestResMgrFixture;

class voMsgForwarderTest : public TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fForwarder = new voMsgForwarder; // its reference goes to its key
        fForwarder->SetKey(fMgr->AddKey(ST::string("Forwarder")));
        for (int i = 0; i < 3; ++i) {
            voKey key;
            fTargets.push_back(fMgr->AddLoaded(ST::string::from_int(i), &key));
            fForwarder->AddForwardKey(key);
        }
    }

    voMsgForwarder* fForwarder = nullptr;
    std::vector<RecordingReceiver*> fTargets;
};

TEST_F(voMsgForwarderTest, ForwardsEveryMessageToItsKeysAndRestoresTheReceivers) {
    std::vector<size_t> receiversSeen;
    fTargets[0]->fOnReceive = [&](voMessage* msg) {
        receiversSeen.push_back(msg->GetNumReceivers());
        EXPECT_EQ(msg->GetReceiver(0), fForwarder->GetKey());
    };

    auto* msg = new voIntRefMsg;
    msg->Send(fForwarder->GetKey());
    for (RecordingReceiver* target : fTargets)
        EXPECT_EQ(target->Count(voIntRefMsgIDX), 1u);
    EXPECT_EQ(receiversSeen, std::vector<size_t>{1});
}

TEST_F(voMsgForwarderTest, ReturnsACallbackOnceAfterEveryTargetAnswered) {
    voKey origKey;
    RecordingReceiver* orig = fMgr->AddLoaded(ST::string("Requester"), &origKey);
    bool netFlagAtReturn = true;
    orig->fOnReceive = [&](voMessage* msg) {
        netFlagAtReturn = msg->HasBCastFlag(voMessage::kNetPropagate);
    };

    // Each target answers the callbacks of what it receives.
    int answers = 0;
    for (RecordingReceiver* target : fTargets) {
        target->fOnReceive = [&](voMessage* msg) {
            if (auto* with = voMessageWithCallbacks::ConvertNoRef(msg)) {
                for (size_t i = 0; i < with->GetNumCallbacks(); ++i) {
                    ++answers;
                    EXPECT_EQ(orig->Count(voEventCallbackMsgIDX), 0u) << "no early return";
                    with->GetCallback(i)->SendAndKeep();
                }
            }
        };
    }

    auto* msg = new voMessageWithCallbacks;
    msg->SetBCastFlag(voMessage::kNetPropagate);
    auto* callback = new voEventCallbackMsg(origKey, voEventCallbackMsg::kStop);
    msg->AddCallback(callback);
    callback->UnRef();
    msg->Send(fForwarder->GetKey());

    EXPECT_EQ(answers, 3);
    ASSERT_EQ(orig->Count(voEventCallbackMsgIDX), 1u);
    EXPECT_EQ(orig->fReceived.back().fSender, fForwarder->GetKey());
    // No network application owns the forwarder: the callback stays local.
    EXPECT_FALSE(netFlagAtReturn);

    // A late answer is swallowed, not forwarded.
    auto* stray = new voEventCallbackMsg(fForwarder->GetKey(), voEventCallbackMsg::kStop);
    stray->Send();
    EXPECT_EQ(orig->Count(voEventCallbackMsgIDX), 1u);
    for (RecordingReceiver* target : fTargets)
        EXPECT_EQ(target->Count(voEventCallbackMsgIDX), 0u);
}

// Nobody can answer a callback that is forwarded to no key: it goes back to
// its requester at once, once, and nothing stays waiting for it.
TEST_F(voMsgForwarderTest, WithoutForwardKeysACallbackReturnsAtOnce) {
    auto* empty = new voMsgForwarder; // its reference goes to its key
    empty->SetKey(fMgr->AddKey(ST::string("EmptyForwarder")));
    voKey origKey;
    RecordingReceiver* orig = fMgr->AddLoaded(ST::string("Requester"), &origKey);

    auto* msg = new voMessageWithCallbacks;
    auto* callback = new voEventCallbackMsg(origKey, voEventCallbackMsg::kStop);
    msg->AddCallback(callback);
    msg->Send(empty->GetKey());

    ASSERT_EQ(orig->Count(voEventCallbackMsgIDX), 1u);
    EXPECT_EQ(orig->fReceived.back().fSender, empty->GetKey());
    ASSERT_EQ(callback->GetNumReceivers(), 1u);
    EXPECT_EQ(callback->GetReceiver(0), origKey) << "its own receivers back";

    // No record is left: an answer arriving later is not counted again.
    callback->ClearReceivers();
    callback->SendAndKeep(empty->GetKey());
    EXPECT_EQ(orig->Count(voEventCallbackMsgIDX), 1u);
    callback->UnRef();
}

TEST_F(voMsgForwarderTest, ReturnedCallbackAsksForTheNetworkOnlyWhenOwnedHere) {
    voKey origKey;
    RecordingReceiver* orig = fMgr->AddLoaded(ST::string("Requester"), &origKey);
    std::vector<bool> netFlags;
    orig->fOnReceive = [&](voMessage* msg) {
        netFlags.push_back(msg->HasBCastFlag(voMessage::kNetPropagate));
    };
    for (RecordingReceiver* target : fTargets) {
        target->fOnReceive = [](voMessage* msg) {
            if (auto* with = voMessageWithCallbacks::ConvertNoRef(msg))
                with->GetCallback(0)->SendAndKeep();
        };
    }

    // answer, message asks for the network, callback returned with it
    const struct {
        int answer;
        bool net;
        bool expect;
    } cases[] = {{1, true, true}, {0, true, false}, {2, true, false}, {1, false, false}};
    for (const auto& c : cases) {
        auto* app = new test::NetAppDouble; // answers every ownership question alike
        app->fOwned = c.answer;
        voNetApp::SetInstance(app);
        auto* msg = new voMessageWithCallbacks;
        msg->SetBCastFlag(voMessage::kNetPropagate, c.net);
        auto* callback = new voEventCallbackMsg(origKey, voEventCallbackMsg::kStop);
        msg->AddCallback(callback);
        callback->UnRef();
        msg->Send(fForwarder->GetKey());
        voNetApp::SetInstance(nullptr);
        app->UnRef();
        ASSERT_EQ(netFlags.size(), 1u);
        EXPECT_EQ(netFlags[0], c.expect) << "answer " << c.answer << ", net " << c.net;
        netFlags.clear();
    }
}

TEST_F(voMsgForwarderTest, RecordRoundTrip) {
    crRAMStream stream;
    fForwarder->Write(&stream, fMgr);

    // Reading attaches the copy to the forwarder's key, which takes the
    // copy's reference (and lets go of the original meanwhile).
    auto* copy = new voMsgForwarder;
    copy->AddForwardKey(fForwarder->GetKey()); // replaced by what is read
    stream.Rewind();
    copy->Read(&stream, fMgr);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(copy->GetKey(), fForwarder->GetKey());
    ASSERT_EQ(copy->GetNumForwardKeys(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(copy->GetForwardKey(i), fForwarder->GetForwardKey(i));

    copy->SetKey(voKey()); // the key held its only reference
    fForwarder->SetKey(fForwarder->GetKey());
    EXPECT_EQ(fForwarder->GetKey()->ObjectIsLoaded(), fForwarder);
}

TEST_F(voMsgForwarderTest, RefusesACountLargerThanTheRecord) {
    crRAMStream stream;
    stream.WriteByte(0);          // no key
    stream.WriteLE32(0x7FFFFFFF); // forward keys claimed
    stream.WriteByte(0);          // one actually there
    stream.Rewind();

    auto* forwarder = new voMsgForwarder;
    forwarder->AddForwardKey(fForwarder->GetKey());
    forwarder->Read(&stream, fMgr);
    EXPECT_EQ(forwarder->GetNumForwardKeys(), 0u);
    forwarder->UnRef();

    const auto& lines = LogLines::IGetLines(voStatusLog::IFindLog("resources.log"));
    bool logged = false;
    for (const ST::string& line : lines)
        logged = logged || line.find("voMsgForwarder") >= 0;
    EXPECT_TRUE(logged);
}

} // namespace
