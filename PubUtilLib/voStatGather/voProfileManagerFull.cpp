/*
 * Shows the counters of voProfileManager as text columns and graphs, and appends their averages to
 * a CSV file on request. The public calls mostly just record choices: which groups, which
 * counter's laps, which plates, which log row. Update then acts on them in a fixed order, first
 * the log, then the text, then the graphs. The counters and plates are held by plain pointer and
 * not owned, so a counter that goes away must be reported through IVarRemoved, and a plate must be
 * taken out before it is destroyed.
 */
#include "voStatGather/voProfileManagerFull.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "voDebugText.h"
#include "voPlate.h"
#include "voStatGather/voProfileManager.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr uint32_t kWhite = voDebugText::kColorWhite;
constexpr int kMargin = 10;
constexpr uint32_t kLapsPerPage = 40;

// Screen pixels are 16-bit; anything past the edge is drawn at the edge.
uint16_t ToPixel(int value) {
    // Clamping comes before the cast, which would otherwise wrap: -5 becomes 0 and 70000 becomes
    // 65535.
    return static_cast<uint16_t>(std::clamp(value, 0, int(std::numeric_limits<uint16_t>::max())));
}

int32_t ToSample(double value) {
    // Only NaN differs from itself. It has to be caught here, because it would fail both limit
    // tests below and reach the cast.
    if (!(value == value))
        return 0;
    value = std::trunc(value);
    // Converting a double outside the int32_t range is undefined behaviour, so the limits,
    // infinities included, are settled before the cast. Values in between lose their fraction:
    // 16.7 becomes 16 and -2.7 becomes -2.
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// A counter's frame value as a graph shows it: milliseconds for times.
double GraphValue(const voProfileVar& var) {
    double value = static_cast<double>(var.GetValue());
    if (var.GetDisplayFlags() & voProfileBase::kDisplayTime)
        value /= 1000000.0;
    return value;
}

// One column of debug text: a bold title over plain lines.
struct Column {
    ST::string fTitle;
    std::vector<ST::string> fLines;
    int fWidth = 0;
};

// Widest text + 1, and never narrower than a typical time value, so that the
// columns do not jump about as values change.
int ColumnWidth(const voDebugText& text, int widest) {
    const int minimum = static_cast<int>(text.CalcStringWidth("000.0 ms"));
    return std::max(widest, minimum) + 1;
}

int TextWidth(const voDebugText& text, const ST::string& s) {
    return static_cast<int>(text.CalcStringWidth(s));
}

// Must run once the lines are complete and before fWidth is used to place the next column; until
// then the width is 0.
void MeasureColumn(const voDebugText& text, Column& column) {
    int widest = TextWidth(text, column.fTitle);
    for (const ST::string& line : column.fLines)
        widest = std::max(widest, TextWidth(text, line));
    column.fWidth = ColumnWidth(text, widest);
}

void DrawColumn(voDebugText& text, const Column& column, int x, int y, int lineHeight) {
    text.DrawString(ToPixel(x), ToPixel(y), column.fTitle, kWhite, voDebugText::kStyleBold);
    for (size_t i = 0; i < column.fLines.size(); ++i) {
        // Row 0 belongs to the title, hence i + 1: with y = 10 and a line height of 14, the first
        // line is drawn at 24.
        text.DrawString(ToPixel(x), ToPixel(y + lineHeight * int(i + 1)), column.fLines[i], kWhite,
                        voDebugText::kStylePlain);
    }
}

int LineHeight(const voDebugText& text) {
    if (!text.HasManager())
        return 2;
    if (!text.HasFont())
        return 12;
    return text.GetFontHeight() + 2;
}

// The counters of exactly one group, in registration order.
std::vector<voProfileVar*> VarsOfGroup(const ST::string& group) {
    std::vector<voProfileVar*> vars;
    for (voProfileVar* var : voProfileManager::Instance().GetVars()) {
        if (var->GetGroup() == group)
            vars.push_back(var);
    }
    return vars;
}

voProfileVar* FindVarByName(const char* name) {
    if (!name)
        return nullptr;
    const ST::string wanted(name);
    // Ignores case, and the counter registered first wins when names repeat in different groups.
    // ShowLaps does its own search because it needs the exact group and name.
    for (voProfileVar* var : voProfileManager::Instance().GetVars()) {
        if (var->GetName().compare_i(wanted) == 0)
            return var;
    }
    return nullptr;
}

// The log file is "<ageName>.csv" inside the log folder; a name that could
// point anywhere else is not a file name.
bool IsPlainFileName(const ST::string& name) {
    return name != "." && name != ".." && !name.contains('/') && !name.contains('\\');
}

} // namespace

