// Scripts on scene objects: a packed script attached to a scene object of an
// engine-written page drives that object and others through vtSceneobject,
// its draw, physics and particle parts, vtAnimation, vtInputInterface and
// vtCluster; the tests read back the messages the receivers got and the
// engine state the calls changed.
//
// The scene objects and the responder of the page are recording subclasses
// of the real classes: they note every message they receive and then handle
// it as the real class does (the responder only notes). Camera and
// input-manager messages, which travel by type, reach a recording receiver
// registered for their class.
#include "vfPython/pySceneObject.h"
#include "support/PhysicalRecord.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfConditional/voVolumeSensorConditionalObject.h"
#include "vfPython/koAnimation.h"
#include "vfPython/koAvatar.h"
#include "vfPython/koDraw.h"
#include "vfPython/koParticleSys.h"
#include "vfPython/koPhysics.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyKey.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAudible/voWinAudible.h"
#include "voAudio/voWin32StreamingSound.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voDrawableSpans.h"
#include "voInputCore/voInputInterface.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCondRefMsg.h"
#include "voMessage/voImpulseMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voModifier/voImageLibMod.h"
#include "voModifier/voResponderModifier.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voSimulationMgr.h"
#include "voSurface/crGMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace scenetest {

// What the recording objects received, in delivery order.
struct Seen {
    std::string fWho;
    crRef<voMessage> fMsg;
};
std::vector<Seen> gSeen;

// Only the messages scripts send are noted, not those of loading.
bool INoted(voMessage* msg) {
    return voEnableMsg::ConvertNoRef(msg) || voWarpMsg::ConvertNoRef(msg) ||
           voAnimCmdMsg::ConvertNoRef(msg) || voParticleUpdateMsg::ConvertNoRef(msg) ||
           voSimulationMsg::ConvertNoRef(msg) || voNotifyMsg::ConvertNoRef(msg) ||
           voCameraMsg::ConvertNoRef(msg) || voInputIfaceMgrMsg::ConvertNoRef(msg);
}

void INote(const voKey& who, voMessage* msg) {
    if (INoted(msg))
        gSeen.push_back({who ? who->GetName().c_str() : "", crRef<voMessage>(msg)});
}

inline constexpr uint16_t RecordingSceneObjectIDX = UNUSED_voCompoundTMModifierIDX;
inline constexpr uint16_t RecordingResponderIDX = UNUSED_voAliasModifierIDX;

class RecordingSceneObject : public voSceneObject {
    VO_CREATABLE(RecordingSceneObject, voSceneObject)
public:
    bool MsgReceive(voMessage* msg) override {
        INote(GetKey(), msg);
        return voSceneObject::MsgReceive(msg);
    }
};

class RecordingResponder : public voResponderModifier {
    VO_CREATABLE(RecordingResponder, voResponderModifier)
public:
    bool MsgReceive(voMessage* msg) override {
        if (!voNotifyMsg::ConvertNoRef(msg))
            return voResponderModifier::MsgReceive(msg);
        INote(GetKey(), msg);
        return true;
    }
};

inline constexpr uint16_t RecordingStreamingSoundIDX = UNUSED_voDrawablePatchSetIDX;

// A streaming sound that notes the file names it is given.
class RecordingStreamingSound : public voWin32StreamingSound {
    VO_CREATABLE(RecordingStreamingSound, voWin32StreamingSound)
public:
    void SetFilename(const char* name, bool isCompressed) override {
        fGiven.emplace_back(name ? name : "", isCompressed);
        voWin32StreamingSound::SetFilename(name, isCompressed);
    }

    std::vector<std::pair<std::string, bool>> fGiven;
};

VO_REGISTER_CREATABLE(RecordingSceneObject);
VO_REGISTER_CREATABLE(RecordingStreamingSound);
VO_REGISTER_CREATABLE(RecordingResponder);

} // namespace scenetest

namespace {

using namespace scenetest;
using P = voPythonParameter;

struct Case {
    const char* fExpression;
    const char* fResult;
};

void Check(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(test::EvalScript(c.fExpression), c.fResult) << c.fExpression;
}

std::string Exec(const std::string& statements) {
    return test::ExecScript(statements);
}

void Bind(const char* name, PyObject* owned) {
    pyObjectRef obj(owned);
    ASSERT_TRUE(obj);
    ASSERT_EQ(
        PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name, obj.Get()), 0);
}

void BindKey(const char* name, const voKey& key) {
    Bind(name, pyKey::NewCopy(key));
}

// A turn of 90 degrees about z (+x to +y) followed by a move to (1, 2, 3).
crMatrix44 StageTransform() {
    crMatrix44 m;
    m.fMap[0][0] = 0.f;
    m.fMap[0][1] = -1.f;
    m.fMap[1][0] = 1.f;
    m.fMap[1][1] = 0.f;
    m.fMap[0][3] = 1.f;
    m.fMap[1][3] = 2.f;
    m.fMap[2][3] = 3.f;
    m.NotIdentity();
    return m;
}

