// Python code changing the sound options through vtAudioControl, with a
// script modifier from an engine-written page running xViewCases: first on
// the stored settings alone (no audio system), then with the audio system
// running on OpenAL Soft's null back-end ("No Output"), which this program
// selects before any device is opened.
#include "PubUtilLib/voAudio/AudioTestSupport.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/voSound.h"
#include "voAudio/voVoicePlayer.h"
#include "voAudio/voVoiceRecorder.h"
#include "voAudio/vogAudioSys.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Calls vtAudioControl from Python and checks the effect in the static settings of vogAudioSys,
// voSound, voVoiceRecorder and voVoicePlayer. SetUp saves those settings, loads the page and
// leaves the Python globals T for the view, S for its module and a for the control. The tests then
// run statements and read the C++ side, or give Check an expression and the text of its result.
// With a running system, device changes are followed by processing the message queue, and the
// audio log shows whether the system restarted. TearDown shuts a running system down first and
// then resets the settings, since they outlive a test.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// The library reads its driver list once, when it is first called.
[[maybe_unused]] const int gNullDriver = setenv("ALSOFT_DRIVERS", "null", 1);

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;

// The sound loading policy, which only sounds read.
struct SoundPolicy : voSound {
    // Deriving from voSound brings its flags into reach; both functions are static, so no sound
    // object is needed.
    static bool LoadOnDemand() { return fLoadOnDemandFlag; }
    static bool LoadFromDisk() { return fLoadFromDiskOnDemand; }
};

// Empties the audio log's display lines, so that what one step logs fits.
void ClearLog() {
    // Count looks at what the log still shows, so without this the lines of an earlier step, such
    // as the first Init, would be counted again.
    voStatusLog::IFindLog("audio.log")->Clear();
}

// How often the audio log shows a line.
size_t Count(const std::string& text) {
    // The matching lines come back with a ';' for each, so the number of semicolons is the number
    // of lines: two give 2, an empty result gives 0.
    const std::string found = audiotest::AudioLog::Find(text);
    size_t n = 0;
    for (size_t at = found.find(';'); at != std::string::npos; at = found.find(';', at + 1))
        ++n;
    return n;
}

class AudioControlTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_FALSE(HasFailure());
        for (int i = 0; i < vogAudioSys::kNumChannels; ++i)
            fVolumes.push_back(vogAudioSys::GetChannelVolume(vogAudioSys::ASChannel(i)));
        fMuted = vogAudioSys::IsMuted();
        fSubtitles = vogAudioSys::AreSubtitlesEnabled();
        fCutoff = vogAudioSys::GetPriorityCutoff();
        fLoadOnDemand = SoundPolicy::LoadOnDemand();
        fLoadFromDisk = SoundPolicy::LoadFromDisk();
        fRecording = voVoiceRecorder::RecordingEnabled();
        fSquelch = voVoiceRecorder::GetRecordThreshhold();
        fVoiceChat = voVoicePlayer::IsEnabled();

        const voKey panel = AddSceneObject("Panel");
        AddScriptMod("cPySound", "xViewCases", {}, {panel});
        WritePages();
        ASSERT_NE(LoadObject("Panel"), nullptr);
        // S is looked up through the class of T, which gives the script's module without spelling
        // out its name; the cases use its Errors function.
        ASSERT_TRUE(test::RunScript("import xRecord, sys\nfrom Vosmar import *\n"
                                    "T = xRecord.view\nS = sys.modules[type(T).__module__]\n"
                                    "a = vtAudioControl()\n"));
    }

    void TearDown() override {
        // The script's objects are released while the page is still loaded. pop has a default
        // because b exists in one test only.
        EXPECT_TRUE(test::RunScript("import xRecord\nxRecord.view = None\n"
                                    "for name in ('T', 'S', 'a', 'b'):\n"
                                    "    globals().pop(name, None)\n"));
        // Tests without audio have no system to shut down. Once it is down and inactive, the
        // setters below only change stored values, so putting them back restarts nothing.
        if (vogAudioSys::Sys())
            vogAudioSys::Shutdown();
        vogAudioSys::SetActive(false);
        vogAudioSys::EnableEAX(false);
        for (int i = 0; i < vogAudioSys::kNumChannels; ++i)
            vogAudioSys::SetChannelVolume(vogAudioSys::ASChannel(i), fVolumes[size_t(i)]);
        vogAudioSys::SetMuted(fMuted);
        vogAudioSys::SetEnableSubtitles(fSubtitles);
        vogAudioSys::SetPriorityCutoff(fCutoff);
        // The devices go back to the default choice rather than to a saved one; false asks for no
        // restart.
        vogAudioSys::SetPlaybackDevice(vogAudioSys::kDefaultDeviceMagic, false);
        vogAudioSys::SetCaptureDevice(vogAudioSys::kDefaultDeviceMagic);
        voSound::SetLoadOnDemand(fLoadOnDemand);
        voSound::SetLoadFromDiskOnDemand(fLoadFromDisk);
        voVoiceRecorder::EnableRecording(fRecording);
        voVoiceRecorder::SetSquelch(fSquelch);
        voVoicePlayer::Enable(fVoiceChat);
        // Delivers what is still queued before the base class takes the page and its objects away.
        crgResMgr::Dispatch()->MsgQueueProcess();
        ScriptPageFixture::TearDown();
    }

    std::vector<float> fVolumes;
    bool fMuted = false, fSubtitles = false, fLoadOnDemand = false, fLoadFromDisk = false;
    bool fRecording = false, fVoiceChat = false;
    uint8_t fCutoff = 0;
    float fSquelch = 0.f;
};

