/*
 * Exposes the sound settings as methods of one script class. A call parses its arguments, hands
 * the value to vogAudioSys, voSound, voVoiceRecorder or voVoicePlayer, and turns any answer into a
 * Python number, bool, string or tuple. An argument that does not parse ends in a TypeError naming
 * the method, before any setting is touched. Shared helpers carry the repeated parts: on/off
 * flags, channel volumes and device names. The method table near the end ties script names to
 * these functions, and the type object built from it is added to the module by AddVosmarClasses.
 */
#include "vfPython/pyAudioControl.h"

#include "vfPython/pyGlue.h"
#include "voAudio/voSound.h"
#include "voAudio/voVoicePlayer.h"
#include "voAudio/voVoiceRecorder.h"
#include "voAudio/vogAudioSys.h"

#include <vector>

namespace {

using ptAudioControl = pyGlue::Wrapper<pyAudioControl>;

// Any arguments are accepted and ignored.
int IAudioControlInit(PyObject*, PyObject*, PyObject*) {
    // 0 tells Python that the init succeeded; there is no per-instance state to prepare.
    return 0;
}

// Device names come from the audio library; a byte sequence that is not
// UTF-8 reaches the script as replacement characters, never as an error.
PyObject* IDeviceName(const ST::string& name) {
    // The length is passed explicitly, so the conversion does not depend on a terminator. With
    // "replace", the bytes 41 FF 42 become "A", U+FFFD, "B"; the default handling would raise
    // UnicodeDecodeError and one odd device name would cost the script the whole list.
    return PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), "replace");
}

// Turns a list of names into a new tuple, in the same order. An empty list gives an empty tuple,
// not None, so scripts can loop over the result without a test.
PyObject* IDeviceTuple(const std::vector<ST::string>& names) {
    // The reference holder owns the tuple until the end. If a name fails to convert, the early
    // return drops the half-filled tuple together with the names already in it; slots not yet
    // filled are null, which the tuple's destruction allows for.
    pyObjectRef tuple(PyTuple_New(static_cast<Py_ssize_t>(names.size())));
    if (!tuple)
        return nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        PyObject* name = IDeviceName(names[i]);
        if (!name)
            return nullptr;
        // This macro takes over the reference to name, so it must not be released here. It does
        // not release a previous item either, which is right only for a new tuple whose slots are
        // filled once.
        PyTuple_SET_ITEM(tuple.Get(), static_cast<Py_ssize_t>(i), name);
    }
    // Hands the one reference to the caller; without Release the holder would destroy the tuple on
    // return.
    return tuple.Release();
}

// ---- Volumes ----

PyObject* ISetVolume(PyObject* args, vogAudioSys::ASChannel channel, const char* error) {
    float volume = 0.f;
    // The f format accepts ints as well as floats, so setMusicVolume(1) works. The number is
    // narrowed to a C float on the way: 0.8 is passed on as about 0.80000001, so a script should
    // compare volumes with a tolerance.
    if (!PyArg_ParseTuple(args, "f", &volume))
        return pyGlue::TypeError(error);
    // Stored clamped to 0 .. 1.
    vogAudioSys::SetChannelVolume(channel, volume);
    Py_RETURN_NONE;
}

// Generates the setter and getter of one channel. Name is the word scripts see and also goes into
// the error text through #Name; Channel is the enumerator, which may be spelled differently. Music
// with kBgndMusic gives ISetMusicVolume and IGetMusicVolume, with the message "setMusicVolume
// expects a float".
#define VF_AUDIO_VOLUME(Name, Channel)                                                             \
    PyObject* ISet##Name##Volume(PyObject*, PyObject* args) {                                      \
        return ISetVolume(args, vogAudioSys::Channel, "set" #Name "Volume expects a float");       \
    }                                                                                              \
    PyObject* IGet##Name##Volume(PyObject*, PyObject*) {                                           \
        return PyFloat_FromDouble(vogAudioSys::GetChannelVolume(vogAudioSys::Channel));            \
    }
// A further channel needs a line here and two rows in the method table; the functions are not
// reachable from scripts without the rows.
VF_AUDIO_VOLUME(SoundFX, kSoundFX)
VF_AUDIO_VOLUME(Music, kBgndMusic)
VF_AUDIO_VOLUME(Voice, kVoice)
VF_AUDIO_VOLUME(Ambience, kAmbience)
VF_AUDIO_VOLUME(GUI, kGUI)
VF_AUDIO_VOLUME(NPCVoice, kNPCVoice)
#undef VF_AUDIO_VOLUME

