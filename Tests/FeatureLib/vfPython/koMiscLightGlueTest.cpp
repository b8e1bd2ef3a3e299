// Python code changing lights and particle systems through the engine
// module's global functions, with a script modifier from an engine-written
// page running xViewCases. The lights, particle systems and flock effects
// are the real ones read back from the page; the animation and kill
// messages that go to scene objects are noted by a modifier each object is
// given once loaded.
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vnMessage/voEnableMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "voAvatar/voArmatureMod.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voParticleSystem/voParticleEffect.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks the script calls for lights and particles in two ways: by reading the engine objects they
// change, and by the text lines that spies write when an animation or kill message reaches their
// scene object. SetUp builds the objects, writes the pages, loads them again, binds the script
// parameters to Python names and then hangs spies, particles and avatars on the loaded objects. A
// test runs script text and calls Seen(), which delivers the queued messages and hands over the
// lines noted so far. TearDown takes the added modifiers off again before the base fixture ends.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using P = voPythonParameter;

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;

// Notes the animation and kill messages its object passes to its modifiers.
class SpyModifier : public voSingleModifier {
public:
    bool IEval(double, float, uint32_t) override { return false; }
    // Turns an animation or kill message into one line such as "Lamp: anim 0 flags=0xa50
    // sender=false" and reports it as handled. Other messages go on to the base class, so the
    // modifier otherwise behaves as an ordinary one.
    bool MsgReceive(voMessage* msg) override {
        std::string text;
        if (auto* anim = voAnimCmdMsg::ConvertNoRef(msg)) {
            text = "anim";
            // Lists the numbers of the set commands in rising order, so "anim 1 15" says that
            // commands 1 and 15 were set and no others.
            for (int i = 0; i < voAnimCmdMsg::kNumCmds; ++i)
                if (anim->Cmd(i))
                    text += " " + std::to_string(i);
        } else if (auto* kill = voParticleKillMsg::ConvertNoRef(msg)) {
            // The amount comes before the time left, which swaps the script's first two arguments:
            // VtKillParticles(0.5, 0.25, swarm) reads "kill 0.25 0.5 3".
            text = ST::format("kill {} {} {}", kill->fNumToKill, kill->fTimeLeft, int(kill->fFlags))
                       .c_str();
        } else {
            return voSingleModifier::MsgReceive(msg);
        }
        // The sender is reduced to present or absent; the tests expect false, as the script calls
        // send without a sender key.
        text += ST::format(" flags={#x} sender={}", msg->GetAllBCastFlags(), bool(msg->GetSender()))
                    .c_str();
        // The spies share one list, so the line starts with the name of the object this spy hangs
        // on. GetTarget(0) needs that object, so the spy must be attached before it notes a
        // message.
        fSeen->push_back(GetTarget(0)->GetKey()->GetName().c_str() + std::string(": ") + text);
        return true;
    }
    // Points at the fixture's list and does not own it. Spy() sets it before attaching the
    // modifier; a noted message would dereference null otherwise.
    std::vector<std::string>* fSeen = nullptr;
};

class LightParticleTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is tested here
        // before building on a half-made fixture.
        ASSERT_FALSE(HasFailure());
        // Hall carries its own light and has two children with lights: Lamp,
        // and an object of another page that is also named Hall.
        voSceneObject* hall = Placed("Hall", kScriptLoc);
        Light(hall, "HallLight", kScriptLoc);
        voSceneObject* lamp = Placed("Lamp", kScriptLoc);
        Light(lamp, "LampLight", kScriptLoc);
        // The twin's key has the same name as the first Hall and differs by its page, so finding
        // it again takes kOtherLoc as well as the name.
        voSceneObject* twin = Placed("Hall", kOtherLoc);
        Light(twin, "TwinLight", kOtherLoc);
        hall->GetVolatileCoordinateInterface()->IAddChild(lamp);
        hall->GetVolatileCoordinateInterface()->IAddChild(twin);

        // Swarm's system has a flock effect, Drizzle's none; Walker and Rider
        // are given avatars once loaded.
        for (const char* name : {"Swarm", "Drizzle", "Walker", "Rider"}) {
            const voKey key = AddSceneObject(name);
            fParamKeys.push_back(key);
            // Rider gets no system of its own, so a count or message for Rider can come only
            // through its avatar's follower system.
            if (std::string(name) == "Rider")
                continue;
            auto* sys = new voParticleSystem;
            sys->Init(1, 1, 100, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
            AddNamed(std::string(name) + "Sys", sys);
            if (std::string(name) == "Swarm") {
                auto* flock = new voParticleFlockEffect;
                AddNamed("SwarmFlock", flock);
                sys->IAddEffect(flock, voParticleSystem::kEffectMisc);
            }
            voSceneObject::ConvertNoRef(key->ObjectIsLoaded())->AddModifier(sys);
        }
        std::vector<P> params;
        int id = 1;
        // The ids run from 1 in the order the keys were listed: Hall 1, Lamp 2, the twin 3, Swarm
        // 4, Drizzle 5, Walker 6, Rider 7. The script below fetches them by these numbers, so a
        // new object in between shifts the later ones.
        for (const voKey& key : fParamKeys)
            params.push_back(KeyParam(id++, P::kMaterial, key));
        AddScriptMod("cPyLights", "xViewCases", params, {fParamKeys.front()});
        WritePages();

        for (const char* name : {"Hall", "Lamp", "Swarm", "Drizzle", "Walker", "Rider"})
            ASSERT_NE(LoadObject(name), nullptr) << name;
        ASSERT_NE(LoadObject("Hall", kOtherLoc), nullptr);
        // T is the recorded script modifier and S the module its class lives in, which supplies
        // helpers such as S.Errors. This has to follow the loading of Hall, the object that
        // carries the modifier.
        ASSERT_TRUE(test::RunScript("import xRecord, sys\nfrom Vosmar import *\n"
                                    "T = xRecord.view\nS = sys.modules[type(T).__module__]\n"
                                    "hall, lamp, twin = T.param(1), T.param(2), T.param(3)\n"
                                    "swarm, drizzle, walker, rider = [T.param(i) for i in "
                                    "range(4, 8)]\n"));
        // The twin is left out, so a message sent to it would not show up in Seen(). The light
        // test checks the twin by its colour instead.
        for (const char* name : {"Hall", "Lamp", "Swarm", "Drizzle", "Walker", "Rider"})
            Spy(Object(name));

        // Particles: three in Swarm's system, two in Walker's.
        AddParticles(System("Swarm"), 3);
        AddParticles(System("Walker"), 2);
        // The avatars: Walker's has no follower system, Rider's follows
        // Swarm's.
        fWalkerAvatar = AddAvatar(Object("Walker"), "WalkerAvatar");
        fRiderAvatar = AddAvatar(Object("Rider"), "RiderAvatar");
        // The follower is given as a scene object, not as a particle system, so Rider's calls have
        // to look up the system on Swarm.
        fRiderAvatar->SetFollowerParticleSystemSO(Object("Swarm"));
        // Delivers what the setup itself queued and then drops the lines, so that a test's first
        // Seen() holds nothing but its own messages.
        crgResMgr::Dispatch()->MsgQueueProcess();
        fSeen.clear();
    }

    void TearDown() override {
        // Python lets go of its keys first. The pop has a default, so this also works when SetUp
        // stopped before the names existed.
        EXPECT_TRUE(test::RunScript("import xRecord\nxRecord.view = None\n"
                                    "for name in ('T', 'S', 'hall', 'lamp', 'twin', 'swarm', "
                                    "'drizzle', 'walker', 'rider'):\n"
                                    "    globals().pop(name, None)\n"));
        // A test may have lost the object, hence the null check. The modifier comes off its object
        // before its key is unloaded, because RemoveModifier needs the pointer that the key still
        // gives.
        for (auto& [so, mod] : fAdded) {
            if (voSceneObject* obj = voSceneObject::FromLoadedKey(so))
                obj->RemoveModifier(voModifier::ConvertNoRef(mod->ObjectIsLoaded()));
            fMgr->Unload(mod);
        }
        // These lists hold keys, so they are emptied before the queue runs and the base fixture
        // takes the pages down.
        fAdded.clear();
        fParamKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        ScriptPageFixture::TearDown();
    }

    // A scene object with a coordinate interface, listed as a parameter.
    voSceneObject* Placed(const std::string& name, const voLocation& loc) {
        const voKey key = AddSceneObject(name, loc);
        auto* so = voSceneObject::ConvertNoRef(key->ObjectIsLoaded());
        auto* coord = new voCoordinateInterface;
        AddNamed(name + "Coord", coord, loc);
        so->SetCoordinateInterface(coord);
        // The place in this list becomes the script parameter's number, so the order of the Placed
        // calls in SetUp matters.
        fParamKeys.push_back(key);
        return so;
    }
    void Light(voSceneObject* so, const std::string& name, const voLocation& loc) {
        auto* light = new voOmniLightInfo;
        AddNamed(name, light, loc);
        so->ISetInterface(light);
    }
    voSceneObject* Object(const std::string& name, const voLocation& loc = kScriptLoc) {
        return voSceneObject::FromLoadedKey(Find(name, voSceneObject::Index(), loc));
    }
    voLightInfo* LightOf(const std::string& name, const voLocation& loc = kScriptLoc) {
        return voLightInfo::ConvertNoRef(
            Object(name, loc)->GetVolatileGenericInterface(voLightInfo::Index()));
    }
    // Finds the system by its type among the object's modifiers. It is meant for Swarm, Drizzle
    // and Walker, as Rider has none.
    voParticleSystem* System(const std::string& name) {
        return voParticleSystem::ConvertNoRef(
            Object(name)->GetModifierByType(voParticleSystem::Index()));
    }
    // The assertion leaves this helper and not the test, so a refused emitter shows up as a
    // failure here and again as wrong counts later.
    static void AddParticles(voParticleSystem* sys, int n) {
        auto* em = new voParticleEmitter;
        em->Init(sys, 16, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), nullptr);
        ASSERT_TRUE(sys->AddEmitter(em));
        for (int i = 0; i < n; ++i)
            em->AddParticle(crPoint3(0, 0, 0), crVector3(0, 0, 0), 0, 1.f, 1.f, 1.f, 1.f, 5.f,
                            crPoint3(0, 0, 0), 0, 0.f);
    }
    // Gives the modifier a key, attaches it and notes the pair, which is how TearDown knows what
    // to remove. A modifier attached without Keep would be missed there.
    void Keep(voSceneObject* so, voModifier* mod, const std::string& name) {
        const voKey key = fMgr->NewKey(name.c_str(), mod, kScriptLoc);
        so->AddModifier(mod);
        fAdded.emplace_back(so->GetKey(), key);
    }
    void Spy(voSceneObject* so) {
        auto* spy = new SpyModifier;
        spy->fSeen = &fSeen;
        Keep(so, spy, std::string(so->GetKey()->GetName().c_str()) + "Spy");
    }
    voArmatureMod* AddAvatar(voSceneObject* so, const std::string& name) {
        auto* avatar = new voArmatureMod;
        Keep(so, avatar, name);
        return avatar;
    }
    // Calls queue their messages, so the queue is run before the list is read. The list is emptied
    // by the exchange, so each call answers for the time since the one before.
    std::vector<std::string> Seen() {
        crgResMgr::Dispatch()->MsgQueueProcess();
        return std::exchange(fSeen, {});
    }

    std::vector<voKey> fParamKeys;               // Hall, Lamp, the other Hall, ...
    std::vector<std::pair<voKey, voKey>> fAdded; // object and the modifier given it
    std::vector<std::string> fSeen;
    voArmatureMod* fWalkerAvatar = nullptr; // held by its key
    voArmatureMod* fRiderAvatar = nullptr;
};

