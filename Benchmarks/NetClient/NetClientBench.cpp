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
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voResMgr/voResMgrSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const voLocation kLoc(0x00010021, 0);
constexpr int kObjects = 1000;

// An object whose state is a fixed 64-byte record; sending it writes the
// record into a state net message, as far as the wire form.
class StateObject : public voSynchedObject {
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
    BenchSession() {
        fPath = std::filesystem::temp_directory_path() /
                ("zelbench-netclient-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(fPath);
        setenv("XDG_CONFIG_HOME", fPath.c_str(), 1);
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        fMgr = new voResManager(fPath.c_str());
        crgResMgr::Init(fMgr);
        fMgr->UnRef();
        fMgr->CreatePage(kLoc, "Bench", "Objects");
        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
        fNet->GetNetGroups().SetGroup(voNetGroupId(kLoc, 0), true);
        fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
        for (int i = 0; i < kObjects; ++i) {
            auto* obj = new StateObject;
            fKeys.push_back(fMgr->NewKey(ST::format("obj{}", i), obj, kLoc));
            obj->SetNetGroup(voNetGroupId(kLoc, 0));
            fObjects.push_back(obj);
        }
    }
    ~BenchSession() {
        fNet->Shutdown();
        for (const voKey& key : fKeys)
            fMgr->Unload(key);
        fKeys.clear();
        crgResMgr::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }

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
    std::filesystem::path fPath;
    voResManager* fMgr = nullptr;
    std::vector<voKey> fKeys;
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

} // namespace