// ---- On and off ----

PyObject* IEnable(PyObject*, PyObject*) {
    vogAudioSys::Activate(true);
    Py_RETURN_NONE;
}

PyObject* IDisable(PyObject*, PyObject*) {
    vogAudioSys::Activate(false);
    Py_RETURN_NONE;
}

PyObject* IIsEnabled(PyObject*, PyObject*) {
    // Asks whether the audio system is initialized, not what enable or disable last requested.
    return PyBool_FromLong(vogAudioSys::IsInitialized() ? 1 : 0);
}

// A one-flag call: parses "b" (0 to 255, non-zero is true) or raises the
// method's TypeError.
bool IFlagArg(PyObject* args, const char* error, bool* state) {
    // Python's True and False are ints and parse as 1 and 0. A number outside the range, such as
    // 256 or -1, fails the parse instead of wrapping around, so 256 cannot pass for false.
    unsigned char flag = 0;
    if (!PyArg_ParseTuple(args, "b", &flag)) {
        // The null that TypeError returns is dropped because this helper reports through its bool.
        // The exception stays set, so a caller that sees false must return null at once; state is
        // left unwritten in that case.
        pyGlue::TypeError(error);
        return false;
    }
    *state = flag != 0;
    return true;
}

PyObject* ISetLoadOnDemand(PyObject*, PyObject* args) {
    bool state = false;
    if (!IFlagArg(args, "setLoadOnDemand expects a boolean", &state))
        return nullptr;
    voSound::SetLoadOnDemand(state);
    Py_RETURN_NONE;
}

PyObject* ISetTwoStageLOD(PyObject*, PyObject* args) {
    bool state = false;
    if (!IFlagArg(args, "setTwoStageLOD expects a boolean", &state))
        return nullptr;
    // Two-stage loading keeps sounds in memory: nothing is read from disk
    // on demand.
    voSound::SetLoadFromDiskOnDemand(!state);
    Py_RETURN_NONE;
}

PyObject* IUseEAXAcceleration(PyObject*, PyObject* args) {
    bool state = false;
    if (!IFlagArg(args, "useEAXAcceleration expects a boolean", &state))
        return nullptr;
    // Restarts an active system so that the device is opened with it.
    vogAudioSys::EnableEAX(state);
    Py_RETURN_NONE;
}

PyObject* IIsUsingEAXAcceleration(PyObject*, PyObject*) {
    // Answers whether EAX is in use; isEAXSupported below answers the separate question of whether
    // it could be.
    return PyBool_FromLong(vogAudioSys::UsingEAX() ? 1 : 0);
}

PyObject* IIsEAXSupported(PyObject*, PyObject*) {
    return PyBool_FromLong(vogAudioSys::IsEAXSupported() ? 1 : 0);
}

// ---- Muting and subtitles ----

PyObject* IMuteAll(PyObject*, PyObject*) {
    // Muting goes through a switch of its own and writes no channel volume here, so unmuteAll has
    // no levels to restore.
    vogAudioSys::SetMuted(true);
    Py_RETURN_NONE;
}

PyObject* IUnmuteAll(PyObject*, PyObject*) {
    vogAudioSys::SetMuted(false);
    Py_RETURN_NONE;
}

PyObject* IIsMuted(PyObject*, PyObject*) {
    return PyBool_FromLong(vogAudioSys::IsMuted() ? 1 : 0);
}

PyObject* IEnableSubtitles(PyObject*, PyObject*) {
    vogAudioSys::SetEnableSubtitles(true);
    Py_RETURN_NONE;
}

PyObject* IDisableSubtitles(PyObject*, PyObject*) {
    vogAudioSys::SetEnableSubtitles(false);
    Py_RETURN_NONE;
}

PyObject* IAreSubtitlesEnabled(PyObject*, PyObject*) {
    return PyBool_FromLong(vogAudioSys::AreSubtitlesEnabled() ? 1 : 0);
}

// ---- Devices ----

