#include "RunDataSet.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "support/AvatarStateDescs.h"
#include "support/ClothingStateDescs.h"
#include "support/PhysicalRecord.h"
#include "support/ScriptPacks/ScriptPackTree.h"
#include "support/TempDir.h"
#include "support/ToolProcess.h"
#include "support/servers/KeyExchange.h"
#include "support/servers/state/ServerStateMerge.h"
#include "vfPython/voPythonFileMod.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voRefMsg.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAudible/vo2WayWinAudible.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voSpawnModifier.h"
#include "voFile/voSecureStream.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voScene/voSceneNode.h"
#include "voVault/voVaultNodeTypes.h"
// The classes the pages hold, kept by the linker for every program that
// writes the data set.
#include "vfPython/vfPythonCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "voAudible/voAudibleCreatable.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voModifier/voModifierCreatable.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voScene/voSceneCreatable.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace runset {

using test::Base64;

namespace fs = std::filesystem;

namespace {

struct AgeOfSet {
    const char* name;
    int prefix;
    const char* page;
};
// The ages of the run: the offline start-up age, the avatars' and the
// online age the start-up script links to.
constexpr AgeOfSet kStartUp{"StartUp", 90, "Room"};
constexpr AgeOfSet kAvatars{"GlobalAvatars", 91, "Male"};
constexpr AgeOfSet kPlaza{kOnlineAge, 92, "Square"};

// Written into the folder with the data set: a data set of another version,
// or made from other scripts, is written again from scratch.
constexpr const char* kVersionFile = "dataset.version";
constexpr const char* kVersion = "5";

// A player's info node is numbered its player id plus this.
constexpr uint32_t kPlayerInfoIdOffset = 100000;

// The online age's script state: the player whose client holds the age's
// state, and who greeted last.
constexpr const char* kPlazaStateDescText = R"(STATEDESC xPlaza
{
    VERSION 1
    VAR string32 host[1]
    VAR string32 greeter[1]
}
)";

voLocation PageLocation(const AgeOfSet& age) {
    return voLocation((static_cast<uint32_t>(age.prefix) << 16) + voLocation::kNormalLocStartIdx);
}

bool WriteText(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

std::string AgeText(const AgeOfSet& age) {
    return ST::format("StartDateTime=0\nDayLength=24\nMaxCapacity=10\nLingerTime=180\n"
                      "SequencePrefix={}\nReleaseVersion=0\nPage={},0\n",
                      age.prefix, age.page)
        .to_std_string();
}

// Links as a page's reference messages link them when the page is read.
void Attach(voResManager* mgr, voSceneObject* so, crKeyedObject* what, int8_t type) {
    mgr->AddViaNotify(what->GetKey(), new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate, -1, type),
                      voRefFlags::kActiveRef);
}

// One page of age: a scene node naming every scene object, built by fill,
// written with the page writer and unloaded again.
template <class Fill>
bool WritePage(voResManager* mgr, const fs::path& dat, const AgeOfSet& age, Fill fill) {
    const voLocation loc = PageLocation(age);
    if (!mgr->FindPage(loc) && !mgr->CreatePage(loc, age.name, age.page))
        return false;
    auto* node = new voSceneNode;
    std::vector<voKey> keys{mgr->NewKey(ST::format("{}Node", age.page), node, loc)};
    auto object = [&](const ST::string& name) {
        auto* so = new voSceneObject;
        keys.push_back(mgr->NewKey(name, so, loc));
        auto* ci = new voCoordinateInterface;
        keys.push_back(mgr->NewKey(name + "Coord", ci, loc));
        Attach(mgr, so, ci, voObjRefMsg::kInterface);
        so->SetSceneNode(keys.front());
        auto* ref = new voNodeRefMsg(keys.front(), voRefMsg::kOnCreate, -1, voNodeRefMsg::kObject);
        ref->SetRef(so);
        node->MsgReceive(ref);
        ref->UnRef();
        return so;
    };
    auto add = [&](const ST::string& name, crKeyedObject* obj) {
        keys.push_back(mgr->NewKey(name, obj, loc));
        return obj;
    };
    fill(object, add);

    voPageInfo info;
    info.SetLocation(loc);
    info.SetAge(age.name);
    info.SetPage(age.page);
    voPageWriter writer(mgr, info);
    bool ok = true;
    for (const voKey& key : keys)
        ok = writer.AddObject(key) && ok;
    const fs::path path =
        dat / ST::format("{}_District_{}.vrp", age.name, age.page).to_std_string();
    ok = writer.WriteFile(path.string().c_str()) && ok;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if ((*it)->ObjectIsLoaded())
            mgr->Unload(*it);
    return ok && WriteText(dat / (std::string(age.name) + ".age"), AgeText(age));
}

