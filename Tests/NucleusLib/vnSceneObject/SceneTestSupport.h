// Test support for scene objects, their interfaces and modifiers.
//
// PageResMgr is the test resource manager (support/TestResMgr.h), whose keys
// may be given a "page record" (SetRecord) that ReadObject reads the object
// from, as a page load does, with the load order under the test's control
// (active reference requests do not load their targets by themselves) and
// scene objects unloaded before everything else.
//
// SceneFixture installs a fresh manager for each test. The doubles below
// stand in for the drawables, physicals and audibles of later subsystems and
// for generic interfaces, lights and modifiers; each notes the calls it gets
// as short strings ("SetTransform(3)") in fCalls.
#pragma once

#include "CoreLib/crStream.h"
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/vnMessageSceneCreatable.h"
#include "vnModifier/vnModifierCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnTimer/crTimer.h"
#include "voNucleusCreatable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace scenetest {

using test::RefusalLines;

// Arguments widen to long long, so a bool shows as 0 or 1 and a negative index keeps its sign:
// Str("Play", -1) gives "Play(-1)".
inline std::string Str(const char* name, long long a) {
    return std::string(name) + "(" + std::to_string(a) + ")";
}
// Tests compare these strings literally, so there is no space after the comma: property 4 switched
// on reads "SetProperty(4,1)".
inline std::string Str(const char* name, long long a, long long b) {
    return std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

// A call log with a counter by prefix.
struct CallLog {
    std::vector<std::string> fCalls;
    void Add(std::string call) { fCalls.push_back(std::move(call)); }
    // Counts by plain prefix, so "SetTransform" finds that call with any argument, but
    // "SetTransform(1" also finds "SetTransform(12)". Close the bracket to count one exact call;
    // an empty prefix counts the whole log.
    size_t Count(const std::string& prefix) const {
        return static_cast<size_t>(
            std::count_if(fCalls.begin(), fCalls.end(), [&](const std::string& c) {
                // A call shorter than the prefix compares as different, so it needs no length
                // check.
                return c.compare(0, prefix.size(), prefix) == 0;
            }));
    }
    void Clear() { fCalls.clear(); }
};

// Expected record bytes; keys through the manager's key writer.
class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
    // The synchronised-object record with no flags.
    Rec& Synched(const voKey& key) { return Key(key).U32(0); }
};

// ---------------------------------------------------------------------------
// The resource manager double

// The test resource manager with the load order under the test's control
// (active requests do not load their targets: the test loads keys with Load
// in the order it wants to see), whose unloading destroys scene objects
// before everything else, as unloading a page's scene graph does.
class PageResMgr : public test::TestResMgr {
public:
    PageResMgr() { fLoadOnRequest = false; }

    // Scene objects first, newest first: they unlink their parts.
    void UnloadAll() override {
        // The test i-- > 0 runs before the body, so the unsigned index stops at 0 without
        // wrapping: three records are visited as 2, 1, 0.
        for (size_t i = Records().size(); i-- > 0;) {
            if (voSceneObject::ConvertNoRef(Records()[i]->ObjectIsLoaded()))
                Records()[i]->UnRegister();
        }
        // The base then unloads what is left, by which time the scene objects have been able to
        // unlink parts that still exist.
        test::TestResMgr::UnloadAll();
    }
};

// Adds to the base fixture the handling of the transform phase, a static that outlives each test's
// manager, and helpers that write records and link objects through reference messages.
class SceneFixture : public test::BasicResMgrFixture<PageResMgr> {
protected:
    void SetUp() override {
        BasicResMgrFixture::SetUp();
        // Set on the way in as well as on the way out, so a test starts in the normal phase
        // whatever ran before it.
        voCoordinateInterface::fTransformPhase = kTransformPhaseNormal;
    }
    void TearDown() override {
        // Reset before the base tears down, so that a test which ended in another phase does not
        // carry it into the teardown.
        voCoordinateInterface::fTransformPhase = kTransformPhaseNormal;
        BasicResMgrFixture::TearDown();
    }

