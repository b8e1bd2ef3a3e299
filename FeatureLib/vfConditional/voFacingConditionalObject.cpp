#include "vfConditional/voFacingConditionalObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnModifier/voLogicModBase.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// The local minus-Y axis in world space, of unit length: a scaled object
// faces no better than an unscaled one, and the dot products stay cosines.
crVector3 ViewOf(const crMatrix44& m) {
    crVector3 view = -m.GetAxis(crMatrix44::kUp);
    view.Normalize();
    return view;
}

// D·V for the avatar at p facing the target at t; with flat, the direction
// to the target keeps the view's own height so that height does not count.
float Facing(const crMatrix44& t, const crMatrix44& p, bool directional, bool flat) {
    const crVector3 view = ViewOf(p);
    if (directional)
        return ViewOf(t).InnerProduct(view);
    crVector3 to(t.fMap[0][3] - p.fMap[0][3], t.fMap[1][3] - p.fMap[1][3],
                 flat ? view.fZ : t.fMap[2][3] - p.fMap[2][3]);
    to.Normalize();
    return to.InnerProduct(view);
}

} // namespace

bool voFacingConditionalObject::Verify(voMessage* msg) {
    voSceneObject* target = fLogicMod ? fLogicMod->GetTarget() : nullptr;
    const voCoordinateInterface* ci = target ? target->GetCoordinateInterface() : nullptr;

    if (voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg)) {
        voSceneObject* avatar = voSceneObject::FromLoadedKey(act->fHitterObj);
        if (!avatar || !ci)
            return false;
        const float value =
            Facing(ci->GetLocalToWorld(), avatar->GetLocalToWorld(), fDirectional, false);
        if (!(value >= fTolerance)) // a NaN faces nothing
            return false;
        if (voNotifyMsg* notify = fLogicMod->GetNotify())
            notify->AddFacingEvent(act->fHitterObj, target->GetKey(), value, true);
        return true;
    }

    if (voFakeOutMsg::ConvertNoRef(msg)) {
        const voKey player = voNetClientApp::LocalPlayerKey();
        voSceneObject* avatar = voSceneObject::FromLoadedKey(player);
        if (!player || !ci || !avatar)
            return false;
        const float value =
            Facing(ci->GetLocalToWorld(), avatar->GetLocalToWorld(), fDirectional, true);
        if (value >= fTolerance)
            return true;
        if (fToggle)
            return false;
        if (voNotifyMsg* notify = fLogicMod->GetNotify())
            notify->AddFacingEvent(player, target->GetKey(), value, false);
        fLogicMod->RequestUnTrigger();
        return false;
    }
    return false;
}

void voFacingConditionalObject::Read(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Read(stream, mgr);
    crCheckedReader in(stream);
    float tolerance = 0.f;
    uint8_t directional = 0;
    if (!in.Float(&tolerance) || !in.Byte(&directional)) {
        voStatusLog::RefuseRecord(ClassName(), "facing settings cut short");
        return;
    }
    fTolerance = tolerance;
    fDirectional = directional != 0;
}

void voFacingConditionalObject::Write(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Write(stream, mgr);
    stream->WriteLEFloat(fTolerance);
    stream->WriteByte(fDirectional ? 1 : 0);
}
