// Dynamic environment maps driven by render messages on a game clock that
// the test moves: whole-cube and face-by-face refreshes, acknowledgements
// from requests really rendered on the recording pipeline, the command
// message, region references and the record.
#include "voPipeline/voDynamicEnvMap.h"

#include "CoreLib/crStream.h"
#include "support/GameClock.h"
#include "support/RecordBytes.h"
#include "support/RecordingPipeline.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voDynamicEnvMapMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderMsgCreatable.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voPipeline/voRenderRequest.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneCreatable.h"
#include "voScene/voVisRegion.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Drives a dynamic environment map through simulated frames and checks which cube faces it asks to
// have rendered, and when. A render message handed to the map makes it send render requests to the
// client receiver, whose hook collects them in fQueued. Rendering those requests on the recording
// pipeline answers the map through the dispatcher, which lowers its outstanding count. The
// dispatcher's queue has to be processed after each of these steps, or requests and answers stay
// undelivered. The remaining tests hand messages straight to the map, or write it to a record and
// load it again.
class EnvMapTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fClient = new test::RecordingReceiver; // the key takes the reference
        fClient->SetKey(fMgr->AddKey(voUoid(kClient_KEY)));
        fClient->fOnReceive = [this](voMessage* msg) {
            if (auto* r = voRenderRequestMsg::ConvertNoRef(msg))
                fQueued.emplace_back(r->Request());
        };
        fMap = new voDynamicEnvMap(32, 32, 32);
        // The key comes before Init: each request names the map's key as the receiver of its
        // acknowledgement.
        fMgr->MakeKey("EnvMap", fMap);
        fMap->Init();
    }
    void TearDown() override {
        // The collected requests are let go while the resource manager still stands, before the
        // base fixture takes it down.
        fQueued.clear();
        TestResMgrFixture::TearDown();
    }
    // One frame: the render message, then the requests the client got.
    std::vector<crRef<voRenderRequest>> Frame() {
        // Clearing first makes the result this frame's requests alone; an empty result means the
        // map asked for nothing.
        fQueued.clear();
        crRef<voRenderMsg> msg(new voRenderMsg(&fPipe), crStealRef);
        EXPECT_TRUE(fMap->MsgReceive(msg.Get()));
        fMgr->GetDispatch()->MsgQueueProcess();
        return fQueued;
    }
    // Draws what the client got; the answers reach the map.
    void Draw(const std::vector<crRef<voRenderRequest>>& reqs) {
        for (const auto& r : reqs)
            r->Render(&fPipe, &fScene);
        fMgr->GetDispatch()->MsgQueueProcess();
    }
    // Turns requests into face numbers by pointer identity, in the order they arrived. A request
    // that isn't one of the map's six is left out of the result.
    std::vector<int> Faces(const std::vector<crRef<voRenderRequest>>& reqs) {
        std::vector<int> faces;
        for (const auto& r : reqs) {
            for (int i = 0; i < 6; ++i) {
                if (r.Get() == fMap->GetRequest(i))
                    faces.push_back(i);
            }
        }
        return faces;
    }

    test::RecordingPipeline fPipe;
    voPageTreeMgr fScene;
    test::RecordingReceiver* fClient = nullptr;
    voDynamicEnvMap* fMap = nullptr;
    std::vector<crRef<voRenderRequest>> fQueued;
};

TEST_F(EnvMapTest, RefreshesFaceByFaceAndTheWholeCubeWhenFarBehind) {
    test::GameClock clock;
    // The rate is seconds per face, so a full round of six faces takes 3 s.
    fMap->SetRefreshRate(0.5f);
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};

    auto first = Frame();
    EXPECT_EQ(Faces(first), all) << "due at once";
    const double start = fMap->GetLastRefresh();
    EXPECT_EQ(start, test::GameClock::Now());
    EXPECT_EQ(fMap->GetOutStanding(), 6);
    Draw(first);
    EXPECT_EQ(fMap->GetOutStanding(), 0);

    // Steps are exact binary fractions: the clock then holds whole values
    // for whatever runs after this test.
    clock.Advance(0.375);
    EXPECT_TRUE(Frame().empty()) << "within one period";

    clock.Advance(0.875); // 1.25 s after the refresh
    auto two = Frame();
    // 1.25 s holds two whole periods of 0.5 s, so two faces go out. Face 0 isn't among them: after
    // a whole cube the round goes on from face 1.
    EXPECT_EQ(Faces(two), (std::vector<int>{1, 2}));
    // The time moves on by the periods used, 2 * 0.5 s, not to the present. The 0.25 s left over
    // counts towards the next face.
    EXPECT_DOUBLE_EQ(fMap->GetLastRefresh(), start + 1.0);
    Draw(two);

    clock.Advance(3.125); // more than six periods behind
    auto whole = Frame();
    // 0.25 s left over plus 3.125 s is 3.375 s, past the 3 s that six faces take.
    EXPECT_EQ(Faces(whole), all);
    Draw(whole);

    // One face, left unanswered: the next render message sends all six.
    clock.Advance(0.625);
    // A whole-cube refresh sets the time to the present, so 0.625 s is one period. Had the 0.375 s
    // beyond six periods been carried over, 1 s would have passed and two faces would be due.
    ASSERT_EQ(Frame().size(), 1u);
    // The clock hasn't moved since the last frame, so it is the unanswered request and not elapsed
    // time that brings all six.
    auto resent = Frame();
    EXPECT_EQ(Faces(resent), all);
    EXPECT_EQ(fMap->GetOutStanding(), 6);
}

