#include "voStatGather/voProfileManagerFull.h"

#include "ProfileFrames.h"
#include "support/TempDir.h"
#include "voDebugText.h"
#include "voPlate.h"
#include "voStatGather/voProfileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

using B = voProfileBase;
using test::ProfileFrames;
constexpr uint64_t kMs = ProfileFrames::kMs;

// A debug-text writer with a fixed-width font: every character is 6 pixels
// wide and lines are 10 pixels high. It records every call, including those a
// real writer would drop, so that the layout can be checked.
class RecordingText : public voDebugText {
public:
    struct Draw {
        int x, y;
        std::string text;
        uint32_t color;
        int style;
        bool operator==(const Draw&) const = default;
    };

    bool fHasManager = true;
    bool fHasFont = true;
    std::vector<Draw> fDraws;

    void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                    uint8_t style) override {
        fDraws.push_back({x, y, text.c_str(), color, style});
    }
    bool HasManager() const override { return fHasManager; }
    bool HasFont() const override { return fHasManager && fHasFont; }
    uint16_t GetFontHeight() const override { return HasFont() ? 10 : 0; }
    uint32_t CalcStringWidth(const ST::string& text) const override {
        return HasFont() ? uint32_t(6 * text.size()) : 0;
    }

    const Draw* Find(const std::string& text) const {
        for (const Draw& d : fDraws)
            if (d.text == text)
                return &d;
        return nullptr;
    }
};

class RecordingGraph : public voGraphPlate {
public:
    explicit RecordingGraph(const char* title) : fTitle(title) {}

    void SetPosition(float x, float y, float depth) override {
        fX = x;
        fY = y;
        fDepth = depth;
    }
    void SetVisible(bool visible) override { fVisible = visible; }
    ST::string GetTitle() const override { return fTitle; }
    void AddData(int32_t v1, int32_t v2, int32_t v3, int32_t v4) override {
        fSamples.push_back({v1, v2, v3, v4});
    }
    void AddData(const std::vector<int32_t>& values) override { fSamples.push_back(values); }

    ST::string fTitle;
    float fX = 0, fY = 0, fDepth = 0;
    bool fVisible = false;
    std::vector<std::vector<int32_t>> fSamples;
};

constexpr uint32_t W = voDebugText::kColorWhite;
constexpr int kBold = voDebugText::kStyleBold;
constexpr int kPlain = voDebugText::kStylePlain;

// Leaves the process-wide display as it found it: nothing shown, no writer.
class ProfileDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { voDebugText::SetInstance(&fText); }
    void TearDown() override {
        for (const char* group : fShownGroups)
            Full().ShowGroup(group);
        if (Full().GetShowLaps())
            Full().ShowLaps(nullptr, nullptr);
        Full().SetMinLap(0);
        Full().HideDetailGraph();
        voDebugText::SetInstance(nullptr);
    }

    static voProfileManagerFull& Full() { return voProfileManagerFull::Instance(); }
    void Show(const char* group) {
        Full().ShowGroup(group);
        fShownGroups.push_back(group);
    }

    RecordingText fText;
    ProfileFrames fFrames;
    std::vector<const char*> fShownGroups;
};

TEST_F(ProfileDisplayTest, NothingChosenDrawsNothing) {
    Full().Update();
    EXPECT_TRUE(fText.fDraws.empty());
}

