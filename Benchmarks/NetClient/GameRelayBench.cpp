// One frame of the game server relaying the state of 20 players' avatars,
// on the client that receives it: for each of the 20 avatars its
// "AvatarPhysical" record (position and rotation), as the game server
// relays it, in the sender's name, as a broadcast state message's wire
// bytes. The client makes each net message from its class index and bytes,
// as the comm layer does, hands it to the network client manager's
// incoming handler (the description looked up, the record read whole and
// parked as a pending load) and then applies the pending loads, each as a
// state message through the dispatcher to the avatar it names.
//
// The floor (BM_RelayedFrameFloor) reads the same 20 messages from the same
// bytes and merges each record into the record its avatar holds, in a
// plain loop. The ratio is what the client's receiving path adds to
// reading and applying the records themselves.
#include "Benchmarks/support/BenchPage.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "CoreLib/crStream.h"
#include "MergingState.h"
#include "crResMgr.h"
#include "support/AvatarStateDescs.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voFile/voStreamSource.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetMessage/voNetMessageCreatable.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voSDL/voSDLCreatable.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const voLocation kAvatarLoc(0x00010021, 0);
constexpr int kPlayers = 20;
constexpr uint32_t kFirstPlayer = 2001;

// An avatar as far as its state goes: what its records merge into.
using AvatarState = MergingState;

// The receiving client: a resource manager with the 20 avatars loaded, the
// avatar state descriptions, and a network client manager that is playing
// and knows the 20 players as members.
class Receiver {
public:
    Receiver() : fPage("zelbench-gamerelay-", kAvatarLoc, "GlobalAvatars", "Male") {

        voSDLMgr* sdl = voSDLMgr::GetInstance();
        auto text = std::make_unique<crRAMStream>();
        text->Write(static_cast<uint32_t>(std::strlen(test::kAvatarStateDescText)),
                    test::kAvatarStateDescText);
        text->Rewind();
        voStreamSource::GetInstance()->InsertFile(voFileName::Join("RelaySDL", "avatar.sdl"),
                                                  std::move(text));
        sdl->SetSDLDir("RelaySDL");
        sdl->Init();

        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
        fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
        // A member that does not own the age's group, as every client but
        // one is: the avatars here are plain objects of the page, not the
        // players' clones, and a client that owned their group would refuse
        // other members' records for them.
        fNet->SetIsOwner(false);
        for (int i = 0; i < kPlayers; ++i) {
            const uint32_t player = kFirstPlayer + static_cast<uint32_t>(i);
            auto* avatar = new AvatarState;
            const voKey key = fPage.KeepObject(ST::format("Avatar{}", player), avatar);
            fAvatars.push_back(avatar);
            auto* member = new voNetTransportMember(fNet);
            member->SetPlayerID(player);
            member->SetAvatarKey(key);
            fNet->GetTransport().AddMember(member);
        }
    }
    // The manager stops before the page's keys go.
    ~Receiver() { fNet->Shutdown(); }

    // The frame as the game server relays it: each player's avatar record
    // in that player's name, as the wire bytes of a broadcast state message.
    std::vector<std::string> Frame(float secs) const {
        std::vector<std::string> out;
        for (int i = 0; i < kPlayers; ++i) {
            voStateDataRecord rec("AvatarPhysical");
            const float position[3] = {float(i), secs, 0.f};
            rec.FindVar("position")->Set(position);
            rec.FindVar("rotation")->Set(secs * 0.1f);
            crRAMStream stream;
            rec.WriteStreamHeader(&stream);
            rec.Write(&stream, 0.f, voSDL::kDirtyOnly);
            stream.Rewind();
            voNetMsgSDLStateBCast sent;
            sent.StreamInfo()->CopyStream(&stream);
            sent.ObjectInfo()->SetUoid(fAvatars[static_cast<size_t>(i)]->GetKey()->GetUoid());
            sent.SetDescName("AvatarPhysical");
            sent.SetPlayerID(kFirstPlayer + static_cast<uint32_t>(i));
            crRAMStream wire;
            sent.PokeBuffer(&wire);
            out.emplace_back(reinterpret_cast<const char*>(wire.GetData()), wire.GetEOF());
        }
        return out;
    }

    int64_t Applied() const {
        int64_t sum = 0;
        for (const AvatarState* avatar : fAvatars)
            sum += avatar->fApplied;
        return sum;
    }

    voNetClientMgr* fNet = nullptr; // owned by its fixed key
    std::vector<AvatarState*> fAvatars;

private:
    BenchPage fPage;
};

const uint16_t kRelayedClass = voNetMsgSDLStateBCast::Index();

void BM_RelayedFrame(benchmark::State& state) {
    Receiver client;
    const std::vector<std::string> frame = client.Frame(1.f);
    voNetClientMsgHandler& handler = client.fNet->GetMsgHandler();
    for (auto _ : state) {
        for (const std::string& bytes : frame) {
            // As the comm layer reads a propagated buffer.
            crRef<voNetMessage> msg(voNetMessage::ConvertNoRef(voFactory::Create(kRelayedClass)),
                                    crStealRef);
            crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
            if (msg && msg->PeekBuffer(&in) != 0)
                handler.ReceiveMsg(msg.Get());
        }
        client.fNet->ICheckPendingStateLoad(0);
    }
    if (client.Applied() != static_cast<int64_t>(state.iterations()) * kPlayers)
        state.SkipWithError("the records were not applied");
    state.SetItemsProcessed(state.iterations() * kPlayers);
}
BENCHMARK(BM_RelayedFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_RelayedFrameFloor(benchmark::State& state) {
    Receiver client;
    const std::vector<std::string> frame = client.Frame(1.f);
    const voStateDescriptor* desc =
        voSDLMgr::GetInstance()->FindDescriptor("AvatarPhysical", voSDL::kLatestVersion);
    for (auto _ : state) {
        for (size_t i = 0; i < frame.size(); ++i) {
            voNetMsgSDLStateBCast msg;
            crReadOnlyStream in(static_cast<int>(frame[i].size()), frame[i].data());
            msg.PeekBuffer(&in);
            const voNetMsgStreamHelper* part = msg.StreamInfo();
            crReadOnlyStream stream(static_cast<int>(part->GetStreamBufLen()),
                                    part->GetStreamBuf());
            ST::string name;
            int version = 0;
            voStateDataRecord::ReadStreamHeader(&stream, &name, &version);
            voStateDataRecord rec(desc);
            rec.Read(&stream, 0.f, 0);
            client.fAvatars[i]->Apply(rec);
        }
    }
    if (client.Applied() != static_cast<int64_t>(state.iterations()) * kPlayers)
        state.SkipWithError("the records were not applied");
    state.SetItemsProcessed(state.iterations() * kPlayers);
}
BENCHMARK(BM_RelayedFrameFloor)->Unit(benchmark::kMicrosecond)->Repetitions(3);

class FloorReporter : public MedianTimeReporter {
protected:
    void PrintRatios() override {
        PrintTimeRatio("relayed frame", "plain loop", "BM_RelayedFrame", "BM_RelayedFrameFloor");
    }
};

} // namespace

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
