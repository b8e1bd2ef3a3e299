/*
 * Each frame IEval picks a point on an animation path from a search position, may shift it
 * sideways, and moves the targets there, with an optional speed limit. The search position comes
 * from listener or render messages in those two modes and otherwise from fRefObj, so the
 * registered message class must follow the mode. The path is placed before it is searched, and the
 * offset is measured from the point found. ICheckForPop leaves a flag that lets ISpeedClamp pass a
 * jump. voRailCameraMod only records where to go; its GetGoal advances along the path towards
 * that.
 */
#include "voModifier/voLineFollowMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voInterp/voAnimPath.h"
#include "voMessage/voListenerMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voModifier/voStereizer.h"
#include "voNetApp.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>

namespace {

// A search position that moves faster than this (squared distance over one
// frame's seconds) has jumped: it is followed at once.
constexpr float kPopThreshold = 900.f;

// Gives the message class that a mode depends on. Zero means that the mode needs none, and
// IRegisterForMode then does nothing.
uint16_t MessageClassOf(voLineFollowMod::FollowMode mode) {
    switch (mode) {
    case voLineFollowMod::kFollowListener:
        return voListenerMsg::Index();
    case voLineFollowMod::kFollowCamera:
        return voRenderMsg::Index();
    case voLineFollowMod::kFollowLocalAvatar:
        return voPlayerPageMsg::Index();
    default:
        return 0;
    }
}

crMatrix44 TranslationOnly(const crPoint3& p) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(p.fX, p.fY, p.fZ));
    m.NotIdentity();
    return m;
}

} // namespace

voLineFollowMod::voLineFollowMod() = default;

voLineFollowMod::~voLineFollowMod() {
    if (fPath)
        fPath->UnRef();
}

// Takes over the caller's reference: no reference is added here, and the one held is released on
// replacement or destruction. A null path is allowed and makes IEval idle.
void voLineFollowMod::SetPath(voAnimPath* path) {
    if (fPath == path)
        return;
    if (fPath)
        fPath->UnRef();
    fPath = path;
}

// Does nothing while the modifier has no key or there is no dispatcher, because registration is
// made by key.
void voLineFollowMod::IRegisterForMode(FollowMode mode, bool on) {
    const uint16_t cls = MessageClassOf(mode);
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (!cls || !dispatch || !GetKey())
        return;
    if (on)
        dispatch->RegisterForExactType(cls, GetKey());
    else
        dispatch->UnRegisterForExactType(cls, GetKey());
}

void voLineFollowMod::SetFollowMode(FollowMode mode) {
    // The old mode's class must be dropped before fFollowMode changes, since the class is looked
    // up from the mode.
    IRegisterForMode(fFollowMode, false);
    fFollowMode = mode;
    IRegisterForMode(fFollowMode, true);
}

// Feet and angle offsets share fOffset, so each setter clears the other's flag. Otherwise a
// distance could be taken for an angle.
void voLineFollowMod::SetOffsetFeet(float feet) {
    fOffset = feet;
    fFollowFlags = static_cast<uint16_t>((fFollowFlags & ~kOffsetAng) | kOffsetFeet);
}

void voLineFollowMod::SetOffsetAngle(float rads) {
    fOffset = rads;
    // The tangent is kept so that the frame only multiplies: at distance 10 from the path, 0.1
    // radians gives a shift of about 1.
    fTanOffset = std::tan(rads);
    fFollowFlags = static_cast<uint16_t>((fFollowFlags & ~kOffsetFeet) | kOffsetAng);
}

// The limit applies to angle offsets only, on both sides of zero. It must not be negative, as
// std::clamp needs its low bound at or below its high one.
void voLineFollowMod::SetOffsetClamp(float clamp) {
    fOffsetClamp = clamp;
    fFollowFlags |= kOffsetClamp;
}

void voLineFollowMod::SetSpeedClamp(float speed) {
    fSpeedClamp = speed;
    fFollowFlags |= kSpeedClamp;
}

void voLineFollowMod::SetForceToLine(bool on) {
    fFollowFlags =
        static_cast<uint16_t>(on ? (fFollowFlags | kForceToLine) : (fFollowFlags & ~kForceToLine));
}