TEST_F(AudioControlTest, VolumesAreClampedIntoTheirOwnChannels) {
    // Values outside 0.0 to 1.0 are cut to the nearer end: 1.5 becomes 1 and -0.2 becomes 0.
    ASSERT_EQ(test::ExecScript("a.setMusicVolume(1.5)"), "");
    EXPECT_EQ(vogAudioSys::GetChannelVolume(vogAudioSys::kBgndMusic), 1.f);
    ASSERT_EQ(test::ExecScript("a.setMusicVolume(-0.2)"), "");
    EXPECT_EQ(vogAudioSys::GetChannelVolume(vogAudioSys::kBgndMusic), 0.f);
    Check({{"a.getMusicVolume()", "0.0"}});

    // Each setter has its channel; every instance sees the same settings.
    ASSERT_EQ(test::ExecScript("a.setSoundFXVolume(0.125)\na.setAmbienceVolume(0.25)\n"
                               "a.setMusicVolume(0.375)\na.setGUIVolume(0.5)\n"
                               "a.setNPCVoiceVolume(0.625)\na.setVoiceVolume(0.75)"),
              "");
    // In channel order, which is why the music value 0.375 comes third. These values are sums of
    // powers of two, which float and double hold exactly, so both the comparison here and the
    // Python text below match without a tolerance.
    const float expected[] = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f};
    for (int i = 0; i < vogAudioSys::kNumChannels; ++i)
        EXPECT_EQ(vogAudioSys::GetChannelVolume(vogAudioSys::ASChannel(i)), expected[i]) << i;
    // The constructor takes and ignores arguments. The new object reads what the first one stored,
    // because the settings belong to the system and not to the object.
    ASSERT_EQ(test::ExecScript("b = vtAudioControl(3, 'x')"), "");
    Check({{"(b.getSoundFXVolume(), b.getAmbienceVolume(), b.getMusicVolume(), "
            "b.getGUIVolume(), b.getNPCVoiceVolume(), b.getVoiceVolume())",
            "(0.125, 0.25, 0.375, 0.5, 0.625, 0.75)"}});
}

