// The script class vtAgeVault.
#include "vfPython/pyAgeVault.h"

#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pySDL.h"
#include "vfPython/pyVaultAgeInfoNode.h"
#include "vfPython/pyVaultAgeLinkNode.h"
#include "vfPython/pyVaultFolderNode.h"
#include "vfPython/pyVaultNode.h"
#include "vfPython/pyVaultNodeGlue.h"
#include "vfPython/pyVaultTextNoteNode.h"
#include "vnUUID/voUUID.h"
#include "voSDL/voSDL.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultAgeFolders.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <cstdint>
#include <memory>

namespace {

using namespace voVault;
using namespace pyVaultGlue;
using ptAgeVault = pyGlue::Wrapper<pyAgeVault>;
using Callback = pyVaultNode::pyVaultNodeOperationCallback;

// Python reads 0 from an init slot as success and -1 as a raised exception. There is nothing to
// set up, since an instance carries no data of the age: vtAgeVault() and vtAgeVault(1, x=2) behave
// alike.
int IAgeVaultInit(PyObject*, PyObject*, PyObject*) {
    return 0; // any arguments are accepted and ignored
}

// Starts at the age node and picks the lookup by node type, then the list by its kind. A null
// reference comes back when there is no age node, which the getters below pass to IWrapOrNone.
// Just the folder and age-list types are matched by name; any other type lands in the player-list
// lookup, so a further list type needs its own case before a caller passes it.
crRef<RelVaultNode> IAgeChild(uint32_t nodeType, int32_t kind) {
    crRef<RelVaultNode> age = VaultGetAgeNode();
    if (!age)
        return {};
    switch (nodeType) {
    case kNodeType_Folder:
        return age->GetChildFolderNode(kind, 1);
    case kNodeType_AgeInfoList:
        return age->GetChildAgeInfoListNode(kind, 1);
    default:
        return age->GetChildPlayerInfoListNode(kind, 1);
    }
}

// The state record hangs below the age-info node, not below the age node that IAgeChild starts
// from. getAgeSDL and updateAgeSDL share this lookup, so both reach the record by the same path.
crRef<RelVaultNode> IAgeSDLNode() {
    crRef<RelVaultNode> info = VaultGetAgeInfoNode();
    return info ? info->GetChildNode(kNodeType_SDL, 1) : crRef<RelVaultNode>();
}

// The completion of a device operation: the callback object (started at
// once) hears the result and node, then is freed.
auto IReporter(PyObject* cbObject, uint32_t context) {
    // The lambda below captures this raw pointer, so copies of the lambda share one callback
    // object. It must run once: a second run would touch the object after the first has ended its
    // life. cbObject is null when the script left the argument out, and is passed on as such.
    auto* cb = new Callback(cbObject);
    // Runs while the arguments of the vault call are still being evaluated, so the start is
    // reported before the operation begins, even if that operation completes at once.
    cb->VaultOperationStarted(context);
    return [cb, context](ENetError result, crRef<RelVaultNode> node) {
        // The node has to be in place first, because the completion call reports it and is the
        // last use of cb.
        cb->SetNode(node);
        cb->VaultOperationComplete(context, result);
    };
}

PyObject* IGetAgeInfo(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultAgeInfoNode>(VaultGetAgeInfoNode());
}
PyObject* IGetAgeDevicesFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultFolderNode>(VaultGetAgeDevicesFolder());
}
PyObject* IGetSubAgesFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultFolderNode>(VaultGetAgeSubAgesFolder());
}
PyObject* IGetChronicleFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultFolderNode>(IAgeChild(kNodeType_Folder, kChronicleFolder));
}
PyObject* IGetBookshelfFolder(PyObject*, PyObject*) {
    // The bookshelf is stored as an age-info list, so the node type must go along with the kind:
    // it selects the matching lookup in IAgeChild.
    return IWrapOrNone<pyVaultFolderNode>(IAgeChild(kNodeType_AgeInfoList, kAgesIOwnFolder));
}
PyObject* IGetPeopleIKnowAboutFolder(PyObject*, PyObject*) {
    return IWrapOrNone<pyVaultFolderNode>(
        IAgeChild(kNodeType_PlayerInfoList, kPeopleIKnowAboutFolder));
}

PyObject* IGetSubAgeLink(PyObject*, PyObject* args) {
    PyObject* obj = nullptr;
    // The order of the two tests matters: obj is still null if the parse fails, and Check makes
    // sure that ConvertFrom below gets an object it can convert.
    if (!PyArg_ParseTuple(args, "O", &obj) || !pyAgeInfoStruct::Check(obj))
        return pyGlue::TypeError("getSubAgeLink expects a vtAgeInfoStruct");
    // The pointer leads into the script object's own record; the argument tuple keeps that object
    // alive for the length of the call.
    return IWrapOrNone<pyVaultAgeLinkNode>(
        VaultGetSubAgeLink(&pyAgeInfoStruct::ConvertFrom(obj)->fAgeInfo));
}

