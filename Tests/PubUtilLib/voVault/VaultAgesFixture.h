// The vault peer with a player's tree in the store and a receiver of the
// vault notification messages, for the age registration, age folder and
// inbox tests.
#pragma once

#include "VaultPeerFixture.h"

#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voVault/voVaultAges.h"

#include <string>
#include <vector>

namespace test {

// One notification as received: type, result, and the argument (the link
// id under kAgeLinkNode, the file name under kAgeFilename).
struct Notice {
    uint16_t type;
    int32_t result;
    int32_t linkId;
    std::string filename;
    bool operator==(const Notice&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Notice& n) {
    return os << "{" << n.type << ", " << n.result << ", " << n.linkId << ", \"" << n.filename
              << "\"}";
}

class VaultAgesTest : public VaultPeerTest {
protected:
    static constexpr uint32_t kPlayer = 100;
    static constexpr uint32_t kPlayerInfo = 101;
    static constexpr uint32_t kOwnFolder = 110;
    static constexpr uint32_t kVisitFolder = 111;
    static constexpr uint32_t kInbox = 112;

    void SetUp() override {
        VaultPeerTest::SetUp();
        auto* receiver = fMgr->AddLoaded<RecordingReceiver>("Notices");
        fMgr->GetDispatch()->RegisterForExactType(voVaultNotifyMsg::Index(), receiver->GetKey());
        receiver->fOnReceive = [this](voMessage* msg) {
            auto* notify = static_cast<voVaultNotifyMsg*>(msg);
            const voCreatableListHelper* args = notify->GetArgs();
            fNotices.push_back({notify->GetType(), notify->GetResultCode(),
                                args->GetInt(voNetCommon::kAgeLinkNode),
                                args->GetString(voNetCommon::kAgeFilename).c_str()});
        };
        NetCommSetPlayerList({{kPlayer, "Ann", "female", 1}});
        NetCommSetActivePlayerRecord(kPlayer);
    }
    void TearDown() override {
        VaultPeerTest::TearDown();
        NetCommSetPlayerList({});
        NetCommGetAge().ageVaultId = 0;
    }

    // The player with his player info and the folders asked for, in the
    // store and downloaded.
    void Player(bool ownFolder = true, bool visitFolder = true) {
        AddNode(kPlayer, voVault::kNodeType_VNodeMgrPlayer);
        crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
        info->SetNodeId(kPlayerInfo);
        info->SetNodeType(voVault::kNodeType_PlayerInfo);
        info->SetUInt32(1, kPlayer);
        fStore.AddNode(*info);
        fStore.AddRef(kPlayer, kPlayerInfo);
        if (ownFolder) {
            AddNode(kOwnFolder, voVault::kNodeType_AgeInfoList, voVault::kAgesIOwnFolder);
            fStore.AddRef(kPlayer, kOwnFolder);
        }
        if (visitFolder) {
            AddNode(kVisitFolder, voVault::kNodeType_AgeInfoList, voVault::kAgesICanVisitFolder);
            fStore.AddRef(kPlayer, kVisitFolder);
        }
        AddNode(kInbox, voVault::kNodeType_Folder, voVault::kInboxFolder);
        fStore.AddRef(kPlayer, kInbox);
        Download(kPlayer);
    }

    static void Describe(voAgeInfoStruct* info, const char* file, const voUUID& instance) {
        info->SetAgeFilename(file);
        info->SetAgeInstanceGuid(instance);
    }
    // Asks the store for the age's vault now, so that the test can add
    // nodes below its age info; the age info's id. Lists of the kinds given
    // go below it.
    uint32_t PrepareAge(const voAgeInfoStruct& info, std::vector<int32_t> lists) {
        bool done = false;
        uint32_t infoId = 0;
        VaultInitAge(&info, voUUID(), [&](ENetError, uint32_t, uint32_t id) {
            infoId = id;
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done; }));
        for (int32_t kind : lists) {
            const uint32_t list = AddNode(0, voVault::kNodeType_PlayerInfoList, kind);
            fStore.AddRef(infoId, list);
        }
        return infoId;
    }
    bool StoreHasRef(uint32_t parent, uint32_t child) const {
        for (const NetVaultNodeRef& ref : fStore.Refs())
            if (ref.parentId == parent && ref.childId == child)
                return true;
        return false;
    }
    // The id of the store's list of that kind below the node, 0 for none.
    uint32_t StoreList(uint32_t parent, int32_t kind) const {
        for (const NetVaultNodeRef& ref : fStore.Refs()) {
            if (ref.parentId != parent)
                continue;
            crRef<NetVaultNode> node = fStore.Node(ref.childId);
            if (node && node->GetNodeType() == voVault::kNodeType_PlayerInfoList &&
                node->GetInt32(1) == kind)
                return ref.childId;
        }
        return 0;
    }
    bool PumpForNotices(size_t count) {
        return PumpUntil([&] { return fNotices.size() >= count; });
    }

    TestResMgrScope fMgr;
    std::vector<Notice> fNotices;
};

} // namespace test
