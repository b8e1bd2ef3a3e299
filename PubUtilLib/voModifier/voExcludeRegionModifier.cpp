/*
 * Keeps a list of what is inside a region and, on a clear command, sends the avatars among them to
 * safe points before switching the physical to the exclude group; a release command switches it
 * back to a detector. A second modifier on the same object carries this state as the variable
 * "cleared", reading it from the physical's group and applying it through ISetPhysicalState. The
 * two modifiers point at each other, so IDropSDLModifier cuts both links whenever the region
 * changes target or is destroyed.
 */
#include "voModifier/voExcludeRegionModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voExcludeRegionMsg.h"
#include "voPhysX/voSimDefs.h"
#include "voPhysical.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {
// A key in a record takes at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;
constexpr const char* kStrCleared = "cleared";

crVector3 Position(voSceneObject* so) {
    return so->GetLocalToWorld().GetTranslate();
}
} // namespace

// ---------------------------------------------------------------------------
// State synchronisation

void voExcludeRegionSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    voPhysical* phys = fXRegion ? fXRegion->IGetPhysical() : nullptr;
    voSimpleStateVariable* var = dst ? dst->FindVar(kStrCleared) : nullptr;
    if (!phys || !var)
        return;
    // The state is not stored separately: the physical's group, as set by ISetPhysicalState, is
    // the record of it.
    var->Set(phys->GetGroup() == static_cast<int>(voSimDefs::kGroupExcludeRegion));
}

// Applies only the physical state and moves no avatars. A missing or unreadable variable leaves
// the region as it is.
void voExcludeRegionSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    const voSimpleStateVariable* var = src ? src->FindVar(kStrCleared) : nullptr;
    bool cleared = false;
    if (!fXRegion || !var || !var->Get(&cleared))
        return;
    fXRegion->ISetPhysicalState(cleared);
}

// ---------------------------------------------------------------------------
// Region

voExcludeRegionModifier::~voExcludeRegionModifier() {
    IDropSDLModifier();
}

// The release comes last because it may destroy this modifier, so no member may be touched after
// it.
void voExcludeRegionSDLModifier::RemoveTarget(voSceneObject* so) {
    voSDLModifier::RemoveTarget(so);
    if (fReleaseOnDetach)
        UnRef();
}

// Gives up the region's reference on the state modifier. With no owner it is simply released; an
// owner that still lists it must remove it first; an owner that no longer lists it gets a deferred
// release. Clearing fSDLModifier at the start makes a repeated call, such as the destructor's
// after RemoveTarget, do nothing.
void voExcludeRegionModifier::IDropSDLModifier() {
    if (!fSDLModifier)
        return;
    voExcludeRegionSDLModifier* sdl = fSDLModifier;
    fSDLModifier = nullptr;
    sdl->fXRegion = nullptr;
    voSceneObject* owner = sdl->GetTarget();
    bool listed = false;
    for (size_t i = 0; owner && i < owner->GetNumModifiers(); ++i)
        listed = listed || owner->GetModifier(i) == sdl;
    if (owner && !listed) {
        // The object is being destroyed and has already taken its list of
        // modifiers: it detaches the state modifier next, which then lets
        // itself go. Releasing it here would leave the object a dangling
        // pointer.
        sdl->fReleaseOnDetach = true;
        return;
    }
    if (owner)
        owner->RemoveModifier(sdl);
    sdl->UnRef();
}

void voExcludeRegionModifier::AddTarget(voSceneObject* so) {
    if (so) {
        // The old state modifier goes first, since the next line overwrites the only pointer
        // through which the region can release it.
        IDropSDLModifier();
        fSDLModifier = new voExcludeRegionSDLModifier(this);
        so->AddModifier(fSDLModifier);
    }
    voSingleModifier::AddTarget(so);
}

void voExcludeRegionModifier::RemoveTarget(voSceneObject* so) {
    if (so)
        IDropSDLModifier();
    voSingleModifier::RemoveTarget(so);
}

