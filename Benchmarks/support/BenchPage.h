// The frame clock and the page in memory that the scene benchmarks share,
// with the reporter that prints their ratios.
//
// FrameClock moves the process timer on as the frame loop does: time
// messages are stamped with it, and a stamp ahead of the timer would wait in
// the dispatcher. BenchPage is the engine's own resource manager over a page
// made in memory, its logs and user data in a folder of the run's own,
// removed afterwards; the keys own the objects.
#pragma once

#include "BenchFolder.h"
#include "MedianTimeReporter.h"

#include "crResMgr.h"
#include "vnTimer/crTimer.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"

#include <filesystem>
#include <vector>

class FrameClock {
public:
    FrameClock(double raw, double step) : fRaw(raw), fStep(step) {}

    // The next frame's time.
    double Next() {
        fRaw += fStep;
        crTimer::GetTheTimer().IIncSysSeconds(fRaw);
        return crTimer::GetSysSeconds();
    }

    // A jump this large restarts the timer's smoothing, so that every frame
    // after it is taken whole. Returns the time after the jump.
    double Restart() {
        fRaw += 1.0e4;
        crTimer::GetTheTimer().IIncSysSeconds(fRaw);
        return crTimer::GetSysSeconds();
    }

private:
    double fRaw; // the raw clock last handed to the timer
    double fStep;
};

class BenchPage {
public:
    // folder: the start of the run's folder name (see BenchFolder). data:
    // the manager's data folder below it, or the run's folder itself.
    BenchPage(const char* folder, const voLocation& loc, const char* age, const char* page,
              const char* data = nullptr)
        : fFolder(folder), fLoc(loc) {
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        const std::filesystem::path& path = fFolder.Path();
        fMgr = new voResManager((data ? path / data : path).c_str());
        crgResMgr::Init(fMgr);
        fMgr->UnRef(); // the facade holds the manager now
        fMgr->CreatePage(fLoc, age, page);
    }
    ~BenchPage() {
        UnloadAll();
        crgResMgr::Shutdown();
    }
    BenchPage(const BenchPage&) = delete;
    BenchPage& operator=(const BenchPage&) = delete;

    // A scene object: unloaded before the other keys.
    voKey KeepObject(const ST::string& name, crKeyedObject* obj) {
        fObjectKeys.push_back(fMgr->NewKey(name, obj, fLoc));
        return fObjectKeys.back();
    }
    void Keep(const ST::string& name, crKeyedObject* obj) {
        fKeys.push_back(fMgr->NewKey(name, obj, fLoc));
    }

    // Scene objects go first, as a page unloads: they unlink their parts;
    // the other keys go in the reverse of their order.
    void UnloadAll() {
        for (const voKey& key : fObjectKeys)
            fMgr->Unload(key);
        fObjectKeys.clear();
        for (size_t i = fKeys.size(); i-- > 0;)
            fMgr->Unload(fKeys[i]);
        fKeys.clear();
    }

    voResManager* Mgr() const { return fMgr; }

private:
    BenchFolder fFolder; // goes after the manager
    voResManager* fMgr = nullptr;
    voLocation fLoc;
    std::vector<voKey> fObjectKeys;
    std::vector<voKey> fKeys;
};
