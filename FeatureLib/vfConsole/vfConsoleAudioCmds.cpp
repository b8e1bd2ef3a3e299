// The audio command file: the groups Audio and Listener.
//
// Audio commands are thin setters of the audio system's process-wide
// settings (vogAudioSys, the voice recorder and player, the sound loading
// policy); "audio.ini" runs them on the loader thread before the audio
// system object exists, so every command stores its setting first and skips
// whatever needs the object (a restart, the capture device, a recount) while
// there is none. Listener commands only send set-listener messages to the
// listener modifier's fixed key; XMode also remembers what it replaced, to
// put it back when switched off.
//
// A program that wants these commands names the file once:
//     VF_CONSOLE_USE_FILE(Audio)
#include "crResMgr.h"
#include "vfAudio/voListener.h"
#include "vfConsole/vfConsoleSceneObjects.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voSoundMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudio/voSound.h"
#include "voAudio/voVoiceCodec.h"
#include "voAudio/voVoicePlayer.h"
#include "voAudio/voVoiceRecorder.h"
#include "voAudio/vogAudioSys.h"
#include "voMessage/voListenerMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cstdint>

namespace {

float IClampVolume(float volume) {
    return std::clamp(volume, 0.f, 1.f);
}

// A set-listener message to the listener modifier, always binding.
void ISendListener(uint8_t type, const voKey& source) {
    (new voSetListenerMsg(type, source, true))->Send();
}

constexpr uint8_t kCamFacing = voSetListenerMsg::kFacing | voSetListenerMsg::kVCam;     // 12
constexpr uint8_t kCamPosition = voSetListenerMsg::kPosition | voSetListenerMsg::kVCam; // 9
constexpr uint8_t kCamVelocity = voSetListenerMsg::kVelocity | voSetListenerMsg::kVCam; // 10

// What the listener followed before XMode was switched on: 1 an object, 0
// the camera, for each quantity. Kept for the whole process.
uint32_t gOldPosType = 0;
uint32_t gOldFacingType = 0;
uint32_t gOldVelType = 0;

// A listener ratio as XMode keeps it: truncated, then its low eight bits.
uint32_t IRatioType(float ratio) {
    return uint32_t(uint8_t(int32_t(ratio)));
}

} // namespace

VF_CONSOLE_FILE(Audio, kConsoleOrderAudio)

VF_CONSOLE_GROUP(Audio)

// ---- Switching the audio system ----

VF_CONSOLE_CMD(Audio, Enable, "bool on", "Switch Audio on or off at runtime") {
    vogAudioSys::Activate(params[0].AsBool());
}

VF_CONSOLE_CMD(Audio, UseEAX, "bool on",
               "Enable EAX sound acceleration (requires hardware acceleration)") {
    vogAudioSys::EnableEAX(params[0].AsBool());
}

VF_CONSOLE_CMD(Audio, Initialize, "bool on",
               "Set to false to completely disable audio playback in vosmar") {
    vogAudioSys::SetActive(params[0].AsBool());
}

VF_CONSOLE_CMD(Audio, Restart, "", "Restarts the audio system") {
    vogAudioSys::Restart();
}

VF_CONSOLE_CMD(Audio, MuteAll, "bool on", "Mute or unmute all sounds") {
    vogAudioSys::SetMuted(params[0].AsBool());
}

VF_CONSOLE_CMD(Audio, EnableSubtitles, "bool on",
               "Enable or disable displaying subtitles for audio files containing speech") {
    vogAudioSys::SetEnableSubtitles(params[0].AsBool());
}

VF_CONSOLE_CMD(Audio, SetDistanceModel, "int type", "Sets the distance model for all 3d sounds") {
    vogAudioSys::SetDistanceModel(params[0].AsInt());
}

VF_CONSOLE_CMD(Audio, LogStreamingUpdates, "bool on",
               "Logs every buffer fill for streaming sounds") {}

// ---- Channel volumes ----

VF_CONSOLE_CMD(Audio, SetAllChannelVolumes,
               "float soundFX, float music, float ambience, float voice, float gui",
               "Sets the master volume of all the given audio channels.") {
    const vogAudioSys::ASChannel channels[] = {vogAudioSys::kSoundFX, vogAudioSys::kBgndMusic,
                                               vogAudioSys::kAmbience, vogAudioSys::kVoice,
                                               vogAudioSys::kGUI};
    for (int i = 0; i < 5; ++i)
        vogAudioSys::SetChannelVolume(channels[i], IClampVolume(params[i].AsFloat()));
}

