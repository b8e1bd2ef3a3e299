// The script class vtNetLinkingMgr and the enum class VtLinkingRules.
#include "vfPython/pyNetLinkingMgr.h"

#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyGlue.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetCommon/voNetCommonConstants.h"

#include <cstdint>

namespace {

using ptNetLinkingMgr = pyGlue::Wrapper<pyNetLinkingMgr>;

int ILinkingMgrInit(PyObject*, PyObject*, PyObject*) {
    return 0; // any arguments are accepted and ignored
}

// Asked for at each use, so no script object holds a pointer to the manager.
voNetLinkingMgr* IMgr() {
    return voNetLinkingMgr::GetInstance();
}

// Keeps the low 32 bits whether long has 32 bits, as on Windows, or 64, as on 64-bit Linux. The
// step through unsigned long makes the wrap well defined: -1 becomes 4294967295 and, with a 64-bit
// long, 4294967298 becomes 2.
uint32_t ILow32(long value) {
    return static_cast<uint32_t>(static_cast<unsigned long>(value));
}

// Shared by the methods whose one argument is a player id. On failure the TypeError is set with
// the caller's text and *playerId is left alone, so the caller has only to return null. Where long
// has 32 bits, an id above 2147483647 does not fit "l" and ends in that same TypeError.
bool IParsePlayer(PyObject* args, const char* error, uint32_t* playerId) {
    long id = 0;
    if (!PyArg_ParseTuple(args, "l", &id)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *playerId = ILow32(id);
    return true;
}

PyObject* IIsEnabled(PyObject*, PyObject*) {
    return PyBool_FromLong(IMgr()->IsEnabled() ? 1 : 0);
}

PyObject* ISetEnabled(PyObject*, PyObject* args) {
    unsigned char enable = 0;
    // "b" reads a small unsigned integer: True and False arrive as 1 and 0, any other value up to
    // 255 counts as true, and -1 or 256 fails the parse.
    if (!PyArg_ParseTuple(args, "b", &enable))
        return pyGlue::TypeError("setEnabled expects a boolean");
    IMgr()->SetEnabled(enable != 0);
    Py_RETURN_NONE;
}

// Only ageLink is required. What the script leaves out keeps the value set here before parsing: an
// empty animation name and both sounds on. linkToAge(link, linkOutSfx=False) thus passes an empty
// name, true and false.
PyObject* ILinkToAge(PyObject*, PyObject* args, PyObject* kwds) {
    // The names must stand in the order of the format string and of the output pointers, with null
    // at the end; swapping two would silently exchange what the keywords mean.
    static const char* kwlist[] = {"ageLink", "anim", "linkInSfx", "linkOutSfx", nullptr};
    PyObject* linkObj = nullptr;
    ST::string anim;
    unsigned char linkInSfx = 1, linkOutSfx = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "O|O&bb", const_cast<char**>(kwlist), &linkObj,
                                     PyUnicode_STStringConverter, &anim, &linkInSfx, &linkOutSfx) ||
        !pyAgeLinkStruct::Check(linkObj))
        return pyGlue::TypeError(
            "linkToAge expects a vtAgeLinkStruct and an optional link anim name");
    // Passes the address of the link inside the script's own object, not of a copy. The arguments
    // of the running call keep that object alive until LinkToAge returns.
    IMgr()->LinkToAge(&pyAgeLinkStruct::ConvertFrom(linkObj)->fAgeLink, anim, linkInSfx != 0,
                      linkOutSfx != 0);
    Py_RETURN_NONE;
}

PyObject* ILinkToMyPersonalAge(PyObject*, PyObject*) {
    IMgr()->LinkToMyPersonalAge();
    Py_RETURN_NONE;
}

// The book that links home is the avatar's own; it is not gated by the
// linking manager's flag. Without a local avatar nothing happens.
PyObject* ILinkToMyPersonalAgeWithBook(PyObject*, PyObject*) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    // Covers a missing avatar manager as well as a missing avatar; the script gets None in both
    // cases.
    if (voArmatureMod* avatar = mgr ? mgr->GetLocalAvatar() : nullptr)
        avatar->PersonalLink();
    Py_RETURN_NONE;
}

PyObject* ILinkToMyNeighborhoodAge(PyObject*, PyObject*) {
    IMgr()->LinkToMyNeighborhoodAge();
    Py_RETURN_NONE;
}

PyObject* ILinkPlayerHere(PyObject*, PyObject* args) {
    uint32_t playerId = 0;
    if (!IParsePlayer(args, "linkPlayerHere expects an unsigned long", &playerId))
        return nullptr;
    IMgr()->LinkPlayerHere(playerId);
    Py_RETURN_NONE;
}