    // The bytes an object writes.
    std::vector<uint8_t> Record(voCreatable* obj) {
        // Captures what the object's Write puts into a memory stream, for comparison with bytes
        // built by Rec. Keys are written through the fixture's manager.
        crRAMStream s;
        obj->Write(&s, fMgr);
        return test::StreamBytes(s);
    }

    // Links as a page's reference messages do, so that the links also come
    // undone when objects go.
    void LinkInterface(voSceneObject* so, voObjInterface* iface) {
        // The interface is the object referred to and the scene object receives the message. Both
        // therefore need keys before this call.
        fMgr->AddViaNotify(
            iface->GetKey(),
            new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
    }
    // The position goes into the message unchanged, and as an int8_t it cannot exceed 127.
    void LinkModifier(voSceneObject* so, voModifier* mod, int8_t position = -1) {
        fMgr->AddViaNotify(
            mod->GetKey(),
            new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate, position, voObjRefMsg::kModifier),
            voRefFlags::kActiveRef);
    }
    // Child joins parent's hierarchy as a page's child list makes it.
    void LinkChild(voSceneObject* parent, voSceneObject* child) {
        // The receiver is the parent's coordinate interface, not the parent itself, so the parent
        // must have that interface linked before a child can join. The reference is passive,
        // unlike the two above.
        fMgr->AddViaNotify(child->GetKey(),
                           new voIntRefMsg(parent->GetVolatileCoordinateInterface()->GetKey(),
                                           voRefMsg::kOnCreate, -1, voIntRefMsg::kChildObject),
                           voRefFlags::kPassiveRef);
    }
};

// ---------------------------------------------------------------------------
// Doubles. Their class indices lie in the free part of the index space.

inline constexpr uint16_t TestDrawableIDX = 0x0510;
// The doubles take 0x0510 to 0x0517, one index each. Type tests such as HasBaseClass compare
// indices, so two doubles sharing one could not be told apart; a new double needs a number of its
// own.
inline constexpr uint16_t TestPhysicalIDX = 0x0511;
inline constexpr uint16_t TestAudibleIDX = 0x0512;
inline constexpr uint16_t TestGenericIDX = 0x0513;
inline constexpr uint16_t TestLightIDX = 0x0514;
inline constexpr uint16_t TestOtherGenericIDX = 0x0515;
inline constexpr uint16_t TestSingleModIDX = 0x0516;
inline constexpr uint16_t TestMultiModIDX = 0x0517;