// The messages the camera's map answers alike: each either restarts the
// refresh (nothing outstanding, due at once) or leaves it as it was.
TEST_F(EnvMapTest, AgeLoadsAndRemadeTargetsRestartTheRefresh) {
    test::GameClock clock;
    fMap->SetRefreshRate(0.5f);
    struct Case {
        const char* name;
        std::function<crRef<voMessage>()> make;
        bool restarts;
    };
    const std::vector<Case> cases = {
        {"age loaded",
         [] {
             auto* msg = new voAgeLoadedMsg;
             msg->fLoaded = true;
             return crRef<voMessage>(msg, crStealRef);
         },
         true},
        {"age unloaded",
         [] {
             auto* msg = new voAgeLoadedMsg;
             msg->fLoaded = false;
             return crRef<voMessage>(msg, crStealRef);
         },
         false},
        {"initial age state",
         [] { return crRef<voMessage>(new voInitialAgeStateLoadedMsg, crStealRef); }, true},
        {"device target remade",
         [this] { return crRef<voMessage>(new voPipeRTMakeMsg(&fPipe), crStealRef); }, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        clock.Advance(4.0); // the whole cube is due
        // Holds whatever the case before left behind: a restarted map is due at once, and one with
        // five requests unanswered sends all six again.
        ASSERT_EQ(Frame().size(), 6u);
        // An acknowledgement counts one request off.
        voRenderRequestAck ack(fMap->GetKey(), 0);
        EXPECT_TRUE(fMap->MsgReceive(&ack));
        ASSERT_EQ(fMap->GetOutStanding(), 5);
        const double refreshed = fMap->GetLastRefresh();
        // A restart shows as a time of 0, so the time before it must differ from 0 for the check
        // below to tell the two apart.
        ASSERT_GT(refreshed, 0.0);

        crRef<voMessage> msg = test.make();
        EXPECT_TRUE(fMap->MsgReceive(msg.Get()));
        EXPECT_EQ(fMap->GetOutStanding(), test.restarts ? 0 : 5);
        EXPECT_EQ(fMap->GetLastRefresh(), test.restarts ? 0.0 : refreshed);
    }
}

TEST_F(EnvMapTest, RequestsLookOutOfThePositionWithTheMapsSettings) {
    voDynamicEnvMapMsg cmd;
    cmd.fCmd = voDynamicEnvMapMsg::kSetPosition | voDynamicEnvMapMsg::kSetHither |
               voDynamicEnvMapMsg::kSetYon | voDynamicEnvMapMsg::kSetColor |
               voDynamicEnvMapMsg::kSetFogStart | voDynamicEnvMapMsg::kSetRefresh;
    cmd.fPos = crPoint3(1.f, 2.f, 3.f);
    cmd.fHither = 0.5f;
    cmd.fYon = 500.f;
    cmd.fColor = crColorRGBA(0.f, 0.f, 1.f, 1.f);
    cmd.fFogStart = 250.f;
    // The message gives the time for the whole cube: 6 s over six faces makes 1 s per face.
    cmd.fRefresh = 6.f;
    EXPECT_TRUE(fMap->MsgReceive(&cmd));
    EXPECT_EQ(fMap->GetRefreshRate(), 1.f) << "one face per second";
    EXPECT_EQ(fMap->GetRequest(0)->GetYon(), 1000.f) << "not set up again without kReRender";

    // This replaces the earlier flags, so the values checked below are those the map stored from
    // the first message.
    cmd.fCmd = voDynamicEnvMapMsg::kReRender;
    EXPECT_TRUE(fMap->MsgReceive(&cmd));
    EXPECT_EQ(fMap->GetLastRefresh(), 0.0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const voRenderRequest* req = fMap->GetRequest(i);
        EXPECT_EQ(req->GetHither(), 0.5f);
        EXPECT_EQ(req->GetYon(), 500.f);
        EXPECT_EQ(req->GetFogStart(), 250.f);
        EXPECT_EQ(req->GetClearColor().b, 1.f);
        EXPECT_EQ(req->GetRenderTarget(), fMap->GetFace(i));
        EXPECT_EQ(req->GetAck(), fMap->GetKey());
        EXPECT_EQ(req->GetCameraToWorld().GetTranslate(), crVector3(1.f, 2.f, 3.f));
        EXPECT_TRUE(req->GetVisForce().Empty());
    }
}

TEST_F(EnvMapTest, RegionReferencesForceTheirBits) {
    auto* region = fMgr->AddLoaded<voVisRegion>("Region");
    const int32_t bit = region->GetIndex();
    // Checked before the cast to unsigned below, where a negative index would become a huge bit
    // number.
    ASSERT_GE(bit, 0);
    // The same region arrives twice, once per context; the second time must not add a second
    // entry.
    for (uint8_t context : {voRefMsg::kOnCreate, voRefMsg::kOnRequest}) {
        crRef<voGenRefMsg> ref(
            new voGenRefMsg(fMap->GetKey(), context, -1, voDynamicEnvMap::kRefVisSet), crStealRef);
        ref->SetRef(region);
        EXPECT_TRUE(fMap->MsgReceive(ref.Get()));
        EXPECT_EQ(fMap->GetVisRegions().size(), 1u) << "listed once";
        EXPECT_TRUE(fMap->GetRequest(3)->GetVisForce().IsBitSet(uint32_t(bit)));
    }
    crRef<voGenRefMsg> gone(
        new voGenRefMsg(fMap->GetKey(), voRefMsg::kOnRemove, -1, voDynamicEnvMap::kRefVisSet),
        crStealRef);
    gone->SetRef(region);
    fMap->MsgReceive(gone.Get());
    EXPECT_TRUE(fMap->GetVisRegions().empty());
    EXPECT_TRUE(fMap->GetRequest(3)->GetVisForce().Empty());
}

TEST_F(EnvMapTest, RecordRoundTripsAndRefusesHugeCounts) {
    fMap->SetPosition(crPoint3(4.f, 5.f, 6.f));
    fMap->SetRefreshRate(0.25f);
    fMap->SetIncludeCharacters(true);
    fMap->SetVisRegionName("Lobby");
    crRAMStream s;
    fMap->Write(&s, fMgr);
    const std::vector<uint8_t> bytes = test::StreamBytes(s);

    // The key is copied out first, because unloading ends the life of the object fMap points to.
    // From here on only the key and the loaded pointers are used.
    const voKey key = fMap->GetKey();
    fMgr->UnloadAll();
    // Replaces the stored record and loads it under the same key. Each call unloads the previous
    // object, so a pointer from an earlier call must not be used after it.
    auto load = [&](std::vector<uint8_t> rec) {
        fMgr->UnloadAll();
        fMgr->SetRecord(key, std::move(rec),
                        test::TestResMgr::FactoryMaker(voDynamicEnvMap::Index()));
        EXPECT_TRUE(fMgr->Load(key));
        return voDynamicEnvMap::ConvertNoRef(key->ObjectIsLoaded());
    };
    voDynamicEnvMap* back = load(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPosition(), crPoint3(4.f, 5.f, 6.f));
    EXPECT_EQ(back->GetRefreshRate(), 0.25f);
    EXPECT_TRUE(back->GetIncludeCharacters());
    EXPECT_TRUE(back->GetVisSet().IsBitSet(voDynamicEnvMap::kCharacterVisBit));
    EXPECT_EQ(back->GetVisRegionNames(), std::vector<ST::string>{"Lobby"});
    // Six faces of 32 by 32 pixels at 4 bytes each: 24576 bytes.
    EXPECT_EQ(back->GetTotalSize(), 6u * 32 * 32 * 4);
    EXPECT_EQ(back->GetRequest(5)->GetCameraToWorld().GetTranslate(), crVector3(4.f, 5.f, 6.f));
    // Read registers for the render message.
    const auto renders = fMgr->GetDispatch()->GetRegistered(voRenderMsg::Index());
    EXPECT_NE(std::find(renders.begin(), renders.end(), key), renders.end());

    // A region count far beyond the bytes left is refused before any key
    // is asked for; so is a name count.
    const size_t regionsAt = bytes.size() - 1 /*root key*/ - 2 - 5 /*"Lobby"*/ - 4 - 4;
    for (size_t at : {regionsAt, regionsAt + 4}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> bad = bytes;
        // Overwrites the highest byte of a little-endian count: the single name's count of 1
        // becomes 0x7F000001.
        bad[at + 3] = 0x7F;
        voDynamicEnvMap* refused = load(bad);
        // The object still loads; a refused count leaves its list empty instead of failing the
        // load.
        ASSERT_NE(refused, nullptr);
        EXPECT_TRUE(refused->GetVisRegionNames().empty());
    }
}

} // namespace
