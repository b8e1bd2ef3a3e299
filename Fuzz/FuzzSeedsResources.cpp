// Fuzz seeds of resources, pages, state descriptions, texts, enciphered streams and net messages,
// written by the engine's own writers.
#include "FuzzSeeds.h"

#include "FuzzSupport.h"
#include "support/StateDescFuzzText.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voMsgForwarder.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voCompression/voZlibCompress.h"
#include "voFile/voEncryptedStream.h"
#include "voFile/voSecureStream.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voScene/voSceneNode.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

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
            SavePage(mgr, loc, name, keys, name, true);
        }
        fuzz::StopResManager();
    }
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

// Scene pages for the page optimizer: a node holding two scene objects,
// with a loose scene object and a forwarder, written once out of load order
// and once in it.
void PageToolSeeds() {
    const std::vector<std::pair<const char*, std::vector<const char*>>> orders = {
        {"scene-unordered", {"Other", "Second", "Loose", "Node", "First"}},
        {"scene-ordered", {"Node", "First", "Second", "Loose", "Other"}},
    };
    uint32_t sequence = 0x7F40;
    for (const auto& [file, order] : orders) {
        voResManager* mgr = fuzz::StartResManager();
        const voLocation loc(sequence++);
        if (mgr->CreatePage(loc, "FuzzAge", "Scene")) {
            std::map<std::string, voKey> keys;
            keys["Node"] = mgr->NewKey("Node", new voSceneNode, loc);
            for (const char* name : {"First", "Second", "Loose"})
                keys[name] = mgr->NewKey(name, new voSceneObject, loc);
            keys["Other"] = mgr->NewKey("Other", new voMsgForwarder, loc);
            for (const char* name : {"First", "Second"})
                mgr->AddViaNotify(
                    keys[name],
                    new voNodeRefMsg(keys["Node"], voRefMsg::kOnCreate, -1, voNodeRefMsg::kObject),
                    voRefFlags::kActiveRef);
            std::vector<voKey> written;
            for (const char* name : order)
                written.push_back(keys[name]);
            SavePage(mgr, loc, "Scene", written, file, true);
        }
        fuzz::StopResManager();
    }
}
