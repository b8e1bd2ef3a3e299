/*
 * Moves a target after a leader, and separately lets an object ignore parts of its parent's
 * motion. The follower keeps the leader's two matrices as shared state: camera and listener
 * messages only store them and set fLeaderSet, while a player or object leader is read during
 * evaluation. The move itself happens in IMoveTarget, which IEval calls once valid matrices are
 * there. The coordinate interface follows nothing; it computes its transform under the real parent
 * and under a reference parent and mixes the two part by part.
 */
#include "vfAnimation/voFollowMod.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voListenerMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voNetApp.h"
#include "voPipeline.h"
#include "vogDispatch.h"

// ---------------------------------------------------------------------------
// voFollowMod

void voFollowMod::Activate() {
    // Both Read and SetTarget come here, and the registration follows the leader type set at that
    // moment. A player or object leader needs no message of its own, since IEval fetches its
    // matrices.
    if (fLeaderType == kCamera)
        vogDispatch::RegisterForExactType(voRenderMsg::Index(), GetKey(), true);
    else if (fLeaderType == kListener)
        vogDispatch::RegisterForExactType(voListenerMsg::Index(), GetKey(), true);
    if (fTarget)
        vogDispatch::RegisterForExactType(voEvalMsg::Index(), GetKey(), true);
}

void voFollowMod::SetTarget(voSceneObject* so) {
    // The base call comes first because Activate tests fTarget before it asks for evaluation
    // messages.
    voSingleModifier::SetTarget(so);
    if (so) {
        Activate();
    } else if (fLeaderType == kCamera) {
        vogDispatch::RegisterForExactType(voRenderMsg::Index(), GetKey(), false);
    } else if (fLeaderType == kListener) {
        vogDispatch::RegisterForExactType(voListenerMsg::Index(), GetKey(), false);
    }
}

bool voFollowMod::MsgReceive(voMessage* msg) {
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        // A render message without a pipeline leaves the last matrices and the flag as they were.
        if (voPipeline* pipe = render->Pipeline()) {
            fLeaderL2W = pipe->GetCameraToWorld();
            fLeaderW2L = pipe->GetWorldToCamera();
            fLeaderSet = 1;
        }
        return true;
    }
    if (voListenerMsg* listener = voListenerMsg::ConvertNoRef(msg)) {
        // Only the position is used, so both matrices are pure translations and the second undoes
        // the first: for a listener at (3, 0, 5) it moves by (-3, 0, -5).
        const crPoint3& pos = listener->GetPosition();
        fLeaderL2W.MakeTranslateMat(crVector3(pos.fX, pos.fY, pos.fZ));
        fLeaderW2L.MakeTranslateMat(crVector3(-pos.fX, -pos.fY, -pos.fZ));
        fLeaderSet = 1;
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // References with another type value are left to the base class.
        if (ref->GetType() == kRefLeader) {
            if (ref->GetContext() &
                (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
                // An object of another class converts to null, and the stored key is then emptied
                // as well.
                fLeader = voSceneObject::ConvertNoRef(ref->GetRef());
                fLeaderKey = fLeader ? fLeader->GetKey() : voKey();
            } else {
                fLeader = nullptr;
                // Taken away on purpose the record names no leader; only
                // unloaded, it still does.
                if (ref->GetContext() & voRefMsg::kOnRemove)
                    fLeaderKey = voKey();
            }
            return true;
        }
    }
    return voSingleModifier::MsgReceive(msg);
}

bool voFollowMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    if (fLeaderType == kLocalPlayer || fLeaderType == kObject) {
        voSceneObject* leader = nullptr;
        if (fLeaderType == kLocalPlayer) {
            if (voNetClientApp* app = voNetClientApp::GetInstance())
                leader = voSceneObject::ConvertNoRef(app->GetLocalPlayer());
        } else {
            leader = fLeader;
        }
        // Without a leader the target stays where it was last put, and IsLeaderSet reports false
        // until a leader is found again.
        if (!leader) {
            fLeaderSet = 0;
            return true;
        }
        fLeaderL2W = leader->GetLocalToWorld();
        fLeaderW2L = leader->GetWorldToLocal();
        fLeaderSet = 1;
        IMoveTarget();
    } else if (fLeaderSet) {
        // For a camera or listener, nothing moves until the first message has filled the matrices.
        IMoveTarget();
    }
    return true;
}

