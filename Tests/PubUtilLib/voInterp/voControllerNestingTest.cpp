// Compound controllers hold controllers, compound ones too, and are read by
// recursion. The few levels the engine writes read back whole; a record
// nested past the bound, however deep, is refused with one line and leaves
// the outermost controller without parts.
#include "CoreLib/crStream.h"
#include "support/NestedRecord.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voNestedCreatable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// The depth of the chain of compound controllers through slot.
int Depth(voController* c, voController* (voCompoundController::*slot)() const) {
    int depth = 0;
    for (auto* comp = voCompoundController::ConvertNoRef(c); comp;
         comp = voCompoundController::ConvertNoRef((comp->*slot)()))
        depth++;
    return depth;
}

std::vector<uint8_t> Written(crResMgr* mgr, voCreatable* cre) {
    crRAMStream s;
    mgr->WriteCreatable(&s, cre);
    return test::StreamBytes(s);
}

TEST(voCompoundControllerNesting, EngineRecordsReadWholeDeepOnesAreRefusedOnce) {
    test::TestResMgrScope mgr;
    const struct {
        const char* slot;
        void (voCompoundController::*set)(voController*);
        voController* (voCompoundController::*get)() const;
        size_t afterBytes; // the null indices of the slots after it
    } slots[] = {
        {"X", &voCompoundController::SetXController, &voCompoundController::GetXController, 4},
        {"Z", &voCompoundController::SetZController, &voCompoundController::GetZController, 0}};
    for (const auto& slot : slots) {
        SCOPED_TRACE(slot.slot);
        // Three levels, made and written by the engine.
        crRef<voCompoundController> chain;
        for (int i = 0; i < 3; i++) {
            auto* outer = new voCompoundController;
            (outer->*slot.set)(chain.Get());
            if (chain)
                chain->Ref(); // the setter took over a reference
            chain = crRef<voCompoundController>(outer, crStealRef);
        }
        crRef<voCompoundController> one(new voCompoundController, crStealRef);
        const std::vector<uint8_t> oneLevel = Written(mgr.Get(), one.Get());
        ASSERT_EQ(Written(mgr.Get(), chain.Get()),
                  test::NestedRecord(oneLevel, slot.afterBytes, 3));

        const struct {
            int levels;
            bool whole;
        } cases[] = {{3, true},
                     {kMaxCreatableNesting, true},
                     {kMaxCreatableNesting + 1, false},
                     {100000, false}};
        for (const auto& c : cases) {
            const size_t before = test::RefusalLines().size();
            crRAMStream s;
            test::Fill(s, test::NestedRecord(oneLevel, slot.afterBytes, c.levels));
            crRef<voCreatable> read;
            EXPECT_NO_THROW(read = crRef<voCreatable>(mgr->ReadCreatable(&s), crStealRef));
            auto* outer = voCompoundController::ConvertNoRef(read.Get());
            ASSERT_NE(outer, nullptr) << c.levels;
            const std::vector<std::string> lines = test::RefusalLines();
            EXPECT_EQ(Depth(outer, slot.get), c.whole ? c.levels : 1) << c.levels;
            ASSERT_EQ(lines.size(), before + (c.whole ? 0 : 1)) << c.levels;
            if (!c.whole) {
                EXPECT_NE(lines.back().find("voCompoundController: record dropped: creatables "
                                            "nest deeper than 32 levels"),
                          std::string::npos)
                    << lines.back();
                EXPECT_EQ(outer->GetXController(), nullptr);
                EXPECT_EQ(outer->GetYController(), nullptr);
                EXPECT_EQ(outer->GetZController(), nullptr);
            }
        }
    }
}

// The time converter's curve slots read any creatable the record names: a
// chain of compound controllers there shares the one bound, and past it the
// converter keeps no curves and no callbacks (the rest of its record no
// longer stands where it expects it).
TEST(voAnimTimeConvertNesting, CurveSlotSharesTheBound) {
    test::TestResMgrScope mgr;
    crRef<voAnimTimeConvert> atc(new voAnimTimeConvert, crStealRef);
    crRef<voEventCallbackMsg> callback(new voEventCallbackMsg, crStealRef);
    atc->AddCallback(callback.Get());
    const std::vector<uint8_t> written = Written(mgr.Get(), atc.Get());
    // Class index, flags and five floats, then the ease-in curve's slot.
    const size_t slot = 2 + 4 + 5 * 4;
    ASSERT_EQ(written[slot] | written[slot + 1] << 8, kNullCreatableIndex);
    crRef<voCompoundController> one(new voCompoundController, crStealRef);
    const std::vector<uint8_t> oneLevel = Written(mgr.Get(), one.Get());

    for (int levels : {kMaxCreatableNesting - 1, kMaxCreatableNesting, 100000}) {
        const bool whole = levels < kMaxCreatableNesting;
        std::vector<uint8_t> record(written.begin(), written.begin() + slot);
        const std::vector<uint8_t> deep = test::NestedRecord(oneLevel, 4, levels);
        record.insert(record.end(), deep.begin(), deep.end());
        record.insert(record.end(), written.begin() + slot + 2, written.end());
        const size_t before = test::RefusalLines().size();
        crRAMStream s;
        test::Fill(s, record);
        crRef<voCreatable> read;
        EXPECT_NO_THROW(read = crRef<voCreatable>(mgr->ReadCreatable(&s), crStealRef));
        auto* back = voAnimTimeConvert::ConvertNoRef(read.Get());
        ASSERT_NE(back, nullptr) << levels;
        EXPECT_EQ(back->GetEaseInCurve(), nullptr) << levels; // a controller is no curve
        EXPECT_EQ(back->GetNumCallbacks(), whole ? 1u : 0u) << levels;
        EXPECT_EQ(test::RefusalLines().size(), before + (whole ? 0 : 1)) << levels;
    }
}

} // namespace
