// The script class vtVault: the local player's part of the vault, read from
// the client's copy of the tree at each call.
#include "vfPython/pyVault.h"

#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pySDL.h"
#include "vfPython/pyVaultAgeInfoNode.h"
#include "vfPython/pyVaultAgeLinkNode.h"
#include "vfPython/pyVaultChronicleNode.h"
#include "vfPython/pyVaultFolderNode.h"
#include "vfPython/pyVaultNode.h"
#include "vfPython/pyVaultNodeGlue.h"
#include "vfPython/pyVaultPlayerInfoNode.h"
#include "vnUUID/voUUID.h"
#include "voNetApp.h"
#include "voSDL/voSDL.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultAges.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultOps.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace voVault;
using namespace pyVaultGlue;
using ptVault = pyGlue::Wrapper<pyVault>;

int IVaultInit(PyObject*, PyObject*, PyObject*) {
    return 0; // any arguments are accepted and ignored
}

PyObject* IBool(bool value) {
    return PyBool_FromLong(value ? 1 : 0);
}

// Keeps the low 32 bits of a script's number, going through unsigned long so that negative input
// wraps in a defined way: -1 becomes 4294967295, and with a 64-bit long 4294967301 becomes 5.
uint32_t ILow32(long value) {
    return static_cast<uint32_t>(static_cast<unsigned long>(value));
}

// A direct child folder of the player's node, or empty when there is no player node or no such
// folder. The two helpers below do the same for list nodes, so the caller picks the helper by the
// type of node as well as by the kind: the buddy list, a player info list, is asked for through
// IPlayerList.
crRef<RelVaultNode> IPlayerFolder(int32_t kind) {
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    return player ? player->GetChildFolderNode(kind, 1) : crRef<RelVaultNode>();
}

crRef<RelVaultNode> IPlayerList(int32_t kind) {
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    return player ? player->GetChildPlayerInfoListNode(kind, 1) : crRef<RelVaultNode>();
}

// The result goes with pyVaultAgeInfoListNode, as that of IPlayerList goes with
// pyVaultPlayerInfoListNode; a new caller must keep helper and wrapper class matched.
crRef<RelVaultNode> IAgeList(int32_t kind) {
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    return player ? player->GetChildAgeInfoListNode(kind, 1) : crRef<RelVaultNode>();
}

// Only the file name is filled in, so a lookup with this age info is by file name alone and not
// narrowed by an instance.
void IFilenameOnly(const ST::string& filename, voAgeInfoStruct* info) {
    info->SetAgeFilename(filename);
}

// An age info that holds only the instance UUID parsed from the text (nil
// when it does not parse), its flag set either way.
void IGuidOnly(const ST::string& text, voAgeInfoStruct* info) {
    info->SetAgeInstanceGuid(voUUID(text));
    info->SetFlag(voAgeInfoStruct::kHasAgeInstanceGuid);
}

