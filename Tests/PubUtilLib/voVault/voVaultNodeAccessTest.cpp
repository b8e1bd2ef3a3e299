/*
 * Wraps freshly made vault nodes in typed access classes and checks that what goes in through a
 * wrapper comes back out, and that malformed stored data is turned down. A test holds its node in
 * a crRef and hands the wrapper the raw pointer, so the node is declared first and outlives the
 * wrapper. Bad data is planted with SetBlob or SetNoteText and then read through the wrapper, in
 * several tests with the RefusalLines count compared before and after. The state record tests use
 * a fixture that loads a small description text from memory, and the last test also links nodes in
 * the global node table, which has to be emptied between tests.
 */
#include "voVault/voVaultNodeAccess.h"

#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include "CoreLib/crStream.h"
#include "PubUtilLib/voGImage/ImageTestSupport.h"
#include "support/UserData.h"
#include "voFile/voStreamSource.h"
#include "voGImage/voJPEG.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace test {
namespace {

using namespace voVault;
using imgtest::Adopt;
using imgtest::Image;
using imgtest::SolidImage;

// Initialised at namespace scope so that the call is made before the first test runs; the pointer
// itself is not used again.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// With crStealRef the crRef takes over the reference that new created instead of adding a second
// one, so the node is freed with the last crRef. The node gets a type but no id, and is not put in
// the node table.
crRef<NetVaultNode> NewNode(uint32_t type) {
    crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
    node->SetNodeType(type);
    return node;
}

class VaultNodeAccessTest : public testing::Test {
protected:
    // CopyToFillsTheAgeRecords puts nodes 30 and 31 in the global table; without this they would
    // still be there for the next test.
    void TearDown() override { VaultDestroy(); }
};

TEST_F(VaultNodeAccessTest, VisitRecordsRoundTripAndRefuseTheSeparator) {
    crRef<NetVaultNode> node = NewNode(kNodeType_TextNote);
    VaultTextNoteNode note(node.Get());

    voAgeInfoStruct info;
    info.SetAgeFilename("Garden");
    info.SetAgeInstanceName("The Garden");
    info.SetAgeUserDefinedName("Ann's");
    info.SetAgeDescription("green");
    info.SetAgeInstanceGuid(voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c"));
    info.SetAgeLanguage(2);
    info.SetAgeSequenceNumber(5);
    ASSERT_TRUE(note.SetVisitInfo(info));
    // Seven fields in a fixed order with six separators between them: filename, instance name,
    // user-defined name, description, instance guid, language, sequence number.
    EXPECT_EQ(note.GetNoteText(),
              ST::string("Garden|The Garden|Ann's|green|2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c|2|5"));
    voAgeInfoStruct back;
    ASSERT_TRUE(note.GetVisitInfo(&back));
    EXPECT_TRUE(back.IsEqualTo(&info));
    // The flags are compared on their own too, so a field that comes back with its value but
    // without its flag is caught here.
    EXPECT_EQ(back.GetFlags(), info.GetFlags());

    // Language -1 and sequence 0 (a fresh record's) come back without
    // their flags.
    voAgeInfoStruct plain;
    plain.SetAgeFilename("Garden");
    ASSERT_TRUE(note.SetVisitInfo(plain));
    // The language is written as an unsigned 32-bit number, so -1 becomes 2^32 - 1 = 4294967295.
    // Reading has to turn it back into "no language".
    EXPECT_EQ(note.GetNoteText(),
              ST::string("Garden||||00000000-0000-0000-0000-000000000000|4294967295|0"));
    voAgeInfoStruct cleared;
    // Both flags are set beforehand, so the checks prove that reading takes them away and does not
    // merely leave them unset.
    cleared.SetAgeLanguage(1);
    cleared.SetAgeSequenceNumber(1);
    ASSERT_TRUE(note.GetVisitInfo(&cleared));
    EXPECT_FALSE(cleared.HasAgeLanguage());
    EXPECT_FALSE(cleared.HasAgeSequenceNumber());
    EXPECT_EQ(cleared.GetAgeFilename(), ST::string("Garden"));

    // A "|" in a text would make an unreadable note: nothing is written.
    info.SetAgeDescription("a|b");
    EXPECT_FALSE(note.SetVisitInfo(info));
    // The note still holds the plain record from above with its seven pieces; had "a|b" been
    // written there would be eight.
    EXPECT_EQ(note.GetNoteText().split('|').size(), 7u);
    EXPECT_EQ(note.GetNoteText().find("a|b"), -1);

    struct Case {
        const char* text;
        bool ok;
    };
    // Exactly seven fields are accepted, even if all are empty. One separator gives two fields and
    // seven give eight, so both are refused, as is the empty note.
    for (const Case& c :
         {Case{"||||||", true}, Case{"a|b", false}, Case{"|||||||", false}, Case{"", false}}) {
        note.SetNoteText(c.text);
        voAgeInfoStruct untouched;
        untouched.SetAgeFilename("Keep");
        EXPECT_EQ(note.GetVisitInfo(&untouched), c.ok) << c.text;
        // The filename stays in the accepted case as well: an empty field leaves the target's
        // value alone, and a refused note must not touch the record at all.
        EXPECT_EQ(untouched.GetAgeFilename(), ST::string("Keep")) << c.text;
        EXPECT_EQ(untouched.GetFlags(), voAgeInfoStruct::kHasAgeFilename) << c.text;
    }
    // Numbers read C-style.
    note.SetNoteText("||||||0x10");
    voAgeInfoStruct hex;
    ASSERT_TRUE(note.GetVisitInfo(&hex));
    // Six separators put 0x10 in the seventh field, the sequence number. The 0x prefix is honoured
    // and gives 16; a purely decimal reading would stop at the x and give 0.
    EXPECT_EQ(hex.GetAgeSequenceNumber(), 16);
}

TEST_F(VaultNodeAccessTest, SpawnPointsAddByTitleAndRemoveByName) {
    crRef<NetVaultNode> node = NewNode(kNodeType_AgeLink);
    VaultAgeLinkNode link(node.Get());
    link.AddSpawnPoint(voSpawnPointInfo("Dock", "LinkInPointDock", "cam"));
    link.AddSpawnPoint(voSpawnPointInfo("Dock", "Other")); // title taken
    link.AddSpawnPoint(voSpawnPointInfo("Pier", "LinkInPointDock"));
    // Only the title has to be unique: the second "Dock" is dropped although its name is new,
    // while "Pier" is kept although its name repeats. An entry is stored as title:name:camera with
    // a closing semicolon, so a missing camera leaves an empty third part.
    EXPECT_EQ(std::string(link.GetSpawnPoints().begin(), link.GetSpawnPoints().end()),
              "Dock:LinkInPointDock:cam;Pier:LinkInPointDock:;");
    EXPECT_TRUE(link.HasSpawnPoint("LinkInPointDock"));
    // Names are matched with regard to case.
    EXPECT_FALSE(link.HasSpawnPoint("linkinpointdock"));

    std::vector<voSpawnPointInfo> points{voSpawnPointInfo("Before", "B")};
    link.GetSpawnPoints(&points); // appends
    // "Before" was there already and two spawn points are appended, so Dock is at index 1.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].GetCameraStack(), ST::string("cam"));

    // The additions above have marked the node dirty. Clearing the flags makes a later dirty bit
    // traceable to the removals alone.
    node->SetDirtyFlags(0);
    link.RemoveSpawnPoint("Nowhere");
    EXPECT_EQ(node->GetDirtyFlags(), 0u); // not written
    // Dock and Pier share this name, so a single call removes both and leaves the text empty.
    link.RemoveSpawnPoint("LinkInPointDock");
    EXPECT_TRUE(link.GetSpawnPoints().empty());
    EXPECT_NE(node->GetDirtyFlags(), 0u);
}

TEST_F(VaultNodeAccessTest, MarkerListsRoundTripAndABadListIsRefused) {
    crRef<NetVaultNode> node = NewNode(kNodeType_MarkerGame);
    VaultMarkerGameNode game(node.Get());
    const std::vector<VaultMarker> markers{{1, "Garden", 1.f, 2.f, 3.f, "tree"},
                                           {9, "City", -1.f, 0.f, 0.5f, ""}};
    game.SetMarkerData(markers);
    std::vector<VaultMarker> back;
    game.GetMarkerData(&back);
    EXPECT_EQ(back, markers);

    const uint8_t bad[] = {5, 0, 0, 0, 1}; // five markers promised
    node->SetBlob(1, bad, sizeof(bad));
    const size_t before = RefusalLines().size();
    back.clear();
    game.GetMarkerData(&back);
    EXPECT_TRUE(back.empty());
    // One refusal line is logged for the list as a whole, not one for each of the five missing
    // markers.
    EXPECT_EQ(RefusalLines().size(), before + 1);

    // Cut inside the second marker: the first one is still read.
    std::vector<uint8_t> cut = VaultWriteMarkers(markers);
    // The second marker is the last thing written, so dropping two bytes damages it and leaves the
    // first one whole.
    cut.resize(cut.size() - 2);
    node->SetBlob(1, cut.data(), cut.size());
    // The vector is still empty after the refused read, so what it holds next comes from this call
    // alone.
    game.GetMarkerData(&back);
    EXPECT_EQ(back, std::vector<VaultMarker>{markers[0]});
    EXPECT_EQ(RefusalLines().size(), before + 2);
}

TEST_F(VaultNodeAccessTest, PicturesStoreAsJpegAndReadBack) {
    crRef<NetVaultNode> node = NewNode(kNodeType_Image);
    VaultImageNode image(node.Get());
    Image source = SolidImage(16, 16, 0xFF2040C0);
    image.StuffImage(source.Get());
    EXPECT_EQ(image.GetImageType(), kJPEG);
    // An ASSERT, because the next two lines index the data. FF D8 is the start-of-image marker of
    // a JPEG stream, which shows that the picture was encoded.
    ASSERT_GE(image.GetImageData().size(), 2u);
    EXPECT_EQ(image.GetImageData()[0], 0xFF);
    EXPECT_EQ(image.GetImageData()[1], 0xD8);
    // The write quality is a setting of the shared voJPEG instance; this checks the value found
    // there after StuffImage has run.
    EXPECT_EQ(voJPEG::Instance().GetWriteQuality(), 70);
    Image back = Adopt(image.ExtractImage());
    ASSERT_TRUE(back);
    // Only the size is compared, since JPEG is lossy and the pixels need not come back exactly.
    EXPECT_EQ(back->GetWidth(), 16u);

    // Another type holds no picture; bytes that do not decode are refused.
    image.SetImageType(kNone);
    EXPECT_EQ(image.ExtractImage(), nullptr);
    image.SetImageType(kPNG);
    const uint8_t junk[] = {1, 2, 3, 4};
    node->SetBlob(1, junk, sizeof(junk));
    // Counted after the kNone read, so the extra line below belongs to the undecodable bytes.
    const size_t before = RefusalLines().size();
    EXPECT_EQ(image.ExtractImage(), nullptr);
    EXPECT_EQ(RefusalLines().size(), before + 1);
}

// Gives each test a description manager that knows two versions of Gauge. Version 2 keeps level
// and adds extra, so a version 1 record has something to be converted to.
class VaultStateRecordTest : public VaultNodeAccessTest {
protected:
    void SetUp() override {
        const std::string text = "STATEDESC Gauge { VERSION 1 VAR int level[1] DEFAULT=7 }\n"
                                 "STATEDESC Gauge { VERSION 2 VAR int level[1] DEFAULT=7 "
                                 "VAR int extra[1] DEFAULT=3 }\n";
        auto stream = std::make_unique<crRAMStream>();
        stream->Write(static_cast<uint32_t>(text.size()), text.data());
        // Writing leaves the stream position at the end; without the rewind a reader would find no
        // text.
        stream->Rewind();
        voStreamSource::GetInstance()->InsertFile(voFileName::Join("AccessTestSDL", "gauge.sdl"),
                                                  std::move(stream));
        // The directory has to match the one the file was inserted under, and both steps have to
        // come before Init, which loads the descriptions.
        voSDLMgr::GetInstance()->SetSDLDir("AccessTestSDL");
        voSDLMgr::GetInstance()->Init();
    }
    void TearDown() override {
        voSDLMgr::GetInstance()->DeInit();
        // The override hides the base version, so it has to call it for the vault to be destroyed
        // as well.
        VaultNodeAccessTest::TearDown();
    }
    // The tests compare descriptors by pointer, so a result is meaningful only while the manager
    // is initialised, that is between SetUp and TearDown.
    static const voStateDescriptor* Desc(int version) {
        return voSDLMgr::GetInstance()->FindDescriptor("Gauge", version);
    }
};

TEST_F(VaultStateRecordTest, StateRecordsReadAndWriteWithTheirDescriptions) {
    crRef<NetVaultNode> node = NewNode(kNodeType_SDL);
    VaultSDLNode sdl(node.Get());
    voStateDataRecord empty;
    // A node without state data reads as false, not as an empty record.
    EXPECT_FALSE(sdl.GetStateDataRecord(&empty));

    voStateDataRecord record(Desc(1));
    record.SetFromDefaults(false);
    // 42 differs from the default of 7, so a conversion that fell back to defaults would be
    // noticed.
    ASSERT_TRUE(record.FindVar("level")->Set(42));
    sdl.SetStateDataRecord(&record);
    voStateDataRecord back;
    ASSERT_TRUE(sdl.GetStateDataRecord(&back));
    // Read converted to the newest version, and the node rewritten so.
    EXPECT_EQ(back.GetDescriptor(), Desc(2));
    int level = 0;
    ASSERT_TRUE(back.FindVar("level")->Get(&level));
    EXPECT_EQ(level, 42);
    {
        // Reads the header from the stored bytes directly, without the wrapper, to prove that the
        // read above changed the node and not just the returned record.
        crRAMStream in;
        in.Write(static_cast<uint32_t>(sdl.GetSDLData().size()), sdl.GetSDLData().data());
        in.Rewind();
        ST::string name;
        int version = 0;
        ASSERT_TRUE(voStateDataRecord::ReadStreamHeader(&in, &name, &version));
        EXPECT_EQ(version, 2);
    }
    voStateDataRecord again;
    // Held as a separate copy, so that a rewrite during the next read would show up as a
    // difference.
    const std::vector<uint8_t> converted = sdl.GetSDLData();
    ASSERT_TRUE(sdl.GetStateDataRecord(&again));
    EXPECT_EQ(sdl.GetSDLData(), converted); // the current version stays as it is

    // Bytes that do not read are refused, the record reads as nothing.
    const uint8_t junk[] = {0xFF, 0xFF, 0x00};
    node->SetBlob(1, junk, sizeof(junk));
    const size_t before = RefusalLines().size();
    voStateDataRecord none;
    EXPECT_FALSE(sdl.GetStateDataRecord(&none));
    EXPECT_EQ(RefusalLines().size(), before + 1);
}

TEST_F(VaultStateRecordTest, InitLeavesAReadableRecordAndStoresTheNewestDefaults) {
    crRef<NetVaultNode> node = NewNode(kNodeType_SDL);
    VaultSDLNode sdl(node.Get());
    sdl.InitStateDataRecord("NoSuchState");
    // An unknown description name leaves the node without data.
    EXPECT_TRUE(sdl.GetSDLData().empty());
    sdl.InitStateDataRecord("Gauge");
    voStateDataRecord fresh;
    ASSERT_TRUE(sdl.GetStateDataRecord(&fresh));
    EXPECT_EQ(fresh.GetDescriptor(), Desc(2));
    int extra = 0;
    ASSERT_TRUE(fresh.FindVar("extra")->Get(&extra));
    // Only version 2 has extra, and 3 is its default, so the stored record was made from the
    // newest description.
    EXPECT_EQ(extra, 3);

    voStateDataRecord mine(Desc(2));
    mine.SetFromDefaults(false);
    // 11 instead of the default 3: if the second Init replaced a readable record, the bytes
    // compared below would differ.
    ASSERT_TRUE(mine.FindVar("extra")->Set(11));
    sdl.SetStateDataRecord(&mine);
    const std::vector<uint8_t> held = sdl.GetSDLData();
    sdl.InitStateDataRecord("Gauge");
    EXPECT_EQ(sdl.GetSDLData(), held);
}

TEST_F(VaultNodeAccessTest, CopyToFillsTheAgeRecords) {
    crRef<NetVaultNode> node = NewNode(kNodeType_AgeInfo);
    VaultAgeInfoNode ageInfo(node.Get());
    ageInfo.SetAgeInstanceName("The Garden");
    ageInfo.SetAgeSequenceNumber(0);
    ageInfo.SetAgeLanguage(-1);
    voAgeInfoStruct info;
    // The record starts with a filename and a language that the node does not supply. CopyTo has
    // to take both away, so no old values mix with the new ones.
    info.SetAgeFilename("Old");
    info.SetAgeLanguage(3);
    ageInfo.CopyTo(&info);
    EXPECT_FALSE(info.HasAgeFilename());
    EXPECT_TRUE(info.HasAgeInstanceName());
    EXPECT_TRUE(info.HasAgeInstanceGuid()); // the nil instance included
    EXPECT_FALSE(info.HasAgeLanguage());
    EXPECT_FALSE(info.HasAgeSequenceNumber());

    // A link whose age info is not held clears the link record.
    crRef<RelVaultNode> link = VaultGetOrAddNode(30);
    link->SetNodeType(kNodeType_AgeLink);
    voAgeLinkStruct record;
    record.SetLinkingRules(2);
    VaultAgeLinkNode(link.Get()).CopyTo(&record);
    EXPECT_FALSE(record.HasLinkingRules());

    crRef<RelVaultNode> child = VaultGetOrAddNode(31);
    child->SetNodeType(kNodeType_AgeInfo);
    // Slot 2 of an age info node supplies the age filename, as the last check of this test shows.
    child->SetString64(2, "Garden");
    RelVaultNode::Link(link.Get(), child.Get(), 0, false);
    // The earlier CopyTo cleared the rules, so they are set again. That they now survive shows
    // that only a missing age info child clears the record.
    record.SetLinkingRules(2);
    VaultAgeLinkNode(link.Get()).CopyTo(&record);
    EXPECT_TRUE(record.HasLinkingRules());
    EXPECT_EQ(record.GetAgeInfo()->GetAgeFilename(), ST::string("Garden"));
}

} // namespace
} // namespace test