std::vector<int> Bits(const voAnimCmdMsg* msg) {
    std::vector<int> bits;
    for (int i = 0; i < voAnimCmdMsg::kNumCmds; ++i)
        if (msg->Cmd(i))
            bits.push_back(i);
    return bits;
}

std::vector<int> Bits(const voCameraMsg* msg) {
    std::vector<int> bits;
    for (int i = 0; i < voCameraMsg::kNumCmds; ++i)
        if (msg->Cmd(i))
            bits.push_back(i);
    return bits;
}

class SceneObjectTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_FALSE(HasFailure());
        gSeen.clear();
        const voKey stage = AddRecording("Stage", StageTransform(), true);
        voSceneObject* so = voSceneObject::ConvertNoRef(stage->ObjectIsLoaded());
        auto attach = [this, so](const std::string& name, voModifier* mod) {
            AddNamed(name, mod);
            so->AddModifier(mod);
        };
        attach("StageResponder", new RecordingResponder);
        attach("CamA", new voCameraModifier1);
        attach("CamB", new voCameraModifier1);
        attach("LibA", new voImageLibMod);
        attach("LibB", new voImageLibMod);
        const voKey logic = AddLogicMod("StageLogic");
        auto* sensor = new voVolumeSensorConditionalObject;
        const voKey sensorKey = AddNamed("StageSensor", sensor);
        fMgr->AddViaNotify(sensorKey, new voCondRefMsg(logic, 0), voRefFlags::kActiveRef);
        crgResMgr::Dispatch()->MsgQueueProcess();
        so->AddModifier(voModifier::ConvertNoRef(logic->ObjectIsLoaded()));
        // Its sounds: an audible whose one slot holds the streaming sound
        // "Door".
        const voKey door = AddNamed("Door", new RecordingStreamingSound);
        const voKey audible = AddNamed("StageAudible", new voWinAudible);
        auto* audio = new voAudioInterface;
        const voKey audioKey = AddNamed("StageAudio", audio);
        so->SetAudioInterface(audio);
        fMgr->AddViaNotify(door, new voGenRefMsg(audible, voRefMsg::kOnCreate, 0, 0),
                           voRefFlags::kActiveRef);
        fMgr->AddViaNotify(audible,
                           new voIntRefMsg(audioKey, voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
                           voRefFlags::kActiveRef);
        crgResMgr::Dispatch()->MsgQueueProcess();

        crMatrix44 at;
        at.MakeTranslateMat(crVector3(5.f, 0.f, 0.f));
        const voKey crate = AddRecording("Crate", at, true, true);
        const voKey plain = AddRecording("Plain", crMatrix44(), true);
        const voKey bare = AddRecording("Bare", crMatrix44(), false);
        // A ball with a body of the physics layer, placed and turned as the
        // stage is: its physical as the page tools write it, with no body
        // until it is read with the simulation running.
        const voKey ball = AddRecording("Ball", StageTransform(), true);
        auto* ballSim = new voSimulationInterface;
        AddNamed("BallSim", ballSim);
        voSceneObject::ConvertNoRef(ball->ObjectIsLoaded())->SetSimulationInterface(ballSim);
        phystest::PhysicalRecord sphere;
        sphere.mass = 1.f;
        sphere.group = voSimDefs::kGroupDynamic;
        sphere.bounds = voSimDefs::kSphereBounds;
        sphere.dims = crPoint3(0.5f, 0.5f, 0.5f);
        voPXPhysical* physical = phystest::ReadPhysical(sphere, fMgr);
        AddNamed("BallPhys", physical);
        physical->SetObjectKey(ball);
        ballSim->SetPhysical(physical);

        const voKey loose = AddNamed("LooseLib", new voImageLibMod);
        const voKey cluster = AddNamed("Cluster", new voClusterGroup, kOtherLoc);
        const voKey tufts = AddTufts();
        const std::vector<voPythonParameter> params = {
            KeyParam(1, P::kMaterial, crate),   KeyParam(2, P::kMaterial, plain),
            KeyParam(3, P::kMaterial, bare),    KeyParam(4, P::kMaterial, loose),
            KeyParam(5, P::kMaterial, cluster), KeyParam(6, P::kMaterial, tufts),
        };
        AddScriptMod("cPyScene", "xSceneCases", params, {stage});
        WritePages();
        for (const char* name : {"Stage", "Crate", "Plain", "Bare"})
            ASSERT_NE(Load(name, RecordingSceneObjectIDX), nullptr) << name;
        ASSERT_NE(Load("LooseLib", voImageLibMod::Index()), nullptr);
        ASSERT_EQ(Eval("type(__import__('xRecord').__dict__.get('scene')).__name__"), "xSceneCases")
            << test::ReadLog("Python.0.log");
        ASSERT_TRUE(test::RunScript("import xRecord, sys\n"
                                    "T = xRecord.scene\n"
                                    "S = sys.modules[type(T).__module__]\n"
                                    "SO = T.sceneobject\n"
                                    "K = dict(S.glue_params)\n"
                                    "from Vosmar import *\n"));

        // The listener for the messages that travel by type.
        fListener = new test::RecordingReceiver;
        fListenerKey = fMgr->NewKey("Listener", fListener, kScriptLoc);
        fListener->fOnReceive = [this](voMessage* msg) { INote(fListenerKey, msg); };
        crgResMgr::Dispatch()->RegisterForExactType(voCameraMsg::Index(), fListenerKey);
        crgResMgr::Dispatch()->RegisterForExactType(voInputIfaceMgrMsg::Index(), fListenerKey);
        fKeys.push_back(fListenerKey);
        Delivered();
    }

    void TearDown() override {
        gSeen.clear();
        EXPECT_TRUE(test::RunScript("import xRecord\nxRecord.scene = None\n"
                                    "for name in ('T', 'S', 'SO', 'K', 'h', 'e', 'a', 'ii', "
                                    "'empty', 'noKey', 'd', 'c', 'crate', 'b', 'ballKey'):\n"
                                    "    globals().pop(name, None)\n"));
        fListenerKey = voKey();
        // Bodies go while their simulation is still there.
        if (voSimulationMgr::GetInstance()) {
            UnloadLoaded(fKeys);
            fKeys.clear();
            crgResMgr::Dispatch()->MsgQueueProcess();
            voSimulationMgr::Shutdown();
        }
        ScriptPageFixture::TearDown();
    }

    // A recording scene object with a coordinate interface placed at l2w
    // (when placed) and a simulation interface without a physical (when
    // simulated).
    voKey AddRecording(const std::string& name, const crMatrix44& l2w, bool placed,
                       bool simulated = false) {
        auto* so = new RecordingSceneObject;
        const voKey key = AddNamed(name, so);
        if (placed) {
            auto* coord = new voCoordinateInterface;
            AddNamed(name + "Coord", coord);
            so->SetCoordinateInterface(coord);
            crMatrix44 w2l;
            l2w.GetInverse(&w2l);
            so->SetTransform(l2w, w2l);
            coord->FlushTransform();
        }
        if (simulated) {
            auto* sim = new voSimulationInterface;
            AddNamed(name + "Sim", sim);
            so->SetSimulationInterface(sim);
        }
        return key;
    }

    // A cluster group of one triangle drawn twice, with its material.
    voKey AddTufts() {
        auto* group = new voClusterGroup;
        const voKey key = AddNamed("Tufts", group);
        auto* mat = new crGMaterial;
        AddNamed("TuftMat", mat);
        voSpanTemplate& t = *group->MakeTemplate();
        t.Alloc(3, voSpanTemplate::kPosMask | voSpanTemplate::kNormMask, 1);
        for (uint16_t v = 0; v < 3; ++v) {
            const float pos[6] = {float(v), float(v == 2), 0.f, 0.f, 0.f, 1.f};
            std::memcpy(t.fData.data() + v * 24, pos, sizeof(pos));
        }
        t.fIndices = {0, 1, 2};
        voCluster* c = group->AddCluster(voSpanEncoding::kPos008, 0.5f);
        for (int i = 0; i < 2; ++i) {
            crMatrix44 l2w;
            l2w.MakeTranslateMat(crVector3(10.f * float(i), 0.f, 0.f));
            group->AddInstance(c, l2w);
        }
        crRef<voGenRefMsg> ref(
            new voGenRefMsg(key, voRefMsg::kOnCreate, -1, voClusterGroup::kRefMaterial),
            crStealRef);
        ref->SetRef(mat);
        group->MsgReceive(ref.Get());
        return key;
    }

    voSceneObject* Object(const std::string& name) {
        return voSceneObject::ConvertNoRef(Find(name, RecordingSceneObjectIDX)->ObjectIsLoaded());
    }
    // The object's transform once the frame has brought it up to date.
    crMatrix44 LocalToWorld(const std::string& name) {
        voSceneObject* so = Object(name);
        so->GetVolatileCoordinateInterface()->FlushTransform();
        return so->GetLocalToWorld();
    }

    // What was received since the last call, of one class.
    template <class Msg>
    std::vector<std::pair<std::string, Msg*>> Received() {
        crgResMgr::Dispatch()->MsgQueueProcess();
        std::vector<std::pair<std::string, Msg*>> out;
        for (const Seen& seen : gSeen)
            if (Msg* msg = Msg::ConvertNoRef(seen.fMsg.Get()))
                out.emplace_back(seen.fWho, msg);
        return out;
    }
    // Everything received since the last call, then forgotten.
    size_t Delivered() {
        crgResMgr::Dispatch()->MsgQueueProcess();
        const size_t count = gSeen.size();
        gSeen.clear();
        return count;
    }

    test::RecordingReceiver* fListener = nullptr; // its key owns it
    voKey fListenerKey;
};