// Parses for itself because the id comes second, but cuts it to 32 bits just as IParsePlayer does.
// The class check runs only after the parser has filled linkObj.
PyObject* ILinkPlayerToAge(PyObject*, PyObject* args) {
    PyObject* linkObj = nullptr;
    long id = 0;
    if (!PyArg_ParseTuple(args, "Ol", &linkObj, &id) || !pyAgeLinkStruct::Check(linkObj))
        return pyGlue::TypeError("linkPlayerToAge expects a vtAgeLinkStruct and an unsigned long");
    IMgr()->LinkPlayerToAge(&pyAgeLinkStruct::ConvertFrom(linkObj)->fAgeLink, ILow32(id));
    Py_RETURN_NONE;
}

PyObject* ILinkToPlayersAge(PyObject*, PyObject* args) {
    uint32_t playerId = 0;
    if (!IParsePlayer(args, "linkToPlayersAge expects an unsigned long", &playerId))
        return nullptr;
    IMgr()->LinkToPlayersAge(playerId);
    Py_RETURN_NONE;
}

// Each Ref object holds its own copy: fetching the previous link leaves an
// object of the current one as it was.
PyObject* IGetCurrAgeLink(PyObject*, PyObject*) {
    return pyAgeLinkStructRef::New(*IMgr()->GetAgeLink());
}

PyObject* IGetPrevAgeLink(PyObject*, PyObject*) {
    return pyAgeLinkStructRef::New(*IMgr()->GetPrevAgeLink());
}

// The flags must agree with the function's signature. ILinkToAge takes a third parameter for
// keywords, which METH_KEYWORDS makes the interpreter pass; its cast goes through void (*)()
// because the type differs from PyCFunction and a direct cast can draw a compiler warning.
PyMethodDef sLinkingMgrMethods[] = {
    {"isEnabled", IIsEnabled, METH_NOARGS, "True if linking is enabled."},
    {"setEnabled", ISetEnabled, METH_VARARGS, "Params: enable\nEnable/Disable linking."},
    {"linkToAge", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ILinkToAge)),
     METH_VARARGS | METH_KEYWORDS,
     "Params: ageLink, linkAnim\nLinks to ageLink (vtAgeLinkStruct, string)"},
    {"linkToMyPersonalAge", ILinkToMyPersonalAge, METH_NOARGS, "Link to my Personal Age"},
    {"linkToMyPersonalAgeWithIlvaneBook", ILinkToMyPersonalAgeWithBook, METH_NOARGS,
     "Link to my Personal Age with the IlvaneBook"},
    {"linkToMyNeighborhoodAge", ILinkToMyNeighborhoodAge, METH_NOARGS,
     "Link to my Neighborhood Age"},
    {"linkPlayerHere", ILinkPlayerHere, METH_VARARGS,
     "Params: pid\nlink player(pid) to where I am"},
    {"linkPlayerToAge", ILinkPlayerToAge, METH_VARARGS,
     "Params: ageLink,pid\nLink player(pid) to ageLink"},
    {"linkToPlayersAge", ILinkToPlayersAge, METH_VARARGS,
     "Params: pid\nLink me to where player(pid) is"},
    {"getCurrAgeLink", IGetCurrAgeLink, METH_NOARGS, "Get the vtAgeLinkStruct for the current age"},
    {"getPrevAgeLink", IGetPrevAgeLink, METH_NOARGS,
     "Get the vtAgeLinkStruct for the previous age"},
    {nullptr, nullptr, 0, nullptr},
};

// The methods ignore self and go to the one manager, so any number of vtNetLinkingMgr objects act
// on the same state and dropping one changes nothing.
pyGlue::ScriptType
    sLinkingMgrType({"Vosmar.vtNetLinkingMgr", "Constructor to get access to the net link manager",
                     sizeof(ptNetLinkingMgr), pyGlue::WrapperNew<pyNetLinkingMgr>, ILinkingMgrInit,
                     pyGlue::WrapperDealloc<pyNetLinkingMgr>, sLinkingMgrMethods});

} // namespace

void pyNetLinkingMgr::AddVosmarClasses(PyObject* module) {
    sLinkingMgrType.AddTo(module);
}

void pyNetLinkingMgr::AddVosmarConstantsClasses(PyObject* module) {
    using namespace voNetCommon::LinkingRules;
    // The numbers come from the engine's own constants, so scripts follow when those change. A
    // rule added to the engine still needs a line here before scripts can name it.
    pyEnum::MakeEnum(module, "VtLinkingRules",
                     {{"kBasicLink", static_cast<int>(kBasicLink)},
                      {"kOriginalBook", static_cast<int>(kOriginalBook)},
                      {"kSubAgeBook", static_cast<int>(kSubAgeBook)},
                      {"kOwnedBook", static_cast<int>(kOwnedBook)},
                      {"kVisitBook", static_cast<int>(kVisitBook)},
                      {"kChildAgeBook", static_cast<int>(kChildAgeBook)}});
}
