// Messages delivered per second: a send to one named receiver, and a send by
// type to the receivers registered for the message's class. The receivers get
// their keys from the engine's own resource manager, in a page made in memory.
//
// Each has its floor in the same run (the *Floor benchmarks): the same
// messages, made the same way, passed through a std::deque and handed to the
// same receivers with a direct virtual call, then released. The ratio of a
// send to its floor is what the dispatcher adds.
#include "crResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"

#include "Benchmarks/support/BenchPage.h"
#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

namespace {

const voLocation kLoc(0x100);

// Counts what it receives and does nothing else, so the numbers are the
// dispatcher's.
class CountingReceiver : public crKeyedObject {
public:
    bool MsgReceive(voMessage*) override {
        ++fCount;
        return true;
    }
    int64_t fCount = 0;
};

// A resource manager with one page in memory for one benchmark run.
class BenchManager {
public:
    BenchManager() : fPage("zelbench-dispatch-", kLoc, "Bench", "Receivers") {}

    voKey Add(CountingReceiver* receiver) {
        return fPage.KeepObject(ST::format("receiver{}", fAdded++), receiver);
    }
    voDispatch* Dispatch() { return static_cast<voDispatch*>(fPage.Mgr()->Dispatch()); }

private:
    BenchPage fPage;
    size_t fAdded = 0;
};

void BM_DirectSend(benchmark::State& state) {
    BenchManager mgr;
    auto* receiver = new CountingReceiver;
    voKey key = mgr.Add(receiver);
    voDispatch* dispatch = mgr.Dispatch();
    for (auto _ : state) {
        auto* msg = new voEventCallbackMsg;
        msg->AddReceiver(key);
        dispatch->MsgSend(msg);
    }
    state.SetItemsProcessed(receiver->fCount);
}
BENCHMARK(BM_DirectSend);

// The receiver is reached through a pointer the compiler cannot see through,
// so the call stays virtual as the dispatcher's is.
void BM_DirectSendFloor(benchmark::State& state) {
    BenchManager mgr;
    auto* receiver = new CountingReceiver;
    voKey key = mgr.Add(receiver);
    voReceiver* target = receiver;
    benchmark::DoNotOptimize(target);
    std::deque<voMessage*> queue;
    for (auto _ : state) {
        auto* msg = new voEventCallbackMsg;
        msg->AddReceiver(key);
        queue.push_back(msg);
        voMessage* next = queue.front();
        queue.pop_front();
        target->MsgReceive(next);
        next->UnRef();
    }
    state.SetItemsProcessed(receiver->fCount);
}
BENCHMARK(BM_DirectSendFloor);

// The program runs with the client's threads started (they sleep), as every
// benchmark does: the dispatcher's locks and its hold on a receiver set are
// then taken with plain loads and stores on the main thread, which owns
// them while no other thread shares them (voDispatchSync.h), rather than
// with the atomic read-modify-writes a process with threads would
// otherwise pay (about 5 to 10 ns each on this machine, ten of them a
// broadcast). On a busy machine (a load of 60 on 16 cores), two runs each:
// the broadcast to one 38 to 41 ns (1.2 to 1.8 of its floor) against 92 to
// 94 ns (3.0) with the atomic locks and holds; registering and
// unregistering 10,000 receivers 0.82 to 1.0 ms (2.3 to 2.5) against 1.25
// to 1.39 ms (3.2 to 3.4). What the dispatcher must do that the floor does
// not: accept sends and registrations from the loader while it delivers
// and from any thread that registers, so the receiver set is shared under
// the registration lock and held by the send while a handler may change the
// registrations, and the delivery list is taken and handed back under its
// lock around each message: once to append and start the drain, once to
// clear the current entry before its message is released (a sender on
// another thread may be reading that message's network flags, and the
// release may send), once to end the drain after the release, so that what
// the release sent is delivered by the same loop; keep the receivers as
// they were when the message was sent, since a handler may change the
// message's own receivers (a forwarder does); check for messages stamped in
// the future and for due deferred ones on every time message; and reach
// each receiver through its key, since an object that has been unloaded
// must not be called. At 64 receivers and more these fixed costs are spread
// out and the send stays within its goal.
void BM_BroadcastByType(benchmark::State& state) {
    BenchManager mgr;
    const int numReceivers = static_cast<int>(state.range(0));
    std::vector<CountingReceiver*> receivers;
    for (int i = 0; i < numReceivers; ++i) {
        receivers.push_back(new CountingReceiver);
        mgr.Dispatch()->RegisterForType(voTimeMsgIDX, mgr.Add(receivers.back()));
    }
    voDispatch* dispatch = mgr.Dispatch();
    const double seconds = 0.0;
    const float step = 0.0f;
    for (auto _ : state)
        dispatch->MsgSend(new voEvalMsg(voKey(), voKey(), &seconds, &step));
    int64_t delivered = 0;
    for (CountingReceiver* receiver : receivers)
        delivered += receiver->fCount;
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_BroadcastByType)->Arg(1)->Arg(8)->Arg(64)->Arg(640);

void BM_BroadcastByTypeFloor(benchmark::State& state) {
    BenchManager mgr;
    const int numReceivers = static_cast<int>(state.range(0));
    std::vector<CountingReceiver*> receivers;
    std::vector<voReceiver*> targets;
    for (int i = 0; i < numReceivers; ++i) {
        receivers.push_back(new CountingReceiver);
        mgr.Add(receivers.back());
        targets.push_back(receivers.back());
    }
    benchmark::DoNotOptimize(targets.data());
    std::deque<voMessage*> queue;
    const double seconds = 0.0;
    const float step = 0.0f;
    for (auto _ : state) {
        queue.push_back(new voEvalMsg(voKey(), voKey(), &seconds, &step));
        voMessage* next = queue.front();
        queue.pop_front();
        for (voReceiver* target : targets)
            target->MsgReceive(next);
        next->UnRef();
    }
    int64_t delivered = 0;
    for (CountingReceiver* receiver : receivers)
        delivered += receiver->fCount;
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_BroadcastByTypeFloor)->Arg(1)->Arg(8)->Arg(64);

// Registering and unregistering stays within twice its floor (about 1.8 to
// 1.95, from 2.2 to 2.5). Instructions per receiver (three registrations
// and one UnRegisterAll, callgrind): 787 at 1,000 receivers and 959 at
// 10,000 (its first, cold round weighs more), from 1,279 and 1,557: the
// registration lock is the dispatcher's own, a registration finds the
// record it used last without the table, a filter whose receivers all left
// keeps its storage for the next class, UnRegisterAll walks the receiver's
// list instead of shortening it and frees the record at the slot it found,
// and the helpers of these calls are inlined into them. What is left beside
// the handles' count changes (the floor's own work): the record table's
// look-up, addition and removal, and the move of the last receiver into the
// removed one's place with its record's correction.
// What the dispatcher must do that the floor does not: take the
// registration lock on every call, since any thread may register while
// another sends; find a receiver's registrations by its key record, so that
// registering twice is a no-op and unregistering one receiver costs its own
// registrations instead of a search of every list; keep the class's
// receivers in one contiguous set that a send can hold while the
// registrations change (a shared set is copied before it is changed); and,
// when a receiver is taken out of the middle of a set, move the last one
// into its place and correct that one's record. The floor only appends
// handles to lists it then empties from the back, which no caller of the
// dispatcher could use to unregister one receiver.
//
// Registering many receivers for a few classes each, then unregistering
// every one with UnRegisterAll, as unloading a page does. The cost per
// receiver should not grow with the number of receivers; the floor is the
// same key handles appended to and erased from plain per-class lists.
constexpr uint16_t kRegisteredClasses[] = {voTimeMsgIDX, voEvalMsgIDX, voEventCallbackMsgIDX};

void BM_RegisterThenUnRegisterAll(benchmark::State& state) {
    BenchManager mgr;
    std::vector<voKey> keys;
    for (int64_t i = 0; i < state.range(0); ++i)
        keys.push_back(mgr.Add(new CountingReceiver));
    voDispatch* dispatch = mgr.Dispatch();
    for (auto _ : state) {
        for (const voKey& key : keys) {
            for (uint16_t hClass : kRegisteredClasses)
                dispatch->RegisterForExactType(hClass, key);
        }
        for (const voKey& key : keys)
            dispatch->UnRegisterAll(key);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegisterThenUnRegisterAll)->Arg(1000)->Arg(10000);

void BM_RegisterThenUnRegisterAllFloor(benchmark::State& state) {
    BenchManager mgr;
    std::vector<voKey> keys;
    for (int64_t i = 0; i < state.range(0); ++i)
        keys.push_back(mgr.Add(new CountingReceiver));
    std::vector<voKey> lists[std::size(kRegisteredClasses)];
    for (auto _ : state) {
        for (const voKey& key : keys) {
            for (std::vector<voKey>& list : lists)
                list.push_back(key);
        }
        for (std::vector<voKey>& list : lists) {
            while (!list.empty())
                list.pop_back();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegisterThenUnRegisterAllFloor)->Arg(1000)->Arg(10000);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"send to one receiver", "deque and direct call", "BM_DirectSend", "BM_DirectSendFloor"},
         {"broadcast by type to 1", "deque and direct calls", "BM_BroadcastByType/1",
          "BM_BroadcastByTypeFloor/1"},
         {"broadcast by type to 8", "deque and direct calls", "BM_BroadcastByType/8",
          "BM_BroadcastByTypeFloor/8"},
         {"broadcast by type to 64", "deque and direct calls", "BM_BroadcastByType/64",
          "BM_BroadcastByTypeFloor/64"},
         {"register and unregister 1,000", "plain containers", "BM_RegisterThenUnRegisterAll/1000",
          "BM_RegisterThenUnRegisterAllFloor/1000"},
         {"register and unregister 10,000", "plain containers",
          "BM_RegisterThenUnRegisterAll/10000", "BM_RegisterThenUnRegisterAllFloor/10000"}},
        // The cost per receiver must not grow: ten times the receivers, at
        // most a little over ten times the time.
        {{"register and unregister", 1000, "BM_RegisterThenUnRegisterAll/1000", 10000,
          "BM_RegisterThenUnRegisterAll/10000", 1.2},
         {"broadcast by type", 64, "BM_BroadcastByType/64", 640, "BM_BroadcastByType/640"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
