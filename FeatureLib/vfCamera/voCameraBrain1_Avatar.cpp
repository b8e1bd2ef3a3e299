/*
 * Places a following camera in each Update: the subject's transform gives a position goal and a
 * point to look at, an obstruction may pull the position in, and the base brain then moves the
 * camera toward both goals. MsgReceive gathers state that a later pass uses: the line-of-sight
 * answer sets bObscured and the hit, and fall notes set flags and a timer read by Update. The
 * first-person brain takes its position from another node and shares IFinishGoals for the rest.
 */
#include "vfCamera/voCameraBrain1_Avatar.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

constexpr uint32_t kBehaviorTypeFall = 0x2000;
// Within this distance (squared) of the point looked at, the avatar fades.
constexpr float kFadeDistSq = 16.f;
// How high the camera rises above a falling avatar.
constexpr float kFallRise = 20.f;

float DistSq(const crPoint3& a, const crPoint3& b) {
    return (a - b).MagnitudeSquared();
}

} // namespace

voCameraBrain1_Avatar::~voCameraBrain1_Avatar() {
    // A camera that goes while the avatar is faded must not leave it unseen.
    const voKey local = voNetClientApp::LocalPlayerKey();
    if (fFaded && voNetClientApp::GetInstance() && local) {
        // Does not go through ISendFadeMsg, so it goes out whatever IMovesSmoothly() would answer,
        // and it names the local player rather than the subject.
        auto* msg = new voCameraTargetFadeMsg;
        msg->SetFadeOut(false);
        msg->SetSubjectKey(local);
        msg->SetBCastFlag(voMessage::kBCastByExactType);
        msg->SetBCastFlag(voMessage::kNetPropagate, false);
        msg->AddReceiver(local);
        msg->Send();
    }
}

void voCameraBrain1_Avatar::IWatchLocalAvatar() {
    const voKey local = voNetClientApp::LocalPlayerKey();
    if (!local || !GetKey() || GetSubjectKey() != local)
        return;
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = mgr ? mgr->GetLocalAvatar() : nullptr;
    if (!avatar)
        return;
    std::vector<voKey>& keys = avatar->GetNotifyKeys();
    // Read and MsgReceive both come here, so the key is searched for first and repeated calls add
    // this brain only once.
    if (std::find(keys.begin(), keys.end(), GetKey()) == keys.end())
        keys.push_back(GetKey());
}

void voCameraBrain1_Avatar::ISendFadeMsg(bool fade) {
    if (!IMovesSmoothly())
        return;
    auto* msg = new voCameraTargetFadeMsg;
    msg->SetFadeOut(fade);
    msg->SetSubjectKey(GetSubjectKey());
    msg->SetBCastFlag(voMessage::kLocalPropagate);
    msg->SetBCastFlag(voMessage::kBCastByExactType);
    msg->SetBCastFlag(voMessage::kNetPropagate, false);
    msg->AddReceiver(GetSubjectKey());
    msg->Send();
}

void voCameraBrain1_Avatar::Update(bool forced) {
    if (!GetSubject())
        return;
    // MsgReceive starts a wait of 0.25 s. With a fall noted at 12.00 s the timer is 12.25, and the
    // first Update at or after that turns kBeginFalling into kFalling; a landing noted at 12.10
    // clears kBeginFalling, so a short hop does not lift the camera.
    if (HasFlag(kBeginFalling) && fFallTimer <= crTimer::GetSysSeconds()) {
        fFallTimer = 0.0;
        SetFlag(kFalling);
        ClearFlag(kBeginFalling);
        if (voVirtualCam1* vcam = voVirtualCam1::Instance()) {
            vcam->SetFlag(voVirtualCam1::kFalling);
            vcam->StartUnPan();
        }
        fOffsetPct = 1.f;
    }
    // A forced update hands 10 seconds to input, movement and aim, while the field of view below
    // keeps to the real frame time.
    const double dt = forced ? 10.0 : static_cast<double>(crTimer::GetDelSysSeconds());
    if (!HasFlag(kIsTransitionCamera)) {
        CalculatePosition();
        AdjustForInput(dt);
    }
    IMoveTowardGoal(dt);
    IPointTowardGoal(dt);
    if (HasFlag(kAnimateFOV))
        IAnimateFOV(static_cast<double>(crTimer::GetDelSysSeconds()));
}

void voCameraBrain1_Avatar::CalculatePosition() {
    voSceneObject* subject = GetSubject();
    if (!subject || !subject->GetCoordinateInterface())
        return;
    const crMatrix44 l2w = subject->GetLocalToWorld();
    const crPoint3 p(l2w.GetTranslate());
    const crVector3 x = l2w.GetAxis(0);
    const crVector3 y = l2w.GetAxis(1);
    // A world-space offset is tested first, so a fall does not raise such a camera. In the last
    // case height stays world up while the rest follows the subject: at (100, 50, 0) with x axis
    // (0, -1, 0) and y axis (1, 0, 0), an offset of (2, -10, 5) gives the goal (90, 48, 5).
    if (HasFlag(kWorldspacePos))
        fGoal = p + fOffset;
    else if (HasFlag(kFalling))
        fGoal = p + y * 0.5f + crVector3(0.f, 0.f, kFallRise);
    else
        fGoal = p + x * fOffset.fX + y * fOffset.fY + crVector3(0.f, 0.f, fOffset.fZ);
    IFinishGoals(p, x, y);
}

