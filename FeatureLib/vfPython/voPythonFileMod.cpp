#include "vfPython/voPythonFileMod.h"

#include "vfPython/PythonInterface.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyOutputRedirector.h"
#include "vfPython/pySceneObject.h"
#include "vfPython/vfPythonKeyCatcher.h"
#include "vfPython/voPythonPack.h"
#include "vfPython/voPythonSDLModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnModifier/voLogicModBase.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voNetApp.h"
#include "voResMgr/voKeyFinder.h"
#include "voSDL/voSDLMgr.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <string>
#include <unordered_set>

bool voPythonFileMod::fAtConvertTime = false;

const char* voPythonFileMod::fFunctionNames[kfunc_lastone + 1] = {
    "OnFirstUpdate",
    "OnUpdate",
    "OnNotify",
    "OnTimer",
    "OnControlKeyEvent",
    "Load",
    "OnGUINotify",
    "OnPageLoad",
    "OnClothingUpdate",
    "OnTakMsg",
    "OnMemberUpdate",
    "OnRemoteAvatarInfo",
    "OnRTChat",
    "OnVaultEvent",
    "AvatarPage",
    "OnSDLNotify",
    "OnOwnershipChanged",
    "OnAgeVaultEvent",
    "OnInit",
    "OnQSAMsg",
    "OnServerInitComplete",
    "OnVaultNotify",
    "OnDefaultKeyCaught",
    "OnMarkerMsg",
    "OnBackdoorMsg",
    "OnBehaviorNotify",
    "OnLOSNotify",
    "BeginAgeUnLoad",
    "OnMovieEvent",
    "OnScreenCaptureDone",
    "OnClimbingBlockerEvent",
    "OnAvatarSpawn",
    "OnAccountUpdate",
    "gotPublicAgeList",
    "OnAIMsg",
    "OnGameScoreMsg",
    "OnSubtitleMsg",
    nullptr,
};

namespace {

// Class indices of the named components and of the messages registered for
// by class alone.
constexpr uint16_t kLogicModifierIdx = 0x002D;
constexpr uint16_t kResponderModifierIdx = 0x007C;
constexpr uint16_t kSittingModifierIdx = 0x00AE;
constexpr uint16_t kModifierInterfaceIdx = 0x001E;

// The registrations of the event methods: method number and message class.
struct MethodRegistration {
    int fMethod;
    uint16_t fClassIdx;
};
constexpr MethodRegistration kMethodRegistrations[] = {
    {voPythonFileMod::kfunc_OnPageLoad, 0x0369},
    {voPythonFileMod::kfunc_OnClothingUpdate, 0x02EC},
    {voPythonFileMod::kfunc_OnTakMsg, 0x0364},
    {voPythonFileMod::kfunc_OnMemberUpdate, 0x0217},
    {voPythonFileMod::kfunc_OnRemoteAvatarInfo, 0x0365},
    {voPythonFileMod::kfunc_OnOwnershipChanged, 0x03AB},
    {voPythonFileMod::kfunc_OnQSAMsg, 0x02B7},
    {voPythonFileMod::kfunc_OnVaultNotify, 0x034C},
    {voPythonFileMod::kfunc_OnMarkerMsg, 0x045A},
    {voPythonFileMod::kfunc_OnLOSNotify, 0x0258},
    {voPythonFileMod::kfunc_OnClimbingBlockerEvent, 0x0498},
    {voPythonFileMod::kfunc_OnAvatarSpawn, 0x03C1},
    {voPythonFileMod::kfunc_OnAccountUpdate, 0x049A},
    {voPythonFileMod::kfunc_gotPublicAgeList, 0x039F},
    {voPythonFileMod::kfunc_OnAIMsg, 0x0467},
    {voPythonFileMod::kfunc_OnSubtitleMsg, 0x04A9},
};

// The smallest stored key reference (its null flag) and parameter (id and
// type), for bounding the counts by the bytes left.
constexpr uint32_t kMinKeyBytes = 1;
constexpr uint32_t kMinParameterBytes = 8;

// The numbered names tried after a module name that is taken; only names
// that meet after their underscores went need more than a few.
constexpr uint32_t kMaxModuleNameTries = 100;

ST::string IWithoutUnderscores(const ST::string& name) {
    return name.replace("_", "");
}

// The modifiers a render message handed a pipeline, so that the pipeline's
// owner can take it back from each before deleting it.
// Never destroyed: a modifier may go during the program's exit.
std::unordered_set<voPythonFileMod*>& IPipelineHolders() {
    static auto* holders = new std::unordered_set<voPythonFileMod*>;
    return *holders;
}

voDispatchBase* IDispatch() {
    return vogDispatch::Dispatch();
}

// Whether an import of the name would find something other than a new
// module: an entry of sys.modules (of any kind: making the module would
// replace it), or what the interpreter's own finders or the pack finder
// know (a packed script not imported yet, a standard module). Finders that
// scripts installed are not asked: one that claims every name would leave
// no name free. The finders are asked as the import system asks them for a
// top-level name; none of them imports anything.
bool IModuleNameTaken(const ST::string& name) {
    PyObject* modules = PyImport_GetModuleDict(); // borrowed
    if (PyDict_GetItemString(modules, name.c_str()))
        return true;
    // Held: a finder may run code that changes what holds it.
    pyObjectRef finders(Py_XNewRef(PythonInterface::GetOwnFinders()));
    if (!finders)
        return false;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(finders.Get()); ++i) {
        pyObjectRef findSpec(
            PyObject_GetAttrString(PyTuple_GET_ITEM(finders.Get(), i), "find_spec"));
        pyObjectRef spec(findSpec ? voPython::CallObject(findSpec.Get(), name, pyGlue::NewNone())
                                  : pyObjectRef());
        if (!spec) {
            // A finder that cannot answer knows nothing of the name.
            PyErr_Clear();
            continue;
        }
        if (spec.Get() != Py_None)
            return true;
    }
    return false;
}

