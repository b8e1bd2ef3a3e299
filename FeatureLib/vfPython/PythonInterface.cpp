#include "vfPython/PythonInterface.h"

#include "vfPython/koAnimation.h"
#include "vfPython/koAvatar.h"
#include "vfPython/koAvatarFunctions.h"
#include "vfPython/koCamera.h"
#include "vfPython/koDraw.h"
#include "vfPython/koInputInterface.h"
#include "vfPython/koMisc.h"
#include "vfPython/koParticleSys.h"
#include "vfPython/koPhysics.h"
#include "vfPython/pyAIMsg.h"
#include "vfPython/pyAccount.h"
#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyAgeVault.h"
#include "vfPython/pyAlarmMgr.h"
#include "vfPython/pyAudioControl.h"
#include "vfPython/pyCluster.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyCritterBrain.h"
#include "vfPython/pyDynamicText.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGUIDialog.h"
#include "vfPython/pyGUIPopUpMenu.h"
#include "vfPython/pyGameCli.h"
#include "vfPython/pyGameScore.h"
#include "vfPython/pyGameScoreMsg.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyGrassShader.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyJournalBook.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyKeyMap.h"
#include "vfPython/pyLayer.h"
#include "vfPython/pyMarkerMgr.h"
#include "vfPython/pyMatrix44.h"
#include "vfPython/pyModulePackFinder.h"
#include "vfPython/pyModuleTables.h"
#include "vfPython/pyMoviePlayer.h"
#include "vfPython/pyNetLinkingMgr.h"
#include "vfPython/pyNotify.h"
#include "vfPython/pyOutputRedirector.h"
#include "vfPython/pyPlayer.h"
#include "vfPython/pySDL.h"
#include "vfPython/pySceneObject.h"
#include "vfPython/pyStatusLog.h"
#include "vfPython/pyStream.h"
#include "vfPython/pySwimCurrentInterface.h"
#include "vfPython/pyTevCoordinates.h"
#include "vfPython/pyVault.h"
#include "vfPython/pyVaultAgeInfoNode.h"
#include "vfPython/pyVaultAgeLinkNode.h"
#include "vfPython/pyVaultChronicleNode.h"
#include "vfPython/pyVaultFolderNode.h"
#include "vfPython/pyVaultImageNode.h"
#include "vfPython/pyVaultMarkerGameNode.h"
#include "vfPython/pyVaultNode.h"
#include "vfPython/pyVaultNodeRef.h"
#include "vfPython/pyVaultPlayerInfoNode.h"
#include "vfPython/pyVaultPlayerNode.h"
#include "vfPython/pyVaultRequests.h"
#include "vfPython/pyVaultSDLNode.h"
#include "vfPython/pyVaultSystemNode.h"
#include "vfPython/pyVaultTextNoteNode.h"
#include "vfPython/pyWaveSet.h"
#include "vfPython/voPythonSDLModifier.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

// Clang names its sanitizers through __has_feature; g++ defines
// __SANITIZE_ADDRESS__.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VO_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VO_HAS_ADDRESS_SANITIZER
#define VO_HAS_ADDRESS_SANITIZER 0
#endif

voStatusLog* PythonInterface::dbgLog = nullptr;
bool PythonInterface::FirstTimeInit = true;
int PythonInterface::initialized = 0;
bool PythonInterface::IsInShutdown = false;
PyObject* PythonInterface::builtInModuleName = nullptr;
PyObject* PythonInterface::stdOut = nullptr;
PyObject* PythonInterface::stdErr = nullptr;
PyObject* PythonInterface::ownFinders = nullptr;
double PythonInterface::fThreadWaitSeconds = 5.0;
PythonInterface::TracebackReporter PythonInterface::sTracebackReporter = nullptr;

