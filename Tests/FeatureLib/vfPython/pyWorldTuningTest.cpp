// Scripts tuning the world: a packed script attached to a scene object of an
// engine-written page makes vtWaveSet, vtGrassShader, vtSwimCurrentInterface
// and vtTevCoordinates over the objects its parameters name, and the tests
// call them through it and read the engine objects back.
#include "support/AvatarDoubles.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/pyKey.h"

#include "vnSceneObject/voCoordinateInterface.h"
#include "voAvatar/voMaintainersMarkerModifier.h"
#include "voAvatar/voSwimRegionInterface.h"
#include "voAvatar/voTevCoordinateInfo.h"
#include "voDrawable/voWaveSet7.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voSurface/voGrassShaderMod.h"
#include "voSurface/voShader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

// Drives the script-facing classes through short Python snippets and compares both their text
// results and the C++ objects behind them. SetUp builds and writes the pages, loads "Pool" so that
// its script comes to life, and leaves the script instance as T and its module as S in the
// interpreter for the snippets to use. Water(), Meadow() and Current() then load the engine
// objects a test needs, so what is loaded at a given moment is part of each test. Check()
// evaluates expressions in order and Run() executes statements. TearDown drops the script's keys
// before the base fixture goes down. The coordinate tests extend the fixture with markers on a
// second page and their own avatar manager.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using P = voPythonParameter;

// A Python expression and the text expected from it. A raised exception is expected as text too,
// in the form "TypeError: message". The pointers own nothing, so a string passed through c_str()
// must outlive the Check() call.
struct Case {
    const char* fExpression;
    const char* fResult;
};

// The derived coordinate fixture reuses this setup and adds its own objects through AddMarkers().
class WorldTuningTest : public test::ScriptPageFixture {
protected:
    // The order matters: the objects must be on their pages before WritePages(), and "Pool" can be
    // loaded only after it. An ASSERT in the base SetUp returns from that function alone, so
    // HasFailure() is asked here to stop this one as well.
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_FALSE(HasFailure());
        const voKey pool = AddSceneObject("Pool");
        // The field values given to the two regions travel through the written page; the swim
        // current tests expect to read them back as 1.5, 9.0, 100.0, 2.0 and 30.0.
        auto* whirl = new voSwimCircularCurrentRegion;
        whirl->fRotation = 1.5f;
        whirl->fPullNearDistSq = 9.f;
        whirl->fPullFarDistSq = 100.f;
        auto* stream = new voSwimStraightCurrentRegion;
        stream->fNearVel = 2.f;
        stream->fFarDist = 30.f;
        // The first argument is the parameter's number, counted from 1, while the tests index
        // S.glue_params from 0. Parameter 2, the meadow, is glue_params[1], and parameter 4, the
        // stream, is glue_params[3]. Reordering this list changes which object those tests get.
        const std::vector<voPythonParameter> params = {
            KeyParam(1, P::kWaterComponent, AddNamed("Water", new voWaveSet7)),
            KeyParam(2, P::kGrassShaderComponent, AddNamed("Meadow", new voGrassShaderMod)),
            KeyParam(3, P::kSwimCurrentInterface, AddNamed("Whirl", whirl)),
            KeyParam(4, P::kSwimCurrentInterface, AddNamed("Stream", stream)),
            // Any key type but a scene object's hands the script a vtKey.
            KeyParam(5, P::kMaterial, AddSceneObject("Buoy")),
            KeyParam(6, P::kMaterial, AddSceneObject("LateBuoy")),
        };
        AddScriptMod("cPyTuning", "xWorldTuning", params, {pool});
        // Virtual, so a derived fixture can add objects here; after WritePages() it would be too
        // late for them to be on a page.
        AddMarkers();
        WritePages();
        ASSERT_NE(LoadObject("Pool"), nullptr);
        // Looks in the module's __dict__ with get(), so a script that never recorded itself gives
        // "NoneType" and a readable mismatch instead of an AttributeError. The Python log is
        // printed with it.
        ASSERT_EQ(Eval("type(__import__('xRecord').__dict__.get('tuning')).__name__"),
                  "xWorldTuning")
            << test::ReadLog("Python.0.log");
        // S is found through the instance's class, so the tests need not know the name under which
        // the script's module was registered. The star import puts vtWaveSet, vtVector3 and the
        // other names where the snippets can use them bare.
        ASSERT_TRUE(test::RunScript("import xRecord, sys\n"
                                    "T = xRecord.tuning\n"
                                    "S = sys.modules[type(T).__module__]\n"
                                    "from Vosmar import *\n"));
    }

    // pop() with a default accepts names a given test never made. A test that stores another
    // key-holding object in a global must add its name to this list.
    void TearDown() override {
        // The script objects hold keys, which must go before the manager.
        EXPECT_TRUE(test::RunScript("import xRecord\nxRecord.tuning = None\n"
                                    "for name in ('T', 'S', 'notWater', 'notGrass', 'off', "
                                    "'other', 'noKey'):\n"
                                    "    globals().pop(name, None)\n"));
        ScriptPageFixture::TearDown();
    }

    // Maintainer markers on the other page, placed by their coordinate
    // interfaces; they list themselves with the avatar manager when loaded.
    virtual void AddMarkers() {}
    // Puts a scene object at a point of the other page. The transform needs both directions, so
    // the inverse is computed from the first matrix: for (140, 200, 30) it moves by (-140, -200,
    // -30).
    voKey AddPlaced(const std::string& name, float x, float y, float z) {
        const voKey key = AddSceneObject(name, kOtherLoc);
        auto* coord = new voCoordinateInterface;
        AddNamed(name + "Coord", coord, kOtherLoc);
        // The object can be fetched from its key straight away because it was just added in
        // memory, not read from a page.
        auto* so = voSceneObject::ConvertNoRef(key->ObjectIsLoaded());
        so->SetCoordinateInterface(coord);
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(x, y, z));
        l2w.GetInverse(&w2l);
        so->SetTransform(l2w, w2l);
        coord->FlushTransform();
        return key;
    }

    // Uses EXPECT, so one wrong case does not hide the ones after it, and the expression is
    // printed with the failure. Cases run in list order and some rely on it, setting a value in
    // one and reading it in the next. Results are compared as str() gives them: a bare string has
    // no quotes, one inside a tuple does.
    static void Check(std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(test::EvalScript(c.fExpression), c.fResult) << c.fExpression;
    }
    // An empty result means the statements ran without an error, which is why callers compare it
    // with "".
    static std::string Run(const std::string& statements) { return test::ExecScript(statements); }

    // Loads the wave set if it is not loaded. A pointer from an earlier call does not survive an
    // unload, so a test that unloads the object must call this again. Callers check for null
    // before use.
    voWaveSet7* Water() { return voWaveSet7::ConvertNoRef(Load("Water", voWaveSet7::Index())); }
    voGrassShaderMod* Meadow() {
        return voGrassShaderMod::ConvertNoRef(Load("Meadow", voGrassShaderMod::Index()));
    }
    // The region class supplies both the type index for the lookup and the type of the result.
    // Calling this is what loads a region; a test that wants one left unloaded must not ask for
    // it.
    template <class Region>
    Region* Current(const std::string& name) {
        return Region::ConvertNoRef(Load(name, Region::Index()));
    }
    // Demands exactly one entry, so a true result also rules out a duplicate. A buoy that is
    // absent gives false.
    static bool Listed(const voWaveSet7* water, const voSceneObject* so) {
        return std::count(water->GetBuoys().begin(), water->GetBuoys().end(), so) == 1;
    }
};

