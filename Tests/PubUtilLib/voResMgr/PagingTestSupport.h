// Shared pieces of the paging and key-finder tests.
//
// voSceneNode: a stand-in for the pipeline's scene node, made under the
// scene node's real class index so the resource manager finds it as a page's
// room. Its record is its key and a list of active key references (the
// room's objects); it counts the live nodes and notes the references it
// receives.
//
// TestClient: a receiver registered under kClient_KEY that does what the
// client does with the resource manager's messages: holds and drops age
// keys, pages the rooms of a load-room command in (one page-in per
// location, with a client reference message) and notes every room that
// arrives or is refused.
//
// PagingTest: the resource manager fixture with a writer of rooms (a scene
// node referring to the page's other objects) and of ".age" files.
#pragma once

#include "ResMgrTestSupport.h"

#include "CoreLib/crStream.h"
#include "voFile/voEncryptedStream.h"
#include "voMessage/voClientMsg.h"

#include <algorithm>
#include <string>
#include <vector>

namespace restest {

class voSceneNode : public crKeyedObject {
    VO_CREATABLE(voSceneNode, crKeyedObject)

public:
    voSceneNode() { ++gLive; }
    ~voSceneNode() override { --gLive; }

    void Read(crStream* stream, crResMgr* mgr) override {
        crKeyedObject::Read(stream, mgr);
        const uint8_t count = stream->ReadByte();
        for (uint8_t i = 0; i < count; ++i) {
            auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, i, 0);
            mgr->ReadKeyNotifyMe(stream, msg, voRefFlags::kActiveRef);
        }
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        crKeyedObject::Write(stream, mgr);
        stream->WriteByte(static_cast<uint8_t>(fObjects.size()));
        for (const voKey& key : fObjects)
            mgr->WriteKey(stream, key);
    }
    bool MsgReceive(voMessage* msg) override {
        if (const voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
            if (ref->GetContext() & voRefMsg::kOnCreate)
                ++fReceived;
        }
        return crKeyedObject::MsgReceive(msg); // may delete this node
    }

    std::vector<voKey> fObjects; // written
    int fReceived = 0;           // objects that arrived after reading

    inline static int gLive = 0;
};

class TestClient : public crKeyedObject {
public:
    struct Room {
        int8_t fType;
        uint8_t fContext;
        crKeyedObject* fNode; // null for a refused room
    };

    explicit TestClient(voResManager* mgr) : fMgr(mgr) {}

    bool MsgReceive(voMessage* msg) override {
        if (const voClientRefMsg* ref = voClientRefMsg::ConvertNoRef(msg)) {
            fRooms.push_back({ref->GetType(), ref->GetContext(), ref->GetRef()});
            return true;
        }
        if (const voClientMsg* cmd = voClientMsg::ConvertNoRef(msg)) {
            fCommands.push_back(cmd->GetClientMsgFlag());
            switch (cmd->GetClientMsgFlag()) {
            case voClientMsg::kLoadAgeKeys:
                fAgeNames.push_back(cmd->GetAgeName().c_str());
                fMgr->LoadAgeKeys(cmd->GetAgeName());
                break;
            case voClientMsg::kReleaseAgeKeys:
                fMgr->DropAgeKeys(cmd->GetAgeName());
                break;
            case voClientMsg::kLoadRoom:
            case voClientMsg::kLoadRoomHold: {
                const int8_t type = cmd->GetClientMsgFlag() == voClientMsg::kLoadRoomHold
                                        ? voClientRefMsg::kLoadRoomHold
                                        : voClientRefMsg::kLoadRoom;
                fRoomLocs = cmd->GetRoomLocs();
                for (const voLocation& loc : cmd->GetRoomLocs()) {
                    fMgr->PageInRoom(loc, voSceneNodeIDX,
                                     new voClientRefMsg(GetKey(), voRefMsg::kOnCreate, type, -1));
                }
                break;
            }
            default:
                break;
            }
            return true;
        }
        return crKeyedObject::MsgReceive(msg);
    }

    // Rooms that arrived with their node (kOnCreate).
    std::vector<crKeyedObject*> LoadedNodes() const {
        std::vector<crKeyedObject*> nodes;
        for (const Room& room : fRooms) {
            if ((room.fContext & voRefMsg::kOnCreate) && room.fNode)
                nodes.push_back(room.fNode);
        }
        return nodes;
    }

    voResManager* fMgr;
    std::vector<int32_t> fCommands;
    std::vector<std::string> fAgeNames;
    std::vector<voLocation> fRoomLocs;
    std::vector<Room> fRooms;
};

class PagingTest : public ResMgrTest {
protected:
    void SetUp() override {
        ResMgrTest::SetUp();
        fNodesAtStart = voSceneNode::gLive;
    }
    void TearDown() override {
        if (fClient) {
            fClient->UnRegisterAs(kClient_KEY); // releases the client
            fClient = nullptr;
        }
        ResMgrTest::TearDown();
        EXPECT_EQ(voSceneNode::gLive, fNodesAtStart) << "scene nodes leaked";
    }

    // Registers a test client under kClient_KEY.
    TestClient* InstallClient() {
        fClient = new TestClient(fMgr);
        fClient->RegisterAs(kClient_KEY); // the key holds the client
        return fClient;
    }

    // Writes a room of an age: a scene node (unless withNode is false) that
    // refers to every other object of the page. Returns the file's path.
    std::string WriteRoom(const char* age, const char* page, const voLocation& loc,
                          const std::vector<const char*>& objects, bool withNode = true) {
        voRegistryPageNode* node = fMgr->CreatePage(loc, age, page);
        EXPECT_NE(node, nullptr) << "sequence number taken";
        std::vector<voKey> keys;
        for (const char* name : objects)
            keys.push_back(fMgr->NewKey(name, new ResTestObject, loc));
        if (withNode) {
            auto* sceneNode = new voSceneNode;
            sceneNode->fObjects = keys;
            keys.insert(keys.begin(), fMgr->NewKey(ST::format("{}Node", page), sceneNode, loc));
        }

        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge(age);
        info.SetPage(page);
        voPageWriter writer(fMgr, info);
        for (const voKey& key : keys)
            EXPECT_TRUE(writer.AddObject(key));
        const std::string path = PagePath(age, page);
        EXPECT_TRUE(writer.WriteFile(path.c_str()));

        if (withNode) {
            auto* sceneNode = static_cast<voSceneNode*>(keys.front()->ObjectIsLoaded());
            sceneNode->fObjects.clear();
        }
        for (const voKey& key : keys)
            fMgr->Unload(key);
        return path;
    }

    // Writes "{age}.age" in the data folder, plain or enciphered.
    void WriteAgeFile(const std::string& age, const std::string& text, bool encipher = false) {
        if (!encipher) {
            fDir.WriteFile(age + ".age", text);
            return;
        }
        crRAMStream source;
        source.Write(static_cast<uint32_t>(text.size()), text.data());
        source.Rewind();
        ASSERT_TRUE(voEncryptedStream().IWriteEncypted(&source, (fDir / (age + ".age")).c_str()));
    }

    // Registers every page file of the data folder, as at start-up.
    void Restart() {
        if (fClient) {
            fClient->UnRegisterAs(kClient_KEY);
            fClient = nullptr;
        }
        StopManager();
        StartManager();
    }

    // Text of "resources.log" written since `from` (a length of the log).
    static std::string LogSince(size_t from) {
        const std::string log = ResourcesLog();
        return from < log.size() ? log.substr(from) : std::string();
    }

    TestClient* fClient = nullptr;
    int fNodesAtStart = 0;
};

} // namespace restest
