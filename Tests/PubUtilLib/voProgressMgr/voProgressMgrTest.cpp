#include "voProgressMgr/voProgressMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What one update looked like from the outside, taken while the display hook
// or the callback ran.
struct Seen {
    std::string who; // "display" or "callback"
    std::string title;
    float value;
    uint8_t flags;
    std::vector<float> overallValues; // values of the operations registered before it
};

Seen Snapshot(const char* who, voOperationProgress* op) {
    Seen s{who, op->GetTitle().c_str(), op->GetProgress(), op->GetFlags(), {}};
    for (voOperationProgress* p = op->GetNext(); p; p = p->GetNext())
        s.overallValues.push_back(p->GetProgress());
    return s;
}

std::vector<Seen>* gCallbackLog = nullptr;
void RecordCallback(voOperationProgress* op) {
    if (gCallbackLog)
        gCallbackLog->push_back(Snapshot("callback", op));
}
void OtherCallback(voOperationProgress*) {}

// The display a renderer would install, reduced to a recorder of its hooks.
class RecordingProgressMgr : public voProgressMgr {
public:
    int fActivations = 0;
    int fDeactivations = 0;
    std::vector<Seen> fLog;

protected:
    void IDerivedCallbackProc(voOperationProgress* op) override {
        fLog.push_back(Snapshot("display", op));
    }
    void Activate() override { ++fActivations; }
    void Deactivate() override { ++fDeactivations; }
};

class ProgressMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCallbackLog = &fMgr.fLog;
        fMgr.SetCallbackProc(RecordCallback);
    }
    void TearDown() override { gCallbackLog = nullptr; }

    std::vector<Seen> DisplayLog() const {
        std::vector<Seen> out;
        for (const Seen& s : fMgr.fLog)
            if (s.who == "display")
                out.push_back(s);
        return out;
    }

    RecordingProgressMgr fMgr;
};

TEST_F(ProgressMgrTest, InstanceLivesWithTheManager) {
    EXPECT_EQ(voProgressMgr::GetInstance(), &fMgr);
    {
        auto other = std::make_unique<voProgressMgr>();
        EXPECT_EQ(voProgressMgr::GetInstance(), other.get());
    }
    EXPECT_EQ(voProgressMgr::GetInstance(), nullptr);
}

TEST_F(ProgressMgrTest, ActivationFollowsTheListAndKeepsTheFirstStaticText) {
    EXPECT_FALSE(fMgr.IsActive());
    auto first = fMgr.RegisterOperation(0, "first", voProgressMgr::kUpdateText);
    EXPECT_TRUE(fMgr.IsActive());
    EXPECT_EQ(fMgr.fActivations, 1);
    EXPECT_EQ(fMgr.GetCurrentStaticText(), voProgressMgr::kUpdateText);

    auto second = fMgr.RegisterOperation(0, "second", voProgressMgr::kNone);
    EXPECT_EQ(fMgr.fActivations, 1);
    EXPECT_EQ(fMgr.GetCurrentStaticText(), voProgressMgr::kUpdateText);

    first.reset();
    EXPECT_TRUE(fMgr.IsActive());
    EXPECT_EQ(fMgr.fDeactivations, 0);
    EXPECT_EQ(fMgr.GetCurrentStaticText(), voProgressMgr::kUpdateText);

    second.reset();
    EXPECT_FALSE(fMgr.IsActive());
    EXPECT_EQ(fMgr.fDeactivations, 1);
    EXPECT_EQ(fMgr.GetCurrentStaticText(), voProgressMgr::kNone);

    // A new first registration chooses again.
    auto third = fMgr.RegisterOperation(0, "third", voProgressMgr::kNone);
    EXPECT_EQ(fMgr.fActivations, 2);
    EXPECT_EQ(fMgr.GetCurrentStaticText(), voProgressMgr::kNone);
}

