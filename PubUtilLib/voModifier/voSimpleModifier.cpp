/*
 * Ties a time converter to per-frame evaluation messages, so that the modifier is evaluated while
 * its animation runs on a target. The converter may be running before a target exists, after a
 * read for example; IBegin then does nothing and AddTarget calls it again. Commands reach the
 * converter first, and a change in its stopped state decides between IBegin and IEnd.
 */
#include "voModifier/voSimpleModifier.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAnimCmdMsg.h"
#include "vogDispatch.h"

voSimpleModifier::voSimpleModifier() {
    fTimeConvert.SetOwner(this);
}

voSimpleModifier::~voSimpleModifier() = default;

void voSimpleModifier::AddTarget(voSceneObject* so) {
    fTarget = so;
    if (!fTimeConvert.IsStopped())
        IBegin();
}

void voSimpleModifier::RemoveTarget(voSceneObject* so) {
    (void)so;
    // Evaluation stays registered: an evaluation without a target does
    // nothing, and the next target picks up where this one left.
    fTarget = nullptr;
}

void voSimpleModifier::IBegin() {
    if (!fTarget)
        return;
    fTimeConvert.Start(-1.0);
    vogDispatch::RegisterForExactType(voEvalMsg::Index(), GetKey(), true);
}

void voSimpleModifier::IEnd() {
    fTimeConvert.Stop();
    if (fTarget)
        vogDispatch::RegisterForExactType(voEvalMsg::Index(), GetKey(), false);
}

bool voSimpleModifier::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)delSecs;
    (void)dirty;
    if (!fTarget)
        return true;
    fLastTime = secs;
    const float t = fTimeConvert.WorldToAnimTime(secs);
    // The exact comparison spares the subclass repeated work: if two frames in a row convert to
    // 0.5, IApplyDynamic runs once.
    if (t != fCurrentTime) {
        fCurrentTime = t;
        IApplyDynamic();
    }
    return true;
}

bool voSimpleModifier::IHandleCmd(voAnimCmdMsg* msg) {
    // Taken before HandleCmd because only a change counts: a command that leaves a running
    // converter running does not call IBegin again.
    const bool wasStopped = fTimeConvert.IsStopped();
    fTimeConvert.HandleCmd(msg);
    const bool stopped = fTimeConvert.IsStopped();
    if (stopped != wasStopped) {
        if (stopped)
            IEnd();
        else
            IBegin();
    }
    return true;
}

bool voSimpleModifier::MsgReceive(voMessage* msg) {
    if (voRefMsg* ref = voRefMsg::ConvertNoRef(msg)) {
        // Any one of the three bits adds the target; a context with none of them removes it.
        if (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
            AddTarget(voSceneObject::ConvertNoRef(ref->GetRef()));
        else
            RemoveTarget(voSceneObject::ConvertNoRef(ref->GetRef()));
        return true;
    }
    if (voAnimCmdMsg* cmd = voAnimCmdMsg::ConvertNoRef(msg))
        return IHandleCmd(cmd);
    return voModifier::MsgReceive(msg);
}

void voSimpleModifier::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);
    fTimeConvert.Read(stream, mgr);
    // A converter read as running needs evaluation messages, and IBegin registers for them here
    // only if the target is already set.
    if (!fTimeConvert.IsStopped())
        IBegin();
}

void voSimpleModifier::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    fTimeConvert.Write(stream, mgr);
}