// A flag as the script sees it: the int 0 or 1.
PyObject* IFlag(bool value) {
    return PyLong_FromLong(value ? 1 : 0);
}

// The loaded scene object of a key, or null.
voSceneObject* ILoadedSceneObject(const voKey& key) {
    return key ? voSceneObject::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

} // namespace

// ===========================================================================
// Parameters

void voPythonParameter::Copy(const voPythonParameter& other) {
    fID = other.fID;
    if (other.fValueType < kInt || other.fValueType > kLayer)
        return;
    SetToNone();
    fValueType = other.fValueType;
    if (IsKeyType(fValueType))
        fObjectKey = other.fObjectKey;
    else if (IsStringType(fValueType))
        fString = other.fString;
    else
        datarecord = other.datarecord;
}

void voPythonParameter::SetToNone() {
    fValueType = kNone;
    datarecord.fIntNumber = 0;
    fObjectKey = voKey();
    fString = ST::string();
}

bool voPythonParameter::Read(crStream* stream, crResMgr* mgr, ST::string* reason) {
    crCheckedReader in(stream);
    uint32_t id = 0;
    uint32_t type = 0;
    if (!in.LE32(&id) || !in.LE32(&type)) {
        *reason = "a parameter is cut short";
        return false;
    }
    SetToNone();
    fID = static_cast<int32_t>(id);
    fValueType = static_cast<int32_t>(type);
    switch (fValueType) {
    case kInt: {
        uint32_t value = 0;
        if (!in.LE32(&value))
            break;
        datarecord.fIntNumber = static_cast<int32_t>(value);
        return true;
    }
    case kFloat:
        if (!in.Float(&datarecord.fFloatNumber))
            break;
        return true;
    case kbool: {
        uint32_t value = 0;
        if (!in.LE32(&value))
            break;
        datarecord.fBool = value != 0;
        return true;
    }
    case kString:
    case kAnimationName: {
        uint32_t count = 0;
        if (!in.LE32(&count) || !in.Fits(count, 1))
            break;
        if (count == 0)
            return true;
        std::string text(count - 1, '\0');
        if (!in.Bytes(count - 1, text.data()) || !in.Skip(1))
            break;
        try {
            fString = ST::string::from_utf8(text.data(), text.size(), ST::check_validity);
        } catch (const ST::unicode_error&) {
            *reason = ST::format("the text of parameter {} is not UTF-8", fID);
            return false;
        }
        return true;
    }
    default:
        if (!IsKeyType(fValueType))
            return true; // kNone, 0 and unknown types carry no value
        fObjectKey = mgr->ReadKey(stream);
        if (stream->ReadFailed()) {
            *reason = ST::format("the key of parameter {} cannot be read", fID);
            return false;
        }
        return true;
    }
    *reason = ST::format("the value of parameter {} is cut short", fID);
    return false;
}

void voPythonParameter::Write(crStream* stream, crResMgr* mgr) const {
    stream->WriteLE32(static_cast<uint32_t>(fID));
    stream->WriteLE32(static_cast<uint32_t>(fValueType));
    switch (fValueType) {
    case kInt:
        stream->WriteLE32(static_cast<uint32_t>(datarecord.fIntNumber));
        return;
    case kFloat:
        stream->WriteLEFloat(datarecord.fFloatNumber);
        return;
    case kbool:
        stream->WriteLE32(datarecord.fBool ? 1 : 0);
        return;
    case kString:
    case kAnimationName:
        if (fString.empty()) {
            stream->WriteLE32(0);
        } else {
            stream->WriteLE32(static_cast<uint32_t>(fString.size() + 1));
            stream->Write(static_cast<uint32_t>(fString.size()), fString.data());
            stream->WriteByte(0);
        }
        return;
    default:
        if (IsKeyType(fValueType))
            mgr->WriteKey(stream, fObjectKey);
        return;
    }
}