TEST_F(ProfileDisplayTest, GroupsAsColumnsInCaseInsensitiveOrder) {
    voProfileVar sent("Sent", "Net", B::kDisplayCount);
    voProfileVar lag("Lag", "Net", B::kDisplayTime);
    voProfileVar mem("Mem", "alpha", B::kDisplayMem);
    voProfileVar hidden("Hidden", "NotShown", B::kDisplayCount);
    lag.SetActive(true);

    // Frame 1 gives the averages, frame 2 the current values.
    fFrames.Begin();
    sent.Set(1000);
    mem.Set(512);
    lag.BeginTiming(0);
    lag.EndTiming(10 * kMs);
    fFrames.End();
    fFrames.Advance(1001);
    fFrames.Begin();
    sent.Set(1234567);
    mem.Set(2048);
    lag.BeginTiming(0);
    lag.EndTiming(5 * kMs);
    lag.BeginTiming(0);
    lag.EndTiming(11666667);
    fFrames.End();

    Show("Net");
    Show("alpha");
    EXPECT_TRUE(Full().IsShowingGroup("NET"));
    Full().Update();

    // Widths at 6 pixels a character: a column is its widest text + 1, at
    // least "000.0 ms" (48) + 1; names also reserve "[000]" (30).
    const std::vector<RecordingText::Draw> expected = {
        // "alpha" first: groups are ordered without regard to case.
        {10, 10, "alpha", W, kBold},
        {10, 22, "Mem", W, kPlain},
        {69, 10, "Avg", W, kBold},
        {69, 22, "512 b", W, kPlain},
        {128, 10, "Cur", W, kBold},
        {128, 22, "2 KB", W, kPlain},
        {187, 10, "Max", W, kBold},
        {187, 22, "2 KB", W, kPlain},
        // 10 pixels below alpha's last line.
        {10, 44, "Net", W, kBold},
        {10, 56, "Sent", W, kPlain},
        {10, 68, "Lag[2]", W, kPlain},
        {75, 44, "Avg", W, kBold},
        {75, 56, "1,000", W, kPlain},
        {75, 68, "10.00 ms", W, kPlain},
        {134, 44, "Cur", W, kBold},
        {134, 56, "1,234,567", W, kPlain},
        {134, 68, "16.67 ms", W, kPlain},
        {199, 44, "Max", W, kBold},
        {199, 56, "1,234,567", W, kPlain},
        {199, 68, "16.67 ms", W, kPlain},
    };
    EXPECT_EQ(fText.fDraws, expected);
}

