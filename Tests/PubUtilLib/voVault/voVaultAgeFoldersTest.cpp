/*
 * Exercises the sub-age, child-age, device and device inbox functions of the current age against a
 * test vault server. The tree is first built in fStore, the server's side, and reaches the
 * client's node table through Download; the functions under test then work on that table. Each
 * test looks at the direct result or callback, the messages sent to the server and the references
 * in the store. What the server has to answer arrives only while the test pumps, whereas what the
 * table already holds is answered at once.
 */
#include "voVault/voVaultAgeFolders.h"

#include "VaultAgesFixture.h"

#include "support/UserData.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"

#include <optional>

namespace test {
namespace {

using namespace std::chrono_literals;
using namespace voVault;

// Runs during static initialization, ahead of the tests; the pointer exists only to have the call
// made.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

const voUUID kCity("77777777-7777-4777-8777-777777777777");
const voUUID kErcana("88888888-8888-4888-8888-888888888888");
const voUUID kGuild("99999999-9999-4999-8999-999999999999");

// Fixed ids let the tests name nodes directly. Ids added inside a test, such as 520, 600 or 700,
// must stay clear of these and of the player's ids in the base fixture.
constexpr uint32_t kAge = 500, kAgeInfo = 501, kDevices = 510, kSubAges = 511, kChildAges = 512,
                   kSystem = 120, kGlobalInbox = 121;

// The player in the city: its age node with age info, devices folder,
// sub-ages folder (holding Ercana) and child-ages list (holding the
// guild's age), and the system node with the global inbox.
class AgeFoldersTest : public VaultAgesTest {
protected:
    void SetUp() override {
        VaultAgesTest::SetUp();
        // Makes the city the current age. The node itself need not exist yet, and the base fixture
        // sets the id back to 0 when the test ends.
        NetCommGetAge().ageVaultId = kAge;
    }
    // Adds an age info to the store only, with the file name and instance id that the lookups
    // compare, and returns its id for use in LinkTo. A creator of 0 leaves that field unset.
    uint32_t Info(uint32_t id, const char* file, const voUUID& instance, uint32_t creator = 0) {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeId(id);
        node->SetNodeType(kNodeType_AgeInfo);
        node->SetString64(2, file);
        node->SetUuid(1, instance);
        if (creator != 0)
            node->SetCreatorId(creator);
        return fStore.AddNode(*node);
    }
    // Builds the chain folder, link, age info that the lookups walk down. It touches only the
    // store, so the folder or a node above it must be downloaded afterwards.
    void LinkTo(uint32_t folder, uint32_t linkId, uint32_t infoId) {
        AddNode(linkId, kNodeType_AgeLink);
        fStore.AddRef(folder, linkId);
        fStore.AddRef(linkId, infoId);
    }
    // Devices and sub-ages hang below the age node itself, but child ages hang below its age info.
    // Passing false leaves out that last list, so the parent can be found while its list cannot.
    void City(bool withChildAges = true) {
        AddNode(kAge, kNodeType_VNodeMgrAge);
        Info(kAgeInfo, "city", kCity, kAge);
        fStore.AddRef(kAge, kAgeInfo);
        AddNode(kDevices, kNodeType_Folder, kAgeDevicesFolder);
        fStore.AddRef(kAge, kDevices);
        AddNode(kSubAges, kNodeType_AgeInfoList, kSubAgesFolder);
        fStore.AddRef(kAge, kSubAges);
        LinkTo(kSubAges, 520, Info(521, "Ercana", kErcana));
        if (withChildAges) {
            AddNode(kChildAges, kNodeType_AgeInfoList, kChildAgesFolder);
            fStore.AddRef(kAgeInfo, kChildAges);
            LinkTo(kChildAges, 530, Info(531, "GuildPub", kGuild));
        }
        // Comes after the whole age tree is in the store, so that one download brings all of it
        // into the table.
        Download(kAge);
        Player();
        AddNode(kSystem, kNodeType_System);
        fStore.AddRef(kPlayer, kSystem);
        AddNode(kGlobalInbox, kNodeType_Folder, kGlobalInboxFolder);
        fStore.AddRef(kSystem, kGlobalInbox);
        Download(kSystem);
        // Player() downloaded the player before the system node was put below him, so the table
        // still lacks that connection. It is added by hand; otherwise a search from the player
        // would not reach the global inbox.
        RelVaultNode::Link(VaultGetNode(kPlayer).Get(), VaultGetNode(kSystem).Get(), 0, false);
    }
    // A device inbox folder of that name below the node, in the store and
    // the table.
    void InboxFolder(uint32_t id, uint32_t parent, const char* name) {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeId(id);
        node->SetNodeType(kNodeType_Folder);
        node->SetInt32(1, kDeviceInboxFolder);
        node->SetString64(1, name);
        fStore.AddNode(*node);
        fStore.AddRef(parent, id);
        // Downloads the parent again because it may already be in the table without the new
        // folder.
        Download(parent);
    }
    using Answer = std::optional<std::pair<ENetError, uint32_t>>;
    // Stores the callback's result, with 0 for a missing node. An empty answer means not called
    // yet, which differs from a reported failure. The callback keeps a reference, so the answer
    // must live until the call has come.
    static FVaultAgeNodeCallback Into(Answer& answer) {
        return [&answer](ENetError result, crRef<RelVaultNode> node) {
            EXPECT_FALSE(answer) << "called once";
            answer = {result, node ? node->GetNodeId() : 0};
        };
    }
};

TEST_F(AgeFoldersTest, ASubAgeIsFoundByFileNameOrCreatedAndHungIntoTheFolder) {
    City();
    EXPECT_EQ(VaultGetAgeDevicesFolder()->GetNodeId(), kDevices);
    EXPECT_EQ(VaultGetAgeSubAgesFolder()->GetNodeId(), kSubAges);

    voAgeInfoStruct info;
    // The file name matches but the instance does not. The link found must then carry the stored
    // instance, not the one asked for.
    Describe(&info, "Ercana", voUUID("12121212-1212-4212-8212-121212121212")); // another instance
    voAgeLinkStruct link;
    EXPECT_EQ(VaultFindAgeSubAgeLink(&info)->GetNodeId(), 520u);
    EXPECT_TRUE(VaultAgeFindOrCreateSubAgeLink(&info, &link, kCity));
    EXPECT_EQ(link.GetAgeInfo()->GetAgeInstanceGuid(), kErcana);
    // A link already in the table is returned without asking the server for an age.
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), 0u);

