// One frame update of the network client manager that sends the dirty
// states of 1,000 owned objects: the manager takes each queued record, asks
// whether this client owns the object and has the object send its state,
// which it does as a state modifier would, by writing its state record into
// a state net message.
//
// The floor (BM_DirtyStateRecordsFloor) writes the same 1,000 records into
// net messages in a plain loop over the objects. The ratio is what the
// queue, the ownership answer and the state message through the dispatcher
// add to the sending itself.
//
// What the engine does that the floor does not, where this line is over
// its goal (2.45 reported on a quiet machine, 1.45-1.61 on a busy one):
// for every record the manager sends the
// object a state-description message through the dispatcher, to the
// object's key and on to its modifiers, as synchronised objects must send
// their state (the floor calls the object directly). Callgrind, one update
// of 1,000 records: 4.94 million instructions, of which 3.71 million are
// the sending the floor does too (SendState, mostly the stream's growth in
// the poke); of the 1,220 instructions a record the rest costs, 1,060
// are the message's life in the dispatcher: the message and its
// receiver list allocated (290), the delivery entry with its receivers
// resolved and appended (260), three lock round trips of the delivery list
// and the delivery itself (190), and the release of the message, its
// receiver handles and its entry (320). The queue walk and the
// loaded-object look-up take 60 a record, the dispatcher's network checks
// 55 and the object's test of the message's class 45. By instructions the
// engine is 1.33 times the floor; the rest of the time is in what callgrind
// counts as one instruction each: per record three lock round trips of the
// delivery list, four counts of the object's key handle and two
// allocations and releases more than the floor's.
//
// The other way: 10,000 state net messages for loaded objects through the
// client's incoming handler (the description looked up, the record read
// whole, parked as a pending load and handed to its object as a state
// message through the dispatcher). Its floor (BM_IncomingStateRecordsFloor)
// reads the same records from the same bytes and merges them into records
// the objects hold, in a plain loop. The last profile (callgrind, a pass of
// 10,000): 15,850 instructions a message against the floor's 12,350 (17,100
// while the reader copied the stream and read the header and looked up the
// description a second time); by time 1.44 to 1.57 on a busy machine (1.60
// to 1.67 before). Of what the engine does beyond the floor, the state
// message's life in the dispatcher is about 2,000 a message (the merge
// itself is the floor's), the handler's own checks and the pending load
// 600, the description looked up by the header's name 500 (the floor looks
// it up once) and the key found by the object's id 150; making, reading and
// releasing a record costs 700 more than the floor's, as the 10,000 records
// are parked until the pending loads are applied where the floor reads each
// into the memory its last one freed.
//
// Growth: 1,000 and then 10,000 owned objects each dirtied once in a frame
// through DirtySynchState, as an engine object's state owner does, which
// queues each state or merges it into one already pending. The queue is
// emptied between iterations, outside the timing.
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voFile/voStreamSource.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voSDL/voSDLCreatable.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <memory>

#include "Benchmarks/support/BenchPage.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "MergingState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const voLocation kLoc(0x00010021, 0);
constexpr int kObjects = 1000;

// An object whose state is a fixed 64-byte record; sending it writes the
// record into a state net message, as far as the wire form.
class StateObject : public MergingState {
public:
    StateObject() : fRecord(64, 0x5A) {}

    void SendState() {
        voNetMsgSDLState msg;
        msg.StreamInfo()->SetStreamBuf(fRecord.data(), static_cast<uint32_t>(fRecord.size()));
        crRAMStream out;
        msg.PokeBuffer(&out);
        fBytes += out.GetEOF();
    }
    bool MsgReceive(voMessage* msg) override {
        if (MergeReceived(msg))
            return true;
        if (voSDLModifierMsg::ConvertNoRef(msg)) {
            SendState();
            return true;
        }
        return voSynchedObject::MsgReceive(msg);
    }

    std::vector<uint8_t> fRecord;
    int64_t fBytes = 0;
};

// A resource manager with the objects in one page made in memory, and the
// manager owning that page's group; logs go to a folder of the run's own.
class BenchSession {
public:
    explicit BenchSession(int objects = kObjects)
        : fPage("zelbench-netclient-", kLoc, "Bench", "Objects") {
        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
        fNet->GetNetGroups().SetGroup(voNetGroupId(kLoc, 0), true);
        fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
        for (int i = 0; i < objects; ++i) {
            auto* obj = new StateObject;
            fPage.KeepObject(ST::format("obj{}", i), obj);
            obj->SetNetGroup(voNetGroupId(kLoc, 0));
            fObjects.push_back(obj);
        }
    }
    // The manager stops before the page's keys go.
    ~BenchSession() { fNet->Shutdown(); }

    void DirtyAll() {
        for (StateObject* obj : fObjects)
            obj->DirtySynchState("Bench", voSynchedObject::kBCastToClients);
    }
    int64_t Bytes() const {
        int64_t sum = 0;
        for (const StateObject* obj : fObjects)
            sum += obj->fBytes;
        return sum;
    }

    voNetClientMgr* fNet = nullptr; // owned by its fixed key
    std::vector<StateObject*> fObjects;

private:
    BenchPage fPage;
};

void BM_UpdateSendsDirtyStates(benchmark::State& state) {
    BenchSession session;
    voSynchedObject::SynchDisabledScope synching(false);
    for (auto _ : state) {
        state.PauseTiming();
        session.DirtyAll();
        state.ResumeTiming();
        session.fNet->Update(crTimer::GetSysSeconds());
    }
    if (session.Bytes() == 0 || voSynchedObject::GetNumDirtyStates() != 0)
        state.SkipWithError("the states did not go out");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_UpdateSendsDirtyStates);

