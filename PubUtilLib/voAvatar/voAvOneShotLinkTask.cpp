/*
 * Start looks up the marker's time in the animation, and Process compares the clock with it on
 * each pass, firing the link once beside the base class's playback.
 */
#include "voAvatar/voAvOneShotLinkTask.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAvatar/voArmatureMod.h"
#include "voStatusLog/voStatusLog.h"

voAvOneShotLinkTask::voAvOneShotLinkTask(const ST::string& animName, const ST::string& markerName)
    : fMarkerName(markerName) {
    // An inherited member cannot stand in the initializer list, so it is assigned here.
    fAnimName = animName;
}

bool voAvOneShotLinkTask::Start(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                                float elapsed) {
    const bool started = voAvOneShotTask::Start(avatar, brain, time, elapsed);
    fStartTime = time;
    // Without an instance, a marker name or a voATCAnim, fMarkerTime keeps its value of -1.
    if (fAnimInstance && !fMarkerName.empty()) {
        if (auto* anim = voATCAnim::ConvertNoRef(fAnimInstance->GetAnimation()))
            fMarkerTime = anim->GetMarker(fMarkerName);
    }
    return started;
}

bool voAvOneShotLinkTask::Process(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                                  float elapsed) {
    const bool more = voAvOneShotTask::Process(avatar, brain, time, elapsed);
    if (fIgnore || fFromOtherClient || fLinkFired || !avatar)
        return more;
    // Started at 100 with a marker at 2.5, it links on the first pass after 102.5; with -1 the
    // limit is 99, already past.
    if (avatar->IIsLocalPlayer() && time > fStartTime + fMarkerTime) {
        avatar->ILinkToPersonalAge();
        avatar->EnablePhysics(false, voArmatureModBase::kDisableReasonLinking);
        fLinkFired = true;
    }
    return more;
}

void voAvOneShotLinkTask::Read(crStream* stream, crResMgr*) {
    crCheckedReader in(stream);
    ST::string anim, marker;
    if (!in.SafeString(&anim, ST::check_validity) || !in.SafeString(&marker, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "link task record cut short or not valid");
        return;
    }
    // Assigned only after both strings were read, so a refused record changes neither name.
    fAnimName = anim;
    fMarkerName = marker;
}

void voAvOneShotLinkTask::Write(crStream* stream, crResMgr*) {
    stream->WriteSafeString(fAnimName);
    stream->WriteSafeString(fMarkerName);
}