// Without an audio system every method works on the stored settings.
TEST_F(AudioControlTest, StoredSettingsWithoutAnAudioSystem) {
    // Precondition of the whole test: a system left running would turn stored choices into device
    // work.
    ASSERT_EQ(vogAudioSys::Sys(), nullptr);
    ASSERT_EQ(test::ExecScript("a.muteAll()"), "");
    EXPECT_TRUE(vogAudioSys::IsMuted());
    EXPECT_EQ(vogAudioSys::GetGlobalFadeVolume(), 0.f);
    ASSERT_EQ(test::ExecScript("a.unmuteAll()"), "");
    EXPECT_EQ(vogAudioSys::GetGlobalFadeVolume(), 1.f);

    // The two-stage setting is the inverse of the flag for loading from disk: state 1 clears the
    // flag, state 0 sets it.
    ASSERT_EQ(test::ExecScript("a.setLoadOnDemand(0)\na.setTwoStageLOD(1)"), "");
    EXPECT_FALSE(SoundPolicy::LoadOnDemand());
    EXPECT_FALSE(SoundPolicy::LoadFromDisk());
    ASSERT_EQ(test::ExecScript("a.setTwoStageLOD(0)"), "");
    EXPECT_TRUE(SoundPolicy::LoadFromDisk());

    ASSERT_EQ(test::ExecScript("a.squelchLevel(120.5)\na.enableVoiceChat(0)"), "");
    EXPECT_EQ(voVoiceRecorder::GetRecordThreshhold(), 120.5f);
    EXPECT_FALSE(voVoicePlayer::IsEnabled());

    // In a tuple the setter runs first and shows as None, then the getter reads the new value. The
    // cases build on each other: 256 and -1 do not fit an unsigned 8-bit number, and the cutoff
    // still reads 255 after those two errors. The friendly name leaves out the library's part, so
    // 'OpenAL Soft on Speakers' gives 'Speakers'. A lone string is compared without quotes, while
    // strings inside a tuple have them.
    Check({
        {"(a.isMuted(), a.disableSubtitles(), a.areSubtitlesEnabled())", "(False, None, False)"},
        {"(a.enableSubtitles(), a.areSubtitlesEnabled())", "(None, True)"},
        {"(a.enableVoiceRecording(1), a.isVoiceRecordingEnabled())", "(None, True)"},
        {"(a.enableVoiceRecording(0), a.isVoiceRecordingEnabled())", "(None, False)"},
        {"(a.pushToTalk(1), a.showIcons(), a.hideIcons())", "(None, None, None)"},
        {"(a.setPriorityCutoff(0), a.getPriorityCutoff())", "(None, 0)"},
        {"(a.setPriorityCutoff(255), a.getPriorityCutoff())", "(None, 255)"},
        {"S.Errors([(a.setPriorityCutoff, (256,)), (a.setPriorityCutoff, (-1,))])",
         "['setPriorityCutoff expects an unsigned 8-bit int', 'setPriorityCutoff expects an "
         "unsigned 8-bit int']"},
        {"a.getPriorityCutoff()", "255"},
        // Before any choice, and without a system to list devices.
        {"(a.getPlaybackDevice('ignored'), a.getCaptureDevice())",
         "('(Default Device)', '(Default Device)')"},
        {"(a.getPlaybackDevices(), a.getCaptureDevices())",
         "(('(Default Device)',), ('(Default Device)',))"},
        {"(a.getMicLevel(), a.canSetMicLevel(), a.setMicLevel(0.5))", "(0.0, False, None)"},
        {"(a.isEnabled(), a.isUsingEAXAcceleration(), a.isEAXSupported())",
         "(False, False, False)"},
        {"(a.setPlaybackDevice('Speakers', 1), a.getPlaybackDevice())", "(None, 'Speakers')"},
        {"(a.setCaptureDevice('Headset'), a.getCaptureDevice())", "(None, 'Headset')"},
        {"a.getFriendlyDeviceName('OpenAL Soft on Speakers')", "Speakers"},
        // Only stored while the system is inactive.
        {"(a.useEAXAcceleration(1), a.isEnabled(), a.isUsingEAXAcceleration())",
         "(None, False, False)"},
    });
}

// A name the audio library gave in another encoding reaches the script with
// replacement characters.
TEST_F(AudioControlTest, DeviceNamesThatWereNotUtf8ReachScriptsReplaced) {
    // The byte 0xE9 followed by a space is not valid UTF-8, so substitute_invalid puts U+FFFD in
    // its place, which Python can hold like other characters.
    vogAudioSys::SetPlaybackDevice(ST::string("Caf\xe9 Out", ST::substitute_invalid), false);
    Check({{"a.getPlaybackDevice() == 'Caf\\ufffd Out'", "True"}});
}

