// The line-of-sight and bullet functions that scripts call, and their answers.
#include "ScriptEventsFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// Calls the line-of-sight and bullet functions from Python and checks both the returned value and
// the engine messages they send. A LOSPipeline with a fixed, easily computed geometry reaches the
// script modifier through a render message, which must come before any screen request can succeed.
// One test lets the running simulation answer; the others put a recording receiver in the path and
// compare what arrives. The last checks error texts and doc strings.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace test::events;

// The null pipeline over a 1024 x 768 surface whose camera sits at the
// origin; every screen point lies straight ahead along +Y, at its depth.
class LOSPipeline : public voNullPipeline {
public:
    LOSPipeline() : voNullPipeline(nullptr, 0, nullptr) {}
    uint32_t Width() const override { return 1024; }
    uint32_t Height() const override { return 768; }
    crPoint3 GetViewPositionWorld() const override { return crPoint3(0, 0, 0); }
    // Answers each pixel with a point at the asked depth, whatever the pixel is: depth 8 gives (0,
    // 8, 0). The pixels are kept because they show how the screen fractions were converted.
    void ScreenToWorldPoint(int n, uint32_t, const int32_t* scrX, const int32_t* scrY, float dist,
                            uint32_t, crPoint3* worldOut) override {
        for (int i = 0; i < n; ++i) {
            fPixels.emplace_back(scrX[i], scrY[i]);
            worldOut[i] = crPoint3(0, dist, 0);
        }
    }
    // Grows over the whole test, so front() is the pixel of the first request that reached the
    // pipeline.
    std::vector<std::pair<int32_t, int32_t>> fPixels;
};

