// voPageOptimizer: rewrites one resource page so that its records lie in
// the order the engine reads them (voPageOptimizer.h).
//
//   voPageOptimizer pageFile
//
// Standard output gets "Optimizing {}..." and, on success, the outcome on
// the same line. A failure ends that line and says on standard error, in
// one line, what failed and that the page was left as it was. Exit status 0
// when the page was rewritten or already in order, 1 for a wrong argument
// count, a page that cannot be read or one left as it was for any other
// reason, 2 when an exception ended a phase.
#include "Tools/voPageOptimizer/voPageOptimizer.h"

#include "CoreLib/stFormat.h"
#include "vfPython/voPythonFileMod.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voFile/voFileReplacer.h"
#include "voGImage/voFontCache.h"
#include "voPhysX/voSimulationMgr.h"
#include "voResMgr/voResManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <sys/stat.h>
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
        std::printf("\n");
        std::fflush(stdout);
        std::fprintf(stderr, "voPageOptimizer: crashed on %s: %s\n", phase, error.what());
    } catch (...) {
        std::printf("\n");
        std::fflush(stdout);
        std::fprintf(stderr, "voPageOptimizer: crashed on %s\n", phase);
    }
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
        std::fprintf(stderr, "voPageOptimizer: wrong number of arguments\n");
        std::fprintf(stderr, "Usage: voPageOptimizer <page file>\n");
        return 1;
    }
    // A page that is not there, or a folder, is not a page without a scene
    // node: say what is wrong with the name.
    struct stat st;
    int error = stat(argv[1], &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (error == 0) {
        if (FILE* page = std::fopen(argv[1], "rb"))
            std::fclose(page);
        else
            error = errno;
    }
    if (error != 0) {
        std::fprintf(stderr, "voPageOptimizer: cannot read %s (%s)\n", argv[1],
                     std::strerror(error));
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
    const bool succeeded = voPageOptimizer::Succeeded(outcome);
    std::printf("%s\n", succeeded ? voPageOptimizer::OutcomeText(outcome) : "");
    std::fflush(stdout);
    if (!succeeded) {
        std::fprintf(stderr, "voPageOptimizer: %s: %s; it is left as it was\n", argv[1],
                     voPageOptimizer::OutcomeText(outcome));
    }

    if (!Guarded("shutdown", ShutDown))
        return 2;
    return succeeded ? 0 : 1;
}
