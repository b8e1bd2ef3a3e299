/*
 * Publishes the vault's numeric constants to Python as six enumeration classes added to one
 * module. Each class is built from a list that pairs a script-side name with the engine's own
 * constant, so a value changed in the engine headers reaches scripts on the next build without an
 * edit here. The classes do not depend on one another, and the error state is cleared after each.
 */
#include "vfPython/pyVault.h"

#include "vfPython/pyGlue.h"

#include "voMessage/voVaultNotifyMsg.h"
#include "voVault/voVaultNodeTypes.h"

// Any Python error already pending when this is called is wiped as well, so a caller that cares
// about an earlier failure must deal with it first. The function reports nothing back: a class
// that failed shows only by its absence from the module.
void pyVault::AddVosmarConstantsClasses(PyObject* module) {
    using namespace voVault;
    // Each class on its own: one that fails must not keep the next from
    // being made, nor leave its error for the module's creation.
    pyEnum::MakeEnum(module, "VtVaultNodeTypes",
                     {
                         {"kInvalidNode", kNodeType_Invalid},
                         {"kVNodeMgrPlayerNode", kNodeType_VNodeMgrPlayer},
                         {"kVNodeMgrAgeNode", kNodeType_VNodeMgrAge},
                         {"kFolderNode", kNodeType_Folder},
                         {"kPlayerInfoNode", kNodeType_PlayerInfo},
                         {"kImageNode", kNodeType_Image},
                         {"kTextNoteNode", kNodeType_TextNote},
                         {"kSDLNode", kNodeType_SDL},
                         {"kAgeLinkNode", kNodeType_AgeLink},
                         {"kChronicleNode", kNodeType_Chronicle},
                         {"kPlayerInfoListNode", kNodeType_PlayerInfoList},
                         {"kAgeInfoNode", kNodeType_AgeInfo},
                         {"kAgeInfoListNode", kNodeType_AgeInfoList},
                         {"kMarkerGameNode", kNodeType_MarkerGame},
                     });
    // The next MakeEnum calls into Python, which must not be entered with an error still set,
    // since a later step could take the old error for its own.
    PyErr_Clear();
    // The order is the scripts' own: kAllAgeGlobalSDLNodesFolder follows
    // kAllPlayersFolder.
    pyEnum::MakeEnum(module, "VtVaultStandardNodes",
                     {
                         {"kUserDefinedNode", kUserDefinedNode},
                         {"kInboxFolder", kInboxFolder},
                         {"kBuddyListFolder", kBuddyListFolder},
                         {"kIgnoreListFolder", kIgnoreListFolder},
                         {"kPeopleIKnowAboutFolder", kPeopleIKnowAboutFolder},
                         {"kChronicleFolder", kChronicleFolder},
                         {"kAvatarOutfitFolder", kAvatarOutfitFolder},
                         {"kAgeTypeJournalFolder", kAgeTypeJournalFolder},
                         {"kSubAgesFolder", kSubAgesFolder},
                         {"kHoodMembersFolder", kHoodMembersFolder},
                         {"kAllPlayersFolder", kAllPlayersFolder},
                         {"kAllAgeGlobalSDLNodesFolder", kAllAgeGlobalSDLNodesFolder},
                         {"kAgeMembersFolder", kAgeMembersFolder},
                         {"kAgeJournalsFolder", kAgeJournalsFolder},
                         {"kAgeInstanceSDLNode", kAgeInstanceSDLNode},
                         {"kCanVisitFolder", kCanVisitFolder},
                         {"kAgeOwnersFolder", kAgeOwnersFolder},
                         {"kPlayerInfoNode", kPlayerInfoNode},
                         {"kPublicAgesFolder", kPublicAgesFolder},
                         {"kAgesIOwnFolder", kAgesIOwnFolder},
                         {"kAgesICanVisitFolder", kAgesICanVisitFolder},
                         {"kAvatarClosetFolder", kAvatarClosetFolder},
                         {"kGlobalInboxFolder", kGlobalInboxFolder},
                     });
    PyErr_Clear();
    // This class and the next both hold a name kGeneric. They do not clash, because each name
    // lives inside its own class, but the engine constants behind them differ: one is a note type,
    // the other a note subtype.
    pyEnum::MakeEnum(module, "VtVaultTextNoteTypes",
                     {
                         {"kGeneric", kNoteType_Generic},
                         {"kQSAPetition", kNoteType_QSAPetition},
                     });
    PyErr_Clear();
    pyEnum::MakeEnum(module, "VtVaultTextNoteSubTypes", {{"kGeneric", kNoteSubType_Generic}});
    PyErr_Clear();
    // These constants are pyVault's own, found in class scope before the voVault names that the
    // using directive brings in. They run without gaps from kVaultConnected at 1 to
    // kVaultDisconnected at 9, so a new event belongs at the end of the enumeration; one put in
    // the middle would shift the numbers after it.
    pyEnum::MakeEnum(module, "VtVaultCallbackTypes",
                     {
                         {"kVaultConnected", kVaultConnected},
                         {"kVaultNodeSaved", kVaultNodeSaved},
                         {"kVaultNodeRefAdded", kVaultNodeRefAdded},
                         {"kVaultRemovingNodeRef", kVaultRemovingNodeRef},
                         {"kVaultNodeRefRemoved", kVaultNodeRefRemoved},
                         {"kVaultNodeInitialized", kVaultNodeInitialized},
                         {"kVaultOperationFailed", kVaultOperationFailed},
                         {"kVaultNodeAdded", kVaultNodeAdded},
                         {"kVaultDisconnected", kVaultDisconnected},
                     });
    PyErr_Clear();
    // These values come from the notification message class, so a script can compare the type it
    // receives with these names directly.
    pyEnum::MakeEnum(module, "VtVaultNotifyTypes",
                     {
                         {"kRegisteredOwnedAge", voVaultNotifyMsg::kRegisteredOwnedAge},
                         {"kRegisteredVisitAge", voVaultNotifyMsg::kRegisteredVisitAge},
                         {"kUnRegisteredOwnedAge", voVaultNotifyMsg::kUnRegisteredOwnedAge},
                         {"kUnRegisteredVisitAge", voVaultNotifyMsg::kUnRegisteredVisitAge},
                         {"kPublicAgeCreated", voVaultNotifyMsg::kPublicAgeCreated},
                         {"kPublicAgeRemoved", voVaultNotifyMsg::kPublicAgeRemoved},
                     });
    // The last clear matters as much as the others: Python turns a function that returns a result
    // with an error still set into a SystemError, so a leftover here could make the whole module
    // fail.
    PyErr_Clear();
}