VF_CONSOLE_CMD(Audio, SetChannelVolume, "string channel, float percentage",
               "Sets the master volume of a given audio channel\n"
               "Valid channels are: SoundFX, BgndMusic, Voice, GUI, NPCVoice and Ambience.") {
    struct Channel {
        const char* name;
        vogAudioSys::ASChannel channel;
        const char* label;
    };
    static const Channel kChannels[] = {
        {"SoundFX", vogAudioSys::kSoundFX, "SoundFX"},
        {"BgndMusic", vogAudioSys::kBgndMusic, "BgndMusic"},
        {"Voice", vogAudioSys::kVoice, "Voice"},
        {"Ambience", vogAudioSys::kAmbience, "Ambience"},
        {"GUI", vogAudioSys::kGUI, "GUI"},
        {"NPCVoice", vogAudioSys::kNPCVoice, "NPC Voice"},
    };
    const ST::string& name = params[0].AsString();
    const auto found = std::find_if(std::begin(kChannels), std::end(kChannels),
                                    [&](const Channel& c) { return name.compare_i(c.name) == 0; });
    if (found == std::end(kChannels)) {
        PrintString("Invalid channel specified. Use SoundFX, BgndMusic, Voice, Ambience or GUI.");
        return;
    }
    const float volume = IClampVolume(params[1].AsFloat());
    vogAudioSys::SetChannelVolume(found->channel, volume);
    PrintString(ST::format("Setting {} master volume to {4.2f}", found->label, volume));
}

VF_CONSOLE_CMD(Audio, ShowNumActiveBuffers, "bool b",
               "Shows the number of Direct sounds buffers in use") {
    vogAudioSys::ShowNumBuffers(params[0].AsBool());
}

// ---- Devices ----

// Opened by name at the next start of the audio system.
VF_CONSOLE_CMD(Audio, SetDeviceName, "string deviceName", "Meant for voClient init only") {
    vogAudioSys::SetPlaybackDevice(params[0].AsString(), false);
}

VF_CONSOLE_CMD(Audio, SetCaptureDeviceName, "string deviceName",
               "Sets the audio capture device name") {
    vogAudioSys::SetCaptureDevice(params[0].AsString());
}

// ---- Voice chat ----

VF_CONSOLE_CMD(Audio, ShowIcons, "bool b", "turn voice recording icons on and off") {}

VF_CONSOLE_CMD(Audio, SquelchLevel, "float f", "Set the squelch level") {
    voVoiceRecorder::SetSquelch(params[0].AsFloat());
}

VF_CONSOLE_CMD(Audio, PushToTalk, "bool b", "turn push-to-talk on or off") {}

VF_CONSOLE_CMD(Audio, SetVoiceCodec, "string codec", "Sets the codec used for voice chat") {
    struct Codec {
        const char* name;
        uint8_t flags;
    };
    static const Codec kCodecs[] = {
        {"none", 0},
        {"speex", kEncoded | kEncodedSpeex},
        {"opus", kEncoded | kEncodedOpus},
    };
    const ST::string& name = params[0].AsString();
    for (const Codec& codec : kCodecs) {
        if (name.compare_i(codec.name) == 0) {
            voVoiceRecorder::SetVoiceFlags(codec.flags);
            return;
        }
    }
    PrintString("Invalid codec specified");
}

VF_CONSOLE_CMD(Audio, SetVoiceSampleRate, "int rate", "Sets the voice chat sampling rate") {
    voVoiceRecorder::SetSampleRate(uint32_t(params[0].AsInt()));
}

// The recorder reports a quality outside 1 to 10 itself.
VF_CONSOLE_CMD(Audio, SetVoiceQuality, "int q", "Set quality of voice encoding") {
    voVoiceRecorder::SetQuality(params[0].AsInt());
}

// Applies the encoder's quality again, so that it becomes an average bit
// rate when variable bit rate is switched on.
VF_CONSOLE_CMD(Audio, SetVBR, "bool q", "Toggle variable bit rate") {
    voVoiceRecorder::SetVBR(params[0].AsBool());
}

VF_CONSOLE_CMD(Audio, EnableVoiceRecording, "bool b", "turn voice recording on or off") {
    voVoiceRecorder::EnableRecording(params[0].AsBool());
}

VF_CONSOLE_CMD(Audio, EnableVoiceChat, "bool b", "Enable Voice chat") {
    const bool on = params[0].AsBool();
    voVoicePlayer::Enable(on);
    voVoiceRecorder::EnableRecording(on);
}

// ---- Loading and volumes of sounds ----

VF_CONSOLE_CMD(Audio, SetLoadOnDemand, "bool on", "Enable or disable load-on-demand for sounds") {
    voSound::SetLoadOnDemand(params[0].AsBool());
}

VF_CONSOLE_CMD(Audio, SetTwoStageLOD, "bool on",
               "Enables or disables two-stage LOD, where sounds can be loaded into RAM but not "
               "into sound buffers. Less of a performance hit, harder on memory.") {
    voSound::SetLoadFromDiskOnDemand(!params[0].AsBool());
}

// The volume goes unclamped to the object's audio interface, which applies
// it to every one of its sounds.
VF_CONSOLE_CMD(Audio, SetVolume, "string obj, float vol",
               "Sets the volume on a given object. 1 is max volume, 0 is silence") {
    ST::string status;
    const voKey key =
        vfConsoleSceneObjects::FindSceneObjectByName(params[0].AsString(), {}, status);
    if (!key) {
        PrintString(status);
        return;
    }
    if (!voSceneObject::ConvertNoRef(key->ObjectIsLoaded()))
        return;
    voKey client;
    if (crResMgr* mgr = crgResMgr::ResMgr())
        client = mgr->FindKey(voUoid(kClient_KEY));
    voSoundMsg* msg = new voSoundMsg;
    msg->SetSender(client);
    msg->SetCmd(voSoundMsg::kSetVolume);
    msg->fVolume = params[1].AsFloat();
    msg->AddReceiver(key);
    msg->Send();
}

