// The parts of vtSceneobject from scripts (draw, physics, particles), input and clusters.
#include "SceneObjectFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// Runs short scripts against objects built by the shared fixture and checks what the script-side
// parts do: which messages reach the recording objects, with which flags and values, and where the
// objects end up. A typical test makes a handle or part with Exec, which gives an empty text on
// success, then reads what arrived with Received. That list keeps growing until Delivered counts
// and empties it, so the tests clear it between steps; without that, the next count would include
// old messages. Some tests go further and check the coordinate interface, the physics body or the
// cluster's drawable.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace scenetest;

// ---- The parts ----

TEST_F(SceneObjectTest, NetForceAddsTheNetworkFlagsToEveryPartMessage) {
    // K[1] is the crate and T.key the script modifier, which becomes the sender of everything the
    // parts send. One handle serves both rounds below, so the second round also shows that
    // netForce reaches parts that already exist.
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)"), "");
    const std::string sends = "h.draw.enable()\nh.draw.disable()\nh.physics.enable(0)\n"
                              "h.physics.warp(vtPoint3(1, 2, 3))\nh.particle.setWidthSize(2.0)\n"
                              "h.physics.move(vtVector3(0, 0, 1), 1.0)\n";
    for (bool force : {false, true}) {
        ASSERT_EQ(Exec("h.netForce(" + std::string(force ? "1" : "0") + ")\n" + sends), "");
        // gSeen is read directly here and not through Received, so the queue is processed by hand
        // first.
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_EQ(gSeen.size(), 6u);
        for (const Seen& seen : gSeen) {
            EXPECT_EQ(seen.fWho, "Crate");
            // The two flags are judged as a pair: the left side is true only when both are set,
            // and that has to equal force.
            EXPECT_EQ(seen.fMsg->HasBCastFlag(voMessage::kNetPropagate) &&
                          seen.fMsg->HasBCastFlag(voMessage::kNetForce),
                      force)
                << seen.fMsg->ClassName();
            EXPECT_EQ(seen.fMsg->GetSender(), Find("cPyScene", voPythonFileMod::Index()));
        }
        // Three of the six messages are enables, in call order: draw on, draw off, physics off.
        // The other three are the two warps, from warp and from move, and the particle update.
        auto enables = Received<voEnableMsg>();
        ASSERT_EQ(enables.size(), 3u);
        EXPECT_TRUE(enables[0].second->Cmd(voEnableMsg::kDrawable) &&
                    enables[0].second->Cmd(voEnableMsg::kEnable) &&
                    enables[0].second->Type(voEnableMsg::kDrawable));
        EXPECT_TRUE(enables[1].second->Cmd(voEnableMsg::kDisable));
        // enable(0) is a disable: the message must carry the disable command and must not carry
        // the enable command beside it.
        EXPECT_TRUE(enables[2].second->Cmd(voEnableMsg::kPhysical) &&
                    enables[2].second->Cmd(voEnableMsg::kDisable) &&
                    !enables[2].second->Cmd(voEnableMsg::kEnable));
        for (const auto& [who, msg] : enables)
            EXPECT_TRUE(msg->HasBCastFlag(voMessage::kPropagateToModifiers));
        // Empties the list, so that the second round counts six messages again and not twelve.
        Delivered();
    }
}

