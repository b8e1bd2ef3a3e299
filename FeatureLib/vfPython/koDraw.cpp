/*
 * Turns a flag into one voEnableMsg for the receivers in fRecvr, aimed at their drawables and
 * propagated to their modifiers.
 */
#include "vfPython/koDraw.h"

#include "vnMessage/voEnableMsg.h"
#include "vogDispatch.h"

void koDraw::EnableT(bool state) const {
    if (fRecvr.empty())
        return;
    auto* msg = new voEnableMsg;
    IAddressMsg(msg);
    msg->SetCmd(voEnableMsg::kDrawable);
    msg->AddType(voEnableMsg::kDrawable);
    msg->SetBCastFlag(voMessage::kPropagateToModifiers);
    msg->SetCmd(state ? voEnableMsg::kEnable : voEnableMsg::kDisable);
    vogDispatch::MsgSend(msg);
}