VF_CONSOLE_CMD(Audio, SetMicVolume, "float volume",
               "Sets the microphone volume, in the range of 0 to 1") {
    if (!vogAudioSys::SetCaptureVolume(params[0].AsFloat()))
        PrintString("Unable to set microphone level");
}

// ---- Streaming and loading limits ----

VF_CONSOLE_CMD(Audio, SetStreamingBufferSize, "float sizeInSecs",
               "Sets the size of the streaming buffer for each streaming sound.") {
    vogAudioSys::SetStreamingBufferSize(params[0].AsFloat());
    PrintString("Changes won't take effect until you restart the audio system.");
}

VF_CONSOLE_CMD(Audio, SetStreamFromRAMCutoff, "float cutoffInSecs",
               "Sets the cutoff between streaming from RAM and streaming directly from disk.") {
    vogAudioSys::SetStreamFromRAMCutoff(params[0].AsFloat());
    PrintString("Changes won't take effect until you restart the audio system.");
}

VF_CONSOLE_CMD(Audio, SetPriorityCutoff, "int cutoff",
               "Stops sounds from loading whose priority is greater than this cutoff.") {
    vogAudioSys::SetPriorityCutoff(uint8_t(params[0].AsInt()));
}

VF_CONSOLE_CMD(Audio, EnableExtendedLogs, "bool enable",
               "Enables or disables the extended audio logs.") {
    vogAudioSys::EnableExtendedLogs(params[0].AsBool());
}

// ---- What the listener follows ----

VF_CONSOLE_GROUP(Listener)

VF_CONSOLE_CMD(Listener, UseCameraOrientation, "",
               "Use the camera's orientation to orient the listener") {
    ISendListener(kCamFacing, voKey());
}

VF_CONSOLE_CMD(Listener, UseCameraPosition, "",
               "Use the canera's position to position the listener") {
    ISendListener(kCamPosition, voKey());
}

VF_CONSOLE_CMD(Listener, UseCameraVelocity, "",
               "Use the camera's velocity to set the listener velocity") {
    ISendListener(kCamVelocity, voKey());
}

// The player commands need the local avatar: before it exists they send
// nothing.
VF_CONSOLE_CMD(Listener, UsePlayerOrientation, "",
               "Use the player's orientation to orient the listener") {
    if (const voKey player = voNetClientApp::LocalPlayerKey())
        ISendListener(voSetListenerMsg::kFacing, player);
}

VF_CONSOLE_CMD(Listener, UsePlayerPosition, "",
               "Use the player's position to position the listener") {
    if (const voKey player = voNetClientApp::LocalPlayerKey())
        ISendListener(voSetListenerMsg::kPosition, player);
}

VF_CONSOLE_CMD(Listener, UsePlayerVelocity, "",
               "Use the player's velocity to set the listener velocity") {
    if (const voKey player = voNetClientApp::LocalPlayerKey())
        ISendListener(voSetListenerMsg::kVelocity, player);
}

VF_CONSOLE_CMD(Listener, XMode, "bool b",
               "Sets velocity and position to avatar, and orientation to camera") {
    const voKey player = voNetClientApp::LocalPlayerKey();
    if (params[0].AsBool()) {
        voKey listenerKey;
        if (crResMgr* mgr = crgResMgr::ResMgr())
            listenerKey = mgr->FindKey(voUoid(kListenerMod_KEY));
        if (listenerKey) {
            if (const voListener* listener =
                    voListener::ConvertNoRef(listenerKey->ObjectIsLoaded())) {
                gOldPosType = IRatioType(listener->GetPosRatio());
                gOldFacingType = IRatioType(listener->GetFacingRatio());
                gOldVelType = IRatioType(listener->GetVelRatio());
            }
        }
        voStatusLog::AddLineS("audio.log", "XMode on");
        ISendListener(kCamFacing, voKey());
        if (player) {
            ISendListener(voSetListenerMsg::kVelocity, player);
            ISendListener(voSetListenerMsg::kPosition, player);
        }
        return;
    }
    // Each quantity goes back to what it followed; the saved modes stay, so
    // switching off twice sends the same messages twice.
    if (gOldPosType)
        ISendListener(voSetListenerMsg::kPosition, player);
    else
        ISendListener(kCamPosition, voKey());
    if (gOldFacingType)
        ISendListener(voSetListenerMsg::kFacing, player);
    else
        ISendListener(kCamFacing, voKey());
    if (gOldVelType)
        ISendListener(voSetListenerMsg::kVelocity, player);
    else
        ISendListener(kCamVelocity, voKey());
    voStatusLog::AddLineS(
        "audio.log", ST::format("XMode off, {}, {}, {}", gOldPosType, gOldFacingType, gOldVelType));
}