    voAgeInfoStruct minkata;
    Describe(&minkata, "Minkata", voUUID("13131313-1313-4313-8313-131313131313"));
    voAgeLinkStruct newLink;
    // False means that no link exists yet: creation has been started, newLink is not the result,
    // and the outcome arrives as a notification.
    EXPECT_FALSE(VaultAgeFindOrCreateSubAgeLink(&minkata, &newLink, kCity));
    ASSERT_TRUE(PumpForNotices(1));
    // The new link's id is not known beforehand, so it is taken from the notice and then looked
    // for in the store.
    const int32_t linkId = fNotices[0].linkId;
    EXPECT_EQ(fNotices[0], (Notice{voVaultNotifyMsg::kRegisteredSubAgeLink, 0, linkId, ""}));
    const auto init = fPeer.Messages(kCli2Auth_VaultInitAgeRequest).at(0).msg;
    // The instance passed in as the parent must reach the server, as the sixteen raw bytes of the
    // id.
    EXPECT_EQ(init.Bytes(2), std::string(reinterpret_cast<const char*>(kCity.fData), 16));
    // The reference below the folder may reach the store later than the notice arrives, so it is
    // waited for separately.
    ASSERT_TRUE(PumpUntil([&] { return StoreHasRef(kSubAges, linkId); }));
    EXPECT_TRUE(VaultGetSubAgeLink(&minkata));
    voAgeLinkStruct found;
    // The second request for the same age is answered from the table, now that the link hangs in
    // the folder.
    EXPECT_TRUE(VaultAgeFindOrCreateSubAgeLink(&minkata, &found, kCity));
    EXPECT_EQ(found.GetAgeInfo()->GetAgeFilename(), "Minkata");
}

