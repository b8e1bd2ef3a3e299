// vtSceneobject from scripts: reading, the messages of the handle, its texts and errors.
#include "SceneObjectFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// Checks the script handle for scene objects in three ways: by the values scripts read from it, by
// the messages its methods send, and by the exact doc and error texts. The fixture provides a
// handle SO for the object Stage, a list K of keys and a script modifier T whose key acts as
// sender. Scripts are run with Exec or compared as text with Check, and the messages are then read
// with Received and cleared with Delivered before the next step. Some tests also take the C++
// object behind a script handle and look at its key lists, parts and flags directly.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace scenetest;

// ---- Reading ----

TEST_F(SceneObjectTest, ReadsTransformsAndAxesOfTheFirstObject) {
    // All the transform texts come from one matrix. Its first row (0, -1, 0, 1) says that local +y
    // points along world -x, so view, the negated second column, is (1, 0, 0). The inverse starts
    // with (0, 1, 0, -2): local x is world y less 2. Zeros print as -0.0 where a zero was negated.
    // Each call makes a new matrix object, hence the False for the identity test. Sound names are
    // matched with case, and a name that is not found gives -1.
    Check({
        {"SO.getName()", "Stage"},
        {"S.Triple(SO.position())", "(1.0, 2.0, 3.0)"},
        // view and right are the negated second and first columns.
        {"S.Triple(SO.view())", "(1.0, -0.0, -0.0)"},
        {"S.Triple(SO.right())", "(-0.0, -1.0, -0.0)"},
        {"S.Triple(SO.up())", "(0.0, 0.0, 1.0)"},
        {"S.Rows(SO.getLocalToWorld())[0]", "(0.0, -1.0, 0.0, 1.0)"},
        {"S.Rows(SO.getWorldToLocal())[0]", "(0.0, 1.0, 0.0, -2.0)"},
        {"S.Rows(SO.getLocalToParent()) == S.Rows(SO.getLocalToWorld())", "True"},
        {"type(SO.getParentToLocal()).__name__", "vtMatrix44"},
        {"SO.getLocalToWorld() is SO.getLocalToWorld()", "False"},
        {"[k.getName() for k in SO.getResponders()]", "['StageResponder']"},
        {"[k.getName() for k in SO.getPythonMods()]", "['cPyScene']"},
        {"SO.getResponderState()", "0"},
        {"(SO.isAvatar(), SO.isHuman(), S.Triple(SO.avatarVelocity()))",
         "(False, False, (0.0, 0.0, 0.0))"},
        // Without a client application every object counts as this client's.
        {"SO.isLocallyOwned()", "True"},
        {"SO.getSoundIndex('Door')", "0"},
        {"SO.getSoundIndex('door')", "-1"},
    });

    // Without a coordinate interface the transforms and axes raise.
    ASSERT_EQ(Exec("h = vtSceneobject(K[3], T.key)"), "");
    // Bare is loaded but has no coordinate interface. All eight getters must then raise an error
    // that names the object, and not return a zero vector or an identity matrix.
    for (const char* call : {"getLocalToWorld", "getWorldToLocal", "getLocalToParent",
                             "getParentToLocal", "position", "view", "up", "right"})
        EXPECT_EQ(test::EvalScript(std::string("h.") + call + "()"),
                  "RuntimeError: Sceneobject Bare does not have a coordinate interface.")
            << call;
}

TEST_F(SceneObjectTest, SoundsTakeANewFile) {
    auto* door = RecordingStreamingSound::ConvertNoRef(
        Find("Door", RecordingStreamingSound::Index())->ObjectIsLoaded());
    // The sound is one of the fixture's recording kind, which notes each file it is given, so the
    // test can check the order of calls without playing anything.
    ASSERT_NE(door, nullptr);
    // An index without a sound changes nothing.
    ASSERT_EQ(Exec("SO.setSoundFilename(0, 'door_open.ogg', 2)\n"
                   "SO.setSoundFilename(4, 'other.ogg', 0)\n"
                   "SO.setSoundFilename(0, 'door_shut.ogg', 0)"),
              "");
    // Index 4 has no sound, so other.ogg is missing from the list and no error is raised. The last
    // argument is taken as a boolean: 2 is noted as true.
    const std::vector<std::pair<std::string, bool>> expected = {{"door_open.ogg", true},
                                                                {"door_shut.ogg", false}};
    EXPECT_EQ(door->fGiven, expected);
}

