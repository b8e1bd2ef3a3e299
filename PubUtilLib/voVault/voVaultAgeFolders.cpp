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

constexpr const char* kDevInbox = "DevInbox";

std::map<ST::string, ST::string>& DeviceInboxes() {
    static std::map<ST::string, ST::string> table;
    return table;
}

void Log(const char* line) {
    VaultLog()->AddLine(line);
}

bool Failed(ENetError result) {
    return result > kNetSuccess;
}

crRef<NetVaultNode> Template(uint32_t nodeType) {
    crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
    node->SetNodeType(nodeType);
    return node;
}

crRef<RelVaultNode> AgeFolder(uint32_t nodeType, int32_t kind) {
    crRef<RelVaultNode> age = VaultGetAgeNode();
    if (!age)
        return {};
    crRef<NetVaultNode> templateNode = Template(nodeType);
    templateNode->SetInt32(1, kind);
    return age->GetChildNode(*templateNode, 1);
}

// An age-info node of that file name within two levels below the node.
crRef<RelVaultNode> AgeInfoByFilename(const crRef<RelVaultNode>& below, const ST::string& file) {
    crRef<NetVaultNode> templateNode = Template(kNodeType_AgeInfo);
    templateNode->SetString64(2, file);
    return below->GetChildNode(*templateNode, 2);
}

// Fills the link record from the link node and its age-info child.
void CopyLink(const crRef<RelVaultNode>& linkNode, const crRef<RelVaultNode>& ageInfo,
              voAgeLinkStruct* link) {
    VaultAgeLinkNode(linkNode.Get()).CopyTo(link);
    if (ageInfo)
        VaultAgeInfoNode(ageInfo.Get()).CopyTo(link->GetAgeInfo());
}

// The init reply, the age info's download and the link's creation, then
// `created` with the new link's id; a failing step logs its line and ends
// the chain.
struct ChainLines {
    const char* tag;
    const char* initFailed;
    const char* downloadFailed;
    const char* createFailed;
};
void CreateLinkChain(const voAgeInfoStruct* info, const voUUID& parent, const ChainLines& lines,
                     std::function<void(ENetError, uint32_t linkId, uint32_t ageInfoId)> created) {
    VaultInitAge(
        info, parent,
        [lines, created = std::move(created)](ENetError result, uint32_t, uint32_t ageInfoId) {
            if (Failed(result)) {
                Log(lines.initFailed);
                return;
            }
            VaultDownload(
                lines.tag, ageInfoId,
                [lines, created, ageInfoId](ENetError downloaded) {
                    if (Failed(downloaded)) {
                        Log(lines.downloadFailed);
                        return;
                    }
                    VaultCreateNode(
                        kNodeType_AgeLink,
                        [lines, created, ageInfoId](ENetError made, crWeakRef<RelVaultNode> node) {
                            if (Failed(made) || !node) {
                                Log(lines.createFailed);
                                return;
                            }
                            created(made, node->GetNodeId(), ageInfoId);
                        });
                },
                nullptr);
        });
}

crRef<RelVaultNode> DeviceIn(const crRef<RelVaultNode>& folder, const ST::string& deviceName) {
    if (!folder)
        return {};
    crRef<NetVaultNode> templateNode = Template(kNodeType_TextNote);
    templateNode->SetString64(1, deviceName);
    return folder->GetChildNode(*templateNode, 1);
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
    crRef<RelVaultNode> ageInfo = AgeInfoByFilename(folder, info->GetAgeFilename());
    if (!ageInfo)
        return {};
    return ageInfo->GetParentNode(*Template(kNodeType_AgeLink), 1);
}

crRef<RelVaultNode> VaultFindAgeSubAgeLink(const voAgeInfoStruct* info) {
    return VaultGetSubAgeLink(info);
}

bool VaultAgeFindOrCreateSubAgeLink(const voAgeInfoStruct* info, voAgeLinkStruct* link,
                                    const voUUID& parentAgeInstId) {
    if (crRef<RelVaultNode> linkNode = VaultGetSubAgeLink(info)) {
        CopyLink(linkNode, linkNode->GetChildNode(kNodeType_AgeInfo, 1), link);
        return true;
    }
    CreateLinkChain(info, parentAgeInstId,
                    {"CreateSubAge", "CreateSubAge: Failed to init age (async)",
                     "CreateSubAge: Failed to download age vault (async)",
                     "CreateSubAge: Failed to create AgeLink (async)"},
                    [](ENetError made, uint32_t linkId, uint32_t ageInfoId) {
                        VaultAddChildNode(linkId, ageInfoId, 0, nullptr);
                        if (crRef<RelVaultNode> folder = VaultGetAgeSubAgesFolder())
                            VaultAddChildNode(folder->GetNodeId(), linkId, 0, nullptr);
                        else
                            Log("CreateSubAge: Couldn't find SubAges folder (async)");
                        VaultPostNotify(voVaultNotifyMsg::kRegisteredSubAgeLink, made, kAgeLinkNode,
                                        static_cast<int32_t>(linkId));
                    });
    return false;
}