// Records the calls a scene object passes on to its drawable. Property getters answer false
// whatever was set, so tests read the log instead. The native property and sub-type setters leave
// no trace, and SetRenderLevel only stores its value.
class TestDrawable : public voDrawable {
    VO_CREATABLE(TestDrawable, voDrawable)
public:
    voDrawable& SetProperty(int prop, bool on) override {
        fLog.Add(Str("SetProperty", prop, on));
        return *this;
    }
    bool GetProperty(int) const override { return false; }
    voDrawable& SetProperty(uint32_t index, int prop, bool on) override {
        // Built by hand because Str takes at most two numbers. Index 2, property 5, on reads
        // "SetProperty(2,5,1)"; Count("SetProperty") takes in both overloads.
        fLog.Add("SetProperty(" + std::to_string(index) + "," + std::to_string(prop) + "," +
                 std::to_string(on) + ")");
        return *this;
    }
    bool GetProperty(uint32_t, int) const override { return false; }
    voDrawable& SetNativeProperty(int, bool) override { return *this; }
    bool GetNativeProperty(int) const override { return false; }
    voDrawable& SetNativeProperty(uint32_t, int, bool) override { return *this; }
    bool GetNativeProperty(uint32_t, int) const override { return false; }
    voDrawable& SetSubType(uint32_t, voSubDrawableType, bool) override { return *this; }
    uint32_t GetSubType(uint32_t) const override { return 0; }
    uint32_t GetType() const override { return kNormal; }
    void SetType(uint32_t) override {}
    void SetRenderLevel(const voRenderLevel& level) override { fLevel = level; }
    const voRenderLevel& GetRenderLevel() const override { return fLevel; }
    // One matrix is kept for all indices: after calls for 0 and then 1 it is the one given for 1,
    // while the log still shows both calls.
    voDrawable& SetTransform(uint32_t index, const crMatrix44& l2w, const crMatrix44&) override {
        fLog.Add(Str("SetTransform", index));
        fLastL2W = l2w;
        return *this;
    }
    // Returns a reference to the stored matrix whatever the index, so the value seen through it
    // changes with the next SetTransform.
    const crMatrix44& GetLocalToWorld(uint32_t) const override { return fLastL2W; }
    const crMatrix44& GetWorldToLocal(uint32_t) const override { return fLastL2W; }
    const crBounds3Ext& GetLocalBounds(uint32_t) override { return fLocalBounds; }
    const crBounds3Ext& GetWorldBounds(uint32_t) override { return fWorldBounds; }
    const crBounds3Ext& GetMaxWorldBounds(uint32_t) override { return fWorldBounds; }
    voSpaceTree* GetSpaceTree() override { return nullptr; }
    // A null region is logged as "null", as in "SetDISpanVisSet(2,null,1)". The brackets around
    // the choice are needed because + binds tighter than ?:.
    void SetDISpanVisSet(uint32_t index, crKeyedObject* region, bool on) override {
        fLog.Add("SetDISpanVisSet(" + std::to_string(index) + "," +
                 (region ? region->GetKeyName().c_str() : "null") + "," + std::to_string(on) + ")");
    }
    crGMaterial* GetSubMaterial(size_t) const override { return nullptr; }
    bool GetSubVisDists(size_t, float&, float&) const override { return false; }
    // The log entry does not say which node was given; GetSceneNode returns the last one.
    void SetSceneNode(const voKey& node) override {
        fNode = node;
        fLog.Add("SetSceneNode");
    }
    voKey GetSceneNode() const override { return fNode; }
    uint32_t CreateParticleSystem(uint32_t, uint32_t, crGMaterial*) override { return 0; }
    void ResetParticleSystem(uint32_t) override {}
    void AssignEmitterToParticleSystem(uint32_t, voParticleEmitter*) override {}
    bool DoIMatch(const voDrawableCriteria&) const override { return false; }
    void Optimize() override {}

    // Only span messages are noted, as type and then index, and each message still goes to the
    // base class, whose answer is returned.
    bool MsgReceive(voMessage* msg) override {
        if (auto* spans = voDISpansMsg::ConvertNoRef(msg))
            fLog.Add(Str("DISpans", spans->fType, spans->fIndex));
        return voDrawable::MsgReceive(msg);
    }

    CallLog fLog;
    crMatrix44 fLastL2W;
    // Nothing here computes bounds: a test assigns them directly, and the world and maximum world
    // getters both return fWorldBounds.
    crBounds3Ext fLocalBounds;
    crBounds3Ext fWorldBounds;
    voRenderLevel fLevel;
    voKey fNode;
};

