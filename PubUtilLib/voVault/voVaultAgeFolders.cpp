/*
 * Finds and builds the nodes around the current age: folders below its age node, links to sub-ages
 * and child ages, named devices and their inboxes. Lookups fill a template node and let
 * GetChildNode match it, so what a creation writes must agree with what the lookup's template asks
 * for. Devices and inboxes are created through CreateBelow, while links go through
 * VaultCreateAgeLink, whose last callback hangs the new nodes into place. The one piece of state
 * is the inbox table, which must name a device's inbox before VaultAgeGetDeviceInbox can find it.
 */
#include "voVault/voVaultAgeFolders.h"

#include "voMessage/voVaultNotifyMsg.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultAges.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultOps.h"

#include <map>
#include <utility>

namespace {

using namespace voVault;
using voNetCommon::kAgeLinkNode;

// Tested in two places that must agree: VaultAgeGetDeviceInbox picks the parent by it, and
// VaultAgeSetDeviceInbox permits creation by it.
constexpr const char* kDevInbox = "DevInbox";

// Built on first use, so it does not depend on the order in which static objects are initialised.
// Callers share the one map by reference.
std::map<ST::string, ST::string>& DeviceInboxes() {
    static std::map<ST::string, ST::string> table;
    return table;
}

// Searches direct children only. The node type is a parameter because the folders differ in it:
// devices sit in a Folder, sub-ages in an AgeInfoList.
crRef<RelVaultNode> AgeFolder(uint32_t nodeType, int32_t kind) {
    crRef<RelVaultNode> age = VaultGetAgeNode();
    if (!age)
        return {};
    return age->GetChildNode(FolderTemplate(nodeType, kind), 1);
}

// An age-info node of that file name within two levels below the node.
crRef<RelVaultNode> AgeInfoByFilename(const crRef<RelVaultNode>& below, const ST::string& file) {
    // Only the type and the file name go into the template, so instances of the same age are not
    // told apart. Two levels are needed because the folder holds link nodes and the age info hangs
    // below its link.
    NetVaultNode templateNode = TypeTemplate(kNodeType_AgeInfo);
    VaultAgeInfoNode(&templateNode).SetAgeFilename(file);
    return below->GetChildNode(templateNode, 2);
}

// Fills the link record from the link node and its age-info child.
void CopyLink(const crRef<RelVaultNode>& linkNode, const crRef<RelVaultNode>& ageInfo,
              voAgeLinkStruct* link) {
    // The link's own fields come first, then the nested age info. Without an age-info node the
    // nested record gets nothing from this second step.
    VaultAgeLinkNode(linkNode.Get()).CopyTo(link);
    if (ageInfo)
        VaultAgeInfoNode(ageInfo.Get()).CopyTo(link->GetAgeInfo());
}

crRef<RelVaultNode> DeviceIn(const crRef<RelVaultNode>& folder, const ST::string& deviceName) {
    // An empty folder is accepted so that callers can pass a folder lookup's result straight in.
    if (!folder)
        return {};
    NetVaultNode templateNode = TypeTemplate(kNodeType_TextNote);
    VaultTextNoteNode(&templateNode).SetNoteTitle(deviceName);
    return folder->GetChildNode(templateNode, 1);
}

// A new node of that type, its fields filled in the table (the background
// save sends them), linked below the parent; the callback hears the node
// once the link is answered, or the first failure with no node (at once
// without a parent).
void CreateBelow(voVault::NodeTypes nodeType, const crRef<RelVaultNode>& parent,
                 std::function<void(RelVaultNode*)> fill, FVaultAgeNodeCallback callback) {
    if (!parent) {
        callback(kNetErrVaultNodeNotFound, {});
        return;
    }
    // The later steps run in callbacks, so the parent is carried by id rather than by reference.
    const uint32_t parentId = parent->GetNodeId();
    VaultCreateNode(nodeType, [parentId, fill = std::move(fill), callback = std::move(callback)](
                                  ENetError result, crWeakRef<RelVaultNode> node) {
        // Success without a node is turned into kNetErrVaultNodeNotFound, so the callback never
        // hears success with an empty reference from here.
        if (result != kNetSuccess || !node) {
            callback(result != kNetSuccess ? result : kNetErrVaultNodeNotFound, {});
            return;
        }
        // The reply brings only a weak reference. This strong one, captured below, keeps the node
        // alive until the link is answered.
        crRef<RelVaultNode> created(node.Get());
        fill(created.Get());
        // Sent after the fields are filled. If linking fails, the callback gets the error and no
        // node, although the node itself was created.
        VaultAddChildNode(parentId, created->GetNodeId(), 0, [created, callback](ENetError added) {
            if (added != kNetSuccess)
                callback(added, {});
            else
                callback(kNetSuccess, created);
        });
    });
}

} // namespace

