// Transform hierarchies, one table of scenarios.
//
// A small world of four fully equipped scene objects: R (a root) with child
// C and grandchild G, and O (another root). Each has a coordinate interface,
// a draw interface over a drawable, a simulation interface over a physical,
// an audio interface over an audible, one generic interface and one
// modifier, all linked by reference messages as a page load links them.
// Each scenario changes something and then runs frame steps (the transform
// message, the delayed transform message, or nothing), and after each step
// compares which objects' parts were handed new matrices.

#include "SceneTestSupport.h"

#include <map>
#include <optional>
#include <set>

namespace {

using namespace scenetest;

// The translation lands in the fourth column of the matrix, so fMap[1][3] is y; the last
// scenario's check reads it there.
crMatrix44 Translate(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}
// SetLocalToParent, SetTransform and the correction message each take a matrix together with its
// inverse, and both have to describe the same move.
crMatrix44 Inverse(const crMatrix44& m) {
    crMatrix44 inv;
    m.GetInverse(&inv);
    return inv;
}

// Everything that belongs to one scene object. The pointers come from the resource manager's
// AddLoaded and nothing here deletes them.
struct Part {
    voSceneObject* so = nullptr;
    voCoordinateInterface* ci = nullptr;
    voDrawInterface* draw = nullptr;
    voSimulationInterface* sim = nullptr;
    voAudioInterface* audio = nullptr;
    TestDrawable* drawable = nullptr;
    TestPhysical* physical = nullptr;
    TestAudible* audible = nullptr;
    TestGeneric* generic = nullptr;
    TestSingleMod* mod = nullptr;
};

using Names = std::set<std::string>;

// The fixture that the scenarios act on. Names are the keys to everything: the same "R", "C", "G"
// or "O" picks the object to change, the expected set of pushes and the position to check.
class World : public SceneFixture {
public:
    void SetUp() override {
        SceneFixture::SetUp();
        for (const char* name : {"R", "C", "G", "O"})
            fParts[name] = IBuild(name);
        // LinkChild looks up both ends in fParts, so all four objects are built before the first
        // link. The parent comes first.
        LinkChild(fParts["R"].so, fParts["C"].so);
        LinkChild(fParts["C"].so, fParts["G"].so);

        // These positions are relative to the parent, so the world positions at the start are R
        // (1,0,0), C (1,2,0), G (1,2,3) and O (10,0,0). The checks below are worked out from them.
        Place("R", 1, 0, 0);
        Place("C", 0, 2, 0);
        Place("G", 0, 0, 3);
        Place("O", 10, 0, 0);
        // Both messages are run so that the changes made by building the world are used up, then
        // the logs are emptied. Without this, the first step of a scenario would also count the
        // pushes of the setup.
        TransformFrame();
        DelayedFrame();
        ClearLogs();
    }

    // An unknown name throws here, where the map's own operator[] would insert a Part full of null
    // pointers.
    Part& operator[](const std::string& name) { return fParts.at(name); }

    // Sets the position relative to the parent. For a root that is also the world position; for C
    // or G the parents' offsets are added on top.
    void Place(const std::string& name, float x, float y, float z) {
        const crMatrix44 m = Translate(x, y, z);
        fParts.at(name).ci->SetLocalToParent(m, Inverse(m));
    }
    // Moves an object to a world position.
    void MoveTo(const std::string& name, float x, float y, float z) {
        // The matrix is in world space. With R at (1,0,0), moving C to (0,5,0) gives it a local
        // offset of (-1,5,0), and R stays where it is.
        const crMatrix44 m = Translate(x, y, z);
        fParts.at(name).ci->SetTransform(m, Inverse(m));
    }

    // The frame loop's two transform broadcasts, each cleared after use.
    void TransformFrame() {
        auto* msg = new voTransformMsg(voKey(), voKey(), nullptr, nullptr);
        // Receivers register again for each change, because the flag drops the registrations once
        // the broadcast is done. The first scenario checks that the count is back at 0.
        msg->SetBCastFlag(voMessage::kClearAfterBCast);
        msg->Send();
    }
    void DelayedFrame() {
        auto* msg = new voDelayedTransformMsg(voKey(), voKey(), nullptr, nullptr);
        msg->SetBCastFlag(voMessage::kClearAfterBCast);
        msg->Send();
    }

    void ClearLogs() {
        for (auto& [name, p] : fParts) {
            p.drawable->fLog.Clear();
            p.physical->fLog.Clear();
            p.audible->fLog.Clear();
            p.generic->fLog.Clear();
            p.mod->fLog.Clear();
        }
    }