TEST_F(AudioControlTest, OnTheNullBackEnd) {
    audiotest::StartAudio();
    ASSERT_TRUE(vogAudioSys::IsInitialized());
    ASSERT_NE(vogAudioSys::Sys(), nullptr);
    Check({
        {"a.isEnabled()", "True"},
        {"a.getPlaybackDevice()", "(Default Device)"},
        {"a.getPlaybackDevices()[0], 'No Output' in a.getPlaybackDevices()",
         "('(Default Device)', True)"},
        {"a.getCaptureDevices()[0]", "(Default Device)"},
        // The platform's capture control is the null one.
        {"(a.setMicLevel(0.7), a.getMicLevel(), a.canSetMicLevel())", "(None, 0.0, False)"},
        {"(a.isUsingEAXAcceleration(), a.isEAXSupported())", "(False, False)"},
    });

    // The cutoff makes the running system apply its source limit again.
    ClearLog();
    ASSERT_EQ(test::ExecScript("a.setPriorityCutoff(3)"), "");
    EXPECT_EQ(Count("Max Number of Sounds Set to:"), 1u);
    EXPECT_EQ(vogAudioSys::GetPriorityCutoff(), 3);

    // A device name alone is only stored; with the restart flag the system
    // shuts down and comes up on the new device.
    ClearLog();
    ASSERT_EQ(test::ExecScript("a.setPlaybackDevice('No Output')"), "");
    // A restart would happen by the time the queue is processed, so the zero count means something
    // only after this.
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Count("ASYS: -- Init --"), 0u);
    ASSERT_EQ(test::ExecScript("a.setPlaybackDevice('No Output', 1)"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // One shutdown and one start prove a single restart, and HasDevice below proves that the
    // system came up with a device.
    EXPECT_EQ(Count("ASYS: -- Shutdown --"), 1u);
    EXPECT_EQ(Count("ASYS: -- Init --"), 1u);
    EXPECT_TRUE(vogAudioSys::IsInitialized());
    EXPECT_TRUE(vogAudioSys::Sys()->HasDevice());
    Check({{"a.getPlaybackDevice()", "No Output"}});

    // Asking for effects while active restarts the system too.
    ClearLog();
    // The request restarts the system, but the null back-end offers no such effects, so the
    // control still answers False.
    ASSERT_EQ(test::ExecScript("a.useEAXAcceleration(1)"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Count("ASYS: -- Init --"), 1u);
    Check({{"a.isUsingEAXAcceleration()", "False"}});

    // Disabling shuts the device down.
    ASSERT_EQ(test::ExecScript("a.disable()"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    Check({{"a.isEnabled()", "False"}});
}

TEST_F(AudioControlTest, ArgumentErrorsAndDocstrings) {
    // S.Errors calls the listed pairs and gives the messages, so the two lists must keep the same
    // order. The boolean arguments are numbers of limited range, which is why 300 and -1 are
    // refused just like a string. The last case counts the public names, so adding or removing a
    // method means changing 45 too.
    Check({
        {"S.Errors([(a.setSoundFXVolume, ('x',)), (a.setMusicVolume, ()),"
         " (a.setVoiceVolume, (None,)), (a.setAmbienceVolume, ('x',)), (a.setGUIVolume, ()),"
         " (a.setNPCVoiceVolume, ('x',)), (a.setLoadOnDemand, (300,)),"
         " (a.setTwoStageLOD, ('x',)), (a.useEAXAcceleration, ()),"
         " (a.setPlaybackDevice, (5,)), (a.getFriendlyDeviceName, (b'x',)),"
         " (a.setMicLevel, ('x',)), (a.enableVoiceRecording, ()), (a.pushToTalk, ('x',)),"
         " (a.squelchLevel, ()), (a.enableVoiceChat, (-1,)), (a.setCaptureDevice, (None,))])",
         "['setSoundFXVolume expects a float', 'setMusicVolume expects a float', "
         "'setVoiceVolume expects a float', 'setAmbienceVolume expects a float', 'setGUIVolume "
         "expects a float', 'setNPCVoiceVolume expects a float', 'setLoadOnDemand expects a "
         "boolean', 'setTwoStageLOD expects a boolean', 'useEAXAcceleration expects a boolean', "
         "'setPlaybackDevice expects a string and an optional bool', 'getFriendlyDeviceName "
         "expects a string', 'setMicLevel expects a float', 'enableVoiceRecording expects a "
         "boolean', 'pushToTalk expects a boolean', 'squelchLevel expects a float', "
         "'enableVoiceChat expects a boolean', 'setCaptureDevice expects a string']"},
        {"(vtAudioControl.__doc__, vtAudioControl.__name__)",
         "('Accessor class to the Audio controls', 'vtAudioControl')"},
        {"vtAudioControl.setGUIVolume.__doc__",
         "Params: volume\nSets the GUI dialog volume (0.0 to 1.0) for the game.\nThis only sets "
         "the volume for this game session."},
        {"vtAudioControl.setTwoStageLOD.__doc__",
         "Params: state\nEnables or disables two-stage LOD, where sounds can be loaded into RAM "
         "but not into sound buffers.\n...Less of a performance hit, harder on memory."},
        {"vtAudioControl.isEAXSupported.__doc__",
         "Returns true or false based on whether or not a the device specified supports EAX"},
        {"len([m for m in dir(vtAudioControl) if not m.startswith('_')])", "45"},
    });
}

} // namespace
