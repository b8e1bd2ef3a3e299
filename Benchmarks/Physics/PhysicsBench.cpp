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
#include "Benchmarks/support/LeastTimeReporter.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voPhysX/voPXCooking.h"
#include "voPhysX/voPXPhysical.h"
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
    static const bool done = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("zelbench-physics-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(path);
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() /
                    ("zelbench-physics-" + std::to_string(static_cast<long>(getpid()))),
                ec);
        });
        return true;
    }();
    (void)done;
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

// A page of physicals read by the real resource manager into a running
// simulation manager.
class PhysicalPage {
public:
    static constexpr int kPhysicals = 1000;

    PhysicalPage() {
        UseRunFolder();
        fDir = std::filesystem::temp_directory_path() /
               ("zelbench-physpage-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(fDir);
        voResMgrSettings::Get().Reset();
        voLocalization::SetLanguage(voLocalization::kEnglish);
        fMgr = new voResManager(voFileName(fDir.string().c_str()));
        crgResMgr::Init(fMgr);
        fMgr->UnRef();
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
        crgResMgr::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(fDir, ec);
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

class FloorReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        const double layer = Least("BM_LayerAdvance");
        const double bare = Least("BM_BareBulletWorld");
        if (layer > 0. && bare > 0.)
            std::printf("\nRatio to the floor (same run):\n"
                        "  BM_LayerAdvance / BM_BareBulletWorld %8.4f\n",
                        layer / bare);
        const double mgr = Least("BM_ManagerAdvance");
        const double world = Least("BM_ManagerWorldOnly");
        if (mgr > 0. && world > 0.)
            std::printf("  BM_ManagerAdvance / BM_ManagerWorldOnly %8.4f\n", mgr / world);
    }
};

} // namespace

BENCHMARK(BM_BareBulletWorld)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LayerAdvance)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ManagerWorldOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ManagerAdvance)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