// A handle that names nothing reads the absent values and sends nothing.
TEST_F(SceneObjectTest, EmptyHandleGivesAbsentValuesAndSendsNothing) {
    // The handle is made from C++ with a null key, since the script constructor wants two vtKey
    // objects.
    Bind("empty", pySceneObject::New(voKey()));
    // The helper S.Empties gathers the readings into one tuple, and S.Commands gathers the results
    // of the commands into a set. A set of just None means that each command returned None and
    // none of them raised.
    Check({
        {"S.Empties(empty)", "(None, '', (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), "
                             "(0.0, 0.0, 0.0), True, False, False, False, -1, -1, [], [], "
                             "(0.0, 0.0, 0.0))"},
        {"S.Commands(empty, T.key)", "{None}"},
        {"empty.particle.setWidthSize(1.0)", "None"},
    });
    EXPECT_EQ(Delivered(), 0u);

    // A handle whose object is not loaded is as empty.
    fMgr->Unload(Find("Plain", RecordingSceneObjectIDX));
    // The key outlives its object, so this handle still has a name. That is why the tuple below
    // starts with 'Plain' after its first item is cut off, while the other values match those of
    // the empty handle. A loaded object without a coordinate interface raises for its position; an
    // unloaded one reads as zeros.
    ASSERT_EQ(Exec("h = vtSceneobject(K[2], T.key)"), "");
    Check({{"S.Empties(h)[1:]", "('Plain', (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), "
                                "(0.0, 0.0, 0.0), True, False, False, False, -1, -1, [], [], "
                                "(0.0, 0.0, 0.0))"},
           {"S.Commands(h, T.key)", "{None}"}});
    // Checked again for the unloaded object: its key is valid, yet no command sends to it.
    EXPECT_EQ(Delivered(), 0u);
}

// Two handles are equal when their first keys are equal. The sender and the keys added later play
// no part, so code that compares handles cannot use the result to tell whether they reach the same
// objects.
TEST_F(SceneObjectTest, EqualityFollowsTheFirstKeyAndFindMatchesWholeNames) {
    // Two separate handles without a key are made, to show that they equal each other and not a
    // handle with one.
    Bind("empty", pySceneObject::New(voKey()));
    Bind("e", pySceneObject::New(voKey()));
    // Both h and a start with the crate but differ in sender and in second key: h goes on with
    // Plain, a with Bare.
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)\n"
                   "a = vtSceneobject(K[1], K[2])\n"
                   "a.addKey(K[3])\n"
                   "h.addKey(K[2])\n"),
              "");
    // Comparisons give the numbers 1 and 0 and not booleans. Another type on the right, even the
    // key itself, is simply not equal, but an ordering such as < raises. findObject looks through
    // the names of the listed objects, here Crate and Plain, and wants the whole name with its
    // case: a shorter, longer or lower-case one raises KeyError. What it finds is a new handle for
    // that one object.
    Check({
        {"(h == a, h != a)", "(1, 0)"},
        {"(empty == e, empty == h, h == empty, empty != h)", "(1, 0, 0, 1)"},
        {"(h == None, h == K[1], h != 3)", "(0, 0, 1)"},
        {"h < a", "NotImplementedError: invalid comparison for a vtSceneobject object"},
        {"hash(h)", "TypeError: unhashable type: 'Vosmar.vtSceneobject'"},
        {"h.findObject('Plain').getName()", "Plain"},
        {"h.findObject('Plain') == vtSceneobject(K[2], T.key)", "1"},
        {"h.findObject('plain')", "KeyError: 'plain'"},
        {"h.findObject('Pla')", "KeyError: 'Pla'"},
        {"h.findObject('PlainX')", "KeyError: 'PlainX'"},
        {"h.findObject(2)", "TypeError: findObject expects a string"},
        // The handle found sends as the script modifier, net force off.
        {"(lambda f: (f.getKey().getName(), f.draw is f.draw))(h.findObject('Crate'))",
         "('Crate', True)"},
    });
}

