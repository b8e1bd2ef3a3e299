// The audio command file: the groups and commands as registered, the
// settings and replies of the Audio lines before any audio system exists
// (as "audio.ini" runs them), what needs the audio system on OpenAL Soft's
// null back-end (in a child), and the Listener commands on the real listener
// modifier.
#include "PubUtilLib/voAudio/AudioTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "vfAudio/voListener.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/voSound.h"
#include "voAudio/voVoiceCodec.h"
#include "voAudio/voVoicePlayer.h"
#include "voAudio/voVoiceRecorder.h"
#include "voAudio/vogAudioSys.h"
#include "voMessage/voListenerMsg.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Console lines run through a vfConsoleEngine, and the tests check what they print and what they
// leave behind in process-wide state. Print collects a line's output in gPrinted, and the tests
// then query the static getters, the encoders or the listener for the effect. Because that state
// outlives a test, the order of lines matters, and tests save or restore what others start from.
// Commands that need a running audio system go through a child that reports as one string.
// Listener commands are observed as messages reaching a NotingListener registered under the
// listener's fixed key.
VF_CONSOLE_USE_FILE(Audio)

namespace {

// Output gathered by Print since the last clear. RunLine does not empty it, so a test that
// compares output must clear it before running the line.
std::vector<std::string> gPrinted;
void Print(const ST::string& line) {
    gPrinted.emplace_back(line.c_str());
}
using Lines = std::vector<std::string>;

// A fresh engine per line means nothing held in an engine carries over; what one line leaves for
// the next lives in the audio, voice and listener state. The result is the engine's, not the
// command's verdict on its argument: "Audio.SetVoiceCodec opus2" prints an error and still returns
// true.
bool RunLine(const std::string& line) {
    vfConsoleEngine engine;
    return engine.RunCommand(ST::string(line), Print);
}

// The loading policy is kept from subclasses only.
struct SoundPolicy : voSound {
    using voSound::fLoadFromDiskOnDemand;
    using voSound::fLoadOnDemandFlag;
};

// Goes through a static getter, so it can be read while vogAudioSys::Sys() is null.
float Channel(vogAudioSys::ASChannel channel) {
    return vogAudioSys::GetChannelVolume(channel);
}

// ---- Registration ----

TEST(vfConsoleAudioCmdsTest, TheGroupsAndCommandsAsRegistered) {
    vfConsoleCmdGroup* base = vfConsoleCmdGroup::GetBaseGroup();
    vfConsoleCmdGroup* audio = base->FindSubGroupNoCase("Audio");
    vfConsoleCmdGroup* listener = base->FindSubGroupNoCase("Listener");
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(listener, nullptr);
    // Listener registers after Audio, so it comes first.
    for (const vfConsoleCmdGroup* g = base->GetFirstSubGroup(); g; g = g->GetNext()) {
        // Reaching Listener ends the walk, so the expectation below meets Audio only if it stands
        // earlier in the list. Groups registered by other command files may stand anywhere.
        if (g == listener)
            break;
        EXPECT_NE(g, audio) << "Audio listed before Listener";
    }

    // Head-first: the last registered command comes first.
    const std::vector<std::string> audioNames = {
        "EnableExtendedLogs",
        "SetPriorityCutoff",
        "SetStreamFromRAMCutoff",
        "SetStreamingBufferSize",
        "SetMicVolume",
        "SetVolume",
        "SetTwoStageLOD",
        "SetLoadOnDemand",
        "EnableVoiceChat",
        "EnableVoiceRecording",
        "SetVBR",
        "SetVoiceQuality",
        "SetVoiceSampleRate",
        "SetVoiceCodec",
        "PushToTalk",
        "SquelchLevel",
        "ShowIcons",
        "SetCaptureDeviceName",
        "SetDeviceName",
        "ShowNumActiveBuffers",
        "SetChannelVolume",
        "SetAllChannelVolumes",
        "LogStreamingUpdates",
        "SetDistanceModel",
        "EnableSubtitles",
        "MuteAll",
        "Restart",
        "Initialize",
        "UseEAX",
        "Enable",
    };
    const std::vector<std::string> listenerNames = {
        "XMode",
        "UsePlayerVelocity",
        "UsePlayerPosition",
        "UsePlayerOrientation",
        "UseCameraVelocity",
        "UseCameraPosition",
        "UseCameraOrientation",
    };
    // Follows the list links from the first command, so comparing the resulting vectors checks
    // names, count and order together. A newly registered command therefore has to be entered at
    // its exact place above, not just somewhere in the list.
    auto names = [](const vfConsoleCmdGroup* group) {
        std::vector<std::string> out;
        for (const vfConsoleCmd* c = group->GetFirstCommand(); c; c = c->GetNext())
            out.emplace_back(c->GetName().c_str());
        return out;
    };
    EXPECT_EQ(names(audio), audioNames);
    EXPECT_EQ(names(listener), listenerNames);

    struct Sig {
        const char* command;
        const char* signature;
        const char* help;
    };
    // A sample covering parameter lists, a multi-line help text and commands without parameters.
    // The signature is the name, a space, then the parameters, so "Restart " ends in the space.
    const Sig sigs[] = {
        {"Audio.SetChannelVolume", "SetChannelVolume [string channel], [float percentage]",
         "Sets the master volume of a given audio channel\nValid channels are: SoundFX, "
         "BgndMusic, Voice, GUI, NPCVoice and Ambience."},
        {"Audio.SetAllChannelVolumes",
         "SetAllChannelVolumes [float soundFX], [float music], [float ambience], [float voice], "
         "[float gui]",
         "Sets the master volume of all the given audio channels."},
        {"Audio.Restart", "Restart ", "Restarts the audio system"},
        {"Audio.SetVolume", "SetVolume [string obj], [float vol]",
         "Sets the volume on a given object. 1 is max volume, 0 is silence"},
        {"Listener.UseCameraPosition", "UseCameraPosition ",
         "Use the canera's position to position the listener"},
        {"Listener.XMode", "XMode [bool b]",
         "Sets velocity and position to avatar, and orientation to camera"},
    };
    for (const Sig& s : sigs) {
        SCOPED_TRACE(s.command);
        const std::string full = s.command;
        const size_t dot = full.find('.');
        // The full name is split at the dot: "Audio.Restart" has it at index 5, giving group
        // "Audio" and command "Restart". The same unsplit string is then expected back from
        // GetFullName.
        vfConsoleCmdGroup* group = base->FindSubGroupNoCase(full.substr(0, dot).c_str());
        ASSERT_NE(group, nullptr);
        const vfConsoleCmd* cmd = group->FindCommandNoCase(full.substr(dot + 1).c_str());
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->GetFullName(), s.command);
        EXPECT_EQ(cmd->GetSignature(), s.signature);
        EXPECT_EQ(cmd->GetHelp(), s.help);
    }
}