namespace {

// The engine modules, made in this order after the main phase. The classes
// and methods of each are added by the functions of their own subsystems,
// in the order scripts (and the stub writers) see them.
void AddVosmarClasses(PyObject* module) {
    pyKey::AddVosmarClasses(module);
    pySceneObject::AddVosmarClasses(module);
    pyAgeInfoStruct::AddVosmarClasses(module); // the records and their "...Ref" classes
    pyColor::AddVosmarClasses(module);
    pyMatrix44::AddVosmarClasses(module);
    pyPoint3::AddVosmarClasses(module);
    pyVector3::AddVosmarClasses(module);
    koAnimation::AddVosmarClasses(module);
    koAvatar::AddVosmarClasses(module);
    koCamera::AddVosmarClasses(module);
    koDraw::AddVosmarClasses(module);
    koInputInterface::AddVosmarClasses(module);
    koParticleSys::AddVosmarClasses(module);
    koPhysics::AddVosmarClasses(module);
    pyAudioControl::AddVosmarClasses(module);
    pyCluster::AddVosmarClasses(module);
    pyTevCoordinates::AddVosmarClasses(module);
    pyDynamicText::AddVosmarClasses(module);
    pyImage::AddVosmarClasses(module);
    pyImageLibMod::AddVosmarClasses(module);
    pyJournalBook::AddVosmarClasses(module);
    pyKeyMap::AddVosmarClasses(module);
    pyLayer::AddVosmarClasses(module);
    pyMarkerMgr::AddVosmarClasses(module);
    pyMoviePlayer::AddVosmarClasses(module);
    pyNetLinkingMgr::AddVosmarClasses(module);
    pyNotify::AddVosmarClasses(module);
    pyPlayer::AddVosmarClasses(module);
    pyStatusLog::AddVosmarClasses(module);
    pyStream::AddVosmarClasses(module);
    pySwimCurrentInterface::AddVosmarClasses(module);
    pyWaveSet::AddVosmarClasses(module);
    voPythonSDLModifier::AddVosmarClasses(module);
    pySDLStateDataRecord::AddVosmarClasses(module);
    pySimpleStateVariable::AddVosmarClasses(module);
    pyGUIDialog::AddVosmarClasses(module);
    pyGUIPopUpMenu::AddVosmarClasses(module); // skins, then menus
    pyGUIControl::AddVosmarClasses(module);
    pyGUIControlValue::AddVosmarClasses(module);
    pyGUIControlButton::AddVosmarClasses(module);
    pyGUIControlCheckBox::AddVosmarClasses(module);
    pyGUIControlClickMap::AddVosmarClasses(module);
    pyGUIControlDragBar::AddVosmarClasses(module);
    pyGUIControlDraggable::AddVosmarClasses(module);
    pyGUIControlDynamicText::AddVosmarClasses(module);
    pyGUIControlEditBox::AddVosmarClasses(module);
    pyGUIControlKnob::AddVosmarClasses(module);
    pyGUIControlListBox::AddVosmarClasses(module);
    pyGUIControlMultiLineEdit::AddVosmarClasses(module);
    pyGUIControlProgress::AddVosmarClasses(module);
    pyGUIControlRadioGroup::AddVosmarClasses(module);
    pyGUIControlTextBox::AddVosmarClasses(module);
    pyGUIControlUpDownPair::AddVosmarClasses(module);
    pyAgeVault::AddVosmarClasses(module);
    pyVault::AddVosmarClasses(module);
    pyVaultNode::AddVosmarClasses(module);
    pyVaultNodeRef::AddVosmarClasses(module);
    pyVaultFolderNode::AddVosmarClasses(module);
    pyVaultAgeInfoListNode::AddVosmarClasses(module);
    pyVaultAgeInfoNode::AddVosmarClasses(module);
    pyVaultAgeLinkNode::AddVosmarClasses(module);
    pyVaultChronicleNode::AddVosmarClasses(module);
    pyVaultImageNode::AddVosmarClasses(module);
    pyVaultMarkerGameNode::AddVosmarClasses(module);
    pyVaultPlayerInfoListNode::AddVosmarClasses(module);
    pyVaultPlayerInfoNode::AddVosmarClasses(module);
    pyVaultPlayerNode::AddVosmarClasses(module);
    pyVaultSDLNode::AddVosmarClasses(module);
    pyVaultSystemNode::AddVosmarClasses(module);
    pyVaultTextNoteNode::AddVosmarClasses(module);
    pyGrassShader::AddVosmarClasses(module);
    pyCritterBrain::AddVosmarClasses(module);
    pyGameScore::AddVosmarClasses(module);
    pyGameScoreMsg::AddVosmarClasses(module); // the message and its three derived classes
}

void AddVosmarMethods(PyObject* module) {
    pyModuleTables::AddVosmarMethods(module);
}

void AddConstantsClasses(PyObject* module) {
    koAvatarFunctions::AddVosmarConstantsClasses(module);
    koMisc::AddVosmarConstantsClasses(module);
    pyAccount::AddVosmarConstantsClasses(module);
    pyDynamicText::AddConstantsClasses(module);
    pyGameScore::AddVosmarConstantsClasses(module);
    pyGUIControlButton::AddVosmarConstantsClasses(module);
    pyGUIControlMultiLineEdit::AddVosmarConstantsClasses(module);
    pyJournalBook::AddVosmarConstantsClasses(module);
    pyMarkerMgr::AddVosmarConstantsClasses(module);
    pyMoviePlayer::AddConstantsClasses(module);
    pyNotify::AddConstantsClasses(module);
    pySDL::AddVosmarConstantsClasses(module);
    pyStatusLog::AddConstantsClasses(module);
    pyAIMsg::AddVosmarConstantsClasses(module);
}

void AddGameClasses(PyObject* module) {
    pyGameCli::AddVosmarGameClasses(module);
}

void AddGameConstantsClasses(PyObject* module) {
    pyGameMgr::AddVosmarGameConstantsClasses(module);
    pyGmMarker::AddVosmarGameConstantsClasses(module);
}

struct BuiltinModule {
    const char* fName;
    const char* fDoc;
    void (*fClasses)(PyObject*);
    void (*fMethods)(PyObject*);
};

// The script threads the interpreter's finish would join: those of the
// module "threading" it finds (passed in) that are no daemons and still run,
// the calling thread left out, by name. The finish joins them without a
// bound, through threading._shutdown, which it looks up by name.
constexpr const char* kPendingThreadsSource =
    "def pending(threading):\n"
    "    me = threading.current_thread()\n"
    "    return [t.name for t in threading.enumerate()\n"
    "            if t is not me and not t.daemon and t.is_alive()]\n";

// What threading._shutdown becomes when threads are left behind: the finish
// then joins none of them.
PyObject* IJoinNothing(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}
PyMethodDef sJoinNothingDef = {"_shutdown", IJoinNothing, METH_NOARGS, nullptr};

constexpr BuiltinModule kBuiltinModules[] = {
    {"Vosmar", "Vosmar 2.0 Game Library", AddVosmarClasses, AddVosmarMethods},
    {"VosmarConstants", "Vosmar 2.0 Constants", AddConstantsClasses, nullptr},
    {"VosmarGame", "Vosmar 2.0 GameMgr Library", AddGameClasses, nullptr},
    {"VosmarGameConstants", "Vosmar 2.0 Game Constants", AddGameConstantsClasses, nullptr},
    {"VosmarNetConstants", "Vosmar 2.0 Net Constants", pyNetLinkingMgr::AddVosmarConstantsClasses,
     nullptr},
    {"VosmarVaultConstants", "Vosmar 2.0 Vault Constants", pyVault::AddVosmarConstantsClasses,
     nullptr},
};

} // namespace

