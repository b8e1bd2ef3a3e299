// voFileReplacer: replaces a file only once its new content is complete.
//
// Writers that produce a whole file (the enciphered streams, the
// decompressing download stream, the file encipherer tools) write into a
// fresh temporary file beside the target and let Commit rename it over the
// target, so a reader never sees half a file and a failed write leaves the
// old file as it was. The temporary file lives in the target's directory
// because a rename cannot cross file systems.
//
// The object owns the temporary file until Commit: destroying it (or
// Discard) removes the file. Not thread-safe; one writer per object.
#pragma once

#include "CoreLib/voFileName.h"

#include <functional>

class crStream;

class voFileReplacer {
public:
    explicit voFileReplacer(const voFileName& target);
    ~voFileReplacer();
    voFileReplacer(const voFileReplacer&) = delete;
    voFileReplacer& operator=(const voFileReplacer&) = delete;

    // Reserves a new, empty temporary file beside the target and returns
    // false when none can be made. An existing target lends it its access
    // mode; a new one gets the process's default mode.
    bool Create();
    // The temporary file to write (open it with "wb"); empty before Create.
    const voFileName& GetTempName() const { return fTempName; }

    // Renames the temporary file over the target; false when that fails,
    // and the temporary file is then removed.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    // Replaces target with a copy of source, all or nothing: false, and the
    // target unchanged, when the copy or the rename fails.
    static bool ReplaceWithCopy(const voFileName& target, const voFileName& source);
    // Runs writer on a fresh temporary file beside target and replaces
    // target with it when the writer and the closing of the file (the last
    // buffered bytes reaching the disk) both succeed; false otherwise, with
    // target as it was.
    static bool WriteFileReplacing(const voFileName& target,
                                   const std::function<bool(crStream*)>& writer);

private:
    voFileName fTarget;   // the file to replace (a symbolic link's target)
    voFileName fTempName; // empty when there is no temporary file
};