std::string LE32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "resource.dat": a header (signature, version 1, entry count) and per
// entry its name's length and UTF-8 bytes, the data's length and the data.
// The pictures the client asks for by name: the cursors, the voice icons and
// the progress texts, each a small PNG of one colour.
std::string ResourceFile() {
    static const char* const kPictures[] = {"cursor_4way_closed.png",
                                            "cursor_4way_open.png",
                                            "cursor_book.png",
                                            "cursor_book_clicked.png",
                                            "cursor_book_poised.png",
                                            "cursor_clicked.png",
                                            "cursor_disabled.png",
                                            "cursor_down.png",
                                            "cursor_grab.png",
                                            "cursor_left.png",
                                            "cursor_leftright_closed.png",
                                            "cursor_leftright_open.png",
                                            "cursor_open.png",
                                            "cursor_poised.png",
                                            "cursor_right.png",
                                            "cursor_up.png",
                                            "cursor_updown_closed.png",
                                            "cursor_updown_open.png",
                                            "cursor_upward.png",
                                            "ui_microphone.png",
                                            "ui_speaker.png",
                                            "xLoading_Linking_Text.png",
                                            "xLoading_Updating_Text.png"};
    std::string out = LE32(0x12345678) + LE32(1) + LE32(std::size(kPictures));
    for (const char* name : kPictures) {
        const bool text = std::strncmp(name, "xLoading", 8) == 0;
        voMipmap image(text ? 256 : 32, text ? 32 : 32, voMipmap::kARGB32Config, 1);
        uint32_t* pixels = reinterpret_cast<uint32_t*>(image.GetImage());
        for (uint32_t i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
            pixels[i] = 0xFFFFFFFFu; // opaque white
        crRAMStream png;
        if (!voPNG::Instance().WriteToStream(&png, &image, {}))
            return {};
        std::string bytes(png.GetEOF(), '\0');
        png.Rewind();
        png.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
        out += LE32(static_cast<uint32_t>(std::strlen(name))) + name;
        out += LE32(static_cast<uint32_t>(bytes.size())) + bytes;
    }
    return out;
}

// Enciphers the bytes into path with the data set's key.
bool WriteSecured(const std::array<uint32_t, 4>& key, const std::string& bytes,
                  const fs::path& path) {
    voSecureStream secure(false, key.data());
    crRAMStream source;
    source.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    source.Rewind();
    return secure.IWriteEncrypted(&source, voFileName(path.string().c_str()));
}

// The script pack of the run: the scripts kept beside this file and the
// codecs the packer's interpreter needs to start, packed by the engine's
// packer into "python.pak".
std::string PackScripts() {
    const test::TempDir tree;
    const fs::path root = tree.Path();
    std::error_code ec;
    fs::create_directories(root / "system" / "encodings", ec);
    fs::copy(RUN_SCRIPTS_DIR, root,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    for (const char* codec : {"__init__.py", "aliases.py", "utf_8.py", "latin_1.py"}) {
        if (!ec)
            fs::copy_file(fs::path(test::kDebianPythonLib) / "encodings" / codec,
                          root / "system" / "encodings" / codec,
                          fs::copy_options::overwrite_existing, ec);
    }
    if (ec || RunTool(VOPYTHONPACK_PATH, {"-q", "."}, root.string()).status != 0)
        return {};
    return ReadAll(root / "python.pak");
}

// The state descriptions of the game code (file name, text): the avatar and
// clothing state glues' and the online age's script's.
std::vector<std::pair<std::string, std::string>> StateDescriptionFiles() {
    return {{"avatar.sdl", test::kAvatarStateDescText},
            {"clothing.sdl", test::kClothingStateDescText},
            {"xPlaza.sdl", kPlazaStateDescText}};
}

// The game code the auth server hands out: the state descriptions the
// avatar and clothing state glues and the online age's script name, and the
// script pack, each secured under a key of the data set's own, kept beside
// them for the auth server to hand out.
bool WriteGameCode(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder / "SDL", ec);
    fs::create_directories(folder / "python", ec);
    std::array<uint32_t, 4> key{};
    if (ec || RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), sizeof(key)) != 1)
        return false;
    for (const auto& [file, text] : StateDescriptionFiles()) {
        if (!WriteSecured(key, text, folder / "SDL" / file))
            return false;
    }
    const std::string pack = PackScripts();
    if (pack.empty() || !WriteSecured(key, pack, folder / "python" / "python.pak"))
        return false;
    // Written last: its presence says the game code is complete.
    std::string bytes(reinterpret_cast<const char*>(key.data()), sizeof(key));
    {
        std::ofstream out(folder / voSecureStream::kKeyFilename, std::ios::binary);
        out << bytes;
        if (!out.flush())
            return false;
    }
    fs::permissions(folder / voSecureStream::kKeyFilename,
                    fs::perms::owner_read | fs::perms::owner_write, ec);
    return true;
}

