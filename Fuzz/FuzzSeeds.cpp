// Writes the starting inputs of every fuzz target with the engine's own
// writers: pages by the page writer, records by each class's Write, state
// records by the state-record writer, enciphered files by the stream
// classes, images by the image writers. Run at build time:
//
//     FuzzSeeds <folder>      makes <folder>/<target>/<name> for every target
//
// Nothing binary is kept in the repository; only minimised inputs that once
// failed are (under Tests/data/fuzz/).
#include "FuzzSupport.h"

#include "CoreLib/crStream.h"
#include "FuzzSound.h"
#include "support/AvatarStateDescs.h"
#include "support/ClothingStateDescs.h"
#include "support/FontFiles.h"
#include "support/SoundFiles.h"
#include "support/StateDescFuzzText.h"
#include "vfAnimation/voLightModifier.h"
#include "vfAudio/voRandomSoundMod.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraBrain1_Avatar.h"
#include "vfCamera/voCameraBrain1_Fixed.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfConditional/voActivatorConditionalObject.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "vfConditional/voAnimationEventConditionalObject.h"
#include "vfConditional/voBooleanConditionalObject.h"
#include "vfConditional/voFacingConditionalObject.h"
#include "vfConditional/voInputConditionalObject.h"
#include "vfConditional/voObjectInBoxConditionalObject.h"
#include "vfConditional/voPickedConditionalObject.h"
#include "vfConditional/voVolumeSensorConditionalObject.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"
#include "vfSurface/voDistOpacityMod.h"
#include "vfSurface/voFadeOpacityMod.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnNetProtocol/voNetVaultNode.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetGateKeeperMsgs.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGApplicator.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAnimation/voPointChannel.h"
#include "voAnimation/voScalarChannel.h"
#include "voAudible/voWinAudible.h"
#include "voAudio/voEAXListenerMod.h"
#include "voAudio/voVoiceCodec.h"
#include "voAudio/voWin32GroupedSound.h"
#include "voAudio/voWin32StaticSound.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvBrainClimb.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvLadderMod.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voAvOneShotLinkTask.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarSDLModifier.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voAvatar/voNPCSpawnMod.h"
#include "voAvatar/voOneShotMod.h"
#include "voAvatar/voSeekPointMod.h"
#include "voAvatar/voSittingModifier.h"
#include "voAvatar/voSwimRegionInterface.h"
#include "voVault/voVaultFormats.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voAvatar/voTevCoordinateInfo.h"
#include "voCompression/voZlibCompress.h"
#include "voDrawable/voActivePrintShape.h"
#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voCutter.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voDynaBulletMgr.h"
#include "voDrawable/voDynaFootMgr.h"
#include "voDrawable/voDynaPuddleMgr.h"
#include "voDrawable/voDynaRippleMgr.h"
#include "voDrawable/voDynaTorpedoMgr.h"
#include "voDrawable/voDynaWakeMgr.h"
#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voMorphDelta.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voPrintShape.h"
#include "voDrawable/voSharedMesh.h"
#include "voDrawable/voSpan.h"
#include "voDrawable/voWaveSet7.h"
#include "voFile/voEncryptedStream.h"
#include "voFile/voSecureStream.h"
#include "voFile/voStreamSource.h"
#include "voGImage/voFont.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voGLight/voLightInfo.h"
#include "voInterp/crKeys.h"
#include "voInterp/voAnimPath.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voController.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCondRefMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voResponderEnableMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voModifier/voAnimEventModifier.h"
#include "voModifier/voAxisAnimModifier.h"
#include "voModifier/voCloneSpawnModifier.h"
#include "voModifier/voDecalEnableMod.h"
#include "voModifier/voExcludeRegionModifier.h"
#include "voModifier/voGameMarkerModifier.h"
#include "voModifier/voImageLibMod.h"
#include "voModifier/voInterfaceInfoModifier.h"
#include "voModifier/voLogicModifier.h"
#include "voModifier/voMaintainersMarkerModifier.h"
#include "voModifier/voResponderModifier.h"
#include "voNetGameLib/voNetCliAuthMsgs.h"
#include "voNetMessage/voNetMessageCreatable.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voParticleSystem/voConvexVolume.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voPhysX/voPXCooking.h"
#include "voPhysical/voCollisionDetector.h"
#include "voPhysical/voObjectInVolumeDetector.h"
#include "voPhysical/voPickingDetector.h"
#include "voPhysical/voSimpleRegionSensor.h"
#include "voPhysical/voSubworldRegionDetector.h"
#include "voPipeline/voDynamicEnvMap.h"
#include "voPipeline/voPostEffectMod.h"
#include "voPipeline/voRenderTarget.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowMaster.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voScene/voOccluder.h"
#include "voScene/voSceneNode.h"
#include "voScene/voVisRegion.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerAnimation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path gOut;

void Save(const char* target, const std::string& name, const void* data, size_t size) {
    const fs::path dir = gOut / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}
void Save(const char* target, const std::string& name, const std::string& text) {
    Save(target, name, text.data(), text.size());
}
void Save(const char* target, const std::string& name, crRAMStream& stream) {
    Save(target, name, stream.GetData(), stream.GetEOF());
}
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The concrete classes the factory knows, by index.
std::vector<uint16_t> ConcreteClasses() {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < voFactory::GetNumClasses(); ++i) {
        if (voCreatable* cre = voFactory::Create(i)) {
            out.push_back(i);
            cre->UnRef();
        }
    }
    return out;
}

// Every concrete class's record as the resource manager streams it.
void CreatableSeeds(const std::vector<uint16_t>& classes) {
    voResManager* mgr = fuzz::StartResManager();
    for (uint16_t index : classes) {
        voCreatable* cre = voFactory::Create(index);
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        cre->UnRef();
        Save("creatable", voFactory::GetNameOfClass(index), out);
    }
    fuzz::StopResManager();
}

// One page per keyed class, each with two objects of it, written by the page
// writer.
void PageSeeds(const std::vector<uint16_t>& classes) {
    uint32_t sequence = 0x100;
    for (uint16_t index : classes) {
        if (!voFactory::DerivesFrom(crKeyedObject::Index(), index))
            continue;
        voResManager* mgr = fuzz::StartResManager();
        const voLocation loc(sequence++);
        const char* name = voFactory::GetNameOfClass(index);
        if (mgr->CreatePage(loc, "FuzzAge", name)) {
            std::vector<voKey> keys;
            for (const char* objName : {"First", "Second"}) {
                auto* obj = static_cast<crKeyedObject*>(voFactory::Create(index));
                keys.push_back(mgr->NewKey(objName, obj, loc)); // the key takes the reference
            }
            voPageInfo info;
            info.SetLocation(loc);
            info.SetAge("FuzzAge");
            info.SetPage(name);
            voPageWriter writer(mgr, info);
            for (const voKey& key : keys)
                writer.AddObject(key);
            crRAMStream out;
            if (writer.Write(&out)) {
                Save("page", name, out);
                Save("page_tools", name, out);
            }
        }
        fuzz::StopResManager();
    }
}

// The FNT resources and BDF files of the font importers' tests.
void FontFileSeeds() {
    Save("fnt", "v2.fnt", test::StandardFNT(0x0200).Bytes());
    Save("fnt", "v3.fnt", test::StandardFNT(0x0300).Bytes());
    test::FNTResource gaps = test::StandardFNT(0x0300);
    gaps.widths[3] = -1;
    gaps.points = 300;
    Save("fnt", "gaps.fnt", gaps.Bytes());
    const std::string a = test::BDFChar("A", 65, 5, 3, {"F8", "88", "F8"});
    const std::string b = test::BDFChar("B", 321, 9, 2, {"FF80AB", "8"});
    Save("bdf", "plain.bdf", test::BDFFile("2.1", "", a + b));
    Save("bdf", "skip.bdf", test::BDFFile("2.1", "", a + test::BDFChar("x", -1, 8, 1, {"FF"}) + b));
    Save("bdf", "properties.bdf",
         "STARTFONT 2.1\nFONT Plain\nFONTBOUNDINGBOX 10 4 0 0\nSTARTPROPERTIES 2\n"
         "FACE_NAME \"Nice Face\"\nWEIGHT_NAME \"Bold\"\nENDPROPERTIES\nCHARS 1\n" +
             a + "ENDFONT\n");
}

void StateSeeds() {
    fuzz::LoadStateDescriptions();
    Save("sdl_desc", "fuzz.sdl", test::kStateDescFuzzText);
    Save("sdl_desc", "extra.sdl", fuzz::kStateDescExtraText);
    Save("sdl_desc", "small.sdl",
         "# a comment\nSTATEDESC Door\n{\n    VERSION 3\n    VAR bool open[1] DEFAULT=false "
         "DEFAULTOPTION=VAULT\n    VAR int count[] DISPLAYOPTION=hidden\n}\n");

    voSDLMgr* sdl = voSDLMgr::GetInstance();
    for (int variant = 0; variant < 3; ++variant) {
        voStateDataRecord record(sdl->FindDescriptor("Fuzz", voSDL::kLatestVersion));
        record.SetFromDefaults(false);
        if (variant > 0) {
            record.FindVar("i")->Set(-5, 1);
            record.FindVar("f")->Set(0.25f);
            record.FindVar("s")->Set("Hello, \xC3\xA9t\xC3\xA9");
            record.FindVar("list")->Alloc(3);
            record.FindVar("names")->Alloc(2);
            record.FindVar("names")->Set("two", 1);
        }
        if (variant > 1)
            record.FindSDVar("leaves")->Alloc(2);
        crRAMStream out;
        const voUoid uoid;
        record.WriteStreamHeader(&out, variant == 2 ? &uoid : nullptr);
        if (record.Write(&out, 0.f, 0))
            Save("sdl_record", "Fuzz_" + std::to_string(variant), out);

        // The same state as a state glue sends it: the header without the
        // object, the record with the network's options, in a state net
        // message (the broadcast form for the last variant).
        const bool bcast = variant == 2;
        crRAMStream state;
        record.WriteStreamHeader(&state);
        if (!record.Write(&state, 0.f,
                          voSDL::kDirtyOnly | voSDL::kTimeStampOnRead |
                              (bcast ? uint32_t{voSDL::kBroadcast} : 0u)))
            continue;
        crRef<voNetMsgSDLState> msg(bcast ? new voNetMsgSDLStateBCast : new voNetMsgSDLState,
                                    crStealRef);
        msg->StreamInfo()->CopyStream(&state);
        msg->ObjectInfo()->SetUoid(uoid);
        if (bcast)
            msg->SetPlayerID(1234);
        crRAMStream wire;
        wire.WriteByte(bcast ? 1 : 0);
        msg->PokeBuffer(&wire, 0);
        Save("sdl_netstate", "Fuzz_" + std::to_string(variant), wire);
    }
    {
        voStateDataRecord extra(sdl->FindDescriptor("FuzzExtra", voSDL::kLatestVersion));
        extra.SetFromDefaults(false);
        extra.FindVar("v")->Alloc(2);
        crRAMStream out;
        extra.WriteStreamHeader(&out);
        if (extra.Write(&out, 0.f, 0))
            Save("sdl_record", "FuzzExtra", out);
    }
    for (int version : {1, 2}) {
        voStateDataRecord leaf(sdl->FindDescriptor("FuzzLeaf", version));
        leaf.SetFromDefaults(false);
        crRAMStream out;
        leaf.WriteStreamHeader(&out);
        if (leaf.Write(&out, 0.f, 0))
            Save("sdl_record", "FuzzLeaf_" + std::to_string(version), out);
    }
}

// Channel server bytes: a read size byte, the Encrypt answer, then
// gatekeeper replies as the channel's encoder writes them.
void NetChannelSeeds() {
    const std::u16string address = u"127.0.0.1:14617";
    const std::string payload = "ping";
    std::vector<uint8_t> bytes{5, 1, 2};
    const uintptr_t ping[] = {kGateKeeper2Cli_PingReply, 7, 1000, payload.size(),
                              reinterpret_cast<uintptr_t>(payload.data())};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_PingReply, ping, 5, &bytes);
    const uintptr_t file[] = {kGateKeeper2Cli_FileSrvIpAddressReply, 8,
                              reinterpret_cast<uintptr_t>(address.c_str())};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply, file, 3, &bytes);
    const uintptr_t auth[] = {kGateKeeper2Cli_AuthSrvIpAddressReply, 9,
                              reinterpret_cast<uintptr_t>(u"")};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply, auth, 3, &bytes);
    Save("netchannel", "gatekeeper_replies", bytes.data(), bytes.size());
    const std::vector<uint8_t> error{0, 2, 6, 20, 0, 0, 0};
    Save("netchannel", "error_answer", error.data(), error.size());
}