// ---- Settings, before the audio system exists ----

TEST(vfConsoleAudioCmdsTest, TheSettingsAndRepliesOfAudioLines) {
    // The rows for Restart, UseEAX and SetMicVolume expect the outcome of having no audio system.
    // Tests that start one do so in a child, which keeps this true in this process.
    ASSERT_EQ(vogAudioSys::Sys(), nullptr);
    const Lines invalidChannel = {
        "Invalid channel specified. Use SoundFX, BgndMusic, Voice, Ambience or GUI."};

    // One console line, the exact lines it must print (empty means silence), and a check of the
    // state run afterwards.
    struct Case {
        const char* line;
        Lines printed;
        std::function<void()> check;
    };
    // Rows run top to bottom on shared state, and some rely on earlier ones: the rejected "Music
    // 0.1" expects the 0.25 set by the bgndmusic row. Volumes are clamped to 0..1, so 1.5 gives 1
    // and -0.5 gives 0. The priority cutoff wraps instead: 300 reads back as 300 - 256 = 44. For a
    // bool argument "t" switches on, while "yes" leaves the extended logs off.
    const Case cases[] = {
        {"Audio.SetChannelVolume soundfx 1.5",
         {"Setting SoundFX master volume to 1.00"},
         [] { EXPECT_EQ(Channel(vogAudioSys::kSoundFX), 1.f); }},
        {"Audio.SetChannelVolume SOUNDFX -0.5",
         {"Setting SoundFX master volume to 0.00"},
         [] { EXPECT_EQ(Channel(vogAudioSys::kSoundFX), 0.f); }},
        {"Audio.SetChannelVolume NPCVoice 0.5",
         {"Setting NPC Voice master volume to 0.50"},
         [] { EXPECT_EQ(Channel(vogAudioSys::kNPCVoice), 0.5f); }},
        {"Audio.SetChannelVolume bgndmusic 0.25",
         {"Setting BgndMusic master volume to 0.25"},
         [] { EXPECT_EQ(Channel(vogAudioSys::kBgndMusic), 0.25f); }},
        {"Audio.SetChannelVolume Voice 0.75",
         {"Setting Voice master volume to 0.75"},
         [] { EXPECT_EQ(Channel(vogAudioSys::kVoice), 0.75f); }},
        {"Audio.SetChannelVolume ambience 0.3",
         {"Setting Ambience master volume to 0.30"},
         [] { EXPECT_EQ(Channel(vogAudioSys::kAmbience), 0.3f); }},
        {"Audio.SetChannelVolume gui 1",
         {"Setting GUI master volume to 1.00"},
         [] { EXPECT_EQ(Channel(vogAudioSys::kGUI), 1.f); }},
        // Not a channel, nor a part of one: nothing changes.
        {"Audio.SetChannelVolume Music 0.1", invalidChannel,
         [] { EXPECT_EQ(Channel(vogAudioSys::kBgndMusic), 0.25f); }},
        {"Audio.SetChannelVolume Sound 0.1", invalidChannel,
         [] { EXPECT_EQ(Channel(vogAudioSys::kSoundFX), 0.f); }},
        {"Audio.SetAllChannelVolumes 2 -1 0.5 0.25 1",
         {},
         [] {
             // The arguments are 2 -1 0.5 0.25 1, in the order effects, music, ambience, voice,
             // GUI. The first two are clamped to 1 and 0.
             EXPECT_EQ(Channel(vogAudioSys::kSoundFX), 1.f);
             EXPECT_EQ(Channel(vogAudioSys::kBgndMusic), 0.f);
             // Ambience comes before voice in the argument list; the different values 0.5 and 0.25
             // would show a swap.
             EXPECT_EQ(Channel(vogAudioSys::kAmbience), 0.5f);
             EXPECT_EQ(Channel(vogAudioSys::kVoice), 0.25f);
             EXPECT_EQ(Channel(vogAudioSys::kGUI), 1.f);
             // Still the value from the NPCVoice row further up, which is what shows that this
             // command leaves that channel alone.
             EXPECT_EQ(Channel(vogAudioSys::kNPCVoice), 0.5f) << "not one of the five";
         }},
        {"Audio.SetVoiceCodec OPUS", {}, [] { EXPECT_EQ(voVoiceRecorder::fVoiceFlags, 5); }},
        {"Audio.SetVoiceCodec opus2",
         {"Invalid codec specified"},
         [] { EXPECT_EQ(voVoiceRecorder::fVoiceFlags, 5); }},
        {"Audio.SetVoiceCodec Speex", {}, [] { EXPECT_EQ(voVoiceRecorder::fVoiceFlags, 3); }},
        {"Audio.SetVoiceCodec none", {}, [] { EXPECT_EQ(voVoiceRecorder::fVoiceFlags, 0); }},
        // Without a codec there is no encoder to switch.
        {"Audio.SetVBR true", {}, [] { EXPECT_EQ(voVoiceRecorder::fVoiceFlags, 0); }},
        {"Audio.SetPriorityCutoff 300",
         {},
         [] { EXPECT_EQ(vogAudioSys::GetPriorityCutoff(), 44); }},
        {"Audio.SetPriorityCutoff 6", {}, [] { EXPECT_EQ(vogAudioSys::GetPriorityCutoff(), 6); }},
        {"Audio.MuteAll 1",
         {},
         [] {
             EXPECT_TRUE(vogAudioSys::IsMuted());
             // Muting acts through the global fade volume, 0 when muted and 1 when not, so the
             // channel volumes need not change.
             EXPECT_EQ(vogAudioSys::GetGlobalFadeVolume(), 0.f);
         }},
        {"Audio.MuteAll false",
         {},
         [] {
             EXPECT_FALSE(vogAudioSys::IsMuted());
             EXPECT_EQ(vogAudioSys::GetGlobalFadeVolume(), 1.f);
         }},
        {"Audio.MuteAll false",
         {},
         [] { EXPECT_EQ(vogAudioSys::GetGlobalFadeVolume(), 1.f) << "also when not muted"; }},
        {"Audio.Initialize false", {}, [] { EXPECT_FALSE(vogAudioSys::Active()); }},
        {"Audio.Initialize true", {}, [] { EXPECT_TRUE(vogAudioSys::Active()); }},
        {"Audio.EnableSubtitles 0", {}, [] { EXPECT_FALSE(vogAudioSys::AreSubtitlesEnabled()); }},
        {"Audio.EnableExtendedLogs yes",
         {},
         [] { EXPECT_FALSE(vogAudioSys::AreExtendedLogsEnabled()); }},
        {"Audio.EnableExtendedLogs t",
         {},
         [] { EXPECT_TRUE(vogAudioSys::AreExtendedLogsEnabled()); }},
        {"Audio.SetStreamingBufferSize 3.5",
         {"Changes won't take effect until you restart the audio system."},
         [] { EXPECT_EQ(vogAudioSys::GetStreamingBufferSize(), 3.5f); }},
        {"Audio.SetStreamFromRAMCutoff 7",
         {"Changes won't take effect until you restart the audio system."},
         [] { EXPECT_EQ(vogAudioSys::GetStreamFromRAMCutoff(), 7.f); }},
        {"Audio.SetDeviceName \"No Output\"",
         {},
         [] { EXPECT_EQ(vogAudioSys::GetPlaybackDevice(), "No Output"); }},
        {"Audio.SetCaptureDeviceName \"Some Mic\"",
         {},
         [] { EXPECT_EQ(vogAudioSys::GetCaptureDevice(), "Some Mic"); }},
        {"Audio.SquelchLevel 350",
         {},
         [] { EXPECT_EQ(voVoiceRecorder::GetRecordThreshhold(), 350.f); }},
        {"Audio.EnableVoiceRecording false",
         {},
         [] { EXPECT_FALSE(voVoiceRecorder::RecordingEnabled()); }},
        {"Audio.EnableVoiceChat true",
         {},
         [] {
             EXPECT_TRUE(voVoicePlayer::IsEnabled());
             // The row before switched recording off, so finding it on here proves that voice chat
             // drives the recorder as well as the player.
             EXPECT_TRUE(voVoiceRecorder::RecordingEnabled());
         }},
        {"Audio.EnableVoiceChat false",
         {},
         [] {
             EXPECT_FALSE(voVoicePlayer::IsEnabled());
             EXPECT_FALSE(voVoiceRecorder::RecordingEnabled());
         }},
        {"Audio.SetLoadOnDemand false", {}, [] { EXPECT_FALSE(SoundPolicy::fLoadOnDemandFlag); }},
        {"Audio.SetTwoStageLOD true", {}, [] { EXPECT_FALSE(SoundPolicy::fLoadFromDiskOnDemand); }},
        {"Audio.SetTwoStageLOD false", {}, [] { EXPECT_TRUE(SoundPolicy::fLoadFromDiskOnDemand); }},
        // Accepted and without effect; without an audio system these skip
        // what needs it.
        {"Audio.LogStreamingUpdates maybe", {}, [] {}},
        {"Audio.ShowIcons 1", {}, [] {}},
        {"Audio.PushToTalk false", {}, [] {}},
        {"Audio.Restart", {}, [] { EXPECT_FALSE(vogAudioSys::IsRestarting()); }},
        {"Audio.SetDistanceModel 3", {}, [] {}},
        {"Audio.ShowNumActiveBuffers true", {}, [] {}},
        {"Audio.UseEAX true", {}, [] { EXPECT_FALSE(vogAudioSys::IsRestarting()); }},
        {"Audio.SetMicVolume 0.5", {"Unable to set microphone level"}, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this, the comparison below would also see what earlier rows printed.
        gPrinted.clear();
        // True is expected of the rejected lines too; their failure shows in the printed text and
        // in the unchanged state.
        EXPECT_TRUE(RunLine(c.line));
        EXPECT_EQ(gPrinted, c.printed);
        c.check();
    }
    // Put back what later tests of this program start from.
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedOpus);
    // The last EnableVoiceChat row left both recorder and player off.
    voVoiceRecorder::EnableRecording(true);
    voVoicePlayer::Enable(true);
    vogAudioSys::SetPlaybackDevice(vogAudioSys::kDefaultDeviceMagic, false);
    vogAudioSys::SetCaptureDevice(vogAudioSys::kDefaultDeviceMagic);
    vogAudioSys::EnableEAX(false);
    vogAudioSys::EnableExtendedLogs(false);
    // The MuteAll rows ended unmuted, while later tests start muted.
    vogAudioSys::SetMuted(true);
}