TEST_F(ProgressMgrTest, ListIsNewestFirstAndEndingUnlinksFromAnyPlace) {
    auto a = fMgr.RegisterOperation(0, "a");
    auto b = fMgr.RegisterOperation(0, "b");
    auto c = fMgr.RegisterOperation(0, "c");
    EXPECT_EQ(fMgr.GetOperations(), c.get());
    EXPECT_EQ(c->GetNext(), b.get());
    EXPECT_EQ(b->GetNext(), a.get());
    EXPECT_EQ(a->GetNext(), nullptr);
    EXPECT_EQ(a->GetPrev(), b.get());
    EXPECT_EQ(b->GetPrev(), c.get());
    EXPECT_EQ(c->GetPrev(), nullptr);

    b.reset();
    EXPECT_EQ(c->GetNext(), a.get());
    EXPECT_EQ(a->GetPrev(), c.get());

    c.reset();
    EXPECT_EQ(fMgr.GetOperations(), a.get());
    EXPECT_EQ(a->GetPrev(), nullptr);
}

TEST_F(ProgressMgrTest, NewOperationState) {
    auto plain = fMgr.RegisterOperation(0, nullptr);
    EXPECT_EQ(plain->GetTitle(), "");
    EXPECT_FLOAT_EQ(plain->GetProgress(), 0.0f);
    EXPECT_FLOAT_EQ(plain->GetMax(), 0.0f);
    EXPECT_EQ(plain->GetContext(), 0u);
    EXPECT_TRUE(plain->GetStatusText().empty());
    EXPECT_TRUE(plain->GetInfoText().empty());
    EXPECT_GE(plain->GetStartTime(), 0.0);
    // The registration was the init update; once it is over the next change
    // is the first.
    EXPECT_EQ(plain->GetFlags(), voOperationProgress::kFirstUpdate);

    auto drawn = fMgr.RegisterOperation(5, "drawn", voProgressMgr::kNone, false, true);
    EXPECT_TRUE(drawn->AlwaysDrawText());
    EXPECT_FALSE(drawn->IsOverallProgress());
    EXPECT_FLOAT_EQ(drawn->GetMax(), 5.0f);

    auto overall = fMgr.RegisterOverallOperation(0, "overall", voProgressMgr::kNone, false);
    EXPECT_TRUE(overall->IsOverallProgress());
    EXPECT_FALSE(overall->AlwaysDrawText());
    EXPECT_FALSE(overall->ShouldCancel());
    EXPECT_FALSE(overall->IsAborting());
    EXPECT_FALSE(overall->IsRetry());
}

