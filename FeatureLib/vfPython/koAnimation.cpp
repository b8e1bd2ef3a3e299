/*
 * Builds one command message per call and hands it to the dispatcher. The playback calls differ
 * just in the function they pass to ISend, which does the addressing, the naming and the sending
 * for them.
 */
#include "vfPython/koAnimation.h"

#include "voMessage/voAnimCmdMsg.h"
#include "vogDispatch.h"

void koAnimation::ISend(const std::function<void(voAnimCmdMsg*)>& fill) const {
    if (fRecvr.empty())
        return;
    // Stamped now, as the animations expect their commands.
    auto* msg = new voAnimCmdMsg(voKey(), voKey(), nullptr);
    IAddressMsg(msg);
    if (!fAnimName.empty())
        msg->SetAnimName(fAnimName);
    // Must run before MsgSend, after which the message is the dispatcher's.
    fill(msg);
    vogDispatch::MsgSend(msg);
}

void koAnimation::PlayToTime(float time) const {
    ISend([time](voAnimCmdMsg* msg) {
        msg->SetCmd(voAnimCmdMsg::kPlayToTime);
        msg->fTime = time;
    });
}

void koAnimation::SkipToTime(float time) const {
    ISend([time](voAnimCmdMsg* msg) {
        msg->SetCmd(voAnimCmdMsg::kGoToTime);
        msg->fTime = time;
    });
}

void koAnimation::IRunOneCmd(int cmd) const {
    ISend([cmd](voAnimCmdMsg* msg) { msg->SetCmd(cmd); });
}
