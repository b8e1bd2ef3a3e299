/*
 * Puts the stream and UUID wrappers through in-memory records and checks the exact bytes, the
 * stream position and what a refused read leaves behind. Input comes through ReadView, so an
 * overrun throws instead of passing unnoticed. A refusal is measured as growth of RefusalLines
 * across one read, so lines logged earlier do not matter.
 */
#include "NetTestSupport.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"

#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnNetCommon/voCreatableStream.h"
#include "vnNetCommon/voCreatableUuid.h"

#include <gtest/gtest.h>

#include <vector>

using nettest::ReadView;
using test::RefusalLines;
using test::StreamBytes;
using Bytes_t = std::vector<uint8_t>;

TEST(voCreatableStream, WritesLengthAndBytesAndStaysRewound) {
    voCreatableStream cs;
    cs.GetStream()->Write(3, "xyz");
    crRAMStream out;
    cs.Write(&out, nullptr);
    // The count 3 comes first as four bytes, low byte first, then the data without a terminator.
    EXPECT_EQ(StreamBytes(out), (Bytes_t{0x03, 0, 0, 0, 'x', 'y', 'z'}));
    EXPECT_EQ(cs.GetStream()->GetPosition(), 0u);
}

TEST(voCreatableStream, ReadOverwritesTheStartAndKeepsTheRest) {
    voCreatableStream cs;
    cs.GetStream()->Write(5, "hello");
    // The count 2 covers only J and E: they replace "he", the end stays at 5, and "llo" survives.
    ReadView view({0x02, 0, 0, 0, 'J', 'E'});
    cs.Read(view.Get(), nullptr);
    EXPECT_EQ(cs.GetStream()->GetPosition(), 0u);
    ASSERT_EQ(cs.GetStream()->GetEOF(), 5u);
    char bytes[5];
    cs.GetStream()->Read(5, bytes);
    EXPECT_EQ(std::string(bytes, 5), "JEllo");
}

TEST(voCreatableStream, LengthBeyondTheRecordIsRefused) {
    voCreatableStream cs;
    cs.GetStream()->Write(2, "ok");
    const size_t before = RefusalLines().size();
    ReadView view({0xFF, 0xFF, 0xFF, 0x7F, 'a'}); // claims 2 GiB
    cs.Read(view.Get(), nullptr);
    EXPECT_EQ(RefusalLines().size(), before + 1);
    EXPECT_EQ(cs.GetStream()->GetEOF(), 2u); // untouched
}

TEST(voCreatableUuid, NilWhenMadeAndStreamsItsSixteenBytes) {
    voCreatable* made = voFactory::Create(voCreatableUuidIDX);
    ASSERT_NE(made, nullptr);
    auto* uuid = voCreatableUuid::ConvertNoRef(made);
    ASSERT_NE(uuid, nullptr);
    EXPECT_TRUE(uuid->IsNull());

    Bytes_t record(16);
    // Sixteen different bytes, so a swapped or dropped byte would show in the round trip.
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<uint8_t>(i + 1);
    ReadView view(record);
    uuid->Read(view.Get(), nullptr);
    crRAMStream out;
    uuid->Write(&out, nullptr);
    EXPECT_EQ(StreamBytes(out), record);

    const size_t before = RefusalLines().size();
    ReadView shortView({1, 2, 3});
    uuid->Read(shortView.Get(), nullptr);
    EXPECT_EQ(RefusalLines().size(), before + 1);
    EXPECT_EQ(uuid->fData[0], 1); // kept
    // Gives back the reference from Create; uuid points to the same object and must not be used
    // afterwards.
    made->UnRef();
}

TEST(voCreatableStream, MadeByIndexEmpty) {
    voCreatable* made = voFactory::Create(voCreatableStreamIDX);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(voCreatableStream::ConvertNoRef(made)->GetStream()->GetEOF(), 0u);
    made->UnRef();
}
