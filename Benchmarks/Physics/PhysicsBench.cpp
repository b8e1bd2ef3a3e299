// One second of simulation (120 steps of 1/120 s) of a busy scene: 1,000
// boxes resting on a floor in a grid and 100 boxes falling onto it beside
// them, stepped through voPXSimulation::Advance, one step a frame.
//
// The floor (BM_BareBulletWorld) is the same bodies in a bare
// btDiscreteDynamicsWorld, stepped alike with no filter callback and no
// report pass. The ratio is what the layer adds: its pair filter, and the
// trigger and contact passes over the manifolds after every step. Building
// and tearing down the scene are not timed.
//
// A second pair times the simulation manager: BM_ManagerAdvance steps a
// page of 1,000 physicals (a floor, 899 boxes at rest on it, 100 falling)
// through voSimulationMgr::Advance, which after the steps moves every
// physical's scene object and schedules network synchronisation; its floor
// (BM_ManagerWorldOnly) steps the very same world through
// voPXSimulation::Advance alone. The ratio is the per-physical cost of the
// manager's walk.
//
// A third pair times the avatar capsules: BM_CapsulesWalk walks 100
// controllers (each with the walking strategy, as the brains plug it in)
// over a triangle-mesh floor for 120 steps through the controllers' Apply,
// the world step and their Update, with the owners' transforms brought up
// to date after each step as the frame does. Its floor (BM_BareCapsuleSweeps)
// is 100 bare convexSweepTest capsule sweeps per step against the same
// floor: the least a controller can do to move at all.
#include "Benchmarks/support/BenchFolder.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "Benchmarks/support/StaticFloor.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voMovementStrategy.h"
#include "voPhysX/voPXCooking.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXPhysicalControllerCore.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimDefs.h"
#include "voPhysX/voSimulationMgr.h"
#include "voResMgr/voLocalization.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"
#include "voScene/voSceneCreatable.h"
#include "voScene/voSceneNode.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kResting = 1000; // a 40 x 25 grid
constexpr int kFalling = 100;  // a 10 x 10 grid, 3 ft up
constexpr int kSteps = 120;
constexpr float kHalf = 0.5f;
constexpr float kSpacing = 1.5f;

// Where each box starts: the resting grid sits on the floor (top at z = 0),
// the falling one beside it.
btVector3 BoxPosition(int i) {
    if (i < kResting)
        return btVector3((i % 40) * kSpacing, (i / 40) * kSpacing, kHalf);
    const int j = i - kResting;
    return btVector3(-20.f - (j % 10) * kSpacing, (j / 10) * kSpacing, 3.f);
}

btTransform At(const btVector3& p) {
    return btTransform(btQuaternion::getIdentity(), p);
}

// Logs of the layer go to a folder of the run's own.
void UseRunFolder() {
    static const BenchFolder folder("zelbench-physics-"); // removed at exit
}

void BM_LayerAdvance(benchmark::State& state) {
    UseRunFolder();
    using namespace voSimDefs;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = std::make_unique<voPXSimulation>();
        sim->Init();
        std::vector<std::unique_ptr<voPXRigidActor>> bodies;
        auto add = [&](const voPXGeometry& g, const btVector3& p, voPXActorType type,
                       uint32_t group) {
            auto actor =
                sim->CreateRigidActor(g, At(p), btTransform::getIdentity(), 0.5f, 0.5f, 0.f, type);
            voPXFilterData filter;
            filter.fWord0 = GroupBit(group);
            actor->SetFilterData(filter);
            sim->AddToWorld(actor.get(), voKey());
            bodies.push_back(std::move(actor));
        };
        add(voPXGeometry::Box(btVector3(200, 200, 0.5f)), btVector3(0, 0, -0.5f), kStaticActor,
            kGroupStatic);
        for (int i = 0; i < kResting + kFalling; ++i)
            add(voPXGeometry::Box(btVector3(kHalf, kHalf, kHalf)), BoxPosition(i), kDynamicActor,
                kGroupDynamic);
        state.ResumeTiming();

        for (int step = 0; step < kSteps; ++step)
            sim->Advance(voPXSimulation::kDefaultStepSize);
        benchmark::DoNotOptimize(bodies.back()->GetGlobalPose());

        state.PauseTiming();
        sim.reset(); // bodies leave their world first, then go
        bodies.clear();
        state.ResumeTiming();
    }
}