    // Objects whose part got SetTransform since the logs were cleared.
    Names Pushed(const std::function<size_t(const Part&)>& count) const {
        // The result is a set of names, so an object pushed twice in one step looks the same as
        // one pushed once.
        Names names;
        for (const auto& [name, p] : fParts) {
            if (count(p) > 0)
                names.insert(name);
        }
        return names;
    }

    crPoint3 WorldPos(const std::string& name) { return fParts.at(name).ci->GetWorldPos(); }
    size_t NumRegistered(uint16_t classIdx) const {
        return fMgr->GetDispatch()->GetNumRegistered(classIdx);
    }

    // Addressed to the scene object's key, unlike the two frame messages, which are broadcast to
    // whoever registered.
    void Send(voMessage* msg, const std::string& to) { msg->Send(fParts.at(to).so->GetKey()); }
    void RegisterForTransform(const std::string& name) {
        fMgr->GetDispatch()->RegisterForExactType(voTransformMsg::Index(),
                                                  fParts.at(name).so->GetKey());
    }

private:
    // All parts are loaded before any reference message is sent, since each message needs the keys
    // of both ends. Part names are built from the object's name, which keeps them distinct among
    // the four objects.
    Part IBuild(const std::string& name) {
        Part p;
        p.so = fMgr->AddLoaded<voSceneObject>(name);
        p.ci = fMgr->AddLoaded<voCoordinateInterface>(name + "Coord");
        p.draw = fMgr->AddLoaded<voDrawInterface>(name + "Draw");
        p.sim = fMgr->AddLoaded<voSimulationInterface>(name + "Sim");
        p.audio = fMgr->AddLoaded<voAudioInterface>(name + "Audio");
        p.drawable = fMgr->AddLoaded<TestDrawable>(name + "Drawable");
        p.physical = fMgr->AddLoaded<TestPhysical>(name + "Physical");
        p.audible = fMgr->AddLoaded<TestAudible>(name + "Audible");
        p.generic = fMgr->AddLoaded<TestGeneric>(name + "Generic");
        p.mod = fMgr->AddLoaded<TestSingleMod>(name + "Mod");

        for (voObjInterface* iface :
             std::initializer_list<voObjInterface*>{p.ci, p.draw, p.sim, p.audio, p.generic})
            LinkInterface(p.so, iface);
        LinkModifier(p.so, p.mod);
        // The drawable hangs from the draw interface and not from the scene object, so the
        // reference message is addressed to the interface's key. The physical and the audible
        // follow the same pattern.
        fMgr->AddViaNotify(
            p.drawable->GetKey(),
            new voIntRefMsg(p.draw->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kDrawable),
            voRefFlags::kActiveRef);
        fMgr->AddViaNotify(
            p.physical->GetKey(),
            new voIntRefMsg(p.sim->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kPhysical, 0),
            voRefFlags::kActiveRef);
        fMgr->AddViaNotify(
            p.audible->GetKey(),
            new voIntRefMsg(p.audio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
            voRefFlags::kActiveRef);
        return p;
    }

    std::map<std::string, Part> fParts;
};

// One frame step: an optional change, then a transform message ('T'), a
// delayed transform message ('D') or nothing ('-'), then what was pushed.
struct Step {
    // May be null, as may check; the test body tests both before calling them.
    std::function<void(World&)> before;
    char send;
    Names pushed; // objects whose modifier (so every part) got the matrices
    // For draw and sim, nullopt means "the same as pushed", while an empty Names{} means that no
    // object may be pushed. The two are not interchangeable.
    std::optional<Names> draw = std::nullopt; // when the draw interface differs from pushed
    std::optional<Names> sim = std::nullopt;  // when the simulation interface differs from pushed
    // Runs after the comparisons of the step and before the logs are cleared.
    std::function<void(World&)> check = nullptr;
};

// The steps share one World, so each starts from where the one before it left off. Every scenario
// gets a fresh World, because gtest builds a new fixture for each parameter.
struct Scenario {
    std::string name;
    std::vector<Step> steps;
};

// gtest finds this by argument-dependent lookup and uses it in its output; otherwise it would
// print the scenario as raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}

// The first property alone does not delay anything: the scenario that detaches the last child sets
// only that one and sees kDelayedTransformEval turned on by the detach.
void Delay(World& w, const std::string& name) {
    w[name].ci->SetProperty(voCoordinateInterface::kCanEverDelayTransform, true);
    w[name].ci->SetProperty(voCoordinateInterface::kDelayedTransformEval, true);
}

// Reads the position that the last push computed. A pending move does not show yet: a delayed C
// moved to (0,4,0) still reads (1,2,0) after the transform message.
void ExpectAt(World& w, const std::string& name, float x, float y, float z) {
    const crPoint3 p = w.WorldPos(name);
    EXPECT_NEAR(p.fX, x, 1e-5) << name;
    EXPECT_NEAR(p.fY, y, 1e-5) << name;
    EXPECT_NEAR(p.fZ, z, 1e-5) << name;
}

// The context decides what the message does: kOnRequest attaches the child and kOnRemove detaches
// it. The message is addressed to the parent, and the caller still has to send it.
voAttachMsg* Attach(World& w, const std::string& parent, const std::string& child,
                    uint8_t context) {
    return new voAttachMsg(w[parent].so->GetKey(), w[child].so, context, voKey());
}

// The table is built before any World exists, so the lambdas capture nothing and are handed the
// World when their step runs.
std::vector<Scenario> Scenarios() {
    return {
        {"MovingAChildRegistersOnlyItsRoot",
         {{[](World& w) {
               w.MoveTo("C", 0, 5, 0);
               // One registration, for the hierarchy's root.
               EXPECT_EQ(w.NumRegistered(voTransformMsg::Index()), 1u);
               EXPECT_TRUE(w["C"].ci->GetState() & voCoordinateInterface::kTransformDirty);
           },
           'T', Names{"C", "G"}, std::nullopt, std::nullopt,
           [](World& w) {
               // G keeps its local offset (0,0,3) and so follows C to (0,5,3). R received the
               // message as the registered root but did not change, so it is not in the pushed
               // set.
               ExpectAt(w, "C", 0, 5, 0);
               ExpectAt(w, "G", 0, 5, 3);
               ExpectAt(w, "R", 1, 0, 0);
               EXPECT_FALSE(w["C"].ci->GetState() & voCoordinateInterface::kTransformDirty);
               EXPECT_EQ(w.NumRegistered(voTransformMsg::Index()), 0u) << "cleared after use";
           }}}},
        {"MovingTheRootMovesTheWholeSubtree",
         {{[](World& w) { w.Place("R", 2, 0, 0); }, 'T', Names{"R", "C", "G"}, std::nullopt,
           std::nullopt, [](World& w) { ExpectAt(w, "G", 2, 2, 3); }}}},
        {"NothingChangedPushesNothing", {{nullptr, 'T', {}}, {nullptr, 'D', {}}}},
        {"PhysicsCorrectionSkipsTheSimulationInterface",
         {{[](World& w) {
               // The move comes from the physics side, so the expected sim set is empty: neither
               // C's physical nor that of its child G is handed a matrix, while all other parts of
               // both are.
               const crMatrix44 m = Translate(0, 7, 0);
               w.Send(new voCorrectionMsg(voKey(), m, Inverse(m), false), "C");
           },
           'T', Names{"C", "G"}, std::nullopt, Names{},
           [](World& w) {
               ExpectAt(w, "C", 0, 7, 0);
               EXPECT_EQ(w["C"].ci->GetReason(), 0) << "reset at the push";
           }},
          // A script move in a later frame reaches the physical again.
          {[](World& w) { w.MoveTo("C", 0, 8, 0); }, 'T', Names{"C", "G"}}}},
        {"ScriptMoveAfterPhysicsInOneFrameReachesTheSimulation",
         {{[](World& w) {
               // The script move comes last and wins for the whole frame. The sim set is left out,
               // so the physicals of C and G must be pushed like everything else.
               const crMatrix44 m = Translate(0, 7, 0);
               w["C"].ci->SetTransformPhysical(m, Inverse(m));
               w.MoveTo("C", 0, 8, 0);
           },
           'T', Names{"C", "G"}}}},
        {"DelayedSubtreeIgnoresTheTransformMessage",
         {{[](World& w) {
               // C waits for the delayed message while O, which is not delayed, goes with the
               // ordinary one. One frame thus shows both paths side by side.
               Delay(w, "C");
               w.MoveTo("C", 0, 4, 0);
               w.MoveTo("O", 11, 0, 0);
               EXPECT_EQ(w.NumRegistered(voDelayedTransformMsg::Index()), 1u);
               // As if another change in R's hierarchy had registered it.
               w.RegisterForTransform("R");
           },
           'T', Names{"O"}, std::nullopt, std::nullopt,
           [](World& w) { ExpectAt(w, "C", 1, 2, 0); }},
          {nullptr, 'D', Names{"C", "G"}, std::nullopt, std::nullopt,
           [](World& w) { ExpectAt(w, "G", 0, 4, 3); }}}},
        {"ForcedDelayedSubtreeIsPushedAndVisitedAgain",
         {{[](World& w) {
               // Only C is marked as delayed. R's move forces C along in the transform message,
               // but G below it waits. The delayed message then pushes C a second time together
               // with G, which ends at (3,2,3).
               Delay(w, "C");
               w.Place("R", 3, 0, 0);
           },
           'T', Names{"R", "C"}},
          {nullptr, 'D', Names{"C", "G"}, std::nullopt, std::nullopt,
           [](World& w) { ExpectAt(w, "G", 3, 2, 3); }}}},
        {"DirtyingInTheDelayedPhaseWaitsForTheDelayedMessage",
         {{[](World& w) {
               // The phase is static and outlives this World, so it is put back before the step
               // ends. O was dirtied while it was set, which is why the transform message passes O
               // by and the delayed one pushes it.
               voCoordinateInterface::fTransformPhase = kTransformPhaseDelayed;
               w.MoveTo("O", 12, 0, 0);
               voCoordinateInterface::fTransformPhase = kTransformPhaseNormal;
           },
           'T',
           {}},
          {nullptr, 'D', Names{"O"}}}},
        {"WarpWithFlushPushesAtOnce",
         {{[](World& w) {
               // No frame message is sent in this step, so the push can only come from the flush
               // flag on the warp itself. The next scenario sends the same warp without the flag
               // and has to wait for a frame.
               w.Send(
                   new voWarpMsg(voKey(), voKey(), voWarpMsg::kFlushTransform, Translate(0, 9, 0)),
                   "O");
           },
           '-', Names{"O"}, std::nullopt, std::nullopt,
           [](World& w) { ExpectAt(w, "O", 0, 9, 0); }}}},
        {"WarpWithoutFlushWaitsForTheFrame",
         {{[](World& w) { w.Send(new voWarpMsg(voKey(), voKey(), 0, Translate(0, 9, 0)), "O"); },
           '-',
           {}},
          {nullptr, 'T', Names{"O"}}}},
        {"AttachKeepsTheWorldPosition",
         {{[](World& w) { Attach(w, "G", "O", voRefMsg::kOnRequest)->Send(); }, 'T', Names{"O"},
           std::nullopt, std::nullopt,
           [](World& w) {
               // G stands at (1,2,3), so O stays at (10,0,0) with a local offset of (9,-2,-3). O
               // is pushed although its world position did not change. In the next step R moves
               // from x 1 to 2 and carries O to 11.
               ExpectAt(w, "O", 10, 0, 0);
               EXPECT_EQ(w["O"].ci->GetParent(), w["G"].ci);
               ASSERT_EQ(w["G"].ci->GetNumChildren(), 1u);
               EXPECT_EQ(w["G"].ci->GetChild(0), w["O"].ci);
           }},
          // Now part of R's hierarchy: moving R moves it.
          {[](World& w) { w.Place("R", 2, 0, 0); }, 'T', Names{"R", "C", "G", "O"}, std::nullopt,
           std::nullopt, [](World& w) { ExpectAt(w, "O", 11, 0, 0); }}}},
        {"AttachingAnExistingChildDoesNothing",
         {{[](World& w) { Attach(w, "R", "C", voRefMsg::kOnRequest)->Send(); },
           'T',
           {},
           std::nullopt,
           std::nullopt,
           [](World& w) { EXPECT_EQ(w["R"].ci->GetNumChildren(), 1u); }}}},
        {"DetachKeepsTheWorldPositionAndMakesARoot",
         {{[](World& w) { Attach(w, "R", "C", voRefMsg::kOnRemove)->Send(); }, 'T', Names{"C", "G"},
           std::nullopt, std::nullopt,
           [](World& w) {
               // C's old world position becomes its own as a root, and G remains its child. Both
               // are pushed even though neither has moved.
               ExpectAt(w, "C", 1, 2, 0);
               ExpectAt(w, "G", 1, 2, 3);
               EXPECT_EQ(w["C"].ci->GetParent(), nullptr);
               EXPECT_EQ(w["R"].ci->GetNumChildren(), 0u);
           }},
          // No longer below R.
          {[](World& w) { w.Place("R", 5, 0, 0); }, 'T', Names{"R"}}}},
        {"DetachingTheLastChildMakesDelayedUpTheChain",
         {{[](World& w) {
               // G is left without the property on purpose. Once it is gone, C has no children and
               // turns delayed, and then so does R, whose only child is C.
               for (const char* n : {"R", "C"})
                   w[n].ci->SetProperty(voCoordinateInterface::kCanEverDelayTransform, true);
               Attach(w, "C", "G", voRefMsg::kOnRemove)->Send();
           },
           '-',
           {},
           std::nullopt,
           std::nullopt,
           [](World& w) {
               EXPECT_TRUE(w["C"].ci->GetProperty(voCoordinateInterface::kDelayedTransformEval));
               EXPECT_TRUE(w["R"].ci->GetProperty(voCoordinateInterface::kDelayedTransformEval));
               EXPECT_FALSE(w["G"].ci->GetProperty(voCoordinateInterface::kDelayedTransformEval));
           }},
          {nullptr, 'T', Names{"G"}}, // G became a root and waits for nothing
          {nullptr, 'D', {}}}},
        {"AttachingANonDelayedChildClearsDelayedOnEveryAncestor",
         {{[](World& w) {
               // O is not delayed, so once it hangs below G none of its ancestors may stay
               // delayed. If one did, O would miss the transform message in the next step.
               Delay(w, "R");
               Delay(w, "C");
               Delay(w, "G");
               Attach(w, "G", "O", voRefMsg::kOnRequest)->Send();
           },
           '-',
           {},
           std::nullopt,
           std::nullopt,
           [](World& w) {
               for (const char* n : {"R", "C", "G"})
                   EXPECT_FALSE(w[n].ci->GetProperty(voCoordinateInterface::kDelayedTransformEval))
                       << n;
           }},
          {nullptr, 'T', Names{"O"}}}},
        {"DisabledDrawInterfaceCatchesUpWhenEnabled",
         {{[](World& w) {
               // Disabling stops only C's own draw interface. The modifiers of C and G are still
               // pushed, and so is the drawable of the child G.
               w.Send(new voEnableMsg(voEnableMsg::kDisable, voEnableMsg::kDrawable), "C");
               w.MoveTo("C", 0, 6, 0);
           },
           'T', Names{"C", "G"}, Names{"G"}},
          {[](World& w) {
               // Enabling hands the drawable the matrix it missed, without any frame message: y is
               // 6, from the move made while it was disabled. The other parts had it already, so
               // the pushed set is empty.
               w.Send(new voEnableMsg(voEnableMsg::kEnable, voEnableMsg::kDrawable), "C");
           },
           '-',
           {},
           Names{"C"},
           std::nullopt,
           [](World& w) { EXPECT_NEAR(w["C"].drawable->fLastL2W.fMap[1][3], 6.f, 1e-5); }}}},
    };
}

class TransformScenarioTest : public World, public ::testing::WithParamInterface<Scenario> {};

// Plays the steps in order on one World. The modifiers show which objects were pushed, and the
// other parts are held against the same expected set unless the step gives its own.
TEST_P(TransformScenarioTest, PushesWhatChanged) {
    int stepNo = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(stepNo++));
        if (step.before)
            step.before(*this);
        if (step.send == 'T')
            TransformFrame();
        else if (step.send == 'D')
            DelayedFrame();