// ---- Lights ----

TEST_F(LightParticleTest, LightValuesGoToTheLightOfTheExactName) {
    // The twin's colour is noted before the call, so the later comparison proves it unchanged
    // whatever the page gave it.
    const crColorRGBA twin = LightOf("Hall", kOtherLoc)->GetDiffuse();
    ASSERT_EQ(test::ExecScript("VtSetLightValue(hall, 'Hall', 0.5, 0.25, 1.0, 1.0)"), "");
    // The host's own light wins over its child of the same name.
    EXPECT_EQ(LightOf("Hall")->GetDiffuse(), crColorRGBA(0.5f, 0.25f, 1.f, 1.f));
    // One call sets both diffuse and specular, and marks the light dirty. The values are exact in
    // binary, so comparing floats for equality holds.
    EXPECT_EQ(LightOf("Hall")->GetSpecular(), crColorRGBA(0.5f, 0.25f, 1.f, 1.f));
    EXPECT_TRUE(LightOf("Hall")->GetVolFlags() & voLightInfo::kVolDirty);
    EXPECT_EQ(LightOf("Hall", kOtherLoc)->GetDiffuse(), twin);

    // A child's light by its object's name; letter case counts.
    ASSERT_EQ(test::ExecScript("VtSetLightValue(hall, 'lamp', 1.0, 0.0, 0.0, 1.0)\n"
                               "VtSetLightValue(hall, 'Lamp', 0.0, 1.0, 0.0, 0.5)\n"
                               "VtSetLightValue(lamp, 'Hall', 1.0, 1.0, 1.0, 1.0)\n"
                               "VtSetLightValue(swarm, 'Swarm', 1.0, 1.0, 1.0, 1.0)"),
              "");
    // Only the second call matches Lamp: 'lamp' would have left it red with alpha 1, and it is
    // green with alpha 0.5. The lamp has no light called Hall and Swarm has no light at all, so
    // those calls change nothing and raise no error.
    EXPECT_EQ(LightOf("Lamp")->GetDiffuse(), crColorRGBA(0.f, 1.f, 0.f, 0.5f));
    EXPECT_EQ(LightOf("Hall")->GetDiffuse(), crColorRGBA(0.5f, 0.25f, 1.f, 1.f));
    EXPECT_TRUE(Seen().empty());
}