// The handle and its four parts each keep their own copy of the key list, so addKey and netForce
// have to update all of them. If one were missed, the handle and that part would act on different
// objects.
TEST_F(SceneObjectTest, PartsHoldTheKeysTheSenderAndTheNetForceFlag) {
    // d keeps the draw part from before any change, so that the later identity checks show that
    // addKey and netForce work on the same part and do not replace it.
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)\nd = h.draw"), "");
    // These Python calls return borrowed references, so there is nothing to release here. The
    // handle taken from the dictionary stays valid only while the script still holds it under the
    // name h.
    PyObject* main = PyModule_GetDict(PyImport_AddModule("__main__"));
    pySceneObject* handle = pySceneObject::ConvertFrom(PyDict_GetItemString(main, "h"));
    ASSERT_NE(handle, nullptr);
    voKey none;
    Bind("noKey", pyKey::New(none));
    // A key that names nothing is dropped, but a duplicate is kept: after these calls the list is
    // crate, plain, plain, and a message to it would name Plain twice.
    ASSERT_EQ(Exec("h.addKey(noKey)\nh.addKey(K[2])\nh.addKey(K[2])"), "");
    const voKey crate = Find("Crate", RecordingSceneObjectIDX);
    const voKey plain = Find("Plain", RecordingSceneObjectIDX);
    const voKey scriptMod = Find("cPyScene", voPythonFileMod::Index());
    const std::vector<voKey> expected = {crate, plain, plain};
    EXPECT_EQ(handle->fSceneObjects, expected);
    // The four parts have different types, and a braced list in a range loop needs a single one,
    // hence the casts to the common base.
    for (koSceneHelper* part : {static_cast<koSceneHelper*>(handle->Draw()),
                                static_cast<koSceneHelper*>(handle->Physics()),
                                static_cast<koSceneHelper*>(handle->Avatar()),
                                static_cast<koSceneHelper*>(handle->Particle())}) {
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->fRecvr, expected);
        EXPECT_EQ(part->fSender, scriptMod);
        EXPECT_FALSE(part->fNetForce);
    }
    ASSERT_EQ(Exec("h.netForce(1)"), "");
    // The flag is checked on the part objects themselves, which existed before the call.
    EXPECT_TRUE(handle->Draw()->fNetForce && handle->Physics()->fNetForce &&
                handle->Avatar()->fNetForce && handle->Particle()->fNetForce);
    // The key of the handle is the first of its list, whatever was added afterwards.
    EXPECT_EQ(handle->getObjKey(), crate);

    // The parts are the handle's own objects, and read-only.
    Check({
        {"h.draw is d", "True"},
        {"[type(getattr(h, n)).__name__ for n in ('draw', 'physics', 'avatar', 'particle')]",
         "['vtDraw', 'vtPhysics', 'vtAvatar', 'vtParticle']"},
        {"setattr(h, 'draw', None)", "RuntimeError: draw is read-only"},
        {"setattr(h, 'physics', None)", "RuntimeError: physics is read-only"},
        {"setattr(h, 'avatar', None)", "RuntimeError: avatar is read-only"},
        {"delattr(h, 'particle')", "RuntimeError: particle is read-only"},
        {"h.draw is d", "True"},
    });

    // The script modifier's key names its target; a modifier with no target
    // names nothing.
    Check({{"T.key.getSceneObject().getName()", "Stage"},
           {"T.key.getSceneObject() == SO", "1"},
           {"K[4].getSceneObject()", "None"},
           {"K[1].getSceneObject().getName()", "Crate"}});

    // The first image library of the first object.
    pySceneObject* stage = pySceneObject::ConvertFrom(PyDict_GetItemString(main, "SO"));
    ASSERT_NE(stage, nullptr);
    // Gives the key of the library and not the library object; an object without one gives a null
    // key, as the last check of this test shows for the crate.
    EXPECT_EQ(stage->IFirstImageLibMod(), Find("LibA", voImageLibMod::Index()));
    // Scripts see it alone, as a library that holds its key; an object
    // without one gives an empty tuple.
    Check({{"[type(m).__name__ for m in SO.getImageLibMods()]", "['vtImageLibMod']"},
           {"SO.getImageLibMods()[0].getNames()", "()"},
           {"(h.getImageLibMods(), vtSceneobject(K[3], T.key).getImageLibMods())", "((), ())"}});
    // A method call returns a new reference, which pyObjectRef takes over and releases at the end
    // of the test. The tuple has to live that long, because the item read from it below is only
    // borrowed.
    pyObjectRef libs(
        PyObject_CallMethod(PyDict_GetItemString(main, "SO"), "getImageLibMods", nullptr));
    // PyTuple_GET_ITEM checks neither the type nor the bounds, so both are settled here before the
    // item is read.
    ASSERT_TRUE(libs && PyTuple_Check(libs.Get()) && PyTuple_GET_SIZE(libs.Get()) == 1);
    pyImageLibMod* lib = pyImageLibMod::ConvertFrom(PyTuple_GET_ITEM(libs.Get(), 0));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->fModifierKey, Find("LibA", voImageLibMod::Index()));
    // The wrapper stores a key, and GetModifier turns it into the loaded object it names.
    EXPECT_EQ(lib->GetModifier(), Find("LibA", voImageLibMod::Index())->ObjectIsLoaded());
    // The handle the script modifier made for its target: the target in every
    // part, the modifier as their sender.
    const std::vector<voKey> stageKeys = {Find("Stage", RecordingSceneObjectIDX)};
    EXPECT_EQ(stage->Physics()->fRecvr, stageKeys);
    EXPECT_EQ(stage->Avatar()->fRecvr, stageKeys);
    EXPECT_EQ(stage->Particle()->fSender, scriptMod);
    // The script modifier is both the sender held by the parts and the modifier held by the
    // handle.
    EXPECT_EQ(stage->GetPyMod(), scriptMod);
    EXPECT_FALSE(handle->IFirstImageLibMod());
}

