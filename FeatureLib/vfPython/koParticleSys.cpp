#include "vfPython/koParticleSys.h"

#include "voMessage/voParticleUpdateMsg.h"
#include "vogDispatch.h"

void koParticleSys::ISendParticleSysMsg(uint32_t param, float value) const {
    // Stamped now; with no receivers it reaches nobody, which callers accept.
    auto* msg = new voParticleUpdateMsg(voKey(), voKey(), nullptr, param, value);
    msg->SetBCastFlag(voMessage::kPropagateToModifiers);
    IAddressMsg(msg);
    vogDispatch::MsgSend(msg);
}