void PythonInterface::IReportInitError(const char* step, const PyStatus& status) {
    dbgLog->AddLineF(voStatusLog::kRed, "Python {} {}!", GetVersion(), step);
    const char* message = status.err_msg ? status.err_msg : "";
    if (status.func)
        dbgLog->AddLineF(voStatusLog::kRed, "{}: {}", status.func, message);
    else
        dbgLog->AddLine(voStatusLog::kRed, message);
}

void PythonInterface::initPython() {
    if (!FirstTimeInit || Py_IsInitialized())
        return;
    if (!dbgLog)
        dbgLog = voStatusLogMgr::GetInstance().CreateStatusLog(
            30, "Python.log",
            voStatusLog::kFilledBackground | voStatusLog::kAlignToTop | voStatusLog::kTimestamp);
    FirstTimeInit = false;

    // UTF-8 mode: the isolated default takes the file-system encoding from
    // the C locale (ASCII), which cannot name a non-ASCII install folder.
    PyPreConfig preConfig;
    PyPreConfig_InitIsolatedConfig(&preConfig);
    preConfig.utf8_mode = 1;
#if defined(__SANITIZE_ADDRESS__) || VO_HAS_ADDRESS_SANITIZER
    // The interpreter's small-object arenas are mapped pages that the
    // address sanitizer neither poisons nor scans: a script object freed and
    // used again goes unseen, and every block reachable only through an
    // arena looks leaked. Plain malloc lets the sanitizer see both.
    preConfig.allocator = PYMEM_ALLOCATOR_MALLOC;
#endif
    PyStatus status = Py_PreInitialize(&preConfig);
    if (PyStatus_Exception(status)) {
        IReportInitError("Pre-init failed", status);
        return;
    }

    // The isolated default search path stays: the standard library serves
    // standard modules, and game code comes only from the packs.
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.site_import = 0;
    config._init_main = 0;
    status = PyConfig_SetBytesString(&config, &config.program_name, "vosmar");
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    if (PyStatus_Exception(status)) {
        IReportInitError("Core init failed", status);
        PyConfig_Clear(&config);
        return;
    }

    builtInModuleName = PyUnicode_InternFromString("__builtins__");

    dbgLog->AddLine(voStatusLog::kGreen, "Begin initializing PEP 451 python.pak functionality...");
    IInstallImporter();

    config._init_main = 1;
    status = Py_InitializeFromConfig(&config);
    if (PyStatus_Exception(status)) {
        IReportInitError("Main init failed", status);
        PyConfig_Clear(&config);
        return;
    }

    for (const BuiltinModule& module : kBuiltinModules)
        IInitBuiltinModule(module.fName, module.fDoc, module.fClasses, module.fMethods);

    dbgLog->AddLineF("Python {} interpreter is now alive!", GetVersion());

    IInstallRedirectors();
    PyObject* metaPath = PySys_GetObject("meta_path"); // borrowed
    ownFinders = metaPath ? PySequence_Tuple(metaPath) : nullptr;
    if (!ownFinders) {
        PyErr_Clear();
        dbgLog->AddLine(voStatusLog::kRed, "Could not list the module finders!");
    }
    PyConfig_Clear(&config);
    ++initialized;
}

