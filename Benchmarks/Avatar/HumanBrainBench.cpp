// One frame of 50 test avatars walking under the human brain: each brain
// picks its behaviours and blends them, its walking strategy turns the root
// animation into the capsule's velocity, and one simulation step moves the
// 50 Bullet capsules over a floor. The clips are the test avatar's (prefix
// "Male"), the walk moving its root 5 units a second forward.
//
// The floor (BM_FixedVelocityFloor) moves the same 50 capsules over the
// same floor by a strategy that asks for a fixed velocity, forward and down
// as the walk's strategy pulls them, one simulation step a frame: its
// capsules stand on the floor as the brains' do (each move's down sweep
// meets it, and Bullet keeps a contact between each capsule and the floor),
// which is checked before the measurements. The ratio is what the brain,
// its behaviours and blends and the walking strategy add to moving the
// capsules on the ground.
//
// What the brains add (callgrind, before the floor's capsules were put on
// the ground): 8,000 instructions an avatar, the master's clips 3,700, the
// root motion turned into a velocity 2,700, the behaviours' strengths
// 1,000, their preconditions 600. Ground contact, which both sides now pay,
// had been 1.49 million of the 1.78 million instructions a frame the brains'
// frame ran beyond the floor's: the down sweeps that meet the floor and the
// contact manifolds Bullet keeps between the capsules and the static floor.
#include "../support/BenchPage.h"
#include "../support/StaticFloor.h"

#include "vnDispatch/vnDispatchCreatable.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGModifier.h"
#include "voAnimation/voAnimationCreatable.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voInterp/crKeys.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"
#include "voResMgr/voResMgrCreatable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kAvatars = 50;
constexpr double kFrameStep = 1.0 / 60.0;
const voLocation kLoc(0x100);
const char* const kClips[] = {"Idle",     "Walk",      "Run",      "WalkBack",
                              "StepLeft", "StepRight", "TurnLeft", "TurnRight"};

FrameClock gClock(2.0e6, kFrameStep);

double NextFrame() {
    return gClock.Next();
}

crAffineParts Rest() {
    crAffineParts parts;
    parts.fQ = crQuat(0, 0, 0, 1);
    parts.fU = crQuat(0, 0, 0, 1);
    return parts;
}

// Asks its capsule for a fixed velocity every step: the walk's 5 units a
// second forward, and down at the walk's lowest fall speed (gravity's one
// second), so that every move's down sweep meets the ground.
class FixedStrategy : public voMovementStrategy {
public:
    using voMovementStrategy::voMovementStrategy;
    void Apply(float delSecs) override { fController->Move(fVelocity, delSecs, 0x13); }
    crVector3 fVelocity{0, -5, voWalkingStrategy::kGravity};
};

class Scene {
public:
    explicit Scene(bool brains) : fPage("zelbench-human-", kLoc, "Bench", "Humans") {
        voSimulationMgr::Init();
        voSimulationMgr::GetInstance()->Resume();
        voPXSimulation& sim = *voSimulationMgr::GetInstance()->GetPhysX();
        fFloor = std::make_unique<StaticFloor>(
            sim, voPXGeometry::Box(btVector3(1000, 1000, 1)),
            btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -1)));

        gClock.Restart();
        for (const char* base : kClips) {
            const ST::string name = ST::format("Male{}", base);
            auto* clip = new voATCAnim;
            fPage.Keep(name, clip);
            clip->SetName(name);
            clip->SetStart(0.f);
            clip->SetEnd(1.f);
            clip->SetLoopEnd(1.f);
            clip->SetAutoStart(false);
            auto* track = new voLeafController;
            track->AllocKeys(2, crKeyFrame::kPoint3KeyFrame);
            auto& keys = *track->GetKeys<crPoint3Key>();
            keys[0].fFrame = 0;
            keys[1].fFrame = uint16_t(crKeyFrame::kFramesPerSecond);
            keys[1].fValue = crPoint3(0, ST::string(base) == "Walk" ? -5.f : 0.f, 0);
            auto* compound = new voCompoundController;
            compound->SetPosController(track);
            auto* channel = new voMatrixControllerChannel(compound, Rest());
            channel->SetName("Bone_Root");
            clip->AddApplicator(new voMatrixChannelApplicator(channel, "Bone_Root"));
            voAGAnim::AddAnim(name, clip);
        }
        for (int i = 0; i < kAvatars; ++i) {
            auto* so = new voSceneObject;
            fPage.KeepObject(ST::format("Human{}", i), so);
            auto* ci = new voCoordinateInterface;
            fPage.Keep(ST::format("Coord{}", i), ci);
            so->ISetInterface(ci);
            crMatrix44 l2w;
            l2w.MakeTranslateMat(crVector3(float(i % 10) * 10.f, float(i / 10) * 10.f, 0.05f));
            crMatrix44 w2l;
            l2w.GetInverse(&w2l);
            ci->SetTransform(l2w, w2l);
            ci->FlushTransform();
            auto controller = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
            controller->SetGlobalLoc(l2w, false);
            fCores.push_back(controller.get());
            if (!brains) {
                fStrategies.push_back(std::make_unique<FixedStrategy>(controller.get()));
                fStrategies.back()->Reset(false);
                fControllers.push_back(std::move(controller));
                continue;
            }
            auto* root = new voAGModifier(ST::string("Bone_Root"));
            fPage.Keep(ST::format("Root{}", i), root);
            fRests.emplace_back(new voMatrixConstant("Bone_Root", Rest()), crStealRef);
            root->SetApplicator(new voMatrixChannelApplicator(fRests.back().Get(), "Bone_Root"));
            so->AddModifier(root);
            auto* arm = new voArmatureMod;
            fPage.Keep(ST::format("Armature{}", i), arm);
            so->AddModifier(arm);
            arm->SetController(std::move(controller));
            auto* brain = new voAvBrainHuman;
            arm->PushBrain(brain); // the stack holds its reference
            arm->GetMoveFlags().SetBit(B_CONTROL_MOVE_FORWARD);
            fArmatures.push_back(arm);
            fBrains.push_back(brain);
            fObjects.push_back(ci);
        }
    }
    ~Scene() {
        fPage.UnloadAll();
        fRests.clear();
        fStrategies.clear();
        fControllers.clear();
        fFloor.reset();
        voSimulationMgr::Shutdown();
    }

    // The avatars' frame: every brain, then one step and the transforms.
    void BrainFrame(double secs, float delta) {
        for (voAvBrainHuman* brain : fBrains)
            brain->Apply(secs, delta);
        voSimulationMgr::GetInstance()->Advance(delta);
        for (voCoordinateInterface* ci : fObjects)
            ci->FlushTransform();
    }
    void FloorFrame(float delta) { voSimulationMgr::GetInstance()->Advance(delta); }

    // The capsules' heights, in avatar order.
    std::vector<float> Heights() const {
        std::vector<float> heights;
        for (const voPhysicalControllerCore* core : fCores) {
            crPoint3 pos;
            core->GetPositionSim(pos);
            heights.push_back(pos.fZ);
        }
        return heights;
    }

    bool Walked() const {
        crVector3 v;
        return !fArmatures.empty() && fArmatures.back()->GetControllerLinearVelocity(v) &&
               fBrains.back()->IsMovingForward();
    }

    std::vector<voArmatureMod*> fArmatures;
    std::vector<voAvBrainHuman*> fBrains;          // held by their stacks
    std::vector<voCoordinateInterface*> fObjects;  // the avatars' placements
    std::vector<voPhysicalControllerCore*> fCores; // the capsules, owned by armatures or the scene