// The same bodies, in a world of Bullet's own.
struct BareWorld {
    BareWorld() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        world.setGravity(btVector3(0, 0, voPXSimulation::kDefaultGravity));
    }
    ~BareWorld() {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void Add(std::unique_ptr<btCollisionShape> shape, const btVector3& p, btScalar mass) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform = At(p);
        info.m_friction = 0.5f;
        info.m_restitution = 0.f;
        auto body = std::make_unique<btRigidBody>(info);
        if (mass > 0) {
            // As the layer makes its dynamic bodies.
            btVector3 centre;
            btScalar radius = 0;
            shape->getBoundingSphere(centre, radius);
            body->setCcdMotionThreshold(radius * 0.5f);
            body->setCcdSweptSphereRadius(radius * 0.2f);
        }
        world.addRigidBody(body.get());
        shapes.push_back(std::move(shape));
        bodies.push_back(std::move(body));
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BM_BareBulletWorld(benchmark::State& state) {
    UseRunFolder();
    // The layer's set-up switches Bullet's process-wide contact combining
    // to averaging; do the same here so that both solve the same contacts.
    voPXSimulation().Init();
    for (auto _ : state) {
        state.PauseTiming();
        auto bare = std::make_unique<BareWorld>();
        bare->Add(std::make_unique<btBoxShape>(btVector3(200, 200, 0.5f)), btVector3(0, 0, -0.5f),
                  0);
        for (int i = 0; i < kResting + kFalling; ++i)
            bare->Add(std::make_unique<btBoxShape>(btVector3(kHalf, kHalf, kHalf)), BoxPosition(i),
                      1);
        state.ResumeTiming();

        for (int step = 0; step < kSteps; ++step)
            bare->world.stepSimulation(voPXSimulation::kDefaultStepSize, 0,
                                       voPXSimulation::kDefaultStepSize);
        benchmark::DoNotOptimize(bare->bodies.back()->getWorldTransform());

        state.PauseTiming();
        bare.reset();
        state.ResumeTiming();
    }
}

// A real resource manager over a folder of the run's own (folder and the
// process id), the settings at their defaults and the text in English; the
// facade holds it.
voResManager* StartManager(const char* folder, std::filesystem::path& dir) {
    UseRunFolder();
    dir = std::filesystem::temp_directory_path() /
          (folder + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    voResMgrSettings::Get().Reset();
    voLocalization::SetLanguage(voLocalization::kEnglish);
    auto* mgr = new voResManager(voFileName(dir.string().c_str()));
    crgResMgr::Init(mgr);
    mgr->UnRef();
    return mgr;
}

// Shuts the manager down and removes its folder.
void StopManager(const std::filesystem::path& dir) {
    crgResMgr::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A page of physicals read by the real resource manager into a running
// simulation manager.
class PhysicalPage {
public:
    static constexpr int kPhysicals = 1000;

    PhysicalPage() {
        fMgr = StartManager("zelbench-physpage-", fDir);
        const voLocation loc(0x300);
        fMgr->CreatePage(loc, "BenchAge", "Physicals");
        std::vector<voKey> keys;
        const voKey node = fMgr->NewKey("Node", new voSceneNode, loc);
        keys.push_back(node);
        for (int i = 0; i < kPhysicals; ++i) {
            auto* phys = new voPXPhysical;
            const std::vector<uint8_t> record = Record(i, node);
            crRAMStream in;
            in.Write(uint32_t(record.size()), record.data());
            in.Rewind();
            phys->Read(&in, fMgr);
            keys.push_back(fMgr->NewKey(ST::format("Phys{}", i), phys, loc));
        }
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("BenchAge");
        info.SetPage("Physicals");
        voPageWriter writer(fMgr, info);
        for (const voKey& key : keys)
            writer.AddObject(key);
        const std::string path = (fDir / "BenchAge_District_Physicals.vrp").string();
        writer.WriteFile(path.c_str());
        for (const voKey& key : keys)
            fMgr->Unload(key);
        keys.clear();

        voSimulationMgr::Init();
        voSimulationMgr::GetInstance()->Resume();
        fMgr->AddSinglePage(path.c_str());
        for (int i = 0; i < kPhysicals; ++i) {
            const voKey key =
                fMgr->FindKey(voUoid(loc, voPXPhysical::Index(), ST::format("Phys{}", i)));
            if (key && key->VerifyLoaded())
                fKeys.push_back(key);
        }
    }
    ~PhysicalPage() {
        for (const voKey& key : fKeys)
            if (key->ObjectIsLoaded())
                fMgr->Unload(key);
        fKeys.clear();
        voSimulationMgr::Shutdown();
        StopManager(fDir);
    }

    size_t NumLoaded() const { return fKeys.size(); }

private:
    // Physical 0 is the floor; 1 to 899 rest on it, the last 100 fall.
    std::vector<uint8_t> Record(int i, const voKey& node) {
        crRAMStream s;
        voPXPhysical blank;
        blank.voSynchedObject::Write(&s, fMgr);
        const bool floor = i == 0;
        s.WriteLEFloat(floor ? 0.f : 1.f);
        s.WriteLEFloat(0.5f);
        s.WriteLEFloat(0.f);
        s.WriteByte(voSimDefs::kBoxBounds);
        s.WriteByte(floor ? voSimDefs::kGroupStatic : voSimDefs::kGroupDynamic);
        s.WriteLE32(0);
        s.WriteLE16(0);
        fMgr->WriteKey(&s, voKey());
        fMgr->WriteKey(&s, node);
        fMgr->WriteKey(&s, voKey());
        fMgr->WriteKey(&s, voKey());
        const btVector3 p =
            floor ? btVector3(0, 0, -0.5f) : BoxPosition(i <= 899 ? i - 1 : kResting + i - 900);
        for (float v : {float(p.x()), float(p.y()), float(p.z()), 0.f, 0.f, 0.f, 1.f})
            s.WriteLEFloat(v);
        crBitVector().Write(&s);
        const btVector3 half = floor ? btVector3(200, 200, 0.5f) : btVector3(kHalf, kHalf, kHalf);
        for (float v : {float(half.x()), float(half.y()), float(half.z()), 0.f, 0.f, 0.f})
            s.WriteLEFloat(v);
        std::vector<uint8_t> out(s.GetEOF());
        s.Rewind();
        s.Read(uint32_t(out.size()), out.data());
        return out;
    }

    std::filesystem::path fDir;
    voResManager* fMgr = nullptr;
    std::vector<voKey> fKeys;
};

template <bool kManager>
void IManagerBench(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<PhysicalPage>();
        if (page->NumLoaded() != PhysicalPage::kPhysicals) {
            state.SkipWithError("the page did not load");
            return;
        }
        voSimulationMgr* mgr = voSimulationMgr::GetInstance();
        state.ResumeTiming();

        for (int step = 0; step < kSteps; ++step) {
            if (kManager)
                mgr->Advance(voPXSimulation::kDefaultStepSize);
            else
                mgr->GetPhysX()->Advance(voPXSimulation::kDefaultStepSize);
        }

        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}

void BM_ManagerAdvance(benchmark::State& state) {
    IManagerBench<true>(state);
}

void BM_ManagerWorldOnly(benchmark::State& state) {
    IManagerBench<false>(state);
}

// The avatar capsules

constexpr int kCapsules = 100;
constexpr int kFloorCells = 40; // a 40 x 40 grid of quads, 5 ft each
constexpr float kCell = 5.f;

// A gently rolling floor, so that the capsules climb and descend.
float FloorHeight(float x, float y) {
    return 0.3f * std::sin(x * 0.05f) * std::cos(y * 0.05f);
}

void FloorMesh(std::vector<uint32_t>& indices, std::vector<crPoint3>& vertices) {
    const float origin = -kFloorCells * kCell / 2.f;
    for (int j = 0; j <= kFloorCells; ++j)
        for (int i = 0; i <= kFloorCells; ++i) {
            const float x = origin + i * kCell, y = origin + j * kCell;
            vertices.emplace_back(x, y, FloorHeight(x, y));
        }
    const uint32_t row = kFloorCells + 1;
    for (uint32_t j = 0; j < uint32_t(kFloorCells); ++j)
        for (uint32_t i = 0; i < uint32_t(kFloorCells); ++i) {
            const uint32_t a = j * row + i;
            for (uint32_t v : {a, a + 1, a + row + 1, a, a + row + 1, a + row})
                indices.push_back(v);
        }
}

// Where capsule i starts: a 10 x 10 grid, feet just above the floor.
crPoint3 CapsuleStart(int i) {
    const float x = -45.f + (i % 10) * 10.f, y = -45.f + (i / 10) * 10.f;
    return crPoint3(x, y, FloorHeight(x, y) + 0.05f);
}

// Each capsule walks at 6 ft/s along its own heading.
crVector3 CapsuleVelocity(int i) {
    const float a = float(i) * 0.7f;
    return crVector3(6.f * std::cos(a), 6.f * std::sin(a), 0.f);
}

// 100 avatars with controllers on a mesh floor in a running simulation
// manager, their scene objects kept by a real resource manager.
class CapsuleScene {
public:
    CapsuleScene() {
        fMgr = StartManager("zelbench-capsules-", fDir);
        voSimulationMgr::Init();
        voSimulationMgr::GetInstance()->Resume();
        voPXSimulation* sim = voSimulationMgr::GetInstance()->GetPhysX();

        std::vector<uint32_t> indices;
        std::vector<crPoint3> vertices;
        FloorMesh(indices, vertices);
        fMesh = sim->InsertTriangleMesh(indices, vertices);
        fFloor = std::make_unique<StaticFloor>(*sim, voPXGeometry::Mesh(fMesh),
                                               btTransform::getIdentity());

        const voLocation loc(0x7F10);
        for (int i = 0; i < kCapsules; ++i) {
            auto* so = new voSceneObject;
            const voKey key = fMgr->NewKey(ST::format("Avatar{}", i), so, loc);
            auto* ci = new voCoordinateInterface;
            const voKey ciKey = fMgr->NewKey(ST::format("Avatar{}Coord", i), ci, loc);
            fMgr->AddViaNotify(
                ciKey, new voObjRefMsg(key, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                voRefFlags::kActiveRef);
            crMatrix44 m, inv;
            m.MakeTranslateMat(crVector3(CapsuleStart(i)));
            m.GetInverse(&inv);
            ci->SetTransform(m, inv);
            ci->FlushTransform();
            fKeys.push_back(ciKey);
            fKeys.push_back(key);
            fCoords.push_back(ci);
            fControllers.push_back(voPhysicalControllerCore::Create(key, 6.f, 2.f));
            fControllers.back()->SetGlobalLoc(m, false);
            fStrategies.push_back(
                std::make_unique<voWalkingStrategy>(nullptr, fControllers.back().get()));
            fStrategies.back()->Reset(true);
        }
    }
    ~CapsuleScene() {
        fStrategies.clear();
        fControllers.clear();
        fFloor.reset();
        for (const voKey& key : fKeys)
            if (key->ObjectIsLoaded())
                fMgr->Unload(key);
        fKeys.clear();
        voSimulationMgr::Shutdown();
        StopManager(fDir);
    }

    // One step: the brains' velocities, the simulation with the
    // controllers' work around it, the transforms brought up to date.
    void Step() {
        for (int i = 0; i < kCapsules; ++i)
            fControllers[i]->SetLinearVelocity(CapsuleVelocity(i));
        voSimulationMgr::GetInstance()->GetPhysX()->Advance(voPXSimulation::kDefaultStepSize);
        for (voCoordinateInterface* ci : fCoords)
            ci->FlushTransform();
    }

    const voPXTriangleMesh* GetMesh() const { return fMesh; }
    const voPhysicalControllerCore* GetController(int i) const { return fControllers[i].get(); }

private:
    std::filesystem::path fDir;
    voResManager* fMgr = nullptr;
    const voPXTriangleMesh* fMesh = nullptr;
    std::unique_ptr<StaticFloor> fFloor;
    std::vector<voKey> fKeys;
    std::vector<voCoordinateInterface*> fCoords; // owned by their keys
    std::vector<std::unique_ptr<voPhysicalControllerCore>> fControllers;
    std::vector<std::unique_ptr<voWalkingStrategy>> fStrategies;
};

void BM_CapsulesWalk(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<CapsuleScene>();
        state.ResumeTiming();

        for (int step = 0; step < kSteps; ++step)
            scene->Step();
        crPoint3 foot;
        scene->GetController(0)->GetPositionSim(foot);
        benchmark::DoNotOptimize(foot);
        // A second at 6 ft/s: a capsule that did not get well along did not walk.
        if ((foot - CapsuleStart(0)).Magnitude() < 5.f) {
            state.SkipWithError("the capsules did not walk");
            return;
        }

        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

// The same floor shape in a bare collision world, swept by the same capsule
// (grown by the contact offset) once per capsule and step along its walk.
void BM_BareCapsuleSweeps(benchmark::State& state) {
    UseRunFolder();
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = std::make_unique<voPXSimulation>();
        sim->Init();
        std::vector<uint32_t> indices;
        std::vector<crPoint3> vertices;
        FloorMesh(indices, vertices);
        const voPXTriangleMesh* mesh = sim->InsertTriangleMesh(indices, vertices);
        auto bare = std::make_unique<BareWorld>();
        btCollisionObject floor;
        floor.setCollisionShape(mesh->GetShape());
        bare->world.addCollisionObject(&floor);
        btCapsuleShapeZ capsule(1.1f, 4.8f);
        std::vector<btVector3> feet;
        for (int i = 0; i < kCapsules; ++i) {
            const crPoint3 p = CapsuleStart(i);
            feet.emplace_back(p.fX, p.fY, p.fZ);
        }
        state.ResumeTiming();

        const btScalar lift = 2.4f + 1.1f;
        for (int step = 0; step < kSteps; ++step) {
            for (int i = 0; i < kCapsules; ++i) {
                const crVector3 v = CapsuleVelocity(i) * voPXSimulation::kDefaultStepSize;
                const btVector3 from = feet[i] + btVector3(0, 0, lift);
                const btVector3 to = from + btVector3(v.fX, v.fY, -0.3f);
                btCollisionWorld::ClosestConvexResultCallback hit(from, to);
                bare->world.convexSweepTest(&capsule,
                                            btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), hit);
                feet[i] += btVector3(v.fX, v.fY, 0);
                benchmark::DoNotOptimize(hit.m_closestHitFraction);
            }
        }

        state.PauseTiming();
        bare->world.removeCollisionObject(&floor);
        bare.reset();
        sim.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_BareBulletWorld)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LayerAdvance)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ManagerWorldOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ManagerAdvance)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BareCapsuleSweeps)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_CapsulesWalk)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"layer advance", "bare Bullet world", "BM_LayerAdvance", "BM_BareBulletWorld"},
         {"manager advance", "manager world only", "BM_ManagerAdvance", "BM_ManagerWorldOnly"},
         {"capsules walk", "bare capsule sweeps", "BM_CapsulesWalk", "BM_BareCapsuleSweeps"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