TEST_F(SceneObjectTest, ParticleSettersSendTheirParameterIds) {
    // The position in this table is the parameter id the setter must send, from 0 for
    // setParticlesPerSecond to 11 for setParticleLifeMaximum. Reordering the names breaks the
    // test.
    const char* setters[] = {
        "setParticlesPerSecond", "setInitPitchRange",      "setInitYawRange",
        "setVelocityMinimum",    "setVelocityMaximum",     "setWidthSize",
        "setHeightSize",         "setScaleMinimum",        "setScaleMaximum",
        "setGeneratorLife",      "setParticleLifeMinimum", "setParticleLifeMaximum"};
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)"), "");
    // The value is built from the id so that a mixed-up pair shows: id 5 runs setWidthSize(5.5)
    // and must arrive as parameter 5 with value 5.5. Halves are exact in a float, so the
    // comparison needs no tolerance.
    for (uint32_t id = 0; id < 12; ++id) {
        ASSERT_EQ(Exec(std::string("h.particle.") + setters[id] + "(" + std::to_string(id) + ".5)"),
                  "");
        const auto sent = Received<voParticleUpdateMsg>();
        ASSERT_EQ(sent.size(), 1u) << setters[id];
        EXPECT_EQ(sent[0].second->GetParamID(), id) << setters[id];
        EXPECT_EQ(sent[0].second->GetParamValue(), id + 0.5f);
        // The whole mask is compared, so a network flag on a handle whose net force was never
        // turned on would fail here.
        EXPECT_EQ(sent[0].second->GetAllBCastFlags(),
                  voMessage::kLocalPropagate | voMessage::kPropagateToModifiers);
        Delivered();
        // The strings behind both c_str() calls are temporaries. They live until the end of this
        // full statement, which covers the run of Check; storing the pointers for later use would
        // leave them dangling.
        Check({{(std::string("h.particle.") + setters[id] + "('x')").c_str(),
                (std::string("TypeError: ") + setters[id] + " expects a float").c_str()}});
    }
}