// Avatars are found on any object of the list, not only the first.
TEST_F(SceneObjectTest, AvatarsAreFoundOnAnyListedObject) {
    // Plain comes first and the crate second, so a search that stopped at the first object would
    // not find the avatar added below.
    ASSERT_EQ(Exec("h = vtSceneobject(K[2], T.key)\nh.addKey(K[1])"), "");
    // The starting point: neither object has an avatar yet, so the True further down comes from
    // the modifier added in between.
    Check({{"(h.isAvatar(), h.isHuman())", "(False, False)"}});
    auto* avatar = new voArmatureMod;
    const voKey avatarKey = fMgr->NewKey("CrateAvatar", avatar, kScriptLoc);
    fKeys.push_back(avatarKey);
    Object("Crate")->AddModifier(avatar);
    // The queue is processed after the modifier is attached, so that messages still waiting are
    // handled before the script looks for it.
    crgResMgr::Dispatch()->MsgQueueProcess();
    // An avatar without a brain counts as an avatar but not as a human. SO, whose list holds only
    // Stage, is not affected by an avatar on the crate.
    Check({{"(h.isAvatar(), h.isHuman(), S.Triple(h.avatarVelocity()))",
            "(True, False, (0.0, 0.0, 0.0))"},
           {"SO.isAvatar()", "False"}});
    // This search takes one key and looks at that object alone; going through the list is left to
    // the methods of the handle.
    EXPECT_EQ(koAvatar::IFindArmatureMod(Find("Crate", RecordingSceneObjectIDX)), avatar);
    EXPECT_EQ(koAvatar::IFindArmatureMod(Find("Plain", RecordingSceneObjectIDX)), nullptr);
    // isHuman depends on the brain that is on the avatar: pushing a human one changes the answer
    // for a handle that already exists, so the result is not stored in the handle.
    avatar->PushBrain(new voAvBrainHuman);
    Check({{"h.isHuman()", "True"}});
    // The avatar goes first: the handle finds none.
    Object("Crate")->RemoveModifier(avatar);
    // The avatar is taken off the crate before it is unloaded, so the crate does not keep a
    // modifier that is gone. The same handle must then answer False again.
    fMgr->Unload(avatarKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    Check({{"(h.isAvatar(), h.isHuman())", "(False, False)"}});
}

// ---- Messages of the handle ----

TEST_F(SceneObjectTest, ResponderRunsAsAStateChangeThenATrigger) {
    // Running a responder takes two notify messages, and their order matters: the first sets the
    // state and the second triggers it. Sent the other way round, the trigger would run whatever
    // state was set before.
    ASSERT_EQ(Exec("SO.runAttachedResponder(2)"), "");
    auto sent = Received<voNotifyMsg>();
    ASSERT_EQ(sent.size(), 2u);
    // Both messages have the same envelope: the responder is the only receiver, there is no
    // sender, and the id and time stamp are zero. The flags are compared as a whole mask, so one
    // more or one less fails.
    for (const auto& [who, msg] : sent) {
        EXPECT_EQ(who, "StageResponder");
        EXPECT_EQ(msg->GetAllBCastFlags(), 0x840u);
        EXPECT_FALSE(msg->GetSender());
        EXPECT_EQ(msg->fID, 0);
        EXPECT_EQ(msg->GetTimeStamp(), 0.0);
        EXPECT_EQ(msg->GetNumReceivers(), 1u);
    }
    EXPECT_EQ(sent[0].second->fType, voNotifyMsg::kResponderChangeState);
    // The fState of the message is not the state asked for. That number, 2 here, travels in the
    // event record, while the message itself holds 0 for the state change and 1 for the trigger.
    EXPECT_EQ(sent[0].second->fState, 0.f);
    ASSERT_EQ(sent[0].second->GetEventCount(), 1u);
    auto* event = static_cast<proResponderStateEventData*>(
        sent[0].second->FindEventRecord(proEventData::kResponderState));
    // The record is looked up by its kind and may be missing, so it is checked before it is read.
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->fState, 2);
    EXPECT_EQ(sent[1].second->fType, voNotifyMsg::kActivator);
    EXPECT_EQ(sent[1].second->fState, 1.f);
    EXPECT_EQ(sent[1].second->GetEventCount(), 0u);
    Delivered();

    ASSERT_EQ(Exec("SO.fastForwardAttachedResponder(3)"), "");
    sent = Received<voNotifyMsg>();
    // Fast forward needs no separate trigger: one message of its own type carries the new state.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second->fType, voNotifyMsg::kResponderFF);
    EXPECT_EQ(static_cast<proResponderStateEventData*>(
                  sent[0].second->FindEventRecord(proEventData::kResponderState))
                  ->fState,
              3);
}

