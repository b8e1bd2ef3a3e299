#include "vfConsoleCore/vfConsoleDirSrc.h"

#include "CoreLib/voFileSystem.h"

bool vfConsoleDirSrc::AlreadyProcessedFile(const voFileName& path, const voFileName& file) const {
    for (const FileName& entry : fProcessedFiles) {
        if (entry.fPath == path && entry.fFile == file)
            return true;
    }
    return false;
}

void vfConsoleDirSrc::AddProcessedFile(const voFileName& path, const voFileName& file) {
    fProcessedFiles.push_back(FileName{path, file});
}

void vfConsoleDirSrc::ParseDirectory(const voFileName& path, const char* mask) {
    for (const voFileName& listed : voFileSystem::ListDir(path, mask)) {
        const voFileName name = listed.GetFileName();
        if (fCheckProcessedFiles && AlreadyProcessedFile(path, name))
            continue;
        AddProcessedFile(path, name);
        if (!fEngine->ExecuteFile(listed))
            break;
    }
    // Every call turns checking on, so the first call on a fresh object runs
    // every match and later ones skip what it has already run.
    fCheckProcessedFiles = true;
}