TEST_F(SceneObjectTest, MoveAndRotateStartFromTheLocalToWorldMatrix) {
    // The crate has physics: a warp with flags 0 to L x S, one per receiver.
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)\nh.physics.move(vtVector3(1, 0, 0), 2.0)"), "");
    // The step is multiplied on the right of the local-to-world matrix, so it is taken in the
    // object's own frame. The crate stands at (5, 0, 0) unturned, so two along its +x gives (7, 0,
    // 0).
    auto warps = Received<voWarpMsg>();
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].second->GetWarpFlags(), 0u);
    EXPECT_EQ(warps[0].second->GetNumReceivers(), 1u);
    EXPECT_EQ(warps[0].second->GetTransform().GetTranslate(), crVector3(7.f, 0.f, 0.f));
    // The coordinate interface carried it out.
    EXPECT_EQ(LocalToWorld("Crate").GetTranslate(), crVector3(7.f, 0.f, 0.f));
    Delivered();

    // A point warps with kFlushTransform to a pure translation.
    ASSERT_EQ(Exec("h.physics.warp(vtPoint3(1, 2, 3))"), "");
    warps = Received<voWarpMsg>();
    ASSERT_EQ(warps.size(), 1u);
    // This is where warp differs from move: move sends flags of 0, warp to a point sends
    // kFlushTransform.
    EXPECT_EQ(warps[0].second->GetWarpFlags(), voWarpMsg::kFlushTransform);
    crMatrix44 translation;
    translation.MakeTranslateMat(crVector3(1.f, 2.f, 3.f));
    EXPECT_EQ(warps[0].second->GetTransform().GetTranslate(), crVector3(1.f, 2.f, 3.f));
    // The unit entry on the diagonal and the zero beside it show that warping to a point keeps no
    // turn from the old transform.
    EXPECT_EQ(warps[0].second->GetTransform().fMap[0][0], 1.f);
    EXPECT_EQ(warps[0].second->GetTransform().fMap[0][1], 0.f);
    Delivered();

    // The stage has no physics: it changes at once, in its own frame (its
    // +x points along world +y).
    ASSERT_EQ(Exec("SO.physics.move(vtVector3(1, 0, 0), 2.0)"), "");
    EXPECT_EQ(Delivered(), 0u);
    // The stage starts at (1, 2, 3). Two along its own +x is two along world +y, so only y
    // changes, from 2 to 4; a step taken in world axes would have given (3, 2, 3).
    EXPECT_EQ(LocalToWorld("Stage").GetTranslate(), crVector3(1.f, 4.f, 3.f));
    // Its world-to-local is the inverse of the new transform.
    const crMatrix44 product = Object("Stage")->GetWorldToLocal() * LocalToWorld("Stage");
    // A matrix times its inverse is the identity up to rounding. A world-to-local left over from
    // before the move would show up in the translation column.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.fMap[r][c], r == c ? 1.f : 0.f, 1e-6f);

    // A quarter turn about z takes +x to +y.
    ASSERT_EQ(Exec("h = vtSceneobject(K[2], T.key)\n"
                   "h.physics.rotate(1.5707963, vtVector3(0, 0, 1))"),
              "");
    // For a turn by a about z, +x goes to (cos a, sin a, 0). With a near half of pi that is (0, 1,
    // 0), which also fixes the direction of the turn as counter-clockwise.
    const crMatrix44 turned = LocalToWorld("Plain");
    const crVector3 x = turned * crVector3(1.f, 0.f, 0.f);
    EXPECT_NEAR(x.fX, 0.f, 1e-6f);
    EXPECT_NEAR(x.fY, 1.f, 1e-6f);
    EXPECT_NEAR(x.fZ, 0.f, 1e-6f);

    // The quaternion is normalised whole: an axis of length 2 turns further.
    const crMatrix44 unit = koPhysics::IRotationStep(0.5f, crVector3(0.f, 0.f, 1.f));
    // With the usual half-angle quaternion, doubling the axis doubles the sine part but not the
    // cosine part. For 0.5 radians the tangent of the half angle goes from about 0.255 to 0.511,
    // so the turn grows from 0.5 to about 0.94 radians, well past the margin of 0.1 below.
    const crMatrix44 longer = koPhysics::IRotationStep(0.5f, crVector3(0.f, 0.f, 2.f));
    EXPECT_GT(std::atan2(longer.fMap[1][0], longer.fMap[0][0]),
              std::atan2(unit.fMap[1][0], unit.fMap[0][0]) + 0.1f);
    // A zero quaternion is no turn rather than NaN; a zero axis leaves the
    // cosine alone, which normalises to no turn too.
    for (float radians : {3.1415927f, 1.f}) {
        // At 3.1415927 the cosine of the half angle is tiny but not zero, the hardest case for
        // dividing by the length. Its sign does not matter, since a quaternion and its negative
        // stand for the same turn.
        const crMatrix44 none = koPhysics::IRotationStep(radians, crVector3(0.f, 0.f, 0.f));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(none.fMap[r][c], r == c ? 1.f : 0.f, 1e-6f) << radians;
    }
    // No float radians gives a cosine of exactly 0; an angle that is not a
    // number leaves nothing to normalise either.
    const crMatrix44 zero = koPhysics::IRotationStep(std::nanf(""), crVector3(0.f, 0.f, 0.f));
    // NaN equals nothing, not even itself, so this exact comparison passes only if the step fell
    // back to a real matrix entry of 1.
    EXPECT_EQ(zero.fMap[0][0], 1.f);
}