// A script modifier running the script on the scene object. The script is
// named once the modifier is attached, so that it runs only where the page
// is read back.
void AttachScript(voResManager* mgr, voSceneObject* so, voPythonFileMod* mod, const char* script) {
    Attach(mgr, so, mod, voObjRefMsg::kModifier);
    mod->SetSourceFile(script);
}

} // namespace

// The data set's version and the fingerprint of the scripts it packs.
std::string VersionText() {
    std::string scripts;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(RUN_SCRIPTS_DIR, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        scripts += file.string() + '\n' + ReadAll(file);
    return std::string(kVersion) + ' ' + test::Md5Hex(scripts);
}

bool WriteRunDataSet(const fs::path& folder) {
    // A data set of another version goes whole.
    std::error_code ec;
    const std::string version = VersionText();
    if (ReadAll(folder / kVersionFile) != version) {
        for (const char* part :
             {"dat", "SDL", "python", "resource.dat", voSecureStream::kKeyFilename})
            fs::remove_all(folder / part, ec);
    }
    const fs::path dat = folder / "dat";
    fs::create_directories(dat, ec);
    bool ok = !ec;
    if (!fs::exists(folder / "resource.dat")) {
        const std::string resources = ResourceFile();
        ok = !resources.empty() && WriteText(folder / "resource.dat", resources) && ok;
    }

    if (!fs::exists(folder / voSecureStream::kKeyFilename))
        ok = WriteGameCode(folder) && ok;

    const bool haveStartUp = fs::exists(dat / "StartUp.age");
    const bool haveAvatars = fs::exists(dat / "GlobalAvatars.age");
    const bool havePlaza = fs::exists(dat / (std::string(kOnlineAge) + ".age"));
    if (haveStartUp && haveAvatars && havePlaza)
        return ok && WriteText(folder / kVersionFile, version);

    // A manager of its own over the folder: the pages are written by the
    // engine's writer from objects it keys.
    auto* mgr = new voResManager(voFileName(dat.string().c_str()));
    crgResMgr::Init(mgr);
    mgr->UnRef();
    // The start-up and the online age: a room with its link-in point and
    // the scene object that runs the age's script.
    const auto room = [&](const char* script) {
        return [mgr, script](auto object, auto add) {
            // The floor the avatars stand on: a static box whose top is at
            // the link-in point's height.
            voSceneObject* floor = object("Floor");
            phystest::PhysicalRecord ground;
            ground.dims = crPoint3(100.f, 100.f, 1.f);
            ground.pos = crPoint3(0.f, 0.f, -1.f);
            ground.object = floor->GetKey();
            crKeyedObject* physical = add("FloorPhysical", phystest::ReadPhysical(ground, mgr));
            auto* sim = static_cast<voSimulationInterface*>(
                add("FloorSimulation", new voSimulationInterface));
            Attach(mgr, floor, sim, voObjRefMsg::kInterface);
            mgr->AddViaNotify(
                physical->GetKey(),
                new voIntRefMsg(sim->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kPhysical),
                voRefFlags::kActiveRef);
            voSceneObject* spawn = object("LinkInPointDefault");
            auto* mod =
                static_cast<voSpawnModifier*>(add("LinkInPointDefault", new voSpawnModifier));
            Attach(mgr, spawn, mod, voObjRefMsg::kModifier);
            voSceneObject* holder = object(ST::format("{}Script", script));
            auto* pyMod = static_cast<voPythonFileMod*>(add(script, new voPythonFileMod));
            AttachScript(mgr, holder, pyMod, script);
        };
    };
    if (!haveStartUp)
        ok = WritePage(mgr, dat, kStartUp, room("xStartUp")) && ok;
    if (!havePlaza)
        ok = WritePage(mgr, dat, kPlaza, room("xPlaza")) && ok;
    if (!haveAvatars) {
        ok = WritePage(mgr, dat, kAvatars,
                       [&](auto object, auto add) {
                           voSceneObject* male = object("Male");
                           auto* arm =
                               static_cast<voArmatureMod*>(add("MaleArmature", new voArmatureMod));
                           arm->SetRootName("Male");
                           arm->SetPhysDimensions(6.f, 1.5f);
                           arm->SetBodyAgeName("GlobalAvatars");
                           arm->PushBrain(new voAvBrainHuman);
                           Attach(mgr, male, arm, voObjRefMsg::kModifier);
                           // The voice: recorded on the local player's own
                           // avatar, played on the others'.
                           auto* audio = static_cast<voAudioInterface*>(
                               add("MaleAudio", new voAudioInterface));
                           Attach(mgr, male, audio, voObjRefMsg::kInterface);
                           auto* voice = add("MaleVoice", new vo2WayWinAudible);
                           mgr->AddViaNotify(voice->GetKey(),
                                             new voIntRefMsg(audio->GetKey(), voRefMsg::kOnCreate,
                                                             0, voIntRefMsg::kAudible),
                                             voRefFlags::kActiveRef);
                       }) &&
             ok;
    }
    crgResMgr::Shutdown();
    return ok && WriteText(folder / kVersionFile, version);
}

RunServerSet::RunServerSet(const fs::path& folder, bool keyExchange) {
    if (keyExchange) {
        fAuthKex = test::KeyExchange::Generate(kNetAuthDefaultDhGValue);
        fGameKex = test::KeyExchange::Generate(kNetGameDefaultDhGValue);
        fGateKex = test::KeyExchange::Generate(kNetGateKeeperDefaultDhGValue);
    }
    fAuth.SetKeyExchange(fAuthKex);
    fGame.SetKeyExchange(fGameKex);
    fGate.SetKeyExchange(fGateKex);
    IAddPlayer(kAccount, kPassword, kPlayerId, kPlayer);
    IAddPlayer(kSecondAccount, kSecondPassword, kSecondPlayerId, kSecondPlayer);
    IAddPlayer(kThirdAccount, kThirdPassword, kThirdPlayerId, kThirdPlayer);
    // The online age has no vault of its own; its game server hands out
    // the group of its one page.
    fAuth.AddAge(kOnlineAge, kOnlineAgeMcpId, 0);
    fGame.SetAgeGroup(voNetGroupId(PageLocation(kPlaza), 0));
    // The game server keeps the age's records and the avatars' whole, as
    // one that holds the game code's state descriptions does.
    if (test::LoadServerStateDescriptions(StateDescriptionFiles()))
        fGame.SetStateMerger(test::MergeStateStreams);
    fGate.SetAuthServer(fAuth.Address());
    fGate.SetFileServer(fFile.Address());
    test::StatusPeer::Response status;
    status.chunks = {StatusText()};
    fStatus.SetResponse("/status", status);
    IServeFolder(folder);
}

void RunServerSet::IAddPlayer(const char* account, const char* password, uint32_t id,
                              const char* name) {
    fAuth.AddAccount(account, password, {{id, name, "male", 1}});
    fGame.SetPlayerName(id, name);
    crRef<NetVaultNode> player(new NetVaultNode, crStealRef);
    player->SetNodeId(id);
    player->SetNodeType(voVault::kNodeType_VNodeMgrPlayer);
    player->SetIString64(1, name);
    fVault.AddNode(*player);
    // Numbered clear of the players' own ids.
    crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
    info->SetNodeId(id + kPlayerInfoIdOffset);
    info->SetNodeType(voVault::kNodeType_PlayerInfo);
    info->SetUInt32(1, id);
    info->SetIString64(1, name);
    fVault.AddRef(id, fVault.AddNode(*info), id);
}

void RunServerSet::IServeFolder(const fs::path& folder) {
    static const char* const kGlobalAges[] = {"CustomAvatars",  "GlobalAnimations", "GlobalAvatars",
                                              "GlobalClothing", "GlobalMarkers",    "GUI",
                                              "StartUp"};
    for (const char* age : kGlobalAges)
        fFile.AddGroup(age);
    // The client's whole image, which the file updater tool asks for: every
    // data file of every age.
    fFile.AddGroup("External");
    const fs::path dat = folder / "dat";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dat, ec)) {
        if (entry.path().extension() != ".age")
            continue;
        const std::string age = entry.path().stem().string();
        fFile.AddGroup(age);
        std::vector<fs::path> files{entry.path()};
        for (const auto& page : fs::directory_iterator(dat, ec))
            if (page.path().extension() == ".vrp" &&
                page.path().filename().string().rfind(age + "_District_", 0) == 0)
                files.push_back(page.path());
        for (const fs::path& file : files) {
            test::FileEntry served;
            served.clientName = "dat\\" + file.filename().string();
            served.downloadName = served.clientName + ".gz";
            served.content = ReadAll(file);
            fFile.AddFile("External", served);
            fFile.AddFile(age, std::move(served));
        }
    }
    // The game code through the auth server's file lists: no
    // "SecurePreloader" manifest, so the client asks for the lists.
    const struct {
        const char* list;   // the directory the client asks for
        const char* folder; // where the files are, and the names' folder
    } lists[] = {{"SDL", "SDL"}, {"Python", "python"}};
    for (const auto& list : lists) {
        std::error_code listEc;
        for (const auto& entry : fs::directory_iterator(folder / list.folder, listEc))
            fAuth.AddFile(list.list,
                          std::string(list.folder) + "/" + entry.path().filename().string(),
                          ReadAll(entry.path()));
    }
    const std::string key = ReadAll(folder / voSecureStream::kKeyFilename);
    if (key.size() == 16) {
        std::array<uint32_t, 4> words{};
        std::memcpy(words.data(), key.data(), key.size());
        fAuth.SetEncryptionKey(words);
    }
}