TEST_F(ProfileDisplayTest, LineHeightAndWidthsFollowTheFont) {
    voProfileVar var("Only", "Fonts", B::kDisplayCount);
    Show("Fonts");
    struct Case {
        const char* name;
        bool manager;
        bool font;
        int lineY; // the counter's line below the title at 10
        int avgX;  // names width + 20
        int maxX;  // names + avg + cur widths + 40
    };
    const Case cases[] = {
        {"font", true, true, 22, 75, 193},
        {"manager without font", true, false, 22, 21, 43},
        {"no manager", false, false, 12, 21, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fText.fHasManager = c.manager;
        fText.fHasFont = c.font;
        fText.fDraws.clear();
        Full().Update();
        ASSERT_EQ(fText.fDraws.size(), 8u);
        EXPECT_EQ(fText.fDraws[1].y, c.lineY);
        EXPECT_EQ(fText.fDraws[2].x, c.avgX);
        EXPECT_EQ(fText.fDraws[6].x, c.maxX);
    }
}

TEST_F(ProfileDisplayTest, LapsBesideTheColumns) {
    voProfileVar work("Work", "Laps", B::kDisplayTime);
    Full().ShowLaps("Laps", "Work");
    ASSERT_EQ(Full().GetShowLaps(), &work);
    EXPECT_TRUE(work.GetLapsActive());

    fFrames.Begin();
    uint64_t ms = 1;
    for (const char* lap : {"a", "b", "c"}) {
        work.BeginLap(0, lap);
        work.EndLap(ms++ * kMs, lap);
    }
    fFrames.End();

    struct Case {
        const char* name;
        uint32_t minLap;
        uint32_t minLapAfter;
        std::vector<RecordingText::Draw> expected;
    };
    const Case cases[] = {
        {"from the first lap",
         0,
         0,
         {{10, 10, "Avg", W, kBold},
          {10, 22, "0.00 ms", W, kPlain},
          {10, 34, "0.00 ms", W, kPlain},
          {10, 46, "0.00 ms", W, kPlain},
          {69, 10, "Laps - Work", W, kBold},
          {69, 22, "a", W, kPlain},
          {69, 34, "b", W, kPlain},
          {69, 46, "c", W, kPlain},
          {146, 10, "Cur", W, kBold},
          {146, 22, "1.00 ms", W, kPlain},
          {146, 34, "2.00 ms", W, kPlain},
          {146, 46, "3.00 ms", W, kPlain}}},
        {"paged on: index column first",
         1,
         1,
         {{10, 10, "Index", W, kBold},
          {10, 22, "[  1]", W, kPlain},
          {10, 34, "[  2]", W, kPlain},
          {69, 10, "Avg", W, kBold},
          {69, 22, "0.00 ms", W, kPlain},
          {69, 34, "0.00 ms", W, kPlain},
          {128, 10, "Laps - Work", W, kBold},
          {128, 22, "b", W, kPlain},
          {128, 34, "c", W, kPlain},
          {205, 10, "Cur", W, kBold},
          {205, 22, "2.00 ms", W, kPlain},
          {205, 34, "3.00 ms", W, kPlain}}},
        {"past the last lap starts over", 4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fText.fDraws.clear();
        Full().SetMinLap(c.minLap);
        Full().Update();
        if (!c.expected.empty()) {
            EXPECT_EQ(fText.fDraws, c.expected);
        }
        EXPECT_EQ(Full().GetMinLap(), c.minLapAfter);
    }

    // Laps start right of the widest maxima column.
    voProfileVar wide("A rather long counter name", "Wide", B::kDisplayCount);
    Show("Wide");
    fText.fDraws.clear();
    Full().SetMinLap(0);
    Full().Update();
    const RecordingText::Draw* max = fText.Find("Max");
    const RecordingText::Draw* lapTitle = fText.Find("Laps - Work");
    ASSERT_TRUE(max && lapTitle);
    EXPECT_EQ(lapTitle->x, max->x + 49 + 10 + 49 + 10);

    // Showing the same counter again stops showing laps.
    Full().ShowLaps("Laps", "Work");
    EXPECT_EQ(Full().GetShowLaps(), nullptr);
    EXPECT_FALSE(work.GetLapsActive());
}

TEST_F(ProfileDisplayTest, PagingLaps) {
    Full().SetMinLap(0);
    Full().PageDownLaps();
    EXPECT_EQ(Full().GetMinLap(), 40u);
    Full().PageDownLaps();
    Full().PageUpLaps();
    EXPECT_EQ(Full().GetMinLap(), 40u);
    Full().SetMinLap(15);
    Full().PageUpLaps();
    EXPECT_EQ(Full().GetMinLap(), 0u);
}

TEST_F(ProfileDisplayTest, GraphsTakeOneSampleOfTheirCounterEachUpdate) {
    voProfileVar frameTime("GraphTime", "Graphs", B::kDisplayTime);
    voProfileVar count("GraphCount", "Graphs", B::kDisplayCount);
    RecordingGraph byTime("graphtime"); // matched without regard to case
    RecordingGraph byCount("GraphCount");
    RecordingGraph orphan("No such counter");
    Full().AddGraph(&byTime);
    Full().AddGraph(&byCount);
    Full().AddGraph(&orphan);

    fFrames.Begin();
    frameTime.Set(16666667);
    count.Set(7);
    fFrames.End();
    Full().Update();
    count.Set(9);
    Full().Update();

    EXPECT_EQ(byTime.fSamples,
              (std::vector<std::vector<int32_t>>{{16, -1, -1, -1}, {16, -1, -1, -1}}));
    EXPECT_EQ(byCount.fSamples,
              (std::vector<std::vector<int32_t>>{{7, -1, -1, -1}, {9, -1, -1, -1}}));
    EXPECT_TRUE(orphan.fSamples.empty());
    const RecordingGraph* plates[] = {&byTime, &byCount, &orphan};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(plates[k]->fX, 0.875f);
        EXPECT_FLOAT_EQ(plates[k]->fY, -0.875f + 0.25f * float(k));
        EXPECT_FLOAT_EQ(plates[k]->fDepth, -1.0f);
        EXPECT_TRUE(plates[k]->fVisible);
    }

    Full().RemoveGraph(&byTime);
    Full().RemoveGraph(&byCount);
    Full().RemoveGraph(&orphan);
    EXPECT_FALSE(byTime.fVisible);
    Full().Update();
    EXPECT_EQ(byTime.fSamples.size(), 2u);
}

TEST_F(ProfileDisplayTest, DetailGraphScalesEachCounterByItsRange) {
    voProfileVar time("DetailTime", "Detail", B::kDisplayTime);
    voProfileVar count("DetailCount", "Detail", B::kDisplayCount);
    voProfileVar flat("DetailFlat", "Detail", B::kDisplayCount);
    RecordingGraph detail("detail");
    Full().AddDetailVar("DetailTime", 0, 50);
    Full().AddDetailVar("DetailCount", 10, 20);
    Full().AddDetailVar("DetailFlat", 5, 5);
    Full().AddDetailVar("Missing", 0, 1);
    Full().ShowDetailGraph(&detail);

    time.Set(16666667); // 16.67 ms
    count.Set(15);
    flat.Set(99);
    Full().Update();

    // trunc(v * 100 / (max - min) - min); an empty range plots 0.
    ASSERT_EQ(detail.fSamples.size(), 1u);
    EXPECT_EQ(detail.fSamples[0], (std::vector<int32_t>{33, 140, 0}));
    EXPECT_FLOAT_EQ(detail.fX, 0.55f);
    EXPECT_FLOAT_EQ(detail.fY, 0.55f);
    EXPECT_FLOAT_EQ(detail.fDepth, -1.0f);
    EXPECT_TRUE(detail.fVisible);

    Full().RemoveDetailVar("DetailCount");
    Full().Update();
    EXPECT_EQ(detail.fSamples[1], (std::vector<int32_t>{33, 0}));

    Full().HideDetailGraph();
    EXPECT_FALSE(detail.fVisible);
    Full().Update();
    EXPECT_EQ(detail.fSamples.size(), 2u);
}

TEST_F(ProfileDisplayTest, CountersThatGoAwayAreForgotten) {
    RecordingGraph detail("detail");
    Full().ShowDetailGraph(&detail);
    {
        voProfileVar gone("Gone", "Transient", B::kDisplayCount);
        gone.SetLapsActive(true);
        Full().ShowLaps("Transient", "Gone");
        Full().AddDetailVar("Gone", 0, 10);
        gone.BeginLap(0, "lap");
        gone.EndLap(1, "lap");
    }
    EXPECT_EQ(Full().GetShowLaps(), nullptr);
    Full().Update();
    EXPECT_EQ(detail.fSamples.back(), std::vector<int32_t>{});
    Full().HideDetailGraph();
}

TEST_F(ProfileDisplayTest, NoWriterStillFeedsGraphs) {
    voProfileVar var("Unwritten", "NoWriter", B::kDisplayCount);
    Show("NoWriter");
    RecordingGraph graph("Unwritten");
    Full().AddGraph(&graph);
    var.Set(3);
    voDebugText::SetInstance(nullptr);
    Full().Update();
    EXPECT_TRUE(fText.fDraws.empty());
    EXPECT_EQ(graph.fSamples.size(), 1u);
    Full().RemoveGraph(&graph);
}

TEST_F(ProfileDisplayTest, ResetMaxAndActivateAll) {
    voProfileVar a("A", "Bulk", B::kDisplayCount);
    voProfileVar b("B", "Bulk", B::kDisplayTime);
    fFrames.Begin();
    a.Set(5);
    fFrames.End();
    EXPECT_EQ(a.GetMax(), 5u);
    Full().ResetMax();
    EXPECT_EQ(a.GetMax(), 0u);

    Full().ActivateAllStats();
    EXPECT_TRUE(a.IsActive());
    EXPECT_TRUE(b.IsActive());
    for (voProfileVar* var : voProfileManager::Instance().GetVars())
        var->SetActive(false);
}

//// The comma-separated log ////////////////////////////////////////////////

// The user data folder is worked out once per process, so the whole program
// shares one temporary home for it.
const std::filesystem::path& UserDataHome() {
    static test::TempDir home;
    static const bool set = setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1) == 0;
    (void)set;
    return home.Path();
}

