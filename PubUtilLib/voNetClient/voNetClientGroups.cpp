/*
 * Keeps a table of net groups ordered by sequence number, with at most one entry per group.
 * Setting a group first scans for an equal one and overwrites it; otherwise the new entry gets a
 * readable description and is inserted at its ordered place. Lookup by location is a linear scan
 * too, and the pointer it returns is good only until the table next changes.
 */
#include "voNetClient/voNetClientGroups.h"

#include "crResMgr.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"

#include <algorithm>

namespace {

ST::string DescriptionOf(const voNetGroupId& group) {
    if (group == voNetGroup::kNetGroupUnknown)
        return "Unknown";
    if (group == voNetGroup::kNetGroupLocalPlayer)
        return "LocalPlayer";
    if (group == voNetGroup::kNetGroupRemotePlayer)
        return "RemotePlayer";
    if (group == voNetGroup::kNetGroupLocalPhysicals)
        return "LocalPhysicals";
    if (group == voNetGroup::kNetGroupRemotePhysicals)
        return "RemotePhysicals";
    // A group whose page is not registered keeps an empty description.
    auto* mgr = dynamic_cast<voResManager*>(crgResMgr::ResMgr());
    voRegistryPageNode* page = mgr ? mgr->FindPage(group.Room()) : nullptr;
    return page ? page->GetPageInfo().GetPage() : ST::string();
}

} // namespace

void voNetClientGroups::SetGroup(const voNetGroupId& group, bool ownIt) {
    for (OwnedGroup& entry : fGroups) {
        if (entry.fGroup == group) {
            // Equal groups share a page, so the sequence number stays the same and overwriting in
            // place keeps the order.
            entry.fGroup = group;
            entry.fOwnIt = ownIt;
            return;
        }
    }
    OwnedGroup entry{group, ownIt};
    entry.fGroup.SetDesc(DescriptionOf(group));
    const uint32_t seq = group.Room().GetSequenceNumber();
    // With entries at 1, 3 and 3, a new 2 goes to index 1 and another 3 goes to the end.
    auto at =
        std::upper_bound(fGroups.begin(), fGroups.end(), seq, [](uint32_t s, const OwnedGroup& g) {
            return s < g.fGroup.Room().GetSequenceNumber();
        });
    fGroups.insert(at, std::move(entry));
}

const voNetClientGroups::OwnedGroup* voNetClientGroups::Find(const voLocation& room) const {
    for (const OwnedGroup& entry : fGroups) {
        if (entry.fGroup.Room() == room)
            return &entry;
    }
    return nullptr;
}
