// Writes the starting inputs of every fuzz target with the engine's own
// writers: pages by the page writer, records by each class's Write, state
// records by the state-record writer, enciphered files by the stream
// classes, images by the image writers. Run at build time:
//
//     FuzzSeeds <folder>      makes <folder>/<target>/<name> for every target
//
// Nothing binary is kept in the repository; only minimised inputs that once
// failed are (under Tests/data/fuzz/).
#include "FuzzSeeds.h"

#include "FuzzSound.h"
#include "FuzzSupport.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voUoid.h"
#include "voResMgr/voPageInfo.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Turns engine objects and byte strings into files under the output folder. The text and stream
// forms of Save end in the raw-bytes form, which joins each path onto gOut, so main sets gOut
// before the first seed group runs. SavePage and SaveCreatables first let the engine write into a
// memory stream and then pass that stream to Save. After the process set-up, main builds the class
// list once, shares it with the groups that take it, and runs the groups one after another.
fs::path gOut;

void Save(const char* target, const std::string& name, const void* data, size_t size) {
    const fs::path dir = gOut / target;
    fs::create_directories(dir);
    // Truncating means a second seed with the same target and name replaces the first, so names
    // must differ within a target.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Passes the size along instead of relying on a terminator, so seeds that begin with a zero
// selector byte, as some sound seeds do, are kept whole.
void Save(const char* target, const std::string& name, const std::string& text) {
    Save(target, name, text.data(), text.size());
}

void Save(const char* target, const std::string& name, crRAMStream& stream) {
    Save(target, name, stream.GetData(), stream.GetEOF());
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void SavePage(voResManager* mgr, const voLocation& loc, const char* page,
              const std::vector<voKey>& keys, const std::string& name, bool alsoForPageTools,
              const char* age) {
    voPageInfo info;
    info.SetLocation(loc);
    info.SetAge(age);
    info.SetPage(page);
    voPageWriter writer(mgr, info);
    for (const voKey& key : keys)
        writer.AddObject(key);
    crRAMStream out;
    if (writer.Write(&out)) {
        Save("page", name, out);
        if (alsoForPageTools)
            Save("page_tools", name, out);
    }
}

void SaveCreatables(voResManager* mgr,
                    std::initializer_list<std::pair<const char*, voCreatable*>> records) {
    for (const auto& [name, obj] : records) {
        // A fresh stream for each object keeps one record's bytes out of the next seed.
        crRAMStream record;
        mgr->WriteCreatable(&record, obj);
        Save("creatable", name, record);
    }
}

// The concrete classes the factory knows, by index.
std::vector<uint16_t> ConcreteClasses() {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < voFactory::GetNumClasses(); ++i) {
        // A null result leaves the index out: if only index 1 of 0 to 2 gives null, the list is
        // {0, 2}. The object is made just for this test, and UnRef lets it go.
        if (voCreatable* cre = voFactory::Create(i)) {
            out.push_back(i);
            cre->UnRef();
        }
    }
    return out;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: FuzzSeeds <output folder>\n");
        return 2;
    }
    gOut = argv[1];
    // SoundSeeds puts its scratch file straight into this folder, not into a target's folder.
    fs::create_directories(gOut);
    fuzz::InitProcess();

    const std::vector<uint16_t> classes = ConcreteClasses();
    CreatableSeeds(classes);
    PageSeeds(classes);
    FontFileSeeds();
    StateSeeds();
    TextSeeds();
    NetChannelSeeds();
    AuthReplySeeds();
    ServerIniSeeds();
    VaultNodeSeeds();
    SoundSeeds();
    StreamSeeds();
    ScriptPackSeeds();
    ScriptModifierSeeds();
    ScriptFileSeeds();
    LocSeeds();
    ImageSeeds();
    SpanSeeds();
    DrawableSeeds();
    MorphSeeds();
    ClusterSeeds();
    DecalSeeds();
    NetMessageSeeds(classes);
    CasterSeeds();
    RenderTargetSeeds();
    OccluderSeeds();
    ClipSeeds();
    LightSeeds();
    MaterialSeeds();
    ParticleSeeds();
    CameraSeeds();
    AnimModifierSeeds();
    OpacityModSeeds();
    ResponderSeeds();
    PathSeeds();
    PhysMeshSeeds();
    AudibleSeeds();
    WaveSetSeeds();
    LogicSeeds();
    PlacementSeeds();
    VoiceSeeds();
    WebmSeeds();
    ArmatureSeeds();
    EffectsSeeds();
    ClothingSeeds();
    DetectorSeeds();
    RegionSeeds();
    CreatureSeeds();
    AvatarPointSeeds();
    SwimSeeds();
    MultistageSeeds();
    OutfitSeeds();
    // Must follow OutfitSeeds: both use the one voSDLMgr, and this group calls DeInit on it before
    // loading the avatar descriptions in place of the clothing ones.
    AvatarStateSeeds();
    GUISeeds();
    GUIValueSeeds();
    FileSrvSeeds();
    AuthFileAgeScoreSeeds();
    PageToolSeeds();
    GUIListSeeds();
    GUIListElementSeeds();
    GUITextSeeds();
    GameMgrSeeds();
    BookSeeds();
    ServerStatusSeeds();
    GUIMenuSeeds();
    IncomingSeeds();
    GUICodedTextSeeds();
    // The number counts the classes found, not the seed files written.
    std::printf("seeds for %zu classes written to %s\n", classes.size(), argv[1]);
    return 0;
}
