/*
 * Supplies the client tests with fake display devices, a log of executed console files, helpers
 * for files in the init folder and the fixture that makes and ends clients. Devices and log are
 * function-local statics shared by the whole process: tests fill the first for the device selector
 * to read, and console files fill the second through a command. The fixture clears both in SetUp,
 * saves the global settings a client can change, and restores them once the client is gone.
 */
#include "ClientTestSupport.h"

#include "CoreLib/crStream.h"
#include "CoreLib/voFileSystem.h"
#include "vfCamera/voDynamicCamMap.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vnDispatch/voDispatch.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voFile/voEncryptedStream.h"
#include "voGImage/voBitmap.h"
#include "voPipeline/voShadowCaster.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// A console file containing the command ClientTest.Ran with a name adds that name to RanFiles, so
// the list shows which files ran and in what order.
VF_CONSOLE_FILE(ClientTest, kConsoleOrderDefault)
VF_CONSOLE_GROUP(ClientTest)
VF_CONSOLE_CMD(ClientTest, Ran, "string name", "Notes that a console file ran") {
    clienttest::RanFiles().push_back(params[0].AsString().c_str());
}

namespace clienttest {

namespace fs = std::filesystem;

// The enumerator is registered on the first call only; a second registration would list every
// device twice. It reads the static vector at enumeration time, so a change made through the
// returned reference counts from the next enumeration on.
std::vector<crG3DDeviceRecord>& FakeDevices() {
    static std::vector<crG3DDeviceRecord> devices;
    static const bool registered = [] {
        crG3DDeviceSelector::AddDeviceEnumerator(
            [](std::vector<crG3DDeviceRecord>& out, crDisplayHndl) {
                for (const crG3DDeviceRecord& rec : devices)
                    out.push_back(rec);
            });
        return true;
    }();
    (void)registered;
    return devices;
}

crG3DDeviceRecord FakeDevice(bool pixelShaders) {
    crG3DDeviceRecord rec;
    rec.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeMetal3);
    rec.SetDriverName("fake");
    if (pixelShaders)
        rec.SetCap(crG3DDeviceSelector::kCapsPixelShader);
    // The first entry spells out std::pair so that the bare braces after it take the same type.
    for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}}) {
        crG3DDeviceMode mode;
        mode.SetWidth(w);
        mode.SetHeight(h);
        mode.SetColorDepth(32);
        rec.GetModes().push_back(mode);
    }
    // Index 1 is the second mode above, 800 by 600.
    rec.SetDefaultModeIndex(1);
    return rec;
}

std::vector<std::string>& RanFiles() {
    static std::vector<std::string> ran;
    return ran;
}

std::string InitDir() {
    return voFileSystem::GetInitPath().AsString().c_str();
}