// ---- Reading ----

TEST_F(SceneObjectTest, ReadsTransformsAndAxesOfTheFirstObject) {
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
    for (const char* call : {"getLocalToWorld", "getWorldToLocal", "getLocalToParent",
                             "getParentToLocal", "position", "view", "up", "right"})
        EXPECT_EQ(test::EvalScript(std::string("h.") + call + "()"),
                  "RuntimeError: Sceneobject Bare does not have a coordinate interface.")
            << call;
}

TEST_F(SceneObjectTest, SoundsTakeANewFile) {
    auto* door = RecordingStreamingSound::ConvertNoRef(
        Find("Door", RecordingStreamingSound::Index())->ObjectIsLoaded());
    ASSERT_NE(door, nullptr);
    // An index without a sound changes nothing.
    ASSERT_EQ(Exec("SO.setSoundFilename(0, 'door_open.ogg', 2)\n"
                   "SO.setSoundFilename(4, 'other.ogg', 0)\n"
                   "SO.setSoundFilename(0, 'door_shut.ogg', 0)"),
              "");
    const std::vector<std::pair<std::string, bool>> expected = {{"door_open.ogg", true},
                                                                {"door_shut.ogg", false}};
    EXPECT_EQ(door->fGiven, expected);
}

// A handle that names nothing reads the absent values and sends nothing.
TEST_F(SceneObjectTest, EmptyHandleGivesAbsentValuesAndSendsNothing) {
    Bind("empty", pySceneObject::New(voKey()));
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
    ASSERT_EQ(Exec("h = vtSceneobject(K[2], T.key)"), "");
    Check({{"S.Empties(h)[1:]", "('Plain', (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), "
                                "(0.0, 0.0, 0.0), True, False, False, False, -1, -1, [], [], "
                                "(0.0, 0.0, 0.0))"},
           {"S.Commands(h, T.key)", "{None}"}});
    EXPECT_EQ(Delivered(), 0u);
}