// The cameras come from the script modifier whose key is passed in, not from the scene object. The
// region calls send one message for each of its two cameras, in order; the cutscene calls use only
// the first.
TEST_F(SceneObjectTest, CamerasArePushedAndPoppedOneMessageEach) {
    const voKey camA = Find("CamA", voCameraModifier1::Index());
    const voKey camB = Find("CamB", voCameraModifier1::Index());
    const voKey scriptMod = Find("cPyScene", voPythonFileMod::Index());
    // One script call and what it must send: fCameras has one entry per expected message, in
    // order, and fBits is the full set of command bits that each of those messages carries.
    struct CameraCase {
        const char* fCall;
        std::vector<voKey> fCameras;
        std::vector<int> fBits;
    };
    using C = voCameraMsg;
    // A push and a pop both carry kRegionPushCamera, and only the push has kResponderTrigger
    // beside it. Losing that bit would turn a push into a pop. The cut variant adds kCut, and the
    // boolean of pushCutsceneCamera chooses between two different commands.
    const CameraCase cases[] = {
        {"SO.pushCamera(T.key)", {camA, camB}, {C::kRegionPushCamera, C::kResponderTrigger}},
        {"SO.pushCameraCut(T.key)",
         {camA, camB},
         {C::kCut, C::kRegionPushCamera, C::kResponderTrigger}},
        {"SO.popCamera(T.key)", {camA, camB}, {C::kRegionPushCamera}},
        {"SO.pushCutsceneCamera(1, T.key)", {camA}, {C::kPythonOverridePushCut}},
        {"SO.pushCutsceneCamera(0, T.key)", {camA}, {C::kPythonOverridePush}},
        {"SO.popCutsceneCamera(T.key)", {camA}, {C::kPythonOverridePop}},
    };
    for (const CameraCase& c : cases) {
        ASSERT_EQ(Exec(c.fCall), "") << c.fCall;
        const auto sent = Received<voCameraMsg>();
        // The count is checked before the loop, as the loop uses the same index for the messages
        // received and the cameras expected.
        ASSERT_EQ(sent.size(), c.fCameras.size()) << c.fCall;
        for (size_t i = 0; i < sent.size(); ++i) {
            const voCameraMsg* msg = sent[i].second;
            // The camera is both the sender and the new camera, while the script modifier appears
            // only as the triggerer.
            EXPECT_EQ(msg->GetSender(), c.fCameras[i]) << c.fCall;
            EXPECT_EQ(msg->GetNewCam(), c.fCameras[i]) << c.fCall;
            EXPECT_EQ(msg->GetTriggerer(), scriptMod) << c.fCall;
            // The messages go out by type, so whatever listens for camera messages gets them
            // without being named as a receiver.
            EXPECT_EQ(msg->GetAllBCastFlags(), voMessage::kLocalPropagate | voMessage::kBCastByType)
                << c.fCall;
            EXPECT_EQ(Bits(msg), c.fBits) << c.fCall;
        }
        Delivered();
    }
}