PyObject* IGetAgeGuid(PyObject*, PyObject*) {
    crRef<RelVaultNode> info = VaultGetAgeInfoNode();
    // Without an info node the text is that of a default voUUID, so the script gets a string here
    // and not None. The accessor works on a raw pointer, which the reference in info holds for the
    // whole function.
    const voUUID guid = info ? VaultAgeInfoNode(info.Get()).GetAgeInstanceGuid() : voUUID();
    const ST::string text = guid.AsString();
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// ---- Devices ----

PyObject* IAddDevice(PyObject*, PyObject* args) {
    ST::string name;
    PyObject* cbObject = nullptr;
    // Arguments after the | in the format are optional and leave these defaults alone:
    // addDevice("x") runs with a null callback and context 0. The context is read as a signed long
    // and cut to 32 bits when passed on, so -1 reaches the callback as 4294967295.
    long context = 0;
    if (!PyArg_ParseTuple(args, "O&|Ol", PyUnicode_STStringConverter, &name, &cbObject, &context))
        return pyGlue::TypeError(
            "addDevice expects a string, an optional object, and an optional unsigned long");
    VaultAgeAddDevice(name, IReporter(cbObject, static_cast<uint32_t>(context)));
    Py_RETURN_NONE;
}

PyObject* IRemoveDevice(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseText(args, "removeDevice expects a string", &name))
        return nullptr;
    // No result is read back, so the script gets None whether or not the age had such a device.
    VaultAgeRemoveDevice(name);
    Py_RETURN_NONE;
}

PyObject* IHasDevice(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseText(args, "hasDevice expects a string", &name))
        return nullptr;
    return PyBool_FromLong(VaultAgeHasDevice(name) ? 1 : 0);
}

PyObject* IGetDevice(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseText(args, "getDevice expects a string", &name))
        return nullptr;
    return IWrapOrNone<pyVaultTextNoteNode>(VaultAgeGetDevice(name));
}

PyObject* ISetDeviceInbox(PyObject*, PyObject* args) {
    ST::string name, inbox;
    PyObject* cbObject = nullptr;
    long context = 0;
    // Both texts stand before the | and are required. Each O& takes two targets, the converter and
    // the string it fills, so the argument list must keep that pairing.
    if (!PyArg_ParseTuple(args, "O&O&|Ol", PyUnicode_STStringConverter, &name,
                          PyUnicode_STStringConverter, &inbox, &cbObject, &context))
        return pyGlue::TypeError("setDeviceInbox expects two strings, an optional object, and an "
                                 "optional unsigned long");
    VaultAgeSetDeviceInbox(name, inbox, IReporter(cbObject, static_cast<uint32_t>(context)));
    Py_RETURN_NONE;
}

PyObject* IGetDeviceInbox(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseText(args, "getDeviceInbox expects a string", &name))
        return nullptr;
    return IWrapOrNone<pyVaultTextNoteNode>(VaultAgeGetDeviceInbox(name));
}

// ---- Chronicle: accepted and ignored ----