private:
    BenchPage fPage;
    std::vector<crRef<voMatrixConstant>> fRests; // the rest poses, never owned by modifiers
    std::vector<std::unique_ptr<FixedStrategy>> fStrategies;
    std::vector<std::unique_ptr<voPhysicalControllerCore>> fControllers;
    std::unique_ptr<StaticFloor> fFloor;
};

void BM_HumanBrainFrame(benchmark::State& state) {
    Scene scene(true);
    if (scene.fBrains.size() != size_t(kAvatars) ||
        scene.fBrains.back()->GetNumBehaviors() != size_t(voAvBrainHuman::kHuBehaviorMax)) {
        state.SkipWithError("the avatars got no behaviours");
        return;
    }
    for (int i = 0; i < 30; ++i) // the walk fades in
        scene.BrainFrame(NextFrame(), float(kFrameStep));
    for (auto _ : state)
        scene.BrainFrame(NextFrame(), float(kFrameStep));
    if (!scene.Walked())
        state.SkipWithError("the avatars did not walk");
    state.SetItemsProcessed(int64_t(state.iterations()) * kAvatars);
}
BENCHMARK(BM_HumanBrainFrame)->Unit(benchmark::kMicrosecond);

void BM_FixedVelocityFloor(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        NextFrame();
        scene.FloorFrame(float(kFrameStep));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAvatars);
}
BENCHMARK(BM_FixedVelocityFloor)->Unit(benchmark::kMicrosecond);

// The floor's capsules must stand on the ground as the brains' do: after the
// same frames, each at the same height to a hundredth of a unit.
bool FloorStandsAsTheBrainsDo() {
    std::vector<float> brains, floor;
    {
        Scene scene(true);
        for (int i = 0; i < 60; ++i)
            scene.BrainFrame(NextFrame(), float(kFrameStep));
        brains = scene.Heights();
    }
    {
        Scene scene(false);
        for (int i = 0; i < 60; ++i) {
            NextFrame();
            scene.FloorFrame(float(kFrameStep));
        }
        floor = scene.Heights();
    }
    bool same = brains.size() == floor.size() && !brains.empty();
    for (size_t i = 0; same && i < brains.size(); ++i)
        same = std::fabs(brains[i] - floor[i]) < 0.01f;
    if (!same)
        std::fprintf(stderr, "the floor's capsules stand at %g, the brains' at %g\n",
                     floor.empty() ? 0. : double(floor[0]),
                     brains.empty() ? 0. : double(brains[0]));
    return same;
}

} // namespace

int main(int argc, char** argv) {
    if (!FloorStandsAsTheBrainsDo())
        return 1;
    FloorRatioReporter reporter({{"human brain frame of 50 avatars", "capsules at a fixed velocity",
                                  "BM_HumanBrainFrame", "BM_FixedVelocityFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