// Null before the first Instance call and again after the display is destroyed. Reading it does
// not construct a display, which matters when counters are destroyed at exit.
voProfileManagerFull* voProfileManagerFull::fInstance = nullptr;

voProfileManagerFull& voProfileManagerFull::Instance() {
    // The manager is made first, so it outlives this display.
    voProfileManager::Instance();
    static voProfileManagerFull full;
    return full;
}

voProfileManagerFull::voProfileManagerFull() {
    fInstance = this;
}

voProfileManagerFull::~voProfileManagerFull() {
    if (fInstance == this)
        fInstance = nullptr;
}

//// Display choices ////////////////////////////////////////////////////////

void voProfileManagerFull::ShowGroup(const char* group) {
    if (!group)
        return;
    const ST::string name(group);
    // A toggle: a second call with the same name hides the group again. The name is not checked
    // against the counters, so an unknown group is drawn as titles with no lines.
    auto it = fShowGroups.find(name);
    if (it != fShowGroups.end())
        fShowGroups.erase(it);
    else
        fShowGroups.insert(name);
}

bool voProfileManagerFull::IsShowingGroup(const char* group) const {
    return group && fShowGroups.count(ST::string(group)) != 0;
}

void voProfileManagerFull::ShowLaps(const char* group, const char* varName) {
    voProfileVar* wanted = nullptr;
    if (group && varName) {
        for (voProfileVar* var : voProfileManager::Instance().GetVars()) {
            if (var->GetGroup() == group && var->GetName() == varName) {
                wanted = var;
                break;
            }
        }
    }

    // The old counter is switched off before the new one is switched on, so the display keeps laps
    // active on one counter at most. Asking for the counter already shown turns its laps off, and
    // a null or unknown name ends with no laps shown.
    if (fShowLaps)
        fShowLaps->SetLapsActive(false);
    if (wanted == fShowLaps) {
        fShowLaps = nullptr;
    } else {
        fShowLaps = wanted;
        if (fShowLaps)
            fShowLaps->SetLapsActive(true);
    }
    fMinLap = 0;
}

void voProfileManagerFull::PageDownLaps() {
    // Not bounded here, since the number of laps can change from frame to frame; IDrawLaps checks
    // the start when it draws.
    fMinLap += kLapsPerPage;
}

void voProfileManagerFull::PageUpLaps() {
    // The comparison keeps the unsigned subtraction from wrapping: 80 goes to 40, while 40 or 30
    // goes to 0.
    fMinLap = fMinLap > kLapsPerPage ? fMinLap - kLapsPerPage : 0;
}

void voProfileManagerFull::AddGraph(voGraphPlate* plate) {
    // A plate is listed once and null is ignored. Update calls through the stored pointer, so
    // RemoveGraph has to come before the plate is destroyed.
    if (plate && std::find(fGraphs.begin(), fGraphs.end(), plate) == fGraphs.end())
        fGraphs.push_back(plate);
}

void voProfileManagerFull::RemoveGraph(voGraphPlate* plate) {
    auto it = std::find(fGraphs.begin(), fGraphs.end(), plate);
    if (it == fGraphs.end())
        return;
    (*it)->SetVisible(false);
    // Later plates move up one place, and IUpdateGraphs derives positions from the place in the
    // list, so they shift on the next update.
    fGraphs.erase(it);
}

