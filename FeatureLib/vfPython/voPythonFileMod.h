// voPythonFileMod: the script modifier, which runs one script for the scene
// objects it is attached to.
//
// Its record names the script file, the receivers of the notifications the
// script sends and the values the level designer gave the script's
// parameters. Reading does not touch the interpreter: the first target loads
// the script into a module of its own, asks the glue for the instance, hands
// it its key, its scene object and its parameters, caches the event methods
// the instance defines and calls OnInit. From then on engine messages become
// calls of those methods.
//
// A script whose file names a state description keeps its synchronised
// state in a voPythonSDLModifier that the attach adds to the first scene
// object; the first RemoveTarget takes it away again.
//
// Every script call runs on the main thread. The modifiers should go before
// the interpreter is finalised; one that outlives it makes no interpreter
// call at all: its events, evaluations, key values and destruction leave the
// finished interpreter alone.
//
// A script may end its own modifier while it runs (a blocking vault call
// pumps the message queue, and the page goes out in that pump). So every way
// in from the engine (messages, evaluations, the attach, key values, the key
// catcher and the vault callback) holds a reference to the modifier until it
// returns, and the modifier goes only when the outermost of them is done. A
// modifier its key let go of meanwhile calls no script method again.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/pyGlue.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class PythonVaultCallback;
class vfGUINotifyMsg;
class vfTakMsg;
class voNotifyMsg;
class voPipeline;
class voPythonSDLModifier;
class vfPythonKeyCatcher;

// One parameter value of a script.
class voPythonParameter {
public:
    enum valueType {
        kInt = 1,
        kFloat,
        kbool,
        kString,
        kSceneObject,
        kSceneObjectList,
        kActivatorList,
        kResponderList,
        kDynamicText,
        kGUIDialog,
        kExcludeRegion,
        kAnimation,
        kAnimationName,
        kBehavior,
        kMaterial,
        kGUIPopUpMenu,
        kGUISkin,
        kWaterComponent,
        kSwimCurrentInterface,
        kClusterComponentList,
        kMaterialAnimation,
        kGrassShaderComponent,
        kLayer,
        kNone,
    };

    voPythonParameter() = default;
    voPythonParameter(int32_t id, int32_t type, const voKey& key)
        : fID(id), fValueType(type), fObjectKey(key) {}
    voPythonParameter(const voPythonParameter& other) { Copy(other); }
    voPythonParameter& operator=(const voPythonParameter& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }

    // The id and, for a type from 1 to 23, the type and its value; any other
    // type copies only the id.
    void Copy(const voPythonParameter& other);
    // Back to kNone without a string or a key.
    void SetToNone();

    // The type's value kinds.
    static bool IsKeyType(int32_t type) {
        return (type >= kSceneObject && type <= kAnimation) ||
               (type >= kBehavior && type <= kLayer);
    }
    static bool IsStringType(int32_t type) { return type == kString || type == kAnimationName; }

    // The record (little-endian): i32 id, i32 type, then the value of the
    // type. False, with the stream failed, when the record is cut short or
    // a string is not UTF-8 (reason says which).
    bool Read(crStream* stream, crResMgr* mgr, ST::string* reason);
    void Write(crStream* stream, crResMgr* mgr) const;

    int32_t fID = 0;
    int32_t fValueType = kNone;
    union {
        int32_t fIntNumber;
        float fFloatNumber;
        bool fBool;
    } datarecord = {0};
    voKey fObjectKey;
    ST::string fString;
};