// Auth server bytes after the handshake: a read size byte, then replies to
// the five waiting requests (ids 1 to 5) and the connection notices, as the
// channel's encoder writes them.
void AuthReplySeeds() {
    auto put = [](std::vector<uint8_t>* out, uint32_t id, std::vector<uintptr_t> values) {
        values.insert(values.begin(), id);
        NetMsgEncode(*AuthRecvMsg(id), values.data(), static_cast<uint32_t>(values.size()), out);
    };
    auto text = [](const char16_t* value) { return reinterpret_cast<uintptr_t>(value); };
    const uint8_t uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint32_t key[4] = {1, 2, 3, 4};
    const uint8_t caps[] = {1, 0, 0, 0, 0x7A, 0, 0, 0};
    std::vector<uint8_t> replies{7};
    put(&replies, kAuth2Cli_ClientRegisterReply, {0x5678});
    put(&replies, kAuth2Cli_ServerCaps, {sizeof(caps), reinterpret_cast<uintptr_t>(caps)});
    put(&replies, kAuth2Cli_AcctPlayerInfo, {1, 1001, text(u"First"), text(u"female"), 1});
    put(&replies, kAuth2Cli_AcctPlayerInfo, {1, 1002, text(u"Second"), text(u"male"), 0});
    put(&replies, kAuth2Cli_AcctLoginReply,
        {1, 0, reinterpret_cast<uintptr_t>(uuid), 8, 1, reinterpret_cast<uintptr_t>(key)});
    put(&replies, kAuth2Cli_AcctSetPlayerReply, {2, 0});
    put(&replies, kAuth2Cli_PlayerCreateReply, {3, 0, 1003, 1, text(u"Fuzz"), text(u"male")});
    put(&replies, kAuth2Cli_PlayerDeleteReply, {4, 0});
    put(&replies, kAuth2Cli_AcctChangePasswordReply, {5, 0});
    put(&replies, kAuth2Cli_PingReply, {1000, 0, 0, 0});
    put(&replies, kAuth2Cli_ServerAddr, {0x7F000001, reinterpret_cast<uintptr_t>(uuid)});
    put(&replies, kAuth2Cli_NotifyNewBuild, {0});
    put(&replies, kAuth2Cli_VaultNodeChanged, {9, reinterpret_cast<uintptr_t>(uuid)});
    Save("authreply", "replies", replies.data(), replies.size());
    std::vector<uint8_t> refused{64};
    put(&refused, kAuth2Cli_PlayerCreateReply, {3, 20, 0, 0, text(u""), text(u"")});
    put(&refused, kAuth2Cli_AcctLoginReply,
        {1, 8, reinterpret_cast<uintptr_t>(uuid), 0, 0, reinterpret_cast<uintptr_t>(key)});
    put(&refused, kAuth2Cli_KickedOff, {11});
    Save("authreply", "refusals", refused.data(), refused.size());
}

void ServerIniSeeds() {
    Save("serverini", "server.ini",
         "# the servers\nServer.Gate.Host \"127.0.0.1:14617\"\nServer.Auth.Host auth.example\n"
         "server.port=14618\nSERVER_DISPNAME 'Tarn'\nServer.Status = x\n"
         "Server.SinglePlayerMode 0x10\nServer.VoiceCodec opus\nServer.Gate.G 4\n"
         "Server.Gate.N \"" + std::string(86, 'A') + "==\"\n");
    Save("serverini", "unclosed.ini", "# c\n\nServer.Port 1\nServer.Port 2\nServer.Status \"x\n");
}

void TextSeeds() {
    Save("age", "Neighborhood.age",
         "StartDateTime=0000000000\nDayLength=24.0\nMaxCapacity=10\nLingerTime=180\n"
         "SequencePrefix=5\nReleaseVersion=0\nPage=Courtyard,0\nPage=Garden,1,1\n"
         "Page=Interior,2\n");
    Save("age", "minimal.age", "SequencePrefix=-3\nPage=Room,7,4\n");

    Save("console", "settings.ini",
         "# graphics\nGraphics.Width 800\nGraphics.Height 600\nAudio.Enable true\n"
         "Quoted \"a b\" 'c d'\n");
    Save("console", "empty.ini", "");

    const char zero = '\0';
    std::string client = "voClient";
    for (const char* word : {"-SkipIntroMovies", "-Width", "1024", "-Age=City", "source", "7"}) {
        client += zero;
        client += word;
    }
    Save("cmdline", "client", client);
    Save("relevance", "table.csv",
         "# who cares about whom\n,Hall,Garden,\"Pool\"\nHall,1,1,0\nGarden,0,1,1\n"
         "Pool,0,0,1\n");
    Save("relevance", "odd-cells.csv", ",Hall,Nowhere,Pool\r\nhall,1x,1,\"1\"\nPool,,x1,1\n");
    Save("cmdline", "tool",
         std::string("voTool") + zero + "/Gamma:2.2" + zero + "-Port" + zero + "14617" + zero +
             "in.dat");
}

// Sound files: WAV files, cache files written by the cache writer, Ogg
// Vorbis streams from libvorbisenc, and subtitle files. The first byte of a
// reader seed picks the channel and the reader kind.
void SoundSeeds() {
    const std::string stereo = test::CountingStereo16(64);
    test::WavFormat mono;
    mono.channels = 1;
    mono.bits = 8;
    mono.blockAlign = 1;
    mono.avgBytes = mono.rate;
    for (uint8_t channel = 0; channel < 3; ++channel) {
        const std::string c(1, char(channel));
        Save("wav", "stereo-" + std::to_string(channel), c + test::Wav(test::WavFormat{}, stereo));
        Save("wav", "buffered-" + std::to_string(channel),
             std::string(1, char(channel | 8)) + test::Wav(test::WavFormat{}, stereo));
        Save("ogg", "stereo-" + std::to_string(channel), c + test::EncodeOgg(3000));
    }
    Save("wav", "mono-odd-chunk",
         std::string(1, '\2') + test::Riff(test::FormatChunk(mono) + test::Chunk("LIST", "abc") +
                                           test::Chunk("data", "0123456789")));
    Save("ogg", "mono", std::string(1, '\1') + test::EncodeOgg(1500, 1, 11025));

    const fs::path cache = gOut / "cache-scratch.tmp";
    {
        auto writer = voAudioFileReader::CreateWriter(cache.string().c_str(),
                                                      voWAVHeader{1, 2, 22050, 88200, 4, 16});
        writer->Write(uint32_t(stereo.size()), stereo.data());
    }
    Save("wav", "cache", std::string(1, '\4') + ReadFile(cache));
    fs::remove(cache);

    Save("subtitles", "two-entries",
         "1\r\n00:00:01,500 --> 00:00:03,000\r\nNarrator: Hello\r\n\r\n# note\n"
         "2\n00:00:04,000 --> 00:00:05,000\nNo speaker here\n");
    // Sound records from the sound's writer: a plain one, and a positioned,
    // looping, fading one with effect settings.
    voResManager* mgr = fuzz::StartResManager();
    for (int variant = 0; variant < 2; ++variant) {
        crRef<fuzz::DevicelessSound> sound(new fuzz::DevicelessSound, crStealRef);
        if (variant == 1) {
            sound->SetProperty(voSound::kPropIs3DSound | voSound::kPropLooping, true);
            sound->SetMin(5);
            sound->SetMax(voSound::kUnboundedFalloff);
            sound->SetVolume(0.5f);
            sound->SetFadeInEffect(voSound::voFadeParams::kLogarithmic, 2.f);
            sound->SetFadeOutEffect(voSound::voFadeParams::kExponential, 1.f);
            sound->GetEAXSettings().Enable(true);
            sound->GetEAXSettings().SetOcclusionSoftValue(0.25f);
            sound->SetChannelSelect(voWin32Sound::kRightChannel);
        }
        crRAMStream out;
        sound->Write(&out, mgr);
        Save("sound", variant ? "positioned" : "plain", out);
    }
    // A grouped sound with three sub-sounds, as a creatable record.
    {
        crRef<voWin32GroupedSound> group(new voWin32GroupedSound, crStealRef);
        const uint32_t starts[] = {0, 1000, 3000};
        const float volumes[] = {1.f, 0.5f, 0.25f};
        group->SetPositionArray(3, starts, volumes);
        group->SetChannelSelect(voWin32Sound::kRightChannel);
        crRAMStream out;
        mgr->WriteCreatable(&out, group.Get());
        Save("creatable", "voWin32GroupedSound-positions", out);
    }
    fuzz::StopResManager();

    Save("subtitles", "bad-timing", "0x10\n1:2:3,4 --> 5\nDr.Who Two: text\n");
}

// Localization files as the localization editor writes them: one per age
// and language, one of them enciphered because the file it replaces was.
void LocSeeds() {
    const fs::path empty = fs::path(fuzz::ScratchDir()) / "loc-empty";
    const fs::path out = fs::path(fuzz::ScratchDir()) / "loc-seeds";
    fs::create_directories(empty);
    fs::create_directories(out);
    vfLocalizationDataMgr::Initialize(empty.c_str());
    auto& tree = vfLocalizationDataMgr::Instance()->GetLocalizedElements();
    auto set = [&](const char* path, const char* language, const char* text) {
        tree[path][language].IConvertFromPlainText(text);
    };
    set("Garden.Signs.Welcome", "English", "Hello %1s, you have %2s new messages");
    set("Garden.Signs.Welcome", "French", "Bonjour %1s, vous avez %2s messages");
    set("Garden.Signs.Note", "English", "<b>Note</b>: 5\\% of a < b & c ]]> \\\\%1s");
    set("Garden.Signs.Note", "German", "100\\% sicher");
    set("Garden.Books.Title", "English", "%s of %s, %0s and %256s");
    set("Cave.Doors.Exit", "English", "Delete %1s?");
    set("Cave.Doors.Exit", "Russian", "\xd0\x92\xd1\x8b\xd1\x85\xd0\xbe\xd0\xb4");
    {
        crRAMStream old;
        old.Write(3, "old");
        old.Rewind();
        voEncryptedStream().IWriteEncypted(&old, (out / "CaveEnglish.loc").c_str());
    }
    vfLocalizationDataMgr::Instance()->WriteDatabaseToDisk(out.c_str());
    vfLocalizationDataMgr::Shutdown();
    for (const auto& entry : fs::directory_iterator(out))
        Save("loc", entry.path().filename().string(), ReadFile(entry.path()));
}

void StreamSeeds() {
    const std::string text = "# a description file\nStartDateTime=0\nPage=Garden,1\n"
                             "text long enough to span several cipher blocks of eight bytes";
    crRAMStream plain;
    plain.Write(static_cast<uint32_t>(text.size()), text.data());
    const fs::path scratch = fuzz::ScratchDir();

    plain.Rewind();
    voEncryptedStream encrypted;
    if (encrypted.IWriteEncypted(&plain, (scratch / "enc.bin").c_str()))
        Save("encrypted", "enciphered", ReadFile(scratch / "enc.bin"));
    Save("encrypted", "plain", text);

    plain.Rewind();
    voSecureStream secure;
    if (secure.IWriteEncrypted(&plain, (scratch / "sec.bin").c_str()))
        Save("secure", "secured", ReadFile(scratch / "sec.bin"));

    for (size_t length : {size_t(0), size_t(40), text.size()}) {
        voZlibCompress zlib;
        uint32_t size = static_cast<uint32_t>(length);
        Bytes compressed(length + 64);
        uint32_t compressedSize = static_cast<uint32_t>(compressed.size());
        if (!zlib.Compress(compressed.data(), &compressedSize,
                           reinterpret_cast<const uint8_t*>(text.data()), size))
            continue;
        Bytes seed(4);
        std::memcpy(seed.data(), &size, 4);
        seed.insert(seed.end(), compressed.begin(), compressed.begin() + compressedSize);
        Save("zlib", "text_" + std::to_string(length), seed.data(), seed.size());
    }
}

// A small image with a gradient and some transparency.
voMipmap* MakeImage(uint32_t width, uint32_t height) {
    auto* image = new voMipmap(width, height, voMipmap::kARGB32Config, 1);
    auto* pixels = reinterpret_cast<uint32_t*>(image->GetImage());
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * width + x] = ((x * 255 / width) << 16) | ((y * 255 / height) << 8) |
                                    (x == y ? 0x80000000u : 0xFF000000u);
    }
    return image;
}

void ImageSeeds() {
    voMipmap* image = MakeImage(16, 8);
    crRAMStream jpeg;
    if (voJPEG::Instance().WriteToStream(&jpeg, image))
        Save("jpeg", "gradient", jpeg);
    crRAMStream png;
    if (voPNG::Instance().WriteToStream(&png, image, {{"Comment", "fuzz seed"}}))
        Save("png", "gradient", png);

    // "resource.dat": version 1 with a PNG, a JPEG (its size word is part of
    // the entry, as the JPEG reader takes it) and an entry of another kind.
    crRAMStream dat;
    auto entry = [&](const std::string& name, const uint8_t* data, uint32_t size) {
        dat.WriteLE32(static_cast<uint32_t>(name.size()));
        dat.Write(static_cast<uint32_t>(name.size()), name.data());
        dat.WriteLE32(size);
        dat.Write(size, data);
    };
    dat.WriteLE32(0);
    dat.WriteLE32(1);
    dat.WriteLE32(3);
    entry("cursor_up.png", png.GetData(), png.GetEOF());
    entry("xLoading_Linking.01.jpg", jpeg.GetData(), jpeg.GetEOF());
    entry("readme.txt", reinterpret_cast<const uint8_t*>("text"), 4);
    Save("resource_dat", "three_entries", dat);
    image->UnRef();

    // A ".v2f" font: 8-bit glyphs 4 pixels wide for 'a'..'e', read by the
    // font reader and written back by the font writer.
    crRAMStream raw;
    char face[256] = "Fuzz";
    raw.Write(256, face);
    raw.WriteByte(12);
    raw.WriteLE32(0);
    raw.WriteLE32(4);     // width
    raw.WriteLE32(5 * 4); // rows
    raw.WriteLE32(4);     // largest glyph
    raw.WriteByte(8);     // bits per pixel
    for (int i = 0; i < 5 * 4 * 4; ++i)
        raw.WriteByte(static_cast<uint8_t>(i * 13));
    raw.WriteLE16('a');
    raw.WriteLE32(5);
    for (uint32_t c = 0; c < 5; ++c) {
        raw.WriteLE32(c * 16);
        raw.WriteLE32(4);
        raw.WriteLE32(3);
        raw.WriteLEFloat(0.f);
        raw.WriteLEFloat(c * 0.5f);
    }
    raw.Rewind();
    voFont* font = new voFont;
    crRAMStream fontOut;
    fontOut.WriteByte(0x07); // the target's render settings
    if (font->ReadRaw(&raw) && font->WriteRaw(&fontOut))
        Save("font", "block", fontOut);
    font->UnRef();
}