void voProfileManagerFull::ShowDetailGraph(voGraphPlate* plate) {
    // Hides only a different plate. The new one becomes visible at the next Update, and passing
    // null has the same effect as HideDetailGraph.
    if (fDetailGraph && fDetailGraph != plate)
        fDetailGraph->SetVisible(false);
    fDetailGraph = plate;
}

void voProfileManagerFull::HideDetailGraph() {
    if (fDetailGraph)
        fDetailGraph->SetVisible(false);
    fDetailGraph = nullptr;
}

void voProfileManagerFull::AddDetailVar(const char* varName, int32_t min, int32_t max) {
    voProfileVar* var = FindVarByName(varName);
    if (!var)
        return;
    // Adding a counter again changes its limits in place, so its position among the samples stays
    // the same.
    for (DetailVar& detail : fDetailVars) {
        if (detail.fVar == var) {
            detail.fMin = min;
            detail.fMax = max;
            return;
        }
    }
    fDetailVars.push_back({var, min, max});
}

void voProfileManagerFull::RemoveDetailVar(const char* varName) {
    voProfileVar* var = FindVarByName(varName);
    // An unknown name gives a null var, which matches nothing because AddDetailVar stores no null.
    std::erase_if(fDetailVars, [var](const DetailVar& detail) { return detail.fVar == var; });
}

void voProfileManagerFull::LogStats(const char* ageName, const char* spawnName) {
    // Only notes the request; the next Update writes the row with the averages of that moment. A
    // second request before then replaces the first.
    fLogStats = true;
    fLogAgeName = ST::string(ageName);
    fLogSpawnName = ST::string(spawnName);
}

void voProfileManagerFull::ResetMax() {
    for (voProfileVar* var : voProfileManager::Instance().GetVars())
        var->ResetMax();
}

void voProfileManagerFull::ActivateAllStats() {
    // Reaches only the counters registered by now; one made later starts inactive.
    for (voProfileVar* var : voProfileManager::Instance().GetVars())
        var->SetActive(true);
}

void voProfileManagerFull::IVarRemoved(voProfileVar* var) {
    // Called while the counter is being destroyed, so only its address is compared. The graph
    // plates need no such step because they look their counter up by title at each update.
    if (fShowLaps == var)
        fShowLaps = nullptr;
    std::erase_if(fDetailVars, [var](const DetailVar& detail) { return detail.fVar == var; });
}

//// Update /////////////////////////////////////////////////////////////////

void voProfileManagerFull::Update() {
    if (fLogStats)
        ILogStats();

    // Without a debug text object only the text is left out; the graphs are still fed.
    if (voDebugText* text = voDebugText::Instance()) {
        const int right = IDrawGroups(*text);
        IDrawLaps(*text, right + kMargin);
    }

    IUpdateGraphs();
    IUpdateDetailGraph();
}

voFileName voProfileManagerFull::GetLogFolder() {
    // The initializer runs once per process, so every log of a run goes into the folder named
    // after the first call's local time. Runs whose first calls fall in the same minute share a
    // folder and append to the same files.
    static const ST::string runName = [] {
        const voUnifiedTime now = voUnifiedTime::GetCurrent(voUnifiedTime::kLocal);
        return ST::format("{02}-{02}-{04}_{02}-{02}", now.GetMonth(), now.GetDay(), now.GetYear(),
                          now.GetHour(), now.GetMinute());
    }();
    return voFileName::Join(voFileSystem::GetUserDataPath(), "Profile", runName);
}