class LineOfSightTest : public ScriptEventsTest {
protected:
    void SetUp() override {
        ScriptEventsTest::SetUp();
        // Puts the module into the namespace in which the expressions of the tests are evaluated.
        ASSERT_TRUE(test::RunScript("import Vosmar\n"));
    }
    // The pipeline reaches the script modifier with the render message it
    // registered for.
    void Render() {
        // The modifier keeps the address of the pipeline. It is a member of the fixture, which is
        // destroyed only after TearDown, so the address stays good for the whole test.
        crgResMgr::Dispatch()->MsgSend(new voRenderMsg(&fPipe));
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    LOSPipeline fPipe;
};

TEST_F(LineOfSightTest, AScreenRequestAsksThePhysicsWhoseAnswerReachesOnLOSNotify) {
    EXPECT_EQ(test::EvalScript("Vosmar.VtRequestLOSScreen(gi.key, 7, 0.5, 0.5, 10.0, 0, 2)"),
              "False")
        << "no pipeline before the render message";
    Render();
    EXPECT_EQ(fMod->GetPipeline(), &fPipe);

    // The simulation has to run before the second request, since it is what answers. The guard
    // below shuts it down also when an ASSERT leaves the test early.
    ASSERT_TRUE(voSimulationMgr::Init());
    struct Shut {
        ~Shut() { voSimulationMgr::Shutdown(); }
    } shut;
    const size_t before = Count();
    EXPECT_EQ(test::EvalScript("Vosmar.VtRequestLOSScreen(gi.key, 7, 0.5, 0.5, 10.0, 0, 2)"),
              "True");
    // The call itself only reports that the request went out; the answer reaches the script once
    // the queue is processed.
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(fPipe.fPixels.size(), 1u);
    // Half of 1024 is 512 and half of 768 is 384. A single pixel also shows that the refused
    // request never got as far as the pipeline.
    EXPECT_EQ(fPipe.fPixels[0], std::make_pair(512, 384));
    ASSERT_EQ(Count(), before + 1) << "nothing lies along the ray: a miss, reported";
    EXPECT_EQ(Last(), "('OnLOSNotify', 7, True, None, None, 0.0)");
}

TEST_F(LineOfSightTest, RequestsByKindAndWhatNoKindSends) {
    Render();
    auto* recorder = new test::RecordingReceiver;
    // Takes the key to which line-of-sight requests are addressed, so they arrive here and no
    // simulation is needed.
    recorder->RegisterAs(kLOSObject_KEY); // the key holds it
    // The recorder has to give up the key on every way out, or later tests would send their
    // requests to it.
    struct Unregister {
        test::RecordingReceiver* fRecorder;
        ~Unregister() { fRecorder->UnRegisterAs(kLOSObject_KEY); }
    } unregister{recorder};
    struct Seen {
        uint32_t fRequest, fCull, fReport, fID;
        std::string fName;
        crPoint3 fFrom, fTo;
        voKey fSender;
    };
    std::vector<Seen> seen;
    // Copies the fields out, because the message is only lent for the length of the call.
    recorder->fOnReceive = [&seen](voMessage* msg) {
        if (auto* req = voLOSRequestMsg::ConvertNoRef(msg))
            seen.push_back({req->GetRequestType(), req->GetCullDB(), req->GetReportType(),
                            req->GetRequestID(), req->GetRequestName().c_str(), req->GetFrom(),
                            req->GetTo(), req->GetSender()});
    };
    // The kinds 0 to 3 are known and send a request; 4 is refused. With the key that has no
    // pipeline, two of the six calls return False and four messages arrive.
    const std::vector<test::ScriptCase> cases = {
        {"Vosmar.VtRequestLOSScreen(gi.key, 0x1FFFFFFFF, 0.25, 2.0, 8.0, 0, 1)", "True"},
        {"Vosmar.VtRequestLOSScreen(gi.key, 2, 0.5, 0.5, 8.0, 1, 0)", "True"},
        {"Vosmar.VtRequestLOSScreen(gi.key, 3, 0.5, 0.5, 8.0, 2, 9)", "True"},
        {"Vosmar.VtRequestLOSScreen(gi.key, 4, 0.5, 0.5, 8.0, 3, 2)", "True"},
        {"Vosmar.VtRequestLOSScreen(gi.key, 5, 0.5, 0.5, 8.0, 4, 2)", "False"},
        // A key that belongs to no script modifier has no pipeline.
        {"Vosmar.VtRequestLOSScreen(gi.sceneobject.getKey(), 6, 0.5, 0.5, 8.0, 0, 2)", "False"},
    };
    test::CheckScript(cases);
    ASSERT_EQ(seen.size(), 4u);
    using namespace voSimDefs;
    EXPECT_EQ(seen[0].fRequest, kLOSDBUIItems);
    // Clickables are the one kind that also names a set to cull by; the loop at the end checks
    // that the other three have none.
    EXPECT_EQ(seen[0].fCull, kLOSDBUIBlockers);
    EXPECT_EQ(seen[0].fID, 0xFFFFFFFFu) << "the low 32 bits";
    EXPECT_EQ(seen[0].fReport, 1u);
    // The name joins the script modifier's own name and the kind, so a request can be traced to
    // its script.
    EXPECT_EQ(seen[0].fName, "Python [cPyEvents]: Clickables");
    EXPECT_EQ(seen[0].fSender, fMod->GetKey());
    // A quarter of 1024 is 256, and 2.0 times 768 is 1536, twice the height of the surface.
    EXPECT_EQ(fPipe.fPixels.front(), std::make_pair(256, 1536)) << "fractions are not clamped";
    // The ray starts 1.5 in front of the camera and ends at the depth.
    EXPECT_EQ(seen[1].fFrom, crPoint3(0, 1.5f, 0));
    EXPECT_EQ(seen[1].fTo, crPoint3(0, 8, 0));
    EXPECT_EQ(seen[1].fRequest, kLOSDBCameraBlockers);
    EXPECT_EQ(seen[1].fName, "Python [cPyEvents]: Camera Blockers");
    EXPECT_EQ(seen[2].fRequest, kLOSDBCustom);
    EXPECT_EQ(seen[2].fReport, 9u) << "passed on unchecked";
    EXPECT_EQ(seen[2].fName, "Python [cPyEvents]: Custom");
    EXPECT_EQ(seen[3].fRequest, kLOSDBShootableItems);
    EXPECT_EQ(seen[3].fName, "Python [cPyEvents]: Shootables");
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(seen[i].fCull, kLOSDBNone) << i;
}

TEST_F(LineOfSightTest, BulletsArePropagatedNotForced) {
    Render();
    auto* recorder = Recorder("Decals");
    std::vector<std::string> bullets;
    recorder->fOnReceive = [&bullets](voMessage* msg) {
        if (auto* b = voBulletMsg::ConvertNoRef(msg))
            bullets.push_back(ST::format("{#x} {} ({} {} {}) ({} {} {}) {} {} {}",
                                         b->GetAllBCastFlags(), b->GetCmd(), b->From().fX,
                                         b->From().fY, b->From().fZ, b->Dir().fX, b->Dir().fY,
                                         b->Dir().fZ, b->Range(), b->Radius(), b->PartyTime())
                                  .c_str());
    };
    // Bullets are broadcast to whoever registered for their type, so the recorder has to register
    // to see them.
    crgResMgr::Dispatch()->RegisterForType(voBulletMsg::Index(), recorder->GetKey());
    test::NetAppScope app; // takes what goes to the network
    // The last call uses a key of no script modifier. It returns None like the others but shoots
    // nothing, so three calls give two bullets.
    const std::vector<test::ScriptCase> cases = {
        {"Vosmar.VtShootBulletFromScreen(gi.key, 0.5, 0.5, 0.25, 20.0)", "None"},
        {"Vosmar.VtShootBulletFromObject(gi.key, gi.sceneobject, 0.5, 30.0)", "None"},
        {"Vosmar.VtShootBulletFromScreen(gi.sceneobject.getKey(), 0.5, 0.5, 0.25, 20.0)", "None"},
    };
    test::CheckScript(cases);
    // Comes before the checks, so that a failing ASSERT cannot leave the recorder registered.
    crgResMgr::Dispatch()->UnRegisterForType(voBulletMsg::Index(), recorder->GetKey());
    // Broadcast by type, propagated (and so marked sent), never forced. The
    // gun object has no coordinates: its origin, and its -X axis of the
    // identity.
    ASSERT_EQ(bullets.size(), 2u);
    // The screen bullet starts 1.5 in front of the camera, and its direction has length 1; the 20
    // travels apart from it as the range.
    EXPECT_EQ(bullets[0], "0x8c1 1 (0 1.5 0) (0 1 0) 20 0.25 -1");
    // Negating the X axis (1, 0, 0) turns its zeros into negative zeros, which the format prints
    // as -0.
    EXPECT_EQ(bullets[1], "0x8c1 1 (0 0 0) (-1 -0 -0) 30 0.5 -1");
    EXPECT_EQ(app->fSentClasses, (std::vector<std::string>{"voBulletMsg", "voBulletMsg"}));
}

TEST_F(LineOfSightTest, WrongArgumentsRaiseTheirTypeErrors) {
    // A raised exception is compared as its type and message, so these texts, like the doc
    // strings, have to match letter for letter.
    test::CheckScript({
        {"Vosmar.VtRequestLOSScreen(1, 7, 0.5, 0.5, 10.0, 0, 2)",
         "TypeError: VtRequestLOSScreen expects a vtKey, a long, three floats, and two ints"},
        {"Vosmar.VtCheckVisLOS(Vosmar.vtPoint3(), 3)",
         "TypeError: VtCheckVisLOS expects two vtPoint3 objects"},
        {"Vosmar.VtShootBulletFromScreen(gi.key, 'x', 0.5, 0.25, 20.0)",
         "TypeError: VtShootBulletFromScreen expects a vtKey and four floats"},
        {"Vosmar.VtShootBulletFromObject(gi.key, gi.key, 0.5, 30.0)",
         "TypeError: VtShootBulletFromObject expects a vtKey, a vtSceneobject, and two floats"},
        {"Vosmar.VtRequestLOSScreen.__doc__",
         "Params: selfKey,ID,xPos,yPos,distance,what,reportType\nRequest a LOS check from a "
         "point on the screen"},
        {"Vosmar.VtCheckVisLOS.__doc__", "Params: startPoint,endPoint\nDoes LOS check from start "
                                         "to end"},
        {"Vosmar.VtCheckVisLOSFromCursor.__doc__",
         "Does LOS check from where the mouse cursor is, into the screen"},
        {"Vosmar.VtShootBulletFromScreen.__doc__",
         "Params: selfkey, xPos, yPos, radius, range\nShoots a bullet from a position on the "
         "screen"},
        {"Vosmar.VtShootBulletFromObject.__doc__",
         "Params: selfkey, gunObj, radius, range\nShoots a bullet from an object"},
        // Nothing visible to hit.
        {"Vosmar.VtCheckVisLOS(Vosmar.vtPoint3(0, 0, 0), Vosmar.vtPoint3(0, 10, 0))", "None"},
    });
}

} // namespace