// A geometry span built up by its maker, the buffer group it fills and an
// icicle over it, each behind the kind and format bytes of the target.
void SpanSeeds() {
    auto save = [](const char* name, uint8_t kind, uint8_t format, crRAMStream& record) {
        crRAMStream seed;
        seed.WriteByte(kind);
        seed.WriteByte(format);
        seed.Write(record.GetEOF(), record.GetData());
        Save("spans", name, seed);
    };
    for (uint8_t format : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x23)}) {
        voGeometrySpan span;
        span.BeginCreate(nullptr, crMatrix44(), format);
        const crPoint3 pos[4] = {{0, 0, 0}, {1, 2, 3}, {-1, 0, 5}, {2, 2, 2}};
        const crVector3 normals[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
        const uint32_t colors[4] = {0xFF102030, 0xFF102030, 0x80FF0000, 0xFFFFFFFF};
        crPoint3 uvws[8];
        for (int i = 0; i < 8; ++i)
            uvws[i] = crPoint3(i * 0.125f, 1.f - i * 0.125f, 0.f);
        span.AddVertexArray(4, pos, normals, colors, uvws, 2);
        for (uint16_t index : {0, 1, 2, 1, 2, 3})
            span.AddIndex(index);
        span.EndCreate();
        const std::string suffix = std::to_string(format);
        crRAMStream spanRecord;
        span.Write(&spanRecord);
        save(("geometry_" + suffix).c_str(), 1, format, spanRecord);

        voGBufferGroup group(format, false, false);
        uint32_t vb = 0, cell = 0, offset = 0, ib = 0, start = 0;
        uint16_t* indices = nullptr;
        if (group.ReserveVertStorage(span.fNumVerts, &vb, &cell, &offset,
                                     voGBufferGroup::kReserveInterleaved) &&
            group.ReserveIndexStorage(span.fNumIndices, &ib, &start, &indices)) {
            group.StuffToVertStorage(&span, vb, cell, offset, voGBufferGroup::kReserveInterleaved);
            for (uint32_t i = 0; i < span.fNumIndices; ++i)
                indices[i] = span.fIndexData[i];
            crRAMStream groupRecord;
            group.Write(&groupRecord);
            save(("group_" + suffix).c_str(), 0, format, groupRecord);
        }
    }
    voIcicle icicle;
    icicle.fProps = voSpan::kPropFacesSortable | voSpan::kWaterHeight;
    icicle.fILength = 6;
    icicle.fSortData.resize(2);
    icicle.fWaterHeight = 2.5f;
    crRAMStream icicleRecord;
    icicle.Write(&icicleRecord);
    save("icicle", 2, 0, icicleRecord);
}

// A drawable with spans in two entries, sorted faces, a skinned span and a
// palette entry, as a creatable record (no key) and in a page.
void DrawableSeeds() {
    auto build = [](voDrawableSpans& d) {
        d.SetNativeProperty(voDrawable::kPropSortFaces, true);
        for (int entry = 0; entry < 2; ++entry) {
            std::vector<voGeometrySpan*> spans;
            for (int i = 0; i < 2; ++i) {
                auto* geo = new voGeometrySpan;
                geo->BeginCreate(nullptr, crMatrix44(), 0);
                const crPoint3 pos[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, float(i)}};
                geo->AddVertexArray(4, pos, nullptr, nullptr, nullptr, 0);
                for (uint16_t idx : {0, 1, 2, 1, 2, 3})
                    geo->AddIndex(idx);
                geo->EndCreate();
                geo->fNumMatrices = static_cast<uint8_t>(entry * 3);
                spans.push_back(geo);
            }
            d.AppendDISpans(spans, voDrawable::kAllIndices, false);
        }
        d.AppendDIMatrixSpans(3);
        const size_t m = d.NewDIMatrixIndex();
        d.GetDISpans(static_cast<uint32_t>(m)).fIndices = {0, 1, 2};
    };

    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voDrawableSpans> d(new voDrawableSpans, crStealRef);
        build(*d);
        crRAMStream out;
        mgr->WriteCreatable(&out, d.Get());
        Save("creatable", "voDrawableSpans-spans", out);
    }
    const voLocation loc(0x7F00);
    if (mgr->CreatePage(loc, "FuzzAge", "Drawable")) {
        auto* d = new voDrawableSpans;
        const voKey key = mgr->NewKey("Spans", d, loc); // the key takes the reference
        build(*d);
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Drawable");
        voPageWriter writer(mgr, info);
        writer.AddObject(key);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "voDrawableSpans-spans", out);
    }
    fuzz::StopResManager();
}

// Cluster groups: one with every kind of cluster (offsets and colours, a
// matrix-only one, an empty one) over a 100-vertex template, one whose
// clusters need two batches, one with a cluster too large for a buffer; for
// the cluster target, as creatable records (no key) and in a page.
void ClusterSeeds() {
    auto build = [](voClusterGroup& g, const std::vector<uint32_t>& counts, uint16_t format) {
        voSpanTemplate& t = *g.MakeTemplate();
        t.Alloc(100, format, 98);
        for (uint16_t v = 0; v < 100; ++v) {
            const float pos[3] = {float(v), float(v % 2), 0.f};
            std::memcpy(t.fData.data() + size_t(v) * t.fStride, pos, sizeof(pos));
        }
        for (uint16_t k = 0; k < 98; ++k) {
            t.fIndices[3 * k] = k;
            t.fIndices[3 * k + 1] = k + 1;
            t.fIndices[3 * k + 2] = k + 2;
        }
        const uint32_t codes[] = {voSpanEncoding::kPos888 | voSpanEncoding::kColRGB888,
                                  voSpanEncoding::kPosNone, voSpanEncoding::kPos161616,
                                  voSpanEncoding::kPos101010 | voSpanEncoding::kColAI88};
        uint32_t k = 0;
        for (uint32_t n : counts) {
            voCluster* c = g.AddCluster(codes[k++ % 4], 0.125f);
            for (uint32_t i = 0; i < n; ++i) {
                crMatrix44 l2w;
                l2w.MakeTranslateMat(crVector3(float(i), 0.f, float(k)));
                voSpanInstance* inst = g.AddInstance(c, l2w);
                for (size_t b = 0; b < inst->fPosDelta.size(); ++b)
                    inst->fPosDelta[b] = static_cast<uint8_t>(b * 3 + i);
                for (size_t b = 0; b < inst->fCol.size(); ++b)
                    inst->fCol[b] = static_cast<uint8_t>(b * 5);
            }
        }
        g.SetLOD(1.f, 100.f);
    };
    struct Seed {
        const char* fName;
        std::vector<uint32_t> fCounts;
        uint16_t fFormat;
    };
    const Seed seeds[] = {
        {"kinds", {3, 2, 0, 4}, 0x0017},
        {"two-batches", {200, 200}, 0x0407},
        {"too-large", {320, 1}, 0x0001},
    };

    voResManager* mgr = fuzz::StartResManager();
    for (const Seed& seed : seeds) {
        crRef<voClusterGroup> g(new voClusterGroup, crStealRef);
        build(*g, seed.fCounts, seed.fFormat);
        crRAMStream record;
        g->Write(&record, mgr);
        Save("clusters", std::string("voClusterGroup-") + seed.fName, record);
        crRAMStream out;
        mgr->WriteCreatable(&out, g.Get());
        Save("creatable", std::string("voClusterGroup-") + seed.fName, out);
    }
    const voLocation loc(0x7F10);
    if (mgr->CreatePage(loc, "FuzzAge", "Clusters")) {
        auto* g = new voClusterGroup;
        const voKey key = mgr->NewKey("Grass", g, loc); // the key takes the reference
        build(*g, {3, 2, 0, 4}, 0x0017);
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Clusters");
        voPageWriter writer(mgr, info);
        writer.AddObject(key);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "voClusterGroup-kinds", out);
    }
    fuzz::StopResManager();
}

// Morph targets with two spans, texture-coordinate offsets and an empty
// span, alone and as the layers of a data set; a shared mesh of two spans;
// a print shape of its own size.
void MorphSeeds() {
    auto fill = [](voMorphDelta& d, uint16_t base) {
        d.SetWeight(0.75f);
        d.SetNumSpans(3);
        d.AllocDeltas(0, 3, 2);
        d.AllocDeltas(1, 0, 4);
        d.AllocDeltas(2, 2, 0);
        for (uint32_t s : {0u, 2u}) {
            voMorphSpan& span = d.GetSpan(s);
            for (size_t i = 0; i < span.fDeltas.size(); ++i) {
                span.fDeltas[i].fIdx = static_cast<uint16_t>(base + i);
                span.fDeltas[i].fPos.Set(float(i), 0.5f, -1.f);
                span.fDeltas[i].fNorm.Set(0.f, 0.25f, 0.f);
            }
            for (size_t i = 0; i < span.fUVWs.size(); ++i)
                span.fUVWs[i].Set(0.125f * float(i), 0.f, 0.f);
        }
    };

    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voMorphDelta> d(new voMorphDelta, crStealRef);
        fill(*d, 1);
        crRAMStream out;
        mgr->WriteCreatable(&out, d.Get());
        Save("creatable", "voMorphDelta-spans", out);
    }
    {
        crRef<voMorphDataSet> set(new voMorphDataSet, crStealRef);
        set->fMorphs.resize(2);
        for (uint16_t k = 0; k < 2; ++k) {
            voMorphDelta d;
            fill(d, k);
            set->fMorphs[k].AddDelta(d);
            set->fMorphs[k].AddDelta(d);
        }
        crRAMStream out;
        mgr->WriteCreatable(&out, set.Get());
        Save("creatable", "voMorphDataSet-layers", out);
    }
    {
        crRef<voSharedMesh> mesh(new voSharedMesh, crStealRef);
        for (int i = 0; i < 2; ++i) {
            auto geo = std::make_unique<voGeometrySpan>();
            geo->BeginCreate(nullptr, crMatrix44(), 1);
            const crPoint3 pos[3] = {{0, 0, 0}, {1, 0, float(i)}, {0, 1, 0}};
            geo->AddVertexArray(3, pos, nullptr, nullptr, pos, 1);
            for (uint16_t idx : {0, 1, 2})
                geo->AddIndex(idx);
            geo->EndCreate();
            mesh->fSpans.push_back(std::move(geo));
        }
        mesh->fFlags = voSharedMesh::kLayer0GlobalToMod;
        crRAMStream out;
        mgr->WriteCreatable(&out, mesh.Get());
        Save("creatable", "voSharedMesh-spans", out);
    }
    {
        crRef<voInstanceDrawInterface> di(new voInstanceDrawInterface, crStealRef);
        di->SetTargetID(3);
        di->SetSharedMesh(1, nullptr);
        crRAMStream out;
        mgr->WriteCreatable(&out, di.Get());
        Save("creatable", "voInstanceDrawInterface-slots", out);
    }
    {
        crRef<voMorphSequence> seq(new voMorphSequence, crStealRef);
        seq->GetMorphs().resize(2);
        voMorphDelta d;
        fill(d, 1);
        seq->GetMorphs()[1].AddDelta(d);
        crRAMStream out;
        mgr->WriteCreatable(&out, seq.Get());
        Save("creatable", "voMorphSequence-layers", out);
    }
    {
        crRef<voPrintShape> shape(new voPrintShape, crStealRef);
        shape->SetWidth(0.3f);
        shape->SetHeight(2.f);
        crRAMStream out;
        mgr->WriteCreatable(&out, shape.Get());
        Save("creatable", "voPrintShape-size", out);
    }
    fuzz::StopResManager();
}

// Net messages in the form the game connection carries them (class index,
// form byte, record): every net message class as it is made and with a
// filled header, in both forms, and a few with their lists and payloads set
// by their own writers.
void NetMessageSeeds(const std::vector<uint16_t>& classes) {
    voResManager* mgr = fuzz::StartResManager();
    const auto save = [mgr](voNetMessage* msg, const std::string& name) {
        for (uint8_t form : {0, 1}) {
            crRAMStream out;
            out.WriteLE16(msg->ClassIndex());
            out.WriteByte(form);
            if (form == 0)
                msg->PokeBuffer(&out, 0);
            else
                msg->WriteVersion(&out, mgr);
            Save("netmsg", name + (form == 0 ? "" : "-versioned"), out);
        }
    };
    for (uint16_t index : classes) {
        voCreatable* cre = voFactory::Create(index);
        if (voNetMessage* msg = voNetMessage::ConvertNoRef(cre)) {
            save(msg, msg->ClassName());
            msg->SetPlayerID(1234);
            msg->SetHasTransactionID(true);
            msg->SetTransactionID(7);
            msg->SetTimeSent(voUnifiedTime(1700000000.25));
            save(msg, std::string(msg->ClassName()) + "-header");
        }
        cre->UnRef();
    }

    crRef<voNetMsgPagingRoom> paging(new voNetMsgPagingRoom, crStealRef);
    paging->AddRoom(voLocation(0x10021), "Lobby");
    paging->AddRoom(voLocation(0x10022, 4), "Garden");
    paging->SetPageFlags(voNetMsgPagingRoom::kRequestState);
    save(paging.Get(), "voNetMsgPagingRoom-rooms");

    crRef<voNetMsgGroupOwner> groups(new voNetMsgGroupOwner, crStealRef);
    groups->GetGroups().push_back({voNetGroupId(voLocation(0x21), 1), true});
    save(groups.Get(), "voNetMsgGroupOwner-groups");

    crRef<voNetMsgMembersList> members(new voNetMsgMembersList, crStealRef);
    auto* member = new voNetMsgMemberInfoHelper;
    member->SetAvatarUoid(voUoid(voLocation(0x30), 1, "Avatar"));
    member->GetClientGuid()->SetPlayerID(1234);
    member->GetClientGuid()->SetPlayerName("Ann");
    members->MemberListInfo()->AddMember(member);
    save(members.Get(), "voNetMsgMembersList-member");

    // A game message for two players whose payload is long enough to be
    // deflated when poked.
    crRef<voNetMsgGameMessageDirected> game(new voNetMsgGameMessageDirected, crStealRef);
    crRef<voEnableMsg> carried(new voEnableMsg(voEnableMsg::kEnable, voEnableMsg::kByType),
                               crStealRef);
    for (uint16_t type = 0; type < 600; type += 3)
        carried->AddType(type);
    crRAMStream payload;
    mgr->WriteCreatable(&payload, carried.Get());
    game->StreamInfo()->CopyStream(&payload);
    voUnifiedTime when;
    when.SetSecs(5);
    game->SetDeliveryTime(when);
    game->Receivers()->AddReceiverPlayerID(5);
    game->Receivers()->AddReceiverPlayerID(6);
    save(game.Get(), "voNetMsgGameMessageDirected-enable");

    crRef<voNetMsgSDLState> state(new voNetMsgSDLState, crStealRef);
    state->ObjectInfo()->SetUoid(voUoid(voLocation(0x21), 1, "Bulb"));
    const std::string record(400, 'S');
    state->StreamInfo()->SetStreamBuf(record.data(), uint32_t(record.size()));
    save(state.Get(), "voNetMsgSDLState-record");

    crRef<voNetMsgVoice> voice(new voNetMsgVoice, crStealRef);
    voice->SetVoiceFlags(5);
    voice->SetNumFrames(2);
    voice->SetVoiceData("opus frames", 11);
    voice->Receivers()->AddReceiverPlayerID(8);
    save(voice.Get(), "voNetMsgVoice-data");

    crRef<voNetMsgObjectUpdateFilter> filter(new voNetMsgObjectUpdateFilter, crStealRef);
    auto* object = new voNetMsgObjectHelper;
    object->SetUoid(voUoid(voLocation(0x21), 1, "Door"));
    filter->ObjectListInfo()->AddObject(object);
    save(filter.Get(), "voNetMsgObjectUpdateFilter-objects");

    crRef<voNetMsgRelevanceRegions> regions(new voNetMsgRelevanceRegions, crStealRef);
    crBitVector in;
    in.SetBit(40);
    regions->SetRegionsImIn(in);
    save(regions.Get(), "voNetMsgRelevanceRegions-bits");
    fuzz::StopResManager();
}

