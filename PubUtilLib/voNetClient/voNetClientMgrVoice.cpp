// voNetClientMgr's voice lists: the listen list by distance or forced, and
// the talk list that mirrors it.
#include "voNetClient/voNetClientMgr.h"

#include "CoreLib/crGeometry3.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultLookups.h"
#include <algorithm>

namespace {

// The translation of a loaded scene object's coordinate interface.
bool AvatarPosition(const voKey& key, crPoint3* pos) {
    // Any missing link, from a null key to an object without a coordinate interface, gives false
    // and leaves pos untouched.
    crKeyedObject* obj = key ? key->ObjectIsLoaded() : nullptr;
    const voSceneObject* so = obj ? voSceneObject::ConvertNoRef(obj) : nullptr;
    const voCoordinateInterface* ci = so ? so->GetCoordinateInterface() : nullptr;
    if (!ci)
        return false;
    const crVector3 t = ci->GetLocalToWorld().GetTranslate();
    *pos = crPoint3(t.fX, t.fY, t.fZ);
    return true;
}

} // namespace

// In distance mode this gathers the nearest members and lets IApplyNewListenList compare them with
// the current list. In forced mode the list stays as IHandleVoiceListMsg filled it and is just
// copied to the talk list.
void voNetClientMgr::IUpdateListenList(double secs) {
    crPoint3 localPos;
    // Without a local position there is nothing to measure from. The update count and time then
    // stay as they are.
    if (!AvatarPosition(fLocalPlayerKey, &localPos))
        return;
    if (!fListenList.CheckForceSynch(secs))
        return;
    fListenList.IncNumUpdates();
    fListenList.SetLastUpdateTime(secs);

    if (fListenListMode == kListenList_Forced) {
        SynchTalkList();
        return;
    }
    std::vector<DistSqInfo> candidates;
    if (fListenListMode == kListenList_Distance) {
        const int limit = voNetListenList::kMaxListenListSize;
        for (voNetTransportMember* member : fTransport.GetMemberList()) {
            if (!member)
                continue;
            // Reset before the tests below, so that a member skipped by them does not keep a
            // distance from an earlier pass.
            member->SetDistSq(voNetTransportMember::kUnknownDistSq);
            if (member->IsServer() || VaultAmIgnoringPlayer(member->GetPlayerID()))
                continue;
            crPoint3 pos;
            if (!AvatarPosition(member->GetAvatarKey(), &pos))
                continue;
            const crVector3 d(pos.fX - localPos.fX, pos.fY - localPos.fY, pos.fZ - localPos.fZ);
            const float distSq = d.MagnitudeSquared();
            member->SetDistSq(distSq);
            // Both sides are squared, which saves the root: an offset of (3, 4, 0) is compared as
            // 25, not 5.
            if (distSq > voNetListenList::kMaxListenDistSq)
                continue;
            const DistSqInfo info{member, distSq};
            // Keeps the nearest members up to the limit; a negative limit means no cap. With a
            // limit of 2 and distances 9 and 25 held, a newcomer at 16 replaces 25.
            if (limit < 0 || static_cast<int>(candidates.size()) < limit) {
                candidates.push_back(info);
            } else if (!candidates.empty() && DistSqInfo::lessComp(info, candidates.back())) {
                candidates.back() = info;
            } else {
                continue;
            }
            // Sorting after each change keeps the farthest candidate at the back, where the
            // replacement test above expects it.
            std::sort(candidates.begin(), candidates.end(), DistSqInfo::lessComp);
        }
    }
    // In a mode that is neither forced nor distance, candidates is still empty here, so a filled
    // listen list is cleared.
    IApplyNewListenList(candidates, false);
}

// Returns true if the lists were rebuilt, and false if the members are the same and forceSynch
// does not ask for it.
bool voNetClientMgr::IApplyNewListenList(std::vector<DistSqInfo>& candidates, bool forceSynch) {
    bool unchanged = candidates.size() == fListenList.GetNumMembers();
    // Equal size and every candidate found means the same members. Order does not count: 9, 4
    // against a list of 4, 9 is no change, and the list keeps its old order.
    for (size_t i = 0; unchanged && i < candidates.size(); ++i)
        unchanged = fListenList.FindMember(candidates[i].fMbr) >= 0;
    if (unchanged && !forceSynch)
        return false;
    DebugMsg(ST::format("ListenList changed, forceSynch={}\n", forceSynch));
    fListenList.Clear();
    for (const DistSqInfo& info : candidates)
        fListenList.AddMember(info.fMbr);
    // Runs before the notice is sent, so that whoever handles it finds both lists in step.
    SynchTalkList();
    auto* update = new voMemberUpdateMsg;
    update->SetBCastFlag(voMessage::kBCastByExactType);
    update->Send();
    return true;
}

// Replaces the whole talk list. Members that the message handler added to it for a listen list
// update are lost here unless they are on the listen list too.
void voNetClientMgr::SynchTalkList() {
    fTalkList.Clear();
    for (size_t i = 0; i < fListenList.GetNumMembers(); ++i)
        fTalkList.AddMember(fListenList.GetMember(i));
}

void voNetClientMgr::IHandleVoiceListMsg(const voNetVoiceListMsg* msg) {
    if (msg->GetCmd() == voNetVoiceListMsg::kForcedListenerMode) {
        const std::vector<uint32_t>& ids = msg->GetClientList();
        // A forced list that does not name the local player is ignored, and the present mode and
        // list stay.
        if (std::find(ids.begin(), ids.end(), GetPlayerID()) == ids.end())
            return;
        fListenListMode = kListenList_Forced;
        fListenList.Clear();
        fListenList.IncNumUpdates();
        fListenList.SetLastUpdateTime(0);
        const std::vector<voNetTransportMember*> sorted = fTransport.GetMemberListDistSorted();
        for (uint32_t id : ids) {
            for (voNetTransportMember* member : sorted) {
                // The list follows the order of the ids in the message. Ids without a matching
                // member, and members without an avatar key, are passed over.
                if (member && member->GetAvatarKey() && member->GetPlayerID() == id)
                    fListenList.AddMember(member);
            }
        }
    } else if (msg->GetCmd() == voNetVoiceListMsg::kDistanceMode) {
        // The switch back to distance mode applies to this client just when the removed key is the
        // local player's own; a null key is ignored.
        if (!msg->GetRemovedKey() || msg->GetRemovedKey() != fLocalPlayerKey)
            return;
        fListenListMode = kListenList_Distance;
        fListenList.Clear();
        fListenList.IncNumUpdates();
        fListenList.SetLastUpdateTime(0);
    }
}