crRef<RelVaultNode> VaultGetAgeDevicesFolder() {
    return AgeFolder(kNodeType_Folder, kAgeDevicesFolder);
}

crRef<RelVaultNode> VaultGetAgeSubAgesFolder() {
    return AgeFolder(kNodeType_AgeInfoList, kSubAgesFolder);
}

crRef<RelVaultNode> VaultGetSubAgeLink(const voAgeInfoStruct* info) {
    crRef<RelVaultNode> folder = VaultGetAgeSubAgesFolder();
    if (!folder)
        return {};
    // The file name is stored on the age info, not on the link, so the search goes down to the
    // info and then one level back up to its link.
    crRef<RelVaultNode> ageInfo = AgeInfoByFilename(folder, info->GetAgeFilename());
    if (!ageInfo)
        return {};
    return ageInfo->GetParentNode(TypeTemplate(kNodeType_AgeLink), 1);
}

crRef<RelVaultNode> VaultFindAgeSubAgeLink(const voAgeInfoStruct* info) {
    return VaultGetSubAgeLink(info);
}

bool VaultAgeFindOrCreateSubAgeLink(const voAgeInfoStruct* info, voAgeLinkStruct* link,
                                    const voUUID& parentAgeInstId) {
    if (crRef<RelVaultNode> linkNode = VaultGetSubAgeLink(info)) {
        // The age info may not be held; CopyLink then fills the link fields alone.
        CopyLink(linkNode, linkNode->GetChildNode(kNodeType_AgeInfo, 1), link);
        return true;
    }
    // Nothing is written to the caller's link record on this path; the outcome arrives later as a
    // notification.
    VaultCreateAgeLink(info, parentAgeInstId,
                       {"CreateSubAge", "CreateSubAge: Failed to init age (async)",
                        "CreateSubAge: Failed to download age vault (async)",
                        "CreateSubAge: Failed to create AgeLink (async)"},
                       [](ENetError made, uint32_t linkId, uint32_t ageInfoId) {
                           // The info goes below the link, then the link below the folder. The
                           // message is posted without waiting for either answer, and also when
                           // the folder is not found.
                           VaultAddChildNode(linkId, ageInfoId, 0, nullptr);
                           if (crRef<RelVaultNode> folder = VaultGetAgeSubAgesFolder())
                               VaultAddChildNode(folder->GetNodeId(), linkId, 0, nullptr);
                           else
                               VaultLog()->AddLine(
                                   "CreateSubAge: Couldn't find SubAges folder (async)");
                           VaultPostNotify(voVaultNotifyMsg::kRegisteredSubAgeLink, made,
                                           kAgeLinkNode, static_cast<int32_t>(linkId));
                       });
    return false;
}

uint8_t VaultAgeFindOrCreateChildAgeLink(const ST::string& parentAgeFilename,
                                         const voAgeInfoStruct* info, voAgeLinkStruct* link) {
    crRef<RelVaultNode> parentInfo;
    voAgeInfoStruct parent;
    // This record serves as a search key and carries nothing but the file name.
    parent.SetAgeFilename(parentAgeFilename);
    // The current age stands in only when no owned link is found. An owned link whose age info is
    // not held leaves parentInfo empty, and the call fails below.
    if (crRef<RelVaultNode> owned = VaultGetOwnedAgeLink(&parent))
        parentInfo = owned->GetChildNode(kNodeType_AgeInfo, 1);
    else
        parentInfo = VaultGetAgeInfoNode();
    if (!parentInfo) {
        VaultLog()->AddLine("CreateChildAge: Couldn't find the parent ageinfo (async)");
        return kVaultChildAgeLinkFailed;
    }
    crRef<RelVaultNode> childAges = parentInfo->GetChildAgeInfoListNode(kChildAgesFolder, 1);
    if (!childAges)
        return kVaultChildAgeLinkFailed;

    if (crRef<RelVaultNode> found = AgeInfoByFilename(childAges, info->GetAgeFilename())) {
        // An age info with no link above it names no link to copy: the
        // caller fails the link rather than linking with an empty record.
        crRef<RelVaultNode> linkNode = found->GetParentAgeLink();
        if (!linkNode)
            return kVaultChildAgeLinkFailed;
        CopyLink(linkNode, found, link);
        return kVaultChildAgeLinkFound;
    }

    // Taken now, so the new link goes below the parent chosen here even if the player changes age
    // meanwhile. The sub-age form instead looks its folder up at the end.
    const uint32_t childAgesId = childAges->GetNodeId();
    // The parent's instance id is read from the parent info found above, so the new age is
    // initialised as a child of that instance.
    VaultCreateAgeLink(info, VaultAgeInfoNode(parentInfo.Get()).GetAgeInstanceGuid(),
                       {"CreateChildAge", "CreateChildAge: Failed to init age (async)",
                        "CreateChildAge: Failed to download age vault (async)",
                        "CreateChildAge: Failed to create AgeLink (async)"},
                       [childAgesId](ENetError made, uint32_t linkId, uint32_t ageInfoId) {
                           VaultAddChildNode(linkId, ageInfoId, 0, nullptr);
                           VaultAddChildNode(childAgesId, linkId, 0, nullptr);
                           VaultPostNotify(voVaultNotifyMsg::kRegisteredChildAgeLink, made,
                                           kAgeLinkNode, static_cast<int32_t>(linkId));
                       });
    return kVaultChildAgeLinkCreating;
}

