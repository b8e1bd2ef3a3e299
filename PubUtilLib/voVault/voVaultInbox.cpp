#include "voVault/voVaultInbox.h"

#include "CoreLib/stFormat.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultAges.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultOps.h"

namespace {

using namespace voVault;

// A note is read as visit information; false (refused with a line) when
// its text is not that.
bool ReadNote(RelVaultNode* note, voAgeInfoStruct* info) {
    if (VaultTextNoteNode(note).GetVisitInfo(info))
        return true;
    voStatusLog::RefuseRecord(
        "VaultTextNoteNode",
        ST::format("inbox note {}: the text is not visit information", note->GetNodeId()));
    return false;
}

// Anyone may drop a node into the player's inbox, so a note acts only when
// its creator (the player the server names in CreatorId) owns the age it
// names. A visit's owners are known once the registration has downloaded
// the age: the chain checks them there. An unvisit's are those below the
// visit link's age info, which the player's tree holds.
void ProcessVisit(RelVaultNode* inbox, RelVaultNode* note) {
    voAgeLinkStruct link; // the basic rule and the default spawn point
    if (ReadNote(note, link.GetAgeInfo()))
        VaultRegisterVisitAgeFrom(&link, note->GetCreatorId());
    VaultRemoveChildNode(inbox->GetNodeId(), note->GetNodeId(), nullptr);
}

// An unvisit for an age the player cannot visit withdraws nothing and only
// posts its notice with link id 0, as it always did.
bool MayUnvisit(const RelVaultNode& note, const voAgeInfoStruct& info) {
    crRef<RelVaultNode> link = VaultGetVisitAgeLink(&info);
    if (!link)
        return true;
    crRef<RelVaultNode> ageInfo = link->GetChildNode(kNodeType_AgeInfo, 1);
    if (ageInfo && VaultAgeInfoHasOwner(*ageInfo, note.GetCreatorId()))
        return true;
    VaultLog()->AddLine(ST::format("Inbox: unvisit note {} for {} from player {}, who owns no "
                                   "such age, is refused",
                                   note.GetNodeId(), info.GetAgeFilename(), note.GetCreatorId()));
    return false;
}

void ProcessUnvisit(RelVaultNode* inbox, RelVaultNode* note) {
    voAgeInfoStruct info;
    if (ReadNote(note, &info) && MayUnvisit(*note, info))
        VaultUnregisterVisitAge(&info);
    VaultRemoveChildNode(inbox->GetNodeId(), note->GetNodeId(), nullptr);
}

bool IsNoteOfType(RelVaultNode& node, int32_t noteType) {
    return node.GetNodeType() == kNodeType_TextNote &&
           VaultTextNoteNode(&node).GetNoteType() == noteType;
}

// The inbox's direct children that are notes of that type, in the order
// the tree lists them.
RelVaultNode::RefList NotesIn(const crRef<RelVaultNode>& inbox, int32_t noteType) {
    RelVaultNode::RefList children, notes;
    inbox->GetChildNodes(1, &children);
    for (crRef<RelVaultNode>& child : children)
        if (IsNoteOfType(*child, noteType))
            notes.push_back(std::move(child));
    return notes;
}

void ProcessOne(RelVaultNode* note, int32_t noteType,
                void (*process)(RelVaultNode*, RelVaultNode*)) {
    crRef<RelVaultNode> inbox = VaultGetPlayerInboxFolder();
    if (!inbox || !note || !IsNoteOfType(*note, noteType) ||
        !inbox->IsParentOf(note->GetNodeId(), 1))
        return;
    process(inbox.Get(), note);
}

} // namespace

void VaultProcessPlayerInbox() {
    crRef<RelVaultNode> inbox = VaultGetPlayerInboxFolder();
    if (!inbox)
        return;
    for (const crRef<RelVaultNode>& note : NotesIn(inbox, kNoteType_Visit))
        ProcessVisit(inbox.Get(), note.Get());
    for (const crRef<RelVaultNode>& note : NotesIn(inbox, kNoteType_UnVisit))
        ProcessUnvisit(inbox.Get(), note.Get());
}

void VaultProcessVisitNote(RelVaultNode* note) {
    ProcessOne(note, kNoteType_Visit, ProcessVisit);
}

void VaultProcessUnvisitNote(RelVaultNode* note) {
    ProcessOne(note, kNoteType_UnVisit, ProcessUnvisit);
}
