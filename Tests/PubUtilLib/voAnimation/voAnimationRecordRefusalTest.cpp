// Channel and applicator records from outside: a name that is cut short or
// not UTF-8 refuses the record with one line and never throws out of the
// reader; a channel's controller nested past the bound is refused the same.
#include "CoreLib/crStream.h"
#include "support/NestedRecord.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voAnimation/voAnimationCreatable.h"
#include "voInterp/voInterpCreatable.h"
#include "voNestedCreatable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// The name a channel or an applicator read.
std::string NameOf(voCreatable* cre) {
    if (auto* channel = voAGChannel::ConvertNoRef(cre))
        return channel->GetName().c_str();
    if (auto* app = voAGApplicator::ConvertNoRef(cre))
        return app->GetChannelName().c_str();
    ADD_FAILURE() << "neither a channel nor an applicator";
    return {};
}

TEST(voAnimationRecords, BadNamesRefuseTheRecord) {
    test::TestResMgrScope mgr;
    // Each class's fields after its name, enough for a whole record.
    const std::vector<uint8_t> tail(64, 0);
    const struct {
        uint16_t index;
        bool applicator; // an enabled byte comes first
    } classes[] = {{voScalarConstantIDX, false},
                   {voPointConstantIDX, false},
                   {voQuatConstantIDX, false},
                   {voMatrixConstantIDX, false},
                   {voScalarControllerChannelIDX, false},
                   {voMatrixControllerChannelIDX, false},
                   {voPointChannelApplicatorIDX, true},
                   {voMatrixChannelApplicatorIDX, true}};
    const struct {
        const char* what;
        std::vector<uint8_t> name; // the safe string as stored
    } names[] = {
        // Stored text is inverted, which its first byte shows by its top bit.
        // Plain: "(" then a lead byte alone.
        {"plain", test::ExpectedBytes().U16(0xF002).U8(0x28).U8(0xC3).Get()},
        // Inverted: "a" then a lone surrogate; "a" then a lead byte alone.
        {"surrogate", test::ExpectedBytes().U16(0xF004).U8(0x9E).U8(0x12).U8(0x5F).U8(0x7F).Get()},
        {"inverted", test::ExpectedBytes().U16(0xF002).U8(0x9E).U8(0x3C).Get()},
    };
    for (const auto& c : classes) {
        for (const auto& n : names) {
            SCOPED_TRACE(testing::Message() << c.index << " " << n.what);
            test::ExpectedBytes record;
            record.U16(c.index);
            if (c.applicator)
                record.U8(1);
            record.Raw(n.name).Raw(tail);
            const size_t before = test::RefusalLines().size();
            crRAMStream s;
            test::Fill(s, record);
            crRef<voCreatable> read;
            EXPECT_NO_THROW(read = crRef<voCreatable>(mgr->ReadCreatable(&s), crStealRef));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(NameOf(read.Get()), "");
            const std::vector<std::string> lines = test::RefusalLines();
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_NE(lines.back().find(std::string(read->ClassName()) + ": record dropped"),
                      std::string::npos)
                << lines.back();
        }
    }
}

TEST(voAnimationRecords, ControllerNestedTooDeepIsRefused) {
    test::TestResMgrScope mgr;
    crRef<voCompoundController> one(new voCompoundController, crStealRef);
    crRAMStream oneStream;
    mgr->WriteCreatable(&oneStream, one.Get());
    for (int levels : {kMaxCreatableNesting - 1, kMaxCreatableNesting, 100000}) {
        const bool whole = levels < kMaxCreatableNesting;
        test::ExpectedBytes record;
        record.U16(voScalarControllerChannelIDX)
            .Safe("clip")
            .Raw(test::NestedRecord(test::StreamBytes(oneStream), 4, levels));
        const size_t before = test::RefusalLines().size();
        crRAMStream s;
        test::Fill(s, record);
        crRef<voCreatable> read;
        EXPECT_NO_THROW(read = crRef<voCreatable>(mgr->ReadCreatable(&s), crStealRef));
        auto* channel = voScalarControllerChannel::ConvertNoRef(read.Get());
        ASSERT_NE(channel, nullptr) << levels;
        EXPECT_EQ(channel->GetName(), "clip");
        EXPECT_EQ(channel->GetController() != nullptr, whole) << levels;
        EXPECT_EQ(test::RefusalLines().size(), before + (whole ? 0 : 1)) << levels;
    }
}

} // namespace
