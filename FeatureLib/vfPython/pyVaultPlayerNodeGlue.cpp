// The script methods of vtVaultPlayerNode: readers of the player node's
// fields; its setters take their argument and change nothing.
#include "vfPython/pyVaultNodeGlue.h"
#include "vfPython/pyVaultPlayerNode.h"

#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

namespace {

using namespace pyVaultGlue;

// A setter that only checks its argument.
PyObject* IAccept(PyObject* args, const char* format, const char* error) {
    // One target for each kind of argument. PyArg_ParseTuple writes through untyped pointers, so
    // each format must reach the branch with the matching variable: "O&" needs the converter and
    // the string, "b" writes one byte and "l" a long.
    ST::string text;
    long number = 0;
    unsigned char flag = 0;
    int parsed = 0;
    // Only the first letter of the format decides. Whatever is neither 'O' nor 'b' is parsed into
    // the long, so a format of another type needs a branch of its own.
    if (format[0] == 'O')
        parsed = PyArg_ParseTuple(args, format, PyUnicode_STStringConverter, &text);
    else if (format[0] == 'b')
        parsed = PyArg_ParseTuple(args, format, &flag);
    else
        parsed = PyArg_ParseTuple(args, format, &number);
    if (!parsed) {
        // Replaces the parser's own exception, so the script sees a TypeError with the method's
        // text even when the parser reported an overflow, as it does for 256 with "b".
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    Py_RETURN_NONE;
}

// The setters leave out self because they never look at the node; they behave the same on an
// object that holds none.
PyObject* ISetPlayerName(PyObject*, PyObject* args) {
    return IAccept(args, "O&", "setPlayerName expects a string");
}
// An object without a node answers with an empty string. The other readers likewise fall back to
// empty text, False or 0 instead of raising.
PyObject* IGetPlayerName(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IText(node ? VaultPlayerNode(node).GetPlayerName() : ST::string());
}
PyObject* ISetAvatarShapeName(PyObject*, PyObject* args) {
    return IAccept(args, "O&", "setAvatarShapeName expects a string");
}
PyObject* IGetAvatarShapeName(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IText(node ? VaultPlayerNode(node).GetAvatarShapeName() : ST::string());
}
PyObject* ISetDisabled(PyObject*, PyObject* args) {
    return IAccept(args, "b", "setDisabled expects a boolean");
}
// The node test guards the read, and any nonzero stored value counts as disabled.
PyObject* IIsDisabled(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return PyBool_FromLong(node && VaultPlayerNode(node).GetDisabled() != 0);
}
PyObject* ISetOnlineTime(PyObject*, PyObject* args) {
    return IAccept(args, "l", "setOnlineTime expects an unsigned long");
}
PyObject* IGetOnlineTime(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return PyLong_FromUnsignedLong(node ? VaultPlayerNode(node).GetOnlineTime() : 0);
}

PyMethodDef sMethods[] = {
    {"setPlayerName", ISetPlayerName, METH_VARARGS, "Params: name\nSets the player's name"},
    {"getPlayerName", IGetPlayerName, METH_NOARGS, "Returns the player's name"},
    {"setAvatarShapeName", ISetAvatarShapeName, METH_VARARGS,
     "Params: name\nSets the avatar's 'shape'"},
    {"getAvatarShapeName", IGetAvatarShapeName, METH_NOARGS, "Returns the avatar's 'shape'"},
    {"setDisabled", ISetDisabled, METH_VARARGS, "Params: state\nDisables/enables the avatar"},
    {"isDisabled", IIsDisabled, METH_VARARGS, "Is the avatar disabled?"},
    {"setOnlineTime", ISetOnlineTime, METH_VARARGS, "Params: time\nSets the avatar's online time"},
    {"getOnlineTime", IGetOnlineTime, METH_NOARGS, "Returns the avatar's online time"},
    {nullptr, nullptr, 0, nullptr},
};

// The false argument makes an object created by a script start without a node, unlike the node
// classes that leave it out. Until it is given one, the readers above return their fallback
// values.
pyVaultNodeType sType({"Vosmar.vtVaultPlayerNode", "Vosmar vault player node",
                       pyVaultNodeNew<pyVaultPlayerNode, voVault::kNodeType_VNodeMgrPlayer, false>,
                       pyVaultNodeInitAnything, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultPlayerNode, sType)