void PythonInterface::IInstallImporter() {
    pyObjectRef importlib(PyImport_ImportModule("_frozen_importlib"));
    if (!importlib) {
        PyErr_Clear();
        dbgLog->AddLine(voStatusLog::kRed, "Failed to import _frozen_importlib!");
        return;
    }
    PyObject* specClass = PyDict_GetItemString(PyModule_GetDict(importlib.Get()), "ModuleSpec");
    if (!specClass || !PyType_Check(specClass)) {
        dbgLog->AddLine(voStatusLog::kRed, "Failed to get ModuleSpec from _frozen_importlib!");
        return;
    }
    pyModulePackFinder::SetModuleSpecClass(specClass);

    dbgLog->AddLine(voStatusLog::kGreen, "Creating _VosmarImport module...");
    PyObject* module = PyImport_AddModule("_VosmarImport"); // borrowed
    if (!module) {
        PyErr_Clear();
        dbgLog->AddLine(voStatusLog::kRed, "Failed to create _VosmarImport module!");
        return;
    }
    if (!pyModulePackFinder::AddVosmarClasses(module) ||
        !pyModulePackLoader::AddVosmarClasses(module)) {
        PyErr_Clear();
        return;
    }

    dbgLog->AddLine(voStatusLog::kGreen, "Installing PEP 451 machinery...");
    pyObjectRef loader(pyModulePackLoader::New());
    pyObjectRef finder(loader ? pyModulePackFinder::New(loader.Get()) : nullptr);
    PyObject* metaPath = PySys_GetObject("meta_path"); // borrowed
    // Appended now, in the core phase, the finder comes after the built-in
    // and frozen importers and before the path finder of the main phase.
    if (!finder || !metaPath || !PyList_Check(metaPath) ||
        PyList_Append(metaPath, finder.Get()) < 0)
        PyErr_Clear();
}

