// voPageOptimizer: rewrites one resource page so that its records lie in
// the order the engine reads them (voPageOptimizer.h).
//
//   voPageOptimizer pageFile
//
// Everything goes to standard output: "Optimizing {}..." and then the
// outcome on the same line. Exit status 0 when the page was rewritten or
// already in order, 1 for a wrong argument count or a page that was left as
// it was for any other reason, 2 when an exception ended a phase.
#include "Tools/voPageOptimizer/voPageOptimizer.h"

#include "CoreLib/stFormat.h"
#include "vfPython/voPythonFileMod.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voFile/voFileReplacer.h"
#include "voGImage/voFontCache.h"
#include "voPhysX/voSimulationMgr.h"
#include "voResMgr/voResManager.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace {

voFontCache* gFontCache = nullptr; // held by its fixed key

// Runs one phase; an exception prints the phase's crash line and gives
// false.
bool Guarded(const char* phase, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        std::printf(" ***crashed on %s: %s\n", phase, error.what());
    } catch (...) {
        std::printf(" ***crashed on %s\n", phase);
    }
    std::fflush(stdout);
    return false;
}

void StartUp() {
    // No data folder: the page of the command line is the only one.
    auto* mgr = new voResManager(voFileName());
    crgResMgr::Init(mgr);
    mgr->UnRef(); // the process-wide pointer holds the only reference

    // Without physics the page is still read; the manager's own log says why.
    voSimulationMgr::Init();
    gFontCache = new voFontCache; // its fixed key takes the reference
    voPythonFileMod::fAtConvertTime = true;
}

void ShutDown() {
    if (gFontCache) {
        gFontCache->UnRegisterAs(kFontCache_KEY);
        gFontCache = nullptr;
    }
    voSimulationMgr::Shutdown();
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);
    crgResMgr::Shutdown();
}

} // namespace

int main(int argc, char* argv[]) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    if (argc != 2) {
        std::printf("voPageOptimizer: wrong number of arguments\n");
        return 1;
    }
    std::printf("Optimizing %s...", argv[1]);
    std::fflush(stdout);

    if (!Guarded("init", StartUp))
        return 2;

    voPageOptimizer::Outcome outcome = voPageOptimizer::kNoSceneNode;
    const bool optimized = Guarded("optimizing", [&] {
        voPageOptimizer optimizer{voFileName(ST::string(argv[1]))};
        outcome = optimizer.Optimize();
    });
    if (!optimized)
        return 2;
    std::printf("%s\n", voPageOptimizer::OutcomeText(outcome));
    std::fflush(stdout);

    if (!Guarded("shutdown", ShutDown))
        return 2;
    return outcome == voPageOptimizer::kComplete || outcome == voPageOptimizer::kAlreadyOptimized
               ? 0
               : 1;
}