void voCameraBrain1_Avatar::IFinishGoals(const crPoint3& p, const crVector3& x,
                                         const crVector3& y) {
    const crVector3 o = GetPOAOffset();
    if (HasFlag(kWorldspacePOA))
        fPOAGoal = p + o;
    else
        fPOAGoal = p + x * o.fX + y * o.fY + crVector3(0.f, 0.f, o.fZ);

    const crPoint3 from = fCamera ? fCamera->GetFrom() : fGoal;
    // Squares are compared, so the flag is set when the camera is more than twice the offset's
    // length from its goal: a length of 10 gives 4 * 100 = 400, which means beyond 20 units.
    SetFlag(kPanicVelocity, DistSq(from, fGoal) > 4.f * fOffset.MagnitudeSquared());

    // Must come before the goal is pulled in below. Asked with the pulled-in goal, the test would
    // end in front of the blocker, find nothing and let the camera swing back behind it.
    const voVirtualCam1* vcam = voVirtualCam1::Instance();
    if (fCamera && fCamera->GetKey() && HasFlag(kMaintainLOS) && vcam &&
        vcam->GetTopCamera() == fCamera) {
        auto* req =
            new voLOSRequestMsg(fCamera->GetKey(), fPOAGoal, fGoal, voSimDefs::kLOSDBCameraBlockers,
                                voLOSRequestMsg::kTestClosest, voLOSRequestMsg::kReportHitOrMiss);
        req->SetRequestName(
            ST::format("Camera Brain [{}]: Find Blockers", GetKey() ? GetKey()->GetName() : ""));
        req->Send();
    }

    if (bObscured) {
        // Half a unit off the surface along its normal, so the camera does not sit in the blocker.
        // The hit is the last one reported and stays in force until another answer comes.
        fGoal = fHitPoint + fHitNormal * 0.5f;
        const float d = DistSq(fGoal, fPOAGoal);
        const float c = DistSq(from, fPOAGoal);
        if (d <= kFadeDistSq && c <= kFadeDistSq) {
            if (!fFaded) {
                ISendFadeMsg(true);
                fFaded = true;
            } else if (d == kFadeDistSq) {
                ISendFadeMsg(false);
                fFaded = false;
            }
            return;
        }
        // The goal is close but the camera is still on its way, so the fade stays as it is. With
        // the goal 3 units from the aim point and the camera 6, the squares are 9 and 36, and
        // nothing changes until the camera too is within 4 units.
        if (d < kFadeDistSq)
            return;
    }
    if (fFaded) {
        ISendFadeMsg(false);
        fFaded = false;
    }
}

void voCameraBrain1_Avatar::Push(bool recenter) {
    // An answer from the last time in control belongs to another place; kept, it would pull the
    // first goal to an old hit point.
    bObscured = false;
    voCameraBrain1::Push(recenter);
}

void voCameraBrain1_Avatar::Pop() {
    bObscured = false;
    if (fFaded)
        ISendFadeMsg(false);
    SetMoveFlag(S_SET_FREELOOK, false);
}

bool voCameraBrain1_Avatar::MsgReceive(voMessage* msg) {
    if (voLOSHitMsg* hit = voLOSHitMsg::ConvertNoRef(msg)) {
        // The request asks for misses as well as hits, so a clear line resets bObscured.
        bObscured = !hit->fNoHit;
        fHitPoint = hit->fHitPoint;
        fHitNormal = hit->fNormal;
        return true;
    }
    if (voControlEventMsg* ctrl = voControlEventMsg::ConvertNoRef(msg);
        ctrl && ctrl->GetControlCode() == B_CAMERA_ADJUST_OFFSET) {
        // A positive value shrinks the factor: 120 gives 120 / 24 * 0.01 = 0.05, so 1.0 becomes
        // 0.95. During a fall the event is swallowed, which leaves the 1.0 that Update set when
        // the fall began.
        if (!HasFlag(kFalling))
            fOffsetPct = std::clamp(fOffsetPct - (ctrl->GetPct() / 24.f) * 0.01f, 0.1f, 1.f);
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg); ref && ref->GetType() == kRefSubject) {
        if (voRefMsg::IsLoadContext(ref->GetContext())) {
            SetSubject(voSceneObject::ConvertNoRef(ref->GetRef()));
            // Comes after SetSubject because it compares the subject's key with the local
            // player's.
            IWatchLocalAvatar();
        } else {
            SetSubject(nullptr);
        }
        return true;
    }
    if (voAvatarBehaviorNotifyMsg* note = voAvatarBehaviorNotifyMsg::ConvertNoRef(msg)) {
        if (note->fType != kBehaviorTypeFall)
            return true;
        if (HasFlag(kVerticalWhenFalling)) {
            if (note->state) {
                SetFlag(kBeginFalling);
                fFallTimer = crTimer::GetSysSeconds() + 0.25;
            } else if (HasFlag(kFalling)) {
                if (voVirtualCam1* vcam = voVirtualCam1::Instance())
                    vcam->ClearFlag(voVirtualCam1::kFalling);
                ClearFlag(kFalling);
            } else {
                ClearFlag(kBeginFalling);
                fFallTimer = 0.0;
            }
        } else {
            SetFlag(kRunning, note->state && HasFlag(kSpeedUpWhenRunning));
        }
        return true;
    }
    return voCameraBrain1::MsgReceive(msg);
}