voPhysical* voExcludeRegionModifier::IGetPhysical() const {
    voSceneObject* target = GetTarget();
    voSimulationInterface* sim = target ? target->GetVolatileSimulationInterface() : nullptr;
    return sim ? sim->GetPhysical() : nullptr;
}

// Does nothing without a physical. The camera database is touched only under kBlockCameras, so
// that flag has to be the same at clearing and at release for the two to cancel out.
void voExcludeRegionModifier::ISetPhysicalState(bool cleared) {
    voPhysical* phys = IGetPhysical();
    if (!phys)
        return;
    const bool cameras = HasFlag(kBlockCameras);
    if (cleared) {
        phys->SetGroup(voSimDefs::kGroupExcludeRegion);
        phys->AddLOSDB(voSimDefs::kLOSDBUIBlockers);
        if (cameras)
            phys->AddLOSDB(voSimDefs::kLOSDBCameraBlockers);
    } else {
        phys->SetGroup(voSimDefs::kGroupDetector);
        phys->RemoveLOSDB(voSimDefs::kLOSDBUIBlockers);
        if (cameras)
            phys->RemoveLOSDB(voSimDefs::kLOSDBCameraBlockers);
    }
}

// Looks through all the avatar's brains, not just one, since the ladder brain may sit anywhere
// among them.
bool voExcludeRegionModifier::IIsOnLadder(const voArmatureMod* avatar) {
    for (size_t i = 0; i < avatar->GetBrainCount(); ++i) {
        const voAvBrainGeneric* brain = voAvBrainGeneric::ConvertNoRef(avatar->GetBrain(i));
        if (brain && brain->GetType() == voAvBrainGeneric::kLadder)
            return true;
    }
    return false;
}

// Returns an index into fSafePoints, or -1 when no point is loaded. Squared distances are enough
// for comparing: from the origin, points at (3,0,0) and (0,2,0) give 9 and 4, so index 1 wins.
int voExcludeRegionModifier::IFindClosestSafePoint(voSceneObject* avatarObj) const {
    const crVector3 from = Position(avatarObj);
    int best = -1;
    float bestDist = 0.f;
    for (size_t i = 0; i < fSafePoints.size(); ++i) {
        voSceneObject* point = voSceneObject::FromLoadedKey(fSafePoints[i]);
        if (!point)
            continue;
        const crVector3 to = Position(point);
        const float dx = to.fX - from.fX, dy = to.fY - from.fY, dz = to.fZ - from.fZ;
        const float dist = dx * dx + dy * dy + dz * dz;
        // A later point must be strictly nearer.
        if (best < 0 || dist < bestDist) {
            best = static_cast<int>(i);
            bestDist = dist;
        }
    }
    return best;
}

void voExcludeRegionModifier::IMoveAvatars() {
    std::vector<voKey> inside;
    // Swapping empties the member list, so collision messages that arrive while avatars are being
    // moved cannot disturb this loop. A second clear moves only those who have entered since.
    inside.swap(fContainedAvatars);
    for (auto it = inside.begin(); it != inside.end(); ++it) {
        const voKey& key = *it;
        // An object that entered twice is listed twice but moved once.
        if (std::find(inside.begin(), it, key) != it)
            continue;
        voSceneObject* so = voSceneObject::FromLoadedKey(key);
        if (!so)
            continue;
        // Collisions are listed without checking what collided, so objects that are not avatars
        // are dropped here.
        auto* avatar = voArmatureMod::ConvertNoRef(so->GetModifierByType(voArmatureModIDX));
        if (!avatar)
            continue;
        // An avatar on a ladder is taken off it rather than moved: the
        // ladder's own exit puts it back on the ground.
        if (IIsOnLadder(avatar)) {
            (new voAvBrainGenericMsg(voKey(), avatar->GetKey(), voAvBrainGenericMsg::kGotoStage, -1,
                                     false, 0.f, false, false, 0.f))
                ->Send();
            continue;
        }
        const int point = IFindClosestSafePoint(so);
        // With no loaded safe point the avatar stays where it is, and the region is still cleared
        // around it.
        if (point < 0)
            continue;
        auto* seek = new voAvSeekMsg;
        seek->AddReceiver(avatar->GetKey());
        seek->fSeekPoint = fSafePoints[static_cast<size_t>(point)];
        seek->fDuration = fSeekTime;
        seek->fSmartSeek = fSeek;
        seek->fNoSeek = false;
        seek->fAlignType = kAlignHandle;
        seek->fFlags = voAvSeekMsg::kSeekFlagUnForce3rdPersonOnFinish |
                       voAvSeekMsg::kSeekFlagForce3rdPersonOnStart;
        seek->SetAllBCastFlags(voMessage::kLocalPropagate | voMessage::kPropagateToModifiers);
        seek->Send();
    }
}