PyObject* ISetPlaybackDevice(PyObject*, PyObject* args) {
    ST::string name;
    // Stays 0 when the script passes just a name, so the device is then set without asking for a
    // restart. Any non-zero int, True included, asks for one.
    int restart = 0;
    if (!PyArg_ParseTuple(args, "O&|i", PyUnicode_STStringConverter, &name, &restart))
        return pyGlue::TypeError("setPlaybackDevice expects a string and an optional bool");
    // The restart does not ask whether the system is active.
    vogAudioSys::SetPlaybackDevice(name, restart != 0);
    Py_RETURN_NONE;
}

PyObject* IGetPlaybackDevice(PyObject*, PyObject*) {
    return IDeviceName(vogAudioSys::GetPlaybackDevice());
}

PyObject* IGetPlaybackDevices(PyObject*, PyObject*) {
    return IDeviceTuple(vogAudioSys::GetPlaybackDevices());
}

PyObject* IGetFriendlyDeviceName(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("getFriendlyDeviceName expects a string");
    // The answer goes out through IDeviceName like the other device names, so odd bytes cannot
    // raise an error here either.
    return IDeviceName(vogAudioSys::GetFriendlyDeviceName(name));
}

PyObject* ISetCaptureDevice(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("setCaptureDevice expects a string");
    // Unlike setPlaybackDevice, this call takes no restart argument; the name is all that is
    // passed on.
    vogAudioSys::SetCaptureDevice(name);
    Py_RETURN_NONE;
}

PyObject* IGetCaptureDevice(PyObject*, PyObject*) {
    return IDeviceName(vogAudioSys::GetCaptureDevice());
}

PyObject* IGetCaptureDevices(PyObject*, PyObject*) {
    return IDeviceTuple(vogAudioSys::GetCaptureDevices());
}

// ---- Microphone and voice ----

PyObject* ICanSetMicLevel(PyObject*, PyObject*) {
    // Lets a script find out beforehand whether the capture volume can be changed; setMicLevel
    // does not make this check itself.
    return PyBool_FromLong(vogAudioSys::CanChangeCaptureVolume() ? 1 : 0);
}

PyObject* ISetMicLevel(PyObject*, PyObject* args) {
    float level = 0.f;
    if (!PyArg_ParseTuple(args, "f", &level))
        return pyGlue::TypeError("setMicLevel expects a float");
    // The level is passed on as given, with no range check at this point; the range scripts are
    // told to use is 0.0 to 1.0.
    vogAudioSys::SetCaptureVolume(level);
    Py_RETURN_NONE;
}

PyObject* IGetMicLevel(PyObject*, PyObject*) {
    return PyFloat_FromDouble(vogAudioSys::GetCaptureVolume());
}

PyObject* IEnableVoiceRecording(PyObject*, PyObject* args) {
    bool state = false;
    if (!IFlagArg(args, "enableVoiceRecording expects a boolean", &state))
        return nullptr;
    // Switches the recorder, the sending side of voice. enableVoiceChat acts on voVoicePlayer
    // instead, so the two flags are set separately.
    voVoiceRecorder::EnableRecording(state);
    Py_RETURN_NONE;
}

PyObject* IIsVoiceRecordingEnabled(PyObject*, PyObject*) {
    return PyBool_FromLong(voVoiceRecorder::RecordingEnabled() ? 1 : 0);
}

// Serves both showIcons and hideIcons. The names must stay in the table, or scripts that call them
// would fail with AttributeError.
PyObject* INoEffect(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}

