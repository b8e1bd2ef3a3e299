#include "vfPython/pyAgeInfoStruct.h"

#include "vfPython/pyGlue.h"
#include "vnEncryption/voChecksum.h"

#include <string>

namespace {

template <class T>
T* IThis(PyObject* self) {
    return reinterpret_cast<pyGlue::Wrapper<T>*>(self)->fThis;
}

template <class T>
T* IConvert(PyObject* obj, bool ok, const char* error) {
    if (!ok) {
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    return IThis<T>(obj);
}

PyObject* IString(const ST::string& text) {
    return voPython::ConvertFrom(text);
}

// ---- Age info (both classes) ---------------------------------------------

const voAgeInfoStruct* IAnyAgeInfo(PyObject* obj) {
    if (pyAgeInfoStruct::Check(obj))
        return &IThis<pyAgeInfoStruct>(obj)->fAgeInfo;
    if (pyAgeInfoStructRef::Check(obj))
        return &IThis<pyAgeInfoStructRef>(obj)->fAgeInfo;
    return nullptr;
}

template <class T>
PyObject* IInfoCopyFrom(PyObject* self, PyObject* args) {
    PyObject* other = nullptr;
    const voAgeInfoStruct* from = nullptr;
    if (!PyArg_ParseTuple(args, "O", &other) || !(from = IAnyAgeInfo(other)))
        return pyGlue::TypeError("copyFrom expects a vtAgeInfoStruct or vtAgeInfoStructRef");
    IThis<T>(self)->fAgeInfo.CopyFrom(from);
    Py_RETURN_NONE;
}

template <class T, const ST::string& (voAgeInfoStruct::*Get)() const>
PyObject* IInfoGetText(PyObject* self, PyObject*) {
    return IString((IThis<T>(self)->fAgeInfo.*Get)());
}

// A text setter: the record's own setter keeps the rule that an empty text
// only clears the flag.
template <class T, void (voAgeInfoStruct::*Set)(const ST::string&)>
PyObject* IInfoSetText(PyObject* self, PyObject* args, const char* error) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError(error);
    (IThis<T>(self)->fAgeInfo.*Set)(text);
    Py_RETURN_NONE;
}

template <class T>
PyObject* ISetAgeFilename(PyObject* self, PyObject* args) {
    return IInfoSetText<T, &voAgeInfoStruct::SetAgeFilename>(self, args,
                                                             "setAgeFilename expects a string");
}
template <class T>
PyObject* ISetAgeInstanceName(PyObject* self, PyObject* args) {
    return IInfoSetText<T, &voAgeInfoStruct::SetAgeInstanceName>(
        self, args, "setAgeInstanceName expects a string");
}
template <class T>
PyObject* ISetAgeUserDefinedName(PyObject* self, PyObject* args) {
    return IInfoSetText<T, &voAgeInfoStruct::SetAgeUserDefinedName>(
        self, args, "setAgeUserDefinedName expects a string");
}
template <class T>
PyObject* ISetAgeDescription(PyObject* self, PyObject* args) {
    return IInfoSetText<T, &voAgeInfoStruct::SetAgeDescription>(
        self, args, "setAgeDescription expects a string");
}

template <class T>
PyObject* IGetAgeInstanceGuid(PyObject* self, PyObject*) {
    T* info = IThis<T>(self);
    info->fAgeInstanceGuidStr = info->fAgeInfo.GetAgeInstanceGuid().AsString();
    return IString(info->fAgeInstanceGuidStr);
}

PyObject* ISetAgeInstanceGuid(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("setAgeInstanceGuid expects a string");
    IThis<pyAgeInfoStruct>(self)->SetAgeInstanceGuid(text);
    Py_RETURN_NONE;
}

// The Ref form parses every text as UUID text.
PyObject* IRefSetAgeInstanceGuid(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("setAgeInstanceGuid expects a string");
    voUUID guid;
    guid.FromString(text); // a text that does not parse leaves the nil UUID
    IThis<pyAgeInfoStructRef>(self)->fAgeInfo.SetAgeInstanceGuid(guid);
    Py_RETURN_NONE;
}

template <class T>
PyObject* IGetAgeSequenceNumber(PyObject* self, PyObject*) {
    return PyLong_FromLong(IThis<T>(self)->fAgeInfo.GetAgeSequenceNumber());
}

template <class T>
PyObject* ISetAgeSequenceNumber(PyObject* self, PyObject* args) {
    long number = 0;
    if (!PyArg_ParseTuple(args, "l", &number))
        return pyGlue::TypeError("setAgeSequenceNumber expects a long");
    IThis<T>(self)->fAgeInfo.SetAgeSequenceNumber(static_cast<uint32_t>(number));
    Py_RETURN_NONE;
}

PyObject* IGetAgeLanguage(PyObject* self, PyObject*) {
    return PyLong_FromLong(IThis<pyAgeInfoStruct>(self)->fAgeInfo.GetAgeLanguage());
}

PyObject* ISetAgeLanguage(PyObject* self, PyObject* args) {
    long lang = 0;
    if (!PyArg_ParseTuple(args, "l", &lang))
        return pyGlue::TypeError("setAgeLanguage expects a long");
    IThis<pyAgeInfoStruct>(self)->fAgeInfo.SetAgeLanguage(static_cast<uint32_t>(lang));
    Py_RETURN_NONE;
}

bool IAsciiEqualNoCase(const ST::string& a, const ST::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a.data()[i];
        char y = b.data()[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

template <class T>
PyObject* IGetDisplayName(PyObject* self, PyObject*) {
    const voAgeInfoStruct& info = IThis<T>(self)->fAgeInfo;
    const ST::string& instance = info.GetAgeInstanceName();
    const ST::string& user = info.GetAgeUserDefinedName();
    if (IAsciiEqualNoCase(user, instance))
        return IString(instance);
    const int32_t seq = info.GetAgeSequenceNumber();
    if (seq <= 0)
        return IString(ST::format("{} {}", user, instance));
    return IString(ST::format("{} ({}) {}", user, seq, instance));
}

PyObject* IAgeInfoCompare(PyObject* a, PyObject* b, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError,
                        "invalid comparison for a vtAgeInfoStruct object");
        return nullptr;
    }
    bool equal = false;
    if (pyAgeInfoStruct::Check(a) && pyAgeInfoStruct::Check(b))
        equal = IThis<pyAgeInfoStruct>(a)->fAgeInfo.IsEqualTo(&IThis<pyAgeInfoStruct>(b)->fAgeInfo);
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

int IAcceptAnything(PyObject*, PyObject*, PyObject*) {
    return 0;
}

// ---- Age links (both classes) ----------------------------------------------

const voAgeLinkStruct* IAnyAgeLink(PyObject* obj) {
    if (pyAgeLinkStruct::Check(obj))
        return &IThis<pyAgeLinkStruct>(obj)->fAgeLink;
    if (pyAgeLinkStructRef::Check(obj))
        return &IThis<pyAgeLinkStructRef>(obj)->fAgeLink;
    return nullptr;
}

const voSpawnPointInfo* IAnySpawnPoint(PyObject* obj) {
    if (pySpawnPointInfo::Check(obj))
        return &IThis<pySpawnPointInfo>(obj)->fInfo;
    if (pySpawnPointInfoRef::Check(obj))
        return &IThis<pySpawnPointInfoRef>(obj)->fInfo;
    return nullptr;
}

template <class T>
PyObject* ILinkCopyFrom(PyObject* self, PyObject* args) {
    PyObject* other = nullptr;
    const voAgeLinkStruct* from = nullptr;
    if (!PyArg_ParseTuple(args, "O", &other) || !(from = IAnyAgeLink(other)))
        return pyGlue::TypeError("copyFrom expects a vtAgeLinkStruct or vtAgeLinkStructRef");
    IThis<T>(self)->fAgeLink.CopyFrom(from);
    Py_RETURN_NONE;
}

template <class T>
PyObject* IGetAgeInfo(PyObject* self, PyObject*) {
    return pyAgeInfoStructRef::New(*IThis<T>(self)->fAgeLink.GetAgeInfo());
}

template <class T>
PyObject* ISetAgeInfo(PyObject* self, PyObject* args) {
    PyObject* info = nullptr;
    if (!PyArg_ParseTuple(args, "O", &info) || !pyAgeInfoStruct::Check(info))
        return pyGlue::TypeError("setAgeInfo expects a vtAgeInfoStruct");
    IThis<T>(self)->fAgeLink.GetAgeInfo()->CopyFrom(&IThis<pyAgeInfoStruct>(info)->fAgeInfo);
    Py_RETURN_NONE;
}

PyObject* IGetParentAgeFilename(PyObject* self, PyObject*) {
    return IString(IThis<pyAgeLinkStruct>(self)->fAgeLink.GetParentAgeFilename());
}

PyObject* ISetParentAgeFilename(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("setParentAgeFilename expects a string");
    IThis<pyAgeLinkStruct>(self)->fAgeLink.SetParentAgeFilename(name);
    Py_RETURN_NONE;
}

template <class T>
PyObject* IGetLinkingRules(PyObject* self, PyObject*) {
    return PyLong_FromLong(IThis<T>(self)->fAgeLink.GetLinkingRules());
}

template <class T>
PyObject* ISetLinkingRules(PyObject* self, PyObject* args) {
    int rule = 0;
    if (!PyArg_ParseTuple(args, "i", &rule))
        return pyGlue::TypeError("setLinkingRules expects an int");
    // The record keeps the low eight bits as a signed rule.
    IThis<T>(self)->fAgeLink.SetLinkingRules(static_cast<int8_t>(rule & 0xFF));
    Py_RETURN_NONE;
}

template <class T>
PyObject* IGetSpawnPoint(PyObject* self, PyObject*) {
    return pySpawnPointInfoRef::New(IThis<T>(self)->fAgeLink.SpawnPoint());
}

template <class T>
PyObject* ISetSpawnPoint(PyObject* self, PyObject* args) {
    PyObject* obj = nullptr;
    const voSpawnPointInfo* point = nullptr;
    if (!PyArg_ParseTuple(args, "O", &obj) || !(point = IAnySpawnPoint(obj)))
        return pyGlue::TypeError(
            "setSpawnPoint expects a vtSpawnPointInfo or a vtSpawnPointInfoRef");
    IThis<T>(self)->fAgeLink.SetSpawnPoint(*point);
    Py_RETURN_NONE;
}

PyObject* IAgeLinkCompare(PyObject* a, PyObject* b, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError,
                        "invalid comparison for a vtAgeLinkStruct object");
        return nullptr;
    }
    bool equal = false;
    if (pyAgeLinkStruct::Check(a) && pyAgeLinkStruct::Check(b)) {
        const voAgeLinkStruct& x = IThis<pyAgeLinkStruct>(a)->fAgeLink;
        const voAgeLinkStruct& y = IThis<pyAgeLinkStruct>(b)->fAgeLink;
        equal = !(x.HasAgeInfo() && y.HasAgeInfo() && !x.GetAgeInfo()->IsEqualTo(y.GetAgeInfo()));
    }
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

// ---- Spawn points (both classes) -------------------------------------------

template <class T, const ST::string& (voSpawnPointInfo::*Get)() const>
PyObject* ISpawnGet(PyObject* self, PyObject*) {
    return IString((IThis<T>(self)->fInfo.*Get)());
}

template <class T, void (voSpawnPointInfo::*Set)(const ST::string&)>
PyObject* ISpawnSet(PyObject* self, PyObject* args, const char* error) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError(error);
    (IThis<T>(self)->fInfo.*Set)(text);
    Py_RETURN_NONE;
}
template <class T>
PyObject* ISetTitle(PyObject* self, PyObject* args) {
    return ISpawnSet<T, &voSpawnPointInfo::SetTitle>(self, args, "setTitle expects a string");
}
template <class T>
PyObject* ISetName(PyObject* self, PyObject* args) {
    return ISpawnSet<T, &voSpawnPointInfo::SetName>(self, args, "setName expects a string");
}
template <class T>
PyObject* ISetCameraStack(PyObject* self, PyObject* args) {
    return ISpawnSet<T, &voSpawnPointInfo::SetCameraStack>(self, args,
                                                           "setCameraStack expects a string");
}