void voProfileManagerFull::ILogStats() {
    // One request, one row: the request is spent whatever happens below.
    const ST::string ageName = fLogAgeName;
    const ST::string spawnName = fLogSpawnName;
    fLogStats = false;
    fLogAgeName = ST::string();
    fLogSpawnName = ST::string();

    if (!IsPlainFileName(ageName))
        return;

    const voFileName folder = GetLogFolder();
    voFileSystem::CreateDir(folder, true);
    const voFileName path = voFileName::Join(folder, ageName + ".csv");
    // Has to be asked before the file is opened, since append mode creates it and the heading row
    // would never be written.
    const bool isNew = !voFileInfo(path).Exists();

    // Binary mode keeps the "\r\n" written below as it is, where text mode on Windows would expand
    // the "\n" again.
    FILE* file = voFileSystem::Open(path, "ab");
    if (!file)
        return;

    std::set<ST::string, ST::less_i> groups;
    for (voProfileVar* var : voProfileManager::Instance().GetVars())
        groups.insert(var->GetGroup());

    ST::string_stream out;
    if (isNew) {
        out << "Spawn,";
        for (const ST::string& group : groups) {
            for (voProfileVar* var : VarsOfGroup(group))
                out << ST::format("{}:{}", group, var->GetName()) << ",";
        }
        out << "\r\n";
    }
    out << spawnName << ",";
    // Walks groups and counters in the same order as the heading loop, which keeps each average
    // under its name. The plain form of IPrintValue is required: the pretty form's digit groups,
    // as in 1,234, would split one value into two cells.
    for (const ST::string& group : groups) {
        for (voProfileVar* var : VarsOfGroup(group))
            out << var->IPrintValue(var->GetAvg(), false) << ",";
    }
    out << "\r\n";

    fwrite(out.raw_buffer(), 1, out.size(), file);
    fclose(file);
}

// Returns the right edge of the widest group, where Update starts the laps. With no group shown it
// is 0, and the laps begin at kMargin.
int voProfileManagerFull::IDrawGroups(voDebugText& text) {
    const int lineHeight = LineHeight(text);
    const int reserve = TextWidth(text, "[000]");
    int y = kMargin;
    int right = 0;

    for (const ST::string& group : fShowGroups) {
        const std::vector<voProfileVar*> vars = VarsOfGroup(group);

        Column names{group, {}, 0};
        Column avgs{"Avg", {}, 0};
        Column curs{"Cur", {}, 0};
        Column maxs{"Max", {}, 0};
        int widestName = TextWidth(text, group);
        for (voProfileVar* var : vars) {
            if (var->GetTimerSamples() != 0)
                names.fLines.push_back(
                    ST::format("{}[{}]", var->GetName(), var->GetTimerSamples()));
            else
                names.fLines.push_back(var->GetName());
            // Room for a sample count is reserved even when none is shown, so the columns to the
            // right stay put when a timer starts or stops being used.
            widestName = std::max({widestName, TextWidth(text, names.fLines.back()),
                                   TextWidth(text, var->GetName()) + reserve});
            avgs.fLines.push_back(var->IPrintValue(var->GetAvg(), true));
            curs.fLines.push_back(var->IPrintValue(var->GetValue(), true));
            maxs.fLines.push_back(var->IPrintValue(var->GetMax(), true));
        }
        names.fWidth = ColumnWidth(text, widestName);
        MeasureColumn(text, avgs);
        MeasureColumn(text, curs);
        MeasureColumn(text, maxs);

        // Each column starts kMargin after the one before, the first at 10. With widths of 100 for
        // the names and 60 for the others, Avg starts at 120, Cur at 190 and Max at 260, and the
        // right edge is 320.
        const int avgX = names.fWidth + 2 * kMargin;
        const int curX = names.fWidth + avgs.fWidth + 3 * kMargin;
        const int maxX = names.fWidth + avgs.fWidth + curs.fWidth + 4 * kMargin;
        DrawColumn(text, names, kMargin, y, lineHeight);
        DrawColumn(text, avgs, avgX, y, lineHeight);
        DrawColumn(text, curs, curX, y, lineHeight);
        DrawColumn(text, maxs, maxX, y, lineHeight);

        right = std::max(right, maxX + maxs.fWidth);
        // One title row plus a row per counter, then a gap: 3 counters at a line height of 14 move
        // y from 10 to 76.
        y += lineHeight * int(vars.size() + 1) + kMargin;
    }
    return right;
}