bool voExcludeRegionModifier::MsgReceive(voMessage* msg) {
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        if (collide->fEntering) {
            // Entries are not checked for duplicates, and leaving erases just one. An object that
            // entered twice and left once therefore still counts as inside.
            fContainedAvatars.push_back(collide->fOtherKey);
        } else {
            auto it =
                std::find(fContainedAvatars.begin(), fContainedAvatars.end(), collide->fOtherKey);
            if (it != fContainedAvatars.end())
                fContainedAvatars.erase(it);
        }
        return true;
    }
    if (voExcludeRegionMsg* xmsg = voExcludeRegionMsg::ConvertNoRef(msg)) {
        if (xmsg->GetCmd() == voExcludeRegionMsg::kClear) {
            // The avatars are sent off before the physical changes group.
            IMoveAvatars();
            ISetPhysicalState(true);
        } else if (xmsg->GetCmd() == voExcludeRegionMsg::kRelease) {
            ISetPhysicalState(false);
        }
        // Comes after the group change, because the state modifier derives "cleared" from the
        // group.
        if (voSceneObject* target = GetTarget())
            target->DirtySynchState("XRegion", xmsg->fSynchFlags);
        return true;
    }
    return voModifier::MsgReceive(msg);
}

void voExcludeRegionModifier::Read(crStream* stream, crResMgr* mgr) {
    // Cleared before anything is read, so a refused count leaves no safe points from an earlier
    // load.
    fSafePoints.clear();
    voSingleModifier::Read(stream, mgr);

    crCheckedReader in(stream);
    uint32_t raw = 0;
    if (!in.LE32(&raw)) {
        voStatusLog::RefuseRecord("voExcludeRegionModifier", "safe point count missing");
        return;
    }
    // The count is taken as signed: 0xFFFFFFFF becomes -1, which reads no keys and goes straight
    // on to the seek settings.
    const int32_t count = static_cast<int32_t>(raw);
    if (count > 0 && !in.Fits(static_cast<uint64_t>(count), kMinKeyBytes)) {
        voStatusLog::RefuseRecord("voExcludeRegionModifier",
                                  "safe point count larger than the record");
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        fSafePoints.push_back(mgr->ReadKey(stream));
    uint8_t seek = 0;
    float seekTime = 0.f;
    // Both values go into locals first, so a short record changes neither setting, though the safe
    // points already read remain.
    if (!in.Byte(&seek) || !in.Float(&seekTime)) {
        voStatusLog::RefuseRecord("voExcludeRegionModifier", "seek settings missing");
        return;
    }
    fSeek = seek != 0;
    fSeekTime = seekTime;
}

// The order and widths here must match Read: count, keys, one byte, one float.
void voExcludeRegionModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fSafePoints.size()));
    for (const voKey& key : fSafePoints)
        mgr->WriteKey(stream, key);
    stream->WriteByte(fSeek ? 1 : 0);
    stream->WriteLEFloat(fSeekTime);
}