std::string InitFile(const std::string& name) {
    return (fs::path(InitDir()) / name).string();
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the \r\n line ends for comparisons.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The assertion leaves only this helper when writing fails; the calling test carries on with the
// failure recorded.
void WriteEnciphered(const std::string& path, const std::string& text) {
    crRAMStream plain;
    plain.Write(static_cast<uint32_t>(text.size()), text.data());
    plain.Rewind();
    ASSERT_TRUE(voEncryptedStream().IWriteEncypted(&plain, path.c_str()));
}

std::string ReadEither(const std::string& path) {
    std::unique_ptr<crStream> in = voEncryptedStream::OpenEncryptedFile(path.c_str());
    if (!in)
        return {};
    std::string out;
    char buf[256];
    // A read of 0 bytes ends the loop, and a short read appends just what arrived: 600 bytes come
    // as 256, 256 and 88.
    while (uint32_t got = in->Read(sizeof(buf), buf))
        out.append(buf, got);
    return out;
}

std::string DefaultAudioIni() {
    return "Audio.Initialize true\r\n"
           "Audio.UseEAX false\r\n"
           "Audio.SetPriorityCutoff 6\r\n"
           "Audio.MuteAll 0\r\n"
           "Audio.SetChannelVolume SoundFX 1\r\n"
           "Audio.SetChannelVolume BgndMusic 1\r\n"
           "Audio.SetChannelVolume Ambience 1\r\n"
           "Audio.SetChannelVolume NPCVoice 1\r\n"
           "Audio.EnableVoiceRecording 1\r\n"
           "Audio.EnableSubtitles 1\r\n";
}

// Only Windowed and VSync are written as true or false; the other values appear as the stream
// prints them. A windowed 800 by 600 set starts with "Graphics.Width 800" and has
// "Graphics.Windowed true".
std::string GraphicsIni(const voPipeline::PipelineParams& p) {
    auto b = [](bool v) { return v ? "true" : "false"; };
    std::ostringstream out;
    out << "Graphics.Width " << p.Width << "\r\n"
        << "Graphics.Height " << p.Height << "\r\n"
        << "Graphics.ColorDepth " << p.ColorDepth << "\r\n"
        << "Graphics.Windowed " << b(p.Windowed) << "\r\n"
        << "Graphics.AntiAliasAmount " << p.AntiAliasingAmount << "\r\n"
        << "Graphics.AnisotropicLevel " << p.AnisotropicLevel << "\r\n"
        << "Graphics.TextureQuality " << p.TextureQuality << "\r\n"
        << "Quality.Level " << p.VideoQuality << "\r\n"
        << "Graphics.Shadow.Enable " << p.Shadows << "\r\n"
        << "Graphics.EnablePlanarReflections " << p.PlanarReflections << "\r\n"
        << "Graphics.EnableVSync " << b(p.VSync) << "\r\n";
    return out.str();
}

void ClientTest::SetUp() {
    BasicResMgrFixture::SetUp();
    // Each client starts on the game clock of a new process: its first frame
    // is the clock's first, whatever frames a test before it ran.
    crTimer::GetTheTimer().IRestartGameClock();
    FakeDevices().clear();
    RanFiles().clear();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(InitDir(), ec))
        fs::remove_all(entry.path(), ec);
    // These are globals, so a test may change them freely as long as TearDown gets the old values
    // from here.
    fSavedInitial = voPipeline::fInitialPipeParams;
    fSavedDefault = voPipeline::fDefaultPipeParams;
    fSavedChop = voBitmap::GetGlobalLevelChopCount();
    fSavedCap = voQuality::GetCapability();
}

// Does nothing harmful without a client, and resets fEnded, so a test can drop one client and make
// another.
void ClientTest::DropClient() {
    if (fClient && !fEnded)
        EndClient();
    fHold = nullptr;
    fClient = nullptr;
    fEnded = false;
}

// The client goes first, so that nothing its Shutdown does can overwrite the settings restored
// after it.
void ClientTest::TearDown() {
    DropClient();
    voPipeline::fInitialPipeParams = fSavedInitial;
    voPipeline::fDefaultPipeParams = fSavedDefault;
    voBitmap::SetGlobalLevelChopCount(fSavedChop);
    voQuality::SetCapability(fSavedCap);
    // Quality, shadow casting and reflections go to fixed values, because SetUp does not record
    // what they were.
    voQuality::SetQuality(0);
    voShadowCaster::DisableShadowCast();
    voDynamicCamMap::SetReflectionsEnabled(true);
    // The start-up's "tracking on" entry outlives the client.
    while (!voSynchedObject::GetSynchDisabled())
        voSynchedObject::PopSynchDisabled();
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);
    FakeDevices().clear();
    // The base fixture came up first and goes down last, after everything that may still use its
    // resource manager.
    BasicResMgrFixture::TearDown();
}

// Runs make on a thread of its own and waits for it. The join also keeps the captured reference
// valid, and whatever make stored is visible to the caller on return.
void ClientTest::IMake(const std::function<void()>& make) {
    std::thread loader([&make] {
        voDispatch::SetThisThreadDelivers(true); // as the client's loader thread does
        make();
    });
    loader.join();
}

voClient* ClientTest::MakeClient() {
    return MakeClientOf<voClient>();
}

bool ClientTest::EndClient() {
    fEnded = true;
    // Read before Shutdown, since the key's hold on the client may be gone afterwards and the
    // decision below would come out wrong.
    const bool keyed = fClient->GetKey() && fClient->GetKey()->ObjectIsLoaded() == fClient;
    const bool result = fClient->Shutdown();
    if (!keyed)
        fClient->UnRef(); // the maker's reference, never given to kClient_KEY
    return result;
}

} // namespace clienttest