TEST_F(SceneObjectTest, EqualityFollowsTheFirstKeyAndFindMatchesWholeNames) {
    Bind("empty", pySceneObject::New(voKey()));
    Bind("e", pySceneObject::New(voKey()));
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)\n"
                   "a = vtSceneobject(K[1], K[2])\n"
                   "a.addKey(K[3])\n"
                   "h.addKey(K[2])\n"),
              "");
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

TEST_F(SceneObjectTest, PartsHoldTheKeysTheSenderAndTheNetForceFlag) {
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)\nd = h.draw"), "");
    PyObject* main = PyModule_GetDict(PyImport_AddModule("__main__"));
    pySceneObject* handle = pySceneObject::ConvertFrom(PyDict_GetItemString(main, "h"));
    ASSERT_NE(handle, nullptr);
    voKey none;
    Bind("noKey", pyKey::New(none));
    ASSERT_EQ(Exec("h.addKey(noKey)\nh.addKey(K[2])\nh.addKey(K[2])"), "");
    const voKey crate = Find("Crate", RecordingSceneObjectIDX);
    const voKey plain = Find("Plain", RecordingSceneObjectIDX);
    const voKey scriptMod = Find("cPyScene", voPythonFileMod::Index());
    const std::vector<voKey> expected = {crate, plain, plain};
    EXPECT_EQ(handle->fSceneObjects, expected);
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
    EXPECT_TRUE(handle->Draw()->fNetForce && handle->Physics()->fNetForce &&
                handle->Avatar()->fNetForce && handle->Particle()->fNetForce);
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
    EXPECT_EQ(stage->IFirstImageLibMod(), Find("LibA", voImageLibMod::Index()));
    // Scripts see it alone, as a library that holds its key; an object
    // without one gives an empty tuple.
    Check({{"[type(m).__name__ for m in SO.getImageLibMods()]", "['vtImageLibMod']"},
           {"SO.getImageLibMods()[0].getNames()", "()"},
           {"(h.getImageLibMods(), vtSceneobject(K[3], T.key).getImageLibMods())", "((), ())"}});
    pyObjectRef libs(
        PyObject_CallMethod(PyDict_GetItemString(main, "SO"), "getImageLibMods", nullptr));
    ASSERT_TRUE(libs && PyTuple_Check(libs.Get()) && PyTuple_GET_SIZE(libs.Get()) == 1);
    pyImageLibMod* lib = pyImageLibMod::ConvertFrom(PyTuple_GET_ITEM(libs.Get(), 0));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->fModifierKey, Find("LibA", voImageLibMod::Index()));
    EXPECT_EQ(lib->GetModifier(), Find("LibA", voImageLibMod::Index())->ObjectIsLoaded());
    // The handle the script modifier made for its target: the target in every
    // part, the modifier as their sender.
    const std::vector<voKey> stageKeys = {Find("Stage", RecordingSceneObjectIDX)};
    EXPECT_EQ(stage->Physics()->fRecvr, stageKeys);
    EXPECT_EQ(stage->Avatar()->fRecvr, stageKeys);
    EXPECT_EQ(stage->Particle()->fSender, scriptMod);
    EXPECT_EQ(stage->GetPyMod(), scriptMod);
    EXPECT_FALSE(handle->IFirstImageLibMod());
}

