// Multistage records as other clients and pages send them: an animation
// stage with its running state, a generic brain, a coop brain or a
// cooperative animation's coordinator, chosen by the first byte. A brain
// that reads must be safe to run: when it kept any stages its current stage
// is one of them. A coordinator either keeps a host coop brain, whose
// identity it carries, or was refused whole. A record that reads is written
// back.
#include "FuzzSupport.h"

#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voResMgr/voResManager.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    voResManager* mgr = fuzz::StartResManager();
    auto stream = fuzz::StreamOf(data + 1, size - 1);
    crRAMStream out;
    switch (data[0] % 5) {
    case 0: {
        crRef<voAnimStage> stage(new voAnimStage, crStealRef);
        stage->Read(stream.get(), mgr);
        stage->LoadAux(stream.get(), mgr, 0.0);
        stage->Write(&out, mgr);
        stage->SaveAux(&out, mgr);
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
        crRef<voAvBrainGeneric> brain(data[0] % 5 == 1 ? new voAvBrainGeneric : new voAvBrainCoop,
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