// A shadow caster with every cast flag and settings of its own, as a
// creatable record (no key).
// Decal managers with settings and notify keys (the ripple family with its
// scales, a wake with and without its path, the shader kinds with their
// wave-set key), an active print shape with its manager keys and a cutter
// with its box, as creatable records (no key),
// so that the key counts have real records around them.
void DecalSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const auto save = [mgr](voCreatable* cre, const std::string& name) {
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        Save("creatable", name, out);
    };
    {
        crRef<voDynaFootMgr> foot(new voDynaFootMgr, crStealRef);
        foot->SetWaitOnEnable(true);
        foot->SetWetLength(10.f);
        foot->SetTiming(1.f, 4.f, 5.f);
        foot->SetMaxNumVerts(300);
        foot->AddNotify(voKey());
        foot->AddNotify(voKey());
        save(foot.Get(), "voDynaFootMgr-notifies");
    }
    {
        crRef<voDynaBulletMgr> bullet(new voDynaBulletMgr, crStealRef);
        bullet->SetScale(crVector3(0.5f, 0.5f, 1.f));
        bullet->SetPartyTime(2.f);
        save(bullet.Get(), "voDynaBulletMgr-settings");
    }
    {
        crRef<voActivePrintShape> shape(new voActivePrintShape, crStealRef);
        shape->AddDecalMgr(voKey());
        shape->AddDecalMgr(voKey());
        save(shape.Get(), "voActivePrintShape-managers");
    }
    {
        crRef<voCutter> cutter(new voCutter, crStealRef);
        cutter->SetLength(crVector3(0.5f, 1.f, 2.f));
        save(cutter.Get(), "voCutter-box");
    }
    {
        crRef<voDynaRippleMgr> ripple(new voDynaRippleMgr, crStealRef);
        ripple->SetUVWs(crVector3(3.f, 3.f, 1.f), crVector3(1.f, 1.f, 1.f));
        save(ripple.Get(), "voDynaRippleMgr-scales");
        crRef<voDynaWakeMgr> wake(new voDynaWakeMgr, crStealRef);
        wake->SetDefaultDir(crVector3(1.f, 0.f, 0.f));
        wake->SetWeights(0.5f, 2.f);
        save(wake.Get(), "voDynaWakeMgr-nopath");
        crRef<voAnimPath> path(new voAnimPath, crStealRef);
        wake->SetAnimPath(path.Get());
        save(wake.Get(), "voDynaWakeMgr-path");
        crRef<voDynaRippleVSMgr> rippleVS(new voDynaRippleVSMgr, crStealRef);
        save(rippleVS.Get(), "voDynaRippleVSMgr-waveset");
        crRef<voDynaTorpedoVSMgr> torpedoVS(new voDynaTorpedoVSMgr, crStealRef);
        save(torpedoVS.Get(), "voDynaTorpedoVSMgr-waveset");
        crRef<voDynaPuddleMgr> puddle(new voDynaPuddleMgr, crStealRef);
        save(puddle.Get(), "voDynaPuddleMgr-feet");
    }
    fuzz::StopResManager();
}

void CasterSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    crRef<voShadowCaster> caster(new voShadowCaster, crStealRef);
    caster->SetSelfShadow(true);
    caster->SetPerspective(true);
    caster->SetLimitRes(true);
    caster->SetBoost(1.5f);
    caster->SetAttenScale(2.f);
    caster->SetBlurScale(0.5f);
    crRAMStream out;
    mgr->WriteCreatable(&out, caster.Get());
    Save("creatable", "voShadowCaster-flags", out);
    fuzz::StopResManager();
}

// Render targets with both viewport forms, a cube and an environment map
// with region names, a shadow master and a post-effect modifier with
// settings of their own, as creatable records (no key).
void RenderTargetSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto save = [mgr](voCreatable* cre, const char* name) {
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        Save("creatable", name, out);
    };
    crRef<voRenderTarget> absolute(new voRenderTarget(voBitmap::kIsOffscreen, 320, 240, 32, 24, 8),
                                   crStealRef);
    save(absolute.Get(), "voRenderTarget-absolute");
    crRef<voCubicRenderTarget> cube(new voCubicRenderTarget(voBitmap::kIsTexture, 8, 8, 32, 24, 0),
                                    crStealRef);
    save(cube.Get(), "voCubicRenderTarget-faces");
    crRef<voDynamicEnvMap> env(new voDynamicEnvMap(16, 16, 32), crStealRef);
    env->SetRefreshRate(0.5f);
    env->SetIncludeCharacters(true);
    env->SetVisRegionName("Lobby");
    env->SetVisRegionName("Hall");
    save(env.Get(), "voDynamicEnvMap-names");
    crRef<voPointShadowMaster> master(new voPointShadowMaster, crStealRef);
    master->SetAttenDist(4.f);
    master->SetMaxDist(90.f);
    master->SetMaxSize(128);
    master->SetProperty(voShadowMaster::kSelfShadow, true);
    save(master.Get(), "voPointShadowMaster-settings");
    crRef<voPostEffectMod> post(new voPostEffectMod, crStealRef);
    post->SetFovX(90.f);
    post->SetYon(250.f);
    save(post.Get(), "voPostEffectMod-camera");
    fuzz::StopResManager();
}

// Occluders with an occluder polygon and a hole, static and mobile, as
// creatable records (no key), so that the polygon and vertex counts have
// real values to grow from.
void OccluderSeeds() {
    auto build = [](voOccluder& occ) {
        std::vector<voCullPoly> polys(2);
        for (size_t i = 0; i < polys.size(); ++i) {
            voCullPoly& poly = polys[i];
            const float z = 10.f + static_cast<float>(i);
            poly.fFlags = i ? voCullPoly::kHole : voCullPoly::kTwoSided;
            poly.fVerts = {{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}};
            poly.fNorm = crVector3(0, 0, -1);
            poly.fDist = z;
            poly.fCenter = crPoint3(0, 0, z);
            poly.fRadius = 1.5f;
        }
        occ.SetPolyList(polys);
        occ.ComputeFromPolys();
    };
    voResManager* mgr = fuzz::StartResManager();
    {
        // Gone before the manager: each keys its debug proxy generator
        // with it.
        crRef<voOccluder> still(new voOccluder, crStealRef);
        crRef<voMobileOccluder> mobile(new voMobileOccluder, crStealRef);
        for (voOccluder* occ : {still.Get(), static_cast<voOccluder*>(mobile.Get())}) {
            build(*occ);
            crRAMStream out;
            mgr->WriteCreatable(&out, occ);
            Save("creatable", std::string(occ->ClassName()) + "-polys", out);
        }
    }
    fuzz::StopResManager();
}

// Clips of the four kinds with applicators over a key-frame channel, a
// constant transform and a scalar, markers, loops and stop points, each
// behind the kind byte of the target.
void ClipSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto fill = [](voAGAnim* clip, const char* name) {
        clip->SetName(name);
        clip->SetStart(0.f);
        clip->SetEnd(2.f);
        auto* track = new voLeafController;
        track->AllocKeys(2, crKeyFrame::kPoint3KeyFrame);
        (*track->GetKeys<crPoint3Key>())[1].fFrame = 60;
        (*track->GetKeys<crPoint3Key>())[1].fValue = crPoint3(1.f, 2.f, 3.f);
        auto* point = new voPointControllerChannel(track);
        point->SetName("Hinge");
        clip->AddApplicator(new voPointChannelApplicator(point, "Hinge"));
        crAffineParts parts;
        parts.fT = crVector3(0.f, 0.f, 1.f);
        clip->AddApplicator(
            new voMatrixChannelApplicator(new voMatrixConstant("Frame", parts), "Frame"));
        clip->AddApplicator(new voOmniApplicator(new voScalarConstant("Lamp", 0.5f), "Lamp"));
    };
    auto timed = [](voATCAnim* clip) {
        clip->SetInitial(0.5f);
        clip->SetLoop(true);
        clip->SetLoopStart(0.25f);
        clip->SetLoopEnd(1.75f);
        clip->SetEaseIn(voAnimTimeConvert::kSpline, 0.5f, 0.25f, 1.f);
        clip->SetEaseOut(voAnimTimeConvert::kConstAccel, 0.5f, 0.25f, 1.f);
        clip->AddMarker("Open", 1.f);
        clip->AddMarker("Shut", 2.f);
        clip->AddLoop("Swing", 0.5f, 1.5f);
        clip->AddStopPoint(1.f);
    };
    auto save = [&](const char* name, uint8_t kind, voAGAnim* clip) {
        crRAMStream seed;
        seed.WriteByte(kind);
        clip->Write(&seed, mgr);
        Save("clip", name, seed);
        clip->UnRef();
    };
    {
        auto* clip = new voAGAnim;
        fill(clip, "Plain");
        save("plain", 0, clip);
    }
    {
        auto* clip = new voATCAnim;
        fill(clip, "Timed");
        timed(clip);
        save("timed", 1, clip);
    }
    {
        auto* clip = new voEmoteAnim;
        fill(clip, "Wave");
        timed(clip);
        clip->SetFadeIn(0.25f);
        clip->SetBodyUsage(voAGAnim::kBodyUpper);
        save("emote", 2, clip);
    }
    {
        auto* clip = new voAgeGlobalAnim;
        fill(clip, "Tide");
        clip->SetGlobalVarName("tideLevel");
        save("global", 3, clip);
    }
    fuzz::StopResManager();
}

// A spot light that belongs to a scene node and a visibility region, with
// every field away from its default, in a page with the node and region.
void LightSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F01);
    if (mgr->CreatePage(loc, "FuzzAge", "Light")) {
        const voKey nodeKey = mgr->NewKey("Node", new voSceneNode, loc);
        auto* region = new voVisRegion;
        const voKey regionKey = mgr->NewKey("Region", region, loc);
        auto* light = new voSpotLightInfo;
        const voKey lightKey = mgr->NewKey("Spot", light, loc);
        light->SetAmbient(crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
        light->SetDiffuse(crColorRGBA(0.5f, 0.6f, 0.7f, 2.f));
        light->SetSpecular(crColorRGBA(1.f, 1.f, 1.f, 1.f));
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(1, 2, 3));
        w2l.MakeTranslateMat(crVector3(-1, -2, -3));
        light->SetLightToLocal(l2w, w2l);
        light->SetConstantAttenuation(1.f);
        light->SetQuadraticAttenuation(0.5f);
        light->SetSpotInner(0.2f);
        light->SetSpotOuter(0.6f);
        light->ISetSceneNode(nodeKey);
        crRef<voGenRefMsg> ref(
            new voGenRefMsg(lightKey, voRefMsg::kOnCreate, 0, voLightInfo::kVisRegion), crStealRef);
        ref->SetRef(region);
        light->MsgReceive(ref.Get());

        crRAMStream record;
        mgr->WriteCreatable(&record, light);
        Save("creatable", "voSpotLightInfo-region", record);

        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Light");
        voPageWriter writer(mgr, info);
        for (const voKey& key : {nodeKey, regionKey, lightKey})
            writer.AddObject(key);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "voSpotLightInfo-region", out);
    }
    fuzz::StopResManager();
}

// A particle system with two emitters, one with a steady generator of two
// sources and one with a one-time generator, as a creatable record: the
// fuzzer then mutates emitter counts, capacities and source counts.
void ParticleSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    crRef<voParticleSystem> sys(new voParticleSystem, crStealRef);
    sys->Init(4, 2, 300, 3, nullptr, nullptr, nullptr, nullptr, nullptr);
    sys->SetPreSim(0.25f);
    auto* simple = new voSimpleParticleGenerator;
    simple->Init(-1.f, 1.f, 2.f, 10.f, {{crPoint3(1, 2, 3), 0.5f, 0.25f}, {crPoint3(), 1, 2}}, 0.1f,
                 1.f, 2.f, 0.5f, 0.5f, 1.f, 1.5f, 1.f, 0.2f);
    auto* once = new voOneTimeParticleGenerator;
    once->Init({{1, 1, 1}, {2, 2, 2}}, {{0, 0, 1}, {0, 1, 0}}, 1.f, 1.f, 0.5f, 1.f, 0.3f);
    auto* a = new voParticleEmitter;
    a->Init(sys.Get(), 100, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), simple);
    auto* b = new voParticleEmitter;
    b->Init(sys.Get(), 50, 1, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 0, 0, 1), once);
    sys->AddEmitter(a);
    sys->AddEmitter(b);
    crRAMStream out;
    mgr->WriteCreatable(&out, sys.Get());
    Save("creatable", "voParticleSystem-emitters", out);

    // A box volume of six planes.
    crRef<voConvexVolume> box(new voConvexVolume, crStealRef);
    box->SetLocalPlanes({{{1, 0, 0}, 1},
                         {{-1, 0, 0}, 1},
                         {{0, 1, 0}, 1},
                         {{0, -1, 0}, 1},
                         {{0, 0, 1}, 1},
                         {{0, 0, -1}, 1}});
    crRAMStream boxOut;
    mgr->WriteCreatable(&boxOut, box.Get());
    Save("creatable", "voConvexVolume-box", boxOut);
    fuzz::StopResManager();
}