// ---- Wave set ----

TEST_F(WorldTuningTest, WaveSetValuesHoldAtOnceOrBlendOverTheirSeconds) {
    voWaveSet7* water = Water();
    ASSERT_NE(water, nullptr);
    // The blend checks need time to stand still between Advance() calls: a reading taken right
    // after a four-second setter must still be exactly the starting value.
    test::GameClock clock;
    EXPECT_EQ(Run("T.water.setWaterHeight(2.0)"), "");
    EXPECT_EQ(water->GetWaterHeight(), 2.f);
    Check({{"T.water.getWaterHeight()", "2.0"}});

    // From 0.0, four seconds to 2.0.
    ASSERT_EQ(Run("T.water.setWaterHeight(0.0)\nT.water.setWaterHeight(2.0, 4.0)"), "");
    // The first statement, having no time, fixes the start at 0.0, so the blend does not begin
    // from the 2.0 set earlier.
    Check({{"T.water.getWaterHeight()", "0.0"}});
    clock.Advance(2.0);
    // Two of four seconds have passed: 0.0 + (2.0 - 0.0) * 2 / 4 = 1.0. The C++ getter below gives
    // the same blended value, not the target.
    Check({{"T.water.getWaterHeight()", "1.0"}});
    EXPECT_EQ(water->GetWaterHeight(), 1.f);
    clock.Advance(2.0);
    Check({{"T.water.getWaterHeight()", "2.0"}});
    // Three seconds past the end the value holds at its target; running on at the same rate would
    // give 3.5.
    clock.Advance(3.0);
    Check({{"T.water.getWaterHeight()", "2.0"}});

    // Zero and negative seconds apply at once, as an omitted time does.
    for (const char* secs : {"0.0", "-3.0", "0"}) {
        // The radius goes back to 1.0 at the end of each pass, so the 5.0 read in the next pass
        // can only come from that pass's own call. The last text is an int, which is accepted as a
        // time too.
        ASSERT_EQ(Run(std::string("T.water.setEnvRadius(5.0, ") + secs + ")"), "") << secs;
        EXPECT_EQ(water->GetEnvRadius(), 5.f) << secs;
        ASSERT_EQ(Run("T.water.setEnvRadius(1.0)"), "");
    }

    // Values of the value classes come back as new objects holding copies.
    ASSERT_EQ(Run("T.water.setWindDir(vtVector3(1, 2, 3))\n"
                  "T.water.setEnvCenter(vtPoint3(4, 5, 6), 0)\n"
                  "T.water.setSpecularTint(vtColor(0.5, 0.25, 1, 0.75))"),
              "");
    // The explicit time of 0 in the setEnvCenter call applies the point at once, like the calls
    // that leave the time out.
    EXPECT_EQ(water->GetEnvCenter().fY, 5.f);
    // getSpecularMute() reads the alpha of the tint just set, hence 0.75. Two calls of
    // getEnvCenter() give two distinct objects, so a script that changes one does not change the
    // water or another reading.
    Check({
        {"(lambda v: (type(v).__name__, v.getX(), v.getY(), v.getZ()))(T.water.getWindDir())",
         "('vtVector3', 1.0, 2.0, 3.0)"},
        {"(lambda p: (type(p).__name__, p.getZ()))(T.water.getEnvCenter())", "('vtPoint3', 6.0)"},
        {"T.water.getEnvCenter() is T.water.getEnvCenter()", "False"},
        {"T.water.getSpecularMute()", "0.75"},
        {"T.water.getSpecularTint().getGreen()", "0.25"},
    });
}