void voLineFollowMod::AddStereizer(voStereizer* s) {
    // A stereizer can be reported more than once, by a create and a later replace for example; a
    // second entry would run it twice per target.
    if (s && std::find(fStereizers.begin(), fStereizers.end(), s) == fStereizers.end())
        fStereizers.push_back(s);
}

void voLineFollowMod::RemoveStereizer(voStereizer* s) {
    std::erase(fStereizers, s);
}

void voLineFollowMod::AddTarget(voSceneObject* so) {
    voMultiModifier::AddTarget(so);
    // IEval depends on evaluation messages, which are requested by key; Read makes the same
    // request once the record is in.
    if (so && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    }
}

// ---------------------------------------------------------------------------
// The frame

bool voLineFollowMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    if (!fPath)
        return false;
    // The path must sit in its parent's current place before GetExtremePoint searches it with a
    // world position.
    ISetPathTransform();
    if (!IGetSearchPos())
        return false;
    crMatrix44 xfm;
    xfm.Reset();
    xfm.NotIdentity();
    IGetTargetTransform(fSearchPos, xfm);
    if (HasFollowFlag(kOffset))
        IOffsetTargetTransform(xfm);
    for (size_t i = 0; i < GetNumTargets(); ++i)
        ISetTargetTransform(i, xfm);
    return true;
}

// Lets the path ride on a moving parent. Without a parent or its coordinate interface the path
// keeps the transform it has.
void voLineFollowMod::ISetPathTransform() {
    if (!fPathParent)
        return;
    if (const voCoordinateInterface* ci = fPathParent->GetCoordinateInterface())
        fPath->SetTransform(ci->GetLocalToWorld(), ci->GetWorldToLocal());
}

bool voLineFollowMod::IGetSearchPos() {
    const crPoint3 old = fSearchPos;
    // In these modes MsgReceive has already stored the position and checked it for a jump, so
    // there is nothing to fetch.
    if (fFollowMode == kFollowListener || fFollowMode == kFollowCamera)
        return true;
    if (!fRefObj)
        return false;
    // The object's origin is preferred; an object without a coordinate interface is followed by
    // the centre of its world bounds. With neither, the frame ends and the targets stay put.
    if (const voCoordinateInterface* ci = fRefObj->GetCoordinateInterface()) {
        fSearchPos = crPoint3(ci->GetLocalToWorld().GetTranslate());
    } else if (const voDrawInterface* di = fRefObj->GetDrawInterface()) {
        fSearchPos = di->GetWorldBounds().GetCenter();
    } else {
        return false;
    }
    ICheckForPop(old, fSearchPos);
    return true;
}

// Compares squared distance over seconds with the threshold. At a frame of 1/30 s a move of 5
// units gives 25 * 30 = 750, no jump, while 6 units gives 36 * 30 = 1080 and sets the flag. A
// frame without elapsed time clears it.
void voLineFollowMod::ICheckForPop(const crPoint3& oldPos, const crPoint3& newPos) {
    const float dt = crTimer::GetDelSysSeconds();
    if (dt > 0.f && (newPos - oldPos).MagnitudeSquared() / dt > kPopThreshold)
        fFollowFlags |= kSearchPosPop;
    else
        fFollowFlags = static_cast<uint16_t>(fFollowFlags & ~kSearchPosPop);
}

bool voLineFollowMod::IGetTargetTransform(const crPoint3& searchPos, crMatrix44& xfm) {
    const float t = fPath->GetExtremePoint(searchPos);
    // The full matrix takes the path's rotation as well; otherwise only a position is calculated
    // and the matrix is a plain translation.
    if (HasFollowFlag(kFullMatrix)) {
        fPath->SetCurTime(t);
        xfm = fPath->GetMatrix44();
    } else {
        fPath->SetCurTime(t, voAnimPath::kCalcPosOnly);
        xfm = TranslationOnly(fPath->GetPosition());
    }
    return true;
}