// The age info argument: a vtAgeInfoStruct only (a Ref form is refused).
bool IParseAgeInfo(PyObject* args, const char* error, voAgeInfoStruct** info) {
    // obj is borrowed from args, and the pointer handed out points into that script object. It is
    // good for the length of the method call and must not be kept beyond it.
    PyObject* obj = nullptr;
    // The order of the two tests matters: obj is still null when parsing fails, so the type check
    // may run only after a successful parse.
    if (!PyArg_ParseTuple(args, "O", &obj) || !pyAgeInfoStruct::Check(obj)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *info = &pyAgeInfoStruct::ConvertFrom(obj)->fAgeInfo;
    return true;
}

PyObject* IOwnedLinkOf(const char* filename) {
    // The age info is a search key that has to live only until the lookup returns; the result is a
    // reference to the vault's link node.
    voAgeInfoStruct info;
    IFilenameOnly(filename, &info);
    return IWrapOrNone<pyVaultAgeLinkNode>(VaultGetOwnedAgeLink(&info));
}

// The personal age's age-info node: within two levels below the ages-I-own
// list, the first age info of the file name "Personal".
crRef<RelVaultNode> IPersonalAgeSDLNode() {
    crRef<RelVaultNode> ages = VaultGetAgesIOwnFolder();
    // Empty here means that the list is not held; callers see that the same way as a missing age
    // or a missing state node.
    if (!ages)
        return {};
    // The template carries a node type and a file name and nothing else, so these two decide the
    // match.
    NetVaultNode templateNode = TypeTemplate(kNodeType_AgeInfo);
    VaultAgeInfoNode(&templateNode).SetAgeFilename("Personal");
    // Two levels are needed because the list holds link nodes and the age info hangs below its
    // link; depth 1 would reach only the links.
    crRef<RelVaultNode> ageInfo = ages->GetChildNode(templateNode, 2);
    // The state is a direct child of the age info, not of the link.
    return ageInfo ? ageInfo->GetChildNode(kNodeType_SDL, 1) : crRef<RelVaultNode>();
}

// A visit or unvisit note carrying the age info, created on the server and
// sent to the player once it exists; a failure sends nothing.
void ISendVisitNote(int32_t noteType, const voAgeInfoStruct& info, uint32_t playerId) {
    NetVaultNode templateNode = TypeTemplate(kNodeType_TextNote);
    // The accessor writes through to templateNode, so type and visit info must be set before the
    // node is sent for creation below.
    VaultTextNoteNode note(&templateNode);
    note.SetNoteType(noteType);
    note.SetVisitInfo(info);
    // The callback captures the player id by value and nothing else, because it can run after this
    // function has returned and its locals are gone.
    VaultCreateNode(&templateNode, [playerId](ENetError result, crWeakRef<RelVaultNode> node) {
        // The node arrives as a weak reference, so it is tested along with the result before it is
        // used.
        if (result == kNetSuccess && node)
            VaultSendNode(node.Get(), playerId);
    });
}

// ---- Folders and lists ----

PyObject* IGetPlayerInfo(PyObject*, PyObject*) {
    // Each step may come out empty, and both cases end at the same New call below. The script
    // therefore gets an object even without a player and cannot test for None.
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    crRef<RelVaultNode> info =
        player ? player->GetChildNode(kNodeType_PlayerInfo, 1) : crRef<RelVaultNode>();
    return pyVaultPlayerInfoNode::New(info); // empty: a new local node
}

PyObject* IGetTakUsage(PyObject*, PyObject*) {
    // The counters stay at zero when there is no player or no journals folder, so a script then
    // gets (0, 0, 0), not None.
    unsigned pictures = 0, notes = 0, markerGames = 0;
    if (crRef<RelVaultNode> journals = IPlayerFolder(kAgeJournalsFolder)) {
        RelVaultNode::RefList nodes;
        // Collects the nodes down to two levels below the journals folder, so both items directly
        // in it and items inside its child folders are counted.
        journals->GetChildNodes(2, &nodes);
        for (const crRef<RelVaultNode>& node : nodes) {
            switch (node->GetNodeType()) {
            case kNodeType_Image:
                ++pictures;
                break;
            case kNodeType_TextNote:
                ++notes;
                break;
            case kNodeType_MarkerGame:
                ++markerGames;
                break;
            // Other node types, the child folders among them, are passed over. One folder holding
            // two images and a note, with a marker game beside it, gives (2, 1, 1).
            default:
                break;
            }
        }
    }
    // The format "I" takes unsigned int, the type of the counters, and the brackets make the
    // result a tuple. The order is pictures, notes, marker games, and scripts read it by position.
    return Py_BuildValue("(III)", pictures, notes, markerGames);
}

// A missing folder becomes None here and in the other getters that go through IWrapOrNone, so
// scripts must test the result before using it.
PyObject* IGetInbox(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultFolderNode>(IPlayerFolder(kInboxFolder));
}
PyObject* IGetAvatarOutfitFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultFolderNode>(IPlayerFolder(kAvatarOutfitFolder));
}
PyObject* IGetAvatarClosetFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultFolderNode>(IPlayerFolder(kAvatarClosetFolder));
}
PyObject* IGetChronicleFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultFolderNode>(IPlayerFolder(kChronicleFolder));
}
PyObject* IGetAgeJournalsFolder(PyObject*, PyObject*) {
    // Unlike the other folder getters this one does not go through IWrapOrNone, so a script cannot
    // tell a missing journals folder by comparing with None.
    crRef<RelVaultNode> folder = IPlayerFolder(kAgeJournalsFolder);
    return pyVaultFolderNode::New(folder); // empty: a new local node
}
PyObject* IGetAllPlayersFolder(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}
PyObject* IGetIgnoreListFolder(PyObject*, PyObject*) {
    // Wrapped as a player list, not as a plain folder, so that scripts get hasPlayer, addPlayer
    // and removePlayer on it as well as the folder methods.
    return IWrapOrNone<pyVaultPlayerInfoListNode>(IPlayerList(kIgnoreListFolder));
}
PyObject* IGetBuddyListFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultPlayerInfoListNode>(IPlayerList(kBuddyListFolder));
}
PyObject* IGetPeopleIKnowAboutFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultPlayerInfoListNode>(IPlayerList(kPeopleIKnowAboutFolder));
}
PyObject* IGetAgesICanVisitFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultAgeInfoListNode>(IAgeList(kAgesICanVisitFolder));
}
PyObject* IGetAgesIOwnFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultAgeInfoListNode>(IAgeList(kAgesIOwnFolder));
}
PyObject* IGetInviteFolder(PyObject*, PyObject*) {
    // The invitations lie in a plain folder, not in an age list, hence the folder helper and the
    // folder class.
    return IWrapOrNone<pyVaultFolderNode>(IPlayerFolder(kPlayerInviteFolder));
}