// A start value of 0 sends commands 1 and 15 in one message and sets kDisable; a nonzero value
// sends command 0 and clears it. The value 2 shows that the flag need not be 1.
TEST_F(LightParticleTest, LightAnimationStopsRewindsAndDisablesTheLight) {
    ASSERT_EQ(test::ExecScript("VtSetLightAnimStart(hall, 'Lamp', 0)"), "");
    EXPECT_EQ(Seen(), (std::vector<std::string>{"Lamp: anim 1 15 flags=0xa50 sender=false"}));
    EXPECT_TRUE(LightOf("Lamp")->GetProperty(voLightInfo::kDisable));
    ASSERT_EQ(test::ExecScript("VtSetLightAnimStart(hall, 'Lamp', 2)"), "");
    EXPECT_EQ(Seen(), (std::vector<std::string>{"Lamp: anim 0 flags=0xa50 sender=false"}));
    EXPECT_FALSE(LightOf("Lamp")->GetProperty(voLightInfo::kDisable));
    // No light of that name, or an object that is no scene object.
    ASSERT_EQ(test::ExecScript("VtSetLightAnimStart(hall, 'LAMP', 0)\n"
                               "VtSetLightAnimStart(T.key, 'Lamp', 0)"),
              "");
    EXPECT_TRUE(Seen().empty());
    // The light was enabled by the call with 2, so a wrongly matched 'LAMP' with 0 would have
    // disabled it.
    EXPECT_FALSE(LightOf("Lamp")->GetProperty(voLightInfo::kDisable));
}

// ---- Particle systems ----

TEST_F(LightParticleTest, KillParticlesNeedsAFlockEffect) {
    ASSERT_EQ(test::ExecScript("VtKillParticles(0.5, 0.25, swarm)"), "");
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{"Swarm: kill 0.25 0.5 3 flags=0xa54 sender=false"}));
    // No flock effect: nothing is sent. Rider's follower system has one.
    ASSERT_EQ(test::ExecScript("VtKillParticles(0.5, 0.25, drizzle)\n"
                               "VtKillParticles(0.5, 0.25, walker)\n"
                               "VtKillParticles(0.5, 0.25, rider)"),
              "");
    // The line names Rider: the message goes to the avatar's own object, though the flock effect
    // that allows it belongs to Swarm. Walker's avatar has no follower, so its call sends nothing.
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{"Rider: kill 0.25 0.5 3 flags=0xa54 sender=false"}));
}