int ISpawnPointInit(PyObject* self, PyObject* args, PyObject*) {
    constexpr const char* kError = "__init__ expects two optional strings, or no parameters";
    const Py_ssize_t count = PyTuple_Size(args);
    ST::string texts[2];
    bool ok = count <= 2;
    for (Py_ssize_t i = 0; ok && i < count; ++i)
        ok = PyUnicode_STStringConverter(PyTuple_GET_ITEM(args, i), &texts[i]) != 0;
    if (ok && texts[0].empty() != texts[1].empty())
        ok = false;
    if (!ok) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, kError);
        return -1;
    }
    if (!texts[0].empty()) {
        voSpawnPointInfo& info = IThis<pySpawnPointInfo>(self)->fInfo;
        info.SetTitle(texts[0]);
        info.SetName(texts[1]);
    }
    return 0;
}

template <int Which>
int IRefInit(PyObject*, PyObject*, PyObject*) {
    static const char* const kTexts[] = {
        "Cannot create vtAgeInfoStructRef objects from Python",
        "Cannot create vtAgeLinkStructRef objects from Python",
        "Cannot create vtSpawnPointInfoRef objects from Python",
    };
    PyErr_SetString(PyExc_RuntimeError, kTexts[Which]);
    return -1;
}

// ---- Method tables -----------------------------------------------------------

