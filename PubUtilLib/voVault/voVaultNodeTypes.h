// voVault: the kinds of vault node and what the client makes of them.
//
// A node's type (NodeType) says which generic fields carry which value;
// folders, player-info lists and age-info lists carry one of the standard
// folder kinds in Int32_1, text notes their note type in Int32_1 and image
// nodes their image type. Manager nodes (player and age, types 2 to 20) root
// the subtrees the client downloads; type 0 in the client's node table marks
// a place-holder known only by id. Searches of the node table and of a
// node's relatives match against template nodes made here.
#pragma once

#include "vnNetProtocol/voNetVaultNode.h"

#include <cstdint>

namespace voVault {

enum NodeTypes : uint32_t {
    kNodeType_Invalid = 0,
    kNodeType_VNodeMgrLow = 1,
    kNodeType_VNodeMgrPlayer = 2,
    kNodeType_VNodeMgrAge = 3,
    kNodeType_VNodeMgr_UNUSED00 = 4,
    kNodeType_VNodeMgr_UNUSED01 = 5,
    kNodeType_VNodeMgr_UNUSED02 = 6,
    kNodeType_VNodeMgr_UNUSED03 = 7,
    kNodeType_VNodeMgrHigh = 21,
    kNodeType_Folder = 22,
    kNodeType_PlayerInfo = 23,
    kNodeType_System = 24,
    kNodeType_Image = 25,
    kNodeType_TextNote = 26,
    kNodeType_SDL = 27,
    kNodeType_AgeLink = 28,
    kNodeType_Chronicle = 29,
    kNodeType_PlayerInfoList = 30,
    kNodeType_UNUSED00 = 31,
    kNodeType_UNUSED01 = 32,
    kNodeType_AgeInfo = 33,
    kNodeType_AgeInfoList = 34,
    kNodeType_MarkerGame = 35,
};

// Folder kinds, in Int32_1 of folders and of player- and age-info lists.
enum StandardNodes : int32_t {
    kUserDefinedNode = 0,
    kInboxFolder,
    kBuddyListFolder,
    kIgnoreListFolder,
    kPeopleIKnowAboutFolder,
    kVaultMgrGlobalDataFolder,
    kChronicleFolder,
    kAvatarOutfitFolder,
    kAgeTypeJournalFolder,
    kSubAgesFolder,
    kDeviceInboxFolder,
    kHoodMembersFolder,
    kAllPlayersFolder,
    kAgeMembersFolder,
    kAgeJournalsFolder,
    kAgeDevicesFolder,
    kAgeInstanceSDLNode,
    kAgeGlobalSDLNode,
    kCanVisitFolder,
    kAgeOwnersFolder,
    kAllAgeGlobalSDLNodesFolder,
    kPlayerInfoNode,
    kPublicAgesFolder,
    kAgesIOwnFolder,
    kAgesICanVisitFolder,
    kAvatarClosetFolder,
    kAgeInfoNode,
    kSystemNode,
    kPlayerInviteFolder,
    kQSAPlayersFolder,
    kGlobalInboxFolder,
    kChildAgesFolder,
    kGameScoresFolder,
    kLastStandardNode, // the count
};

// Text notes: note type in Int32_1, subtype in Int32_2.
enum NoteTypes : int32_t {
    kNoteType_Generic = 0,
    kNoteType_QSAPetition,
    kNoteType_Device,
    kNoteType_Invite,
    kNoteType_Visit,
    kNoteType_UnVisit,
    kNumNoteTypes,
};
enum NoteSubTypes : int32_t { kNoteSubType_Generic = 0 };

// Image nodes: image type in Int32_1.
enum ImageTypes : int32_t { kNone = 0, kJPEG, kPNG };

// The short name the vault log prints for a node type ("FLDR"); "???" for
// every type without one.
const char* NodeTypeShortName(uint32_t nodeType);

// Player, age and the other manager types: strictly between
// kNodeType_VNodeMgrLow and kNodeType_VNodeMgrHigh.
constexpr bool IsManagerNodeType(uint32_t nodeType) {
    return nodeType > kNodeType_VNodeMgrLow && nodeType < kNodeType_VNodeMgrHigh;
}

// Templates: nodes with only the fields a search matches on, or a creation
// starts from, set. A plain value: searches take it by reference, creations
// by address (the request copies it out at once).
NetVaultNode TypeTemplate(uint32_t nodeType);
// A folder, player-info list or age-info list of that folder kind (Int32_1).
NetVaultNode FolderTemplate(uint32_t nodeType, int32_t folderType);
// The player-info node of that player (UInt32_1 holds the player's id).
NetVaultNode PlayerInfoTemplate(uint32_t playerId);

} // namespace voVault
