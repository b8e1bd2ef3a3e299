// vfConsoleDirSrc: runs every console file of a folder that matches a mask.
//
// Files run in the order the folder listing gives them, through the
// engine's ExecuteFile, and the first failing file stops the walk. The
// object remembers every file it has started to run, so that a later mask
// over the same folder ("net*.fni", then "*.fni") does not run a file twice.
// A directory source lives for one start-up step on one thread; it does not
// own the engine.
#pragma once

#include "vfConsoleCore/vfConsoleEngine.h"

#include "CoreLib/voFileName.h"

#include <vector>

class vfConsoleDirSrc {
public:
    // A file that has been run: the folder exactly as passed to
    // ParseDirectory, and the file's own name.
    struct FileName {
        voFileName fPath;
        voFileName fFile;
    };

    explicit vfConsoleDirSrc(vfConsoleEngine* engine) : fEngine(engine) {}

    // Running. mask is a shell wildcard pattern, matched case-sensitively.
    // Failures are left in the engine's error text; nothing is reported.
    void ParseDirectory(const voFileName& path, const char* mask);

    // The processed list.
    void ResetProcessedFiles() { fProcessedFiles.clear(); }
    bool AlreadyProcessedFile(const voFileName& path, const voFileName& file) const;
    void AddProcessedFile(const voFileName& path, const voFileName& file);
    const std::vector<FileName>& GetProcessedFiles() const { return fProcessedFiles; }
    bool GetCheckProcessedFiles() const { return fCheckProcessedFiles; }

private:
    vfConsoleEngine* fEngine;              // runs each file; not owned
    std::vector<FileName> fProcessedFiles; // every file started, in order
    bool fCheckProcessedFiles = false;     // skip files already in the list
};