// Records property, scene node, velocity-clearing, transform and simulation calls. The other
// setters do nothing or, like SetObjectKey, just store the value, so a test checks that one
// through its getter.
class TestPhysical : public voPhysical {
    VO_CREATABLE(TestPhysical, voPhysical)
public:
    voPhysical& SetProperty(int prop, bool on) override {
        fLog.Add(Str("SetProperty", prop, on));
        return *this;
    }
    bool GetProperty(int) const override { return false; }
    void SetObjectKey(voKey key) override { fObject = key; }
    voKey GetObjectKey() const override { return fObject; }
    void SetSceneNode(voKey node) override {
        fNode = node;
        fLog.Add("SetSceneNode");
    }
    voKey GetSceneNode() const override { return fNode; }
    bool GetLinearVelocitySim(crVector3&) const override { return false; }
    void SetLinearVelocitySim(const crVector3&, bool) override {}
    void ClearLinearVelocity() override { fLog.Add("ClearLinearVelocity"); }
    bool GetAngularVelocitySim(crVector3&) const override { return false; }
    void SetAngularVelocitySim(const crVector3&, bool) override {}
    // The number in the log is the force flag, not an index as in the other doubles:
    // "SetTransform(1)" is a forced move.
    void SetTransform(const crMatrix44& l2w, const crMatrix44&, bool force) override {
        fLog.Add(Str("SetTransform", force));
        fLastL2W = l2w;
    }
    void GetTransform(crMatrix44& l2w, crMatrix44& w2l) override { l2w = w2l = fLastL2W; }
    int GetGroup() const override { return 0; }
    void SetGroup(int) override {}
    void AddLOSDB(uint16_t) override {}
    void RemoveLOSDB(uint16_t) override {}
    uint16_t GetAllLOSDBs() override { return 0; }
    bool IsInLOSDB(uint16_t) override { return false; }
    voKey GetWorldKey() const override { return voKey(); }
    voPhysicalSndGroup* GetSoundGroup() const override { return nullptr; }
    // Leaves the caller's point untouched, as GetSyncState does with its arguments, so callers
    // must not expect a value from either.
    void GetPositionSim(crPoint3&) const override {}
    void SendNewLocation(bool, bool) override {}
    void GetSyncState(crPoint3&, crQuat&, crVector3&, crVector3&) override {}
    void SetSyncState(crPoint3*, crQuat*, crVector3*, crVector3*) override {}
    void ResetSyncState() override {}
    float GetMass() override { return 1.f; }
    voDrawableSpans* CreateProxy(crGMaterial*, std::vector<uint32_t>&, voDrawableSpans*) override {
        return nullptr;
    }

    // The entry is the same for every kind of simulation message; the message then goes on to the
    // base class.
    bool MsgReceive(voMessage* msg) override {
        if (voSimulationMsg::ConvertNoRef(msg))
            fLog.Add("MsgReceive(simulation)");
        return voPhysical::MsgReceive(msg);
    }

    CallLog fLog;
    crMatrix44 fLastL2W;
    voKey fObject;
    voKey fNode;
};