// The encoders are shared instances, so the steps build on each other: quality is set with VBR
// off, must survive the switch to VBR, and is then changed with VBR on.
TEST(vfConsoleAudioCmdsTest, TheVoiceCodecTakesItsQualityAgainWhenVBRChanges) {
    // The codec choice is process-wide and is changed twice below, so it is kept here and put back
    // at the end.
    const uint8_t flags = voVoiceRecorder::VoiceFlags();
    ASSERT_TRUE(RunLine("Audio.SetVoiceCodec speex"));
    voSpeex* speex = voSpeex::Instance();
    // Fixes the starting point, since the shared encoder may come from an earlier test with VBR
    // either way.
    ASSERT_TRUE(RunLine("Audio.SetVBR false"));
    ASSERT_TRUE(RunLine("Audio.SetVoiceQuality 4"));
    EXPECT_FALSE(speex->IsUsingVBR());
    EXPECT_EQ(speex->GetQuality(), 4);
    // Switched on, the quality becomes an average bit rate.
    ASSERT_TRUE(RunLine("Audio.SetVBR true"));
    EXPECT_TRUE(speex->IsUsingVBR());
    // The quality 4 given while VBR was off is applied again by the switch itself: 4 * 1000 + 3000
    // = 7000, with no new SetVoiceQuality.
    EXPECT_EQ(speex->GetAverageBitrate(), 4 * 1000 + 3000);
    ASSERT_TRUE(RunLine("Audio.SetVoiceQuality 6"));
    // With VBR already on, a new quality goes straight to the bit rate: 6 gives 9000.
    EXPECT_EQ(speex->GetAverageBitrate(), 6 * 1000 + 3000);

    // Opus changes its rate; Speex keeps its one.
    ASSERT_TRUE(RunLine("Audio.SetVoiceCodec opus"));
    ASSERT_TRUE(RunLine("Audio.SetVoiceSampleRate 24000"));
    EXPECT_EQ(voVoiceEncoder::GetOpus()->GetSampleRate(), 24000);
    // Read from the same Speex instance although Opus is now selected, to show that the rate
    // command did not reach it.
    EXPECT_EQ(speex->GetSampleRate(), 8000);
    ASSERT_TRUE(RunLine("Audio.SetVoiceSampleRate 16000"));
    EXPECT_EQ(voVoiceEncoder::GetOpus()->GetSampleRate(), 16000);
    voVoiceRecorder::SetVoiceFlags(flags);
}