bool VaultAgeHasDevice(const ST::string& deviceName) {
    return static_cast<bool>(VaultAgeGetDevice(deviceName));
}

crRef<RelVaultNode> VaultAgeGetDevice(const ST::string& deviceName) {
    return DeviceIn(VaultGetAgeDevicesFolder(), deviceName);
}

void VaultAgeAddDevice(const ST::string& deviceName, FVaultAgeNodeCallback callback) {
    if (crRef<RelVaultNode> device = VaultAgeGetDevice(deviceName)) {
        // Runs before this function returns, so a caller must be ready for its callback during the
        // call.
        callback(kNetSuccess, device);
        return;
    }
    // DeviceIn matches on the title, so setting it is what lets VaultAgeGetDevice find this note
    // later.
    auto asDevice = [deviceName](RelVaultNode* node) {
        VaultTextNoteNode note(node);
        note.SetNoteType(kNoteType_Device);
        note.SetNoteTitle(deviceName);
    };
    CreateBelow(kNodeType_TextNote, VaultGetAgeDevicesFolder(), asDevice, std::move(callback));
}

void VaultAgeRemoveDevice(const ST::string& deviceName) {
    crRef<RelVaultNode> folder = VaultGetAgeDevicesFolder();
    // Uses DeviceIn directly because the folder's id is needed for the removal. A device found
    // implies a folder, so only the device is tested.
    crRef<RelVaultNode> device = DeviceIn(folder, deviceName);
    if (!device)
        return;
    VaultRemoveChildNode(folder->GetNodeId(), device->GetNodeId(), nullptr);
    // Otherwise a later device of the same name would inherit this one's inbox name.
    DeviceInboxes().erase(deviceName);
}

crRef<RelVaultNode> VaultAgeGetDeviceInbox(const ST::string& deviceName) {
    // Without a table entry the answer is empty, even if the vault holds an inbox folder for the
    // device.
    const auto entry = DeviceInboxes().find(deviceName);
    if (entry == DeviceInboxes().end())
        return {};
    const ST::string& inboxName = entry->second;
    // An entry of "DevInbox" searches below the device itself; an entry such as "Shared" searches
    // below the global inbox.
    crRef<RelVaultNode> parent =
        inboxName == kDevInbox ? VaultAgeGetDevice(deviceName) : VaultGetGlobalInbox();
    if (!parent)
        return {};
    NetVaultNode templateNode = FolderTemplate(kNodeType_Folder, kDeviceInboxFolder);
    VaultFolderNode(&templateNode).SetFolderName(inboxName);
    return parent->GetChildNode(templateNode, 1);
}

void VaultAgeSetDeviceInbox(const ST::string& deviceName, const ST::string& inboxName,
                            FVaultAgeNodeCallback callback) {
    // Must come before the lookup, which reads the name from the table. It replaces an earlier
    // name and stays even when the callback reports an error.
    DeviceInboxes()[deviceName] = inboxName;
    if (crRef<RelVaultNode> inbox = VaultAgeGetDeviceInbox(deviceName)) {
        callback(kNetSuccess, inbox);
        return;
    }
    if (inboxName != kDevInbox) {
        callback(kNetErrVaultNodeNotFound, {});
        return;
    }
    // Sets the same name and folder kind that VaultAgeGetDeviceInbox puts in its template; if
    // either differed, the new inbox would not be found again.
    auto asInbox = [inboxName](RelVaultNode* node) {
        VaultFolderNode folder(node);
        folder.SetFolderName(inboxName);
        folder.SetFolderType(kDeviceInboxFolder);
    };
    // If the device is not held, CreateBelow answers at once with kNetErrVaultNodeNotFound.
    CreateBelow(kNodeType_Folder, VaultAgeGetDevice(deviceName), asInbox, std::move(callback));
}

void VaultClearDeviceInboxes() {
    DeviceInboxes().clear();
}
