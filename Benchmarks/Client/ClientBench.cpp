// One client frame (the update and the draw half, null pipeline) over an
// age of 1,000 objects, each registered for the frame's broadcasts that stay
// registered (time, evaluation, camera, render, pre-resource; the two
// transform broadcasts clear their registrations, so an object hears them
// only in a frame it asked again), against its floor in the same run: the
// same seven messages made the same way, the five handed to the same
// objects by a direct call in a plain loop, then released. The client is built as the loader builds
// it: a real resource manager, its construction, the pipeline of a device that gives the null
// pipeline, and its whole start-up.
#include "Apps/voClient/voClient.h"
#include "Apps/voClient/voClientCreatable.h"

#include "Benchmarks/support/BenchPage.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "crResMgr.h"
#include "vfAudio/vfAudioCreatable.h"
#include "vfCamera/vfCameraCreatable.h"
#include "vfGLPipeline/vfGLPipelineCreatable.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "vnMessage/voTimeMsg.h"
#include "voAgeLoader/voAgeLoaderCreatable.h"
#include "voAudio/voAudioCreatable.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voGImage/voGImageCreatable.h"
#include "voInputCore/voInputCoreCreatable.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputMsgCreatable.h"
#include "voMessage/voMessageCreatable.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderMsgCreatable.h"
#include "voNetClient/voNetClientCreatable.h"
#include "voNucleusCreatable.h"
#include "voPipeline.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voScene/voSceneCreatable.h"
#include "vogDispatch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 1000;
const voLocation kLoc(0x100);

// Counts what it receives and does nothing else.
class CountingReceiver : public crKeyedObject {
public:
    bool MsgReceive(voMessage*) override {
        ++fCount;
        return true;
    }
    int64_t fCount = 0;
};

const uint16_t* FrameClasses() {
    static const uint16_t classes[] = {voTimeMsg::Index(),       voEvalMsg::Index(),
                                       voTransformMsg::Index(),  voDelayedTransformMsg::Index(),
                                       voCameraMsg::Index(),     voRenderMsg::Index(),
                                       voPreResourceMsg::Index()};
    return classes;
}
constexpr int kFrameClasses = 7;

// A device of a type that gives the null pipeline.
crG3DDeviceRecord NullDevice() {
    crG3DDeviceRecord rec;
    rec.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeMetal3);
    rec.SetDriverName("bench");
    crG3DDeviceMode mode;
    mode.SetWidth(800);
    mode.SetHeight(600);
    mode.SetColorDepth(32);
    rec.GetModes().push_back(mode);
    rec.SetDefaultModeIndex(0);
    return rec;
}

// The resource manager, the age's objects and, when asked, the started
// client; a folder of the run's own holds the user data and is removed.
class BenchClient {
public:
    explicit BenchClient(bool withClient)
        : fPage("zelbench-client-", kLoc, "Bench", "Objects", "dat") {
        setenv("ALSOFT_DRIVERS", "null", 1);
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new CountingReceiver;
            const voKey key = fPage.KeepObject(ST::format("object{}", i), object);
            fObjects.push_back(object);
            for (int c = 0; c < kFrameClasses; ++c)
                vogDispatch::RegisterForExactType(FrameClasses()[c], key, true);
        }
        if (!withClient)
            return;
        static const bool enumerator = [] {
            crG3DDeviceSelector::AddDeviceEnumerator(
                [](std::vector<crG3DDeviceRecord>& out, crDisplayHndl) {
                    out.push_back(NullDevice());
                });
            return true;
        }();
        (void)enumerator;
        fClient = new voClient;
        voPipeline::fInitialPipeParams.Windowed = true;
        voPipeline::fInitialPipeParams.Width = 800;
        voPipeline::fInitialPipeParams.Height = 600;
        if (fClient->InitPipeline(0) || !fClient->StartInit())
            std::fprintf(stderr, "the client did not start\n");
    }
    ~BenchClient() {
        if (fClient) {
            const bool keyed = fClient->GetKey() && fClient->GetKey()->ObjectIsLoaded() == fClient;
            fClient->Shutdown();
            if (!keyed)
                fClient->UnRef();
        }
    }

    int64_t Delivered() const {
        int64_t sum = 0;
        for (CountingReceiver* object : fObjects)
            sum += object->fCount;
        return sum;
    }

    voClient* fClient = nullptr;
    std::vector<CountingReceiver*> fObjects; // held by their keys

private:
    BenchPage fPage;
};

void BM_ClientFrame(benchmark::State& state) {
    BenchClient bench(true);
    if (!bench.fClient || !bench.fClient->GetPipeline()) {
        state.SkipWithError("no client");
        return;
    }
    const int64_t before = bench.Delivered();
    for (auto _ : state)
        bench.fClient->MainLoop();
    // Deliveries to the age's objects, as the floor counts them.
    state.SetItemsProcessed(bench.Delivered() - before);
    state.counters["per_frame"] =
        benchmark::Counter(double(bench.Delivered() - before) / double(state.iterations()));
}
BENCHMARK(BM_ClientFrame);

// The same seven messages a frame, made as the frame makes them, handed to
// every object through a pointer the compiler cannot see through.
void BM_FrameMessagesLoop(benchmark::State& state) {
    BenchClient bench(false);
    std::vector<voReceiver*> targets(bench.fObjects.begin(), bench.fObjects.end());
    benchmark::DoNotOptimize(targets.data());
    double seconds = 0.0;
    const float step = 0.016f;
    for (auto _ : state) {
        seconds += step;
        // In the frame's order; the transform pair reaches no object.
        voMessage* msgs[] = {new voTimeMsg(voKey(), voKey(), &seconds, &step),
                             new voEvalMsg(voKey(), voKey(), &seconds, &step),
                             new voTransformMsg(voKey(), voKey(), &seconds, &step),
                             new voDelayedTransformMsg(voKey(), voKey(), &seconds, &step),
                             new voCameraMsg,
                             new voRenderMsg(nullptr),
                             new voPreResourceMsg(nullptr)};
        for (voMessage* msg : msgs) {
            if (!voTransformMsg::ConvertNoRef(msg))
                for (voReceiver* target : targets)
                    target->MsgReceive(msg);
            msg->UnRef();
        }
    }
    state.SetItemsProcessed(bench.Delivered());
    state.counters["per_frame"] =
        benchmark::Counter(double(bench.Delivered()) / double(state.iterations()));
}
BENCHMARK(BM_FrameMessagesLoop);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"client frame", "message loop", "BM_ClientFrame", "BM_FrameMessagesLoop"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
