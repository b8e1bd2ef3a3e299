/*
 * Splits the work between messages that say where to look and the render message that does the
 * turning. Listener and armature updates only store fFacePoint; a render message refreshes it
 * itself for the camera or a face object, then passes it to IFacePoint. Reference messages keep
 * fFaceObj and fFaceObjKey in step, and Write falls back on the key while the pointer is null.
 * Every turn starts from the original matrices, not from the current transform.
 */
#include "vfAnimation/voViewFaceModifier.h"

#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voListenerMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline.h"
#include "vogDispatch.h"

namespace {

crVector3 Vec(const crPoint3& p) {
    return crVector3(p.fX, p.fY, p.fZ);
}

// m applied to v as a direction (no translation).
crVector3 Rotate(const crMatrix44& m, const crVector3& v) {
    return crVector3(m.fMap[0][0] * v.fX + m.fMap[0][1] * v.fY + m.fMap[0][2] * v.fZ,
                     m.fMap[1][0] * v.fX + m.fMap[1][1] * v.fY + m.fMap[1][2] * v.fZ,
                     m.fMap[2][0] * v.fX + m.fMap[2][1] * v.fY + m.fMap[2][2] * v.fZ);
}

crVector3 NormAppr(crVector3 v) {
    crFastMath::NormalizeAppr(v);
    return v;
}

// Compares exactly, without a tolerance, so the slightest change of an element counts as a new
// transform.
bool SameMatrix(const crMatrix44& a, const crMatrix44& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.fMap[i][j] != b.fMap[i][j])
                return false;
    return true;
}

} // namespace

voViewFaceModifier::voViewFaceModifier() {
    // The render branch tests kFaceCam before kFaceObj, so this default has to be cleared for a
    // face object to be used.
    SetFlag(kFaceCam);
}

void voViewFaceModifier::SetTarget(voSceneObject* so) {
    voSingleModifier::SetTarget(so);
    // The flags are read at this moment, so kFaceList and kFacePlay must be set before the target
    // is; setting them later registers nothing.
    vogDispatch::RegisterForExactType(voRenderMsg::Index(), GetKey(), true);
    if (HasFlag(kFaceList))
        vogDispatch::RegisterForExactType(voListenerMsg::Index(), GetKey(), true);
    if (HasFlag(kFacePlay))
        vogDispatch::RegisterForExactType(voArmatureUpdateMsg::Index(), GetKey(), true);
}

bool voViewFaceModifier::IFacePoint(voPipeline* pipe, const crPoint3& at) {
    // With kMaxBounds a missing pipeline counts as not visible, and the target keeps its
    // transform.
    if (HasFlag(kMaxBounds) && (!pipe || !pipe->TestVisibleWorld(fMaxBounds)))
        return false;
    if (!fTarget)
        return false;
    voCoordinateInterface* ci = fTarget->GetVolatileCoordinateInterface();
    if (!ci)
        return false;

    // Applied right to left, this takes a world point into the parent's space and then into the
    // target's initial local space. Using the current local transform instead would feed the last
    // turn back into the next.
    crMatrix44 w = fOrigParentToLocal;
    if (voCoordinateInterface* parent = ci->GetParent())
        w = fOrigParentToLocal * parent->GetWorldToLocal();
    const crVector3 v = Vec(w * at);
    // The squared distance from the target's own origin. The negated test turns away zero, which
    // has no direction and no inverse root, and also NaN.
    const float q = v.InnerProduct(v);
    if (!(q > 0.f))
        return false;

    // Z points away from the face point, so the target's -Z side is turned to it: a point at (0,
    // -5, 0) gives z = (0, 1, 0), up to the approximation.
    crVector3 z = -v * crFastMath::InvSqrtAppr(q);
    crVector3 x, y;
    const crVector3 up(0.f, 0.f, 1.f), yAxis(0.f, 1.f, 0.f);
    // The first flag set wins. X comes from the cross product of a reference axis with z, and y =
    // z % x completes the frame; for z = (0, 1, 0) this branch gives x = (-1, 0, 0) and y = (0, 0,
    // 1).
    if (HasFlag(kPivotFace)) {
        x = NormAppr(up % z);
        y = z % x;
    } else if (HasFlag(kPivotFavorY)) {
        x = NormAppr(yAxis % z);
        y = z % x;
    } else if (HasFlag(kPivotY)) {
        // Turns about Y alone: y stays fixed and z is rebuilt at right angles to it. A point at
        // (3, 4, 0) gives x = (0, 0, 1) and z = (-1, 0, 0), so its height of 4 has no effect.
        x = NormAppr(yAxis % z);
        y = yAxis;
        z = x % yAxis;
    } else if (HasFlag(kPivotTumble)) {
        // The reference axis is the Y of the previous turn, so the result depends on earlier calls
        // and fLastDirY must be stored after each one.
        x = NormAppr(fLastDirY % z);
        y = z % x;
        fLastDirY = y;
    } else {
        // No rule to turn by: the target keeps its transform rather than
        // taking a rotation without X and Y axes.
        return false;
    }

    // The axes become the columns of r. The inverse of a pure rotation is its transpose, so the
    // same values fill the rows of rInv.
    crMatrix44 r, rInv;
    for (int i = 0; i < 3; ++i) {
        r.fMap[i][0] = x[i];
        r.fMap[i][1] = y[i];
        r.fMap[i][2] = z[i];
        rInv.fMap[0][i] = x[i];
        rInv.fMap[1][i] = y[i];
        rInv.fMap[2][i] = z[i];
    }
    // Scaling row i of r and dividing column i of rInv keeps the two inverse to each other: a
    // scale of (2, 1, 1) doubles row 0 and halves column 0. Each component must be non-zero.
    if (HasFlag(kScale)) {
        for (int i = 0; i < 3; ++i) {
            const float s = fScale[i];
            for (int j = 0; j < 3; ++j) {
                r.fMap[i][j] *= s;
                rInv.fMap[j][i] /= s;
            }
        }
    }
    // The elements were written directly, so both matrices are marked as no longer identity before
    // they are multiplied.
    r.NotIdentity();
    rInv.NotIdentity();

    const crMatrix44 l = fOrigLocalToParent * r;
    // The inverse of a product is the product of the inverses in reverse order, hence rInv first.
    const crMatrix44 p = rInv * fOrigParentToLocal;
    crMatrix44 current = ci->GetLocalToParent();
    crMatrix44 lCopy = l;
    if ((lCopy.IsIdentity() && current.IsIdentity()) || SameMatrix(l, current))
        return true;
    ci->SetLocalToParent(l, p);
    ci->FlushTransform(false);
    return true;
}