// A component setter starts from the field's value of this moment: the
// other components stop where they are.
TEST_F(WorldTuningTest, ComponentSetterFreezesTheOtherComponents) {
    voWaveSet7* water = Water();
    ASSERT_NE(water, nullptr);
    test::GameClock clock;
    // The three component names share one vector: opac is x, refl is y and wave is z. After one of
    // the four seconds it stands at (1, 2, 3).
    ASSERT_EQ(Run("T.water.setWaterOffset(vtVector3(0, 0, 0))\n"
                  "T.water.setWaterOffset(vtVector3(4, 8, 12), 4.0)"),
              "");
    clock.Advance(1.0);
    // Starts a new blend of the whole vector from (1, 2, 3) to (10, 2, 3) over two seconds, in
    // place of the one under way.
    ASSERT_EQ(Run("T.water.setOpacOffset(10.0, 2.0)"), "");
    Check({{"(T.water.getOpacOffset(), T.water.getReflOffset(), T.water.getWaveOffset())",
            "(1.0, 2.0, 3.0)"}});
    // Halfway, x is 1 + (10 - 1) / 2 = 5.5. Had the first blend gone on for y and z, they would
    // now read 4.0 and 8.0 * 2 / 4 + 2.0 = 6.0 instead of 2.0 and 3.0.
    clock.Advance(1.0);
    Check({{"(T.water.getOpacOffset(), T.water.getReflOffset(), T.water.getWaveOffset())",
            "(5.5, 2.0, 3.0)"}});
    clock.Advance(5.0);
    Check({{"(T.water.getOpacOffset(), T.water.getReflOffset(), T.water.getWaveOffset())",
            "(10.0, 2.0, 3.0)"}});
    EXPECT_EQ(water->GetWaterOffset().fX, 10.f);

    // The tint carries the opacity in its alpha.
    ASSERT_EQ(Run("T.water.setWaterTint(vtColor(0.1, 0.2, 0.3, 0.5))"), "");
    Check({{"T.water.getWaterOpacity()", "0.5"}});
    EXPECT_EQ(water->GetWaterTint().a, 0.5f);
    // Replaces the alpha alone; the blue read below must still be the 0.3 set with the whole tint.
    ASSERT_EQ(Run("T.water.setWaterOpacity(0.25)"), "");
    EXPECT_EQ(water->GetWaterTint().a, 0.25f);
    EXPECT_EQ(water->GetWaterTint().b, 0.3f);
    ASSERT_EQ(Run("T.water.setSpecularEnd(9.0)"), "");
    // The specular end is the z component of the specular vector, read here from the wave set's
    // state because the script setter names only the component.
    EXPECT_EQ(water->GetState().fSpecVec.Value().fZ, 9.f);
}

TEST_F(WorldTuningTest, WaveSetArgumentErrorsAndDocTexts) {
    // The wave set has to be loaded, or getRippleScale() below would read -1.0 and not the 3.0
    // just set.
    ASSERT_NE(Water(), nullptr);
    // A point and a vector do not stand in for each other, nor does a tuple for a color. The
    // optional time may be left out but not given as None. A class's __dict__ keeps the order in
    // which names were added, so the slices of the first four and last two names check that order
    // as well.
    Check({
        {"T.water.setGeoMaxLength('x')",
         "TypeError: setGeoMaxLength expects a float and an optional float"},
        {"T.water.setGeoMaxLength()",
         "TypeError: setGeoMaxLength expects a float and an optional float"},
        {"T.water.setOpacOffset(1.0, 'soon')",
         "TypeError: setOpacOffset expects a float and an optional float"},
        {"T.water.setWaterOpacity(1.0, 2.0, 3.0)",
         "TypeError: setWaterOpacity expects a float and an optional float"},
        {"T.water.setWindDir(vtPoint3())",
         "TypeError: setWindDir expects a vtVector3 and an optional float"},
        {"T.water.setEnvCenter(vtVector3())",
         "TypeError: setEnvCenter expects a vtPoint3 and an optional float"},
        {"T.water.setWaterTint((1, 1, 1, 1))",
         "TypeError: setWaterTint expects a vtColor and an optional float"},
        {"T.water.setSpecularTint(vtColor(), None)",
         "TypeError: setSpecularTint expects a vtColor and an optional float"},
        {"T.water.addBuoy(T.buoy.getName())", "TypeError: addBuoy expects a vtKey"},
        {"T.water.removeBuoy()", "TypeError: removeBuoy expects a vtKey"},
        {"vtWaveSet()", "TypeError: __init__ expects a vtKey"},
        {"vtWaveSet(T.water)", "TypeError: __init__ expects a vtKey"},
        // Ints are numbers to "f".
        {"(T.water.setRippleScale(3), T.water.getRippleScale())", "(None, 3.0)"},
        {"vtWaveSet.__doc__", "Params: key\nCreates a new vtWaveSet"},
        {"vtWaveSet.setGeoChop.__doc__",
         "Params: s, secs = 0\nSets the attribute to s over secs time"},
        {"vtWaveSet.getEnvRadius.__doc__", "Returns the attribute's value"},
        {"vtWaveSet.addBuoy.__doc__",
         "Type: (soKey: vtKey) -> None\nAdds the specified object as a buoy"},
        {"vtWaveSet.removeBuoy.__doc__",
         "Type: (soKey: vtKey) -> None\nRemoves the specified object as a buoy"},
        {"str(type(T.water))", "<class 'Vosmar.vtWaveSet'>"},
        // 32 properties, a setter and a getter each, then the buoys.
        {"[n for n in vtWaveSet.__dict__ if not n.startswith('_')][:4]",
         "['setGeoMaxLength', 'getGeoMaxLength', 'setGeoMinLength', 'getGeoMinLength']"},
        {"len([n for n in vtWaveSet.__dict__ if n[:3] in ('set', 'get')])", "64"},
        {"[n for n in vtWaveSet.__dict__ if not n.startswith('_')][-2:]",
         "['addBuoy', 'removeBuoy']"},
        {"(lambda c: isinstance(c(T.buoy), vtWaveSet))(type('MyWater', (vtWaveSet,), {}))", "True"},
    });
}