// Shifts the point on the path at right angles to the line from it to the search position, within
// the horizontal plane. With the search position at (3, 4, 0) from the point, side is about (-0.8,
// 0.6, 0), and an offset of 5 feet moves the point by (-4, 3, 0). A negative offset goes to the
// other side.
bool voLineFollowMod::IOffsetTargetTransform(crMatrix44& xfm) {
    const crPoint3 t(xfm.GetTranslate());
    const crVector3 d = fSearchPos - t;
    const float q = d.MagnitudeSquared();
    if (q <= 0.f)
        return false; // standing on the path: no sideways direction
    const float n = crFastMath::InvSqrtAppr(q);
    const crVector3 side(-d.fY * n, d.fX * n, 0.f);
    float h = 0.f;
    // The angle offset grows with distance: 5 units away with a tangent of 0.5 gives 2.5, which a
    // clamp of 1 cuts to 1.
    if (HasFollowFlag(kOffsetAng)) {
        h = std::sqrt(q) * fTanOffset;
        if (HasFollowFlag(kOffsetClamp))
            h = std::clamp(h, -fOffsetClamp, fOffsetClamp);
    } else if (HasFollowFlag(kOffsetFeet)) {
        h = fOffset;
    }
    const crPoint3 moved = t + side * h;
    // The shifted point becomes a new search position here, so the result lies on the path again,
    // only further along or back.
    if (HasFollowFlag(kForceToLine)) {
        IGetTargetTransform(moved, xfm);
    } else {
        xfm.fMap[0][3] = moved.fX;
        xfm.fMap[1][3] = moved.fY;
        xfm.fMap[2][3] = moved.fZ;
        xfm.NotIdentity();
    }
    return true;
}

// Limits how far a target moves in one frame by blending its current matrix with the wanted one.
// From x = 0 to x = 10 in 0.1 s is a speed of 100; with a limit of 20, e is 0.2 and the target
// goes to x = 2, which is 20 * 0.1.
crMatrix44 voLineFollowMod::ISpeedClamp(voCoordinateInterface* ci, const crMatrix44& xfm) {
    const float dt = crTimer::GetDelSysSeconds();
    // A jump is followed at once, and without elapsed time there is no speed to measure, so both
    // skip the limit.
    if (HasFollowFlag(kSearchPosPop) || !(dt > 0.f))
        return xfm;
    const crMatrix44& cur = ci->GetLocalToWorld();
    const float speed = (xfm.GetTranslate() - cur.GetTranslate()).Magnitude() / dt;
    if (!(speed > fSpeedClamp))
        return xfm;
    const float e = fSpeedClamp / speed;
    crMatrix44 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out.fMap[r][c] = cur.fMap[r][c] * (1.f - e) + xfm.fMap[r][c] * e;
    out.fMap[3][0] = out.fMap[3][1] = out.fMap[3][2] = 0.f;
    out.fMap[3][3] = 1.f;
    out.NotIdentity();
    return out;
}

void voLineFollowMod::ISetTargetTransform(size_t i, const crMatrix44& given) {
    voCoordinateInterface* ci = IGetTargetCoordinateInterface(i);
    if (!ci)
        return;
    // The limit is worked out per target, since each starts from its own current position.
    crMatrix44 xfm = HasFollowFlag(kSpeedClamp) ? ISpeedClamp(ci, given) : given;
    if (HasFollowFlag(kFullMatrix)) {
        crMatrix44 inv;
        xfm.GetInverse(&inv);
        ci->SetTransform(xfm, inv);
    } else {
        // The target keeps its rotation and only moves.
        const crVector3 oldPos = ci->GetLocalToWorld().GetTranslate();
        const crVector3 newPos = xfm.GetTranslate();
        crMatrix44 l2w = ci->GetLocalToWorld();
        l2w.fMap[0][3] = newPos.fX;
        l2w.fMap[1][3] = newPos.fY;
        l2w.fMap[2][3] = newPos.fZ;
        l2w.NotIdentity();
        crMatrix44 back;
        // The inverse is updated without a full inversion: moving the target by new - old in the
        // world means undoing that move before the old world-to-local applies. From x = 2 to x =
        // 5, back translates by -3.
        back.MakeTranslateMat(oldPos - newPos);
        const crMatrix44 w2l = ci->GetWorldToLocal() * back;
        ci->SetTransform(l2w, w2l);
    }
    const crPoint3 p(xfm.GetTranslate());
    // Stereizers start from the position the target really got, after the speed limit. SetInitPos
    // must precede Stereize and takes the position in the space of the stereizer target's parent,
    // or in world space without one.
    for (voStereizer* s : fStereizers) {
        voSceneObject* st = s->GetTarget();
        const voCoordinateInterface* sci = st ? st->GetCoordinateInterface() : nullptr;
        if (sci && sci->GetParent())
            s->SetInitPos(sci->GetParent()->GetWorldToLocal() * p);
        else
            s->SetInitPos(p);
        s->Stereize();
    }
}