// On an object with a body of the physics layer, the warp to L x S moves
// the body there.
TEST_F(SceneObjectTest, MoveWarpsARealBodyToTheLocalToWorldStep) {
    // The simulation is set up before BallPhys is loaded, and the checks below make sure that the
    // loaded physical has an actor and is the one Ball's simulation interface holds. Without them
    // a missing body could pass for one that did not move.
    ASSERT_TRUE(voSimulationMgr::Init());
    voSimulationMgr::GetInstance()->Resume();
    ASSERT_NE(Load("Ball", RecordingSceneObjectIDX), nullptr);
    auto* physical = voPXPhysical::ConvertNoRef(Load("BallPhys", voPXPhysical::Index()));
    ASSERT_NE(physical, nullptr);
    ASSERT_NE(physical->GetActor(), nullptr);
    ASSERT_EQ(Object("Ball")->GetSimulationInterface()->GetPhysical(), physical);
    BindKey("ballKey", Find("Ball", RecordingSceneObjectIDX));
    // Drops whatever loading the ball sent, so that the warp counted below comes from the script.
    Delivered();

    // Two along its own +x, which points along world +y.
    ASSERT_EQ(Exec("b = vtSceneobject(ballKey, T.key)\nb.physics.move(vtVector3(1, 0, 0), 2.0)"),
              "");
    const auto warps = Received<voWarpMsg>();
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].first, "Ball");
    EXPECT_EQ(warps[0].second->GetWarpFlags(), 0u);
    EXPECT_EQ(warps[0].second->GetTransform().GetTranslate(), crVector3(1.f, 4.f, 3.f));
    EXPECT_EQ(LocalToWorld("Ball").GetTranslate(), crVector3(1.f, 4.f, 3.f));
    crMatrix44 l2w, w2l;
    // Reads the transform back from the physical itself. The check just before covers the
    // coordinate interface, which could be right while the body stayed behind.
    physical->GetTransform(l2w, w2l);
    const crVector3 at = l2w.GetTranslate();
    EXPECT_NEAR(at.fX, 1.f, 1e-5f);
    EXPECT_NEAR(at.fY, 4.f, 1e-5f);
    EXPECT_NEAR(at.fZ, 3.f, 1e-5f);
    // Still turned: its +x along world +y.
    const crVector3 x = l2w * crVector3(1.f, 0.f, 0.f);
    // A vector is multiplied as a direction, without the translation: with (1, 4, 3) added, x
    // would be 1 and y would be 5.
    EXPECT_NEAR(x.fX, 0.f, 1e-5f);
    EXPECT_NEAR(x.fY, 1.f, 1e-5f);
}

// A receiver that cannot be moved does not stop the loop. Bare is put first in the list on
// purpose: Plain and Crate come after it and must still move before the error is raised.
TEST_F(SceneObjectTest, MoveRaisesAfterTheOtherReceiversMoved) {
    ASSERT_EQ(Exec("h = vtSceneobject(K[3], T.key)\nh.addKey(K[2])\nh.addKey(K[1])"), "");
    Check({{"h.physics.move(vtVector3(0, 1, 0), 1.0)",
            "RuntimeError: Sceneobject Bare does not have a coordinate interface."}});
    EXPECT_EQ(LocalToWorld("Plain").GetTranslate(), crVector3(0.f, 1.f, 0.f));
    const auto warps = Received<voWarpMsg>();
    // Only the crate gets a message. Plain has no physics, so its coordinate interface was changed
    // directly and sent nothing.
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].first, "Crate");
    EXPECT_EQ(LocalToWorld("Crate").GetTranslate(), crVector3(5.f, 1.f, 0.f));
    Delivered();
    Check({{"h.physics.rotate(1.0, vtVector3(0, 0, 1))",
            "RuntimeError: Sceneobject Bare does not have a coordinate interface."}});
    // rotate keeps the same rule as move: the error names Bare, yet the crate behind it still got
    // its warp.
    EXPECT_EQ(Received<voWarpMsg>().size(), 1u);
}