// A key of an object that is no wave set, or of one not loaded: getters give
// -1.0 or None and setters change nothing.
TEST_F(WorldTuningTest, WithoutAWaveSetGettersGiveAbsentValues) {
    // The meadow is loaded first, so the wrapper meets a live object of another type, not merely
    // an unloaded one.
    voGrassShaderMod* meadow = Meadow();
    ASSERT_NE(meadow, nullptr);
    ASSERT_EQ(Run("notWater = vtWaveSet(S.glue_params[1][1])"), "");
    // The 32 readings split into eight None, from getters that return an object, and twenty-four
    // -1.0, from getters that return a number.
    Check({
        {"sorted(n for n, v in S.Readings(notWater).items() if v is None)",
         "['getDepthFalloff', 'getEnvCenter', 'getMaxAtten', 'getMinAtten', 'getSpecularTint', "
         "'getWaterOffset', 'getWaterTint', 'getWindDir']"},
        {"set(v for v in S.Readings(notWater).values() if v is not None)", "{-1.0}"},
        {"len(S.Readings(notWater))", "32"},
        {"S.SetEveryWaveValue(notWater, 2.0)", "{None}"},
        {"(notWater.addBuoy(T.buoy), notWater.removeBuoy(T.buoy))", "(None, None)"},
    });
    // The setters given the meadow's key must not have written into the grass shader.
    EXPECT_EQ(meadow->GetWave(0).fSpeed, 0.f);

    // The wave set itself, once it is unloaded, is not there either; loaded
    // again (read anew from its page) it is.
    voWaveSet7* water = Water();
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(Run("T.water.setEnvRadius(3.0)"), "");
    // T.water keeps its key across the unload. The readings below show that the wrapper looks the
    // object up at each call and does not hold on to the one it found before.
    fMgr->Unload(Find("Water", voWaveSet7::Index()));
    Check({{"T.water.getEnvRadius()", "-1.0"}, {"T.water.getWaterTint()", "None"}});
    // Raises nothing and stores nothing: the 4.0 is not kept for the time the object loads again.
    ASSERT_EQ(Run("T.water.setEnvRadius(4.0)"), "");
    // The earlier pointer is stale after the unload, so it is replaced by the newly read object
    // before it is used again.
    water = Water();
    ASSERT_NE(water, nullptr);
    Check({{"T.water.getEnvRadius() != 4.0", "True"}});
    // The same helper that changed nothing through the meadow's key does work on a loaded wave
    // set; the 7.0 and 3.0 below are values it leaves behind.
    Check({{"set(S.SetEveryWaveValue(T.water))", "{None}"}});
    EXPECT_EQ(water->GetEnvRadius(), 7.f);
    EXPECT_EQ(water->GetMaxAtten().fZ, 3.f);

    // __init__ again binds the object to another key.
    ASSERT_EQ(Run("T.water.__init__(T.buoy)\nT.water.setEnvRadius(1.0)"), "");
    Check({{"T.water.getEnvRadius()", "-1.0"}});
    // The 1.0 went to the buoy's key, which is no wave set, so the water keeps 7.0.
    EXPECT_EQ(water->GetEnvRadius(), 7.f);
}