class voPythonFileMod : public voMultiModifier {
    VO_CREATABLE(voPythonFileMod, voMultiModifier)
public:
    // The event methods, numbered as in fFunctionNames.
    enum func_num {
        kfunc_OnFirstUpdate = 0,
        kfunc_OnUpdate,
        kfunc_OnNotify,
        kfunc_OnTimer,
        kfunc_OnControlKeyEvent,
        kfunc_Load,
        kfunc_OnGUINotify,
        kfunc_OnPageLoad,
        kfunc_OnClothingUpdate,
        kfunc_OnTakMsg,
        kfunc_OnMemberUpdate,
        kfunc_OnRemoteAvatarInfo,
        kfunc_OnRTChat,
        kfunc_OnVaultEvent,
        kfunc_AvatarPage,
        kfunc_OnSDLNotify,
        kfunc_OnOwnershipChanged,
        kfunc_OnAgeVaultEvent,
        kfunc_OnInit,
        kfunc_OnQSAMsg,
        kfunc_OnServerInitComplete,
        kfunc_OnVaultNotify,
        kfunc_OnDefaultKeyCaught,
        kfunc_OnMarkerMsg,
        kfunc_OnBackdoorMsg,
        kfunc_OnBehaviorNotify,
        kfunc_OnLOSNotify,
        kfunc_BeginAgeUnLoad,
        kfunc_OnMovieEvent,
        kfunc_OnScreenCaptureDone,
        kfunc_OnClimbingBlockerEvent,
        kfunc_OnAvatarSpawn,
        kfunc_OnAccountUpdate,
        kfunc_gotPublicAgeList,
        kfunc_OnAIMsg,
        kfunc_OnGameScoreMsg,
        kfunc_OnSubtitleMsg,
        kfunc_lastone,
    };
    // The names, then a null end marker.
    static const char* fFunctionNames[kfunc_lastone + 1];

    // Set by tools that read pages without an interpreter (the page
    // optimizer): modifiers attached meanwhile load no script, and their
    // destruction does nothing in the interpreter. False at start.
    static bool fAtConvertTime;

    // A named activator or responder waiting for the age to load.
    struct NamedComponent {
        ST::string name;
        int32_t id = 0;
        bool isActivator = false;
    };

    voPythonFileMod();
    ~voPythonFileMod() override;
    voPythonFileMod(const voPythonFileMod&) = delete;
    voPythonFileMod& operator=(const voPythonFileMod&) = delete;

    // Record: the multi-modifier record, the file name (safe string), u32
    // receiver count and keys, u32 parameter count and parameters.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    // The first target with a file name loads the script; later ones join
    // the instance's scene object.
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;

    // Data
    const ST::string& GetPythonFile() const { return fPythonFile; }
    void SetSourceFile(const ST::string& file) { fPythonFile = file; }
    const ST::string& GetModuleName() const { return fModuleName; }
    const std::vector<voKey>& GetReceivers() const { return fReceivers; }
    void AddToNotifyList(const voKey& key) { fReceivers.push_back(key); }
    size_t GetNumParameters() const { return fParameters.size(); }
    const voPythonParameter& GetParameter(size_t i) const { return fParameters.at(i); }
    void AddParameter(const voPythonParameter& param) { fParameters.push_back(param); }
    bool AmIAttachedToClone() const { return fAmIAttachedToClone; }
    bool IsLocallyNotified() const { return fLocalNotify; }
    // The script's synchronised state, made at the attach when a state
    // description of the script file's name exists; null otherwise and
    // after the first RemoveTarget.
    voPythonSDLModifier* GetSDLMod() const { return fSDLMod; }
    // The script side, none when the script was not loaded (borrowed from
    // the modifier, which holds the module whether or not sys.modules still
    // lists it).
    PyObject* GetModule() const { return fModule.Get(); }
    PyObject* GetInstance() const { return fInstance.Get(); }
    // False once the interpreter is finished (the cached methods went with
    // it) or the key let go of this modifier; every event checks this before
    // it makes its arguments.
    bool HasMethod(int number) const {
        return number >= 0 && number < kfunc_lastone && fPyFunctionInstances[number] &&
               PythonInterface::IsRunning() && !IIsLetGo();
    }
    // A reference to this modifier for a call that may reach its script;
    // none once its destruction has begun (nothing can end it twice).
    crRef<voPythonFileMod> IHold() {
        return fDestroying ? crRef<voPythonFileMod>() : crRef<voPythonFileMod>(this);
    }
    const std::vector<NamedComponent>& GetNamedComponentQueue() const { return fNamedCompQueue; }

    // Script calls. Each argument is an engine value or an owned script
    // object; nothing is called when the method is not defined.
    template <typename... Args>
    void ICallScriptMethod(int number, Args&&... args);
    // Writes the captured output to the script log.
    static void IFlushOutput();
    // Prints the pending script error after the prefix "{object name} - ".
    void ReportError();

    // Hands a key to the script as parameter id.
    void ISetKeyValue(const voKey& key, int32_t id);
    // Named components of this modifier's page, found by substring.
    void IFindResponderAndAdd(const ST::string& name, int32_t id);
    void IFindActivatorAndAdd(const ST::string& name, int32_t id);
    // The age's initial state is there.
    void IInitialStateLoaded();