// These methods belong to the handle itself and not to a vtAnimation, and the difference shows in
// the message: no sender is set, and the network flags do not follow netForce.
TEST_F(SceneObjectTest, AnimationCommandsGoToTheObjectItself) {
    struct AnimCase {
        const char* fCall;
        const char* fName;
        std::vector<int> fBits;
    };
    // animate continues and goes back to the beginning, for the unnamed animation. playAnimNamed
    // only continues, so to play a named animation from its start a script has to call
    // rewindAnimNamed first.
    const AnimCase cases[] = {
        {"SO.animate()", "", {voAnimCmdMsg::kContinue, voAnimCmdMsg::kGoToBegin}},
        {"SO.rewindAnimNamed('Open')", "Open", {voAnimCmdMsg::kGoToBegin}},
        {"SO.playAnimNamed('Open')", "Open", {voAnimCmdMsg::kContinue}},
        {"SO.stopAnimNamed('Open')", "Open", {voAnimCmdMsg::kStop}},
    };
    // Net force does not reach these.
    ASSERT_EQ(Exec("SO.netForce(1)"), "");
    for (const AnimCase& c : cases) {
        ASSERT_EQ(Exec(c.fCall), "") << c.fCall;
        const auto sent = Received<voAnimCmdMsg>();
        ASSERT_EQ(sent.size(), 1u) << c.fCall;
        EXPECT_EQ(sent[0].first, "Stage");
        // Net force is on at this point, yet the mask is the same fixed value for all four calls.
        EXPECT_EQ(sent[0].second->GetAllBCastFlags(), 0x810u) << c.fCall;
        EXPECT_FALSE(sent[0].second->GetSender());
        EXPECT_EQ(sent[0].second->GetAnimName(), c.fName) << c.fCall;
        EXPECT_EQ(Bits(sent[0].second), c.fBits) << c.fCall;
        Delivered();
    }
}