TEST_F(WorldTuningTest, BuoysAreListedOnceAndJoinWhenTheyLoad) {
    voWaveSet7* water = Water();
    voSceneObject* buoy = LoadObject("Buoy");
    ASSERT_NE(water, nullptr);
    ASSERT_NE(buoy, nullptr);
    // Both requests are made before the queue runs, so the second is not refused merely because
    // the first was already handled. Buoy changes are checked after MsgQueueProcess() throughout
    // this test.
    ASSERT_EQ(Run("T.water.addBuoy(T.buoy)\nT.water.addBuoy(T.buoy)"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(water->GetBuoys().size(), 1u);
    EXPECT_TRUE(Listed(water, buoy));

    // Not loaded yet: the passive request neither loads it nor is lost.
    const voKey lateKey = Find("LateBuoy", voSceneObject::Index());
    ASSERT_EQ(Run("T.water.addBuoy(T.lateBuoy)"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(lateKey->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(water->GetBuoys().size(), 1u);
    // Loading the object is enough to complete the waiting request; no second addBuoy() is made.
    voSceneObject* late = LoadObject("LateBuoy");
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(Listed(water, late));

    ASSERT_EQ(Run("T.water.removeBuoy(T.buoy)"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_FALSE(Listed(water, buoy));
    EXPECT_TRUE(Listed(water, late));

    // The buoy goes first: the wave set lets go of it.
    fMgr->Unload(lateKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(water->GetBuoys().empty());

    // A buoy not loaded, and a vtKey that holds no key, name nothing to
    // remove or add.
    ASSERT_EQ(Run("T.water.addBuoy(T.buoy)"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_TRUE(Listed(water, buoy));
    voKey none;
    // The reference holder takes over the new object, and setting the attribute adds a reference
    // of its own. The module from PyImport_AddModule is borrowed and must not be released. The
    // global lives on after this scope, until TearDown pops it.
    pyObjectRef noKey(pyKey::New(none));
    ASSERT_EQ(PyObject_SetAttrString(PyImport_AddModule("__main__"), "noKey", noKey.Get()), 0);
    EXPECT_EQ(Run("T.water.removeBuoy(T.lateBuoy)\nT.water.removeBuoy(noKey)\n"
                  "T.water.addBuoy(noKey)"),
              "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(water->GetBuoys().size(), 1u);
    EXPECT_TRUE(Listed(water, buoy));
    EXPECT_EQ(lateKey->ObjectIsLoaded(), nullptr);
}

// ---- Grass shader ----

TEST_F(WorldTuningTest, GrassWavesReachTheShaderRegisters) {
    voGrassShaderMod* meadow = Meadow();
    ASSERT_NE(meadow, nullptr);
    // The age-loaded message goes out before the vertex shader is asked for, as the register
    // checks need the shader to exist.
    auto* loaded = new voAgeLoadedMsg;
    loaded->fLoaded = true;
    loaded->Send();
    voShader* vs = meadow->GetVertexShader();
    ASSERT_NE(vs, nullptr);

    // Waves 1 and 2 are left alone to show that writing 0 and 3 does not spill over. The speed may
    // be an int, whereas the tuples must hold float objects.
    ASSERT_EQ(Run("T.grass.setWaveDistortion(0, (1.0, 2.0, 3.0))\n"
                  "T.grass.setWaveDirection(0, (4.0, 5.0))\n"
                  "T.grass.setWaveSpeed(0, 6)\n"
                  "T.grass.setWaveDistortion(3, (-1.0, -2.0, 0.5))"),
              "");
    Check({
        {"T.grass.getWaveDistortion(0)", "(1.0, 2.0, 3.0)"},
        {"T.grass.getWaveDirection(0)", "(4.0, 5.0)"},
        {"T.grass.getWaveSpeed(0)", "6.0"},
        {"T.grass.getWaveDistortion(3)", "(-1.0, -2.0, 0.5)"},
        {"T.grass.getWaveDirection(1)", "(0.0, 0.0)"},
    });
    // Registers 8 to 13: distortion x, y, z, direction x, y and speed, the
    // four waves across.
    const float expected[6][4] = {{1, 0, 0, -1}, {2, 0, 0, -2}, {3, 0, 0, 0.5f},
                                  {4, 0, 0, 0},  {5, 0, 0, 0},  {6, 0, 0, 0}};
    // The register picks the value and the channel picks the wave. The distortion z of wave 3, for
    // example, is 0.5 in register 8 + 2 = 10, channel 3.
    for (int value = 0; value < 6; ++value)
        for (int wave = 0; wave < 4; ++wave)
            EXPECT_EQ(vs->GetFloat(8 + value, wave), expected[value][wave]) << value << wave;

    // The reset must reach the registers as well as the stored waves, so both are read afterwards.
    ASSERT_EQ(Run("T.grass.resetWaves()"), "");
    Check({{"[(T.grass.getWaveDistortion(w), T.grass.getWaveDirection(w), "
            "T.grass.getWaveSpeed(w)) for w in range(4)] == [((0.0,) * 3, (0.0,) * 2, 0.0)] * 4",
            "True"}});
    for (int reg = 8; reg < 14; ++reg)
        for (int wave = 0; wave < 4; ++wave)
            EXPECT_EQ(vs->GetFloat(reg, wave), 0.f) << reg << wave;
}

TEST_F(WorldTuningTest, GrassShaderErrorsComeInTheirOrder) {
    voGrassShaderMod* meadow = Meadow();
    ASSERT_NE(meadow, nullptr);
    // The call with wave 9 and (1.0, 2) is wrong in all three ways and reports the type. The one
    // with -1 and an empty tuple passes the type check, having no element that is not a float, and
    // fails on the wave number. With a valid wave the empty tuple fails on its length.
    Check({
        // Ints are no float objects; a list is no tuple.
        {"T.grass.setWaveDistortion(0, (1, 2, 3))",
         "TypeError: setWaveDistortion expects a integer and tuple of floats"},
        {"T.grass.setWaveDistortion(0, [1.0, 2.0, 3.0])",
         "TypeError: setWaveDistortion expects a integer and tuple of floats"},
        {"T.grass.setWaveDirection(0, [1.0, 2.0])",
         "TypeError: setWaveDirection expects a integer and tuple of floats"},
        {"T.grass.setWaveDirection(0.0, (1.0, 2.0))",
         "TypeError: setWaveDirection expects a integer and tuple of floats"},
        // The wave number before the length, and the types before both.
        {"T.grass.setWaveDistortion(4, (1.0, 2.0))",
         "ValueError: setWaveDistortion expects the waveNum to be between 0 and 3 (inclusive)"},
        {"T.grass.setWaveDistortion(-1, ())",
         "ValueError: setWaveDistortion expects the waveNum to be between 0 and 3 (inclusive)"},
        {"T.grass.setWaveDistortion(9, (1.0, 2))",
         "TypeError: setWaveDistortion expects a integer and tuple of floats"},
        {"T.grass.setWaveDistortion(0, (1.0, 2.0))",
         "TypeError: setWaveDistortion expects the direction to be a three-element tuple only"},
        {"T.grass.setWaveDistortion(0, ())",
         "TypeError: setWaveDistortion expects the direction to be a three-element tuple only"},
        {"T.grass.setWaveDirection(3, (1.0, 2.0, 3.0))",
         "TypeError: setWaveDirection expects the direction to be a two-element tuple only"},
        {"T.grass.setWaveDirection(4, (1.0, 2.0))",
         "ValueError: setWaveDirection expects the waveNum to be between 0 and 3 (inclusive)"},
        {"T.grass.setWaveSpeed(0, 'fast')",
         "TypeError: setWaveSpeed expects an integer and a float"},
        {"T.grass.setWaveSpeed(5, 1.0)",
         "ValueError: setWaveSpeed expects the waveNum to be between 0 and 3 (inclusive)"},
        {"T.grass.getWaveDistortion('0')", "TypeError: getWaveDistortion expects an integer"},
        {"T.grass.getWaveDirection()", "TypeError: getWaveDirection expects an integer"},
        {"T.grass.getWaveSpeed(None)", "TypeError: getWaveSpeed expects an integer"},
        {"T.grass.getWaveSpeed(-1)",
         "ValueError: getWaveSpeed expects the waveNum to be between 0 and 3 (inclusive)"},
        {"T.grass.getWaveDistortion(4)",
         "ValueError: getWaveDistortion expects the waveNum to be between 0 and 3 (inclusive)"},
        {"T.grass.getWaveDirection(4)",
         "ValueError: getWaveDirection expects the waveNum to be between 0 and 3 (inclusive)"},
        {"vtGrassShader(5)", "TypeError: init expects a vtKey"},
        {"vtGrassShader()", "TypeError: init expects a vtKey"},
        // A float subclass is a float object.
        {"(lambda F: T.grass.setWaveDirection(1, (F(7.0), 8.0)))(type('F', (float,), {}))", "None"},
        {"T.grass.getWaveDirection(1)", "(7.0, 8.0)"},
        {"vtGrassShader.__doc__", "Params: key\nVosmar Grass Shader class"},
        {"vtGrassShader.resetWaves.__doc__", "Resets wave data to 0"},
        {"[vtGrassShader.__dict__[n].__doc__.split('\\n')[0] for n in ('setWaveDistortion', "
         "'setWaveDirection', 'setWaveSpeed', 'getWaveDistortion', 'getWaveDirection', "
         "'getWaveSpeed')]",
         "['Params: waveNum, distortion', 'Params: waveNum, direction', 'Params: waveNum, speed', "
         "'Params: waveNum', 'Params: waveNum', 'Params: waveNum']"},
    });
    // Nothing that raised changed a wave.
    EXPECT_EQ(meadow->GetWave(0).fDistX, 0.f);
    // The three-element direction offered to wave 3 was refused as a whole; its first elements
    // were not stored.
    EXPECT_EQ(meadow->GetWave(3).fDirX, 0.f);
    // The one successful write in the list, made with the float subclass, which the later calls
    // through another key must not disturb.
    EXPECT_EQ(meadow->GetWave(1).fDirY, 8.f);

    // Another object's key: the absent values, and setters that change
    // nothing.
    ASSERT_EQ(Run("notGrass = vtGrassShader(T.buoy)"), "");
    // With no grass shader behind the key, a tuple getter still returns its usual length, filled
    // with -1.0. Wave 9 still raises, so the number is checked even when there is no shader to
    // read.
    Check({
        {"notGrass.getWaveDirection(2)", "(-1.0, -1.0)"},
        {"notGrass.getWaveDistortion(0)", "(-1.0, -1.0, -1.0)"},
        {"notGrass.getWaveSpeed(3)", "-1.0"},
        {"notGrass.setWaveSpeed(2, 0.5)", "None"},
        {"(notGrass.setWaveDistortion(0, (1.0, 1.0, 1.0)), notGrass.resetWaves())", "(None, None)"},
        {"notGrass.getWaveSpeed(9)",
         "ValueError: getWaveSpeed expects the waveNum to be between 0 and 3 (inclusive)"},
    });
    EXPECT_EQ(meadow->GetWave(1).fDirY, 8.f);
}

// ---- Swim currents ----

TEST_F(WorldTuningTest, CurrentAttributesReadAndWriteTheirRegionFields) {
    // Both regions must be loaded before the attributes are read, because an unloaded one reads
    // 0.0.
    auto* whirl = Current<voSwimCircularCurrentRegion>("Whirl");
    auto* stream = Current<voSwimStraightCurrentRegion>("Stream");
    ASSERT_NE(whirl, nullptr);
    ASSERT_NE(stream, nullptr);
    // The near distance of the whirl reads 9.0, not its root 3.0: the script sees the squared
    // field as it is. The stream's 1.0 was not set by the fixture and is what the region starts
    // with. A straight current has no rotation and reads 0.0.
    Check({
        // As read from the page; the whirl's distances are squared fields.
        {"(T.whirl.rotation, T.whirl.nearDistance, T.whirl.farDistance, T.whirl.nearVelocity)",
         "(1.5, 9.0, 100.0, 0.0)"},
        {"(T.stream.nearDistance, T.stream.farDistance, T.stream.nearVelocity, "
         "T.stream.rotation)",
         "(1.0, 30.0, 2.0, 0.0)"},
    });
    // No squaring happens on the way in either, so 4.0 is stored as 4.0. Setting the rotation of
    // the stream raises nothing and has no effect.
    ASSERT_EQ(Run("T.whirl.nearDistance = 4.0\nT.whirl.farVelocity = -0.5\n"
                  "T.whirl.rotation = 2.25\nT.stream.farVelocity = 3.5\n"
                  "T.stream.nearDistance = 0.1\nT.stream.rotation = 8.0"),
              "");
    EXPECT_EQ(whirl->fPullNearDistSq, 4.f);
    EXPECT_EQ(whirl->fPullFarVel, -0.5f);
    EXPECT_EQ(whirl->fRotation, 2.25f);
    EXPECT_EQ(stream->fFarVel, 3.5f);
    EXPECT_EQ(stream->fNearDist, 0.1f);
    // The field is a float, so Python's 0.1 comes back rounded to single precision and does not
    // equal the double 0.1. Packing and unpacking with struct makes the same rounding for the
    // comparison.
    Check({
        {"T.whirl.nearDistance", "4.0"},
        {"T.stream.rotation", "0.0"},
        {"T.stream.nearDistance == __import__('struct').unpack('f', "
         "__import__('struct').pack('f', 0.1))[0]",
         "True"},
        {"(lambda F: (setattr(T.whirl, 'farDistance', F(49.0)), T.whirl.farDistance))("
         "type('F', (float,), {}))",
         "(None, 49.0)"},
    });
    EXPECT_EQ(stream->fNearVel, 2.f);

    // Errors; nothing changes.
    Check({
        {"setattr(T.whirl, 'nearVelocity', 3)",
         "TypeError: nearVelocity expects a floating point value"},
        {"setattr(T.stream, 'farDistance', '1.0')",
         "TypeError: farDistance expects a floating point value"},
        {"setattr(T.stream, 'rotation', None)",
         "TypeError: rotation expects a floating point value"},
        {"delattr(T.whirl, 'rotation')", "TypeError: rotation cannot be deleted"},
        {"delattr(T.stream, 'nearDistance')", "TypeError: nearDistance cannot be deleted"},
        {"vtSwimCurrentInterface(1)", "TypeError: __init__ expects a vtKey"},
        {"vtSwimCurrentInterface.__doc__", "Params: key\nCreates a new vtSwimCurrentInterface"},
        {"[getattr(vtSwimCurrentInterface, n).__doc__ for n in ('enable', 'disable', "
         "'nearDistance', 'farDistance', 'nearVelocity', 'farVelocity', 'rotation')]",
         "['UNKNOWN', 'UNKNOWN', 'UNKNOWN', 'UNKNOWN', 'UNKNOWN', 'UNKNOWN', 'UNKNOWN']"},
    });
    EXPECT_EQ(whirl->fPullNearVel, 0.f);
    EXPECT_EQ(whirl->fRotation, 2.25f);

    // Disabling and enabling again.
    ASSERT_EQ(Run("T.whirl.disable()"), "");
    // Read from the region's own property, since the script class is not asked whether a current
    // is enabled.
    EXPECT_TRUE(whirl->GetProperty(voSwimRegionInterface::kDisable));
    ASSERT_EQ(Run("T.whirl.enable()"), "");
    EXPECT_FALSE(whirl->GetProperty(voSwimRegionInterface::kDisable));
    ASSERT_EQ(Run("T.stream.disable()"), "");
    EXPECT_TRUE(stream->GetProperty(voSwimRegionInterface::kDisable));
}

TEST_F(WorldTuningTest, CurrentWithoutItsRegionReadsZeroAndChangesNothing) {
    // Only the whirl is loaded. The stream must stay unloaded, as it plays the region that is not
    // there.
    auto* whirl = Current<voSwimCircularCurrentRegion>("Whirl");
    ASSERT_NE(whirl, nullptr);
    // A region that is not loaded, and a key of something else.
    ASSERT_EQ(Run("off = vtSwimCurrentInterface(S.glue_params[3][1])\n"
                  "other = vtSwimCurrentInterface(T.buoy)"),
              "");
    // Absence reads as 0.0 here, not as the -1.0 of the wave set and the grass shader. Setting and
    // disabling raise nothing in either case.
    Check({
        {"(off.nearDistance, off.farVelocity, off.rotation)", "(0.0, 0.0, 0.0)"},
        {"(other.farDistance, other.rotation)", "(0.0, 0.0)"},
        {"(setattr(off, 'nearVelocity', 5.0), setattr(other, 'rotation', 5.0))", "(None, None)"},
        {"(off.disable(), other.disable(), other.enable())", "(None, None, None)"},
    });
    // The stream's key became loaded by nothing of the above.
    EXPECT_EQ(Find("Stream", voSwimStraightCurrentRegion::Index())->ObjectIsLoaded(), nullptr);
    // Velocities offered to the other two wrappers must not land on the one region that is loaded.
    EXPECT_EQ(whirl->fPullNearVel, 0.f);
}

// ---- Culture coordinates ----

class TevCoordinatesTest : public WorldTuningTest {
protected:
    // Runs from SetUp before the pages are written. The markers go on the other page, so loading
    // "Pool" does not bring them in, and a test chooses when they are listed by calling
    // LoadMarkers().
    void AddMarkers() override {
        for (const auto& [name, x] : {std::pair{"North", 100.f}, std::pair{"South", -500.f}}) {
            // After the object that lists it, which goes first.
            const voKey so = AddPlaced(name, x, 200.f, 30.f);
            auto* marker = new voMaintainersMarkerModifier;
            marker->SetCalibrated(voMaintainersMarkerModifier::kCalibrated);
            AddNamed(std::string(name) + "Marker", marker, kOtherLoc);
            voSceneObject::ConvertNoRef(so->ObjectIsLoaded())->AddModifier(marker);
        }
        // The avatar stands 40 units from "North" and 640 from "South", so "North" is the nearest
        // marker.
        AddPlaced("Avatar", 140.f, 200.f, 30.f);
    }
    // The count of two proves that both markers listed themselves with the manager; without it, a
    // zero coordinate could merely mean that no marker was found.
    void LoadMarkers() {
        ASSERT_NE(LoadObject("North", kOtherLoc), nullptr);
        ASSERT_NE(LoadObject("South", kOtherLoc), nullptr);
        ASSERT_EQ(fAvatars.NumMaintainersMarkers(), 2u);
    }
    // Asks the avatar manager directly and writes the answer as Python would print a tuple of
    // three ints, so it can be compared with a script's result as text.
    std::string Measured(float x, float y, float z) {
        voTevCoordinateInfo info;
        fAvatars.PointToTevCoordinate(crPoint3(x, y, z), &info);
        return "(" + std::to_string(info.GetHSpans()) + ", " + std::to_string(info.GetVSpans()) +
               ", " + std::to_string(info.GetVethis()) + ")";
    }

    // A member is constructed before SetUp and destroyed after TearDown, so the manager is there
    // for as long as the markers can be loaded.
    test::TestAvatarMgr fAvatars;
};

// LoadMarkers() is left out on purpose: the point is a valid one, and only the lack of a listed
// marker keeps the coordinate at zero.
TEST_F(TevCoordinatesTest, StartAtZeroAndWithoutMarkersStayZero) {
    // The constructor takes whatever arguments it is given, as the call with 1 and x=2 shows, and
    // starts at zero regardless.
    Check({
        {"(T.coords.getHSpans(), T.coords.getVSpans(), T.coords.getVethis())", "(0, 0, 0)"},
        {"(lambda c: (c.getHSpans(), c.getVSpans(), c.getVethis()))(vtTevCoordinates(1, x=2))",
         "(0, 0, 0)"},
        {"(T.coords.fromPoint(vtPoint3(140, 200, 30)), T.coords.getHSpans(), "
         "T.coords.getVSpans(), T.coords.getVethis())",
         "(None, 0, 0, 0)"},
        {"T.coords.update()", "None"},
        {"T.coords.fromPoint(vtVector3())", "TypeError: fromPoint expects a vtPoint3"},
        {"T.coords.fromPoint()", "TypeError: fromPoint expects a vtPoint3"},
        {"vtTevCoordinates.__doc__", "Constructor for a T'ev coordinate"},
        {"[m.__doc__ for m in (vtTevCoordinates.getHSpans, vtTevCoordinates.getVSpans, "
         "vtTevCoordinates.getVethis, vtTevCoordinates.update, vtTevCoordinates.fromPoint)]",
         "['Returns the HSpans component of the coordinate', 'Returns the VSpans component of "
         "the coordinate', 'Returns the Vethis component of the coordinate', 'Update these "
         "coordinates with the players current position', 'Params: point\\nUpdate these "
         "coordinates with the specified vtPoint3']"},
    });
}

TEST_F(TevCoordinatesTest, PointsAndTheLocalAvatarMeasureFromTheNearestMarker) {
    LoadMarkers();
    const std::string expected = Measured(140.f, 200.f, 30.f);
    // Pins the engine's answer to fixed numbers. Comparing the script with Measured() alone would
    // also pass if both gave zeros.
    EXPECT_EQ(expected, "(2, 0, 15624)");
    // Tuple elements are evaluated from left to right, so fromPoint() measures before the getters
    // read. The slice drops its None.
    Check({{"(T.coords.fromPoint(vtPoint3(140, 200, 30)), T.coords.getHSpans(), "
            "T.coords.getVSpans(), T.coords.getVethis())[1:]",
            expected.c_str()}});
    // This point is about 128 units from "South" and more than 600 from "North", so the other
    // marker is the origin now.
    const std::string south = Measured(-500.f, 120.f, 130.f);
    Check({{"(T.coords.fromPoint(vtPoint3(-500, 120, 130)), T.coords.getHSpans(), "
            "T.coords.getVSpans(), T.coords.getVethis())[1:]",
            south.c_str()}});
    // The two results differ, which shows that the second call replaced the values and did not
    // leave the first ones standing.
    EXPECT_NE(south, expected);

    // No local player: update() zeroes the values it held.
    test::NetAppScope app;
    Check({{"(T.coords.update(), T.coords.getHSpans(), T.coords.getVSpans(), "
            "T.coords.getVethis())[1:]",
            "(0, 0, 0)"}});

    // A local player whose avatar is not loaded is not loaded for it.
    const voKey avatar = Find("Avatar", voSceneObject::Index(), kOtherLoc);
    app->fLocalPlayer = avatar;
    // Measures a point first, so that the zeros read next are the work of update() and not left
    // from the step before.
    ASSERT_EQ(Run("T.coords.fromPoint(vtPoint3(-500, 120, 130))\nT.coords.update()"), "");
    Check({{"(T.coords.getHSpans(), T.coords.getVSpans(), T.coords.getVethis())", "(0, 0, 0)"}});
    EXPECT_EQ(avatar->ObjectIsLoaded(), nullptr);

    // Loaded, its position is measured.
    ASSERT_NE(LoadObject("Avatar", kOtherLoc), nullptr);
    // The avatar was placed at the very point measured at the start, so the same expected text
    // applies.
    Check({{"(T.coords.update(), T.coords.getHSpans(), T.coords.getVSpans(), "
            "T.coords.getVethis())[1:]",
            expected.c_str()}});
    // Lets go of the avatar's key while the application double is still in place.
    app->fLocalPlayer = voKey();
}

TEST_F(TevCoordinatesTest, WithoutAnAvatarManagerEverythingStaysZero) {
    // The markers are loaded first, so the zeros below come from the absent manager and not from a
    // lack of markers.
    LoadMarkers();
    voAvatarMgr::SetInstance(nullptr);
    Check({{"(T.coords.fromPoint(vtPoint3(140, 200, 30)), T.coords.getHSpans(), "
            "T.coords.getVSpans(), T.coords.getVethis())[1:]",
            "(0, 0, 0)"},
           {"(T.coords.update(), T.coords.getVethis())", "(None, 0)"}});
    // Puts the manager back before TearDown, while the markers that listed themselves with it are
    // still loaded.
    voAvatarMgr::SetInstance(&fAvatars);
}

} // namespace