// A material whose one layer is a chain of three: an animated layer over a
// state-driven one over a plain layer, all in one page, so that the pages
// the fuzzer makes name layers under layers (and, mutated, loops of them).
void MaterialSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F01);
    if (mgr->CreatePage(loc, "FuzzAge", "Material")) {
        auto* base = new voLayer;
        base->InitToDefault();
        auto* driven = new voLayerSDLAnimation;
        driven->SetVarName("doorPos");
        auto* top = new voLayerAnimation;
        auto* mat = new crGMaterial;
        // Each key takes the one reference.
        const voKey keys[] = {mgr->NewKey("Base", base, loc), mgr->NewKey("Driven", driven, loc),
                              mgr->NewKey("Top", top, loc), mgr->NewKey("Mat", mat, loc)};
        driven->Attach(base);
        top->Attach(driven);
        mat->SetLayer(top, 0);
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Material");
        voPageWriter writer(mgr, info);
        for (const voKey& key : keys)
            writer.AddObject(key);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "crGMaterial-layers", out);
    }
    fuzz::StopResManager();
}

// A camera with transition rules, a stored message and a key frame, and a
// brain with a subject and flags, each on a page location of its own.
void CameraSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F0);
    if (!mgr->CreatePage(loc, "FuzzAge", "Cameras")) {
        fuzz::StopResManager();
        return;
    }
    {
        auto* brain = new voCameraBrain1;
        const voKey brainKey = mgr->NewKey("Brain", brain, loc); // the key takes it
        auto* cam = new voCameraModifier1;
        const voKey camKey = mgr->NewKey("Camera", cam, loc);
        auto* subject = new voCameraModifier1;
        const voKey subjectKey = mgr->NewKey("Subject", subject, loc);
        cam->SetBrain(brain);
        brain->SetFlag(voCameraBrain1::kZoomEnabled);
        brain->SetFlag(voCameraBrain1::kRunning);
        brain->SetZoomParams(10.f, 20.f, 60.f);

        CamTrans toOther;
        toOther.fTransTo = subjectKey;
        toOther.fCutPos = true;
        toOther.fVelocity = 60.f;
        cam->AddTrans(toOther);
        cam->AddTrans(CamTrans());
        crRef<voAnimCmdMsg> anim(new voAnimCmdMsg, crStealRef);
        anim->SetCmd(voAnimCmdMsg::kContinue);
        anim->SetSender(subjectKey);
        anim->AddReceiver(camKey);
        cam->AddMessage(anim.Get());
        crRef<voCameraMsg> keyFrame(new voCameraMsg, crStealRef);
        keyFrame->SetCmd(voCameraMsg::kAddFOVKeyframe);
        keyFrame->GetConfig().fFOVw = 60.f;
        cam->AddFOVInstruction(keyFrame.Get());
        cam->SetAnimated(true);

        auto save = [&](const char* name, uint8_t kind, crKeyedObject* obj) {
            crRAMStream record;
            obj->Write(&record, mgr);
            crRAMStream seed;
            seed.WriteByte(kind);
            seed.Write(record.GetEOF(), record.GetData());
            Save("camera", name, seed);
        };
        save("brain", 0, brain);
        save("camera", 1, cam);

        auto* fixed = new voCameraBrain1_Fixed;
        mgr->NewKey("FixedBrain", fixed, loc);
        fixed->SetTargetPoint(subject);
        save("fixed_brain", 2, fixed);
        auto* circle = new voCameraBrain1_Circle;
        mgr->NewKey("CircleBrain", circle, loc);
        circle->SetCircleFlags(voCameraBrain1_Circle::kFarthest);
        circle->SetCenter(crPoint3(1.f, 2.f, 3.f));
        circle->SetRadius(12.f);
        save("circle_brain", 3, circle);
        auto* avatar = new voCameraBrain1_Avatar;
        mgr->NewKey("AvatarBrain", avatar, loc);
        avatar->SetOffset(crVector3(0.f, -15.f, 10.f));
        save("avatar_brain", 4, avatar);
        auto* firstPerson = new voCameraBrain1_FirstPerson;
        mgr->NewKey("FirstPersonBrain", firstPerson, loc);
        save("first_person_brain", 5, firstPerson);
        cam->SetBrain(nullptr);
        save("camera_no_brain", 1, cam);
        (void)brainKey;
    }
    fuzz::StopResManager();
}

// An animation-event modifier with its callback message, and a spot light
// modifier with colour, attenuation and cone controllers, as creatable
// records (no key), so that the counts and nested creatables have real
// values to grow from.
void AnimModifierSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voAnimEventModifier> mod(new voAnimEventModifier, crStealRef);
        auto* cb = new voAnimCmdMsg(voKey(), voKey());
        cb->SetCmd(voAnimCmdMsg::kAddCallbacks);
        mod->SetCallback(cb);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voAnimEventModifier-callback", out);
    }
    {
        crRef<voSpotModifier> mod(new voSpotModifier, crStealRef);
        auto leaf = [](uint8_t type) {
            auto* c = new voLeafController;
            c->AllocKeys(2, type);
            return c;
        };
        voController* color = leaf(crKeyFrame::kPoint3KeyFrame);
        voController* inner = leaf(crKeyFrame::kScalarKeyFrame);
        mod->SetColorCtl(color);
        mod->SetInnerCtl(inner);
        color->UnRef();
        inner->UnRef();
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voSpotModifier-controllers", out);
    }
    fuzz::StopResManager();
}

// A responder with two states whose commands wait on callbacks (an
// animation and a sound command carrying callbacks, a timer, a notification
// with events, an enable message), and an axis animation modifier with its
// notification template, as creatable records (no key).
void ResponderSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voResponderModifier> resp(new voResponderModifier, crStealRef);
        auto withCallback = [](voMessageWithCallbacks* msg, int16_t id) {
            auto* cb = new voEventCallbackMsg(voKey(), voEventCallbackMsg::kEnd, 0, 0.f, -1, id);
            msg->AddCallback(cb);
            cb->UnRef();
            return crRef<voMessage>(msg, crStealRef);
        };
        auto* anim = new voAnimCmdMsg;
        anim->SetCmd(voAnimCmdMsg::kContinue);
        anim->SetCmd(voAnimCmdMsg::kAddCallbacks);
        anim->SetAnimName("Open");
        auto* sound = new voSoundMsg;
        sound->SetCmd(voSoundMsg::kPlay);
        sound->SetCmd(voSoundMsg::kAddCallbacks);
        auto* timer = new voTimerCallbackMsg(voKey(), 2);
        timer->fTime = 1.5f;
        auto* notify = new voNotifyMsg;
        notify->AddCollisionEvent(true, voKey(), voKey());
        notify->AddResponderStateEvent(1);

        voResponderModifier::voResponderState first;
        first.fCmds.push_back({withCallback(anim, 0), -1});
        first.fCmds.push_back({withCallback(sound, 1), 0});
        first.fCmds.push_back({crRef<voMessage>(timer, crStealRef), -1});
        first.fCmds.push_back({crRef<voMessage>(notify, crStealRef), 2});
        first.fNumCallbacks = 3;
        first.fSwitchToState = 1;
        first.fWaitToCmd = {{0, 0}, {1, 1}, {2, 2}};
        voResponderModifier::voResponderState second;
        second.fCmds.push_back({crRef<voMessage>(new voResponderEnableMsg(false), crStealRef), -1});
        resp->AddState(std::move(first));
        resp->AddState(std::move(second));
        resp->SetFlags(voResponderModifier::kDetectTrigger | voResponderModifier::kSkipFFSound);
        crRAMStream out;
        mgr->WriteCreatable(&out, resp.Get());
        Save("creatable", "voResponderModifier-states", out);
    }
    {
        crRef<voAxisAnimModifier> mod(new voAxisAnimModifier, crStealRef);
        mod->SetAllOrNothing(true);
        mod->SetAnimLabel("Crank");
        auto* notify = new voNotifyMsg;
        notify->AddActivateEvent(true);
        mod->SetNotify(notify);
        notify->UnRef();
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voAxisAnimModifier-notify", out);
    }
    fuzz::StopResManager();
}

// The two opacity modifiers with flags and non-default values, as creatable
// records (no key).
void OpacityModSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voFadeOpacityMod> mod(new voFadeOpacityMod, crStealRef);
        mod->SetFlag(voFadeOpacityMod::kBoundsCenter);
        mod->SetFadeUp(2.5f);
        mod->SetFadeDown(0.f);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voFadeOpacityMod-bounds", out);
    }
    {
        // The distances have no setters: the record's last four floats are
        // put in after writing.
        crRef<voDistOpacityMod> mod(new voDistOpacityMod, crStealRef);
        mod->SetFlag(voDistOpacityMod::kTrackCamera);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        out.SetPosition(out.GetEOF() - 16);
        for (float d : {10.f, 20.f, 40.f, 60.f})
            out.WriteLEFloat(d);
        Save("creatable", "voDistOpacityMod-camera", out);
    }
    fuzz::StopResManager();
}

// A hull and a triangle mesh (a tetrahedron) in the plain lists the engine
// stores, behind the target's kind byte.
void PhysMeshSeeds() {
    const std::vector<crPoint3> verts{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<uint32_t> idx{0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    crRAMStream hull, mesh;
    hull.WriteByte(0);
    voPXCooking::WriteConvexHull(&hull, verts);
    Save("physmesh", "hull", hull);
    mesh.WriteByte(1);
    voPXCooking::WriteTriMesh(&mesh, idx, verts);
    Save("physmesh", "trimesh", mesh);
}

// Water wave sets, plain and with the reference object and buoy parts of
// the record switched on, for the creatable target.
void WaveSetSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    for (bool optional : {false, true}) {
        crRef<voWaveSet7> ws(new voWaveSet7, crStealRef);
        ws->SetWaterHeight(2.5f);
        ws->SetWindDir(crVector3(1.f, 0.5f, 0.f));
        ws->SetWaterTint(crColorRGBA(0.2f, 0.3f, 0.4f, 0.8f));
        if (optional) {
            ws->SetFlag(voWaveSet7::kHasRefObject);
            ws->SetFlag(voWaveSet7::kHasBuoys);
        }
        crRAMStream out;
        mgr->WriteCreatable(&out, ws.Get());
        Save("creatable", optional ? "voWaveSet7-buoys" : "voWaveSet7-plain", out);
    }
    fuzz::StopResManager();
}

} // namespace

// An audible of three slots (the middle one empty) in a scene node, as a
// creatable record and in a page with its sounds and node; a random sound
// modifier with a plain group and one over a grouped sound, and an
// environmental region with its properties set, as creatable records.
void AudibleSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F02);
    if (mgr->CreatePage(loc, "FuzzAge", "Audible")) {
        const voKey nodeKey = mgr->NewKey("Node", new voSceneNode, loc);
        auto* audible = new voWinAudible;
        const voKey audibleKey = mgr->NewKey("Audible", audible, loc);
        std::vector<voKey> keys{nodeKey, audibleKey};
        for (int slot : {0, 2}) {
            auto* sound = new voWin32StaticSound;
            keys.push_back(mgr->NewKey(ST::format("Sound{}", slot), sound, loc));
            crRef<voGenRefMsg> ref(new voGenRefMsg(audibleKey, voRefMsg::kOnCreate, slot, 0),
                                   crStealRef);
            ref->SetRef(sound);
            audible->MsgReceive(ref.Get());
        }
        audible->SetSceneNode(nodeKey);

        crRAMStream record;
        mgr->WriteCreatable(&record, audible);
        Save("creatable", "voWinAudible-slots", record);

        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Audible");
        voPageWriter writer(mgr, info);
        for (const voKey& key : keys)
            writer.AddObject(key);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "voWinAudible-slots", out);
        audible->SetSceneNode(voKey());
    }
    {
        crRef<voRandomSoundMod> mod(new voRandomSoundMod, crStealRef);
        voRandomSoundModGroup plain, grouped;
        plain.fIndices = {0, 2, 1};
        grouped.fIndices = {0, 1, 2, 3};
        grouped.fGroupedIdx = 1;
        mod->SetGroups({plain, grouped});
        mod->SetMode(voRandomCommandMod::kCoverall | voRandomCommandMod::kNoRepeats);
        mod->SetDelays(0.5f, 2.f);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voRandomSoundMod-groups", out);
    }
    {
        crRef<voEAXListenerMod> mod(new voEAXListenerMod, crStealRef);
        voEAXReverbProperties& p = *mod->GetListenerProps();
        p.ulEnvironment = 22;
        p.lRoom = -1200;
        p.flDecayTime = 4.f;
        p.ulFlags = 0x1f;
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voEAXListenerMod-props", out);
    }
    fuzz::StopResManager();
}

// A path with position keys, placed and flagged, for the creatable target.
void PathSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto* leaf = new voLeafController;
    leaf->AllocKeys(3, crKeyFrame::kPoint3KeyFrame);
    auto& keys = *leaf->GetKeys<crPoint3Key>();
    for (uint16_t i = 0; i < 3; ++i) {
        keys[i].fFrame = static_cast<uint16_t>(i * 30);
        keys[i].fValue = crPoint3(10.f * i, i == 2 ? 10.f : 0.f, 0.f);
    }
    auto* comp = new voCompoundController;
    comp->SetPosController(leaf);
    crRef<voAnimPath> path(new voAnimPath, crStealRef);
    path->SetController(comp);
    crMatrix44 l2w, w2l;
    l2w.MakeTranslateMat(crVector3(1, 2, 3));
    w2l.MakeTranslateMat(crVector3(-1, -2, -3));
    path->SetTransform(l2w, w2l);
    path->SetAnimPathFlags(voAnimPath::kWrap | voAnimPath::kFarthest);
    path->SetMinDistance(4.f);
    crRAMStream out;
    mgr->WriteCreatable(&out, path.Get());
    Save("creatable", "voAnimPath_keys", out);
    fuzz::StopResManager();
}