std::string ConsoleLoginFile(const char* account, const char* password) {
    return ST::format("Net.Auth.SetAccountName \"{}\"\nNet.Auth.SetAccountPassword \"{}\"\n",
                      account, password)
        .to_std_string();
}

std::string SecondPlayerConsoleFile() {
    return ConsoleLoginFile(kSecondAccount, kSecondPassword);
}

namespace {

// A player's name, or its id for a player the data set does not have.
std::string PlayerName(uint32_t id) {
    return id == kPlayerId         ? kPlayer
           : id == kSecondPlayerId ? kSecondPlayer
           : id == kThirdPlayerId  ? kThirdPlayer
                                   : std::to_string(id);
}

} // namespace

std::string RunServerSet::MemberNames() const {
    std::string names;
    for (uint32_t id : fGame.Members()) {
        if (!names.empty())
            names += ", ";
        names += PlayerName(id);
    }
    return names;
}

std::string RunServerSet::OwnerName() const {
    const uint32_t id = fGame.Owner();
    return id == 0 ? std::string() : PlayerName(id);
}

std::string RunServerSet::StatusText() const {
    return ST::format("Zel Live loopback servers: log in as {} with the password {}", kAccount,
                      kPassword)
        .to_std_string();
}

std::string RunServerSet::ServerIni() const {
    std::string text = "Server.DispName \"Zel Live loopback\"\n";
    text += "Server.Gate.Host \"" + fGate.Address() + "\"\n";
    text += "Server.Port " + std::to_string(fGame.Port()) + "\n";
    text += "Server.Status \"" + fStatus.Url("/status") + "\"\n";
    const struct {
        const char* word;
        const test::KeyExchange& kex;
    } protocols[] = {{"Auth", fAuthKex}, {"Game", fGameKex}, {"Gate", fGateKex}};
    for (const auto& p : protocols) {
        if (!p.kex.Active())
            continue;
        text += ST::format("Server.{}.G {}\n", p.word, p.kex.g).to_std_string();
        text += ST::format("Server.{}.N \"{}\"\n", p.word, Base64(p.kex.n)).to_std_string();
        text +=
            ST::format("Server.{}.X \"{}\"\n", p.word, Base64(p.kex.PublicValue())).to_std_string();
    }
    return text;
}

} // namespace runset
