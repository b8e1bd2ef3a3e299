// Multistage records as other clients and pages send them: an animation
// stage with its running state, a generic brain, a coop brain or a
// multistage behaviour modifier or a cooperative animation's coordinator,
// chosen by the first byte. A brain that reads must be safe to run: when it
// kept any stages its current stage is one of them. A modifier that kept
// stages must hand each of them its own trigger and survive a loop-count
// change of any of them. A coordinator either keeps a host coop brain, whose
// identity it carries, or was refused whole. A record that reads is written
// back.
#include "FuzzSupport.h"

#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voMessage/voTriggerMsg.h"
#include "voResMgr/voResManager.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    voResManager* mgr = fuzz::StartResManager();
    auto stream = fuzz::StreamOf(data + 1, size - 1);
    crRAMStream out;
    const uint8_t kind = data[0] % 5;
    switch (kind) {
    case 0: {
        crRef<voAnimStage> stage(new voAnimStage, crStealRef);
        stage->Read(stream.get(), mgr);
        stage->LoadAux(stream.get(), mgr, 0.0);
        stage->Write(&out, mgr);
        stage->SaveAux(&out, mgr);
        break;
    }
    case 3: {
        crRef<voMultistageBehMod> mod(new voMultistageBehMod, crStealRef);
        mod->Read(stream.get(), mgr);
        if (const voAnimStageVec* stages = mod->GetStages()) {
            for (const voAnimStage* stage : *stages) {
                if (!stage || stage->GetMod() != mod.Get())
                    std::abort();
            }
            for (size_t i = 0; i < stages->size() && i < 256; ++i) {
                crRef<voMultistageModMsg> msg(new voMultistageModMsg, crStealRef);
                msg->SetCommand(voMultistageModMsg::kSetLoopCount);
                msg->SetStageNum(static_cast<uint8_t>(i));
                msg->SetNumLoops(static_cast<uint8_t>(i * 37));
                mod->MsgReceive(msg.Get());
            }
        }
        mod->Write(&out, mgr);
        break;
    }
    case 4: {
        crRef<voCoopCoordinator> coordinator(new voCoopCoordinator, crStealRef);
        coordinator->Read(stream.get(), mgr);
        const voAvBrainCoop* host = coordinator->GetHostBrain();
        if (host ? coordinator->GetInitiatorID() != host->GetInitiatorID()
                 : coordinator->GetHostKey() || coordinator->GetGuestBrain() ||
                       coordinator->GetGuestAcceptMsg())
            std::abort();
        coordinator->Write(&out, mgr);
        break;
    }
    default: {
        crRef<voAvBrainGeneric> brain(kind == 1 ? new voAvBrainGeneric : new voAvBrainCoop,
                                      crStealRef);
        brain->Read(stream.get(), mgr);
        if (brain->GetNumStages() != 0 && brain->GetCurStage() == nullptr)
            std::abort();
        brain->Write(&out, mgr);
        break;
    }
    }
    fuzz::StopResManager();
    return 0;
}