// ---- On the null back-end ----

TEST(vfConsoleAudioCmdsTest, CommandsThatNeedTheAudioSystem) {
    // A child is used because starting audio here would break the other test's precondition that
    // no system exists. The checks travel back as text written to the stream, with spaces between
    // the groups of the final comparison.
    const std::string log = audiotest::InChild(10, [](std::ostream& out) {
        audiotest::StartAudio();
        vfConsoleEngine engine;
        // Writes the engine's result as 1 or 0, then each printed line in brackets. The values
        // streamed after a call are the checks for that command.
        auto run = [&](const char* line) {
            gPrinted.clear();
            out << engine.RunCommand(line, Print);
            for (const std::string& p : gPrinted)
                out << "[" << p << "]";
        };
        run("Audio.SetDistanceModel 3");
        out << (alGetInteger(AL_DISTANCE_MODEL) == AL_LINEAR_DISTANCE);
        // 7 is accepted as a line but selects no model, so OpenAL must still report the linear one
        // set by 3. Both commands and both checks succeed, giving the group "1111".
        run("Audio.SetDistanceModel 7");
        out << (alGetInteger(AL_DISTANCE_MODEL) == AL_LINEAR_DISTANCE) << " ";

        // The null capture control refuses every level.
        run("Audio.SetMicVolume 0.5");
        out << " ";

        run("Audio.ShowNumActiveBuffers 1");
        // The group "110" is the command's 1 followed by a source count of 10.
        out << vogAudioSys::Sys()->GetMaxNumSources() << " ";

        // Down and up again: the model is back at the start-up one.
        run("Audio.Restart");
        // Expected as "1101": command run, initialized, no longer restarting, model reset. The
        // linear model set earlier makes the last digit meaningful, as it can only change if the
        // restart really happened.
        out << vogAudioSys::IsInitialized() << vogAudioSys::IsRestarting()
            << (alGetInteger(AL_DISTANCE_MODEL) == AL_INVERSE_DISTANCE_CLAMPED) << " ";
        run("Audio.Enable false");
        // Together with the next command this gives "1011": run and down, then run and up again.
        out << vogAudioSys::IsInitialized();
        run("Audio.Enable true");
        out << vogAudioSys::IsInitialized() << " ";
        // Effects asked for: the system restarts, and its start says it has none.
        run("Audio.UseEAX true");
        // The initialized flag shows that the system came back up; the log entry shows that the
        // start went through the effects check.
        out << vogAudioSys::IsInitialized() << " ["
            << audiotest::AudioLog::Find("EAX disabled in this build") << "]";
    });
    EXPECT_EQ(log, "1111 1[Unable to set microphone level] 110 1101 1011 11 "
                   "[EAX disabled in this build@ffffffff;]");
}