TEST_F(LightParticleTest, ParticleOffsetGoesToTheFlockEffect) {
    auto* flock = voParticleFlockEffect::ConvertNoRef(
        System("Swarm")->GetEffect(voParticleFlockEffect::Index()));
    ASSERT_NE(flock, nullptr);
    ASSERT_EQ(test::ExecScript("VtSetParticleOffset(1.0, 2.0, 3.0, swarm)"), "");
    // The offset travels as a message, so the effect still has its old value until the queue has
    // run.
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(flock->GetTargetOffset(), crVector3(1.f, 2.f, 3.f));
    // Through the avatar's follower system; nothing without a flock.
    ASSERT_EQ(test::ExecScript("VtSetParticleOffset(4.0, 5.0, 6.0, rider)\n"
                               "VtSetParticleOffset(9.0, 9.0, 9.0, drizzle)"),
              "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Rider's call reaches the same effect as Swarm's. Drizzle's comes last with 9s, so it would
    // show here if it had reached this flock.
    EXPECT_EQ(flock->GetTargetOffset(), crVector3(4.f, 5.f, 6.f));
}

// The dissent point goes to the flock of the object's system, or of the
// avatar's follower system; an object without a flock gets nothing.
TEST_F(LightParticleTest, DissentPointsReachTheFlockOrTheAvatarsFollower) {
    auto* flock = voParticleFlockEffect::ConvertNoRef(
        System("Swarm")->GetEffect(voParticleFlockEffect::Index()));
    ASSERT_NE(flock, nullptr);
    ASSERT_EQ(test::ExecScript("VtSetParticleDissentPoint(1.0, 2.0, 3.0, swarm)"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(flock->GetDissenterTarget(), crPoint3(1.f, 2.f, 3.f));
    ASSERT_EQ(test::ExecScript("VtSetParticleDissentPoint(4.0, 5.0, 6.0, rider)\n"
                               "VtSetParticleDissentPoint(9.0, 9.0, 9.0, drizzle)\n"
                               "VtSetParticleDissentPoint(9.0, 9.0, 9.0, walker)"),
              "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(flock->GetDissenterTarget(), crPoint3(4.f, 5.f, 6.f));
    // Offset and dissent point are separate values of one effect; nothing in this test sets the
    // offset, so it must still be zero.
    EXPECT_EQ(flock->GetTargetOffset(), crVector3(0.f, 0.f, 0.f)) << "the offset stays";
}

TEST_F(LightParticleTest, ParticleCountsOfTheObjectOrTheAvatarsFollower) {
    Check({
        {"VtGetNumParticles(swarm)", "3"},
        {"VtGetNumParticles(drizzle)", "0"},
        // An avatar counts its follower's particles, never its own object's.
        {"VtGetNumParticles(walker)", "0"},
        {"VtGetNumParticles(rider)", "3"},
        {"VtGetNumParticles(T.key)", "0"},
    });
    // Walker's object has held two particles all along, but they count only once its avatar names
    // that object as its follower.
    fWalkerAvatar->SetFollowerParticleSystemSO(Object("Walker"));
    Check({{"VtGetNumParticles(walker)", "2"}});
    // The follower goes first: the avatar holds only its key.
    voSceneObject* swarm = Object("Swarm");
    // Rider's avatar still names Swarm after this, but no system is found there: the count falls
    // to 0 and the kill call answers None without sending.
    swarm->RemoveModifier(System("Swarm"));
    Check({{"VtGetNumParticles(rider)", "0"}, {"VtKillParticles(0.5, 0.25, rider)", "None"}});
    EXPECT_TRUE(Seen().empty());
}

// S.Errors calls each function with its arguments and collects the error texts. The bad inputs are
// a number, a string and None for a key, bytes for a name, 256 where a boolean is due, and an
// offset with one float too few. The light animation test passes 2 for the same boolean, which is
// accepted.
TEST_F(LightParticleTest, ArgumentErrorsAndDocstrings) {
    Check({
        {"S.Errors([(VtSetLightValue, (1, 'Hall', 1, 1, 1, 1)),"
         " (VtSetLightValue, (hall, b'Hall', 1, 1, 1, 1)), (VtSetLightAnimStart, (hall, 'x', 256)),"
         " (VtKillParticles, (1.0, 1.0, 'swarm')), (VtSetParticleOffset, (1.0, 2.0, swarm)),"
         " (VtGetNumParticles, (None,))])",
         "['VtSetLightValue expects a vtKey, a string, and four floats', 'VtSetLightValue "
         "expects a vtKey, a string, and four floats', 'VtSetLightAnimStart expects a vtKey, a "
         "string, and a boolean', 'VtKillParticles expects two floats and a vtKey', "
         "'VtSetParticleOffset expects three floats and a vtKey', 'VtGetNumParticles expects a "
         "vtKey']"},
        {"VtSetLightValue.__doc__",
         "Params: key,name,r,g,b,a\n Key is the key of scene object host to light. Name is the "
         "name of the light to manipulate"},
        {"VtKillParticles.__doc__",
         "Params: timeRemaining,pctToKill,particleSystem\nTells particleSystem to kill pctToKill "
         "percent of its particles"},
        {"VtGetNumParticles.__doc__",
         "Params: key\nKey is the key of scene object host to particle system"},
    });
}

} // namespace