TEST_F(SceneObjectTest, PhysicsSimulationMessagesAndScriptMadeObjects) {
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)\n"
                   "h.physics.impulse(vtVector3(1, 2, 3))\n"
                   "h.physics.damp(1.5)\n"
                   "h.physics.setLinearVelocity(vtVector3(4, 0, 0))\n"
                   "h.physics.setAngularVelocity(vtVector3(0, 5, 0))\n"
                   "h.physics.suppress(1)\n"
                   "h.physics.suppress(0)\n"),
              "");
    // Asking for the base type gathers the four derived messages in call order, which is why each
    // index below can be converted to one exact type. The two suppress calls are not among them,
    // as they send enable messages.
    const auto sims = Received<voSimulationMsg>();
    ASSERT_EQ(sims.size(), 4u);
    EXPECT_EQ(voImpulseMsg::ConvertNoRef(sims[0].second)->Impulse(), crVector3(1.f, 2.f, 3.f));
    EXPECT_EQ(voDampMsg::ConvertNoRef(sims[1].second)->Damp(), 1.5f);
    EXPECT_EQ(voLinearVelocityMsg::ConvertNoRef(sims[2].second)->Velocity(),
              crVector3(4.f, 0.f, 0.f));
    EXPECT_EQ(voAngularVelocityMsg::ConvertNoRef(sims[3].second)->AngularVelocity(),
              crVector3(0.f, 5.f, 0.f));
    const auto enables = Received<voEnableMsg>();
    ASSERT_EQ(enables.size(), 2u);
    // The argument is turned round on the way: suppress(1) disables and suppress(0) enables.
    EXPECT_TRUE(enables[0].second->Cmd(voEnableMsg::kDisable));
    EXPECT_TRUE(enables[1].second->Cmd(voEnableMsg::kEnable));
    Delivered();

    // One a script makes has no receivers: everything is accepted, nothing
    // sent.
    ASSERT_EQ(Exec("c = vtPhysics(1, 'x')\n"
                   "c.enable()\nc.warp(vtMatrix44())\nc.move(vtVector3(1, 0, 0), 1.0)\n"
                   "c.impulse(vtVector3())\nc.force(vtVector3())\nc.resetSyncState()\n"
                   "c.warpObj(K[1])\n"),
              "");
    EXPECT_EQ(Delivered(), 0u);
    // warpObj takes the object's own local-to-world.
    ASSERT_EQ(Exec("h.physics.warpObj(K[2])\nh.physics.warpObj(K[3])"), "");
    const auto warps = Received<voWarpMsg>();
    // Two calls but one warp. K[3] is Bare, which has no coordinate interface to take a transform
    // from, so warpObj skips it without an error, unlike move and rotate. The message goes to the
    // crate, the receiver of h, and not to K[2].
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].second->GetWarpFlags(), voWarpMsg::kFlushTransform);
}