// ---- Links ----

PyObject* IGetLinkToMyNeighborhood(PyObject*, PyObject*) {
    // The file name must stay the same as the one ICreateNeighborhood registers, or a newly made
    // neighborhood would not be found here.
    return IOwnedLinkOf("Neighborhood");
}
PyObject* IGetLinkToCity(PyObject*, PyObject*) {
    // IRegisterMTStation looks up its link by this same lower-case file name, so the two must
    // change together.
    return IOwnedLinkOf("city");
}
PyObject* IGetOwnedAgeLink(PyObject*, PyObject* args) {
    voAgeInfoStruct* info = nullptr;
    if (!IParseAgeInfo(args, "getOwnedAgeLink expects a vtAgeInfoStruct", &info))
        return nullptr;
    return IWrapOrNone<pyVaultAgeLinkNode>(VaultGetOwnedAgeLink(info));
}
PyObject* IGetVisitAgeLink(PyObject*, PyObject* args) {
    voAgeInfoStruct* info = nullptr;
    if (!IParseAgeInfo(args, "getVisitAgeLink expects a vtAgeInfoStruct", &info))
        return nullptr;
    // Searches the links of ages the player may visit, which are kept apart from the owned ones:
    // an age can be found here and not through getOwnedAgeLink, or the other way round.
    return IWrapOrNone<pyVaultAgeLinkNode>(VaultGetVisitAgeLink(info));
}

// ---- Chronicle ----

PyObject* IFindChronicleEntry(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("findChronicleEntry expects a string");
    // The script gives only a name, so -1 stands in the place where IAddChronicleEntryAndWait
    // passes a real type.
    return IWrapOrNone<pyVaultChronicleNode>(VaultFindChronicleEntry(name, -1));
}

// An entry of that name and type gets the new value; otherwise a new entry
// is created on the server (waiting for it) and linked under the chronicle.
void IAddChronicleEntryAndWait(const ST::string& name, int32_t type, const ST::string& value) {
    // Both name and type must match for an update. If "score" exists with type 1, adding "score"
    // with type 2 makes a second entry and leaves the first as it was.
    if (crRef<RelVaultNode> entry = VaultFindChronicleEntry(name, type)) {
        VaultChronicleNode(entry.Get()).SetEntryValue(value);
        return;
    }
    // The folder is looked up before anything is created, so without it no entry is made on the
    // server that nothing would link to.
    crRef<RelVaultNode> folder = IPlayerFolder(kChronicleFolder);
    if (!folder)
        return;
    NetVaultNode templateNode = TypeTemplate(kNodeType_Chronicle);
    // The accessor fills templateNode in place; all three fields have to be set before the create
    // call reads it.
    VaultChronicleNode chronicle(&templateNode);
    chronicle.SetEntryType(type);
    chronicle.SetEntryName(name);
    chronicle.SetEntryValue(value);
    ENetError result = kNetPending;
    // Linking needs the id of the new node, which exists only once the server has created it, so
    // the create call has to be waited for. Success is judged by the returned node, and result is
    // there because the call asks for it.
    crRef<RelVaultNode> created = VaultCreateNodeAndWait(&templateNode, &result);
    // The owner id is given as 0 here, whereas member links of a player list carry the player's
    // id. No callback is passed, so the outcome of the linking is not looked at.
    if (created)
        VaultAddChildNode(folder->GetNodeId(), created->GetNodeId(), 0, nullptr);
}

PyObject* IAddChronicleEntry(PyObject*, PyObject* args) {
    ST::string name, value;
    long type = 0;
    // Each "O&" takes two C arguments, the converter and its target, so five arguments follow
    // three format items. A format changed without its arguments makes the parser write through
    // the wrong pointers.
    if (!PyArg_ParseTuple(args, "O&lO&", PyUnicode_STStringConverter, &name, &type,
                          PyUnicode_STStringConverter, &value))
        return pyGlue::TypeError(
            "addChronicleEntry expects a string, an unsigned long, and a string");
    // Going through the low 32 bits keeps small negative types intact: -1 becomes 4294967295 and
    // then -1 again.
    IAddChronicleEntryAndWait(name, static_cast<int32_t>(ILow32(type)), value);
    Py_RETURN_NONE;
}