uint8_t VaultAgeFindOrCreateChildAgeLink(const ST::string& parentAgeFilename,
                                         const voAgeInfoStruct* info, voAgeLinkStruct* link) {
    crRef<RelVaultNode> parentInfo;
    voAgeInfoStruct parent;
    parent.SetAgeFilename(parentAgeFilename);
    if (crRef<RelVaultNode> owned = VaultGetOwnedAgeLink(&parent))
        parentInfo = owned->GetChildNode(kNodeType_AgeInfo, 1);
    else
        parentInfo = VaultGetAgeInfoNode();
    if (!parentInfo) {
        Log("CreateChildAge: Couldn't find the parent ageinfo (async)");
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

    const uint32_t childAgesId = childAges->GetNodeId();
    CreateLinkChain(info, parentInfo->GetUuid(1),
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
        callback(kNetSuccess, device);
        return;
    }
    crRef<RelVaultNode> folder = VaultGetAgeDevicesFolder();
    if (!folder) {
        callback(kNetErrVaultNodeNotFound, {});
        return;
    }
    const uint32_t folderId = folder->GetNodeId();
    VaultCreateNode(kNodeType_TextNote, [deviceName, folderId,
                                         callback](ENetError result, crWeakRef<RelVaultNode> node) {
        if (result != kNetSuccess || !node) {
            callback(result != kNetSuccess ? result : kNetErrVaultNodeNotFound, {});
            return;
        }
        crRef<RelVaultNode> device(node.Get());
        VaultTextNoteNode note(device.Get());
        note.SetNoteType(kNoteType_Device);
        note.SetNoteTitle(deviceName);
        VaultAddChildNode(folderId, device->GetNodeId(), 0, [device, callback](ENetError added) {
            if (added != kNetSuccess)
                callback(added, {});
            else
                callback(kNetSuccess, device);
        });
    });
}

void VaultAgeRemoveDevice(const ST::string& deviceName) {
    crRef<RelVaultNode> folder = VaultGetAgeDevicesFolder();
    crRef<RelVaultNode> device = DeviceIn(folder, deviceName);
    if (!device)
        return;
    VaultRemoveChildNode(folder->GetNodeId(), device->GetNodeId(), nullptr);
    DeviceInboxes().erase(deviceName);
}

crRef<RelVaultNode> VaultAgeGetDeviceInbox(const ST::string& deviceName) {
    const auto entry = DeviceInboxes().find(deviceName);
    if (entry == DeviceInboxes().end())
        return {};
    const ST::string& inboxName = entry->second;
    crRef<RelVaultNode> parent =
        inboxName == kDevInbox ? VaultAgeGetDevice(deviceName) : VaultGetGlobalInbox();
    if (!parent)
        return {};
    crRef<NetVaultNode> templateNode = Template(kNodeType_Folder);
    templateNode->SetInt32(1, kDeviceInboxFolder);
    templateNode->SetString64(1, inboxName);
    return parent->GetChildNode(*templateNode, 1);
}

void VaultAgeSetDeviceInbox(const ST::string& deviceName, const ST::string& inboxName,
                            FVaultAgeNodeCallback callback) {
    DeviceInboxes()[deviceName] = inboxName;
    if (crRef<RelVaultNode> inbox = VaultAgeGetDeviceInbox(deviceName)) {
        callback(kNetSuccess, inbox);
        return;
    }
    if (inboxName != kDevInbox) {
        callback(kNetErrVaultNodeNotFound, {});
        return;
    }
    crRef<RelVaultNode> device = VaultAgeGetDevice(deviceName);
    if (!device) {
        callback(kNetErrVaultNodeNotFound, {});
        return;
    }
    const uint32_t deviceId = device->GetNodeId();
    VaultCreateNode(kNodeType_Folder, [inboxName, deviceId,
                                       callback](ENetError result, crWeakRef<RelVaultNode> node) {
        if (result != kNetSuccess || !node) {
            callback(result != kNetSuccess ? result : kNetErrVaultNodeNotFound, {});
            return;
        }
        crRef<RelVaultNode> folder(node.Get());
        VaultFolderNode access(folder.Get());
        access.SetFolderName(inboxName);
        access.SetFolderType(kDeviceInboxFolder);
        VaultAddChildNode(deviceId, folder->GetNodeId(), 0, [folder, callback](ENetError added) {
            if (added != kNetSuccess)
                callback(added, {});
            else
                callback(kNetSuccess, folder);
        });
    });
}

void VaultClearDeviceInboxes() {
    DeviceInboxes().clear();
}