#define VO_AGEINFO_COMMON(T)                                                                       \
    {"copyFrom", IInfoCopyFrom<T>, METH_VARARGS,                                                   \
     "Params: other\nCopies data from one vtAgeInfoStruct or vtAgeInfoStructRef to this one"},     \
        {"getAgeFilename", IInfoGetText<T, &voAgeInfoStruct::GetAgeFilename>, METH_NOARGS,         \
         "Gets the Age's filename"},                                                               \
        {"setAgeFilename", ISetAgeFilename<T>, METH_VARARGS,                                       \
         "Params: filename\nSets the filename of the Age"},                                        \
        {"getAgeInstanceName", IInfoGetText<T, &voAgeInfoStruct::GetAgeInstanceName>, METH_NOARGS, \
         "Get the instance name of the Age"},                                                      \
        {"setAgeInstanceName", ISetAgeInstanceName<T>, METH_VARARGS,                               \
         "Params: instanceName\nSets the instance name of the Age"},                               \
        {"getAgeUserDefinedName", IInfoGetText<T, &voAgeInfoStruct::GetAgeUserDefinedName>,        \
         METH_NOARGS, "Gets the user defined part of the Age name"},                               \
    {                                                                                              \
        "setAgeUserDefinedName", ISetAgeUserDefinedName<T>, METH_VARARGS,                          \
            "Params: udName\nSets the user defined part of the Age"                                \
    }