// ===========================================================================
// Record

void voPythonFileMod::Read(crStream* stream, crResMgr* mgr) {
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    voMultiModifier::Read(stream, mgr);
    fReceivers.clear();
    fParameters.clear();
    if (voStatusLog::RefusalsOnThisThread() != refusals)
        return;

    crCheckedReader in(stream);
    if (!in.SafeString(&fPythonFile, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "the script file name is cut short or not UTF-8");
        return;
    }
    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "the receiver count is larger than the record");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        voKey key = mgr->ReadKey(stream);
        if (stream->ReadFailed()) {
            fReceivers.clear();
            voStatusLog::RefuseRecord(ClassName(), "a receiver key cannot be read");
            return;
        }
        fReceivers.push_back(std::move(key));
    }
    if (!in.LE32(&count) || !in.Fits(count, kMinParameterBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "the parameter count is larger than the record");
        return;
    }
    fParameters.resize(count);
    for (voPythonParameter& param : fParameters) {
        ST::string reason;
        if (!param.Read(stream, mgr, &reason)) {
            fParameters.clear();
            voStatusLog::RefuseRecord(ClassName(), reason);
            return;
        }
    }
}

void voPythonFileMod::Write(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Write(stream, mgr);
    stream->WriteSafeString(fPythonFile);
    stream->WriteLE32(static_cast<uint32_t>(fReceivers.size()));
    for (const voKey& key : fReceivers)
        mgr->WriteKey(stream, key);
    stream->WriteLE32(static_cast<uint32_t>(fParameters.size()));
    for (const voPythonParameter& param : fParameters)
        param.Write(stream, mgr);
}

// ===========================================================================
// Script calls and error reports

void voPythonFileMod::IFlushOutput() {
    PythonInterface::getOutputAndReset();
}

void voPythonFileMod::ReportError() {
    const ST::string prefix = ST::format("{} - ", GetKeyName());
    PyObject* err = PySys_GetObject("stderr"); // borrowed
    if (err && err == PythonInterface::stdErr) {
        PyObject* out = PySys_GetObject("stdout"); // borrowed
        if (out && out == PythonInterface::stdOut) {
            if (pyOutputRedirector* redirector = pyOutputRedirector::ConvertFrom(out))
                redirector->fData.append(prefix.data(), prefix.size());
        }
        pyErrorRedirector* errRedirector = pyErrorRedirector::ConvertFrom(err);
        if (errRedirector && errRedirector->fLog)
            errRedirector->fData.append(prefix.data(), prefix.size());
    }
    PythonInterface::PrintError();
}

bool voPythonFileMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)dirty;
    if (!fModule || !PythonInterface::IsRunning())
        return true;
    // OnFirstUpdate may end the modifier: OnUpdate then finds it let go.
    const crRef<voPythonFileMod> hold = IHold();
    if (fIsFirstTimeEval) {
        fIsFirstTimeEval = false;
        ICallScriptMethod(kfunc_OnFirstUpdate);
    }
    ICallScriptMethod(kfunc_OnUpdate, secs, delSecs);
    return true;
}

void voPythonFileMod::ISetKeyValue(const voKey& key, int32_t id) {
    if (!fModule || !key || !PythonInterface::IsRunning() || IIsLetGo())
        return;
    const crRef<voPythonFileMod> hold = IHold();
    // Held for the call: the script may rebind the name while it runs.
    pyObjectRef setParam(
        Py_XNewRef(PyDict_GetItemString(PyModule_GetDict(fModule.Get()), "glue_setParam")));
    if (!setParam || !PyCallable_Check(setParam.Get()))
        return;
    pyObjectRef value(pyKey::NewCopy(key));
    if (!value || !voPython::CallObject(setParam.Get(), id, std::move(value)))
        ReportError();
}

void voPythonFileMod::IFindResponderAndAdd(const ST::string& name, int32_t id) {
    if (name.empty() || !GetKey())
        return;
    const crRef<voPythonFileMod> hold = IHold(); // each key goes to the script
    const voLocation loc = GetKey()->GetUoid().GetLocation();
    std::vector<voKey> found;
    voKeyFinder::Instance().ReallyStupidSubstringSearch(name, kResponderModifierIdx, found, loc);
    for (const voKey& key : found) {
        if (IIsLetGo())
            return;
        if (key->GetUoid().GetLocation() != loc)
            continue;
        fParameters.emplace_back(id, voPythonParameter::kResponderList, key);
        ISetKeyValue(key, id);
    }
}