// An age's piece of logic on one page: a logic modifier over an activator
// condition, a key-press condition and an AND of a picked and an
// animation-event condition, every slot filled as the page's references
// fill it; and the modifier and the AND alone as creatable records.
void LogicSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F20);
    if (mgr->CreatePage(loc, "FuzzAge", "Logic")) {
        const auto attach = [](crKeyedObject* owner, crKeyedObject* cond, int8_t slot) {
            crRef<voCondRefMsg> ref(new voCondRefMsg(owner->GetKey(), slot), crStealRef);
            ref->SetRef(cond);
            owner->MsgReceive(ref.Get());
        };
        auto* picked = new voPickedConditionalObject;
        const voKey pickedKey = mgr->NewKey("Picked", picked, loc);
        auto* anim = new voAnimationEventConditionalObject;
        const voKey animKey = mgr->NewKey("AnimEvent", anim, loc);
        anim->SetAction(voEventCallbackMsg::kEnd);
        anim->SetTarget(pickedKey);
        auto* both = new voANDConditionalObject;
        const voKey andKey = mgr->NewKey("Both", both, loc);
        attach(both, picked, 0);
        attach(both, anim, 1);
        auto* act = new voActivatorConditionalObject;
        const voKey actKey = mgr->NewKey("Activator", act, loc);
        act->AddActivator(pickedKey);
        act->AddActivator(animKey);
        act->SetToggle(true);
        auto* key = new voKeyPressConditionalObject;
        const voKey keyKey = mgr->NewKey("KeyPress", key, loc);
        key->SetKeyEvent(0x41);
        auto* logic = new voLogicModifier;
        const voKey logicKey = mgr->NewKey("Logic", logic, loc);
        attach(logic, act, 0);
        attach(logic, key, 1);
        attach(logic, both, 3); // slot 2 stays empty
        logic->SetCursor(9);
        logic->SetFlag(voLogicModBase::kOneShot);

        crRAMStream logicRecord;
        mgr->WriteCreatable(&logicRecord, logic);
        Save("creatable", "voLogicModifier-conditions", logicRecord);
        crRAMStream andRecord;
        mgr->WriteCreatable(&andRecord, both);
        Save("creatable", "voANDConditionalObject-children", andRecord);

        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Logic");
        voPageWriter writer(mgr, info);
        for (const voKey& k : {pickedKey, animKey, andKey, actKey, keyKey, logicKey})
            writer.AddObject(k);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "voLogicModifier-conditions", out);
    }
    fuzz::StopResManager();
}

// Detectors and the small library modifiers naming each other (receivers,
// remote modifier, proxy, decal managers, an image slot, clickable keys), as
// creatable records and in one page, so that the key lists and the
// references read with notification have real keys to grow from.
void DetectorSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F21);
    if (mgr->CreatePage(loc, "FuzzAge", "Detectors")) {
        auto* col = new voCollisionDetector;
        const voKey colKey = mgr->NewKey("Region", col, loc);
        auto* pick = new voPickingDetector;
        const voKey pickKey = mgr->NewKey("Clickable", pick, loc);
        col->SetType(voCollisionDetector::kTypeEnter | voCollisionDetector::kTypeExit |
                     voCollisionDetector::kTypeBump);
        col->AddLogicObj(pickKey);
        col->AddLogicObj(colKey);
        col->SetProxyKey(pickKey);
        pick->AddLogicObj(colKey);
        pick->SetRemote(col);
        auto* decal = new voDecalEnableMod;
        const voKey decalKey = mgr->NewKey("Puddle", decal, loc);
        decal->AddDecalKey(colKey);
        decal->AddDecalKey(pickKey);
        decal->SetWetLength(3.f);
        auto* image = new voMipmap(4, 4, voMipmap::kARGB32Config, 1);
        const voKey imageKey = mgr->NewKey("Stone", image, loc);
        auto* lib = new voImageLibMod;
        const voKey libKey = mgr->NewKey("Images", lib, loc);
        crRef<voGenRefMsg> ref(
            new voGenRefMsg(libKey, voRefMsg::kOnCreate, 1, voImageLibMod::kRefImage), crStealRef);
        ref->SetRef(image);
        lib->MsgReceive(ref.Get()); // slot 0 stays empty
        auto* iface = new voInterfaceInfoModifier;
        const voKey ifaceKey = mgr->NewKey("ClickInfo", iface, loc);
        iface->AddRefdKey(colKey);
        iface->AddRefdKey(decalKey);
        auto* xregion = new voExcludeRegionModifier;
        const voKey xregionKey = mgr->NewKey("Closable", xregion, loc);
        xregion->AddSafePoint(colKey);
        xregion->AddSafePoint(pickKey);
        xregion->UseSmartSeek();
        xregion->SetSeekTime(3.f);

        const std::pair<voCreatable*, const char*> records[] = {
            {col, "voCollisionDetector-receivers"},
            {pick, "voPickingDetector-remote"},
            {decal, "voDecalEnableMod-managers"},
            {lib, "voImageLibMod-slots"},
            {iface, "voInterfaceInfoModifier-keys"},
            {xregion, "voExcludeRegionModifier-safepoints"},
        };
        for (const auto& [obj, name] : records) {
            crRAMStream out;
            mgr->WriteCreatable(&out, obj);
            Save("creatable", name, out);
        }

        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Detectors");
        voPageWriter writer(mgr, info);
        for (const voKey& k : {colKey, pickKey, decalKey, imageKey, libKey, ifaceKey, xregionKey})
            writer.AddObject(k);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "detectors", out);
    }
    fuzz::StopResManager();
}

// Region detectors and the region, box and facing conditions, as creatable
// records and in one page: the camera region's message list and the
// sensors' optional messages give the nested creatables real bytes.
void RegionSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F22);
    if (mgr->CreatePage(loc, "FuzzAge", "Regions")) {
        auto* volume = new voObjectInVolumeDetector;
        const voKey volumeKey = mgr->NewKey("Volume", volume, loc);
        volume->SetType(voCollisionDetector::kTypeEnter | voCollisionDetector::kTypeExit);
        auto* facing = new voObjectInVolumeAndFacingDetector;
        const voKey facingKey = mgr->NewKey("Facing", facing, loc);
        facing->AddLogicObj(volumeKey);
        facing->SetFacingTolerance(0.5f);
        facing->SetNeedWalkingForward(true);
        auto* camera = new voCameraRegionDetector;
        const voKey cameraKey = mgr->NewKey("CameraRegion", camera, loc);
        for (int i = 0; i < 2; ++i) {
            crRef<voCameraMsg> cam(new voCameraMsg(cameraKey, volumeKey), crStealRef);
            cam->SetCmd(i ? voCameraMsg::kRegionPopCamera : voCameraMsg::kRegionPushCamera);
            camera->AddMessage(cam.Get());
        }
        auto* sub = new voSubworldRegionDetector;
        const voKey subKey = mgr->NewKey("Subworld", sub, loc);
        sub->SetSubworldKey(volumeKey);
        sub->SetTriggerOnExit(true);
        auto* panic = new voPanicLinkRegion;
        const voKey panicKey = mgr->NewKey("Panic", panic, loc);
        panic->SetType(voCollisionDetector::kTypeEnter);
        auto* simple = new voSimpleRegionSensor;
        const voKey simpleKey = mgr->NewKey("Sensor", simple, loc);
        crRef<voMessage> enter(new voSwimMsg(simpleKey, voKey(), true, simpleKey), crStealRef);
        simple->SetEnterMsg(enter.Get());
        auto* swim = new voSwimDetector;
        const voKey swimKey = mgr->NewKey("Swim", swim, loc);
        crRef<voMessage> leave(new voSwimMsg(swimKey, voKey(), false, swimKey), crStealRef);
        swim->SetEnterMsg(enter.Get());
        swim->SetExitMsg(leave.Get());
        auto* sensor = new voVolumeSensorConditionalObject;
        const voKey sensorKey = mgr->NewKey("RegionSensor", sensor, loc);
        sensor->SetType(voVolumeSensorConditionalObject::kTypeExit);
        sensor->SetTrigNum(2);
        sensor->SetFirst(true);
        auto* noArb = new voVolumeSensorConditionalObjectNoArbitration;
        const voKey noArbKey = mgr->NewKey("RegionSensorNoArb", noArb, loc);
        auto* face = new voFacingConditionalObject;
        const voKey faceKey = mgr->NewKey("FacingCond", face, loc);
        face->SetTolerance(0.5f);
        face->SetDirectional(true);
        auto* box = new voObjectInBoxConditionalObject;
        const voKey boxKey = mgr->NewKey("Box", box, loc);

        const std::pair<voCreatable*, const char*> records[] = {
            {volume, "voObjectInVolumeDetector"},
            {facing, "voObjectInVolumeAndFacingDetector"},
            {camera, "voCameraRegionDetector-messages"},
            {sub, "voSubworldRegionDetector"},
            {panic, "voPanicLinkRegion"},
            {simple, "voSimpleRegionSensor-enter"},
            {swim, "voSwimDetector-messages"},
            {sensor, "voVolumeSensorConditionalObject"},
            {noArb, "voVolumeSensorConditionalObjectNoArbitration"},
            {face, "voFacingConditionalObject"},
            {box, "voObjectInBoxConditionalObject"},
        };
        for (const auto& [obj, name] : records) {
            crRAMStream out;
            mgr->WriteCreatable(&out, obj);
            Save("creatable", name, out);
        }

        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Regions");
        voPageWriter writer(mgr, info);
        for (const voKey& k : {volumeKey, facingKey, cameraKey, subKey, panicKey, simpleKey,
                               swimKey, sensorKey, noArbKey, faceKey, boxKey})
            writer.AddObject(k);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "regions", out);
    }
    fuzz::StopResManager();
}

// Armatures with mesh levels and bone lists, as creatable records (no key):
// the base record, the avatar record with its strings and the LOD record,
// so that the mesh, bone and brain counts have real bytes around them.
void ArmatureSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto addMeshes = [](voArmatureModBase* arm, int meshes) {
        for (int i = 0; i < meshes; ++i)
            arm->AddMesh(voKey(), std::vector<voKey>(static_cast<size_t>(i + 1)));
    };
    {
        crRef<voArmatureModBase> base(new voArmatureModBase, crStealRef);
        addMeshes(base.Get(), 2);
        crRAMStream out;
        mgr->WriteCreatable(&out, base.Get());
        Save("creatable", "voArmatureModBase-meshes", out);
    }
    {
        crRef<voArmatureMod> avatar(new voArmatureMod, crStealRef);
        avatar->AddMesh(voKey());
        avatar->SetRootName("Bone_Root");
        avatar->SetBodyType(1);
        avatar->SetPhysDimensions(6.f, 1.5f);
        avatar->SetAnimationPrefix("Female");
        crRAMStream out;
        mgr->WriteCreatable(&out, avatar.Get());
        Save("creatable", "voArmatureMod-body", out);
    }
    {
        // An actor's avatar with its human brain, and the brain alone.
        crRef<voArmatureMod> avatar(new voArmatureMod, crStealRef);
        avatar->AddMesh(voKey());
        avatar->PushBrain(new voAvBrainHuman(true)); // the stack takes the reference
        crRAMStream out;
        mgr->WriteCreatable(&out, avatar.Get());
        Save("creatable", "voArmatureMod-humanBrain", out);
        crRAMStream brain;
        mgr->WriteCreatable(&brain, avatar->GetBrain(0));
        Save("creatable", "voAvBrainHuman-actor", brain);
    }
    {
        // The climb brain: the base brain's record, read into a brain that
        // builds its stages as it is made.
        crRef<voAvBrainClimb> climb(new voAvBrainClimb(voAvBrainClimb::kMountingUp), crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, climb.Get());
        Save("creatable", "voAvBrainClimb", out);
    }
    {
        // The avatar tasks: the talk animation, a brain push and a pop, and
        // a task message carrying a push.
        voAvAnimTask talk("MaleTalk", 0.f, 1.f, 1.f, 0.f, true, true, true);
        crRAMStream anim;
        mgr->WriteCreatable(&anim, &talk);
        Save("creatable", "voAvAnimTask-talk", anim);
        voAvTaskBrain push(new voAvBrainHuman(true));
        crRAMStream pushed;
        mgr->WriteCreatable(&pushed, &push);
        Save("creatable", "voAvTaskBrain-push", pushed);
        voAvTaskBrain pop;
        crRAMStream popped;
        mgr->WriteCreatable(&popped, &pop);
        Save("creatable", "voAvTaskBrain-pop", popped);
        voAvOneShotLinkTask link("MalePersonalLink", "touch");
        crRAMStream linked;
        mgr->WriteCreatable(&linked, &link);
        Save("creatable", "voAvOneShotLinkTask-personal", linked);
        crRef<voAvTaskMsg> msg(new voAvTaskMsg, crStealRef);
        msg->SetTask(&push);
        crRAMStream carried;
        mgr->WriteCreatable(&carried, msg.Get());
        msg->SetTask(nullptr);
        Save("creatable", "voAvTaskMsg-pushBrain", carried);
    }
    {
        crRef<voArmatureLODMod> lod(new voArmatureLODMod, crStealRef);
        addMeshes(lod.Get(), 3);
        lod->SetRootName("Bone_Root");
        crRAMStream out;
        mgr->WriteCreatable(&out, lod.Get());
        Save("creatable", "voArmatureLODMod-meshes", out);
    }
    fuzz::StopResManager();
}

