/*
 * Pins the exact layout of the vault's visit text, spawn point lists and marker lists by writing
 * known values, reading them back and comparing. Malformed input then goes to the same readers, to
 * fix both their result and what they leave in the output argument. The last test checks where the
 * manager type range ends and which node types have a short name. The tests share no state, and
 * the visit reader needs only a text note node built in place, with no vault or server.
 */
#include "voVault/voVaultFormats.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(VaultFormatsTest, VisitInformationHasExactlySevenFields) {
    VaultVisitInfo info;
    info.ageFilename = "Neighborhood";
    info.ageInstanceName = "Bevin";
    info.ageUserDefinedName = "";
    info.ageDescription = "D'ni \xC3\xA9";
    info.ageInstanceUuid = voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c");
    // All bits set is -1 as a signed number, but the writer prints the unsigned value, 4294967295.
    info.ageLanguage = 0xFFFFFFFF;
    info.ageSequenceNumber = 12;
    const ST::string text = VaultWriteVisitInfo(info);
    EXPECT_EQ(text, ST::string("Neighborhood|Bevin||D'ni \xC3\xA9|"
                               "2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c|4294967295|12"));
    // Read back by the note's reader: the empty name stays unset, language
    // -1 clears its flag.
    NetVaultNode node = voVault::TypeTemplate(voVault::kNodeType_TextNote);
    VaultTextNoteNode note(&node);
    note.SetNoteText(text);
    voAgeInfoStruct back;
    ASSERT_TRUE(note.GetVisitInfo(&back));
    EXPECT_EQ(back.GetAgeFilename(), info.ageFilename);
    EXPECT_EQ(back.GetAgeInstanceName(), info.ageInstanceName);
    EXPECT_FALSE(back.HasAgeUserDefinedName());
    EXPECT_EQ(back.GetAgeDescription(), info.ageDescription);
    EXPECT_EQ(back.GetAgeInstanceGuid(), info.ageInstanceUuid);
    EXPECT_FALSE(back.HasAgeLanguage());
    EXPECT_EQ(static_cast<uint32_t>(back.GetAgeSequenceNumber()), info.ageSequenceNumber);

    // Default values still produce all the separators: six bars for seven fields, with the nil
    // instance written out in full.
    const ST::string nil = VaultWriteVisitInfo(VaultVisitInfo());
    EXPECT_EQ(nil, ST::string("||||00000000-0000-0000-0000-000000000000|0|0"));

    struct Case {
        const char* text;
        bool ok;
    };
    // The number of fields decides: six and eight are refused, seven pass even with an empty
    // second field. The fifth field "e" is no valid instance, yet that alone does not refuse the
    // text.
    const Case cases[] = {
        {"a|b|c|d|e|1", false},
        {"a|b|c|d|e|1|2|3", false},
        {"a||c|d|e|1|2", true},
        {"", false},
    };
    for (const Case& c : cases) {
        note.SetNoteText(c.text);
        voAgeInfoStruct read;
        // A marker value, so that a refused read which had already written into the record would
        // show.
        read.SetAgeFilename("kept?");
        EXPECT_EQ(note.GetVisitInfo(&read), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(read.GetAgeFilename(), ST::string("kept?")) << c.text;
        }
    }
}

TEST(VaultFormatsTest, SpawnPointListsDropEmptyPieces) {
    const std::vector<voSpawnPointInfo> points{
        voSpawnPointInfo("Default", "LinkInPointDefault"),
        voSpawnPointInfo("Ferry", "LinkInPointFerry", "FerryCam")};
    // The first point has no camera stack, yet its second colon is still written before the
    // semicolon.
    const std::vector<uint8_t> blob = VaultWriteSpawnPoints(points);
    EXPECT_EQ(std::string(blob.begin(), blob.end()),
              "Default:LinkInPointDefault:;Ferry:LinkInPointFerry:FerryCam;");
    EXPECT_EQ(VaultReadSpawnPoints(blob.data(), blob.size()), points);

    // An empty title shifts the name and the camera stack forward; pieces
    // past the third are ignored; empty entries are dropped.
    const std::string text = ":Spawn:Cam;;A:B:C:D";
    // The last entry lacks a closing semicolon and still counts, while the gap between the two
    // semicolons yields nothing, hence two points.
    const std::vector<voSpawnPointInfo> read =
        VaultReadSpawnPoints(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], voSpawnPointInfo("Spawn", "Cam", ""));
    EXPECT_EQ(read[1], voSpawnPointInfo("A", "B", "C"));
    EXPECT_TRUE(VaultReadSpawnPoints(nullptr, 0).empty());
}

TEST(VaultFormatsTest, MarkerListsRoundTripAndShortBlobsHoldNone) {
    const std::vector<VaultMarker> markers{{1, "city", 1.f, 2.f, 3.f, "first"},
                                           {2, "Teledahn", -4.f, 0.5f, 9.f, ""}};
    const std::vector<uint8_t> blob = VaultWriteMarkers(markers);
    std::vector<VaultMarker> back;
    ASSERT_TRUE(VaultReadMarkers(blob.data(), blob.size(), &back));
    EXPECT_EQ(back, markers);

    // Fewer than four bytes cannot hold the count. That reads as an empty list, not as an error,
    // and the output starts with one marker to show that it gets cleared.
    for (size_t size = 0; size < 4; ++size) {
        std::vector<VaultMarker> none{markers[0]};
        EXPECT_TRUE(VaultReadMarkers(blob.data(), size, &none)) << size;
        EXPECT_TRUE(none.empty()) << size;
    }

    // A count the bytes cannot hold, and a marker cut short: refused, with
    // the markers read whole before the cut.
    const std::vector<uint8_t> huge{0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    // The output still holds two markers from the round trip, so finding it empty proves that a
    // refused read clears it too.
    EXPECT_FALSE(VaultReadMarkers(huge.data(), huge.size(), &back));
    EXPECT_TRUE(back.empty());
    // The missing byte belongs to the second marker, so the first one is kept.
    EXPECT_FALSE(VaultReadMarkers(blob.data(), blob.size() - 1, &back));
    EXPECT_EQ(back, std::vector<VaultMarker>{markers[0]});
    std::vector<uint8_t> promised = blob;
    // The count is stored low byte first, so changing this byte alone turns 2 into 255.
    promised[0] = 0xFF; // 255 markers, two there
    EXPECT_FALSE(VaultReadMarkers(promised.data(), promised.size(), &back));
    EXPECT_EQ(back, markers);
}

TEST(VaultNodeTypesTest, ManagerTypesAndShortNames) {
    EXPECT_FALSE(voVault::IsManagerNodeType(1));
    EXPECT_TRUE(voVault::IsManagerNodeType(2));
    EXPECT_TRUE(voVault::IsManagerNodeType(20));
    EXPECT_FALSE(voVault::IsManagerNodeType(21));
    EXPECT_STREQ(voVault::NodeTypeShortName(22), "FLDR");
    EXPECT_STREQ(voVault::NodeTypeShortName(35), "MRKRGAME");
    // Type 4 lies inside the manager range from 2 to 20 and still has no short name.
    EXPECT_STREQ(voVault::NodeTypeShortName(4), "???");
    EXPECT_STREQ(voVault::NodeTypeShortName(36), "???");
}

} // namespace