PyObject* IGetGlobalInbox(PyObject*, PyObject*) {
    // This inbox comes from a vault lookup of its own and not from the player's folders, so
    // IPlayerFolder has no part in it.
    return IWrapOrNone<pyVaultFolderNode>(VaultGetGlobalInbox());
}

// ---- Search ----

PyObject* IFindNode(PyObject*, PyObject* args) {
    PyObject* obj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &obj) || !pyVaultNode::Check(obj))
        return pyGlue::TypeError("findNode expects a vtVaultNode");
    // A player or system node object made by a script holds no node: there
    // is nothing to search with.
    crRef<RelVaultNode> templateNode = pyVaultNode::ConvertFrom(obj)->GetNode();
    if (!templateNode)
        Py_RETURN_NONE;
    // The client's own copy is tried first, since the search below makes the script wait for the
    // server.
    if (crRef<RelVaultNode> local = VaultGetNode(*templateNode))
        return pyVaultNode::New(local);
    std::vector<uint32_t> ids;
    // The search brings back ids only, not nodes. The order from here on is therefore fixed: find
    // the ids, fetch the node into the client's copy, then look it up there by id.
    VaultFindNodesAndWait(templateNode.Get(), &ids);
    if (ids.empty())
        Py_RETURN_NONE;
    // The fetch takes an array and a count, so the one wanted id is put into an array of length
    // one. Further matches are ignored.
    const uint32_t first[] = {ids.front()};
    VaultFetchNodesAndWait(first, 1, false);
    crRef<RelVaultNode> found = VaultGetNode(ids.front());
    // The fetch reports nothing here, so this lookup is the test of whether the node has arrived.
    if (!found)
        Py_RETURN_NONE;
    return pyVaultNode::New(found);
}

// ---- Personal age state ----

PyObject* IGetPsnlAgeSDL(PyObject*, PyObject*) {
    crRef<RelVaultNode> sdl = IPersonalAgeSDLNode();
    if (!sdl)
        Py_RETURN_NONE;
    // The record is allocated on its own because the script object takes it over below. If reading
    // fails, the unique_ptr frees it on the way out.
    auto rec = std::make_unique<voStateDataRecord>();
    if (!VaultSDLNode(sdl.Get()).GetStateDataRecord(rec.get(), voSDL::kKeepDirty))
        Py_RETURN_NONE;
    // After the move the script object owns the record. It was filled from the node, and a script
    // hands its changes back through updatePsnlAgeSDL.
    return pySDLStateDataRecord::New(std::move(rec));
}

PyObject* IUpdatePsnlAgeSDL(PyObject*, PyObject* args) {
    // The lookup is passed as a function, not as a node found beforehand. It is the same function
    // getPsnlAgeSDL uses, so reading and updating reach the state through the same path.
    return IUpdateSDLNode(args, "updatePsnlAgeSDL expects a vtSDLStateDataRecord",
                          IPersonalAgeSDLNode);
}

// ---- Where we are and what we own ----

PyObject* IInMyPersonalAge(PyObject*, PyObject*) {
    return IBool(VaultAmInMyPersonalAge());
}
PyObject* IInMyNeighborhoodAge(PyObject*, PyObject*) {
    return IBool(VaultAmInMyNeighborhoodAge());
}
PyObject* IAmOwnerOfCurrentAge(PyObject*, PyObject*) {
    return IBool(VaultAmOwnerOfCurrentAge());
}
// Other clients' scripts gate on these answers: only an owner is the
// current age's czar, and only an owned link makes an owner.
PyObject* IAmCzarOfCurrentAge(PyObject*, PyObject*) {
    return IBool(VaultAmOwnerOfCurrentAge());
}
PyObject* IAmAgeOwner(PyObject*, PyObject* args) {
    voAgeInfoStruct* info = nullptr;
    if (!IParseAgeInfo(args, "amAgeOwner expects a vtAgeInfoStruct", &info))
        return nullptr;
    // An age info that names no age would match every owned link.
    const bool namesAnAge = info->HasAgeFilename() || info->HasAgeInstanceGuid();
    // The lookup is skipped when the age info names no age: one with just a description set
    // answers False without a search. Either a file name or an instance UUID is enough to go on.
    return IBool(namesAnAge && static_cast<bool>(VaultGetOwnedAgeLink(info)));
}
PyObject* IAmAgeCzar(PyObject*, PyObject* args) {
    voAgeInfoStruct* info = nullptr;
    // The argument is still checked, so a wrong type raises TypeError, while any vtAgeInfoStruct
    // gets False.
    if (!IParseAgeInfo(args, "amAgeCzar expects a vtAgeInfoStruct", &info))
        return nullptr;
    Py_RETURN_FALSE;
}

// ---- Registrations ----