void BM_DirtyStateRecordsFloor(benchmark::State& state) {
    BenchSession session;
    for (auto _ : state) {
        for (StateObject* obj : session.fObjects)
            obj->SendState();
    }
    benchmark::DoNotOptimize(session.Bytes());
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DirtyStateRecordsFloor);

constexpr int kFewDirtied = 1000;
constexpr int kManyDirtied = 10000;

void BM_DirtyObjects(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BenchSession session(count);
    voSynchedObject::SynchDisabledScope synching(false);
    std::vector<voSynchedObject::StateDefn> none;
    for (auto _ : state) {
        session.DirtyAll();
        state.PauseTiming();
        if (voSynchedObject::GetNumDirtyStates() != static_cast<size_t>(count))
            state.SkipWithError("a state was not queued once");
        voSynchedObject::ClearDirtyState(none);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DirtyObjects)->Arg(kFewDirtied)->Arg(kManyDirtied);

} // namespace

namespace {

constexpr int kIncoming = 10000;
const char* const kBenchDesc =
    "STATEDESC BenchLamp\n{\n    VERSION 1\n    VAR int count[1]\n    VAR float level[3]\n}\n";

// The state description, parsed from a text in the file table.
void LoadBenchDescription() {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    if (sdl->FindDescriptor("BenchLamp", voSDL::kLatestVersion))
        return;
    auto text = std::make_unique<crRAMStream>();
    text->Write(static_cast<uint32_t>(std::strlen(kBenchDesc)), kBenchDesc);
    text->Rewind();
    voStreamSource::GetInstance()->InsertFile(voFileName::Join("BenchSDL", "bench.sdl"),
                                              std::move(text));
    sdl->SetSDLDir("BenchSDL");
    sdl->Init();
}

// 10,000 state messages as the wire gives them, cycling over the objects.
std::vector<crRef<voNetMsgSDLState>> IncomingMessages(const BenchSession& session) {
    std::vector<crRef<voNetMsgSDLState>> out;
    for (int i = 0; i < kIncoming; ++i) {
        voStateDataRecord rec("BenchLamp");
        rec.FindVar("count")->Set(i);
        rec.FindVar("level")->Set(0.5f, 1);
        crRAMStream stream;
        rec.WriteStreamHeader(&stream);
        rec.Write(&stream, 0.f, voSDL::kDirtyOnly);
        stream.Rewind();
        voNetMsgSDLState sent;
        sent.StreamInfo()->CopyStream(&stream);
        StateObject* obj = session.fObjects[static_cast<size_t>(i % kObjects)];
        sent.ObjectInfo()->SetUoid(obj->GetKey()->GetUoid());
        crRAMStream wire;
        sent.PokeBuffer(&wire);
        wire.Rewind();
        crRef<voNetMsgSDLState> got(new voNetMsgSDLState, crStealRef);
        got->PeekBuffer(&wire);
        out.push_back(got);
    }
    return out;
}

int64_t Applied(const BenchSession& session) {
    int64_t sum = 0;
    for (const StateObject* obj : session.fObjects)
        sum += obj->fApplied;
    return sum;
}

void BM_IncomingStateMessages(benchmark::State& state) {
    BenchSession session;
    LoadBenchDescription();
    const auto msgs = IncomingMessages(session);
    voNetClientMsgHandler& handler = session.fNet->GetMsgHandler();
    for (auto _ : state) {
        for (const crRef<voNetMsgSDLState>& msg : msgs)
            handler.ReceiveMsg(msg.Get());
        session.fNet->ICheckPendingStateLoad(0);
    }
    if (Applied(session) != static_cast<int64_t>(state.iterations()) * kIncoming)
        state.SkipWithError("the records were not applied");
    state.SetItemsProcessed(state.iterations() * kIncoming);
}
BENCHMARK(BM_IncomingStateMessages)->Unit(benchmark::kMillisecond);

void BM_IncomingStateRecordsFloor(benchmark::State& state) {
    BenchSession session;
    LoadBenchDescription();
    const auto msgs = IncomingMessages(session);
    const voStateDescriptor* desc =
        voSDLMgr::GetInstance()->FindDescriptor("BenchLamp", voSDL::kLatestVersion);
    for (auto _ : state) {
        for (int i = 0; i < kIncoming; ++i) {
            const voNetMsgStreamHelper* part = msgs[static_cast<size_t>(i)]->StreamInfo();
            crReadOnlyStream stream(static_cast<int>(part->GetStreamBufLen()),
                                    part->GetStreamBuf());
            ST::string name;
            int version = 0;
            voStateDataRecord::ReadStreamHeader(&stream, &name, &version);
            voStateDataRecord rec(desc);
            rec.Read(&stream, 0.f, 0);
            session.fObjects[static_cast<size_t>(i % kObjects)]->Apply(rec);
        }
    }
    benchmark::DoNotOptimize(Applied(session));
    state.SetItemsProcessed(state.iterations() * kIncoming);
}
BENCHMARK(BM_IncomingStateRecordsFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"update sending 1,000 dirty states", "plain loop of state records",
          "BM_UpdateSendsDirtyStates", "BM_DirtyStateRecordsFloor"},
         {"10,000 incoming state messages", "plain loop of state records",
          "BM_IncomingStateMessages", "BM_IncomingStateRecordsFloor"}},
        {{"objects dirtied in one frame", kFewDirtied, SizedName("BM_DirtyObjects", kFewDirtied),
          kManyDirtied, SizedName("BM_DirtyObjects", kManyDirtied)}});
    return RunBenchmarksWith(argc, argv, reporter);
}