TEST_F(AgeFoldersTest, ChildAgeLinksAreFoundCreatedOrRefused) {
    City();
    voAgeInfoStruct guild;
    Describe(&guild, "GuildPub", voUUID());
    voAgeLinkStruct link;
    // The player owns no city: the current age is the parent; no age link
    // lies above it, so the link found cannot be copied.
    EXPECT_EQ(VaultAgeFindOrCreateChildAgeLink("city", &guild, &link), kVaultChildAgeLinkFailed);

    // An owned parent: its link lies above the child's.
    const voUUID ownedGuild("15151515-1515-4515-8515-151515151515");
    // Gives the player a hood of his own with a child age: own folder, link 700, age info 701,
    // list 702, link 703, age info 704. The download must come last, or the table would lack the
    // lower part.
    LinkTo(kOwnFolder, 700, Info(701, "hood", voUUID("16161616-1616-4616-8616-161616161616")));
    AddNode(702, kNodeType_AgeInfoList, kChildAgesFolder);
    fStore.AddRef(701, 702);
    LinkTo(702, 703, Info(704, "GuildPub", ownedGuild));
    Download(kOwnFolder);
    // The request names no particular instance, so the file name decides and the stored instance
    // comes back in the link.
    EXPECT_EQ(VaultAgeFindOrCreateChildAgeLink("hood", &guild, &link), kVaultChildAgeLinkFound);
    EXPECT_EQ(link.GetAgeInfo()->GetAgeInstanceGuid(), ownedGuild);
    EXPECT_EQ(link.GetAgeInfo()->GetAgeFilename(), "GuildPub");

    voAgeInfoStruct other;
    Describe(&other, "GuildHall", voUUID("14141414-1414-4414-8414-141414141414"));
    voAgeLinkStruct created;
    EXPECT_EQ(VaultAgeFindOrCreateChildAgeLink("city", &other, &created),
              kVaultChildAgeLinkCreating);
    ASSERT_TRUE(PumpForNotices(1));
    const int32_t linkId = fNotices[0].linkId;
    EXPECT_EQ(fNotices[0], (Notice{voVaultNotifyMsg::kRegisteredChildAgeLink, 0, linkId, ""}));
    const auto init = fPeer.Messages(kCli2Auth_VaultInitAgeRequest).at(0).msg;
    // No parent instance is passed in here; it is read from the age info of the current age.
    EXPECT_EQ(init.Bytes(2), std::string(reinterpret_cast<const char*>(kCity.fData), 16));
    ASSERT_TRUE(PumpUntil([&] { return StoreHasRef(kChildAges, linkId); }));

    // An age info straight below the list has no link above it.
    const uint32_t loose = Info(540, "Loose", voUUID());
    fStore.AddRef(kChildAges, loose);
    Download(kChildAges);
    voAgeInfoStruct looseInfo;
    Describe(&looseInfo, "Loose", voUUID());
    EXPECT_EQ(VaultAgeFindOrCreateChildAgeLink("city", &looseInfo, &created),
              kVaultChildAgeLinkFailed);
}

TEST_F(AgeFoldersTest, ChildAgeLinksNeedAParentAndItsList) {
    // The city's age info is there but has no child-ages list, so the call fails for want of a
    // place to look or to add.
    City(false);
    voAgeInfoStruct guild;
    Describe(&guild, "GuildPub", voUUID());
    voAgeLinkStruct link;
    EXPECT_EQ(VaultAgeFindOrCreateChildAgeLink("city", &guild, &link), kVaultChildAgeLinkFailed);
    NetCommGetAge().ageVaultId = 0; // no current age
    EXPECT_EQ(VaultAgeFindOrCreateChildAgeLink("city", &guild, &link), kVaultChildAgeLinkFailed);
    // Both failures return the same value, so the log is what shows that the second one stopped at
    // the missing parent.
    EXPECT_NE(ReadLog("VaultClient.0.log").find("CreateChildAge: Couldn't find the parent ageinfo"),
              std::string::npos);
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), 0u);
}

TEST_F(AgeFoldersTest, ADeviceIsAddedOnceAndRemovedWithItsInboxEntry) {
    City();
    EXPECT_FALSE(VaultAgeHasDevice("Imager"));
    Answer added;
    // The device is a new node that the server has to create, so the callback comes only while
    // pumping.
    VaultAgeAddDevice("Imager", Into(added));
    ASSERT_TRUE(PumpUntil([&] { return added.has_value(); }));
    EXPECT_EQ(added->first, kNetSuccess);
    const uint32_t device = added->second;
    EXPECT_TRUE(VaultAgeHasDevice("Imager"));
    EXPECT_EQ(VaultAgeGetDevice("Imager")->GetNodeId(), device);
    VaultTextNoteNode note(VaultGetNode(device).Get());
    EXPECT_EQ(note.GetNoteType(), kNoteType_Device);
    EXPECT_EQ(note.GetNoteTitle(), "Imager");
    // The callback may come before the reference below the devices folder has reached the store.
    ASSERT_TRUE(PumpUntil([&] { return StoreHasRef(kDevices, device); }));

    // Once only.
    const size_t creates = Count(kCli2Auth_VaultNodeCreate);
    Answer again;
    VaultAgeAddDevice("Imager", Into(again));
    // Answered at once from the table, with the same node and without pumping; the unchanged
    // request count confirms that no second node was asked for.
    EXPECT_EQ(again, (Answer{{kNetSuccess, device}}));
    EXPECT_EQ(Count(kCli2Auth_VaultNodeCreate), creates);

    // Its inbox entry goes with it, though the folder stays.
    InboxFolder(600, kGlobalInbox, "Mail");
    Answer inbox;
    VaultAgeSetDeviceInbox("Imager", "Mail", Into(inbox));
    // An existing folder is found in the table, so this answer too is there as soon as the call
    // returns.
    EXPECT_EQ(inbox, (Answer{{kNetSuccess, 600}}));
    VaultAgeRemoveDevice("Imager");
    // The table changes at once, while the store follows when the server has handled the request.
    // Asking for the inbox afterwards finds nothing although folder 600 still exists, because the
    // device's entry is gone.
    EXPECT_FALSE(VaultAgeHasDevice("Imager"));
    EXPECT_FALSE(VaultAgeGetDeviceInbox("Imager"));
    ASSERT_TRUE(PumpUntil([&] { return !StoreHasRef(kDevices, device); }));

    // Removing what is not there sends nothing.
    const size_t removes = Count(kCli2Auth_VaultNodeRemove);
    VaultAgeRemoveDevice("Imager");
    // Gives a wrongly sent request time to arrive; counting straight away could miss it.
    PumpFor(50ms);
    EXPECT_EQ(Count(kCli2Auth_VaultNodeRemove), removes);
}