// An avatar's effects: a page with an effects manager that lists two
// footstep effects, as the page writer writes it.
void EffectsSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7E00);
    if (mgr->CreatePage(loc, "FuzzAge", "Effects")) {
        const voKey effects = mgr->NewKey("Effects", new voArmatureEffectsMgr, loc);
        std::vector<voKey> keys{effects};
        for (const char* name : {"FootstepSounds", "MoreSounds"}) {
            keys.push_back(mgr->NewKey(name, new voArmatureEffectFootSound, loc));
            mgr->SendRef(keys.back(), new voGenRefMsg(effects, voRefMsg::kOnCreate, -1, -1),
                         voRefFlags::kActiveRef);
        }
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("FuzzAge");
        info.SetPage("Effects");
        voPageWriter writer(mgr, info);
        for (const voKey& key : keys)
            writer.AddObject(key);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "voArmatureEffectsMgr-effects", out);
    }
    fuzz::StopResManager();
}

// Clothing items, bases and outfits as creatable records (no key): an item
// with two elements, layers and tints around the element and layer counts,
// a base with its texture flag and layout name, an outfit with its group.
void ClothingSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voClothingItem> item(new voClothingItem, crStealRef);
        crRef<voMipmap> mip(new voMipmap, crStealRef);
        item->fName = "MShirt01";
        item->fType = 1;
        item->fTileset = 2;
        item->fCustomText = "NeedsSort";
        item->fElementNames = {"Chest", "Arm"};
        for (int i = 0; i < 2; ++i) {
            item->fTextures.push_back(std::make_unique<voClothingItem::LayerArray>());
            item->fTextures.back()->fill(nullptr);
            (*item->fTextures.back())[0] = mip.Get();
            (*item->fTextures.back())[8] = mip.Get();
        }
        item->fDefaultTint1[0] = 10;
        item->fDefaultTint2[2] = 60;
        crRAMStream out;
        mgr->WriteCreatable(&out, item.Get());
        Save("creatable", "voClothingItem-elements", out);
    }
    {
        crRef<voClothingBase> base(new voClothingBase, crStealRef);
        base->fName = "MaleBase";
        base->fLayoutName = "BasicHuman";
        crRAMStream out;
        mgr->WriteCreatable(&out, base.Get());
        Save("creatable", "voClothingBase-layout", out);
    }
    {
        crRef<voClothingOutfit> outfit(new voClothingOutfit, crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, outfit.Get());
        Save("creatable", "voClothingOutfit-male", out);
    }
    fuzz::StopResManager();
}

// Voice messages as the recorder sends them: a tone encoded by the engine's
// own Speex and Opus encoders, and raw samples, each in the message's poke
// form.
void VoiceSeeds() {
    const auto tone = [](int samples, int rate) {
        std::vector<int16_t> out(size_t(samples), 0);
        for (int i = 0; i < samples; ++i)
            out[size_t(i)] = int16_t(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate));
        return out;
    };
    const auto save = [](const std::string& name, uint8_t flags, uint8_t frames, const void* data,
                         size_t size) {
        crRef<voNetMsgVoice> msg(new voNetMsgVoice, crStealRef);
        msg->SetPlayerID(1234);
        msg->SetVoiceFlags(flags);
        msg->SetNumFrames(frames);
        msg->SetVoiceData(data, size);
        crRAMStream out;
        msg->PokeBuffer(&out, 0);
        Save("voice", name, out);
    };
    for (voVoiceEncoder* encoder : {voVoiceEncoder::GetSpeex(), voVoiceEncoder::GetOpus()}) {
        if (!encoder)
            continue;
        const int frames = 3;
        const std::vector<int16_t> in =
            tone(frames * encoder->GetFrameSize(), encoder->GetSampleRate());
        std::vector<uint8_t> packed(in.size(), 0);
        int length = 0;
        if (encoder->Encode(in.data(), frames, length, packed.data(), int(packed.size())))
            save(encoder->GetVoiceFlag() == (kEncoded | kEncodedOpus) ? "opus" : "speex",
                 encoder->GetVoiceFlag(), uint8_t(frames), packed.data(), size_t(length));
    }
    const std::vector<int16_t> raw = tone(800, 8000);
    save("raw", 0, 0, raw.data(), raw.size() * 2);
}

// A clone-spawn modifier with its template name, a game marker with
// animation keys and sound indices, a calibrated maintainers marker and a
// culture coordinate record with negative values, as creatable records.
void PlacementSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F21);
    if (mgr->CreatePage(loc, "FuzzAge", "Markers")) {
        {
            crRef<voCloneSpawnModifier> mod(new voCloneSpawnModifier, crStealRef);
            mod->SetTemplateName("Tree");
            crRAMStream out;
            mgr->WriteCreatable(&out, mod.Get());
            Save("creatable", "voCloneSpawnModifier-template", out);
        }
        {
            const voKey green = mgr->NewKey("Green", new voSceneObject, loc);
            const voKey bounce = mgr->NewKey("Bounce", new voSceneObject, loc);
            crRef<voGameMarkerModifier> mod(new voGameMarkerModifier, crStealRef);
            mod->fGreenAnimKey = green;
            mod->fBounceAnimKey = bounce;
            mod->fPlaceSndIdx = 2;
            mod->fHitSndIdx = 5;
            crRAMStream out;
            mgr->WriteCreatable(&out, mod.Get());
            Save("creatable", "voGameMarkerModifier-keys", out);
        }
        {
            crRef<voMaintainersMarkerModifier> mod(new voMaintainersMarkerModifier, crStealRef);
            mod->SetCalibrated(voMaintainersMarkerModifier::kCalibrated);
            crRAMStream out;
            mgr->WriteCreatable(&out, mod.Get());
            Save("creatable", "voMaintainersMarkerModifier-calibrated", out);
        }
    }
    {
        crRef<voTevCoordinateInfo> info(new voTevCoordinateInfo, crStealRef);
        info->SetHSpans(12);
        info->SetVSpans(-3);
        info->SetVethis(46874);
        crRAMStream out;
        mgr->WriteCreatable(&out, info.Get());
        Save("creatable", "voTevCoordinateInfo-values", out);
    }
    fuzz::StopResManager();
}

// A creature spawner with its notification and one without, and a
// creature's avatar with its brain, as creatable records (no key).
void CreatureSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voNPCSpawnMod> spawner(new voNPCSpawnMod("Quab", "QuabKeeper", true), crStealRef);
        crRef<voNotifyMsg> notify(new voNotifyMsg, crStealRef);
        notify->AddSpawnedEvent(voKey(), voKey());
        spawner->SetNotify(notify.Get());
        crRAMStream out;
        mgr->WriteCreatable(&out, spawner.Get());
        Save("creatable", "voNPCSpawnMod-notify", out);
    }
    {
        crRef<voNPCSpawnMod> spawner(new voNPCSpawnMod("Quab", "", false), crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, spawner.Get());
        Save("creatable", "voNPCSpawnMod-plain", out);
    }
    {
        crRef<voArmatureMod> avatar(new voArmatureMod, crStealRef);
        avatar->AddMesh(voKey());
        avatar->SetAnimationPrefix("Quab");
        avatar->PushBrain(new voAvBrainCritter); // the stack takes the reference
        crRAMStream out;
        mgr->WriteCreatable(&out, avatar.Get());
        Save("creatable", "voArmatureMod-critter", out);
    }
    fuzz::StopResManager();
}

// A one-shot point with every setting on, a named seek point, a seat with
// notify keys and a ladder going down, as creatable records (no key), so
// that the name lengths, key counts and flag bytes have real values.
void AvatarPointSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voOneShotMod> mod(new voOneShotMod, crStealRef);
        mod->SetAnimName("SitDown");
        mod->SetSeekDuration(2.5f);
        mod->SetDrivable(true);
        mod->SetReversable(true);
        mod->SetSmartSeek(true);
        mod->SetNoSeek(true);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voOneShotMod-settings", out);
    }
    {
        crRef<voSeekPointMod> point(new voSeekPointMod("Chair"), crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, point.Get());
        Save("creatable", "voSeekPointMod-name", out);
    }
    {
        crRef<voSittingModifier> seat(new voSittingModifier(true, true, false), crStealRef);
        seat->SetMiscFlags(seat->GetMiscFlags() | voSittingModifier::kDisableForward);
        seat->AddNotifyKey(voKey());
        seat->AddNotifyKey(voKey());
        crRAMStream out;
        mgr->WriteCreatable(&out, seat.Get());
        Save("creatable", "voSittingModifier-keys", out);
    }
    {
        crRef<voAvLadderMod> ladder(
            new voAvLadderMod(false, voAvLadderMod::kFourFeet, 3, true, crVector3(0.f, -1.f, 0.f)),
            crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, ladder.Get());
        Save("creatable", "voAvLadderMod-down", out);
    }
    fuzz::StopResManager();
}

// The current regions with settings of their own and an avatar whose stack
// holds a swim brain over its human brain, as creatable records (no key).
void SwimSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const auto save = [mgr](voCreatable* cre, const std::string& name) {
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        Save("creatable", name, out);
    };
    crRef<voSwimCircularCurrentRegion> whirl(new voSwimCircularCurrentRegion, crStealRef);
    whirl->fMaxUpwardVel = 2.f;
    whirl->fRotation = 3.f;
    whirl->fPullNearDistSq = 4.f;
    whirl->fPullNearVel = 1.f;
    whirl->fPullFarDistSq = 16.f;
    whirl->fPullFarVel = -1.f;
    whirl->SetProperty(voSwimRegionInterface::kDisable, true);
    save(whirl.Get(), "voSwimCircularCurrentRegion-pull");
    crRef<voSwimStraightCurrentRegion> stream(new voSwimStraightCurrentRegion, crStealRef);
    stream->fNearDist = -2.f;
    stream->fNearVel = 5.f;
    stream->fFarDist = 10.f;
    stream->fFarVel = 0.5f;
    save(stream.Get(), "voSwimStraightCurrentRegion-speeds");
    crRef<voArmatureMod> avatar(new voArmatureMod, crStealRef);
    avatar->AddMesh(voKey());
    avatar->PushBrain(new voAvBrainHuman); // the stack takes the references
    avatar->PushBrain(new voAvBrainSwim);
    save(avatar.Get(), "voArmatureMod-swimming");
    fuzz::StopResManager();
}

// Multistage records for their own target (first byte: 0 a stage, 1 a
// generic brain, 2 a coop brain, 3 a multistage behaviour modifier, 4 a
// coordinator) and as creatable records: stages of every rule with running
// state, a brain with a start message and a recipient, a coop brain with
// host, guest and recipients, modifiers with and without stages and
// receivers, and a coordinator with both brains and a guest-accept message,
// also inside the coop message that starts it.
void MultistageSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto save = [](uint8_t kind, const std::string& name, crRAMStream& record) {
        std::string bytes(1, static_cast<char>(kind));
        bytes.append(reinterpret_cast<const char*>(record.GetData()), record.GetEOF());
        Save("multistage", name, bytes);
    };
    auto stages = [] {
        voAnimStageVec out;
        out.push_back(new voAnimStage("SitDown", voAnimStage::kNotifyEnter));
        auto* idle = new voAnimStage("SitIdle", voAnimStage::kNotifyAdvance,
                                     voAnimStage::kForwardKey, voAnimStage::kBackAuto,
                                     voAnimStage::kAdvanceOnMove, voAnimStage::kRegressAuto, -1);
        idle->SetAdvanceTo(true, 2);
        idle->SetLocalTime(0.5f);
        idle->SetLength(1.25f);
        idle->SetLoopValue(3);
        idle->SetIsAttached(true);
        out.push_back(idle);
        out.push_back(new voAnimStage("SitStand", voAnimStage::kNotifyRegress));
        return out;
    };
    {
        // The middle stage alone; the brain that holds the list deletes it.
        crRef<voAvBrainGeneric> holder(new voAvBrainGeneric(stages(), nullptr, nullptr, voKey(), 0,
                                                            0.f, 0.f,
                                                            voAvBrainGeneric::kMoveStandstill),
                                       crStealRef);
        voAnimStage* stage = holder->GetStage(1);
        crRAMStream out;
        stage->Write(&out, mgr);
        stage->SaveAux(&out, mgr);
        save(0, "stage", out);
    }
    {
        auto* start = new voAvBrainGenericMsg(voKey(), voKey(), voAvBrainGenericMsg::kGotoStage, 1,
                                              true, 0.5f, true, false, 0.25f);
        crRef<voAvBrainGeneric> brain(new voAvBrainGeneric(stages(), start, nullptr, voKey(), 7,
                                                           2.f, 2.f,
                                                           voAvBrainGeneric::kMoveRelative),
                                      crStealRef);
        brain->SetType(voAvBrainGeneric::kEmote);
        brain->SetBodyUsage(voAGAnim::kBodyUpper);
        crRAMStream out;
        brain->Write(&out, mgr);
        save(1, "generic", out);
        crRAMStream cre;
        mgr->WriteCreatable(&cre, brain.Get());
        Save("creatable", "voAvBrainGeneric-stages", cre);
    }
    {
        crRef<voAvBrainCoop> coop(new voAvBrainCoop(stages(), nullptr, nullptr, voKey(), 3, 0.f,
                                                    1.f, voAvBrainGeneric::kMoveStandstill, 42, 7,
                                                    voKey(), voKey()),
                                  crStealRef);
        coop->SetRecipient(voKey());
        coop->EnableGuestClick();
        crRAMStream out;
        coop->Write(&out, mgr);
        save(2, "coop", out);
        crRAMStream cre;
        mgr->WriteCreatable(&cre, coop.Get());
        Save("creatable", "voAvBrainCoop-stages", cre);
    }
    {
        auto ladder = std::make_unique<voAnimStageVec>(stages());
        const std::vector<voKey> receivers{voKey(), voKey()};
        crRef<voMultistageBehMod> mod(
            new voMultistageBehMod(std::move(ladder), true, true, false, &receivers), crStealRef);
        crRAMStream out;
        mod->Write(&out, mgr);
        save(3, "behavior", out);
        crRAMStream cre;
        mgr->WriteCreatable(&cre, mod.Get());
        Save("creatable", "voMultistageBehMod-stages", cre);
        mod->Init(std::make_unique<voAnimStageVec>(), false, false, true, nullptr);
        crRAMStream empty;
        mod->Write(&empty, mgr);
        save(3, "behavior-empty", empty);
    }
    {
        auto coop = [&] {
            return crRef<voAvBrainCoop>(
                new voAvBrainCoop(stages(), nullptr, nullptr, voKey(), 0, 0.f, 0.f,
                                  voAvBrainGeneric::kMoveStandstill, 42, 7, voKey(), voKey()),
                crStealRef);
        };
        auto host = coop();
        auto guest = coop();
        // The one guest-accept message a coordinator may carry: a link.
        crRef<voMessage> accept(new voLinkToAgeMsg, crStealRef);
        crRef<voCoopCoordinator> coordinator(new voCoopCoordinator(voKey(), voKey(), host.Get(),
                                                                   guest.Get(), "Bone_Hand", 3, 5,
                                                                   accept.Get(), true),
                                             crStealRef);
        crRAMStream out;
        coordinator->Write(&out, mgr);
        save(4, "coordinator", out);
        crRAMStream cre;
        mgr->WriteCreatable(&cre, coordinator.Get());
        Save("creatable", "voCoopCoordinator-brains", cre);
        crRef<voAvCoopMsg> start(new voAvCoopMsg(voAvCoopMsg::kStartNew, 42, 7), crStealRef);
        start->SetCoordinator(coordinator.Get());
        crRAMStream msg;
        mgr->WriteCreatable(&msg, start.Get());
        Save("creatable", "voAvCoopMsg-startnew", msg);
    }
    fuzz::StopResManager();
}