bool voViewFaceModifier::MsgReceive(voMessage* msg) {
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        voPipeline* pipe = render->Pipeline();
        if (HasFlag(kFaceCam)) {
            // Without a pipeline the last face point stays in use.
            if (pipe) {
                fFacePoint = pipe->GetViewPositionWorld();
                if (HasFlag(kOffset)) {
                    if (HasFlag(kOffsetLocal))
                        fFacePoint += pipe->GetViewAcrossWorld() * fOffset.fX +
                                      pipe->GetViewUpWorld() * fOffset.fY +
                                      pipe->GetViewDirWorld() * fOffset.fZ;
                    else
                        fFacePoint += fOffset;
                }
            }
        } else if (HasFlag(kFaceObj)) {
            if (!fFaceObj)
                return true;
            const crMatrix44 m = fFaceObj->GetLocalToWorld();
            fFacePoint = crPoint3(m.GetTranslate());
            if (HasFlag(kOffset))
                fFacePoint += HasFlag(kOffsetLocal) ? Rotate(m, fOffset) : fOffset;
        }
        // With neither kFaceCam nor kFaceObj set, this is the point that a listener or armature
        // message stored last.
        IFacePoint(pipe, fFacePoint);
        return true;
    }
    if (voArmatureUpdateMsg* arm = voArmatureUpdateMsg::ConvertNoRef(msg)) {
        if (arm->IsLocal()) {
            voArmatureMod* avatar =
                voArmatureMod::SenderArmature(arm->GetArmature(), arm->GetSender());
            voSceneObject* head = avatar ? avatar->FindBone(voArmatureMod::kHead) : nullptr;
            if (head) {
                const crMatrix44 m = head->GetLocalToWorld();
                fFacePoint = crPoint3(m.GetTranslate());
                if (HasFlag(kOffset))
                    fFacePoint += HasFlag(kOffsetLocal) ? Rotate(m, fOffset) : fOffset;
            }
            return true;
        }
    }
    if (voListenerMsg* listener = voListenerMsg::ConvertNoRef(msg)) {
        fFacePoint = listener->GetPosition();
        if (HasFlag(kOffset)) {
            if (HasFlag(kOffsetLocal)) {
                const crVector3& dir = listener->GetDirection();
                const crVector3& up = listener->GetUp();
                // The offset's axes differ from the camera case: here Y runs along the direction
                // and Z along up, while there Y is up and Z is the view direction.
                fFacePoint += (dir % up) * fOffset.fX + dir * fOffset.fY + up * fOffset.fZ;
            } else {
                fFacePoint += fOffset;
            }
        }
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() == kRefFaceObj) {
            if (ref->GetContext() &
                (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
                // The pointer holds no reference, so these messages must keep it current; an
                // object of another type converts to null and empties the key as well.
                fFaceObj = voSceneObject::ConvertNoRef(ref->GetRef());
                fFaceObjKey = fFaceObj ? fFaceObj->GetKey() : voKey();
            } else {
                fFaceObj = nullptr;
                // Taken away on purpose the record names none; only
                // unloaded, it still does.
                if (ref->GetContext() & voRefMsg::kOnRemove)
                    fFaceObjKey = voKey();
            }
            return true;
        }
    }
    return voSingleModifier::MsgReceive(msg);
}

void voViewFaceModifier::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    fScale.Read(stream);
    fOrigLocalToParent.Read(stream);
    fOrigParentToLocal.Read(stream);
    // Cleared before the key is requested, so that a pointer delivered during the request is not
    // wiped. Until one arrives, render messages with kFaceObj as the source turn nothing.
    fFaceObj = nullptr;
    fFaceObjKey = voKey();
    if (HasFlag(kFaceObj))
        fFaceObjKey = mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefFaceObj),
            voRefFlags::kPassiveRef);
    fOffset.Read(stream);
    if (HasFlag(kMaxBounds))
        fMaxBounds.Read(stream);
}

void voViewFaceModifier::Write(crStream* stream, crResMgr* mgr) {
    // Order and conditions must mirror Read. The flags decide which optional parts are present, so
    // a mismatch would shift all the fields after it.
    voSingleModifier::Write(stream, mgr);
    fScale.Write(stream);
    fOrigLocalToParent.Write(stream);
    fOrigParentToLocal.Write(stream);
    // An object to face that has not loaded yet is written as the key read.
    if (HasFlag(kFaceObj))
        mgr->WriteKey(stream, fFaceObj ? fFaceObj->GetKey() : fFaceObjKey);
    fOffset.Write(stream);
    if (HasFlag(kMaxBounds))
        fMaxBounds.Write(stream);
}