void voFollowMod::IMoveTarget() {
    if (!fTarget)
        return;
    // With all four mode bits set nothing of the target's own transform is kept, so the leader's
    // matrices can be handed over whole.
    if (fMode == kFullTransform) {
        fTarget->SetTransform(fLeaderL2W, fLeaderW2L);
        return;
    }
    crMatrix44 l2w = fTarget->GetLocalToWorld();
    crMatrix44 w2l = fTarget->GetWorldToLocal();
    // Written element by element below: no identity shortcuts on them.
    l2w.NotIdentity();
    w2l.NotIdentity();
    if (fMode & kRotate) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                l2w.fMap[i][j] = fLeaderL2W.fMap[i][j];
                w2l.fMap[i][j] = fLeaderW2L.fMap[i][j];
            }
        }
    }
    if (fMode & kPosition) {
        crMatrix44 t;
        for (int axis = 0; axis < 3; ++axis) {
            // The position bits are 0x1, 0x2 and 0x4, so the shift picks the bit of this axis:
            // mode 0x5 moves X and Z and leaves Y alone.
            if (!(fMode & (1 << axis)))
                continue;
            const float oldPos = l2w.fMap[axis][3];
            const float newPos = fLeaderL2W.fMap[axis][3];
            l2w.fMap[axis][3] = newPos;
            // A world shift by d in front of l2w becomes a shift by -d behind its inverse, hence
            // old minus new: moving X from 2 to 5 stores -3 in t.
            t.fMap[axis][3] = oldPos - newPos;
        }
        // The elements were written directly, so without this the product could treat t as
        // identity and lose the shift.
        t.NotIdentity();
        w2l = w2l * t;
    }
    l2w.NotIdentity();
    w2l.NotIdentity();
    // A target that has no coordinate interface is left unmoved.
    if (voCoordinateInterface* ci = fTarget->GetVolatileCoordinateInterface())
        ci->SetTransform(l2w, w2l);
}

void voFollowMod::SetLeader(voSceneObject* leader) {
    fLeader = leader;
    // The key is kept beside the pointer so that Write can still name the leader after an unload
    // has emptied fLeader.
    fLeaderKey = leader ? leader->GetKey() : voKey();
}

void voFollowMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    fLeaderType = stream->ReadByte();
    fMode = stream->ReadByte();
    // The leader object arrives later through MsgReceive, as the kRefLeader message built below;
    // until then IEval finds no object to follow.
    fLeader = nullptr;
    fLeaderKey =
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefLeader),
                             voRefFlags::kActiveRef);
    Activate();
}

void voFollowMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteByte(fLeaderType);
    stream->WriteByte(fMode);
    // A leader that has not loaded yet is written as the key read.
    mgr->WriteKey(stream, fLeader ? fLeader->GetKey() : fLeaderKey);
}

// ---------------------------------------------------------------------------
// voFilterCoordInterface

voFilterCoordInterface::voFilterCoordInterface() = default;

void voFilterCoordInterface::IRecalcTransforms() {
    if (fFilterMask == 0 || !fParent) {
        voCoordinateInterface::IRecalcTransforms();
        return;
    }
    // Here o is the object's place under the reference parent and n its place under the real one.
    // Every filtered part of n is then overwritten from o.
    const crMatrix44 o = fRefParentLocalToWorld * fLocalToParent;
    crMatrix44 n = fParent->GetLocalToWorld() * fLocalToParent;
    for (int axis = 0; axis < 3; ++axis) {
        // kNoTransX is 0x2, so the shifts give 0x2, 0x4 and 0x8 for X, Y and Z. A mask of 0x4
        // takes only the Y translation from o. The axes are those of the world, not of the parent.
        if (fFilterMask & (kNoTransX << axis))
            n.fMap[axis][3] = o.fMap[axis][3];
    }
    if (fFilterMask & kNoRotation) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                n.fMap[i][j] = o.fMap[i][j];
    }
    n.NotIdentity();
    fLocalToWorld = n;

    // The inverse, taking the 3x3 part's columns as orthogonal (scaled
    // rotations): row i is column i over its squared length.
    crMatrix44 inv;
    for (int i = 0; i < 3; ++i) {
        // If column 1 is (0, 2, 0), len2 is 4 and s is 0.25, so row 1 becomes (0, 0.5, 0); a Y
        // translation of 6 then gives -3 in the last column. A column of length zero yields a zero
        // row instead of a division by zero.
        const float len2 =
            n.fMap[0][i] * n.fMap[0][i] + n.fMap[1][i] * n.fMap[1][i] + n.fMap[2][i] * n.fMap[2][i];
        const float s = len2 > 0.f ? 1.f / len2 : 0.f;
        for (int j = 0; j < 3; ++j)
            inv.fMap[i][j] = n.fMap[j][i] * s;
        inv.fMap[i][3] = -(inv.fMap[i][0] * n.fMap[0][3] + inv.fMap[i][1] * n.fMap[1][3] +
                           inv.fMap[i][2] * n.fMap[2][3]);
    }
    inv.fMap[3][0] = inv.fMap[3][1] = inv.fMap[3][2] = 0.f;
    inv.fMap[3][3] = 1.f;
    inv.NotIdentity();
    fWorldToLocal = inv;
}

void voFilterCoordInterface::Read(crStream* stream, crResMgr* mgr) {
    voCoordinateInterface::Read(stream, mgr);
    fFilterMask = stream->ReadLE32();
    fRefParentLocalToWorld.Read(stream);
}

void voFilterCoordInterface::Write(crStream* stream, crResMgr* mgr) {
    voCoordinateInterface::Write(stream, mgr);
    // Read takes the mask and the matrix back in this order, after the base record.
    stream->WriteLE32(fFilterMask);
    fRefParentLocalToWorld.Write(stream);
}
