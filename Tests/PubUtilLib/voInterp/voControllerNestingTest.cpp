// Compound controllers hold controllers, compound ones too, and are read by
// recursion. The few levels the engine writes read back whole; a record
// nested past the bound, however deep, is refused with one line and leaves
// the outermost controller without parts.
#include "CoreLib/crStream.h"
#include "support/NestedRecord.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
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

} // namespace