TEST_F(SceneObjectTest, AnimationCommandsCarryTheirBits) {
    BindKey("crate", Find("Crate", RecordingSceneObjectIDX));
    ASSERT_EQ(Exec("a = vtAnimation(T.key)\na.addKey(crate)"), "");
    // One script call and what its message must hold. fBits is the full set of command bits;
    // fField points at the message member that carries the argument, or is null when the call
    // carries none, and then fValue is not looked at.
    struct AnimCase {
        const char* fCall;
        std::vector<int> fBits;
        float voAnimCmdMsg::*fField;
        float fValue;
    };
    using A = voAnimCmdMsg;
    // play and resume differ by one bit: play also goes back to the beginning. looped(2) shows
    // that a nonzero number counts as true, and skipToTime(4) that an integer is taken where a
    // float is expected.
    const AnimCase cases[] = {
        {"a.play()", {A::kContinue, A::kGoToBegin}, nullptr, 0.f},
        {"a.stop()", {A::kStop}, nullptr, 0.f},
        {"a.resume()", {A::kContinue}, nullptr, 0.f},
        {"a.playToTime(2.5)", {A::kPlayToTime}, &A::fTime, 2.5f},
        {"a.playToPercentage(0.25)", {A::kPlayToPercentage}, &A::fTime, 0.25f},
        {"a.skipToTime(4)", {A::kGoToTime}, &A::fTime, 4.f},
        {"a.looped(2)", {A::kSetLooping}, nullptr, 0.f},
        {"a.looped(0)", {A::kUnSetLooping}, nullptr, 0.f},
        {"a.backwards(1)", {A::kSetBackwards}, nullptr, 0.f},
        {"a.backwards(0)", {A::kSetForewards}, nullptr, 0.f},
        {"a.setLoopStart(1.5)", {A::kSetLoopBegin}, &A::fLoopBegin, 1.5f},
        {"a.setLoopEnd(3.5)", {A::kSetLoopEnd}, &A::fLoopEnd, 3.5f},
        {"a.speed(0.5)", {A::kSetSpeed}, &A::fSpeed, 0.5f},
        {"a.skipToBegin()", {A::kGoToBegin}, nullptr, 0.f},
        {"a.skipToEnd()", {A::kGoToEnd}, nullptr, 0.f},
        {"a.skipToLoopBegin()", {A::kGoToLoopBegin}, nullptr, 0.f},
        {"a.skipToLoopEnd()", {A::kGoToLoopEnd}, nullptr, 0.f},
        {"a.incrementForward()", {A::kIncrementForward}, nullptr, 0.f},
        {"a.incrementBackward()", {A::kIncrementBackward}, nullptr, 0.f},
    };
    const voKey scriptMod = Find("cPyScene", voPythonFileMod::Index());
    for (const AnimCase& c : cases) {
        ASSERT_EQ(Exec(c.fCall), "") << c.fCall;
        const auto sent = Received<voAnimCmdMsg>();
        ASSERT_EQ(sent.size(), 1u) << c.fCall;
        const voAnimCmdMsg* msg = sent[0].second;
        EXPECT_EQ(Bits(msg), c.fBits) << c.fCall;
        // Reading through a null member pointer is undefined, so cases without a value must skip
        // this check.
        if (c.fField) {
            EXPECT_EQ(msg->*c.fField, c.fValue) << c.fCall;
        }
        EXPECT_EQ(msg->GetSender(), scriptMod);
        EXPECT_EQ(msg->GetAllBCastFlags(), voMessage::kLocalPropagate) << c.fCall;
        EXPECT_EQ(msg->GetAnimName(), "");
        Delivered();
    }

    // playRange skips, then plays, unchecked; a key twice is named twice;
    // the name and net force travel.
    ASSERT_EQ(Exec("a.addKey(crate)\na.setAnimName('Lid')\na.netForce(1)\na.playRange(2.0, 1.0)"),
              "");
    const auto range = Received<voAnimCmdMsg>();
    ASSERT_EQ(range.size(), 4u); // two messages, each delivered twice
    EXPECT_EQ(range[0].second->GetNumReceivers(), 2u);
    // The begin time 2.0 lies after the end time 1.0 and both still go out as given. Entries 0 and
    // 1 are the two deliveries of the skip, 2 and 3 those of the play.
    EXPECT_EQ(Bits(range[0].second), std::vector<int>{A::kGoToTime});
    EXPECT_EQ(range[0].second->fTime, 2.f);
    EXPECT_EQ(Bits(range[2].second), std::vector<int>{A::kPlayToTime});
    EXPECT_EQ(range[2].second->fTime, 1.f);
    EXPECT_EQ(range[2].second->GetAnimName(), "Lid");
    EXPECT_EQ(range[2].second->GetAllBCastFlags(), 0xA40u);
    Delivered();

    Check({
        {"a.getFirstKey().getName()", "Crate"},
        {"vtAnimation().getFirstKey()", "None"},
        {"vtAnimation().play()", "None"},
        {"vtAnimation(None)", "TypeError: __init__ expects an optional vtKey"},
        {"a.sender(1)", "TypeError: sender requires a vtKey argument"},
        {"a.playRange(1)", "TypeError: playRange requires two floating-point arguments"},
        {"a.setAnimName(1)", "TypeError: setAnimName requires a string argument"},
        {"a.looped('x')", "TypeError: looped requires a boolean argument"},
        {"vtAnimation.__doc__", "Params: key=None\nVosmar animation class"},
        {"vtAnimation.getFirstKey.__doc__",
         "This will return a vtKey object that is the first receiver (target)\nHowever, if the "
         "parent is not a modifier or not loaded, then None is returned."},
    });
    // Neither the calls with wrong arguments nor play on an animation without keys sent anything.
    EXPECT_EQ(Delivered(), 0u);
}

// ---- Input interface and clusters ----