PyMethodDef sAgeInfoMethods[] = {
    VO_AGEINFO_COMMON(pyAgeInfoStruct),
    {"getAgeDescription", IInfoGetText<pyAgeInfoStruct, &voAgeInfoStruct::GetAgeDescription>,
     METH_NOARGS, "Gets the description part of the Age name"},
    {"setAgeDescription", ISetAgeDescription<pyAgeInfoStruct>, METH_VARARGS,
     "Params: udName\nSets the description part of the Age"},
    {"getAgeInstanceGuid", IGetAgeInstanceGuid<pyAgeInfoStruct>, METH_NOARGS,
     "Get the Age's instance GUID"},
    {"setAgeInstanceGuid", ISetAgeInstanceGuid, METH_VARARGS,
     "Params: guid\nSets the Age instance's GUID"},
    {"getAgeSequenceNumber", IGetAgeSequenceNumber<pyAgeInfoStruct>, METH_NOARGS,
     "Gets the unique sequence number"},
    {"setAgeSequenceNumber", ISetAgeSequenceNumber<pyAgeInfoStruct>, METH_VARARGS,
     "Params: seqNumber\nSets the unique sequence number"},
    {"getAgeLanguage", IGetAgeLanguage, METH_NOARGS, "Gets the age's language (integer)"},
    {"setAgeLanguage", ISetAgeLanguage, METH_VARARGS,
     "Params: lang\nSets the age's language (integer)"},
    {"getDisplayName", IGetDisplayName<pyAgeInfoStruct>, METH_NOARGS,
     "Returns a string that is the displayable name of the age instance"},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef sAgeInfoRefMethods[] = {
    VO_AGEINFO_COMMON(pyAgeInfoStructRef),
    {"getAgeInstanceGuid", IGetAgeInstanceGuid<pyAgeInfoStructRef>, METH_NOARGS,
     "Get the Age's instance GUID"},
    {"setAgeInstanceGuid", IRefSetAgeInstanceGuid, METH_VARARGS,
     "Params: guid\nSets the Age instance's GUID"},
    {"getAgeSequenceNumber", IGetAgeSequenceNumber<pyAgeInfoStructRef>, METH_NOARGS,
     "Gets the unique sequence number"},
    {"setAgeSequenceNumber", ISetAgeSequenceNumber<pyAgeInfoStructRef>, METH_VARARGS,
     "Params: seqNumber\nSets the unique sequence number"},
    {"getDisplayName", IGetDisplayName<pyAgeInfoStructRef>, METH_NOARGS,
     "Returns a string that is the displayable name of the age instance"},
    {nullptr, nullptr, 0, nullptr},
};
#undef VO_AGEINFO_COMMON

#define VO_AGELINK_COPY_INFO(T)                                                                    \
    {"copyFrom", ILinkCopyFrom<T>, METH_VARARGS,                                                   \
     "Params: other\nCopies data from one vtAgeLinkStruct or vtAgeLinkStructRef to this one"},     \
        {"getAgeInfo", IGetAgeInfo<T>, METH_NOARGS,                                                \
         "Returns a vtAgeInfoStructRef of the AgeInfo for this link"},                             \
    {                                                                                              \
        "setAgeInfo", ISetAgeInfo<T>, METH_VARARGS,                                                \
            "Params: ageInfo\nSets the AgeInfoStruct from the data in ageInfo (a vtAgeInfoStruct)" \
    }
#define VO_AGELINK_RULES_SPAWN(T)                                                                  \
    {"getLinkingRules", IGetLinkingRules<T>, METH_NOARGS,                                          \
     "Returns the linking rules of this link"},                                                    \
        {"setLinkingRules", ISetLinkingRules<T>, METH_VARARGS,                                     \
         "Params: rule\nSets the linking rules for this link"},                                    \
        {"getSpawnPoint", IGetSpawnPoint<T>, METH_NOARGS,                                          \
         "Gets the spawn point vtSpawnPointInfoRef of this link"},                                 \
    {                                                                                              \
        "setSpawnPoint", ISetSpawnPoint<T>, METH_VARARGS,                                          \
            "Params: spawnPtInfo\nSets the spawn point of this link (a vtSpawnPointInfo or "       \
            "vtSpawnPointInfoRef)"                                                                 \
    }

PyMethodDef sAgeLinkMethods[] = {
    VO_AGELINK_COPY_INFO(pyAgeLinkStruct),
    {"getParentAgeFilename", IGetParentAgeFilename, METH_NOARGS,
     "Returns a string of the parent age filename"},
    {"setParentAgeFilename", ISetParentAgeFilename, METH_VARARGS,
     "Params: filename\nSets the parent age filename for child age links"},
    VO_AGELINK_RULES_SPAWN(pyAgeLinkStruct),
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef sAgeLinkRefMethods[] = {
    VO_AGELINK_COPY_INFO(pyAgeLinkStructRef),
    VO_AGELINK_RULES_SPAWN(pyAgeLinkStructRef),
    {nullptr, nullptr, 0, nullptr},
};
#undef VO_AGELINK_COPY_INFO
#undef VO_AGELINK_RULES_SPAWN

#define VO_SPAWNPOINT_METHODS(T)                                                                   \
    {"getTitle", ISpawnGet<T, &voSpawnPointInfo::GetTitle>, METH_NOARGS,                           \
     "Returns the spawnpoint's title"},                                                            \
        {"setTitle", ISetTitle<T>, METH_VARARGS, "Params: title\nSets the spawnpoint's title"},    \
        {"getName", ISpawnGet<T, &voSpawnPointInfo::GetName>, METH_NOARGS,                         \
         "Returns the spawnpoint's name"},                                                         \
        {"setName", ISetName<T>, METH_VARARGS, "Params: name\nSets the spawnpoint's name"},        \
        {"getCameraStack", ISpawnGet<T, &voSpawnPointInfo::GetCameraStack>, METH_NOARGS,           \
         "Returns the camera stack for this spawnpoint as a string"},                              \
        {"setCameraStack", ISetCameraStack<T>, METH_VARARGS,                                       \
         "Params: stack\nSets the spawnpoint's camera stack (as a string)"},                       \
    {                                                                                              \
        nullptr, nullptr, 0, nullptr                                                               \
    }

PyMethodDef sSpawnPointMethods[] = {VO_SPAWNPOINT_METHODS(pySpawnPointInfo)};
PyMethodDef sSpawnPointRefMethods[] = {VO_SPAWNPOINT_METHODS(pySpawnPointInfoRef)};
#undef VO_SPAWNPOINT_METHODS

// The description of one record class; with a comparison and no hash of
// its own, a type is unhashable.
template <class T>
constexpr pyGlue::ScriptType::Info IRecordInfo(const char* name, const char* doc, initproc init,
                                               PyMethodDef* methods,
                                               richcmpfunc compare = nullptr) {
    return {name,
            doc,
            sizeof(pyGlue::Wrapper<T>),
            pyGlue::WrapperNew<T>,
            init,
            pyGlue::WrapperDealloc<T>,
            methods,
            compare};
}

pyGlue::ScriptType sAgeInfoType(IRecordInfo<pyAgeInfoStruct>("Vosmar.vtAgeInfoStruct",
                                                             "Class to hold AgeInfo struct data",
                                                             IAcceptAnything, sAgeInfoMethods,
                                                             IAgeInfoCompare));
pyGlue::ScriptType
    sAgeInfoRefType(IRecordInfo<pyAgeInfoStructRef>("Vosmar.vtAgeInfoStructRef",
                                                    "Class to hold AgeInfo struct data",
                                                    IRefInit<0>, sAgeInfoRefMethods));
pyGlue::ScriptType
    sAgeLinkType(IRecordInfo<pyAgeLinkStruct>("Vosmar.vtAgeLinkStruct",
                                              "Class to hold the data of the AgeLink structure",
                                              IAcceptAnything, sAgeLinkMethods, IAgeLinkCompare));
pyGlue::ScriptType sAgeLinkRefType(IRecordInfo<pyAgeLinkStructRef>(
    "Vosmar.vtAgeLinkStructRef", "Class to hold the data of the AgeLink structure", IRefInit<1>,
    sAgeLinkRefMethods));
pyGlue::ScriptType sSpawnPointType(IRecordInfo<pySpawnPointInfo>(
    "Vosmar.vtSpawnPointInfo", "Params: title=None,spawnPt=None\nClass to hold spawn point data",
    ISpawnPointInit, sSpawnPointMethods));
pyGlue::ScriptType sSpawnPointRefType(
    IRecordInfo<pySpawnPointInfoRef>("Vosmar.vtSpawnPointInfoRef", "Class to hold spawn point data",
                                     IRefInit<2>, sSpawnPointRefMethods));

// A new object of the type, made as the type's allocation makes it.
template <class T>
PyObject* IMake(pyGlue::ScriptType& type, T** out) {
    PyObject* obj = type.NewObject();
    *out = obj ? IThis<T>(obj) : nullptr;
    return obj;
}

PyObject* IGetDefaultSpawnPoint(PyObject*, PyObject*) {
    return pySpawnPointInfo::New(kDefaultSpawnPoint);
}

PyMethodDef sRecordMethods[] = {
    {"VtGetDefaultSpawnPoint", IGetDefaultSpawnPoint, METH_NOARGS,
     "Returns the default spawnpoint definition (as a vtSpawnPointInfo)"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// ---- pyAgeInfoStruct -----------------------------------------------------------

void pyAgeInfoStruct::SetAgeInstanceGuid(const ST::string& text) {
    voUUID guid;
    if (text.empty() || text.data()[0] != '@') {
        guid.FromString(text);
    } else {
        // The same '@' text names the same instance under the same name.
        const ST::string& name = fAgeInfo.GetAgeInstanceName();
        std::string bytes(name.data(), name.size());
        bytes.append(text.data(), text.size());
        voChecksum md5(voChecksum::kMD5, bytes.size(),
                       reinterpret_cast<const uint8_t*>(bytes.data()));
        const ST::string hex = md5.GetAsHexString();
        const std::string h(hex.data(), hex.size());
        const std::string laid = h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) +
                                 "-" + h.substr(16, 4) + "-" + h.substr(20, 12);
        guid.FromString(laid.c_str());
    }
    fAgeInfo.SetAgeInstanceGuid(guid);
}

PyObject* pyAgeInfoStruct::New() {
    pyAgeInfoStruct* info = nullptr;
    return IMake(sAgeInfoType, &info);
}

PyObject* pyAgeInfoStruct::New(const voAgeInfoStruct* from) {
    pyAgeInfoStruct* info = nullptr;
    PyObject* obj = IMake(sAgeInfoType, &info);
    if (info && from)
        info->fAgeInfo.CopyFrom(from);
    return obj;
}

bool pyAgeInfoStruct::Check(PyObject* obj) {
    return sAgeInfoType.Check(obj);
}

pyAgeInfoStruct* pyAgeInfoStruct::ConvertFrom(PyObject* obj) {
    return IConvert<pyAgeInfoStruct>(obj, Check(obj), "object is not a vtAgeInfoStruct");
}

void pyAgeInfoStruct::AddVosmarClasses(PyObject* module) {
    for (pyGlue::ScriptType* type : {&sAgeInfoType, &sAgeInfoRefType, &sAgeLinkType,
                                     &sAgeLinkRefType, &sSpawnPointType, &sSpawnPointRefType})
        type->AddTo(module);
}

const PyMethodDef* pyAgeInfoStruct::ModuleFunctions() {
    return sRecordMethods;
}

// ---- pyAgeInfoStructRef --------------------------------------------------------

PyObject* pyAgeInfoStructRef::New(const voAgeInfoStruct& from) {
    pyAgeInfoStructRef* info = nullptr;
    PyObject* obj = IMake(sAgeInfoRefType, &info);
    if (info)
        info->fAgeInfo.CopyFrom(&from);
    return obj;
}

bool pyAgeInfoStructRef::Check(PyObject* obj) {
    return sAgeInfoRefType.Check(obj);
}

pyAgeInfoStructRef* pyAgeInfoStructRef::ConvertFrom(PyObject* obj) {
    return IConvert<pyAgeInfoStructRef>(obj, Check(obj), "object is not a vtAgeInfoStructRef");
}

// ---- pyAgeLinkStruct -----------------------------------------------------------

PyObject* pyAgeLinkStruct::New() {
    pyAgeLinkStruct* link = nullptr;
    return IMake(sAgeLinkType, &link);
}

PyObject* pyAgeLinkStruct::New(const voAgeLinkStruct* from) {
    pyAgeLinkStruct* link = nullptr;
    PyObject* obj = IMake(sAgeLinkType, &link);
    if (link && from)
        link->fAgeLink.CopyFrom(from);
    return obj;
}

bool pyAgeLinkStruct::Check(PyObject* obj) {
    return sAgeLinkType.Check(obj);
}

pyAgeLinkStruct* pyAgeLinkStruct::ConvertFrom(PyObject* obj) {
    return IConvert<pyAgeLinkStruct>(obj, Check(obj), "object is not a vtAgeLinkStruct");
}

PyObject* pyAgeLinkStructRef::New(const voAgeLinkStruct& from) {
    pyAgeLinkStructRef* link = nullptr;
    PyObject* obj = IMake(sAgeLinkRefType, &link);
    if (link)
        link->fAgeLink.CopyFrom(&from);
    return obj;
}

bool pyAgeLinkStructRef::Check(PyObject* obj) {
    return sAgeLinkRefType.Check(obj);
}

pyAgeLinkStructRef* pyAgeLinkStructRef::ConvertFrom(PyObject* obj) {
    return IConvert<pyAgeLinkStructRef>(obj, Check(obj), "object is not a vtAgeLinkStructRef");
}

// ---- pySpawnPointInfo ----------------------------------------------------------

PyObject* pySpawnPointInfo::New() {
    pySpawnPointInfo* info = nullptr;
    return IMake(sSpawnPointType, &info);
}

PyObject* pySpawnPointInfo::New(const voSpawnPointInfo& from) {
    pySpawnPointInfo* info = nullptr;
    PyObject* obj = IMake(sSpawnPointType, &info);
    if (info)
        info->fInfo = from;
    return obj;
}

PyObject* pySpawnPointInfo::New(const ST::string& title, const ST::string& name) {
    return New(voSpawnPointInfo(title, name));
}

bool pySpawnPointInfo::Check(PyObject* obj) {
    return sSpawnPointType.Check(obj);
}

pySpawnPointInfo* pySpawnPointInfo::ConvertFrom(PyObject* obj) {
    return IConvert<pySpawnPointInfo>(obj, Check(obj), "object is not a vtSpawnPointInfo");
}

PyObject* pySpawnPointInfoRef::New(const voSpawnPointInfo& from) {
    pySpawnPointInfoRef* info = nullptr;
    PyObject* obj = IMake(sSpawnPointRefType, &info);
    if (info)
        info->fInfo = voSpawnPointInfo(from.GetTitle(), from.GetName(), from.GetCameraStack());
    return obj;
}

bool pySpawnPointInfoRef::Check(PyObject* obj) {
    return sSpawnPointRefType.Check(obj);
}

pySpawnPointInfoRef* pySpawnPointInfoRef::ConvertFrom(PyObject* obj) {
    return IConvert<pySpawnPointInfoRef>(obj, Check(obj), "object is not a vtSpawnPointInfoRef");
}