void PythonInterface::IInitBuiltinModule(const char* name, const char* doc,
                                         void (*classes)(PyObject*), void (*methods)(PyObject*)) {
    PyObject* module = PyImport_AddModule(name); // borrowed
    if (!module) {
        dbgLog->AddLineF("Could not create the '{}' module.", name);
        return;
    }
    pyObjectRef docText(PyUnicode_FromString(doc));
    if (!docText || PyObject_SetAttrString(module, "__doc__", docText.Get()) < 0) {
        dbgLog->AddLineF("Error setting the docstring for the '{}' module.", name);
        return;
    }
    if (methods) {
        methods(module);
        if (PyErr_Occurred()) {
            dbgLog->AddLineF("Python error while adding methods to {}:", name);
            getOutputAndReset();
            return;
        }
    }
    if (classes) {
        classes(module);
        if (PyErr_Occurred()) {
            dbgLog->AddLineF("Python error while adding classes to {}:", name);
            getOutputAndReset();
        }
    }
}

void PythonInterface::IInstallRedirectors() {
    stdOut = pyOutputRedirector::New();
    stdErr = pyErrorRedirector::New();
    if (!stdOut) {
        dbgLog->AddLine(
            voStatusLog::kRed,
            "Could not create python redirector, Python output will not appear in the log");
    } else if (PySys_SetObject("stdout", stdOut) != 0) {
        dbgLog->AddLine(voStatusLog::kRed,
                        "Could not redirect stdout, Python output may not appear in the log");
    }
    bool stderrSet = false;
    if (!stdErr) {
        dbgLog->AddLine(voStatusLog::kRed,
                        "Could not create python redirector, Python error output "
                        "will not appear in the log");
    } else if (PySys_SetObject("stderr", stdErr) != 0) {
        dbgLog->AddLine(voStatusLog::kRed, "Could not redirect stderr, Python error output may not "
                                           "appear in the log or on the log server");
    } else {
        stderrSet = true;
    }
    if (stderrSet) {
        pyObjectRef hook(PyObject_GetAttrString(stdErr, "excepthook"));
        bool hooked = false;
        if (!hook) {
            dbgLog->AddLine(voStatusLog::kRed, "Could not find stdErr excepthook, Python error "
                                               "output will not get to the log server");
        } else if (!PyCallable_Check(hook.Get()) ||
                   PySys_SetObject("excepthook", hook.Get()) != 0) {
            dbgLog->AddLine(voStatusLog::kRed, "Could not redirect excepthook, Python error output "
                                               "will not get to the log server");
        } else {
            hooked = true;
        }
        if (!hooked)
            pyErrorRedirector::ConvertFrom(stdErr)->fLog = false;
    }
    PyErr_Clear();
}

void PythonInterface::finiPython() {
    // A finish without a start (a client that never got as far as starting
    // the interpreter still runs every shutdown step) leaves the count alone:
    // below zero it would keep the next start from counting as running.
    if (initialized <= 0)
        return;
    --initialized;
    if (initialized > 0 || !Py_IsInitialized() || !IsInShutdown)
        return;
    // Alarms hold script objects, whose release may run script code and let
    // other threads run: they go before the wait, so that no thread starts
    // between the wait and the finish.
    pyAlarmMgr::GetInstance().Clear();
    IWaitForScriptThreads();
    Py_CLEAR(builtInModuleName);
    Py_CLEAR(ownFinders);
    // The redirectors belong to the interpreter's modules too; drop ours
    // before it goes, so nothing outlives it.
    Py_CLEAR(stdOut);
    Py_CLEAR(stdErr);
    pyModulePackFinder::SetModuleSpecClass(nullptr);
    pyAlarmMgr::GetInstance().Clear();
    if (Py_FinalizeEx() != 0 && dbgLog)
        dbgLog->AddLine("Hmm... Errors during Python shutdown.");
    delete dbgLog;
    dbgLog = nullptr;
    initialized = 0;
}