void voPythonFileMod::IFindActivatorAndAdd(const ST::string& name, int32_t id) {
    if (name.empty() || !GetKey())
        return;
    const crRef<voPythonFileMod> hold = IHold(); // each key goes to the script
    const voLocation loc = GetKey()->GetUoid().GetLocation();
    std::vector<voKey> found;
    for (uint16_t classIdx : {kLogicModifierIdx, Index(), kSittingModifierIdx})
        voKeyFinder::Instance().ReallyStupidSubstringSearch(name, classIdx, found, loc);
    for (const voKey& key : found) {
        if (IIsLetGo())
            return;
        if (key->GetUoid().GetLocation() != loc)
            continue;
        fParameters.emplace_back(id, voPythonParameter::kActivatorList, key);
        ISetKeyValue(key, id);
        if (IIsLetGo())
            return;
        IMakeNotifyTo(key);
    }
}

void voPythonFileMod::IMakeNotifyTo(const voKey& key) {
    crKeyedObject* obj = key->ObjectIsLoaded();
    if (auto* logic = obj ? voLogicModBase::ConvertNoRef(obj) : nullptr;
        logic && obj->GetInterface(kLogicModifierIdx)) {
        logic->AddNotifyReceiver(GetKey());
        return;
    }
    if (auto* pyMod = obj ? voPythonFileMod::ConvertNoRef(obj) : nullptr) {
        pyMod->AddToNotifyList(GetKey());
        return;
    }
    // Not loaded yet (or of another class): finish when it is there.
    crgResMgr::ResMgr()->AddViaNotify(key, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 1, 0),
                                      voRefFlags::kPassiveRef);
}

void voPythonFileMod::IInitialStateLoaded() {
    if (!PythonInterface::IsRunning() || IIsLetGo())
        return;
    // Setting the attribute may already run script code.
    const crRef<voPythonFileMod> hold = IHold();
    if (fInstance) {
        pyObjectRef one(PyLong_FromLong(1));
        if (!one || PyObject_SetAttrString(fInstance.Get(), "isInitialStateLoaded", one.Get()) < 0)
            PyErr_Clear();
    }
    ICallScriptMethod(kfunc_OnServerInitComplete);
}

// ===========================================================================
// Attaching

void voPythonFileMod::AddTarget(voSceneObject* so) {
    // The attach runs script code from its start (the module's own code) to
    // its end (OnInit, OnServerInitComplete).
    const crRef<voPythonFileMod> hold = IHold();
    voMultiModifier::AddTarget(so);
    if (GetKey()) {
        voDispatchBase* dispatch = IDispatch();
        for (uint16_t classIdx :
             {voEvalMsg::Index(), voPlayerPageMsg::Index(), voAgeBeginLoadingMsg::Index(),
              voInitialAgeStateLoadedMsg::Index()})
            dispatch->RegisterForExactType(classIdx, GetKey());
    }
    if (fPythonFile.empty() || fAtConvertTime || !PythonInterface::IsRunning())
        return;
    if (fModule) {
        if (fInstance && so) {
            // A script may have replaced its attribute: only a scene object
            // handle gets the key.
            pyObjectRef handle(PyObject_GetAttrString(fInstance.Get(), "sceneobject"));
            if (pySceneObject::Check(handle.Get()))
                pySceneObject::ConvertFrom(handle.Get())->IAddObjKeyToAll(so->GetKey());
            PyErr_Clear();
        }
        return;
    }
    ILoadScript(GetTarget(0));
}

ST::string voPythonFileMod::IMakeModuleName(voSceneObject* so) {
    const voKey& targetKey = so ? so->GetKey() : voKey();
    ST::string name = IWithoutUnderscores(targetKey ? targetKey->GetName() : ST::string()) +
                      IWithoutUnderscores(GetKeyName());
    fAmIAttachedToClone = false;
    if (targetKey && targetKey->GetUoid().IsClone()) {
        name += ST::string::from_uint(targetKey->GetUoid().GetCloneID());
        fAmIAttachedToClone = true;
    }
    if (targetKey && IModuleNameTaken(name))
        name += ST::string::from_uint(targetKey->GetUoid().GetLocation().GetSequenceNumber());
    // Names lose their underscores, so two modifiers of one page can still
    // meet here ("Door01"/"cPyA" and "D_oor01"/"c_PyA"). A module is one
    // modifier's alone: a number after an underscore, which no name made
    // above can hold, keeps the next one apart.
    // The path finder still asks the path entries' finders, which scripts
    // may set: the search has a bound, and without a free name the attach
    // is refused.
    const ST::string taken = name;
    for (uint32_t n = 1; IModuleNameTaken(name); ++n) {
        if (n > kMaxModuleNameTries)
            return {};
        name = ST::format("{}_{}", taken, n);
    }
    return name;
}