// ---- Listener ----

// The real listener modifier, noting each set-listener message it takes
// (type and whether the source key is empty) before it acts on it.
class NotingListener : public voListener {
public:
    // The type tells what is set and from where. As the commands below show, 1, 2 and 4 are
    // position, velocity and orientation from the player, and 9, 10 and 12 the same from the
    // camera, each 8 higher. Player messages carry a source key and read "1p"; camera messages
    // have none and read "9-". Forwarding to voListener is needed because XMode saves the
    // listener's real ratios.
    bool MsgReceive(voMessage* msg) override {
        if (auto* set = voSetListenerMsg::ConvertNoRef(msg))
            fSeen.push_back(std::to_string(set->GetType()) + (set->GetSrcKey() ? "p" : "-"));
        return voListener::MsgReceive(msg);
    }
    // Grows in order of arrival until Take empties it.
    std::vector<std::string> fSeen;
};

// Gives each test a listener that starts on the camera and an application without a local player;
// MakePlayer adds one when a test needs it.
class ListenerCmdsTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        // The resource manager has to exist before the listener can be registered under its key.
        test::TestResMgrFixture::SetUp();
        fListener = new NotingListener;
        fListener->RegisterAs(kListenerMod_KEY); // the key holds it
    }
    void TearDown() override {
        // Both holders of the player's key are emptied while the resource manager is still there;
        // the base class takes it down last.
        fApp->fLocalPlayer = voKey();
        fPlayer = voKey();
        // Acts on whatever fListener points to, so a test that replaces the listener must leave
        // the new one registered here.
        fListener->UnRegisterAs(kListenerMod_KEY);
        test::TestResMgrFixture::TearDown();
    }
    // Loads a receiver to stand for the avatar and makes it the local player. Before this call the
    // local player key is empty, which is the state the tests without an avatar rely on.
    void MakePlayer() {
        auto* mgr = static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
        mgr->AddLoaded<test::RecordingReceiver>("player", &fPlayer);
        fApp->fLocalPlayer = fPlayer;
    }
    // Returns and empties the record, so each comparison covers just the commands run since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(fListener->fSeen, {}); }
    // Yields all matching entries logged so far, joined together, so a test that wants exact new
    // entries must compare against an earlier reading.
    static std::string XModeLog(const std::string& text) { return audiotest::AudioLog::Find(text); }

    test::NetAppScope fApp;
    // Not owned: the fixed key keeps it alive, and unregistering lets it go.
    NotingListener* fListener = nullptr;
    voKey fPlayer;
};

