// The profile display: chosen counter groups as columns of debug text, the
// laps of one counter, scrolling graphs on screen plates, and a comma-separated
// log of the averages on request.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <cstdint>
#include <set>
#include <vector>

class voDebugText;
class voGraphPlate;
class voProfileVar;

// Shows and logs the registered counters of voProfileManager.
//
// One instance per process, made on first use by Instance. The client calls
// Update after every profiling frame; until something chooses groups, laps,
// graphs or a log row it does nothing visible. It does not own the counters
// (a counter that goes away is forgotten here) nor the graph plates (the
// renderer's plate manager owns them; whoever hands one in takes it out again
// before destroying it). Main thread only.
class voProfileManagerFull {
public:
    static voProfileManagerFull& Instance();
    ~voProfileManagerFull();
    voProfileManagerFull(const voProfileManagerFull&) = delete;
    voProfileManagerFull& operator=(const voProfileManagerFull&) = delete;

    // Writes a requested log row, draws the shown groups and laps through the
    // installed debug-text writer (nothing without one) and feeds the graphs.
    void Update();

    // Groups shown as columns, ordered without regard to case. ShowGroup
    // shows a group, or hides it when it is shown.
    void ShowGroup(const char* group);
    bool IsShowingGroup(const char* group) const;

    // Laps of one counter. ShowLaps shows the laps of the counter of that
    // group and name and switches its lap timing on; asking for the counter
    // already shown, or for none, stops showing laps. Pages are 40 laps.
    void ShowLaps(const char* group, const char* varName);
    voProfileVar* GetShowLaps() const { return fShowLaps; }
    void SetMinLap(uint32_t minLap) { fMinLap = minLap; }
    uint32_t GetMinLap() const { return fMinLap; }
    void PageDownLaps();
    void PageUpLaps();

    // Graphs. Each graph plate shows the counter named by its title; the
    // detail graph shows one line per detail counter, scaled by its range.
    void AddGraph(voGraphPlate* plate);
    void RemoveGraph(voGraphPlate* plate);
    void ShowDetailGraph(voGraphPlate* plate);
    void HideDetailGraph();
    void AddDetailVar(const char* varName, int32_t min, int32_t max);
    void RemoveDetailVar(const char* varName);

    // Log. Requests one row of averages in "<ageName>.csv" of the log folder,
    // written at the next Update; the first row of a new file is preceded by
    // the header. A name that would leave the folder is refused.
    void LogStats(const char* ageName, const char* spawnName);
    bool IsLogRequested() const { return fLogStats; }
    // "Profile" in the user data folder, then one folder per process run
    // named from the local date and time when it was first asked for.
    static voFileName GetLogFolder();

    // Counters.
    void ResetMax();
    void ActivateAllStats();

    // Called by the manager when a counter leaves its list.
    void IVarRemoved(voProfileVar* var);
    // The instance if one was made, without making one.
    static voProfileManagerFull* IPeekInstance() { return fInstance; }

private:
    voProfileManagerFull();

    struct DetailVar {
        voProfileVar* fVar;
        int32_t fMin;
        int32_t fMax;
    };

    void ILogStats();
    // Draws the group columns from y = 10 down; returns the largest right
    // edge of the maxima columns (0 when nothing was drawn).
    int IDrawGroups(voDebugText& text);
    void IDrawLaps(voDebugText& text, int x);
    void IUpdateGraphs();
    void IUpdateDetailGraph();

    static voProfileManagerFull* fInstance;

    bool fLogStats = false;
    ST::string fLogAgeName;   // names the file
    ST::string fLogSpawnName; // first cell of the row
    std::vector<voGraphPlate*> fGraphs;
    voGraphPlate* fDetailGraph = nullptr;
    std::vector<DetailVar> fDetailVars;
    std::set<ST::string, ST::less_i> fShowGroups;
    voProfileVar* fShowLaps = nullptr;
    uint32_t fMinLap = 0; // first lap shown
};
