/*
 * Keeps a control's value and its animation in step, either at once through SetCurrValue or by
 * playing to a fraction of the range through AnimateToPercentage. The latter commands the
 * animation keys that Read stored and, with sound on, starts a sound and a timer addressed to this
 * control's own key. MsgReceive stops the sound when that timer comes back.
 */
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnMessage/voSoundMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

void vfGUIProgressCtrl::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadAnimValueRecord(stream, mgr))
        return;
    crCheckedReader in(stream);
    std::vector<voKey> keys;
    ST::string name;
    // Parsed into locals, so a record cut short leaves the previous keys and name untouched.
    if (!IReadAnimation(stream, mgr, in, &keys, &name)) {
        voStatusLog::RefuseRecord(ClassName(), "animation keys or name cut short");
        return;
    }
    fAnimationKeys = std::move(keys);
    fAnimName = name;
}

void vfGUIProgressCtrl::Write(crStream* stream, crResMgr* mgr) {
    IWriteAnimValueRecord(stream, mgr);
}

void vfGUIProgressCtrl::SetCurrValue(float v) {
    vfGUIValueCtrl::SetCurrValue(v);
    IShowValue(HasFlag(kReverseValues), EmptyRange::kAnimStart);
}

void vfGUIProgressCtrl::AnimateToPercentage(float percentage) {
    // Written as a negation so that NaN, which fails both comparisons, is rejected too.
    if (!(percentage >= 0.f && percentage <= 1.f))
        return;
    // The range may run downwards: fMin 10, fMax 0 and 0.25 give 7.5. The bounds are sorted
    // because std::clamp is undefined when low exceeds high.
    fValue =
        std::clamp(fMin + (fMax - fMin) * percentage, std::min(fMin, fMax), std::max(fMin, fMax));
    if (fAnimationKeys.empty())
        return;
    auto* msg = new voAnimCmdMsg;
    msg->SetCmd(voAnimCmdMsg::kPlayToPercentage);
    msg->fTime = percentage;
    msg->SetAnimName(fAnimName);
    msg->AddReceivers(fAnimationKeys);
    msg->Send();
    if (!fPlaySound)
        return;
    IPlaySound(kAnimateSound, true);
    auto* timer = new voTimerCallbackMsg(GetKey(), kStopSoundTimer);
    timer->SetBCastFlag(voMessage::kLocalPropagate);
    // Lasts as long as the played part: begin 1, end 3 and 0.5 give a delay of 1.
    vogTimerCallbackMgr::NewTimer((fAnimEnd - fAnimBegin) * percentage, timer);
}

bool vfGUIProgressCtrl::MsgReceive(voMessage* msg) {
    auto* timer = voTimerCallbackMsg::ConvertNoRef(msg);
    if (timer && timer->fID == kStopSoundTimer) {
        const std::vector<int32_t>& sounds = GetSoundIndices();
        voSceneObject* target = GetTarget();
        const voAudioInterface* audio = target ? target->GetAudioInterface() : nullptr;
        // Entries are one-based with 0 for no sound, so an entry of 3 stops index 2.
        if (kAnimateSound < sounds.size() && sounds[kAnimateSound] != 0 && audio) {
            auto* stop = new voSoundMsg;
            stop->AddReceiver(audio->GetKey());
            stop->SetCmd(voSoundMsg::kStop);
            stop->fIndex = sounds[kAnimateSound] - 1;
            stop->Send();
        }
    }
    return vfGUIValueCtrl::MsgReceive(msg);
}