void voPythonFileMod::ILoadScript(voSceneObject* so) {
    // The name is free (IMakeModuleName): no module of another modifier is
    // taken over.
    fModuleName = IMakeModuleName(so);
    if (fModuleName.empty()) {
        if (PythonInterface::GetLog())
            PythonInterface::GetLog()->AddLineF(
                voStatusLog::kRed, "Python file {}.py not attached to {}: no module name is free",
                fPythonFile, so ? so->GetKeyName() : ST::string("(no target)"));
        return;
    }

    // A module that cannot be made, or that gets no builtins, is a missing
    // script: running the code anywhere else would leave it in "__main__".
    // Held from here on: the script's code may already drop the module
    // table's reference.
    pyObjectRef module(Py_XNewRef(PyImport_AddModule(fModuleName.c_str())));
    PyObject* dict = module ? PyModule_GetDict(module.Get()) : nullptr;
    if (dict && !PyDict_GetItemString(dict, "__builtins__")) {
        pyObjectRef builtins(PyImport_ImportModule("builtins"));
        if (!builtins || PyDict_SetItemString(dict, "__builtins__", builtins.Get()) < 0) {
            PythonInterface::PrintError();
            IFlushOutput();
            dict = nullptr;
        }
    }
    // The pack reader adds the ".py" of the entry name itself.
    pyObjectRef code(dict ? voPythonPack::Instance().OpenPacked(fPythonFile) : nullptr);
    pyObjectRef ran;
    if (code) {
        ran.Reset(PyEval_EvalCode(code.Get(), dict, dict));
        if (!ran)
            PythonInterface::PrintError();
    }
    if (!ran) {
        if (PythonInterface::GetLog())
            PythonInterface::GetLog()->AddLineF("Python file {}.py was not found.", fPythonFile);
        if (PyErr_Occurred())
            ReportError();
        IFlushOutput();
        return;
    }
    fModule = std::move(module);
    PyErr_Clear();
    // From here on each step that runs script code may end this modifier
    // (AddTarget holds it); one that did leaves the rest undone, and its
    // destruction lets go of what was made.
    if (IIsLetGo())
        return;

    pyObjectRef glueName(voPython::ConvertFrom(fPythonFile));
    if (!glueName || PyDict_SetItemString(dict, "glue_name", glueName.Get()) < 0)
        PyErr_Clear();
    PyObject* getInst = PyDict_GetItemString(dict, "glue_getInst"); // borrowed
    if (getInst && PyCallable_Check(getInst)) {
        fInstance = voPython::CallObject(getInst);
        if (!fInstance)
            ReportError();
        else if (fInstance.Get() == Py_None)
            fInstance.Reset(); // a glue without an instance answers None
    }
    IFlushOutput();
    if (IIsLetGo())
        return;
    if (!fInstance) {
        if (PythonInterface::GetLog())
            PythonInterface::GetLog()->AddLineF("Python file {}.py, instance not found.",
                                                fPythonFile);
        return;
    }

    // A script with a state description of its file's name keeps its
    // synchronised state in a state modifier on its first scene object.
    if (!fSDLMod && voSDLMgr::GetInstance()->FindDescriptor(fPythonFile, voSDL::kLatestVersion)) {
        if (voSceneObject* first = so ? ILoadedSceneObject(so->GetKey()) : nullptr) {
            fSDLMod = new voPythonSDLModifier(this);
            first->AddModifier(fSDLMod);
        }
    }

    voKey selfKey = GetKey();
    fSelfKey.Reset(pyKey::New(selfKey, this));
    PyObject* instance = fInstance.Get();
    auto setAttr = [instance](const char* name, pyObjectRef value) {
        // A failing attribute is ignored.
        if (!value || PyObject_SetAttrString(instance, name, value.Get()) < 0)
            PyErr_Clear();
    };
    setAttr("key", fSelfKey);
    setAttr("sceneobject", pyObjectRef(INewSceneObject(so ? so->GetKey() : voKey())));
    setAttr("isInitialStateLoaded", pyObjectRef(PyLong_FromLong(0)));
    if (fSDLMod)
        setAttr("SDL", pyObjectRef(voPythonSDLModifier::NewScriptObject(fSDLMod)));
    if (IIsLetGo())
        return;

    ISetParameters();
    if (IIsLetGo())
        return;
    if (!fNamedCompQueue.empty())
        IDispatch()->RegisterForExactType(voAgeLoadedMsg::Index(), GetKey());

    for (int i = 0; i < kfunc_lastone; ++i) {
        pyObjectRef method(PyObject_GetAttrString(instance, fFunctionNames[i]));
        if (method && PyCallable_Check(method.Get()))
            fPyFunctionInstances[i] = std::move(method);
        PyErr_Clear();
    }
    if (IIsLetGo())
        return;
    for (const MethodRegistration& reg : kMethodRegistrations) {
        if (HasMethod(reg.fMethod))
            IDispatch()->RegisterForExactType(reg.fClassIdx, GetKey());
    }
    IMakeCallbacks();

    ICallScriptMethod(kfunc_OnInit);

    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    if (app && !app->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState) &&
        app->GetFlagsBit(voNetClientApp::kPlayingGame)) {
        IDispatch()->UnRegisterForExactType(voInitialAgeStateLoadedMsg::Index(), GetKey());
        IInitialStateLoaded();
    }
    IFlushOutput();
}

