/*
 * Lets scripts ask for vault and network work through plain functions gathered in one method
 * table. Each handler that takes arguments parses them first and raises TypeError if they do not
 * fit, then passes the request on. The public-age and invitation requests return None without
 * reporting an outcome, while the download and node update wait for the vault before they return.
 * The device level is read from the player's chronicle and is the one function here that returns a
 * value.
 */
#include "vfPython/pyVaultRequests.h"

#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyGlue.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voVault/voVaultAges.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The server keeps invitation addresses in a field of 64 units, the last
// one a terminator.
constexpr size_t kMaxInviteAddressBytes = 63;

PyObject* ICreatePublicAge(PyObject*, PyObject* args) {
    PyObject* infoObj = nullptr;
    // The type check runs only after a successful parse, so infoObj is never null there. Once it
    // has passed, ConvertFrom below can be used without a null test.
    if (!PyArg_ParseTuple(args, "O", &infoObj) || !pyAgeInfoStruct::Check(infoObj))
        return pyGlue::TypeError("VtCreatePublicAge expects a vtAgeInfoStruct object");
    VaultSetOwnedAgePublic(&pyAgeInfoStruct::ConvertFrom(infoObj)->fAgeInfo, true);
    Py_RETURN_NONE;
}

PyObject* IRemovePublicAge(PyObject*, PyObject* args) {
    ST::string guidText;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &guidText))
        return pyGlue::TypeError("VtRemovePublicAge expects a string");
    // Unparsable text leaves the nil identifier, which the vault matches
    // to no owned age.
    voAgeInfoStruct info;
    // The identifier is the only field filled in, so it alone tells the vault which age is meant.
    info.SetAgeInstanceGuid(voUUID(guidText));
    VaultSetOwnedAgePublic(&info, false);
    Py_RETURN_NONE;
}

PyObject* IGetPublicAgeList(PyObject*, PyObject* args) {
    ST::string ageName;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &ageName))
        return pyGlue::TypeError("VtGetPublicAgeList expects a string");
    // Only starts the request. The list reaches scripts later through gotPublicAgeList, so None
    // here does not mean that any ages were found.
    NetCommGetPublicAgeList(ageName, nullptr);
    Py_RETURN_NONE;
}

PyObject* ISendFriendInvite(PyObject*, PyObject* args) {
    ST::string address;
    // Stays "Friend" when the script leaves out the second argument, because the parser does not
    // touch an optional target that has no value.
    ST::string toName = "Friend";
    if (!PyArg_ParseTuple(args, "O&|O&", PyUnicode_STStringConverter, &address,
                          PyUnicode_STStringConverter, &toName))
        return pyGlue::TypeError(
            "VtSendFriendInvite expects a string and optionally another string");
    // The size counts UTF-8 bytes, not characters: 63 ASCII letters pass and 64 raise, and so do
    // 32 letters of two bytes each.
    if (address.size() > kMaxInviteAddressBytes)
        return pyGlue::TypeError("VtSendFriendInvite: Email address too long");

    // Without a player node there is nowhere to keep the invite identifier, so nothing is sent and
    // the script gets None. The reference must outlive the accessor below, which is given a bare
    // pointer.
    crRef<RelVaultNode> node = VaultGetPlayerNode();
    if (!node)
        Py_RETURN_NONE;
    // One invite identifier per player, made on the first invitation and
    // saved with the node.
    VaultPlayerNode player(node.Get());
    voUUID invite = player.GetInviteUuid();
    // A stored identifier is reused, so later invitations from this player carry the same one. A
    // new one is stored before the invitation goes out.
    if (invite.IsNull()) {
        invite = voUUID::Generate();
        player.SetInviteUuid(invite);
    }
    NetCommSendFriendInvite(address, toName, invite);
    Py_RETURN_NONE;
}

PyObject* IVaultDownload(PyObject*, PyObject* args) {
    unsigned int nodeId = 0;
    if (!PyArg_ParseTuple(args, "I", &nodeId))
        return pyGlue::TypeError("VtVaultDownload expects an unsigned int");
    // Blocks the calling script. The handler looks at no result, so None comes back whether or not
    // the tree arrived.
    VaultDownloadAndWait("PyVaultDownload", nodeId, nullptr);
    Py_RETURN_NONE;
}

PyObject* IForceVaultNodeUpdate(PyObject*, PyObject* args) {
    unsigned int nodeId = 0;
    if (!PyArg_ParseTuple(args, "I", &nodeId))
        return pyGlue::TypeError("VtForceVaultNodeUpdate expects an unsigned int");
    // The fetch takes an array and a count, so the single id is wrapped in an array of one.
    const uint32_t ids[] = {nodeId};
    VaultFetchNodesAndWait(ids, 1, true);
    Py_RETURN_NONE;
}

// A player without the chronicle entry gets 0, the same answer as an entry whose value is 0.
PyObject* IGetLocalTakLevel(PyObject*, PyObject*) {
    long level = 0;
    if (crRef<RelVaultNode> entry = VaultFindChronicleEntry("PlayerTakLevel", -1)) {
        // Decimal, "0x" hexadecimal or leading-zero octal; text without
        // digits reads as 0.
        const ST::string value = VaultChronicleNode(entry.Get()).GetEntryValue();
        // Base 0 lets the prefix choose: "10" gives 10, "0x10" gives 16 and "010" gives 8. Reading
        // stops at the first character that does not fit, so "2b" gives 2.
        level = std::strtol(value.c_str(), nullptr, 0);
    }
    return PyLong_FromLong(level);
}

PyMethodDef sVaultRequestMethods[] = {
    {"VtCreatePublicAge", ICreatePublicAge, METH_VARARGS,
     "Params: ageInfo\nCreate a public instance of the given age."},
    {"VtRemovePublicAge", IRemovePublicAge, METH_VARARGS,
     "Params: ageInstanceGuid\nRemove a public instance of the given age."},
    {"VtGetPublicAgeList", IGetPublicAgeList, METH_VARARGS,
     "Params: ageName\nGet list of public ages for the given age name.\nThe age list will be "
     "delivered asynchronously through the callback method gotPublicAgeList(self,ageList). "
     "ageList is a list of tuple(vtAgeInfoStruct,nPlayersInAge)"},
    {"VtSendFriendInvite", ISendFriendInvite, METH_VARARGS,
     "Params: emailAddress, toName = \"Friend\"\nSends an email with invite code"},
    {"VtVaultDownload", IVaultDownload, METH_VARARGS,
     "Params: nodeId\nDownloads the vault tree of the given nodeid"},
    {"VtForceVaultNodeUpdate", IForceVaultNodeUpdate, METH_VARARGS,
     "Params: nodeId\nForces a vault node to update"},
    {"VtGetLocalTakLevel", IGetLocalTakLevel, METH_NOARGS, "returns local player's tak level"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// The caller gets a pointer to the static table, not a copy, and finds its end by the entry with
// null fields.
const PyMethodDef* pyVaultRequests::ModuleFunctions() {
    return sVaultRequestMethods;
}