TEST_F(ProgressMgrTest, ValueNeverPassesTheLength) {
    struct Case {
        const char* name;
        float length;
        float start;
        float incrementBy; // applied after start
        float expected;
    };
    const Case cases[] = {
        {"below length", 10, 2, 3, 5},           {"reaches length", 10, 8, 2, 10},
        {"capped at length", 10, 8, 5, 10},      {"no length keeps zero", 0, 0, 3, 0},
        {"set above length is cut", 4, 9, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = fMgr.RegisterOperation(0, c.name);
        op->SetLength(c.length);
        op->SetHowMuch(c.start);
        op->Increment(c.incrementBy);
        EXPECT_FLOAT_EQ(op->GetProgress(), c.expected);
    }

    auto op = fMgr.RegisterOperation(0, "shrinks");
    op->SetLength(10);
    op->SetHowMuch(7);
    op->SetLength(3);
    EXPECT_FLOAT_EQ(op->GetProgress(), 3.0f);
    op->SetLength(20);
    EXPECT_FLOAT_EQ(op->GetProgress(), 3.0f);
}

TEST_F(ProgressMgrTest, UpdatePhasesAndHookOrder) {
    auto op = fMgr.RegisterOperation(0, "op");
    op->SetLength(10);
    op->Increment(1);
    op.reset();

    using F = voOperationProgress;
    // Every update reaches the display hook and then the callback.
    ASSERT_EQ(fMgr.fLog.size(), 8u);
    for (size_t i = 0; i < fMgr.fLog.size(); i += 2) {
        EXPECT_EQ(fMgr.fLog[i].who, "display");
        EXPECT_EQ(fMgr.fLog[i + 1].who, "callback");
        EXPECT_EQ(fMgr.fLog[i].flags, fMgr.fLog[i + 1].flags);
    }
    EXPECT_EQ(fMgr.fLog[0].flags, F::kInitUpdate);  // registration
    EXPECT_EQ(fMgr.fLog[2].flags, F::kFirstUpdate); // SetLength
    EXPECT_EQ(fMgr.fLog[4].flags, 0);               // Increment
    EXPECT_EQ(fMgr.fLog[6].flags, F::kLastUpdate);  // end
    EXPECT_FLOAT_EQ(fMgr.fLog[6].value, 1.0f);
}

TEST_F(ProgressMgrTest, TextsAndContextDoNotUpdate) {
    auto op = fMgr.RegisterOperation(0, "op");
    const size_t before = fMgr.fLog.size();
    op->SetTitle("renamed");
    op->SetStatusText("status");
    op->SetInfoText("info");
    op->SetContext(42);
    EXPECT_EQ(fMgr.fLog.size(), before);
    EXPECT_EQ(op->GetTitle(), "renamed");
    EXPECT_EQ(op->GetStatusText(), "status");
    EXPECT_EQ(op->GetInfoText(), "info");
    EXPECT_EQ(op->GetContext(), 42u);
}

TEST_F(ProgressMgrTest, OverallShowsChildOnlyDuringUpdatesAndKeepsItsFinalValue) {
    auto overall = fMgr.RegisterOverallOperation(0, "overall");
    overall->SetLength(100);
    overall->SetHowMuch(10);
    auto child = fMgr.RegisterOperation(0, "child");
    child->SetLength(50);
    fMgr.fLog.clear();

    child->Increment(5);
    ASSERT_EQ(DisplayLog().size(), 1u);
    EXPECT_EQ(DisplayLog()[0].overallValues, std::vector<float>({15.0f}));
    EXPECT_FLOAT_EQ(overall->GetProgress(), 10.0f);

    child->Increment(3);
    EXPECT_EQ(DisplayLog()[1].overallValues, std::vector<float>({18.0f}));
    EXPECT_FLOAT_EQ(overall->GetProgress(), 10.0f);

    child.reset();
    EXPECT_EQ(DisplayLog()[2].overallValues, std::vector<float>({18.0f}));
    EXPECT_FLOAT_EQ(overall->GetProgress(), 18.0f);

    // Ending an overall operation runs no last update for it.
    fMgr.fLog.clear();
    overall.reset();
    EXPECT_TRUE(fMgr.fLog.empty());
    EXPECT_EQ(fMgr.fDeactivations, 1);
}

TEST_F(ProgressMgrTest, OnlyTheUnbrokenRunOfOverallOperationsSums) {
    auto outer = fMgr.RegisterOverallOperation(0, "outer");
    auto plain = fMgr.RegisterOperation(0, "plain");
    auto inner1 = fMgr.RegisterOverallOperation(0, "inner1");
    auto inner2 = fMgr.RegisterOverallOperation(0, "inner2");
    auto child = fMgr.RegisterOperation(0, "child");
    child->SetLength(10);
    fMgr.fLog.clear();

    child->SetHowMuch(4);
    // Seen from the child: inner2, inner1, plain, outer.
    EXPECT_EQ(DisplayLog()[0].overallValues, std::vector<float>({4.0f, 4.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(inner1->GetProgress(), 0.0f);
    EXPECT_FLOAT_EQ(inner2->GetProgress(), 0.0f);

    child.reset();
    EXPECT_FLOAT_EQ(inner1->GetProgress(), 4.0f);
    EXPECT_FLOAT_EQ(inner2->GetProgress(), 4.0f);
    EXPECT_FLOAT_EQ(plain->GetProgress(), 0.0f);
    EXPECT_FLOAT_EQ(outer->GetProgress(), 0.0f);
}

TEST_F(ProgressMgrTest, CallbackProcCanBeSwapped) {
    EXPECT_EQ(fMgr.SetCallbackProc(OtherCallback), &RecordCallback);
    auto op = fMgr.RegisterOperation(0, "quiet");
    EXPECT_EQ(fMgr.fLog.size(), 1u); // the display hook only
    EXPECT_EQ(fMgr.SetCallbackProc(nullptr), &OtherCallback);
    op->SetLength(1);
    EXPECT_EQ(fMgr.fLog.size(), 2u);
}

TEST(ProgressMgr, DestroyingTheManagerEndsEveryOperation) {
    std::vector<Seen> log;
    gCallbackLog = &log;
    auto mgr = std::make_unique<voProgressMgr>();
    mgr->SetCallbackProc(RecordCallback);
    auto older = mgr->RegisterOperation(0, "older");
    older->SetLength(3);
    older->SetHowMuch(2);
    auto newer = mgr->RegisterOperation(0, "newer");
    log.clear();

    mgr.reset();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].title, "newer");
    EXPECT_EQ(log[1].title, "older");
    EXPECT_TRUE(log[0].flags & voOperationProgress::kLastUpdate);
    EXPECT_EQ(older->GetNext(), nullptr);
    EXPECT_EQ(newer->GetNext(), nullptr);

    // Ended operations are plain records: changing and destroying them no
    // longer reaches the manager.
    older->Increment(1);
    EXPECT_FLOAT_EQ(older->GetProgress(), 3.0f);
    older.reset();
    newer.reset();
    EXPECT_EQ(log.size(), 2u);
    gCallbackLog = nullptr;
}

TEST_F(ProgressMgrTest, StatisticsFromElapsedTime) {
    struct Case {
        const char* name;
        float length;
        float value;
        double elapsed;
        uint32_t elapsedSecs;
        float rate;
        uint32_t remaining;
    };
    const Case cases[] = {
        {"steady", 100, 25, 10.2, 10, 2.451f, 30},
        {"fractional seconds truncate", 10, 3, 2.5, 2, 1.2f, 5},
        {"finished", 10, 10, 4.5, 4, 2.222f, 0},
        {"no time passed", 10, 5, 0.0, 0, 0.0f, 0},
        {"no progress yet", 10, 0, 5.5, 5, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = fMgr.RegisterOperation(0, c.name);
        op->SetLength(c.length);
        op->SetHowMuch(c.value);
        op->IUpdateStats(op->GetStartTime() + c.elapsed);
        EXPECT_EQ(op->GetElapsedSecs(), c.elapsedSecs);
        EXPECT_NEAR(op->GetAmtPerSec(), c.rate, 0.001);
        EXPECT_EQ(op->GetRemainingSecs(), c.remaining);
    }

    // Elapsed time is a distance: a clock reading before the start counts
    // the same way.
    auto op = fMgr.RegisterOperation(0, "backwards");
    op->SetLength(100);
    op->SetHowMuch(25);
    op->IUpdateStats(op->GetStartTime() - 10.2);
    EXPECT_EQ(op->GetElapsedSecs(), 10u);
    EXPECT_EQ(op->GetRemainingSecs(), 30u);
}

TEST(ProgressMgrPictures, StaticTextsAndLoadingFrames) {
    EXPECT_STREQ(voProgressMgr::GetStaticTextID(voProgressMgr::kNone), "xLoading_Linking_Text.png");
    EXPECT_STREQ(voProgressMgr::GetStaticTextID(voProgressMgr::kUpdateText),
                 "xLoading_Updating_Text.png");
    EXPECT_EQ(voProgressMgr::GetStaticTextID(voProgressMgr::kNumStaticTexts), nullptr);

    voProgressMgr::fImageRotation = {"xLoading_Linking.01.png", "xLoading_Linking.02.png"};
    EXPECT_EQ(voProgressMgr::NumLoadingFrames(), 2u);
    EXPECT_EQ(voProgressMgr::GetLoadingFrameID(1), "xLoading_Linking.02.png");
    EXPECT_EQ(voProgressMgr::GetLoadingFrameID(2), "");
    voProgressMgr::fImageRotation.clear();
}

} // namespace