void PythonInterface::IWaitForScriptThreads() {
    // The module the finish will find; without one it joins nothing.
    PyObject* modules = PyImport_GetModuleDict(); // borrowed
    pyObjectRef threading(Py_XNewRef(PyDict_GetItemString(modules, "threading")));
    if (!threading) {
        PyErr_Clear();
        return;
    }
    pyObjectRef globals(PyDict_New());
    pyObjectRef builtins(Py_XNewRef(PyEval_GetBuiltins()));
    pyObjectRef defined;
    if (globals && builtins &&
        PyDict_SetItemString(globals.Get(), "__builtins__", builtins.Get()) == 0)
        defined.Reset(
            PyRun_String(kPendingThreadsSource, Py_file_input, globals.Get(), globals.Get()));
    PyObject* pending = defined ? PyDict_GetItemString(globals.Get(), "pending") : nullptr;

    // The threads are listed again on every pass until the deadline, so that
    // one started meanwhile (by a thread that then ends) is waited for too.
    // The clock is the engine's: a script may have replaced the module time.
    using Clock = std::chrono::steady_clock;
    const auto bound = std::chrono::duration<double>(std::max(0.0, fThreadWaitSeconds));
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(bound);
    pyObjectRef left;
    for (;;) {
        left = pending ? voPython::CallObject(pending, Py_NewRef(threading.Get())) : pyObjectRef();
        if (!left || !PyList_Check(left.Get())) {
            left.Reset(nullptr);
            break;
        }
        const Clock::time_point now = Clock::now();
        if (PyList_GET_SIZE(left.Get()) == 0 || now >= deadline)
            break;
        // The threads run while this one sleeps without the interpreter's
        // lock; a short nap keeps the finish quick once the last has ended.
        const auto nap = std::min<Clock::duration>(std::chrono::milliseconds(10), deadline - now);
        PyThreadState* self = PyEval_SaveThread();
        std::this_thread::sleep_for(nap);
        PyEval_RestoreThread(self);
    }
    if (!left) {
        PrintError();
        getOutputAndReset();
        if (dbgLog)
            dbgLog->AddLine(voStatusLog::kRed,
                            "Python threads cannot be listed at shutdown; none is waited for");
    } else {
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(left.Get()); ++i) {
            const ST::string name = PyUnicode_AsSTString(PyList_GET_ITEM(left.Get(), i));
            PyErr_Clear();
            if (dbgLog)
                dbgLog->AddLineF(voStatusLog::kRed,
                                 "Python thread '{}' still runs at shutdown; it is left behind",
                                 name);
        }
        if (PyList_GET_SIZE(left.Get()) == 0)
            return;
    }
    // Threads are left behind, or nobody knows: the finish must join none.
    // A module that refuses the new attribute is taken out of the table the
    // finish looks in.
    pyObjectRef joinNothing(PyCFunction_New(&sJoinNothingDef, nullptr));
    if (!joinNothing ||
        PyObject_SetAttrString(threading.Get(), "_shutdown", joinNothing.Get()) < 0) {
        PyErr_Clear();
        if (PyDict_DelItemString(modules, "threading") < 0)
            PyErr_Clear();
    }
}

