// The engine module's functions that find scene objects and activators by
// name, list and make clones, page rooms in and out, attach one scene object
// to another and mark a script's state record dirty. Each is one key-finder
// look-up or one message; its receiver does the work later.
#include "vfPython/koMisc.h"

#include "crResMgr.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pySceneObject.h"
#include "vfPython/voPythonFileMod.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voAttachMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voSittingModifier.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voModifier/voLogicModifier.h"
#include "voNetApp.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voResMgr/voKeyFinder.h"
#include "vogDispatch.h"

#include <vector>

namespace {

// ---- Finding -----------------------------------------------------------------

PyObject* IFindSceneobject(PyObject*, PyObject* args) {
    ST::string name;
    ST::string ageName;
    if (!PyArg_ParseTuple(args, "O&O&", PyUnicode_STStringConverter, &name,
                          PyUnicode_STStringConverter, &ageName))
        return pyGlue::TypeError("VtFindSceneobject expects two strings");
    if (!name.empty()) {
        const voKey key = voKeyFinder::Instance().StupidSearch(ageName, ST::string(),
                                                               voSceneObject::Index(), name);
        if (key)
            return pySceneObject::New(key);
    }
    PyErr_SetString(PyExc_NameError, ST::format("Sceneobject {} not found", name).c_str());
    return nullptr;
}

PyObject* IFindSceneobjects(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("VtFindSceneobjects expects a string");
    pyObjectRef list(PyList_New(0));
    if (!list || name.empty())
        return list.Release();
    std::vector<voKey> keys;
    voKeyFinder::Instance().ReallyStupidSubstringSearch(name, voSceneObject::Index(), keys);
    for (const voKey& key : keys) {
        pyObjectRef obj(pySceneObject::New(key));
        if (!obj || PyList_Append(list.Get(), obj.Get()) != 0)
            return nullptr;
    }
    return list.Release();
}

PyObject* IFindActivator(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("VtFindActivator expects a string");
    if (name.empty())
        Py_RETURN_NONE;
    std::vector<voKey> keys;
    voKeyFinder& finder = voKeyFinder::Instance();
    finder.ReallyStupidSubstringSearch(name, voLogicModifier::Index(), keys);
    finder.ReallyStupidSubstringSearch(name, voPythonFileMod::Index(), keys);
    finder.ReallyStupidSubstringSearch(name, voSittingModifier::Index(), keys);
    // Only a name that picks out one activator is an answer.
    if (keys.size() != 1)
        Py_RETURN_NONE;
    return pyKey::NewCopy(keys.front());
}

// ---- Clones --------------------------------------------------------------------

PyObject* IFindClones(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtFindClones expects a vtKey");
    pyObjectRef list(PyList_New(0));
    const voKey& key = pyKey::ConvertFrom(keyObj)->getKey();
    const voKeyImp* imp = key ? dynamic_cast<const voKeyImp*>(key.operator->()) : nullptr;
    for (size_t i = 0; list && imp && i < imp->GetNumClones(); ++i) {
        if (voKeyImp* clone = imp->GetCloneByIdx(i)) {
            pyObjectRef obj(pyKey::NewCopy(voKey(static_cast<voKeyData*>(clone))));
            if (!obj || PyList_Append(list.Get(), obj.Get()) != 0)
                return nullptr;
        }
    }
    return list.Release();
}

PyObject* ICloneKey(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    unsigned char loading = 0;
    if (!PyArg_ParseTuple(args, "O|b", &keyObj, &loading) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtCloneKey expects a vtKey and bool");
    const voKey& key = pyKey::ConvertFrom(keyObj)->getKey();
    const voNetApp* app = voNetApp::GetInstance();
    const voKey requestor = app ? app->GetKey() : voKey();
    voLoadCloneMsg* msg = nullptr;
    if (key && key->GetUoid().IsClone())
        msg = new voLoadCloneMsg(key, requestor, 0, loading != 0);
    else if (key)
        msg = new voLoadCloneMsg(key->GetUoid(), requestor, 0);
    if (!msg)
        return pyKey::NewCopy(voKey());
    const voKey clone = msg->GetCloneKey();
    msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
    msg->Send();
    return pyKey::NewCopy(clone);
}

// ---- Paging --------------------------------------------------------------------

// Page names of a str or a list of str; false for anything else.
bool IPageNames(PyObject* obj, std::vector<ST::string>* names) {
    if (PyUnicode_Check(obj)) {
        names->push_back(PyUnicode_AsSTString(obj));
        return !PyErr_Occurred();
    }
    if (!PyList_Check(obj))
        return false;
    for (Py_ssize_t i = 0; i < PyList_Size(obj); ++i) {
        PyObject* item = PyList_GetItem(obj, i); // borrowed
        if (!PyUnicode_Check(item))
            return false;
        names->push_back(PyUnicode_AsSTString(item));
        if (PyErr_Occurred())
            return false;
    }
    return true;
}

PyObject* INoResMgr(const char* function) {
    PyErr_SetString(PyExc_RuntimeError,
                    ST::format("No ResMgr present. {} needs a ResMgr to find pages. If you are "
                               "calling {} from your Python modifier __init__, move the call into "
                               "an OnInit callback to fix this error.",
                               function, function)
                        .c_str());
    return nullptr;
}

PyObject* IPageInNode(PyObject*, PyObject* args) {
    constexpr const char* kError =
        "VtPageInNode expects a string or list of strings, and optionally a string";
    PyObject* nodeObj = nullptr;
    unsigned char netForce = 0;
    ST::string ageName;
    std::vector<ST::string> names;
    if (!PyArg_ParseTuple(args, "O|bO&", &nodeObj, &netForce, PyUnicode_STStringConverter,
                          &ageName) ||
        !IPageNames(nodeObj, &names)) {
        PyErr_Clear();
        return pyGlue::TypeError(kError);
    }
    if (ageName.empty())
        ageName = NetCommGetAge().ageDatasetName;
    if (!crgResMgr::ResMgr())
        return INoResMgr("VtPageInNode");
    std::vector<voLocation> locations;
    for (const ST::string& page : names) {
        const voLocation loc = voKeyFinder::Instance().FindLocation(ageName, page);
        if (loc == voLocation::kInvalidLoc) {
            PyErr_SetString(PyExc_ValueError,
                            ST::format("Age {} has no page named {}", ageName, page).c_str());
            return nullptr;
        }
        locations.push_back(loc);
    }
    koMisc::IPageNodes(voClientMsg::kLoadRoom, locations, netForce != 0);
    Py_RETURN_NONE;
}

PyObject* IPageOutNode(PyObject*, PyObject* args) {
    ST::string page;
    unsigned char netForce = 0;
    if (!PyArg_ParseTuple(args, "O&|b", PyUnicode_STStringConverter, &page, &netForce))
        return pyGlue::TypeError("VtPageOutNode expects a string and bool");
    if (!crgResMgr::ResMgr())
        return INoResMgr("VtPageOutNode");
    const voLocation loc = voKeyFinder::Instance().FindLocation(ST::string(), page);
    if (loc == voLocation::kInvalidLoc) {
        PyErr_SetString(PyExc_ValueError,
                        ST::format("Could not find any page named {}", page).c_str());
        return nullptr;
    }
    koMisc::IPageNodes(voClientMsg::kUnloadRoom, {loc}, netForce != 0);
    Py_RETURN_NONE;
}

// ---- Attaching -----------------------------------------------------------------

PyObject* IAttach(PyObject* args, bool attach) {
    const char* error =
        attach ? "VtAttachObject expects either two vtKeys or two vtSceneobjects and bool"
               : "VtDetachObject expects either two vtKeys or two vtSceneobjects and bool";
    PyObject* childObj = nullptr;
    PyObject* parentObj = nullptr;
    unsigned char netForce = 0;
    if (!PyArg_ParseTuple(args, "OO|b", &childObj, &parentObj, &netForce))
        return pyGlue::TypeError(error);
    voKey child;
    voKey parent;
    if (pyKey::Check(childObj) && pyKey::Check(parentObj)) {
        child = pyKey::ConvertFrom(childObj)->getKey();
        parent = pyKey::ConvertFrom(parentObj)->getKey();
    } else if (pySceneObject::Check(childObj) && pySceneObject::Check(parentObj)) {
        child = pySceneObject::ConvertFrom(childObj)->getObjKey();
        parent = pySceneObject::ConvertFrom(parentObj)->getObjKey();
    } else {
        return pyGlue::TypeError(error);
    }
    if (!child)
        Py_RETURN_NONE;
    auto* msg = new voAttachMsg(parent, child->ObjectIsLoaded(),
                                attach ? voRefMsg::kOnRequest : voRefMsg::kOnRemove, voKey());
    if (netForce)
        msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

PyObject* IAttachObject(PyObject*, PyObject* args) {
    return IAttach(args, true);
}
PyObject* IDetachObject(PyObject*, PyObject* args) {
    return IAttach(args, false);
}

// ---- State records ---------------------------------------------------------------

PyObject* IDirtySynch(PyObject* args, const char* error, uint32_t extraFlags) {
    PyObject* keyObj = nullptr;
    ST::string sdlName;
    long flags = 0;
    if (!PyArg_ParseTuple(args, "OO&l", &keyObj, PyUnicode_STStringConverter, &sdlName, &flags) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError(error);
    if (voPythonFileMod* mod = pyKey::ConvertFrom(keyObj)->fPyFileMod)
        mod->DirtySynchState(sdlName, static_cast<uint32_t>(flags) | extraFlags);
    Py_RETURN_NONE;
}

PyObject* IDirtySynchState(PyObject*, PyObject* args) {
    return IDirtySynch(args, "VtDirtySynchState expects a vtKey, a string, and an unsigned long",
                       0);
}

PyObject* IDirtySynchClients(PyObject*, PyObject* args) {
    return IDirtySynch(args, "VtDirtySynchClients expects a vtKey, a string, and an unsigned long",
                       voSynchedObject::kBCastToClients);
}

PyMethodDef sSceneMethods[] = {
    {"VtFindSceneobject", IFindSceneobject, METH_VARARGS,
     "Params: name,ageName\nThis will try to find a sceneobject based on its name and what age "
     "its in\n- it will return a vtSceneObject if found- if not found then a NameError exception "
     "will happen"},
    {"VtFindSceneobjects", IFindSceneobjects, METH_VARARGS,
     "Params: name\nThis will try to find a any sceneobject containing string in name"},
    {"VtFindActivator", IFindActivator, METH_VARARGS,
     "Params: name\nThis will try to find an activator based on its name\n- it will return a "
     "vtKey if found- it will return None if not found"},
    {"VtFindClones", IFindClones, METH_VARARGS, "Params: key\nFinds all clones"},
    {"VtCloneKey", ICloneKey, METH_VARARGS, "Params: key, loading=False\nCreates clone of key"},
    {"VtPageInNode", IPageInNode, METH_VARARGS,
     "Params: nodeName, netForce=False, ageName=\"\"\nPages in node, or a list of nodes"},
    {"VtPageOutNode", IPageOutNode, METH_VARARGS,
     "Params: nodeName, netForce=False\nPages out a node"},
    {"VtAttachObject", IAttachObject, METH_VARARGS,
     "Params: child,parent,netForce=False\nAttach child to parent based on vtKey or "
     "vtSceneobject\n- childKey is the vtKey or vtSceneobject of the one being attached\n- "
     "parentKey is the vtKey or vtSceneobject of the one being attached to\n(both arguments must "
     "be vtKeys or vtSceneobjects, you cannot mix types)"},
    {"VtDetachObject", IDetachObject, METH_VARARGS,
     "Params: child,parent,netForce=False\nDetach child from parent based on vtKey or "
     "vtSceneobject\n- child is the vtKey or vtSceneobject of the one being detached\n- parent "
     "is the vtKey or vtSceneobject of the one being detached from\n(both arguments must be "
     "vtKeys or vtSceneobjects, you cannot mix types)"},
    {"VtDirtySynchState", IDirtySynchState, METH_VARARGS,
     "Params: selfKey,SDLStateName,flags\nDO NOT USE - handled by vtSDL"},
    {"VtDirtySynchClients", IDirtySynchClients, METH_VARARGS,
     "Params: selfKey,SDLStateName,flags\nDO NOT USE - handled by vtSDL"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

void koMisc::IPageNodes(int32_t action, const std::vector<voLocation>& locations, bool netForce) {
    // What the paging changes is every client's own business.
    voSynchedObject::SynchDisabledScope noSynch(true);
    auto* msg = new voClientMsg(action);
    if (netForce)
        msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
    for (const voLocation& loc : locations)
        if (loc != voLocation::kInvalidLoc)
            msg->AddRoomLoc(loc);
    SendToClient(msg);
}

const PyMethodDef* koMisc::SceneFunctions() {
    return sSceneMethods;
}
