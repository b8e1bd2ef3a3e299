// One second of simulation (120 steps of 1/120 s) of a busy scene: 1,000
// boxes resting on a floor in a grid and 100 boxes falling onto it beside
// them, stepped through voPXSimulation::Advance, one step a frame.
//
// The floor (BM_BareBulletWorld) is the same bodies in a bare
// btDiscreteDynamicsWorld, stepped alike with no filter callback and no
// report pass. The ratio is what the layer adds: its pair filter, and the
// trigger and contact passes over the manifolds after every step. Building
// and tearing down the scene are not timed.
#include "Benchmarks/support/LeastTimeReporter.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voSimDefs.h"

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

class FloorReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        const double layer = Least("BM_LayerAdvance");
        const double bare = Least("BM_BareBulletWorld");
        if (layer > 0. && bare > 0.)
            std::printf("\nRatio to the floor (same run):\n"
                        "  BM_LayerAdvance / BM_BareBulletWorld %8.4f\n",
                        layer / bare);
    }
};

} // namespace

BENCHMARK(BM_BareBulletWorld)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LayerAdvance)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