// Avatars are found on any object of the list, not only the first.
TEST_F(SceneObjectTest, AvatarsAreFoundOnAnyListedObject) {
    ASSERT_EQ(Exec("h = vtSceneobject(K[2], T.key)\nh.addKey(K[1])"), "");
    Check({{"(h.isAvatar(), h.isHuman())", "(False, False)"}});
    auto* avatar = new voArmatureMod;
    const voKey avatarKey = fMgr->NewKey("CrateAvatar", avatar, kScriptLoc);
    fKeys.push_back(avatarKey);
    Object("Crate")->AddModifier(avatar);
    crgResMgr::Dispatch()->MsgQueueProcess();
    Check({{"(h.isAvatar(), h.isHuman(), S.Triple(h.avatarVelocity()))",
            "(True, False, (0.0, 0.0, 0.0))"},
           {"SO.isAvatar()", "False"}});
    EXPECT_EQ(koAvatar::IFindArmatureMod(Find("Crate", RecordingSceneObjectIDX)), avatar);
    EXPECT_EQ(koAvatar::IFindArmatureMod(Find("Plain", RecordingSceneObjectIDX)), nullptr);
    avatar->PushBrain(new voAvBrainHuman);
    Check({{"h.isHuman()", "True"}});
    // The avatar goes first: the handle finds none.
    Object("Crate")->RemoveModifier(avatar);
    fMgr->Unload(avatarKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    Check({{"(h.isAvatar(), h.isHuman())", "(False, False)"}});
}

// ---- Messages of the handle ----

TEST_F(SceneObjectTest, ResponderRunsAsAStateChangeThenATrigger) {
    ASSERT_EQ(Exec("SO.runAttachedResponder(2)"), "");
    auto sent = Received<voNotifyMsg>();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& [who, msg] : sent) {
        EXPECT_EQ(who, "StageResponder");
        EXPECT_EQ(msg->GetAllBCastFlags(), 0x840u);
        EXPECT_FALSE(msg->GetSender());
        EXPECT_EQ(msg->fID, 0);
        EXPECT_EQ(msg->GetTimeStamp(), 0.0);
        EXPECT_EQ(msg->GetNumReceivers(), 1u);
    }
    EXPECT_EQ(sent[0].second->fType, voNotifyMsg::kResponderChangeState);
    EXPECT_EQ(sent[0].second->fState, 0.f);
    ASSERT_EQ(sent[0].second->GetEventCount(), 1u);
    auto* event = static_cast<proResponderStateEventData*>(
        sent[0].second->FindEventRecord(proEventData::kResponderState));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->fState, 2);
    EXPECT_EQ(sent[1].second->fType, voNotifyMsg::kActivator);
    EXPECT_EQ(sent[1].second->fState, 1.f);
    EXPECT_EQ(sent[1].second->GetEventCount(), 0u);
    Delivered();

    ASSERT_EQ(Exec("SO.fastForwardAttachedResponder(3)"), "");
    sent = Received<voNotifyMsg>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second->fType, voNotifyMsg::kResponderFF);
    EXPECT_EQ(static_cast<proResponderStateEventData*>(
                  sent[0].second->FindEventRecord(proEventData::kResponderState))
                  ->fState,
              3);
}

TEST_F(SceneObjectTest, CamerasArePushedAndPoppedOneMessageEach) {
    const voKey camA = Find("CamA", voCameraModifier1::Index());
    const voKey camB = Find("CamB", voCameraModifier1::Index());
    const voKey scriptMod = Find("cPyScene", voPythonFileMod::Index());
    struct CameraCase {
        const char* fCall;
        std::vector<voKey> fCameras;
        std::vector<int> fBits;
    };
    using C = voCameraMsg;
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
        ASSERT_EQ(sent.size(), c.fCameras.size()) << c.fCall;
        for (size_t i = 0; i < sent.size(); ++i) {
            const voCameraMsg* msg = sent[i].second;
            EXPECT_EQ(msg->GetSender(), c.fCameras[i]) << c.fCall;
            EXPECT_EQ(msg->GetNewCam(), c.fCameras[i]) << c.fCall;
            EXPECT_EQ(msg->GetTriggerer(), scriptMod) << c.fCall;
            EXPECT_EQ(msg->GetAllBCastFlags(), voMessage::kLocalPropagate | voMessage::kBCastByType)
                << c.fCall;
            EXPECT_EQ(Bits(msg), c.fBits) << c.fCall;
        }
        Delivered();
    }
}