std::string ReadLog(const char* ageName) {
    const voFileName path =
        voFileName::Join(voProfileManagerFull::GetLogFolder(), ST::string(ageName) + ".csv");
    return test::TempDir::ReadFile(path.AsString().c_str());
}

class ProfileLogTest : public ProfileDisplayTest {
protected:
    void SetUp() override {
        ProfileDisplayTest::SetUp();
        UserDataHome();
        // The folder is the run's, once per process: each test starts with
        // no log in it, as the first test of a run does. Only a folder in
        // the test's own home is cleared.
        const std::string folder = voProfileManagerFull::GetLogFolder().AsString().c_str();
        ASSERT_EQ(folder.rfind(UserDataHome().string() + "/", 0), 0u) << folder;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The header and a row as the log writes them for the counters now
    // registered: groups without regard to case, counters of exactly that
    // group in registration order.
    static std::string Row(const std::string& first, bool header) {
        std::vector<std::string> groups;
        for (voProfileVar* var : voProfileManager::Instance().GetVars()) {
            bool seen = false;
            for (const std::string& g : groups)
                seen = seen || ST::string(g).compare_i(var->GetGroup()) == 0;
            if (!seen)
                groups.push_back(var->GetGroup().c_str());
        }
        std::sort(groups.begin(), groups.end(), [](const std::string& a, const std::string& b) {
            return ST::string(a).compare_i(ST::string(b)) < 0;
        });
        std::string row = first + ",";
        for (const std::string& g : groups) {
            for (voProfileVar* var : voProfileManager::Instance().GetVars()) {
                if (var->GetGroup() != g.c_str())
                    continue;
                if (header)
                    row += g + ":" + var->GetName().c_str() + ",";
                else
                    row += std::string(var->IPrintValue(var->GetAvg(), false).c_str()) + ",";
            }
        }
        return row + "\r\n";
    }
};

TEST_F(ProfileLogTest, FolderIsNamedAfterTheRunsLocalTime) {
    const voFileName folder = voProfileManagerFull::GetLogFolder();
    const std::string expectedParent = (UserDataHome() / "Zel Live" / "Profile").string();
    EXPECT_EQ(folder.StripFileName().AsString(), expectedParent.c_str());
    EXPECT_TRUE(
        std::regex_match(folder.GetFileName().c_str(),
                         std::regex("[01][0-9]-[0-3][0-9]-[0-9]{4}_[0-2][0-9]-[0-5][0-9]")));
    EXPECT_EQ(voProfileManagerFull::GetLogFolder(), folder); // once per process
}

TEST_F(ProfileLogTest, FirstRequestWritesHeaderLaterOnesAppendRows) {
    voProfileVar sent("Sent", "Net", B::kDisplayCount);
    voProfileVar lag("Lag", "Net", B::kDisplayTime);
    voProfileVar mem("Mem", "alpha", B::kDisplayMem);
    voProfileVar other("Other", "ALPHA", B::kDisplayCount); // folds into "alpha": not logged

    fFrames.Begin();
    sent.Set(1234567);
    lag.Set(16666667);
    mem.Set(2048);
    fFrames.End();
    fFrames.Advance(1001);
    fFrames.Begin();
    fFrames.End();

    Full().LogStats("Teledahn", "LinkInPoint");
    EXPECT_TRUE(Full().IsLogRequested());
    Full().Update();
    EXPECT_FALSE(Full().IsLogRequested());

    const std::string header = Row("Spawn", true);
    const std::string row1 = Row("LinkInPoint", false);
    EXPECT_NE(header.find(",alpha:Mem,General:RFPS,General:EFPS,"), std::string::npos) << header;
    EXPECT_NE(header.find(",Net:Sent,Net:Lag,"), std::string::npos) << header;
    EXPECT_EQ(header.find("Other"), std::string::npos) << header;
    EXPECT_NE(row1.find(",2048,"), std::string::npos) << row1;
    EXPECT_NE(row1.find(",1234567,16.67,"), std::string::npos) << row1;
    EXPECT_EQ(ReadLog("Teledahn"), header + row1);

    // Nothing more without a new request.
    Full().Update();
    EXPECT_EQ(ReadLog("Teledahn"), header + row1);

    Full().LogStats("Teledahn", "Dock");
    Full().Update();
    EXPECT_EQ(ReadLog("Teledahn"), header + row1 + Row("Dock", false));

    // Another age has its own file with its own header.
    Full().LogStats("Gira", "");
    Full().Update();
    EXPECT_EQ(ReadLog("Gira"), header + Row("", false));
}

TEST_F(ProfileLogTest, AgeNamesThatLeaveTheFolderAreRefused) {
    for (const char* name : {"../escape", "sub/dir", "back\\slash", ".."}) {
        SCOPED_TRACE(name);
        Full().LogStats(name, "spawn");
        Full().Update();
        EXPECT_FALSE(Full().IsLogRequested());
    }
    const voFileName folder = voProfileManagerFull::GetLogFolder();
    EXPECT_FALSE(std::filesystem::exists(folder.StripFileName().AsString().c_str() +
                                         std::string("/escape.csv")));
    EXPECT_FALSE(std::filesystem::exists(folder.AsString().c_str() + std::string("/sub")));
}

} // namespace