// The two methods set and clear flags on the loaded sensor directly. The checks follow each call
// at once, with no message queue run in between.
TEST_F(SceneObjectTest, RegionSensorFlagsChangeInPlace) {
    auto* sensor = voVolumeSensorConditionalObject::ConvertNoRef(
        Find("StageSensor", voVolumeSensorConditionalObject::Index())->ObjectIsLoaded());
    ASSERT_NE(sensor, nullptr);
    using V = voVolumeSensorConditionalObject;
    // The flag is cleared first and then set, so that both directions are seen whatever the sensor
    // started with. The 2 in the next call counts as true.
    ASSERT_EQ(Exec("SO.volumeSensorIgnoreExtraEnters(0)"), "");
    EXPECT_FALSE(sensor->HasSensorFlag(V::kIgnoreExtraEnters));
    ASSERT_EQ(Exec("SO.volumeSensorIgnoreExtraEnters(2)"), "");
    EXPECT_TRUE(sensor->HasSensorFlag(V::kIgnoreExtraEnters));
    // The argument is optional here and defaults to true, so a call without one sets the flag.
    ASSERT_EQ(Exec("SO.volumeSensorNoArbitration()"), "");
    EXPECT_TRUE(sensor->HasSensorFlag(V::kNoServerArbitration));
    ASSERT_EQ(Exec("SO.volumeSensorNoArbitration(0)"), "");
    EXPECT_FALSE(sensor->HasSensorFlag(V::kNoServerArbitration));
    // Clearing one flag must leave the other alone: the extra-enters flag set earlier is still
    // there.
    EXPECT_TRUE(sensor->HasSensorFlag(V::kIgnoreExtraEnters));
}

// ---- Texts ----

