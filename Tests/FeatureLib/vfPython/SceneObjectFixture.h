// The fixture of the scene-object script tests: recording objects on a page with a script.
#pragma once

#include "support/ClusterTriangle.h"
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
#include "vfPython/pySceneObject.h"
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
#include <initializer_list>
#include <string>
#include <vector>

namespace scenetest {

// What the recording objects received, in delivery order.
struct Seen {
    std::string fWho;
    crRef<voMessage> fMsg;
};
inline std::vector<Seen> gSeen;

// Only the messages scripts send are noted, not those of loading.
inline bool INoted(voMessage* msg) {
    return voEnableMsg::ConvertNoRef(msg) || voWarpMsg::ConvertNoRef(msg) ||
           voAnimCmdMsg::ConvertNoRef(msg) || voParticleUpdateMsg::ConvertNoRef(msg) ||
           voSimulationMsg::ConvertNoRef(msg) || voNotifyMsg::ConvertNoRef(msg) ||
           voCameraMsg::ConvertNoRef(msg) || voInputIfaceMgrMsg::ConvertNoRef(msg);
}

inline void INote(const voKey& who, voMessage* msg) {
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

using P = voPythonParameter;

struct Case {
    const char* fExpression;
    const char* fResult;
};

inline void Check(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(test::EvalScript(c.fExpression), c.fResult) << c.fExpression;
}

inline std::string Exec(const std::string& statements) {
    return test::ExecScript(statements);
}

inline void Bind(const char* name, PyObject* owned) {
    pyObjectRef obj(owned);
    ASSERT_TRUE(obj);
    ASSERT_EQ(
        PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name, obj.Get()), 0);
}

inline void BindKey(const char* name, const voKey& key) {
    Bind(name, pyKey::NewCopy(key));
}

// A turn of 90 degrees about z (+x to +y) followed by a move to (1, 2, 3).
inline crMatrix44 StageTransform() {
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

inline std::vector<int> Bits(const voAnimCmdMsg* msg) {
    std::vector<int> bits;
    for (int i = 0; i < voAnimCmdMsg::kNumCmds; ++i)
        if (msg->Cmd(i))
            bits.push_back(i);
    return bits;
}

inline std::vector<int> Bits(const voCameraMsg* msg) {
    std::vector<int> bits;
    for (int i = 0; i < voCameraMsg::kNumCmds; ++i)
        if (msg->Cmd(i))
            bits.push_back(i);
    return bits;
}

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
        test::AddTriangleCluster(group, 2);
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

} // namespace scenetest