// Outfit files as the outfit writes them: clothing records with a zero-length
// entry among them. Runs last: it gives the description manager the
// clothing descriptions.
void OutfitSeeds() {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    sdl->SetSDLDir("FuzzOutfitSDL");
    const char* text = test::kClothingStateDescText;
    voStreamSource::GetInstance()->InsertFile(
        voFileName::Join("FuzzOutfitSDL", "clothing.sdl"),
        fuzz::StreamOf(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
    sdl->Init();
    auto blob = [](voStateDataRecord& rec) {
        crRAMStream out;
        rec.WriteStreamHeader(&out);
        rec.Write(&out);
        return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetEOF());
    };
    voClosetItem entry;
    entry.fOptions.fTint1 = crColorRGBA(0.5f, 1.f, 0.f, 1.f);
    voStateDataRecord item(sdl->FindDescriptor("clothingItem", voSDL::kLatestVersion));
    voClothingSDLModifier::PutSingleItemIntoSDR(entry, &item);
    voStateDataRecord look(sdl->FindDescriptor("appearanceOptions", voSDL::kLatestVersion));
    look.FindVar("faceBlends")->Alloc(6);
    look.FindVar("faceBlends")->Set(uint8_t{76}, 0);
    for (uint8_t group : {0, 1}) {
        crRAMStream out;
        voClothingOutfit::WriteFileEntries(&out, group, {blob(item), {}, blob(look)});
        Save("outfit", "outfit_" + std::to_string(group), out);
    }
    crRAMStream empty;
    voClothingOutfit::WriteFileEntries(&empty, 0, {});
    Save("outfit", "empty", empty);
}

// Avatar state records as the avatar state glues write and send them (first
// byte 0: read as "Avatar" records are, 1: keeping the dirty flags, as
// "AvatarPhysical" records are): a stack of a two-stage generic brain, a
// climb entry and a drive brain; an empty stack; a placement. Runs after
// the outfit seeds and gives the description manager the avatar
// descriptions.
void AvatarStateSeeds() {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    sdl->DeInit();
    sdl->SetSDLDir("FuzzAvatarSDL");
    const char* text = test::kAvatarStateDescText;
    voStreamSource::GetInstance()->InsertFile(
        voFileName::Join("FuzzAvatarSDL", "avatar.sdl"),
        fuzz::StreamOf(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
    sdl->Init();
    auto save = [](uint8_t kind, const std::string& name, voStateDataRecord& rec) {
        crRAMStream out;
        out.WriteByte(kind);
        rec.WriteStreamHeader(&out);
        rec.Write(&out, 0.f, voSDL::kDirtyOnly | voSDL::kTimeStampOnRead);
        Save("avatar_state", name, out);
    };

    voAnimStageVec stages;
    stages.push_back(new voAnimStage("Sit", voAnimStage::kNotifyEnter));
    auto* idle = new voAnimStage("Sit", 0, voAnimStage::kForwardKey, voAnimStage::kBackKey,
                                 voAnimStage::kAdvanceOnMove, voAnimStage::kRegressOnMove, 2);
    idle->SetLocalTime(0.5f);
    idle->SetLoopValue(1);
    stages.push_back(idle);
    crRef<voAvBrainGeneric> sit(new voAvBrainGeneric(std::move(stages), nullptr, nullptr, voKey(),
                                                     voAvBrainGeneric::kExitAnyTask, 2.f, 2.f,
                                                     voAvBrainGeneric::kMoveStandstill),
                                crStealRef);
    sit->SetType(voAvBrainGeneric::kSit);
    sit->SetCurStageNum(1);

    voStateDataRecord avatar("Avatar");
    avatar.FindVar("invisibilityLevel")->Set(1);
    voSDStateVariable* stack = avatar.FindSDVar("brainStack");
    stack->Resize(3);
    for (int i = 0; i < 3; ++i) {
        for (const char* list : {"fGenericBrain", "fClimbBrain", "fDriveBrain"})
            stack->GetStateDataRecord(i)->FindSDVar(list)->Resize(0);
    }
    voSDStateVariable* generic = stack->GetStateDataRecord(0)->FindSDVar("fGenericBrain");
    generic->Resize(1);
    voAvatarSDLModifier::PutGenericBrainIn(*sit.Get(), generic->GetStateDataRecord(0));
    voSDStateVariable* drive = stack->GetStateDataRecord(2)->FindSDVar("fDriveBrain");
    drive->Resize(1);
    drive->GetStateDataRecord(0)->FindVar("unUsed")->Set(0);
    save(0, "brains", avatar);

    voStateDataRecord bare("Avatar");
    bare.FindVar("invisibilityLevel")->Set(0);
    bare.FindSDVar("brainStack")->Resize(0);
    save(0, "bottom_brain_only", bare);

    voStateDataRecord placed("AvatarPhysical");
    const float xyz[3] = {12.f, -4.f, 3.f};
    placed.FindVar("position")->Set(xyz);
    placed.FindVar("rotation")->Set(1.f);
    placed.FindVar("subworld")->Set(voKey());
    save(1, "placement", placed);
}

// A GUI dialog with every field of its record set (a render modifier, its
// controls and an empty slot, a receiver, a colour scheme of its own and a
// scene node), with a push button that owns a draggable, two check boxes in
// a radio group, each control on a scene object of its own with a handler,
// a colour scheme and sounds; as creatable records and in one page.
void GUISeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F30);
    if (mgr->CreatePage(loc, "GUI", "FuzzDialog")) {
        std::vector<voKey> keys;
        const voKey nodeKey = mgr->NewKey("Node", new voSceneNode, loc);
        keys.push_back(nodeKey);
        auto* render = new voPostEffectMod;
        render->SetFovX(90.f);
        render->SetFovY(90.f);
        const voKey renderKey = mgr->NewKey("Render", render, loc);
        keys.push_back(renderKey);
        const voKey receiverKey = mgr->NewKey("Receiver", new voSceneObject, loc);
        keys.push_back(receiverKey);

        // Each control on a scene object of its own.
        const auto place = [&](const char* name, vfGUIControlMod* ctrl) {
            auto* so = new voSceneObject;
            keys.push_back(mgr->NewKey(ST::format("{}Obj", name), so, loc));
            const voKey key = mgr->NewKey(name, ctrl, loc);
            keys.push_back(key);
            so->AddModifier(ctrl);
            ctrl->SetSoundIndex(0, 1);
            ctrl->SetSoundIndex(1, 2);
            return key;
        };
        auto* drag = new vfGUIDraggableMod;
        drag->SetFlag(vfGUIDraggableMod::kAlwaysSnapBackToStart);
        const voKey dragKey = place("Drag", drag);
        auto* button = new vfGUIButtonMod;
        button->SetAnimationKeys({receiverKey}, "Press");
        button->SetMouseOverAnimKeys({receiverKey}, "Over");
        button->SetNotifyType(vfGUIButtonMod::kNotifyOnUpAndDown);
        button->SetDraggableKey(dragKey);
        button->SetHandler(new vfGUIConsoleCmdProc("App.Quit"));
        crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
        scheme->fFontFace = "Sans";
        button->SetColorScheme(scheme);
        const voKey buttonKey = place("Button", button);
        auto* group = new vfGUIRadioGroupCtrl;
        group->SetFlag(vfGUIRadioGroupCtrl::kAllowNoSelection);
        std::vector<voKey> boxKeys;
        for (const char* name : {"BoxA", "BoxB"}) {
            auto* box = new vfGUICheckBoxCtrl;
            box->SetAnimationKeys({receiverKey}, "Tick");
            box->SetFlag(vfGUIControlMod::kInheritProcFromDlg);
            boxKeys.push_back(place(name, box));
            group->AddControl(box);
        }
        group->SetDefaultValue(1);
        const voKey groupKey = place("Group", group);

        auto* dlg = new vfGUIDialogMod;
        const voKey dlgKey = mgr->NewKey("Dialog", dlg, loc);
        keys.push_back(dlgKey);
        dlg->SetFlag(vfGUIDialogMod::kModal);
        dlg->SetName("FuzzDialog");
        dlg->SetTagID(9);
        dlg->SetVersion(3);
        dlg->SetRenderModKey(renderKey);
        dlg->SetControlKeys({buttonKey, voKey(), boxKeys[0], boxKeys[1], groupKey, dragKey});
        dlg->SetProcReceiver(receiverKey);
        dlg->SetSceneNodeKey(nodeKey);
        dlg->GetColorScheme()->fTransparent = true;
        dlg->GetColorScheme()->fFontFace = "Mono";
        dlg->GetColorScheme()->fFontFlags = 3;

        for (const auto& [name, obj] :
             {std::pair<const char*, voCreatable*>{"vfGUIDialogMod-full", dlg},
              {"vfGUIButtonMod-full", button},
              {"vfGUIRadioGroupCtrl-full", group}}) {
            crRAMStream record;
            mgr->WriteCreatable(&record, obj);
            Save("creatable", name, record);
        }

        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("GUI");
        info.SetPage("FuzzDialog");
        voPageWriter writer(mgr, info);
        for (const voKey& key : keys)
            writer.AddObject(key);
        crRAMStream out;
        if (writer.Write(&out))
            Save("page", "vfGUIDialogMod-full", out);
        // The boxes hold the group's handler; the group goes with the page.
        for (const voKey& key : boxKeys)
            vfGUIControlMod::ConvertNoRef(key->ObjectIsLoaded())->SetHandler(nullptr);
    }
    fuzz::StopResManager();
}

// Vault nodes as the auth server sends them, written by NetVaultNode::Write:
// one of every field, an empty one, a visit note, an age link with spawn
// points and a marker game.
void VaultNodeSeeds() {
    auto save = [](const char* name, NetVaultNode& node) {
        std::vector<uint8_t> bytes;
        node.Write(bytes);
        Save("vaultnode", name, bytes.data(), bytes.size());
    };
    NetVaultNode empty;
    save("empty", empty);

    NetVaultNode all;
    for (unsigned i = 0; i < NetVaultNode::kNumFields; ++i) {
        const uint64_t field = uint64_t{1} << i;
        switch (NetVaultNode::GetFieldKind(i)) {
        case NetVaultNode::kFieldUInt32:
        case NetVaultNode::kFieldInt32:
            all.SetUInt32Field(field, 1000 + i);
            break;
        case NetVaultNode::kFieldUuid:
            all.SetUuidField(field, voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c"));
            break;
        case NetVaultNode::kFieldBlob: {
            const uint8_t bytes[] = {1, 2, 3, 4, 5};
            all.ISetVaultBlob(field, bytes, sizeof(bytes));
            break;
        }
        default:
            all.SetStringField(field, ST::format("{} \"\xC3\xA9\xF0\x9F\x98\x80\"", i));
            break;
        }
    }
    save("all_fields", all);

    NetVaultNode note;
    note.SetNodeId(5);
    note.SetNodeType(26);
    note.SetInt32(1, 4);
    VaultVisitInfo visit;
    visit.ageFilename = "Neighborhood";
    visit.ageInstanceName = "Bevin";
    visit.ageInstanceUuid = voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c");
    visit.ageLanguage = 0xFFFFFFFF;
    visit.ageSequenceNumber = 3;
    note.SetText(1, VaultWriteVisitInfo(visit));
    save("visit_note", note);

    NetVaultNode link;
    link.SetNodeId(6);
    link.SetNodeType(28);
    const std::vector<uint8_t> points =
        VaultWriteSpawnPoints({voSpawnPointInfo("Default", "LinkInPointDefault"),
                               voSpawnPointInfo("Ferry", "LinkInPointFerry", "FerryCam")});
    link.SetBlob(1, points.data(), points.size());
    save("age_link", link);

    NetVaultNode game;
    game.SetNodeId(7);
    game.SetNodeType(35);
    game.SetText(1, "Hunt");
    const std::vector<uint8_t> markers = VaultWriteMarkers(
        {{1, "city", 1.f, 2.f, 3.f, "first"}, {2, "Teledahn", -4.f, 0.5f, 9.f, ""}});
    game.SetBlob(1, markers.data(), markers.size());
    save("marker_game", game);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: FuzzSeeds <output folder>\n");
        return 2;
    }
    gOut = argv[1];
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
    SoundSeeds();
    StreamSeeds();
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
    AvatarStateSeeds();
    GUISeeds();
    VaultNodeSeeds();
    std::printf("seeds for %zu classes written to %s\n", classes.size(), argv[1]);
    return 0;
}
