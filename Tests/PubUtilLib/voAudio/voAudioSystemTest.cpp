// The audio system on OpenAL Soft's null back-end ("No Output"). The library
// reads its configuration once per process, so every case that opens a
// device runs in a child process with its own ALSOFT_CONF and reports back
// in text; the parent keeps the process-wide settings untouched.
#include "AudioTestSupport.h"
#include "support/RecordingReceiver.h"
#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voAudioSysMsg.h"
#include "voAudio/voAudioCreatable.h"
#include "voAudio/vogAudioSys.h"
#include "voAudioCore/voSoundBuffer.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using audiotest::AudioLog;
using audiotest::InChild;
using audiotest::StartAudio;

// The second limit is the first halved and rounded down in each row: 5/2, 1/0 and 24/12. The 16/8
// ahead of them is what the static limits hold before a device is opened.
TEST(voAudioSystemTest, SourceCountsOfTheDeviceSetTheSoundLimits) {
    struct Case {
        int sources;
        std::string expected;
    } cases[] = {
        {10, "before 16/8 init 1 sources 10 limits 5/2"},
        {3, "before 16/8 init 1 sources 3 limits 1/0"},
        {40, "before 16/8 init 1 sources 40 limits 24/12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sources);
        EXPECT_EQ(InChild(c.sources,
                          [](std::ostream& out) {
                              out << "before " << voAudioSystem::GetMaxNumSounds() << "/"
                                  << voAudioSystem::GetNumSoundsSlop();
                              StartAudio();
                              out << " init " << vogAudioSys::IsInitialized() << " sources "
                                  << vogAudioSys::Sys()->GetMaxNumSources() << " limits "
                                  << voAudioSystem::GetMaxNumSounds() << "/"
                                  << voAudioSystem::GetNumSoundsSlop();
                          }),
                  c.expected);
    }
    // A count of 0, as a system that has not probed its device has.
    EXPECT_EQ(InChild(10,
                      [](std::ostream& out) {
                          // Neither SetActive nor Activate is called here, so Init makes the
                          // object without opening the device. The 10 sources configured for the
                          // child therefore play no part, and the limits come out the same as for
                          // 40 sources.
                          vogAudioSys::Init();
                          vogAudioSys::Sys()->SetMaxNumberOfActiveSounds();
                          out << voAudioSystem::GetMaxNumSounds() << "/"
                              << voAudioSystem::GetNumSoundsSlop();
                      }),
              "24/12");
}

TEST(voAudioSystemTest, InitOpensTheDefaultDeviceAndLogsItsSteps) {
    const std::string log = InChild(10, [](std::ostream& out) {
        StartAudio();
        out << "device " << vogAudioSys::GetPlaybackDevice().c_str() << "\n";
        // Find gives an empty string for a text that was never logged, which leaves a blank line
        // in the output and makes the matching check below fail.
        for (const char* text :
             {"ASYS: -- Attempting audio system init --", "ASYS: -- Init --", "ASYS: Found device",
              "ASYS: Device '(Default Device)' selected", "ASYS: Device Init Success!",
              "OpenAL vendor: ", "OpenAL version: ", "ASYS: Detecting caps...",
              "Max Number of sources: 10", "Max Number of Sounds Set to: 5"})
            out << AudioLog::Find(text) << "\n";
        // Shutting down closes the device and stops the loader.
        vogAudioSys::Activate(false);
        // The object outlives Activate(false), so Sys() can still be asked about its device. The
        // three zeros mean not initialised, no device and no loader thread.
        out << "after " << vogAudioSys::IsInitialized() << vogAudioSys::Sys()->HasDevice()
            << gLoaderThread.IsRunning() << "\n"
            << AudioLog::Find("ASYS: -- Sending deactivate/destroy messages --")
            << AudioLog::Find("ASYS: -- Shutdown --") << "\n";
    });
    EXPECT_NE(log.find("device (Default Device)\n"), std::string::npos) << log;
    for (const char* expected :
         {"ASYS: -- Attempting audio system init --@ff0000ff;", "ASYS: -- Init --@ff0000ff;",
          "ASYS: Found device No Output@ff00ff00;",
          "ASYS: Device '(Default Device)' selected@ff0000ff;",
          "ASYS: Device Init Success!@ff00ff00;", "ASYS: Detecting caps...@ff00ff00;",
          "Max Number of sources: 10@ffffffff;", "Max Number of Sounds Set to: 5@ffffffff;",
          "OpenAL Community", "after 000",
          "ASYS: -- Sending deactivate/destroy messages --@ff0000ff;ASYS: -- Shutdown "
          "--@ff0000ff;"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
}

TEST(voAudioSystemTest, NamedDevicesFallBackToTheDefault) {
    // The unknown name draws two messages, one from the check against the device list and one from
    // the failed open, and the playback device then reads as the default.
    const std::string log = InChild(10, [](std::ostream& out) {
        vogAudioSys::SetPlaybackDevice("Speakers That Do Not Exist", false);
        StartAudio();
        out << vogAudioSys::IsInitialized() << " " << vogAudioSys::GetPlaybackDevice().c_str()
            << "\n"
            << AudioLog::Find("ASYS: WARNING! Device not in list.")
            << AudioLog::Find("ASYS: ERROR! alcOpenDevice failed, retrying with default device.");
    });
    EXPECT_EQ(log, "1 (Default Device)\nASYS: WARNING! Device not in list.@ffffff00;"
                   "ASYS: ERROR! alcOpenDevice failed, retrying with default device.@ffff0000;");

    // No Output is the name of the null back-end's device, so the first open succeeds, the name is
    // kept and no warning is logged. The empty brackets show that the search ran and found
    // nothing.
    const std::string named = InChild(10, [](std::ostream& out) {
        vogAudioSys::SetPlaybackDevice("No Output", false);
        StartAudio();
        out << vogAudioSys::IsInitialized() << " " << vogAudioSys::GetPlaybackDevice().c_str()
            << " [" << AudioLog::Find("WARNING") << "]";
    });
    EXPECT_EQ(named, "1 No Output []");
}

TEST(voAudioSystemTest, RestartsShutDownAndInitialiseAgain) {
    const std::string log = InChild(10, [](std::ostream& out) {
        StartAudio();
        // Asking for effects restarts the device, which cannot give them.
        vogAudioSys::EnableEAX(true);
        // In order: initialised, no effects, device open, loader thread running, no longer
        // restarting. Nothing waits here, so the restart has to be complete by the time EnableEAX
        // returns.
        out << vogAudioSys::IsInitialized() << vogAudioSys::UsingEAX()
            << vogAudioSys::Sys()->HasDevice() << gLoaderThread.IsRunning()
            << vogAudioSys::IsRestarting() << "\n"
            << AudioLog::Find("ASYS: -- Init --") << "\n"
            << AudioLog::Find("ASYS: -- Shutdown --") << "\n"
            << AudioLog::Find("EAX");
    });
    // StartAudio gives the first Init line, and the restart gives the Shutdown and the second
    // Init. The shutdown that InChild does itself comes after body has read the log, so it is not
    // counted.
    EXPECT_EQ(log, "10110\n"
                   "ASYS: -- Init --@ff0000ff;ASYS: -- Init --@ff0000ff;\n"
                   "ASYS: -- Shutdown --@ff0000ff;\n"
                   "EAX disabled in this build@ffffffff;"
                   "ASYS: EAX support NOT detected. EAX effects disabled.@ffff0000;");
}

// What follows "on " becomes the friendly name, even when that is nothing, as with "Generic
// Software on ". A bare driver name gives the default, and text that fits neither form, such as
// "OpenAL Soft Speakers", comes back unchanged. No device is opened, so the parent calls this
// directly.
TEST(voAudioSystemTest, FriendlyDeviceNames) {
    struct Case {
        const char* name;
        const char* friendly;
    } cases[] = {
        {"OpenAL Soft on Speakers", "Speakers"},
        {"OpenAL Soft", "(Default Device)"},
        {"Generic Software", "(Default Device)"},
        {"Generic Hardware on USB Headset", "USB Headset"},
        {"Generic Software on ", ""},
        {"OpenAL Soft Speakers", "OpenAL Soft Speakers"},
        {"No Output", "No Output"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vogAudioSys::GetFriendlyDeviceName(c.name), ST::string(c.friendly)) << c.name;
}

TEST(voAudioSystemTest, DistanceModelsOutsideTheTableChangeNothing) {
    const std::string log = InChild(10, [](std::ostream& out) {
        StartAudio();
        out << (alGetInteger(AL_DISTANCE_MODEL) == AL_INVERSE_DISTANCE_CLAMPED);
        // Linear is neither the starting model nor the one for 0, so a reset to either of those by
        // the out-of-range calls below would show.
        vogAudioSys::SetDistanceModel(3);
        out << (alGetInteger(AL_DISTANCE_MODEL) == AL_LINEAR_DISTANCE);
        for (int model : {9, 7, -1})
            vogAudioSys::SetDistanceModel(model);
        out << (alGetInteger(AL_DISTANCE_MODEL) == AL_LINEAR_DISTANCE);
        // With -1 refused just above, this shows that 0 is the lowest model accepted.
        vogAudioSys::SetDistanceModel(0);
        out << (alGetInteger(AL_DISTANCE_MODEL) == AL_NONE);
    });
    EXPECT_EQ(log, "1111");
}

TEST(voAudioSystemTest, MuteAndActivationMessages) {
    const std::string log = InChild(10, [](std::ostream& out) {
        // Activation asked for before the object exists runs at Init.
        vogAudioSys::SetActive(true);
        vogAudioSys::Activate(true);
        out << "early " << vogAudioSys::IsInitialized();
        // No second Activate follows: Init alone carries out the earlier request, so the state
        // goes from 0 to 1 across this line. The system starts out muted, which is why the fade
        // reads 0.
        vogAudioSys::Init();
        out << " init " << vogAudioSys::IsInitialized() << " fade "
            << vogAudioSys::GetGlobalFadeVolume();

        voAudioSystem* sys = vogAudioSys::Sys();
        // Sends the same command in two ways: broadcast by exact type with a default-made receiver
        // key, or addressed to the system's own key. Only the addressed one unmutes, so IsMuted
        // gives 1 after the first and 0 after the second.
        auto unmute = [&](bool byExactType) {
            voAudioSysMsg* msg = new voAudioSysMsg(voAudioSysMsg::kUnmuteAll);
            msg->SetBCastFlag(voMessage::kBCastByExactType, byExactType);
            msg->Send(byExactType ? voKey() : sys->GetKey());
        };
        unmute(true);
        out << " broadcast " << vogAudioSys::IsMuted();
        unmute(false);
        out << " addressed " << vogAudioSys::IsMuted() << " fade "
            << vogAudioSys::GetGlobalFadeVolume();
        vogAudioSys::SetGlobalFadeVolume(0.5f);
        out << " " << vogAudioSys::GetGlobalFadeVolume();
        vogAudioSys::SetMuted(true);
        // While muted, the getter gives 0 even though 0.5 has just been set.
        vogAudioSys::SetGlobalFadeVolume(0.5f);
        out << " muted " << vogAudioSys::GetGlobalFadeVolume();
    });
    EXPECT_EQ(log, "early 0 init 1 fade 0 broadcast 1 addressed 0 fade 1 0.5 muted 0");

    // Disabled audio does not start.
    EXPECT_EQ(InChild(10,
                      [](std::ostream& out) {
                          vogAudioSys::SetActive(false);
                          vogAudioSys::Init();
                          vogAudioSys::Activate(true);
                          out << vogAudioSys::IsInitialized();
                      }),
              "0");
}

TEST(voAudioSystemTest, PingsAreAnsweredOnceAnAgeIsLoaded) {
    const std::string log = InChild(10, [](std::ostream& out) {
        StartAudio();
        test::RecordingReceiver* pinger = new test::RecordingReceiver;
        // The ping names its sender by key, so the receiver needs one before it can be answered.
        // The cast relies on the test resource manager that InChild installs around body.
        static_cast<test::TestResMgr*>(crgResMgr::ResMgr())->MakeKey("pinger", pinger);
        auto ping = [&]() {
            voAudioSysMsg* msg = new voAudioSysMsg(voAudioSysMsg::kPing);
            msg->SetSender(pinger->GetKey());
            msg->Send();
        };
        // Gives the total so far, not the replies since the last call, so an unchanged number
        // means that the last ping got no reply. Counting straight after ping() relies on the
        // reply arriving before Send returns.
        auto answers = [&]() {
            int n = 0;
            for (const auto& r : pinger->fReceived)
                n += r.fClass == voAudioSysMsg::Index();
            return n;
        };
        ping();
        out << "before " << answers();
        voAgeLoadedMsg* loaded = new voAgeLoadedMsg;
        loaded->Send();
        ping();
        out << " after " << answers();
        voAgeLoadedMsg* unloaded = new voAgeLoadedMsg;
        unloaded->fLoaded = false;
        unloaded->Send();
        ping();
        out << " unloaded " << answers();
    });
    EXPECT_EQ(log, "before 0 after 1 unloaded 1");
}

TEST(voAudioSystemTest, CaptureFailsCleanlyWithoutACaptureDevice) {
    const std::string log = InChild(10, [](std::ostream& out) {
        StartAudio();
        vogAudioSys::SetCaptureDevice("Mic");
        // C++17 evaluates the operands of << from left to right, so BeginCapture has run before
        // the state, the device name and the log are read. The five zeros are: not begun, not
        // capturing, no samples, nothing ended and no volume to change.
        out << vogAudioSys::BeginCapture() << vogAudioSys::IsCapturing()
            << vogAudioSys::GetCaptureSampleCount() << vogAudioSys::EndCapture()
            << vogAudioSys::CanChangeCaptureVolume() << " "
            << vogAudioSys::GetCaptureDevice().c_str() << "\n"
            << AudioLog::Find("ASYS: ERROR! Failed to open");
        int16_t samples[4];
        out << vogAudioSys::CaptureSamples(4, samples);
    });
    EXPECT_EQ(log, "00000 (Default Device)\n"
                   "ASYS: ERROR! Failed to open capture device 'Mic'.@ffff0000;"
                   "ASYS: ERROR! Failed to open default capture device.@ffff0000;0");
}

} // namespace