        const Names mods = Pushed([](const Part& p) { return p.mod->fLog.Count("SetTransform"); });
        EXPECT_EQ(mods, step.pushed) << "modifiers";
        // The audio and generic interfaces always follow the modifiers.
        EXPECT_EQ(Pushed([](const Part& p) { return p.audible->fLog.Count("SetTransform(-1)"); }),
                  step.pushed)
            << "audibles";
        EXPECT_EQ(Pushed([](const Part& p) { return p.generic->fLog.Count("SetTransform"); }),
                  step.pushed)
            << "generics";
        EXPECT_EQ(Pushed([](const Part& p) { return p.drawable->fLog.Count("SetTransform"); }),
                  step.draw.value_or(step.pushed))
            << "drawables";
        EXPECT_EQ(Pushed([](const Part& p) { return p.physical->fLog.Count("SetTransform"); }),
                  step.sim.value_or(step.pushed))
            << "physicals";
        // Every pushed part got the object's new world matrix.
        for (const std::string& name : mods) {
            // Goes through the objects that were really pushed, so the matrices are compared even
            // when the set itself was wrong.
            const Part& p = (*this)[name];
            EXPECT_TRUE(p.mod->fLastL2W.Compare(p.ci->GetLocalToWorld(), 1e-6f)) << name;
        }
        if (step.check)
            step.check(*this);
        // Without this, the pushes of this step would be counted again in the next one.
        ClearLogs();
    }
}

INSTANTIATE_TEST_SUITE_P(Hierarchies, TransformScenarioTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             // The scenario name becomes part of the test's name, so it must be
                             // unique and made of letters, digits or underscores only.
                             return info.param.name;
                         });

} // namespace
