/*
 * Checks how a net group id is built, compared and streamed. An id joins a location, a flag byte
 * and a description, but the record leaves out the description and equality looks at the location
 * alone. Records are written to a RAM stream and read back through a ReadView, and a refused read
 * shows as growth of RefusalLines().
 */
#include "NetTestSupport.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voNetGroupId.h"

#include <gtest/gtest.h>

#include <vector>

using nettest::ReadView;
using test::RefusalLines;
using test::StreamBytes;
using Bytes_t = std::vector<uint8_t>;

TEST(voNetGroupId, FixedGroups) {
    struct Row {
        const voNetGroupId* group;
        uint32_t seq;
        bool constant;
    };
    // The five groups take consecutive sequence numbers, and the unknown group is the one that is
    // not constant.
    const Row rows[] = {
        {&voNetGroup::kNetGroupUnknown, 0xFF000001, false},
        {&voNetGroup::kNetGroupLocalPlayer, 0xFF000002, true},
        {&voNetGroup::kNetGroupRemotePlayer, 0xFF000003, true},
        {&voNetGroup::kNetGroupLocalPhysicals, 0xFF000004, true},
        {&voNetGroup::kNetGroupRemotePhysicals, 0xFF000005, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seq);
        EXPECT_EQ(row.group->Room().GetSequenceNumber(), row.seq);
        EXPECT_EQ(row.group->Room().GetFlags(), voLocation::kReserved);
        EXPECT_EQ(row.group->IsConstant(), row.constant);
        EXPECT_TRUE(row.group->GetDesc().empty());
    }
    voNetGroupId none;
    EXPECT_EQ(none.Room(), voLocation::kInvalidLoc);
    EXPECT_EQ(none.GetFlags(), 0);
}

TEST(voNetGroupId, EqualityComparesOnlyTheLocation) {
    voNetGroupId a(voLocation(40, 0), 0);
    voNetGroupId b(voLocation(40, voLocation::kItinerant), voNetGroupId::kNetGroupConstant);
    b.SetDesc("other");
    EXPECT_EQ(a, b);
    // The reserved flag counts in the comparison, although the itinerant flag above does not.
    EXPECT_NE(a, voNetGroupId(voLocation(40, voLocation::kReserved), 0));
    EXPECT_NE(a, voNetGroupId(voLocation(41, 0), 0));
}

TEST(voNetGroupId, SevenByteRecordWithoutDescription) {
    voNetGroupId group(voLocation(0x01020304, 0x0506), voNetGroupId::kNetGroupConstant);
    group.SetDesc("not streamed");
    crRAMStream stream;
    group.Write(&stream);
    // Four bytes of sequence number and two of location flags, both low byte first, then one byte
    // of group flags.
    EXPECT_EQ(StreamBytes(stream), (Bytes_t{0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x01}));

    ReadView view(StreamBytes(stream));
    voNetGroupId back;
    // The record has no description to restore, so the one set here must survive the read.
    back.SetDesc("kept");
    ASSERT_TRUE(back.Read(view.Get()));
    EXPECT_EQ(back.Room().GetSequenceNumber(), 0x01020304u);
    EXPECT_EQ(back.Room().GetFlags(), 0x0506);
    EXPECT_TRUE(back.IsConstant());
    EXPECT_EQ(back.GetDesc(), ST::string("kept"));

    const size_t before = RefusalLines().size();
    // Six bytes are one short of the seven-byte record.
    ReadView shortView({1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(back.Read(shortView.Get()));
    EXPECT_EQ(RefusalLines().size(), before + 1);
}