using Seen = std::vector<std::string>;

// One test: the saved modes are process-wide, and "before it was ever
// switched on" happens once.
TEST_F(ListenerCmdsTest, XModeSavesWhatItReplacesAndPutsItBack) {
    const std::string offLogBefore = XModeLog("XMode off");
    EXPECT_TRUE(RunLine("Listener.XMode false"));
    // Switching off sends position, orientation, velocity in that order, each to the side its
    // saved mode names. With nothing saved yet, all go to the camera.
    EXPECT_EQ(Take(), (Seen{"9-", "12-", "10-"}));
    EXPECT_EQ(XModeLog("XMode off"), offLogBefore + "XMode off, 0, 0, 0@ffffffff;");

    // Without an avatar only the facing goes to the camera.
    EXPECT_TRUE(RunLine("Listener.XMode true"));
    // The player messages for velocity and position are left out for want of an avatar.
    EXPECT_EQ(Take(), (Seen{"12-"}));
    EXPECT_NE(XModeLog("XMode on"), "");

    // All three on the camera: saved as 0, 0, 0, and put back there.
    MakePlayer();
    EXPECT_TRUE(RunLine("Listener.UseCameraPosition"));
    EXPECT_TRUE(RunLine("Listener.UseCameraVelocity"));
    EXPECT_TRUE(RunLine("Listener.UseCameraOrientation"));
    EXPECT_EQ(Take(), (Seen{"9-", "10-", "12-"}));
    // A ratio of 0 means the camera drives that property and 1 means the player does.
    EXPECT_EQ(fListener->GetPosRatio(), 0.f);
    EXPECT_TRUE(RunLine("Listener.XMode 1"));
    // Switching on puts orientation on the camera, then velocity and position on the player.
    EXPECT_EQ(Take(), (Seen{"12-", "2p", "1p"}));
    EXPECT_EQ(fListener->GetPosRatio(), 1.f);
    EXPECT_EQ(fListener->GetVelRatio(), 1.f);
    EXPECT_EQ(fListener->GetFacingRatio(), 0.f);
    EXPECT_TRUE(RunLine("Listener.XMode 0"));
    EXPECT_EQ(Take(), (Seen{"9-", "12-", "10-"}));
    EXPECT_EQ(fListener->GetPosRatio(), 0.f);
    EXPECT_EQ(fListener->GetVelRatio(), 0.f);

    // All three on the player: switching off puts them back on it, twice.
    EXPECT_TRUE(RunLine("Listener.UsePlayerPosition"));
    EXPECT_TRUE(RunLine("Listener.UsePlayerVelocity"));
    EXPECT_TRUE(RunLine("Listener.UsePlayerOrientation"));
    EXPECT_EQ(Take(), (Seen{"1p", "2p", "4p"}));
    EXPECT_TRUE(RunLine("Listener.XMode true"));
    EXPECT_EQ(Take(), (Seen{"12-", "2p", "1p"}));
    EXPECT_EQ(fListener->GetFacingRatio(), 0.f);
    // Read again because the switch-offs above have added entries of their own.
    const std::string offLog = XModeLog("XMode off");
    // Two rounds show that switching off does not use up or overwrite the saved modes.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(RunLine("Listener.XMode false"));
        EXPECT_EQ(Take(), (Seen{"1p", "4p", "2p"}));
        EXPECT_EQ(fListener->GetFacingRatio(), 1.f);
    }
    EXPECT_EQ(XModeLog("XMode off"),
              offLog + "XMode off, 1, 1, 1@ffffffff;XMode off, 1, 1, 1@ffffffff;");

    // The listener gone: switching on still sends, and keeps the saved
    // modes (the player ones).
    fListener->UnRegisterAs(kListenerMod_KEY);
    // Left unregistered on purpose: the line below then finds no listener whose modes it could
    // save, and its messages reach nobody. Registering it first would save this fresh listener's
    // 0, 0, 0 instead.
    fListener = new NotingListener;
    EXPECT_TRUE(RunLine("Listener.XMode true"));
    fListener->RegisterAs(kListenerMod_KEY);
    EXPECT_TRUE(RunLine("Listener.XMode false"));
    // The saved player modes are applied to a listener that never had them. No "12-" from the
    // switch-on appears, as the listener was not registered then.
    EXPECT_EQ(Take(), (Seen{"1p", "4p", "2p"}));

    // A switch-on with a fresh listener (all on the camera) saves 0, 0, 0,
    // as before XMode was ever switched on, for the next run in the process.
    fListener->UnRegisterAs(kListenerMod_KEY);
    fListener = new NotingListener;
    fListener->RegisterAs(kListenerMod_KEY);
    EXPECT_TRUE(RunLine("Listener.XMode true"));
    // Drops the messages of the last switch-on, which served only to reset the saved modes.
    // Without it a repeated run would fail its first expectation, which wants all three on the
    // camera.
    Take();
}

// MakePlayer is not called, so the local player key is empty. The commands still count as run; the
// missing avatar shows only in the absence of messages.
TEST_F(ListenerCmdsTest, PlayerCommandsNeedTheLocalAvatar) {
    for (const char* line : {"Listener.UsePlayerOrientation", "Listener.UsePlayerPosition",
                             "Listener.UsePlayerVelocity"})
        EXPECT_TRUE(RunLine(line)) << line;
    EXPECT_TRUE(Take().empty());
    // Proves that the listener is registered and receiving, so the empty record above is due to
    // the missing avatar. Camera commands do not need one.
    EXPECT_TRUE(RunLine("Listener.UseCameraOrientation"));
    EXPECT_EQ(Take(), (Seen{"12-"}));
}

} // namespace