TEST_F(SceneObjectTest, AnimationCommandsGoToTheObjectItself) {
    struct AnimCase {
        const char* fCall;
        const char* fName;
        std::vector<int> fBits;
    };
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
        EXPECT_EQ(sent[0].second->GetAllBCastFlags(), 0x810u) << c.fCall;
        EXPECT_FALSE(sent[0].second->GetSender());
        EXPECT_EQ(sent[0].second->GetAnimName(), c.fName) << c.fCall;
        EXPECT_EQ(Bits(sent[0].second), c.fBits) << c.fCall;
        Delivered();
    }
}

TEST_F(SceneObjectTest, RegionSensorFlagsChangeInPlace) {
    auto* sensor = voVolumeSensorConditionalObject::ConvertNoRef(
        Find("StageSensor", voVolumeSensorConditionalObject::Index())->ObjectIsLoaded());
    ASSERT_NE(sensor, nullptr);
    using V = voVolumeSensorConditionalObject;
    ASSERT_EQ(Exec("SO.volumeSensorIgnoreExtraEnters(0)"), "");
    EXPECT_FALSE(sensor->HasSensorFlag(V::kIgnoreExtraEnters));
    ASSERT_EQ(Exec("SO.volumeSensorIgnoreExtraEnters(2)"), "");
    EXPECT_TRUE(sensor->HasSensorFlag(V::kIgnoreExtraEnters));
    ASSERT_EQ(Exec("SO.volumeSensorNoArbitration()"), "");
    EXPECT_TRUE(sensor->HasSensorFlag(V::kNoServerArbitration));
    ASSERT_EQ(Exec("SO.volumeSensorNoArbitration(0)"), "");
    EXPECT_FALSE(sensor->HasSensorFlag(V::kNoServerArbitration));
    EXPECT_TRUE(sensor->HasSensorFlag(V::kIgnoreExtraEnters));
}

// ---- The parts ----

TEST_F(SceneObjectTest, NetForceAddsTheNetworkFlagsToEveryPartMessage) {
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)"), "");
    const std::string sends = "h.draw.enable()\nh.draw.disable()\nh.physics.enable(0)\n"
                              "h.physics.warp(vtPoint3(1, 2, 3))\nh.particle.setWidthSize(2.0)\n"
                              "h.physics.move(vtVector3(0, 0, 1), 1.0)\n";
    for (bool force : {false, true}) {
        ASSERT_EQ(Exec("h.netForce(" + std::string(force ? "1" : "0") + ")\n" + sends), "");
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_EQ(gSeen.size(), 6u);
        for (const Seen& seen : gSeen) {
            EXPECT_EQ(seen.fWho, "Crate");
            EXPECT_EQ(seen.fMsg->HasBCastFlag(voMessage::kNetPropagate) &&
                          seen.fMsg->HasBCastFlag(voMessage::kNetForce),
                      force)
                << seen.fMsg->ClassName();
            EXPECT_EQ(seen.fMsg->GetSender(), Find("cPyScene", voPythonFileMod::Index()));
        }
        auto enables = Received<voEnableMsg>();
        ASSERT_EQ(enables.size(), 3u);
        EXPECT_TRUE(enables[0].second->Cmd(voEnableMsg::kDrawable) &&
                    enables[0].second->Cmd(voEnableMsg::kEnable) &&
                    enables[0].second->Type(voEnableMsg::kDrawable));
        EXPECT_TRUE(enables[1].second->Cmd(voEnableMsg::kDisable));
        EXPECT_TRUE(enables[2].second->Cmd(voEnableMsg::kPhysical) &&
                    enables[2].second->Cmd(voEnableMsg::kDisable) &&
                    !enables[2].second->Cmd(voEnableMsg::kEnable));
        for (const auto& [who, msg] : enables)
            EXPECT_TRUE(msg->HasBCastFlag(voMessage::kPropagateToModifiers));
        Delivered();
    }
}

TEST_F(SceneObjectTest, ParticleSettersSendTheirParameterIds) {
    const char* setters[] = {
        "setParticlesPerSecond", "setInitPitchRange",      "setInitYawRange",
        "setVelocityMinimum",    "setVelocityMaximum",     "setWidthSize",
        "setHeightSize",         "setScaleMinimum",        "setScaleMaximum",
        "setGeneratorLife",      "setParticleLifeMinimum", "setParticleLifeMaximum"};
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)"), "");
    for (uint32_t id = 0; id < 12; ++id) {
        ASSERT_EQ(Exec(std::string("h.particle.") + setters[id] + "(" + std::to_string(id) + ".5)"),
                  "");
        const auto sent = Received<voParticleUpdateMsg>();
        ASSERT_EQ(sent.size(), 1u) << setters[id];
        EXPECT_EQ(sent[0].second->GetParamID(), id) << setters[id];
        EXPECT_EQ(sent[0].second->GetParamValue(), id + 0.5f);
        EXPECT_EQ(sent[0].second->GetAllBCastFlags(),
                  voMessage::kLocalPropagate | voMessage::kPropagateToModifiers);
        Delivered();
        Check({{(std::string("h.particle.") + setters[id] + "('x')").c_str(),
                (std::string("TypeError: ") + setters[id] + " expects a float").c_str()}});
    }
}