void voCameraBrain1_Avatar::Read(crStream* stream, crResMgr* mgr) {
    voCameraBrain1::Read(stream, mgr);
    crCheckedReader in(stream);
    crVector3 offset;
    // Read into a local first, so a short record leaves fOffset as it was; the steps after the
    // check are then skipped too.
    if (!in.Float(&offset.fX) || !in.Float(&offset.fY) || !in.Float(&offset.fZ)) {
        voStatusLog::RefuseRecord(ClassName(), "avatar offset is cut short");
        return;
    }
    fOffset = offset;
    // The point looked at near an avatar never glides.
    SetFlag(kCutPOA);
    if (HasFlag(kFollowLocalAvatar))
        IWatchLocalAvatar();
}

void voCameraBrain1_Avatar::Write(crStream* stream, crResMgr* mgr) {
    voCameraBrain1::Write(stream, mgr);
    fOffset.Write(stream);
}

// ---------------------------------------------------------------------------
// First person

voSceneObject* voCameraBrain1_FirstPerson::GetPosNode() const {
    return voSceneObject::FromLoadedKey(fPosNode);
}

void voCameraBrain1_FirstPerson::CalculatePosition() {
    voSceneObject* subject = GetSubject();
    if (!subject || !subject->GetCoordinateInterface())
        return;
    const crMatrix44 l2w = subject->GetLocalToWorld();
    crPoint3 p(l2w.GetTranslate());
    // Only the position comes from the eye node. The axes remain the subject's, so a node that
    // nods or turns by itself does not swing the view.
    if (voSceneObject* eyes = GetPosNode())
        p = crPoint3(eyes->GetLocalToWorld().GetTranslate());
    const crVector3 x = l2w.GetAxis(0);
    const crVector3 y = l2w.GetAxis(1);
    if (HasFlag(kWorldspacePos))
        fGoal = p + fOffset;
    else
        fGoal = p + x * fOffset.fX + y * fOffset.fY + crVector3(0.f, 0.f, fOffset.fZ);
    IFinishGoals(p, x, y);
}

void voCameraBrain1_FirstPerson::Push(bool recenter) {
    if (!GetSubject())
        return;
    // Hides the avatar's body while the camera sits inside it.
    auto* hide = new voEnableMsg(voEnableMsg::kDisable, voEnableMsg::kDrawable);
    hide->SetBCastFlag(voMessage::kPropagateToModifiers);
    if (fCamera)
        hide->SetSender(fCamera->GetKey());
    hide->AddReceiver(GetSubjectKey());
    hide->Send();
    voCameraBrain1::Push(recenter);
    ISendFadeMsg(true);
}

void voCameraBrain1_FirstPerson::Pop() {
    SetMoveFlag(S_SET_FREELOOK, false);
    if (GetSubject())
        ISendFadeMsg(false);
}

bool voCameraBrain1_FirstPerson::MsgReceive(voMessage* msg) {
    voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    if (!ref || ref->GetType() != kRefSubject)
        return voCameraBrain1_Avatar::MsgReceive(msg);
    // Dropped before anything else, so that no early return below leaves a former avatar's eyes in
    // use.
    fPosNode = voKey();
    if (!voRefMsg::IsLoadContext(ref->GetContext())) {
        SetSubject(nullptr);
        return true;
    }
    voSceneObject* subject = voSceneObject::ConvertNoRef(ref->GetRef());
    SetSubject(subject);
    crResMgr* mgr = crgResMgr::ResMgr();
    const voKey fixed = mgr ? mgr->FindKey(voUoid(kDefaultCameraMod1_KEY)) : voKey();
    // Only the camera with this fixed key looks for the eye node; any other keeps its offsets and
    // is placed from the subject's origin.
    if (!subject || !fCamera || !fixed || fCamera->GetKey() != fixed)
        return true;
    const voCoordinateInterface* ci = subject->GetCoordinateInterface();
    if (!ci)
        return true;
    for (size_t i = 0; i < ci->GetNumChildren(); ++i) {
        voSceneObject* child = ci->GetChildObject(i);
        // Only direct children are searched, letter case is ignored and the first match wins. The
        // goal is then the node itself and the aim lies 10 units along the negative y axis: eyes
        // at (5, 5, 6) with y axis (0, 1, 0) look at (5, -5, 6).
        if (child && child->GetKey() &&
            child->GetKey()->GetName().compare_i("FPCameraOrigin") == 0) {
            fPosNode = child->GetKey();
            fOffset = crVector3(0.f, 0.f, 0.f);
            fPOAOffset = crVector3(0.f, -10.f, 0.f);
            break;
        }
    }
    return true;
}