void voProfileManagerFull::IDrawLaps(voDebugText& text, int x) {
    // There is nothing to draw when no counter is chosen, when it has had no lap yet, or when its
    // laps were all dropped as unused.
    const voProfileLaps* laps = fShowLaps ? fShowLaps->GetLaps() : nullptr;
    if (!laps || laps->GetNumLaps() == 0)
        return;

    const uint32_t numLaps = static_cast<uint32_t>(laps->GetNumLaps());
    // Laps may have gone since the page was chosen. This must precede the subtraction below, which
    // is unsigned and would wrap: with 50 laps, a start of 40 shows 10 laps, and a start of 80
    // returns to the first page.
    if (fMinLap > numLaps)
        fMinLap = 0;
    const uint32_t count = std::min(kLapsPerPage, numLaps - fMinLap);
    const int lineHeight = LineHeight(text);
    const int y = kMargin;

    Column index{"Index", {}, 0};
    Column avgs{"Avg", {}, 0};
    Column names{ST::format("{} - {}", fShowLaps->GetGroup(), fShowLaps->GetName()), {}, 0};
    Column curs{"Cur", {}, 0};
    for (uint32_t i = 0; i < count; ++i) {
        const voProfileLaps::LapInfo& lap = laps->GetLap(fMinLap + i);
        index.fLines.push_back(ST::format("[{3d}]", fMinLap + i));
        avgs.fLines.push_back(lap.IPrintValue(lap.GetAvg(), true));
        names.fLines.push_back(lap.GetName());
        curs.fLines.push_back(lap.IPrintValue(lap.GetValue(), true));
    }

    // The index column appears only when the list does not start at lap 0, and it pushes the other
    // columns to the right.
    if (fMinLap >= 1) {
        MeasureColumn(text, index);
        DrawColumn(text, index, x, y, lineHeight);
        x += index.fWidth + kMargin;
    }
    MeasureColumn(text, avgs);
    DrawColumn(text, avgs, x, y, lineHeight);
    x += avgs.fWidth + kMargin;
    MeasureColumn(text, names);
    DrawColumn(text, names, x, y, lineHeight);
    x += names.fWidth + kMargin;
    MeasureColumn(text, curs);
    DrawColumn(text, curs, x, y, lineHeight);
}

void voProfileManagerFull::IUpdateGraphs() {
    int k = 0;
    for (voGraphPlate* plate : fGraphs) {
        // The plate's title is the link to its counter. A title that matches none adds no sample,
        // but the plate is still placed and shown.
        if (voProfileVar* var = FindVarByName(plate->GetTitle().c_str()))
            plate->AddData(ToSample(GraphValue(*var)), -1, -1, -1);
        // Stacks the plates by list order: y is -0.875, -0.625 and -0.375 for the first three.
        plate->SetPosition(0.875f, -0.875f + 0.25f * float(k), -1.0f);
        plate->SetVisible(true);
        ++k;
    }
}

void voProfileManagerFull::IUpdateDetailGraph() {
    if (!fDetailGraph)
        return;
    fDetailGraph->SetPosition(0.55f, 0.55f, -1.0f);

    std::vector<int32_t> samples;
    samples.reserve(fDetailVars.size());
    for (const DetailVar& detail : fDetailVars) {
        // Subtracted as doubles because the difference of two int32_t limits can overflow, as with
        // a maximum of 2147483647 and a minimum of -1.
        const double range = double(detail.fMax) - double(detail.fMin);
        // An empty range cannot scale anything; it plots at 0 instead of
        // dividing by zero.
        if (range == 0.0) {
            // A sample is pushed rather than skipped, so the samples after it keep the same index
            // as their entry in fDetailVars.
            samples.push_back(0);
            continue;
        }
        samples.push_back(ToSample(GraphValue(*detail.fVar) * 100.0 / range - double(detail.fMin)));
    }
    fDetailGraph->AddData(samples);
    fDetailGraph->SetVisible(true);
}