// ---------------------------------------------------------------------------
// Messages

bool voLineFollowMod::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        crKeyedObject* obj = ref->GetRef();
        // The stored pointers are set and cleared by these messages, so a removal must reach the
        // matching case before the next frame uses the pointer.
        if (ref->GetContext() &
            (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
            switch (ref->GetType()) {
            case kRefParent:
                fPathParent = voSceneObject::ConvertNoRef(obj);
                break;
            case kRefObject:
                fRefObj = voSceneObject::ConvertNoRef(obj);
                break;
            case kRefStereizer:
                AddStereizer(voStereizer::ConvertNoRef(obj));
                break;
            default:
                break;
            }
            return true;
        }
        if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            switch (ref->GetType()) {
            case kRefParent:
                fPathParent = nullptr;
                break;
            case kRefObject:
                fRefObj = nullptr;
                break;
            case kRefStereizer:
                RemoveStereizer(voStereizer::ConvertNoRef(obj));
                break;
            default:
                break;
            }
            return true;
        }
    }
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        const crPoint3 old = fSearchPos;
        if (voPipeline* pipe = render->Pipeline())
            fSearchPos = pipe->GetViewPositionWorld();
        // The jump check belongs here because IGetSearchPos returns early in camera mode.
        ICheckForPop(old, fSearchPos);
        return true;
    }
    if (voListenerMsg* list = voListenerMsg::ConvertNoRef(msg)) {
        const crPoint3 old = fSearchPos;
        fSearchPos = list->GetPosition();
        ICheckForPop(old, fSearchPos);
        // The stereizers need the listener's orientation as well as its position, so they get both
        // straight from the message.
        for (voStereizer* s : fStereizers)
            s->SetListener(list->GetPosition(), list->GetDirection(), list->GetUp());
        return true;
    }
    if (voPlayerPageMsg* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        const voNetClientApp* app = voNetClientApp::GetInstance();
        // Only the local player's arrival changes the followed object; other players and unloads
        // are ignored.
        if (app && !page->fUnload && page->fPlayer && page->fPlayer == app->GetLocalPlayerKey())
            fRefObj = voSceneObject::ConvertNoRef(page->fPlayer->ObjectIsLoaded());
        return true;
    }
    return voMultiModifier::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// Record

void voLineFollowMod::Read(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Read(stream, mgr);
    voCreatable* cre = mgr->ReadCreatable(stream);
    voAnimPath* path = voAnimPath::ConvertNoRef(cre);
    // A creatable of another type is not kept, so its reference is released here; a path's
    // reference passes to SetPath.
    if (cre && !path)
        cre->UnRef();
    SetPath(path);

    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefParent),
                         voRefFlags::kPassiveRef);
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefObject),
                         voRefFlags::kPassiveRef);
    const uint32_t count = stream->ReadLE32();
    // Each key takes at least its presence byte.
    const crCheckedReader in(stream);
    // A refused count ends the read before the mode, flags and limits, which keep their earlier
    // values; the path and the two object requests stand.
    if (!in.Fits(count, 1)) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{} stereizers exceed the {} bytes left", count, in.Left()));
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        mgr->ReadKeyNotifyMe(stream,
                             new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefStereizer),
                             voRefFlags::kPassiveRef);

    const uint32_t word = stream->ReadLE32();
    // The low half of the word is the mode and the high half the flags: 0x00030002 gives mode 2
    // and flags 3. The old mode is unregistered before it is overwritten.
    IRegisterForMode(fFollowMode, false);
    fFollowMode = static_cast<FollowMode>(word & 0xFFFF);
    fFollowFlags = static_cast<uint16_t>(word >> 16);
    IRegisterForMode(fFollowMode, true);
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    }
    // The flags just read decide which floats follow, so they must be in place before these tests.
    // The tangent is not in the record and is derived again from the angle.
    if (HasFollowFlag(kOffset)) {
        fOffset = stream->ReadLEFloat();
        if (HasFollowFlag(kOffsetAng))
            fTanOffset = std::tan(fOffset);
    }
    if (HasFollowFlag(kOffsetClamp))
        fOffsetClamp = stream->ReadLEFloat();
    if (HasFollowFlag(kSpeedClamp))
        fSpeedClamp = stream->ReadLEFloat();
    // The local player may already be loaded, with its page message gone by, so it is taken now if
    // present; otherwise MsgReceive picks it up on arrival.
    if (fFollowMode == kFollowLocalAvatar) {
        if (const voNetClientApp* app = voNetClientApp::GetInstance()) {
            if (voSceneObject* player = voSceneObject::ConvertNoRef(app->GetLocalPlayer()))
                fRefObj = player;
        }
    }
}