TEST_F(SceneObjectTest, TelescopeIsPushedOnceAndPoppedAsItWasPushed) {
    ASSERT_EQ(Exec("ii = vtInputInterface('any', 1)\nii.popTelescope()\n"
                   "ii.pushTelescope()\nii.pushTelescope()"),
              "");
    auto sent = Received<voInputIfaceMgrMsg>();
    // One message from four calls: the pop with nothing pushed and the second push while a layer
    // is up are both ignored.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second->GetCommand(), voInputIfaceMgrMsg::kAddInterface);
    voInputInterface* first = sent[0].second->GetIFace();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPriorityLevel(), voInputInterface::kTelescopeInputPriority);
    // The message names no receivers and goes out by exact type, so the sender needs no key of the
    // input manager.
    EXPECT_TRUE(sent[0].second->HasBCastFlag(voMessage::kBCastByExactType));
    EXPECT_EQ(sent[0].second->GetNumReceivers(), 0u);
    // The messages noted keep the layer alive for the comparison below.
    ASSERT_EQ(Exec("ii.popTelescope()\nii.popTelescope()\nii.pushTelescope()"), "");
    sent = Received<voInputIfaceMgrMsg>();
    // The list was not emptied since the first push, so entry 0 is still that message. Of the
    // three new calls the second pop sends nothing, which leaves one remove and one add.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].second->GetCommand(), voInputIfaceMgrMsg::kRemoveInterface);
    EXPECT_EQ(sent[1].second->GetIFace(), first);
    EXPECT_EQ(sent[2].second->GetCommand(), voInputIfaceMgrMsg::kAddInterface);
    // A new push makes a new layer. Comparing addresses proves this only while the old layer is
    // alive, since freed memory could be handed out again.
    EXPECT_NE(sent[2].second->GetIFace(), first);
    // Dropping the object pops nothing.
    Delivered();
    ASSERT_EQ(Exec("ii = None"), "");
    EXPECT_EQ(Delivered(), 0u);
}

TEST_F(SceneObjectTest, ClusterShowsAndHidesOnlyWhenItsDrawableIsThere) {
    const voKey cluster = Find("Cluster", voClusterGroup::Index(), kOtherLoc);
    ASSERT_TRUE(cluster);
    Check({
        {"vtCluster(K[5]).setVisible(0)", "None"},
        {"vtCluster(K[5]).setVisible(1)", "None"},
        // A key of something else is no cluster either.
        {"vtCluster(K[1]).setVisible(0)", "None"},
        {"vtCluster(K[5]).setVisible('x')", "TypeError: setVisible expects a boolean"},
        {"vtCluster()", "TypeError: __init__ expects a vtKey"},
        {"vtCluster(3)", "TypeError: __init__ expects a vtKey"},
    });
    // Asking an unloaded cluster to show or hide must not load it.
    EXPECT_EQ(cluster->ObjectIsLoaded(), nullptr);

    // Loaded and unpacked on its first frame, it shows and hides its
    // drawable.
    auto* tufts = voClusterGroup::ConvertNoRef(Load("Tufts", voClusterGroup::Index()));
    ASSERT_NE(tufts, nullptr);
    // The group is loaded but has no drawable until the frame below, so this call has nothing to
    // act on. The check after the frame shows that the request is not remembered: the drawable
    // starts out visible.
    Check({{"vtCluster(K[6]).setVisible(0)", "None"}});
    Evaluate(1.0, 0.1f);
    ASSERT_TRUE(tufts->GetDrawable());
    fKeys.push_back(tufts->GetDrawable());
    auto* spans = voDrawableSpans::ConvertNoRef(tufts->GetDrawable()->ObjectIsLoaded());
    ASSERT_NE(spans, nullptr);
    EXPECT_FALSE(spans->GetNativeProperty(voDrawable::kPropNoDraw));
    ASSERT_EQ(Exec("c = vtCluster(K[6])\nc.setVisible(0)"), "");
    // The property is the reverse of the argument: setVisible(0) sets kPropNoDraw, and any nonzero
    // number, such as the 2 below, clears it.
    EXPECT_TRUE(spans->GetNativeProperty(voDrawable::kPropNoDraw));
    ASSERT_EQ(Exec("c.setVisible(2)"), "");
    EXPECT_FALSE(spans->GetNativeProperty(voDrawable::kPropNoDraw));
}

} // namespace
