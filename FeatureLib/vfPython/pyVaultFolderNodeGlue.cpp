// The script methods of vtVaultFolderNode, vtVaultAgeInfoListNode and
// vtVaultPlayerInfoListNode.
#include "vfPython/pyVaultFolderNode.h"
#include "vfPython/pyVaultNodeGlue.h"

#include "vfPython/pyVaultPlayerInfoNode.h"

#include "voVault/voVaultClient.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultOps.h"

#include <vector>

namespace {

using namespace pyVaultGlue;

// The owner of a member link: the local player's vault node.
uint32_t IOwnerId() {
    // Looked up at each call, so a link made in a late search answer carries the player who is
    // current then. With no player node the owner id is 0.
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    return player ? player->GetNodeId() : 0;
}

// ---- vtVaultFolderNode ----

PyObject* ISetFolderType(PyObject* self, PyObject* args) {
    int type = 0;
    if (!PyArg_ParseTuple(args, "i", &type))
        return pyGlue::TypeError("setFolderType expects an int");
    // An object that holds no node makes the setter do nothing, and the script still gets None,
    // not an exception.
    if (RelVaultNode* node = INode(self))
        VaultFolderNode(node).SetFolderType(type);
    Py_RETURN_NONE;
}
PyObject* IGetFolderType(PyObject* self, PyObject*) {
    // Without a node the script gets 0, and getFolderName below gives an empty string in the same
    // case.
    RelVaultNode* node = INode(self);
    return PyLong_FromLong(node ? VaultFolderNode(node).GetFolderType() : 0);
}
PyObject* ISetFolderName(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("setFolderName expects a string");
    if (RelVaultNode* node = INode(self))
        VaultFolderNode(node).SetFolderName(name);
    Py_RETURN_NONE;
}
PyObject* IGetFolderName(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // The name is kept in a local so that data() and size() describe one string that lives through
    // the call. Passing the size makes an empty name a valid empty Python string.
    const ST::string name = node ? VaultFolderNode(node).GetFolderName() : ST::string();
    return PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
}

// METH_NOARGS makes Python refuse arguments before the function runs, so those functions never
// read their second parameter. The all-null entry ends the table and must stay last.
PyMethodDef sFolderMethods[] = {
    {"setFolderType", ISetFolderType, METH_VARARGS, "Params: type\nSet the folder type"},
    {"getFolderType", IGetFolderType, METH_NOARGS,
     "Returns the folder type (of the standard folder types)"},
    {"setFolderName", ISetFolderName, METH_VARARGS, "Params: name\nSet the folder name"},
    {"getFolderName", IGetFolderName, METH_NOARGS, "Returns the folder's name"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- vtVaultAgeInfoListNode: the list is never changed through these ----

PyObject* IAgeIdCall(PyObject* args, const char* error, PyObject* result) {
    // The id is parsed to check the argument; the answer is the object passed in by the caller.
    long ageId = 0;
    if (!PyArg_ParseTuple(args, "l", &ageId))
        return pyGlue::TypeError(error);
    // Py_False and Py_None come in as borrowed references, while a method must return one that its
    // caller owns, so a new reference is taken here.
    return Py_NewRef(result);
}
PyObject* IHasAge(PyObject*, PyObject* args) {
    return IAgeIdCall(args, "hasAge expects a unsigned long", Py_False);
}
PyObject* IAddAge(PyObject*, PyObject* args) {
    return IAgeIdCall(args, "addAge expects a unsigned long", Py_False);
}
PyObject* IRemoveAge(PyObject*, PyObject* args) {
    return IAgeIdCall(args, "removeAge expects a unsigned long", Py_None);
}

PyMethodDef sAgeListMethods[] = {
    {"hasAge", IHasAge, METH_VARARGS,
     "Params: ageID\nReturns whether ageID is in the list of ages"},
    {"addAge", IAddAge, METH_VARARGS, "Params: ageID\nAdds ageID to list of ages"},
    {"removeAge", IRemoveAge, METH_VARARGS, "Params: ageID\nRemoves ageID from list of ages"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- vtVaultPlayerInfoListNode ----

pyVaultPlayerInfoListNode* IList(PyObject* self) {
    // The cast has no check of its own. It holds because these methods stand only in the table of
    // the player list type, and Python calls them with an instance of that type or of one derived
    // from it.
    return static_cast<pyVaultPlayerInfoListNode*>(pyVaultNodeOf(self));
}

bool IParsePlayer(PyObject* args, const char* error, uint32_t* playerId) {
    // The format "l" writes a C long, so the variable must be one. The cast below keeps the low 32
    // bits: -1 becomes 4294967295, and where long has 64 bits 4294967298 becomes 2.
    long id = 0;
    if (!PyArg_ParseTuple(args, "l", &id)) {
        // Replaces the exception PyArg_ParseTuple has set, an overflow included, so a script sees
        // one TypeError for each bad argument. A caller that gets false must return nullptr at
        // once.
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *playerId = static_cast<uint32_t>(id);
    return true;
}

PyObject* IHasPlayer(PyObject* self, PyObject* args) {
    uint32_t playerId = 0;
    if (!IParsePlayer(args, "hasPlayer expects an unsigned long", &playerId))
        return nullptr;
    return PyBool_FromLong(IList(self)->HasPlayer(playerId));
}
PyObject* IAddPlayer(PyObject* self, PyObject* args) {
    uint32_t playerId = 0;
    if (!IParsePlayer(args, "addPlayer expects an unsigned long", &playerId))
        return nullptr;
    // None comes back whether the player was linked, was a member already or is still being
    // searched for. A script that needs to know asks hasPlayer later.
    IList(self)->AddPlayer(playerId);
    Py_RETURN_NONE;
}
PyObject* IRemovePlayer(PyObject* self, PyObject* args) {
    uint32_t playerId = 0;
    if (!IParsePlayer(args, "removePlayer expects an unsigned long", &playerId))
        return nullptr;
    IList(self)->RemovePlayer(playerId);
    Py_RETURN_NONE;
}
PyObject* IGetPlayer(PyObject* self, PyObject* args) {
    uint32_t playerId = 0;
    if (!IParsePlayer(args, "getPlayer expects an unsigned long", &playerId))
        return nullptr;
    crRef<RelVaultNode> member = IList(self)->GetPlayer(playerId);
    // The empty case must be caught before New, which would otherwise make a fresh local node and
    // hide that the player is not a member.
    if (!member)
        Py_RETURN_NONE;
    return pyVaultPlayerInfoNode::New(member);
}
PyObject* ISort(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}

PyMethodDef sPlayerListMethods[] = {
    {"hasPlayer", IHasPlayer, METH_VARARGS,
     "Params: playerID\nReturns whether the 'playerID' is a member of this player info list "
     "node."},
    {"addPlayer", IAddPlayer, METH_VARARGS,
     "Params: playerID\nAdds playerID player to this player info list node."},
    {"removePlayer", IRemovePlayer, METH_VARARGS,
     "Params: playerID\nRemoves playerID player from this player info list node."},
    {"getPlayer", IGetPlayer, METH_VARARGS,
     "Params: playerID\nGets the player info node for the specified player."},
    {"sort", ISort, METH_NOARGS, "Sorts the player list by some means...?"},
    {nullptr, nullptr, 0, nullptr},
};

// The template arguments tie the script class to the node type its new objects get. The two list
// types below name the folder type as their base, so setFolderType and the other folder methods
// work on lists too and their tables hold only what they add.
pyVaultNodeType sFolderType({"Vosmar.vtVaultFolderNode", "Params: n=0\nVosmar vault folder node",
                             pyVaultNodeNew<pyVaultFolderNode, voVault::kNodeType_Folder>,
                             pyVaultNodeInitOptionalInt, sFolderMethods, pyVaultNode::Type});
pyVaultNodeType
    sAgeListType({"Vosmar.vtVaultAgeInfoListNode", "Params: n=0\nVosmar vault age info list node",
                  pyVaultNodeNew<pyVaultAgeInfoListNode, voVault::kNodeType_AgeInfoList>,
                  pyVaultNodeInitOptionalInt, sAgeListMethods, pyVaultFolderNode::Type});
pyVaultNodeType sPlayerListType(
    {"Vosmar.vtVaultPlayerInfoListNode", "Params: n=0\nVosmar vault player info list node",
     pyVaultNodeNew<pyVaultPlayerInfoListNode, voVault::kNodeType_PlayerInfoList>,
     pyVaultNodeInitOptionalInt, sPlayerListMethods, pyVaultFolderNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultFolderNode, sFolderType)
PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultAgeInfoListNode, sAgeListType)
PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultPlayerInfoListNode, sPlayerListType)

// ---- Members of a player list ----

crRef<RelVaultNode> pyVaultPlayerInfoListNode::GetPlayer(uint32_t playerId) const {
    // A list object without a node has no members: HasPlayer is then false, and RemovePlayer does
    // nothing.
    if (!fNode)
        return {};
    // Depth 1 limits the search to direct children, which is what membership means; a player-info
    // node further down does not count.
    return fNode->GetChildNode(voVault::PlayerInfoTemplate(playerId), 1);
}

void pyVaultPlayerInfoListNode::AddPlayer(uint32_t playerId) {
    // The membership test comes first so that a player who is in the list already is not linked a
    // second time.
    if (!fNode || HasPlayer(playerId))
        return;
    NetVaultNode templateNode = voVault::PlayerInfoTemplate(playerId);
    const uint32_t listId = fNode->GetNodeId();
    std::vector<uint32_t> ids;
    // The client may hold the player-info node for another reason, for example as a member of some
    // other list. Its id is then known and no search has to go to the server.
    VaultLocalFindNodes(templateNode, &ids);
    if (!ids.empty()) {
        VaultAddChildNode(listId, ids.front(), IOwnerId(), nullptr);
        return;
    }
    // The list is named by id: the answer may come after this object is gone.
    VaultFindNodes(&templateNode, [listId](ENetError, uint32_t count, const uint32_t ids[]) {
        // An answer without ids links nothing. With several ids the first is taken, as in the
        // local case above.
        if (count > 0)
            VaultAddChildNode(listId, ids[0], IOwnerId(), nullptr);
    });
}

void pyVaultPlayerInfoListNode::RemovePlayer(uint32_t playerId) {
    // fNode needs no check of its own here: GetPlayer returns empty when it is unset, so the body
    // runs only with a node. The call names the link by its two ends, the list and the member.
    if (crRef<RelVaultNode> member = GetPlayer(playerId))
        VaultRemoveChildNode(fNode->GetNodeId(), member->GetNodeId(), nullptr);
}