TEST_F(SceneObjectTest, MoveAndRotateStartFromTheLocalToWorldMatrix) {
    // The crate has physics: a warp with flags 0 to L x S, one per receiver.
    ASSERT_EQ(Exec("h = vtSceneobject(K[1], T.key)\nh.physics.move(vtVector3(1, 0, 0), 2.0)"), "");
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
    EXPECT_EQ(warps[0].second->GetWarpFlags(), voWarpMsg::kFlushTransform);
    crMatrix44 translation;
    translation.MakeTranslateMat(crVector3(1.f, 2.f, 3.f));
    EXPECT_EQ(warps[0].second->GetTransform().GetTranslate(), crVector3(1.f, 2.f, 3.f));
    EXPECT_EQ(warps[0].second->GetTransform().fMap[0][0], 1.f);
    EXPECT_EQ(warps[0].second->GetTransform().fMap[0][1], 0.f);
    Delivered();

    // The stage has no physics: it changes at once, in its own frame (its
    // +x points along world +y).
    ASSERT_EQ(Exec("SO.physics.move(vtVector3(1, 0, 0), 2.0)"), "");
    EXPECT_EQ(Delivered(), 0u);
    EXPECT_EQ(LocalToWorld("Stage").GetTranslate(), crVector3(1.f, 4.f, 3.f));
    // Its world-to-local is the inverse of the new transform.
    const crMatrix44 product = Object("Stage")->GetWorldToLocal() * LocalToWorld("Stage");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.fMap[r][c], r == c ? 1.f : 0.f, 1e-6f);

    // A quarter turn about z takes +x to +y.
    ASSERT_EQ(Exec("h = vtSceneobject(K[2], T.key)\n"
                   "h.physics.rotate(1.5707963, vtVector3(0, 0, 1))"),
              "");
    const crMatrix44 turned = LocalToWorld("Plain");
    const crVector3 x = turned * crVector3(1.f, 0.f, 0.f);
    EXPECT_NEAR(x.fX, 0.f, 1e-6f);
    EXPECT_NEAR(x.fY, 1.f, 1e-6f);
    EXPECT_NEAR(x.fZ, 0.f, 1e-6f);

    // The quaternion is normalised whole: an axis of length 2 turns further.
    const crMatrix44 unit = koPhysics::IRotationStep(0.5f, crVector3(0.f, 0.f, 1.f));
    const crMatrix44 longer = koPhysics::IRotationStep(0.5f, crVector3(0.f, 0.f, 2.f));
    EXPECT_GT(std::atan2(longer.fMap[1][0], longer.fMap[0][0]),
              std::atan2(unit.fMap[1][0], unit.fMap[0][0]) + 0.1f);
    // A zero quaternion is no turn rather than NaN; a zero axis leaves the
    // cosine alone, which normalises to no turn too.
    for (float radians : {3.1415927f, 1.f}) {
        const crMatrix44 none = koPhysics::IRotationStep(radians, crVector3(0.f, 0.f, 0.f));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(none.fMap[r][c], r == c ? 1.f : 0.f, 1e-6f) << radians;
    }
    // No float radians gives a cosine of exactly 0; an angle that is not a
    // number leaves nothing to normalise either.
    const crMatrix44 zero = koPhysics::IRotationStep(std::nanf(""), crVector3(0.f, 0.f, 0.f));
    EXPECT_EQ(zero.fMap[0][0], 1.f);
}

// On an object with a body of the physics layer, the warp to L x S moves
// the body there.
TEST_F(SceneObjectTest, MoveWarpsARealBodyToTheLocalToWorldStep) {
    ASSERT_TRUE(voSimulationMgr::Init());
    voSimulationMgr::GetInstance()->Resume();
    ASSERT_NE(Load("Ball", RecordingSceneObjectIDX), nullptr);
    auto* physical = voPXPhysical::ConvertNoRef(Load("BallPhys", voPXPhysical::Index()));
    ASSERT_NE(physical, nullptr);
    ASSERT_NE(physical->GetActor(), nullptr);
    ASSERT_EQ(Object("Ball")->GetSimulationInterface()->GetPhysical(), physical);
    BindKey("ballKey", Find("Ball", RecordingSceneObjectIDX));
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
    physical->GetTransform(l2w, w2l);
    const crVector3 at = l2w.GetTranslate();
    EXPECT_NEAR(at.fX, 1.f, 1e-5f);
    EXPECT_NEAR(at.fY, 4.f, 1e-5f);
    EXPECT_NEAR(at.fZ, 3.f, 1e-5f);
    // Still turned: its +x along world +y.
    const crVector3 x = l2w * crVector3(1.f, 0.f, 0.f);
    EXPECT_NEAR(x.fX, 0.f, 1e-5f);
    EXPECT_NEAR(x.fY, 1.f, 1e-5f);
}