TEST_F(AgeFoldersTest, WithoutTheDevicesFolderNothingIsFoundOrAdded) {
    // Only the player is loaded. The current age has an id but no nodes in the table, so the call
    // reports the missing folder directly and creates nothing.
    Player();
    Answer added;
    VaultAgeAddDevice("Imager", Into(added));
    EXPECT_EQ(added, (Answer{{kNetErrVaultNodeNotFound, 0}}));
    EXPECT_FALSE(VaultAgeHasDevice("Imager"));
    EXPECT_EQ(Count(kCli2Auth_VaultNodeCreate), 0u);
}

TEST_F(AgeFoldersTest, DeviceInboxesFollowTheDevInboxRule) {
    City();
    Answer device;
    VaultAgeAddDevice("Board", Into(device));
    ASSERT_TRUE(PumpUntil([&] { return device.has_value(); }));
    // Neither folder is connected to the device. They serve the later lookups by name, and until a
    // name is set for the device they must not be returned.
    InboxFolder(610, kGlobalInbox, "Notes");
    InboxFolder(611, kGlobalInbox, "");

    // Never set in this process: nothing, though folders exist.
    EXPECT_FALSE(VaultAgeGetDeviceInbox("Board"));

    // "DevInbox" is made below the device, once.
    Answer made;
    VaultAgeSetDeviceInbox("Board", "DevInbox", Into(made));
    ASSERT_TRUE(PumpUntil([&] { return made.has_value(); }));
    ASSERT_EQ(made->first, kNetSuccess);
    crRef<RelVaultNode> folder = VaultGetNode(made->second);
    EXPECT_EQ(VaultFolderNode(folder.Get()).GetFolderName(), "DevInbox");
    EXPECT_EQ(VaultFolderNode(folder.Get()).GetFolderType(), kDeviceInboxFolder);
    // The depth of 1 requires the folder to be a direct child of the device.
    EXPECT_TRUE(VaultGetNode(device->second)->IsParentOf(made->second, 1));
    const size_t creates = Count(kCli2Auth_VaultNodeCreate);
    Answer found;
    VaultAgeSetDeviceInbox("Board", "DevInbox", Into(found));
    // The second call finds the folder made by the first and answers without the server, which the
    // unchanged count of creations confirms.
    EXPECT_EQ(found, made);
    EXPECT_EQ(Count(kCli2Auth_VaultNodeCreate), creates);

    // Other names are looked up below the global inbox, never made; the
    // table keeps the name either way.
    Answer notes, missing, empty;
    VaultAgeSetDeviceInbox("Board", "Notes", Into(notes));
    EXPECT_EQ(notes, (Answer{{kNetSuccess, 610}}));
    VaultAgeSetDeviceInbox("Board", "Missing", Into(missing));
    EXPECT_EQ(missing, (Answer{{kNetErrVaultNodeNotFound, 0}}));
    // The failed call still replaced the earlier name, so the inbox is now missing rather than
    // falling back to "Notes".
    EXPECT_FALSE(VaultAgeGetDeviceInbox("Board"));
    VaultAgeSetDeviceInbox("Board", "", Into(empty));
    EXPECT_EQ(empty, (Answer{{kNetSuccess, 611}}));
    EXPECT_EQ(VaultAgeGetDeviceInbox("Board")->GetNodeId(), 611u);
    // Compared with the count taken after "DevInbox" was made, so none of the three lookups by
    // other names may have created a folder.
    EXPECT_EQ(Count(kCli2Auth_VaultNodeCreate), creates);

    // "DevInbox" for a device that does not exist.
    Answer noDevice;
    // There is no device node to hang the folder below, so the error comes back at once.
    VaultAgeSetDeviceInbox("Nothing", "DevInbox", Into(noDevice));
    EXPECT_EQ(noDevice, (Answer{{kNetErrVaultNodeNotFound, 0}}));
}

} // namespace
} // namespace test