void PythonInterface::PrintError() {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (!type)
        return;
    PyErr_NormalizeException(&type, &value, &traceback);
    const pyObjectRef heldType(type);
    const pyObjectRef heldValue(value);
    const pyObjectRef heldTraceback(traceback);
    if (value && traceback)
        PyException_SetTraceback(value, traceback);
    PyObject* shownValue = value ? value : Py_None;
    PyObject* shownTraceback = traceback ? traceback : Py_None;
    // Kept for a later look, as the interpreter's own print keeps it.
    if (PySys_SetObject("last_type", type) < 0 || PySys_SetObject("last_value", shownValue) < 0 ||
        PySys_SetObject("last_traceback", shownTraceback) < 0)
        PyErr_Clear();

    // The interpreter's print would end the program for a SystemExit, here or
    // when the hook raises one; this shows it as the error it is.
    const pyObjectRef hook(Py_XNewRef(PySys_GetObject("excepthook")));
    if (hook) {
        const pyObjectRef shown(
            PyObject_CallFunctionObjArgs(hook.Get(), type, shownValue, shownTraceback, nullptr));
        if (shown)
            return;
        PyObject* hookType = nullptr;
        PyObject* hookValue = nullptr;
        PyObject* hookTraceback = nullptr;
        PyErr_Fetch(&hookType, &hookValue, &hookTraceback);
        PyErr_NormalizeException(&hookType, &hookValue, &hookTraceback);
        const pyObjectRef heldHookType(hookType);
        const pyObjectRef heldHookValue(hookValue);
        const pyObjectRef heldHookTraceback(hookTraceback);
        PySys_WriteStderr("Error in sys.excepthook:\n");
        if (hookType)
            PyErr_Display(hookType, hookValue, hookTraceback);
        PySys_WriteStderr("\nOriginal exception was:\n");
    } else {
        PySys_WriteStderr("sys.excepthook is missing\n");
    }
    PyErr_Display(type, value, traceback);
    PyErr_Clear();
}

ST::string PythonInterface::getOutputAndReset() {
    if (!stdOut)
        return {};
    pyOutputRedirector* out = pyOutputRedirector::ConvertFrom(stdOut);
    if (!out) {
        PyErr_Clear();
        return {};
    }
    ST::string result(out->fData.data(), out->fData.size(), ST::substitute_invalid);
    if (dbgLog)
        dbgLog->AddLine(result);
    out->fData.clear();
    return result;
}

void PythonInterface::RunStringInteractive(const char* command, PyObject* module) {
    // The console may call before a start or after a failed one.
    if (!IsRunning())
        return;
    if (!module) {
        module = PyImport_AddModule("__main__"); // borrowed
        if (!module) {
            PrintError();
            return;
        }
    }
    PyObject* dict = PyModule_GetDict(module);
    pyObjectRef result(PyRun_String(command, Py_single_input, dict, dict));
    if (!result) {
        PrintError();
        return;
    }
    PyErr_Clear();
}

PyObject* PythonInterface::FindModule(const char* name) {
    if (!IsRunning())
        return nullptr;
    PyObject* modules = PyImport_GetModuleDict(); // borrowed
    PyObject* module = PyDict_GetItemString(modules, name);
    return module && PyModule_Check(module) ? module : nullptr;
}

PyObject* PythonInterface::GetModuleItem(const char* name, PyObject* module) {
    if (!module || !name || !PyModule_Check(module))
        return nullptr;
    PyObject* dict = PyModule_GetDict(module); // borrowed
    // The look-up leaves no error behind, whatever the keys' comparison does.
    return dict ? PyDict_GetItemString(dict, name) : nullptr;
}

PyObject* PythonInterface::CompileString(const char* text, const char* fileName) {
    pyObjectRef name(PyUnicode_DecodeFSDefault(fileName));
    if (!name)
        return nullptr;
    PyCompilerFlags flags = _PyCompilerFlags_INIT;
    flags.cf_feature_version = PY_MINOR_VERSION;
    return Py_CompileStringObject(text, name.Get(), Py_file_input, &flags, -1);
}

ST::string PythonInterface::GetVersion() {
    const char* version = Py_GetVersion();
    const char* end = std::strchr(version, ' ');
    return ST::string(version, end ? static_cast<size_t>(end - version) : std::strlen(version));
}

void PythonInterface::ReportTraceback(const ST::string& traceback) {
    if (sTracebackReporter)
        sTracebackReporter(traceback);
}