PyObject* IPushToTalk(PyObject*, PyObject* args) {
    bool state = false;
    // The flag is parsed just for its type check: a bad argument raises TypeError, a good one is
    // dropped and None returned.
    if (!IFlagArg(args, "pushToTalk expects a boolean", &state))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* ISquelchLevel(PyObject*, PyObject* args) {
    float level = 0.f;
    if (!PyArg_ParseTuple(args, "f", &level))
        return pyGlue::TypeError("squelchLevel expects a float");
    // Goes to the recorder, not to vogAudioSys, and is not limited to a range here.
    voVoiceRecorder::SetSquelch(level);
    Py_RETURN_NONE;
}

PyObject* IEnableVoiceChat(PyObject*, PyObject* args) {
    bool state = false;
    if (!IFlagArg(args, "enableVoiceChat expects a boolean", &state))
        return nullptr;
    voVoicePlayer::Enable(state);
    Py_RETURN_NONE;
}

// ---- Priority ----

PyObject* IGetPriorityCutoff(PyObject*, PyObject*) {
    return PyLong_FromLong(vogAudioSys::GetPriorityCutoff());
}

PyObject* ISetPriorityCutoff(PyObject*, PyObject* args) {
    // Uses the same b format as the flags but keeps the number: 0 to 255 are passed on unchanged,
    // while 256 or -1 raises the TypeError.
    unsigned char priority = 0;
    if (!PyArg_ParseTuple(args, "b", &priority))
        return pyGlue::TypeError("setPriorityCutoff expects an unsigned 8-bit int");
    // A running system applies its source limit again.
    vogAudioSys::SetPriorityCutoff(priority);
    Py_RETURN_NONE;
}

// The flag in each row must suit its function. With METH_NOARGS Python refuses arguments and
// passes null in their place, so a function that calls PyArg_ParseTuple has to be listed as
// METH_VARARGS. The all-null row ends the table.
PyMethodDef sAudioControlMethods[] = {
    {"setSoundFXVolume", ISetSoundFXVolume, METH_VARARGS,
     "Params: volume\nSets the SoundFX volume (0.0 to 1.0) for the game.\nThis only sets the "
     "volume for this game session."},
    {"setMusicVolume", ISetMusicVolume, METH_VARARGS,
     "Params: volume\nSets the Music volume (0.0 to 1.0) for the game.\nThis only sets the "
     "volume for this game session."},
    {"setVoiceVolume", ISetVoiceVolume, METH_VARARGS,
     "Params: volume\nSets the Voice volume (0.0 to 1.0) for the game.\nThis only sets the "
     "volume for this game session."},
    {"setAmbienceVolume", ISetAmbienceVolume, METH_VARARGS,
     "Params: volume\nSets the Ambience volume (0.0 to 1.0) for the game.\nThis only sets the "
     "volume for this game session."},
    {"setGUIVolume", ISetGUIVolume, METH_VARARGS,
     "Params: volume\nSets the GUI dialog volume (0.0 to 1.0) for the game.\nThis only sets the "
     "volume for this game session."},
    {"setNPCVoiceVolume", ISetNPCVoiceVolume, METH_VARARGS,
     "Params: volume\nSets the NPC's voice volume (0.0 to 1.0) for the game.\nThis only sets the "
     "volume for this game session."},
    {"getSoundFXVolume", IGetSoundFXVolume, METH_NOARGS,
     "Returns the volume (0.0 to 1.0) for the Sound FX."},
    {"getMusicVolume", IGetMusicVolume, METH_NOARGS,
     "Returns the volume (0.0 to 1.0) for the Music."},
    {"getVoiceVolume", IGetVoiceVolume, METH_NOARGS,
     "Returns the volume (0.0 to 1.0) for the Voices."},
    {"getAmbienceVolume", IGetAmbienceVolume, METH_NOARGS,
     "Returns the volume (0.0 to 1.0) for the Ambiance."},
    {"getGUIVolume", IGetGUIVolume, METH_NOARGS,
     "Returns the volume (0.0 to 1.0) for the GUI dialogs."},
    {"getNPCVoiceVolume", IGetNPCVoiceVolume, METH_NOARGS,
     "Returns the volume (0.0 to 1.0) for the NPC's voice."},
    {"enable", IEnable, METH_NOARGS, "Enables audio"},
    {"disable", IDisable, METH_NOARGS, "Disabled audio"},
    {"isEnabled", IIsEnabled, METH_NOARGS,
     "Is the audio enabled? Returns 1 if true otherwise returns 0."},
    {"setLoadOnDemand", ISetLoadOnDemand, METH_VARARGS,
     "Params: state\nEnables or disables the load on demand for sounds."},
    {"setTwoStageLOD", ISetTwoStageLOD, METH_VARARGS,
     "Params: state\nEnables or disables two-stage LOD, where sounds can be loaded into RAM but "
     "not into sound buffers.\n...Less of a performance hit, harder on memory."},
    {"useEAXAcceleration", IUseEAXAcceleration, METH_VARARGS,
     "Params: state\nEnables or disables EAX sound acceleration (requires hardware "
     "acceleration)."},
    {"isUsingEAXAcceleration", IIsUsingEAXAcceleration, METH_NOARGS,
     "Is EAX sound acceleration enabled? Returns 1 if true otherwise returns 0."},
    {"isEAXSupported", IIsEAXSupported, METH_NOARGS,
     "Returns true or false based on whether or not a the device specified supports EAX"},
    {"muteAll", IMuteAll, METH_NOARGS, "Mutes all sounds."},
    {"unmuteAll", IUnmuteAll, METH_NOARGS, "Unmutes all sounds."},
    {"isMuted", IIsMuted, METH_NOARGS,
     "Are all sounds muted? Returns 1 if true otherwise returns 0."},
    {"enableSubtitles", IEnableSubtitles, METH_NOARGS, "Enables subtitles for audio."},
    {"disableSubtitles", IDisableSubtitles, METH_NOARGS, "Disables subtitles for audio."},
    {"areSubtitlesEnabled", IAreSubtitlesEnabled, METH_NOARGS,
     "Are subtitles for the audio enabled? Returns 1 if true otherwise returns 0."},
    {"setPlaybackDevice", ISetPlaybackDevice, METH_VARARGS,
     "Params: devicename,restart\nSets audio system output device by name, and optionally "
     "restarts it"},
    // Extra arguments are ignored.
    {"getPlaybackDevice", IGetPlaybackDevice, METH_VARARGS,
     "Gets the name for the device being used by the audio system."},
    {"getPlaybackDevices", IGetPlaybackDevices, METH_NOARGS,
     "Gets the names of all available audio playback devices."},
    {"getFriendlyDeviceName", IGetFriendlyDeviceName, METH_VARARGS,
     "Params: devicename\nReturns the provided device name without any OpenAL prefixes "
     "applied."},
    {"canSetMicLevel", ICanSetMicLevel, METH_NOARGS,
     "Can the microphone level be set? Returns 1 if true otherwise returns 0."},
    {"setMicLevel", ISetMicLevel, METH_VARARGS,
     "Params: level\nSets the microphone recording level (0.0 to 1.0)."},
    {"getMicLevel", IGetMicLevel, METH_NOARGS,
     "Returns the microphone recording level (0.0 to 1.0)."},
    {"enableVoiceRecording", IEnableVoiceRecording, METH_VARARGS,
     "Params: state\nEnables or disables voice recording."},
    {"isVoiceRecordingEnabled", IIsVoiceRecordingEnabled, METH_NOARGS,
     "Is voice recording enabled? Returns 1 if true otherwise returns 0."},
    {"showIcons", INoEffect, METH_NOARGS, "Shows (enables) the voice recording icons."},
    {"hideIcons", INoEffect, METH_NOARGS, "Hides (disables) the voice recording icons."},
    {"pushToTalk", IPushToTalk, METH_VARARGS, "Params: state\nEnables or disables 'push-to-talk'."},
    {"squelchLevel", ISquelchLevel, METH_VARARGS, "Params: level\nSets the squelch level."},
    {"getPriorityCutoff", IGetPriorityCutoff, METH_NOARGS, "Returns current sound priority"},
    {"setPriorityCutoff", ISetPriorityCutoff, METH_VARARGS,
     "Params: priority\nSets the sound priority"},
    {"enableVoiceChat", IEnableVoiceChat, METH_VARARGS,
     "Params: state\nEnables or disables voice chat."},
    {"setCaptureDevice", ISetCaptureDevice, METH_VARARGS,
     "Params: devicename\nSets the audio capture device by name."},
    {"getCaptureDevice", IGetCaptureDevice, METH_NOARGS,
     "Gets the name for the capture device being used by the audio system."},
    {"getCaptureDevices", IGetCaptureDevices, METH_NOARGS,
     "Gets the name of all available audio capture devices."},
    {nullptr, nullptr, 0, nullptr},
};

// Stands after the table and the init function because it refers to both. The instance size is
// taken from the wrapper type, and the new and dealloc functions are made for the same class, so
// that each object is destroyed as what it was built as.
pyGlue::ScriptType sAudioControlType({"Vosmar.vtAudioControl",
                                      "Accessor class to the Audio controls",
                                      sizeof(ptAudioControl), pyGlue::WrapperNew<pyAudioControl>,
                                      IAudioControlInit, pyGlue::WrapperDealloc<pyAudioControl>,
                                      sAudioControlMethods});

} // namespace

// The one entry point from outside: everything above sits in an unnamed namespace, so scripts can
// reach the class only after this call has added it to the module.
void pyAudioControl::AddVosmarClasses(PyObject* module) {
    sAudioControlType.AddTo(module);
}