TEST_F(SceneObjectTest, DocTextsAndArgumentErrors) {
    // Texts are compared letter by letter, so rewording a doc string or an error means changing
    // this table too. Points and vectors are separate types: warp refuses a vector and move
    // refuses a point. Scripts may build a vtPhysics with any arguments, while vtDraw, vtParticle
    // and vtAvatar refuse. The last two entries guard the method tables: a class dictionary keeps
    // the order of definition, so the first fixes which three names end vtPhysics, and the second
    // the number of public names in vtSceneobject, 41. Adding a method there means raising that
    // number.
    Check({
        {"vtSceneobject.__doc__", "Params: objKey, selfKey\nVosmar Sceneobject class"},
        {"vtSceneobject(1, 2)", "TypeError: init expects two vtKey objects"},
        {"SO.addKey(1)", "TypeError: addKey expects a vtKey"},
        {"SO.netForce('x')", "TypeError: netForce requires a boolean argument"},
        {"SO.setTransform(vtMatrix44())", "TypeError: setTransform expects two vtMatrix44 objects"},
        {"SO.pushCutsceneCamera(1, 2)",
         "TypeError: pushCutseneCamera expects a boolean and a vtKey"},
        {"SO.popCutsceneCamera(1)", "TypeError: popCutsceneCamera expects a vtKey"},
        {"SO.pushCamera(None)", "TypeError: pushCamera expects a vtKey"},
        {"SO.pushCameraCut(None)", "TypeError: pushCameraCut expects a vtKey"},
        {"SO.popCamera(None)", "TypeError: popCamera expects a vtKey"},
        {"SO.rewindAnimNamed(1)", "TypeError: rewindAnimNamed expects a string"},
        {"SO.playAnimNamed(1)", "TypeError: playAnimNamed expects a string"},
        {"SO.stopAnimNamed(1)", "TypeError: stopAnimNamed expects a string"},
        {"SO.runAttachedResponder('x')", "TypeError: runAttachedResponder expects an integer"},
        {"SO.fastForwardAttachedResponder('x')",
         "TypeError: fastForwardAttachedResponder expects an integer"},
        {"SO.setSoundFilename(0, 'x')",
         "TypeError: setSoundFilename expects an integer, string and boolean"},
        {"SO.getSoundIndex(1)", "TypeError: getSoundIndex expects a string"},
        {"SO.volumeSensorIgnoreExtraEnters()",
         "TypeError: volumeSensorIgnoreExtraEnters expects a boolean"},
        {"SO.volumeSensorNoArbitration('x')",
         "TypeError: volumeSensorNoArbitration expects an optional boolean"},
        {"vtSceneobject.getKey.__doc__",
         "Get the vtKey of this sceneobject\nIf there are more then one attached, get the first "
         "one"},
        {"vtSceneobject.getImageLibMods.__doc__",
         "Returns list of vtKeys of the image library modifiers attached to this sceneobject"},
        {"vtSceneobject.getWorldToLocal.__doc__",
         "Returns vtMatrix44 of the world to local transform for this sceneobject\n- If there is "
         "more than one sceneobject attached, returns just the first one"},
        {"vtSceneobject.volumeSensorIgnoreExtraEnters.__doc__",
         "Params: ignore\nTells the volume sensor attached to this object to ignore extra enters "
         "(default), or not (hack for oskaran)."},
        {"vtDraw()", "RuntimeError: Cannot create vtDraw objects from Python"},
        {"vtParticle()", "RuntimeError: Cannot create vtParticle objects from Python"},
        {"vtAvatar()", "RuntimeError: Cannot create vtAvatar objects from Python"},
        {"type(vtPhysics(1, 2, x=3)).__name__", "vtPhysics"},
        {"SO.draw.enable('x')", "TypeError: enable expects an optional boolean argument"},
        {"SO.draw.netForce()", "TypeError: netForce requires a boolean argument"},
        {"SO.physics.enable('x')", "TypeError: enable expects an optional boolean argument"},
        {"SO.physics.suppress()", "TypeError: suppress expects a boolean"},
        {"SO.physics.warp(vtVector3())", "TypeError: warp expects a vtPoint3 or vtMatrix44 object"},
        {"SO.physics.warpObj(1)", "TypeError: warpObj expects a vtKey"},
        {"SO.physics.move(vtPoint3(), 1)", "TypeError: move expects a vtVector3 and float"},
        {"SO.physics.rotate(vtVector3(), 1)", "TypeError: rotate expects a float and vtVector3"},
        {"SO.physics.force(vtPoint3())", "TypeError: force expects a vtVector3"},
        {"SO.physics.forceWithOffset(vtVector3(), vtVector3())",
         "TypeError: forceWithOffset expects a vtVector3 and a vtPoint3"},
        {"SO.physics.torque(1)", "TypeError: torque expects a vtVector3"},
        {"SO.physics.impulse(1)", "TypeError: impulse expects a vtVector3"},
        {"SO.physics.impulseWithOffset(vtVector3())",
         "TypeError: impulseWithOffset expects a vtVector3 and a vtPoint3"},
        {"SO.physics.angularImpulse(1)", "TypeError: angularImpulse expects a vtVector3"},
        {"SO.physics.damp('x')", "TypeError: damp expects a float"},
        {"SO.physics.shiftMass(1)", "TypeError: shiftMass expects a vtVector3"},
        {"SO.physics.setLinearVelocity(1)", "TypeError: setVelocity expects a vtVector3"},
        {"SO.physics.setAngularVelocity(1)", "TypeError: setAngularVelocity expects a vtVector3"},
        {"SO.particle.netForce('x')", "TypeError: netForce requires a boolean argument"},
        {"(vtDraw.__doc__, vtPhysics.__doc__, vtParticle.__doc__, vtInputInterface.__doc__)",
         "('Vosmar Draw class', 'Vosmar physics class', 'Vosmar particle system class', "
         "'Vosmar input interface class')"},
        {"vtCluster.__doc__", "Params: key\nCreates a new vtCluster"},
        {"vtParticle.setHeightSize.__doc__", "Params: value\nNEEDS DOCSTRING"},
        {"vtDraw.disable.__doc__",
         "Disables the draw on the sceneobject attached\nIn other words, makes it invisible"},
        {"vtInputInterface.popTelescope.__doc__",
         "pops off the telescope interface and gos back to previous interface"},
        {"[n for n in vtPhysics.__dict__ if not n.startswith('_')][-3:]",
         "['setLinearVelocity', 'setAngularVelocity', 'resetSyncState']"},
        {"len([n for n in vtSceneobject.__dict__ if not n.startswith('_')])", "41"},
    });
    // Arguments are checked before anything is sent, so a long list of refused calls leaves no
    // message behind.
    EXPECT_EQ(Delivered(), 0u);
}

} // namespace