void voLineFollowMod::Write(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Write(stream, mgr);
    mgr->WriteCreatable(stream, fPath);
    mgr->WriteKey(stream, fPathParent);
    mgr->WriteKey(stream, fRefObj);
    stream->WriteLE32(static_cast<uint32_t>(fStereizers.size()));
    for (voStereizer* s : fStereizers)
        mgr->WriteKey(stream, s);
    stream->WriteLE32(static_cast<uint32_t>(fFollowMode) |
                      (static_cast<uint32_t>(fFollowFlags) << 16));
    // These conditions and their order must match Read, as an absent float leaves no mark in the
    // record.
    if (HasFollowFlag(kOffset))
        stream->WriteLEFloat(fOffset);
    if (HasFollowFlag(kOffsetClamp))
        stream->WriteLEFloat(fOffsetClamp);
    if (HasFollowFlag(kSpeedClamp))
        stream->WriteLEFloat(fSpeedClamp);
}

// ---------------------------------------------------------------------------
// Rail camera

bool voRailCameraMod::IGetTargetTransform(const crPoint3& searchPos, crMatrix44& xfm) {
    // A path set to look for the farthest point is switched to the nearest, and fFarthest
    // remembers the wish for GetGoal. Later calls find the path's flag clear and leave fFarthest
    // set.
    if (fPath->GetFarthest()) {
        fFarthest = true;
        fPath->SetFarthest(false);
    }
    fTargetTime = fPath->GetExtremePoint(searchPos);
    fPath->SetCurTime(fTargetTime, voAnimPath::kCalcPosOnly);
    xfm = TranslationOnly(fPath->GetPosition());
    return true;
}

// Moves no target; the wanted matrix is only stored.
void voRailCameraMod::ISetTargetTransform(size_t i, const crMatrix44& xfm) {
    (void)i;
    fDesiredMatrix = xfm;
}

// Advances fCurrentTime towards fTargetTime by at most speed * secs, so secs is a duration and not
// a clock time. Without a path, or once the target is reached, the last goal is returned
// unchanged.
crPoint3 voRailCameraMod::GetGoal(double secs, float speed) {
    if (!fPath || fTargetTime == fCurrentTime)
        return fGoal;
    const float dir = fTargetTime > fCurrentTime ? 1.f : -1.f;
    const float gap = std::fabs(fTargetTime - fCurrentTime);
    const float step = static_cast<float>(static_cast<double>(speed) * secs);
    const float length = fPath->GetLength();
    // On a loop of length 10, going from 1 to 9 leaves a gap of 8, more than half, so a step of
    // 1.5 goes backwards to -0.5, which wraps to 9.5. The next call then closes the remaining 0.5.
    if (fPath->GetWrap()) {
        if (step >= gap)
            fCurrentTime = fTargetTime;
        else if (gap > 0.5f * length)
            fCurrentTime -= dir * step; // the shorter way round the loop
        else
            fCurrentTime += dir * step;
        if (fCurrentTime > length)
            fCurrentTime -= length;
        if (fCurrentTime < 0.f)
            fCurrentTime += length;
    } else if (step >= gap) {
        fCurrentTime = fTargetTime;
    } else {
        fCurrentTime += dir * step;
    }
    // For the farthest wish the time is mirrored along the path: at length 10, time 3 gives the
    // position at 7.
    fPath->SetCurTime(fFarthest ? length - fCurrentTime : fCurrentTime, voAnimPath::kCalcPosOnly);
    fGoal = fPath->GetPosition();
    // The path goes back to the target time, because it was moved only to sample the goal.
    fPath->SetCurTime(fTargetTime, voAnimPath::kCalcPosOnly);
    return fGoal;
}