// Records sound calls and keeps just enough state to answer IsPlaying, GetSceneObject and
// GetSceneNode. Setters with empty bodies, such as SetMin and SetVelocity, leave no trace.
class TestAudible : public voAudible {
    VO_CREATABLE(TestAudible, voAudible)
public:
    voAudible& SetProperty(int prop, bool on) override {
        fLog.Add(Str("SetProperty", prop, on));
        return *this;
    }
    bool GetProperty(int) const override { return false; }
    voAudible& SetTransform(const crMatrix44& l2w, const crMatrix44&, int index) override {
        fLog.Add(Str("SetTransform", index));
        fLastL2W = l2w;
        return *this;
    }
    // A cleared key gets an entry of its own, so unlinking can be told from linking.
    // Count("SetSceneObject") includes both, since one is a prefix of the other.
    void SetSceneObject(const voKey& obj) override {
        fObject = obj;
        fLog.Add(obj ? "SetSceneObject" : "SetSceneObject(null)");
    }
    voKey GetSceneObject() const override { return fObject; }
    void SetSceneNode(const voKey& node) override {
        fNode = node;
        fLog.Add(node ? "SetSceneNode" : "SetSceneNode(null)");
    }
    voKey GetSceneNode() const override { return fNode; }
    // One flag serves all sounds: after Play(0), Play(1) and Stop(0), IsPlaying answers false for
    // any index. SynchedPlay and the fast-forward calls do not touch it.
    void Play(int index) override {
        fPlaying = true;
        fLog.Add(Str("Play", index));
    }
    void SynchedPlay(int index) override { fLog.Add(Str("SynchedPlay", index)); }
    void Stop(int index) override {
        fPlaying = false;
        fLog.Add(Str("Stop", index));
    }
    void FastForwardPlay(int index) override { fLog.Add(Str("FastForwardPlay", index)); }
    void FastForwardToggle(int index) override { fLog.Add(Str("FastForwardToggle", index)); }
    void SetMin(float, int) override {}
    void SetMax(float, int) override {}
    float GetMin(int) const override { return 0; }
    float GetMax(int) const override { return 0; }
    void SetVelocity(const crVector3&, int) override {}
    crVector3 GetVelocity(int) const override { return crVector3(); }
    crPoint3 GetPosition(int) override { return crPoint3(); }
    void SetLooping(bool loop, int index) override { fLog.Add(Str("SetLooping", loop, index)); }
    bool IsPlaying(int) override { return fPlaying; }
    // Logged in whole hundredths so that the text has no decimals: 1.5 seconds for sound 0 reads
    // "SetTime(150,0)". The cast cuts towards zero, so tests do best with times that are exact in
    // binary, such as 0.25.
    void SetTime(double seconds, int index) override {
        fLog.Add(Str("SetTime", static_cast<long long>(seconds * 100), index));
    }
    void Activate() override { fLog.Add("Activate"); }
    void DeActivate() override { fLog.Add("DeActivate"); }
    void RemoveCallbacks(voSoundMsg*) override { fLog.Add("RemoveCallbacks"); }
    void AddCallbacks(voSoundMsg*) override { fLog.Add("AddCallbacks"); }
    void GetStatus(voSoundMsg*) override { fLog.Add("GetStatus"); }
    // The count comes from fNumSounds, which a test may change, but GetSound returns null for
    // every index. Code that walks the sounds must cope with that.
    size_t GetNumSounds() const override { return fNumSounds; }
    voSound* GetSound(size_t) const override { return nullptr; }
    int GetSoundIndex(const char*) const override { return -1; }
    void Init(bool isLocal) override { fLog.Add(Str("Init", isLocal)); }
    void SetVolume(float volume, int index) override {
        fLog.Add(Str("SetVolume", static_cast<long long>(volume * 100), index));
    }
    void SetMuted(bool muted, int index) override { fLog.Add(Str("SetMuted", muted, index)); }
    void ToggleMuted(int) override {}
    void SetTalkIcon(int index, uint32_t str) override { fLog.Add(Str("SetTalkIcon", index, str)); }
    void ClearTalkIcon() override { fLog.Add("ClearTalkIcon"); }
    void SetFilename(int, const char*, bool) override {}
    // The order is type, length in hundredths, index: type 1 over half a second for index -1 reads
    // "SetFadeIn(1,50,-1)".
    void SetFadeIn(int type, float length, int index) override {
        fLog.Add("SetFadeIn(" + std::to_string(type) + "," +
                 std::to_string(static_cast<int>(length * 100)) + "," + std::to_string(index) +
                 ")");
    }
    void SetFadeOut(int type, float length, int index) override {
        fLog.Add("SetFadeOut(" + std::to_string(type) + "," +
                 std::to_string(static_cast<int>(length * 100)) + "," + std::to_string(index) +
                 ")");
    }
    // Unlike the other doubles, it ends here: the message is noted by class name and reported as
    // not handled, and voAudible never sees it. Behaviour of the base class therefore cannot add
    // entries.
    bool MsgReceive(voMessage* msg) override {
        fLog.Add(std::string("MsgReceive(") + msg->ClassName() + ")");
        return false;
    }

    CallLog fLog;
    crMatrix44 fLastL2W;
    voKey fObject;
    voKey fNode;
    bool fPlaying = false;
    size_t fNumSounds = 3;
};