PyObject* voPythonFileMod::INewSceneObject(const voKey& key) const {
    return pySceneObject::New(key, fSelfKey.Get());
}

void voPythonFileMod::ISetParameters() {
    PyObject* dict = PyModule_GetDict(fModule.Get());
    PyObject* setParam = PyDict_GetItemString(dict, "glue_setParam"); // borrowed
    if (!setParam || !PyCallable_Check(setParam))
        return;
    pyObjectRef keepSetParam(Py_NewRef(setParam)); // the script may rebind it
    PyObject* isNamed = PyDict_GetItemString(dict, "glue_isNamedAttribute"); // borrowed
    pyObjectRef keepIsNamed(Py_XNewRef(isNamed));
    const voNetClientApp* app = voNetClientApp::GetConstInstance();

    // The lookups append to the list: walk the parameters of the record,
    // each copied before the script sees it, and none once the script ended
    // this modifier.
    const size_t count = fParameters.size();
    for (size_t i = 0; i < count && i < fParameters.size() && !IIsLetGo(); ++i) {
        const voPythonParameter param = fParameters[i];
        pyObjectRef value;
        switch (param.fValueType) {
        case voPythonParameter::kInt:
            value.Reset(PyLong_FromLong(param.datarecord.fIntNumber));
            break;
        case voPythonParameter::kFloat:
            value.Reset(PyFloat_FromDouble(param.datarecord.fFloatNumber));
            break;
        case voPythonParameter::kbool:
            value.Reset(IFlag(param.datarecord.fBool));
            break;
        case voPythonParameter::kString:
        case voPythonParameter::kAnimationName: {
            long named = 0;
            if (keepIsNamed && PyCallable_Check(keepIsNamed.Get())) {
                pyObjectRef result = voPython::CallObject(keepIsNamed.Get(), param.fID);
                if (!result) {
                    ReportError();
                    IFlushOutput();
                } else if (PyLong_Check(result.Get())) {
                    named = PyLong_AsLong(result.Get());
                    if (PyErr_Occurred()) {
                        PyErr_Clear();
                        named = 0;
                    }
                }
            }
            if (IIsLetGo())
                return;
            if (named == 1 || named == 2) {
                if (app && app->IsLoadingAge())
                    fNamedCompQueue.push_back({param.fString, param.fID, named == 1});
                else if (named == 1)
                    IFindActivatorAndAdd(param.fString, param.fID);
                else
                    IFindResponderAndAdd(param.fString, param.fID);
            } else if (named == 0 && !param.fString.empty()) {
                value.Reset(voPython::ConvertFrom(param.fString));
            }
            break;
        }
        case voPythonParameter::kSceneObject:
        case voPythonParameter::kSceneObjectList:
            if (param.fObjectKey)
                value.Reset(INewSceneObject(param.fObjectKey));
            break;
        default:
            if (voPythonParameter::IsKeyType(param.fValueType) && param.fObjectKey)
                value.Reset(pyKey::NewCopy(param.fObjectKey));
            break;
        }
        if (value && !voPython::CallObject(keepSetParam.Get(), param.fID, std::move(value)))
            ReportError();
    }
}

// ===========================================================================
// Messages

bool voPythonFileMod::MsgReceive(voMessage* msg) {
    // Every row below may run script code that ends this modifier.
    const crRef<voPythonFileMod> hold = IHold();
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg);
        ref && (ref->GetContext() & voRefMsg::kOnCreate) && ref->GetWhich() == 1) {
        crKeyedObject* obj = ref->GetRef();
        if (auto* logic = obj && obj->GetInterface(kLogicModifierIdx)
                              ? voLogicModBase::ConvertNoRef(obj)
                              : nullptr)
            logic->AddNotifyReceiver(GetKey());
        else if (auto* pyMod = obj ? voPythonFileMod::ConvertNoRef(obj) : nullptr)
            pyMod->AddToNotifyList(GetKey());
    }

    if (auto* loaded = voAgeLoadedMsg::ConvertNoRef(msg); loaded && loaded->fLoaded) {
        // The lookups may not add to the queue while it is walked.
        std::vector<NamedComponent> queue = std::move(fNamedCompQueue);
        fNamedCompQueue.clear();
        for (const NamedComponent& comp : queue) {
            if (IIsLetGo())
                break;
            if (comp.isActivator)
                IFindActivatorAndAdd(comp.name, comp.id);
            else
                IFindResponderAndAdd(comp.name, comp.id);
        }
        if (GetKey())
            IDispatch()->UnRegisterForExactType(voAgeLoadedMsg::Index(), GetKey());
    }

    if (auto* render = voRenderMsg::ConvertNoRef(msg)) {
        fPipe = render->Pipeline();
        if (fPipe)
            IPipelineHolders().insert(this);
        else
            IPipelineHolders().erase(this);
        if (GetKey())
            IDispatch()->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
        return true;
    }

    if (auto* notify = voNotifyMsg::ConvertNoRef(msg); notify && HasMethod(kfunc_OnNotify)) {
        IHandleNotify(notify);
        return true;
    }
    if (IHandleEventRows(msg))
        return true;
    return voMultiModifier::MsgReceive(msg);
}

