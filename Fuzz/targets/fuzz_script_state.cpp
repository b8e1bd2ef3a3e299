// A state record from a peer applied to a script's state: the header and
// body read against the fixed descriptions of fuzz::LoadStateDescriptions,
// then turned into the script's tuples by the state modifier of a script
// named after the "Fuzz" description, and those tuples written back into a
// record as a send would.
#include "FuzzPython.h"
#include "FuzzSupport.h"

#include "vfPython/voPythonFileMod.h"
#include "vfPython/voPythonSDLModifier.h"
#include "voMessage/voSynchStateMsg.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <cstdlib>

void fuzz::InitTarget() {
    fuzz::LoadStateDescriptions();
    // The tuples are script objects.
    fuzz::StartIsolatedPython();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = fuzz::StreamOf(data, size);
    ST::string name;
    int version = 0;
    if (!voStateDataRecord::ReadStreamHeader(stream.get(), &name, &version))
        return 0;
    const voStateDescriptor* desc = voSDLMgr::GetInstance()->FindDescriptor(name, version);
    if (!desc)
        return 0;
    auto* record = new voStateDataRecord(desc);
    if (!record->Read(stream.get(), 0.f, 0)) {
        record->UnRef();
        return 0;
    }

    // The owner only names the description: it has no script loaded, so
    // nothing is called.
    crRef<voPythonFileMod> owner(new voPythonFileMod, crStealRef);
    owner->SetSourceFile("Fuzz");
    crRef<voPythonSDLModifier> state(new voPythonSDLModifier(owner.Get()), crStealRef);
    state->AddTarget(nullptr); // the cache a send compares with
    crRef<voSDLModifierStateMsg> msg(new voSDLModifierStateMsg("Fuzz", voSDLModifierMsg::kRecv),
                                     crStealRef);
    msg->SetState(record, true);
    state->MsgReceive(msg.Get());
    state->SendState(voSynchedObject::kForceFullSend);
    state->ReleaseOwner();
    PyErr_Clear();
    return 0;
}