PyObject* IFindChronicleEntry(PyObject*, PyObject* args) {
    ST::string name;
    // The name is parsed although it is not used: a wrong type still raises TypeError, while a
    // valid name gets None.
    if (!IParseText(args, "findChronicleEntry expects a string", &name))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* IAddChronicleEntry(PyObject*, PyObject* args) {
    ST::string name, value;
    long type = 0;
    if (!PyArg_ParseTuple(args, "O&lO&", PyUnicode_STStringConverter, &name, &type,
                          PyUnicode_STStringConverter, &value))
        return pyGlue::TypeError(
            "addChronicleEntry expects a string, an unsigned long, and a string");
    Py_RETURN_NONE;
}

// ---- Age state ----

// A stored record that does not read is replaced by the defaults of the
// description the node names, and read again.
PyObject* IGetAgeSDL(PyObject*, PyObject*) {
    crRef<RelVaultNode> sdl = IAgeSDLNode();
    if (!sdl)
        Py_RETURN_NONE;
    // The accessor is given a raw pointer, so sdl has to stay in scope for as long as access is
    // used.
    VaultSDLNode access(sdl.Get());
    auto rec = std::make_unique<voStateDataRecord>();
    if (!access.GetStateDataRecord(rec.get(), voSDL::kKeepDirty)) {
        access.InitStateDataRecord(access.GetSDLName(), 0);
        // A new record is used for the second read, so nothing that the failed read left in the
        // first one can mix with the defaults.
        rec = std::make_unique<voStateDataRecord>();
        // If this read fails too the script gets None, though the node has already been reset by
        // then.
        if (!access.GetStateDataRecord(rec.get(), voSDL::kKeepDirty))
            Py_RETURN_NONE;
    }
    // Ownership of the record moves to the script object; rec is empty afterwards.
    return pySDLStateDataRecord::New(std::move(rec));
}

PyObject* IUpdateAgeSDL(PyObject*, PyObject* args) {
    // Passes the lookup function itself, not a node, so the shared helper does the fetching.
    return IUpdateSDLNode(args, "updateAgeSDL expects a vtSDLStateDataRecord", IAgeSDLNode);
}

// Python walks this table up to the all-null row, so new methods go above it. It has static
// storage because the type keeps using the entries after registration.
PyMethodDef sAgeVaultMethods[] = {
    {"getAgeInfo", IGetAgeInfo, METH_NOARGS, "Returns a vtVaultAgeInfoNode of the this Age"},
    {"getAgeDevicesFolder", IGetAgeDevicesFolder, METH_NOARGS,
     "Returns a vtVaultFolderNode of the inboxes for the devices in this Age."},
    {"getSubAgesFolder", IGetSubAgesFolder, METH_NOARGS,
     "Returns a vtVaultFolderNode of sub Age's folder."},
    {"getChronicleFolder", IGetChronicleFolder, METH_NOARGS, "Returns a vtVaultFolderNode"},
    {"getBookshelfFolder", IGetBookshelfFolder, METH_NOARGS,
     "Personal age only: Returns a vtVaultFolderNode that contains the owning player's AgesIOwn "
     "age list"},
    {"getPeopleIKnowAboutFolder", IGetPeopleIKnowAboutFolder, METH_NOARGS,
     "Returns a vtVaultPlayerInfoListNode of the players the Age knows about(?)."},
    {"getSubAgeLink", IGetSubAgeLink, METH_VARARGS,
     "Params: ageInfo\nReturns a vtVaultAgeLinkNode to 'ageInfo' (a vtAgeInfoStruct) for this "
     "Age."},
    {"getAgeGuid", IGetAgeGuid, METH_NOARGS, "Returns the current Age's guid as a string."},
    {"addDevice", IAddDevice, METH_VARARGS,
     "Params: deviceName,cb=None,cbContext=0\nAdds a device to the age"},
    {"removeDevice", IRemoveDevice, METH_VARARGS,
     "Params: deviceName\nRemoves a device from the age"},
    {"hasDevice", IHasDevice, METH_VARARGS,
     "Params: deviceName\nDoes a device with this name exist?"},
    {"getDevice", IGetDevice, METH_VARARGS,
     "Params: deviceName\nReturns the specified device (vtVaultTextNoteNode)"},
    {"setDeviceInbox", ISetDeviceInbox, METH_VARARGS,
     "Params: deviceName,inboxName,cb=None,cbContext=0\nSet's the device's inbox"},
    {"getDeviceInbox", IGetDeviceInbox, METH_VARARGS,
     "Params: deviceName\nReturns a vtVaultFolderNode of the inbox for the named device in this "
     "age."},
    {"findChronicleEntry", IFindChronicleEntry, METH_VARARGS,
     "Params: entryName\nReturns the named vtVaultChronicleNode"},
    {"addChronicleEntry", IAddChronicleEntry, METH_VARARGS,
     "Params: name,type,value\nAdds a chronicle entry with the specified type and value"},
    {"getAgeSDL", IGetAgeSDL, METH_NOARGS, "Returns the age's SDL (vtSDLStateDataRecord)"},
    {"updateAgeSDL", IUpdateAgeSDL, METH_VARARGS, "Params: pyrec\nUpdates the age's SDL"},
    {nullptr, nullptr, 0, nullptr},
};

// The size is that of the wrapper, which includes the Python object header, not that of pyAgeVault
// alone. The new and dealloc functions must name the same class, as one undoes what the other
// built.
pyGlue::ScriptType sAgeVaultType({"Vosmar.vtAgeVault", "Accessor class to the Age's vault",
                                  sizeof(ptAgeVault), pyGlue::WrapperNew<pyAgeVault>, IAgeVaultInit,
                                  pyGlue::WrapperDealloc<pyAgeVault>, sAgeVaultMethods});

} // namespace

void pyAgeVault::AddVosmarClasses(PyObject* module) {
    sAgeVaultType.AddTo(module);
}