    // The events tuple of a notification (one tuple per record).
    PyObject* IMakeNotifyEvents(const voNotifyMsg* msg) const;

    // The render pipeline, once a render message has delivered it (the
    // screen-based line-of-sight requests use it); null before, and again
    // once the pipeline's owner let every modifier forget it.
    voPipeline* GetPipeline() const { return fPipe; }
    static void ForgetPipeline(const voPipeline* pipeline);
    // The callback objects of OnDefaultKeyCaught and OnVaultEvent, made by
    // the attach; null when the script defines neither.
    vfPythonKeyCatcher* GetKeyCatcher() const { return fKeyCatcher.get(); }
    PythonVaultCallback* GetVaultCallback() const { return fVaultCallback.get(); }

    // The control argument of OnGUINotify: the typed control the GUI dialog
    // class makes for the key, else a vtKey of it.
    static PyObject* IConvertGUIControl(const voKey& control);
    // The brain argument of OnAIMsg: a vtCritterBrain over the sender's
    // creature brain, else None.
    static PyObject* IConvertCritterBrain(const voKey& sender);

private:
    // The key no longer points at this modifier (its page went out, or it
    // was destroyed, while a hold kept it); a modifier without a key never
    // counts as let go.
    bool IIsLetGo() const {
        return GetKey() && GetKey()->ObjectIsLoaded() != static_cast<const crKeyedObject*>(this);
    }
    // The steps of AddTarget after the first target's registrations.
    void ILoadScript(voSceneObject* so);
    // A name that an import would not find yet: none in sys.modules and none
    // the interpreter's finders or the pack finder know (a packed script, a
    // standard module); empty when none of the names tried is free.
    ST::string IMakeModuleName(voSceneObject* so);
    void ISetParameters();
    void IMakeNotifyTo(const voKey& key);
    void IHandleNotify(voNotifyMsg* msg);
    // The event rows after the notification, in table order: true when one
    // of them handled the message. The rows are a table of handlers
    // (voPythonFileModMsgs.cpp), which use the helpers below.
    enum class RowOutcome;
    struct EventRows;
    friend struct EventRows;
    bool IHandleEventRows(voMessage* msg);
    void IHandleGUINotify(vfGUINotifyMsg* msg);
    void IHandleTakMsg(vfTakMsg* msg);
    void IHandleRTChat(vfTakMsg* msg);
    // The callback objects of step 15 of the attach.
    void IMakeCallbacks();
    // A new vtSceneobject of key with fSelfKey as its sender, or null.
    PyObject* INewSceneObject(const voKey& key) const;
    // The part of destruction that calls into the interpreter.
    void IReleaseScript();
    // Detaches the state from its scene object and lets go of it.
    void IReleaseSDLMod();

    ST::string fPythonFile;
    ST::string fModuleName;
    std::vector<voKey> fReceivers;
    pyObjectRef fSelfKey;
    std::vector<voPythonParameter> fParameters;
    pyObjectRef fModule; // owned: a script may take it out of sys.modules
    pyObjectRef fInstance;
    bool fLocalNotify = true;
    bool fIsFirstTimeEval = true;
    bool fAmIAttachedToClone = false;
    std::vector<NamedComponent> fNamedCompQueue;
    std::array<pyObjectRef, kfunc_lastone> fPyFunctionInstances;
    voPythonSDLModifier* fSDLMod = nullptr; // one reference, owned
    voPipeline* fPipe = nullptr; // not owned; set by the render message, cleared by ForgetPipeline
    std::unique_ptr<PythonVaultCallback> fVaultCallback; // registered with the vault
    std::unique_ptr<vfPythonKeyCatcher> fKeyCatcher;     // installed in the input manager
    bool fDestroying = false; // the destructor runs: no hold may be taken
};

template <typename... Args>
void voPythonFileMod::ICallScriptMethod(int number, Args&&... args) {
    if (!HasMethod(number))
        return;
    // Held for the call and the report after it; the method too, which the
    // script may drop from its instance while it runs.
    const crRef<voPythonFileMod> hold = IHold();
    const pyObjectRef method = fPyFunctionInstances[number];
    pyObjectRef result = voPython::CallObject(method.Get(), std::forward<Args>(args)...);
    if (!result)
        ReportError();
    IFlushOutput();
}