TEST_F(SceneObjectTest, MoveRaisesAfterTheOtherReceiversMoved) {
    ASSERT_EQ(Exec("h = vtSceneobject(K[3], T.key)\nh.addKey(K[2])\nh.addKey(K[1])"), "");
    Check({{"h.physics.move(vtVector3(0, 1, 0), 1.0)",
            "RuntimeError: Sceneobject Bare does not have a coordinate interface."}});
    EXPECT_EQ(LocalToWorld("Plain").GetTranslate(), crVector3(0.f, 1.f, 0.f));
    const auto warps = Received<voWarpMsg>();
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].first, "Crate");
    EXPECT_EQ(LocalToWorld("Crate").GetTranslate(), crVector3(5.f, 1.f, 0.f));
    Delivered();
    Check({{"h.physics.rotate(1.0, vtVector3(0, 0, 1))",
            "RuntimeError: Sceneobject Bare does not have a coordinate interface."}});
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
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].second->GetWarpFlags(), voWarpMsg::kFlushTransform);
}

TEST_F(SceneObjectTest, AnimationCommandsCarryTheirBits) {
    BindKey("crate", Find("Crate", RecordingSceneObjectIDX));
    ASSERT_EQ(Exec("a = vtAnimation(T.key)\na.addKey(crate)"), "");
    struct AnimCase {
        const char* fCall;
        std::vector<int> fBits;
        float voAnimCmdMsg::*fField;
        float fValue;
    };
    using A = voAnimCmdMsg;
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
    EXPECT_EQ(Delivered(), 0u);
}

// ---- Input interface and clusters ----

TEST_F(SceneObjectTest, TelescopeIsPushedOnceAndPoppedAsItWasPushed) {
    ASSERT_EQ(Exec("ii = vtInputInterface('any', 1)\nii.popTelescope()\n"
                   "ii.pushTelescope()\nii.pushTelescope()"),
              "");
    auto sent = Received<voInputIfaceMgrMsg>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second->GetCommand(), voInputIfaceMgrMsg::kAddInterface);
    voInputInterface* first = sent[0].second->GetIFace();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPriorityLevel(), voInputInterface::kTelescopeInputPriority);
    EXPECT_TRUE(sent[0].second->HasBCastFlag(voMessage::kBCastByExactType));
    EXPECT_EQ(sent[0].second->GetNumReceivers(), 0u);
    // The messages noted keep the layer alive for the comparison below.
    ASSERT_EQ(Exec("ii.popTelescope()\nii.popTelescope()\nii.pushTelescope()"), "");
    sent = Received<voInputIfaceMgrMsg>();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].second->GetCommand(), voInputIfaceMgrMsg::kRemoveInterface);
    EXPECT_EQ(sent[1].second->GetIFace(), first);
    EXPECT_EQ(sent[2].second->GetCommand(), voInputIfaceMgrMsg::kAddInterface);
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
    EXPECT_EQ(cluster->ObjectIsLoaded(), nullptr);

    // Loaded and unpacked on its first frame, it shows and hides its
    // drawable.
    auto* tufts = voClusterGroup::ConvertNoRef(Load("Tufts", voClusterGroup::Index()));
    ASSERT_NE(tufts, nullptr);
    Check({{"vtCluster(K[6]).setVisible(0)", "None"}});
    Evaluate(1.0, 0.1f);
    ASSERT_TRUE(tufts->GetDrawable());
    fKeys.push_back(tufts->GetDrawable());
    auto* spans = voDrawableSpans::ConvertNoRef(tufts->GetDrawable()->ObjectIsLoaded());
    ASSERT_NE(spans, nullptr);
    EXPECT_FALSE(spans->GetNativeProperty(voDrawable::kPropNoDraw));
    ASSERT_EQ(Exec("c = vtCluster(K[6])\nc.setVisible(0)"), "");
    EXPECT_TRUE(spans->GetNativeProperty(voDrawable::kPropNoDraw));
    ASSERT_EQ(Exec("c.setVisible(2)"), "");
    EXPECT_FALSE(spans->GetNativeProperty(voDrawable::kPropNoDraw));
}

// ---- Texts ----

TEST_F(SceneObjectTest, DocTextsAndArgumentErrors) {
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
    EXPECT_EQ(Delivered(), 0u);
}

} // namespace