void voPythonFileMod::IHandleNotify(voNotifyMsg* msg) {
    fLocalNotify = !msg->HasBCastFlag(voMessage::kNetNonLocal);
    pyObjectRef events(IMakeNotifyEvents(msg));
    if (!events) {
        ReportError();
        IFlushOutput();
        return;
    }
    int32_t id = -1;
    const voKey& sender = msg->GetSender();
    if (sender) {
        for (const voPythonParameter& param : fParameters) {
            const bool sends = param.fValueType == voPythonParameter::kActivatorList ||
                               param.fValueType == voPythonParameter::kResponderList ||
                               param.fValueType == voPythonParameter::kBehavior;
            if (sends && param.fObjectKey && param.fObjectKey->GetUoid() == sender->GetUoid())
                id = param.fID;
        }
    }
    ICallScriptMethod(kfunc_OnNotify, msg->fState, id, std::move(events));
}

PyObject* voPythonFileMod::IMakeNotifyEvents(const voNotifyMsg* msg) const {
    auto object = [this](const voKey& key) { return INewSceneObject(key); };
    pyObjectRef tuple(PyTuple_New(static_cast<Py_ssize_t>(msg->GetEventCount())));
    if (!tuple)
        return nullptr;
    for (size_t i = 0; i < msg->GetEventCount(); ++i) {
        const proEventData* ed = msg->GetEventRecord(i);
        PyObject* item = nullptr;
        switch (ed ? ed->fEventType : 0) {
        case proEventData::kCollision: {
            const auto* e = static_cast<const proCollisionEventData*>(ed);
            item = Py_BuildValue("(iNNN)", 1, IFlag(e->fEnter), object(e->fHitter),
                                 object(e->fHittee));
            break;
        }
        case proEventData::kPicked: {
            const auto* e = static_cast<const proPickedEventData*>(ed);
            crPoint3 local(0.f, 0.f, 0.f);
            if (voSceneObject* so = ILoadedSceneObject(e->fPicked)) {
                if (const voCoordinateInterface* ci = so->GetCoordinateInterface())
                    local = ci->GetWorldToLocal() * e->fHitPoint;
            }
            item = Py_BuildValue("(iNNNNN)", 2, IFlag(e->fEnabled), object(e->fPicker),
                                 object(e->fPicked), pyPoint3::New(e->fHitPoint),
                                 pyPoint3::New(local));
            break;
        }
        case proEventData::kControlKey: {
            const auto* e = static_cast<const proControlKeyEventData*>(ed);
            item = Py_BuildValue("(iiN)", 3, e->fControlKey, IFlag(e->fDown));
            break;
        }
        case proEventData::kVariable: {
            const auto* e = static_cast<const proVariableEventData*>(ed);
            PyObject* value = nullptr;
            switch (e->fDataType) {
            case proEventData::kKey:
                value = pyKey::NewCopy(e->fKey);
                break;
            case proEventData::kInt:
                value = PyLong_FromLong(e->fNumber.i);
                break;
            case proEventData::kFloat:
                value = PyFloat_FromDouble(e->fNumber.f);
                break;
            default:
                value = Py_NewRef(Py_None);
                break;
            }
            item = Py_BuildValue("(iNiN)", 4, voPython::ConvertFrom(e->fName), e->fDataType, value);
            break;
        }
        case proEventData::kFacing: {
            const auto* e = static_cast<const proFacingEventData*>(ed);
            item = Py_BuildValue("(iNNNf)", 5, IFlag(e->enabled), object(e->fFacer),
                                 object(e->fFacee), static_cast<double>(e->dot));
            break;
        }
        case proEventData::kContained: {
            const auto* e = static_cast<const proContainedEventData*>(ed);
            item = Py_BuildValue("(iNNN)", 6, IFlag(e->fEntering), object(e->fContained),
                                 object(e->fContainer));
            break;
        }
        case proEventData::kActivate: {
            const auto* e = static_cast<const proActivateEventData*>(ed);
            item = Py_BuildValue("(iNN)", 7, IFlag(e->fActive), IFlag(e->fActivate));
            break;
        }
        case proEventData::kCallback:
            item =
                Py_BuildValue("(ii)", 8, static_cast<const proCallbackEventData*>(ed)->fEventType);
            break;
        case proEventData::kResponderState:
            item = Py_BuildValue("(ii)", 9,
                                 static_cast<const proResponderStateEventData*>(ed)->fState);
            break;
        case proEventData::kMultiStage: {
            const auto* e = static_cast<const proMultiStageEventData*>(ed);
            item = Py_BuildValue("(iiiN)", 10, e->fStage, e->fEvent, object(e->fAvatar));
            break;
        }
        case proEventData::kSpawned: {
            const auto* e = static_cast<const proSpawnedEventData*>(ed);
            item = Py_BuildValue("(iNN)", 11, object(e->fSpawner), object(e->fSpawnee));
            break;
        }
        case proEventData::kOfferLinkingBook: {
            const auto* e = static_cast<const proOfferLinkingBookEventData*>(ed);
            item = Py_BuildValue("(iNii)", 14, object(e->offerer), e->targetAge, e->offeree);
            break;
        }
        case proEventData::kBook: {
            const auto* e = static_cast<const proBookEventData*>(ed);
            item = Py_BuildValue("(iII)", 15, e->fEvent, e->fLinkID);
            break;
        }
        default:
            // Kinds without a conversion (and empty slots) keep their place.
            item = Py_NewRef(Py_None);
            break;
        }
        if (!item)
            return nullptr;
        PyTuple_SET_ITEM(tuple.Get(), static_cast<Py_ssize_t>(i), item);
    }
    return tuple.Release();
}