PyObject* IRegisterMTStation(PyObject*, PyObject* args) {
    ST::string stationName, spawnPoint;
    if (!PyArg_ParseTuple(args, "O&O&", PyUnicode_STStringConverter, &stationName,
                          PyUnicode_STStringConverter, &spawnPoint))
        return pyGlue::TypeError("registerMTStation expects two strings");
    voAgeInfoStruct info;
    IFilenameOnly("city", &info);
    // The station is recorded on the player's own link to the city. Without that link nothing is
    // recorded, and the script still gets None.
    if (crRef<RelVaultNode> link = VaultGetOwnedAgeLink(&info)) {
        voSpawnPointInfo point;
        // The station name becomes the title and the spawn point the name. Both are strings, so
        // nothing would report the two being swapped.
        point.SetTitle(stationName);
        point.SetName(spawnPoint);
        point.SetCameraStack(ST::string());
        // The point is added to the link node itself, and point can go out of scope afterwards.
        VaultAgeLinkNode(link.Get()).AddSpawnPoint(point);
    }
    Py_RETURN_NONE;
}

bool IParseAgeLink(PyObject* args, const char* error, voAgeLinkStruct** link) {
    // The same contract as IParseAgeInfo: the pointer handed out leads into the script object and
    // is good only while the method call runs.
    PyObject* obj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &obj) || !pyAgeLinkStruct::Check(obj)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *link = &pyAgeLinkStruct::ConvertFrom(obj)->fAgeLink;
    return true;
}

PyObject* IRegisterOwnedAge(PyObject*, PyObject* args) {
    voAgeLinkStruct* link = nullptr;
    if (!IParseAgeLink(args, "registerOwnedAge expects a vtAgeLinkStruct", &link))
        return nullptr;
    // The script waits here until the registration is through. The outcome is dropped, and None
    // comes back either way; ICreateNeighborhood is the caller that reads it.
    VaultRegisterOwnedAgeAndWait(link);
    Py_RETURN_NONE;
}

PyObject* IUnRegisterOwnedAge(PyObject*, PyObject* args) {
    ST::string filename;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &filename))
        return pyGlue::TypeError("unRegisterOwnedAge expects a string");
    voAgeInfoStruct info;
    // An owned age is named by its file name here, whereas unRegisterVisitAge below names a visit
    // by its instance UUID.
    IFilenameOnly(filename, &info);
    VaultUnregisterOwnedAge(&info);
    Py_RETURN_NONE;
}

PyObject* IRegisterVisitAge(PyObject*, PyObject* args) {
    voAgeLinkStruct* link = nullptr;
    if (!IParseAgeLink(args, "registerVisitAge expects a vtAgeLinkStruct", &link))
        return nullptr;
    // Unlike registerOwnedAge this call does not wait, so a script should not count on the visit
    // link being there as soon as it returns.
    VaultRegisterVisitAge(link);
    Py_RETURN_NONE;
}

PyObject* IUnRegisterVisitAge(PyObject*, PyObject* args) {
    ST::string guid;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &guid))
        return pyGlue::TypeError("unRegisterVisitAge expects a string");
    voAgeInfoStruct info;
    // Only the instance is filled in, so this visit is picked out even if the player may visit
    // other instances of the same age file. A text that does not parse leaves the nil UUID with
    // its flag set.
    IGuidOnly(guid, &info);
    VaultUnregisterVisitAge(&info);
    Py_RETURN_NONE;
}

// ---- Invitations ----