// A generic interface (TestGeneric), a second unrelated generic
// (TestOtherGeneric) and a light: each notes transforms and messages.
template <uint16_t kExtraBase>
class TestInterfaceBase : public voObjInterface {
public:
    // Lets a double claim one more base by index alone; in C++ it still derives only from
    // voObjInterface. Zero means no extra base, and the first test keeps index 0 from matching in
    // that case.
    static bool HasBaseClass(uint16_t hBase) {
        return (kExtraBase != 0 && hBase == kExtraBase) || voObjInterface::HasBaseClass(hBase);
    }
    int32_t GetNumProperties() const override { return 1; }
    // No argument is logged, so the entry is the bare name; the matrix itself is kept in fLastL2W.
    void SetTransform(const crMatrix44& l2w, const crMatrix44&) override {
        fLog.Add("SetTransform");
        fLastL2W = l2w;
    }
    void ReleaseData() override { fLog.Add("ReleaseData"); }
    // Noted before the base handles it, so the entry precedes any that the handling causes. The
    // result is the base's own.
    bool MsgReceive(voMessage* msg) override {
        fLog.Add(std::string("MsgReceive(") + msg->ClassName() + ")");
        return voObjInterface::MsgReceive(msg);
    }

    CallLog fLog;
    crMatrix44 fLastL2W;
};

// Shares its base instantiation with TestOtherGeneric, so only the class index tells the two
// apart. That allows tests in which one generic interface must be found and the other passed over.
class TestGeneric : public TestInterfaceBase<0> {
    VO_CREATABLE(TestGeneric, TestInterfaceBase<0>)
};
class TestOtherGeneric : public TestInterfaceBase<0> {
    VO_CREATABLE(TestOtherGeneric, TestInterfaceBase<0>)
};
// Answers to voLightInfoIDX as a base class, so code that asks by index takes it for a light,
// though it has none of a light's members.
class TestLight : public TestInterfaceBase<voLightInfoIDX> {
    VO_CREATABLE(TestLight, TestInterfaceBase<voLightInfoIDX>)
};

// Takes the modifier class as a parameter so that the same recording works over both single and
// multi modifiers; calls are passed on to whichever Base was given.
template <class Base>
class TestModBase : public Base {
public:
    // The dirty bits go into the log as a decimal number, so bits 0 and 2 read "IEval(5)". The
    // time is kept apart in fLastSecs because it would make the strings hard to compare, and the
    // time step is ignored.
    bool IEval(double secs, float, uint32_t dirty) override {
        fLog.Add("IEval(" + std::to_string(dirty) + ")");
        fLastSecs = secs;
        return fEvalResult;
    }
    void SetTransform(const crMatrix44& l2w, const crMatrix44&) override {
        fLog.Add("SetTransform");
        fLastL2W = l2w;
    }
    bool MsgReceive(voMessage* msg) override {
        fLog.Add(std::string("MsgReceive(") + msg->ClassName() + ")");
        return Base::MsgReceive(msg);
    }
    bool IsFinal() override { return fFinal; }

    CallLog fLog;
    crMatrix44 fLastL2W;
    double fLastSecs = 0;
    // Set by a test to choose what IEval returns; fFinal does the same for IsFinal. By default
    // evaluation answers false and the modifier is final.
    bool fEvalResult = false;
    bool fFinal = true;
};

class TestSingleMod : public TestModBase<voSingleModifier> {
    VO_CREATABLE(TestSingleMod, TestModBase<voSingleModifier>)
};
class TestMultiMod : public TestModBase<voMultiModifier> {
    VO_CREATABLE(TestMultiMod, TestModBase<voMultiModifier>)
};

// Registration follows the class definitions, which it refers to by name. A new double needs a
// line here as well as its index above.
VO_REGISTER_CREATABLE(TestDrawable);
VO_REGISTER_CREATABLE(TestPhysical);
VO_REGISTER_CREATABLE(TestAudible);
VO_REGISTER_CREATABLE(TestGeneric);
VO_REGISTER_CREATABLE(TestOtherGeneric);
VO_REGISTER_CREATABLE(TestLight);
VO_REGISTER_CREATABLE(TestSingleMod);
VO_REGISTER_CREATABLE(TestMultiMod);

} // namespace scenetest