// ===========================================================================
// The end of a target and of the modifier

void voPythonFileMod::RemoveTarget(voSceneObject* so) {
    // The state goes with the first target removed, whichever it is.
    IReleaseSDLMod();
    voMultiModifier::RemoveTarget(so);
}

void voPythonFileMod::IReleaseSDLMod() {
    voPythonSDLModifier* sdl = std::exchange(fSDLMod, nullptr);
    if (!sdl)
        return;
    sdl->ReleaseOwner();
    if (voSceneObject* target = sdl->GetTarget())
        target->RemoveModifier(sdl);
    if (sdl->GetTarget()) {
        // Still listed: its scene object is being destroyed and has taken
        // its list apart, and drops the state itself next; only then may it
        // go.
        sdl->SetDeleteWhenDetached();
        return;
    }
    sdl->UnRef();
}

void voPythonFileMod::IReleaseScript() {
    for (pyObjectRef& method : fPyFunctionInstances)
        method.Reset();
    // The callbacks look at the cached methods: they go with them.
    fKeyCatcher.reset();
    fVaultCallback.reset();
    if (fInstance) {
        PyObject* instance = fInstance.Get();
        if (Py_REFCNT(instance) > 1)
            fInstance.Reset();
        pyObjectRef delInst(Py_XNewRef(
            fModule ? PyDict_GetItemString(PyModule_GetDict(fModule.Get()), "glue_delInst")
                    : nullptr));
        if (delInst && PyCallable_Check(delInst.Get())) {
            if (!voPython::CallObject(delInst.Get()))
                ReportError();
            IFlushOutput();
        }
        fInstance.Reset();
    }
    if (fSelfKey) {
        if (pyKey* self = pyKey::ConvertFrom(fSelfKey.Get()))
            self->ClearPyFileMod();
        PyErr_Clear();
        fSelfKey.Reset();
    }
    // Only this modifier's own module leaves the table: the name may list
    // another object by now (the script put one there).
    if (!fModuleName.empty() && fModule &&
        PythonInterface::FindModule(fModuleName.c_str()) == fModule.Get()) {
        if (PyDict_DelItemString(PyImport_GetModuleDict(), fModuleName.c_str()) < 0)
            PyErr_Clear();
    }
    fModule.Reset();
}

void voPythonFileMod::ForgetPipeline(const voPipeline* pipeline) {
    std::unordered_set<voPythonFileMod*>& holders = IPipelineHolders();
    std::erase_if(holders, [pipeline](voPythonFileMod* mod) {
        if (mod->fPipe != pipeline)
            return false;
        mod->fPipe = nullptr;
        return true;
    });
}

// Out of line: the callback objects are complete only here.
voPythonFileMod::voPythonFileMod() = default;

voPythonFileMod::~voPythonFileMod() {
    // glue_delInst below runs script code: nothing it reaches may hold this
    // modifier again.
    fDestroying = true;
    IPipelineHolders().erase(this);
    IReleaseSDLMod();
    if (!fAtConvertTime && PythonInterface::IsRunning()) {
        IReleaseScript();
    } else {
        // The interpreter is gone, and the script objects with it: touching
        // them would touch freed memory.
        for (pyObjectRef& method : fPyFunctionInstances)
            method.Release();
        fKeyCatcher.reset();
        fVaultCallback.reset();
        fInstance.Release();
        fSelfKey.Release();
        fModule.Release();
    }
}