bool IParseLinkAndPlayer(PyObject* args, const char* error, voAgeLinkStruct** link,
                         uint32_t* playerId) {
    // obj is borrowed from args and link will point into it, so callers use link before they
    // return. The player id is read as a C long and cut to 32 bits below.
    PyObject* obj = nullptr;
    long id = 0;
    if (!PyArg_ParseTuple(args, "Ol", &obj, &id) || !pyAgeLinkStruct::Check(obj)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *link = &pyAgeLinkStruct::ConvertFrom(obj)->fAgeLink;
    *playerId = ILow32(id);
    return true;
}

PyObject* IInvitePlayerToAge(PyObject*, PyObject* args) {
    voAgeLinkStruct* link = nullptr;
    uint32_t playerId = 0;
    if (!IParseLinkAndPlayer(args,
                             "invitePlayerToAge expects a vtAgeLinkStruct and an unsigned long",
                             &link, &playerId))
        return nullptr;
    // The age info is written into the note's template before this call returns, so nothing refers
    // to the script's link object when the server answers later.
    ISendVisitNote(kNoteType_Visit, *link->GetAgeInfo(), playerId);
    Py_RETURN_NONE;
}

PyObject* IUnInvitePlayerToAge(PyObject*, PyObject* args) {
    ST::string guid;
    long id = 0;
    if (!PyArg_ParseTuple(args, "O&l", PyUnicode_STStringConverter, &guid, &id))
        return pyGlue::TypeError("unInvitePlayerToAge expects a string and an unsigned long");
    voAgeInfoStruct info;
    IGuidOnly(guid, &info);
    // At this point info holds just the UUID. When the player owns that instance, the full age
    // info replaces it, so the note can carry the file name and the other fields too; otherwise
    // the note goes out with the UUID alone.
    if (crRef<RelVaultNode> link = VaultGetOwnedAgeLink(&info)) {
        // info serves as search key first and as target now. That works because the lookup above
        // is finished by the time it is overwritten.
        if (crRef<RelVaultNode> ageInfo = link->GetChildNode(kNodeType_AgeInfo, 1))
            VaultAgeInfoNode(ageInfo.Get()).CopyTo(&info);
    }
    // Sent whether or not an owned link was found. The note is the same kind of message as the
    // invitation and differs in its note type.
    ISendVisitNote(kNoteType_UnVisit, info, ILow32(id));
    Py_RETURN_NONE;
}

PyObject* IOfferLinkToPlayer(PyObject*, PyObject* args) {
    voAgeLinkStruct* link = nullptr;
    uint32_t playerId = 0;
    if (!IParseLinkAndPlayer(args,
                             "offerLinkToPlayer expects a vtAgeLinkStruct and an unsigned long",
                             &link, &playerId))
        return nullptr;
    Py_RETURN_NONE;
}

// ---- A new neighborhood ----

// The user-defined name and description of a neighborhood of that player:
// "Jess'" and "Jess' Hood", "Ann's" and "Ann's Hood".
void INameNeighborhood(const ST::string& player, voAgeInfoStruct* info) {
    // back() needs a non-empty string, so the length is tested first. An empty name counts as not
    // ending in s and gives "'s" as the user-defined name.
    const bool endsInS = !player.empty() && (player.back() == 's' || player.back() == 'S');
    const char* suffix = endsInS ? "'" : "'s";
    info->SetAgeUserDefinedName(ST::format("{}{}", player, suffix));
    // Reads the instance name from info, so the caller must have set it already. With "Hood" set
    // there, the player "Ann" gives "Ann's Hood".
    info->SetAgeDescription(ST::format("{}{} {}", player, suffix, info->GetAgeInstanceName()));
}

PyObject* ICreateNeighborhood(PyObject*, PyObject*) {
    // The old link is found before the new one exists and dropped only when
    // the new registration succeeded, so a failure leaves the player with
    // the neighborhood they had.
    voAgeInfoStruct hood;
    // hood is only the key for finding the old link; the new neighborhood is described in link
    // further down.
    IFilenameOnly("Neighborhood", &hood);
    // Stays unset when the player has no neighborhood yet, or when the link has no age info below
    // it, and the removal at the end is then skipped.
    voUUID oldInstance;
    if (crRef<RelVaultNode> oldLink = VaultGetOwnedAgeLink(&hood)) {
        if (crRef<RelVaultNode> oldInfo = oldLink->GetChildNode(kNodeType_AgeInfo, 1))
            oldInstance = VaultAgeInfoNode(oldInfo.Get()).GetAgeInstanceGuid();
    }

    voAgeLinkStruct link;
    // Points into link, so every field set through info below is part of what gets registered. It
    // must not be used after link is gone.
    voAgeInfoStruct* info = link.GetAgeInfo();
    info->SetAgeFilename("Neighborhood");
    info->SetAgeInstanceName("Hood");
    // The fresh UUID is what tells the new neighborhood from the old one, since both have the same
    // age file name.
    info->SetAgeInstanceGuid(voUUID::Generate());
    info->SetFlag(voAgeInfoStruct::kHasAgeInstanceGuid);
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    // This has to come after the instance name is set, because the description is built from it.
    // Without a client app the player name is taken as empty.
    INameNeighborhood(app ? app->GetPlayerName() : ST::string(), info);

    if (!VaultRegisterOwnedAgeAndWait(&link))
        Py_RETURN_NONE;
    if (oldInstance.IsSet()) {
        // Only the old UUID is given and the file name is left out on purpose: by now two links
        // named "Neighborhood" can exist, and the file name alone would fit the new one as well.
        voAgeInfoStruct old;
        old.SetAgeInstanceGuid(oldInstance);
        VaultUnregisterOwnedAge(&old);
    }
    Py_RETURN_NONE;
}

// ---- Public and private ages ----

// Whether the request went out: false for an age the player does not own
// or without an auth connection.
PyObject* ISetAgePublic(PyObject*, PyObject* args) {
    PyObject* obj = nullptr;
    // The format "b" writes an unsigned char, so the variable must be one. True arrives as 1, and
    // a number outside 0 to 255, such as 256, fails the parse and ends in the TypeError.
    unsigned char makePublic = 0;
    const char* error =
        "setAgePublic expects a vtAgeInfoStruct or vtVaultAgeInfoNode and a boolean";
    if (!PyArg_ParseTuple(args, "Ob", &obj, &makePublic))
        return pyGlue::TypeError(error);
    // Filled in one of two ways: from an age info struct by way of the player's owned link, or
    // directly from a node object, which holds the age-info node already.
    crRef<RelVaultNode> ageInfoNode;
    if (pyAgeInfoStruct::Check(obj)) {
        if (crRef<RelVaultNode> link =
                VaultGetOwnedAgeLink(&pyAgeInfoStruct::ConvertFrom(obj)->fAgeInfo))
            ageInfoNode = link->GetChildNode(kNodeType_AgeInfo, 1);
        // Covers both a missing owned link and a link with no age info below it; either way no
        // request is sent.
        if (!ageInfoNode)
            Py_RETURN_FALSE;
    } else if (pyVaultAgeInfoNode::Check(obj)) {
        ageInfoNode = pyVaultAgeInfoNode::ConvertFrom(obj)->GetNode();
        // A script's node object can be without a node, and this is answered with False, not with
        // an exception, since the argument has the right type.
        if (!ageInfoNode)
            Py_RETURN_FALSE;
    } else {
        return pyGlue::TypeError(error);
    }
    // Any value but 0 means public, so 2 works like True. True as the answer says that the request
    // was sent, not that the age has changed yet.
    return IBool(VaultSetAgePublic(ageInfoNode.Get(), makePublic != 0));
}

// Scripts call the methods by the names in the first column, so renaming one breaks them, while
// the C++ functions can be renamed freely. The flag must fit the way the function reads its
// arguments: one that parses args needs METH_VARARGS, because with METH_NOARGS it would be handed
// a null pointer.
PyMethodDef sVaultMethods[] = {
    {"getPlayerInfo", IGetPlayerInfo, METH_NOARGS,
     "Returns a vtVaultNode of type kNodeTypePlayerInfo of the current player"},
    {"getTakUsage", IGetTakUsage, METH_NOARGS,
     "Returns a tuple with usage statistics of the Tak (# of pics, # of text notes, # of marker "
     "games)"},
    {"getInbox", IGetInbox, METH_NOARGS,
     "Returns a vtVaultFolderNode of the current player's inbox folder."},
    {"getAvatarOutfitFolder", IGetAvatarOutfitFolder, METH_NOARGS,
     "Do not use.\nReturns a vtVaultFolderNode of the avatars outfit."},
    {"getAvatarClosetFolder", IGetAvatarClosetFolder, METH_NOARGS,
     "Do not use.\nReturns a vtVaultFolderNode of the avatars outfit in their closet."},
    {"getChronicleFolder", IGetChronicleFolder, METH_NOARGS,
     "Returns a vtVaultFolderNode of the current player's chronicle folder."},
    {"getAgeJournalsFolder", IGetAgeJournalsFolder, METH_NOARGS,
     "Returns a vtVaultFolderNode of the current player's age journals folder."},
    {"getAllPlayersFolder", IGetAllPlayersFolder, METH_NOARGS,
     "Returns a vtVaultPlayerInfoListNode of the all players folder."},
    {"getIgnoreListFolder", IGetIgnoreListFolder, METH_NOARGS,
     "Returns a vtVaultPlayerInfoListNode of the current player's ignore list folder."},
    {"getBuddyListFolder", IGetBuddyListFolder, METH_NOARGS,
     "Returns a vtVaultPlayerInfoListNode of the current player's buddy list folder."},
    {"getPeopleIKnowAboutFolder", IGetPeopleIKnowAboutFolder, METH_NOARGS,
     "Returns a vtVaultPlayerInfoListNode of the current player's people I know about (Recent) "
     "list folder."},
    {"getAgesICanVisitFolder", IGetAgesICanVisitFolder, METH_NOARGS,
     "Returns a vtVaultFolderNode of ages I can visit"},
    {"getAgesIOwnFolder", IGetAgesIOwnFolder, METH_NOARGS,
     "Returns a vtVaultFolderNode of ages that I own"},
    {"getInviteFolder", IGetInviteFolder, METH_NOARGS, "Returns a vtVaultFolderNode of invites"},
    {"getLinkToMyNeighborhood", IGetLinkToMyNeighborhood, METH_NOARGS,
     "Returns a vtVaultAgeLinkNode that will go to my neighborhood"},
    {"getLinkToCity", IGetLinkToCity, METH_NOARGS,
     "Returns a vtVaultAgeLinkNode that will go to the city"},
    {"getOwnedAgeLink", IGetOwnedAgeLink, METH_VARARGS,
     "Params: ageInfo\nReturns a vtVaultAgeLinkNode to my owned age(ageInfo)"},
    {"getVisitAgeLink", IGetVisitAgeLink, METH_VARARGS,
     "Params: ageInfo\nReturns a vtVaultAgeLinkNode for a visitor to age(ageInfo)"},
    {"findChronicleEntry", IFindChronicleEntry, METH_VARARGS,
     "Params: entryName\nReturns a vtVaultNode of type kNodeTypeChronicle of the current "
     "player's chronicle entry by entryName."},
    {"addChronicleEntry", IAddChronicleEntry, METH_VARARGS,
     "Params: entryName,type,string\nAdds an entry to the player's chronicle with a value of "
     "'string'."},
    {"getGlobalInbox", IGetGlobalInbox, METH_NOARGS,
     "Returns a vtVaultFolderNode of the global inbox folder."},
    {"findNode", IFindNode, METH_VARARGS,
     "Params: templateNode\nFind the node matching the template"},
    {"getPsnlAgeSDL", IGetPsnlAgeSDL, METH_NOARGS, "Returns the personal age SDL"},
    {"updatePsnlAgeSDL", IUpdatePsnlAgeSDL, METH_VARARGS,
     "Params: pyrec\nUpdates the personal age SDL to the specified data"},
    {"inMyPersonalAge", IInMyPersonalAge, METH_NOARGS, "Are we in the player's personal age?"},
    {"inMyNeighborhoodAge", IInMyNeighborhoodAge, METH_NOARGS,
     "Are we in the player's neighborhood age?"},
    {"amOwnerOfCurrentAge", IAmOwnerOfCurrentAge, METH_NOARGS,
     "Are we the owner of the current age?"},
    {"amCzarOfCurrentAge", IAmCzarOfCurrentAge, METH_NOARGS,
     "Are we the czar (WTH is this?) of the current age?"},
    {"amAgeOwner", IAmAgeOwner, METH_VARARGS,
     "Params: ageInfo\nAre we the owner of the specified age?"},
    {"amAgeCzar", IAmAgeCzar, METH_VARARGS,
     "Params: ageInfo\nAre we the czar (WTH is this?) of the specified age?"},
    {"registerMTStation", IRegisterMTStation, METH_VARARGS,
     "Params: stationName,mtSpawnPoint\nRegisters this player at the specified mass-transit "
     "point"},
    {"registerOwnedAge", IRegisterOwnedAge, METH_VARARGS,
     "Params: link\nRegisters the specified age as owned by the player"},
    {"unRegisterOwnedAge", IUnRegisterOwnedAge, METH_VARARGS,
     "Params: ageFilename\nUnregisters the specified age so it's no longer owned by this player"},
    {"registerVisitAge", IRegisterVisitAge, METH_VARARGS,
     "Params: link\nRegister this age as visitable by this player"},
    {"unRegisterVisitAge", IUnRegisterVisitAge, METH_VARARGS,
     "Params: guid\nUnregisters the specified age so it can no longer be visited by this player"},
    {"invitePlayerToAge", IInvitePlayerToAge, METH_VARARGS,
     "Params: link,playerID\nSends an invitation to visit the age to the specified player"},
    {"unInvitePlayerToAge", IUnInvitePlayerToAge, METH_VARARGS,
     "Params: guid,playerID\nRevokes the invitation to visit the age"},
    {"offerLinkToPlayer", IOfferLinkToPlayer, METH_VARARGS,
     "Params: link,playerID\nOffer a one-time link to the specified player"},
    {"createNeighborhood", ICreateNeighborhood, METH_NOARGS, "Creates a new neighborhood"},
    {"setAgePublic", ISetAgePublic, METH_VARARGS,
     "Params: ageInfo,makePublic\nMakes the specified age public or private"},
    {nullptr, nullptr, 0, nullptr},
};

// The instance size, the allocation and the release must all be for the same wrapped class.
// Changing pyVault in one of the three and not in the others would give objects the wrong size or
// the wrong cleanup.
pyGlue::ScriptType sVaultType({"Vosmar.vtVault", "Accessor class to the player's vault",
                               sizeof(ptVault), pyGlue::WrapperNew<pyVault>, IVaultInit,
                               pyGlue::WrapperDealloc<pyVault>, sVaultMethods});

} // namespace

// Until this has run, the module has no vtVault for scripts to create.
void pyVault::AddVosmarClasses(PyObject* module) {
    sVaultType.AddTo(module);
}
