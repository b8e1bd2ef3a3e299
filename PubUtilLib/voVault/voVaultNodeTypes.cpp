/*
 * Gives node types their short log names and builds the template nodes used for searches and
 * creations. The templates build on one another: the type is set first, then a typed accessor
 * fills in the one field that narrows it, so FolderTemplate(22, 1) yields a folder whose Int32_1
 * is 1, the inbox kind.
 */
#include "voVault/voVaultNodeTypes.h"

#include "voVault/voVaultNodeAccess.h"

const char* voVault::NodeTypeShortName(uint32_t nodeType) {
    switch (nodeType) {
    case kNodeType_VNodeMgrPlayer:
        return "PLR";
    case kNodeType_VNodeMgrAge:
        return "AGE";
    case kNodeType_Folder:
        return "FLDR";
    case kNodeType_PlayerInfo:
        return "PLRINFO";
    case kNodeType_System:
        return "SYSTEM";
    case kNodeType_Image:
        return "IMG";
    case kNodeType_TextNote:
        return "TXT";
    case kNodeType_SDL:
        return "SDL";
    case kNodeType_AgeLink:
        return "LINK";
    case kNodeType_Chronicle:
        return "CRN";
    case kNodeType_PlayerInfoList:
        return "PLRINFOLIST";
    case kNodeType_AgeInfo:
        return "AGEINFO";
    case kNodeType_AgeInfoList:
        return "AGEINFOLIST";
    case kNodeType_MarkerGame:
        return "MRKRGAME";
    // The parameter is a plain uint32_t, so numbers outside the enum land here too, as do the
    // unused types such as 4 or 31.
    default:
        return "???";
    }
}

NetVaultNode voVault::TypeTemplate(uint32_t nodeType) {
    NetVaultNode templateNode;
    templateNode.SetNodeType(nodeType);
    return templateNode;
}

NetVaultNode voVault::FolderTemplate(uint32_t nodeType, int32_t folderType) {
    NetVaultNode templateNode = TypeTemplate(nodeType);
    VaultFolderNode(&templateNode).SetFolderType(folderType);
    return templateNode;
}

NetVaultNode voVault::PlayerInfoTemplate(uint32_t playerId) {
    NetVaultNode templateNode = TypeTemplate(kNodeType_PlayerInfo);
    VaultPlayerInfoNode(&templateNode).SetPlayerId(playerId);
    return templateNode;
}
