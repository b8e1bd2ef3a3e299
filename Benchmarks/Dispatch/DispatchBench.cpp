// Messages delivered per second: a send to one named receiver, and a send by
// type to the receivers registered for the message's class.
#include "../../Tests/NucleusLib/vnMessage/MsgTestSupport.h"

#include "vnDispatch/voDispatch.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voTimeMsg.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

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

void BM_DirectSend(benchmark::State& state) {
    msgtest::TestResMgrScope mgr;
    auto* receiver = new CountingReceiver;
    voKey key = mgr->MakeKey("receiver", receiver);
    voDispatch* dispatch = mgr->GetDispatch();
    for (auto _ : state) {
        auto* msg = new voEventCallbackMsg;
        msg->AddReceiver(key);
        dispatch->MsgSend(msg);
    }
    state.SetItemsProcessed(receiver->fCount);
}
BENCHMARK(BM_DirectSend);

void BM_BroadcastByType(benchmark::State& state) {
    msgtest::TestResMgrScope mgr;
    const int numReceivers = static_cast<int>(state.range(0));
    std::vector<CountingReceiver*> receivers;
    std::vector<voKey> keys;
    for (int i = 0; i < numReceivers; ++i) {
        receivers.push_back(new CountingReceiver);
        keys.push_back(mgr->MakeKey(ST::format("receiver{}", i), receivers.back()));
        mgr->GetDispatch()->RegisterForType(voTimeMsgIDX, keys.back());
    }
    voDispatch* dispatch = mgr->GetDispatch();
    const double seconds = 0.0;
    const float step = 0.0f;
    for (auto _ : state)
        dispatch->MsgSend(new voEvalMsg(voKey(), voKey(), &seconds, &step));
    int64_t delivered = 0;
    for (CountingReceiver* receiver : receivers)
        delivered += receiver->fCount;
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_BroadcastByType)->Arg(1)->Arg(8)->Arg(64);

} // namespace
