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
//
// An interrupted process runs no destructor: a tool that calls
// RemoveNotedFilesOnInterrupt has every temporary file still there removed
// by SIGINT, SIGTERM, SIGHUP (a closed terminal) or SIGQUIT before the
// signal ends the process. The
// files are noted in a fixed table (voTempFileNote) that the signal
// handler reads without locks or allocation.
#pragma once

#include "CoreLib/voFileName.h"

#include <functional>

class crStream;

// Notes one temporary file for the interrupt handler for as long as the
// object lives. voFileReplacer holds one for each file it reserves; a
// writer that makes a temporary file of its own holds one while the file
// exists. A relative name is noted with the
// working directory of the moment in front. When the table is full (more
// than kMaxNoted files at once) the file is not noted and an interrupt
// leaves it.
class voTempFileNote {
public:
    static constexpr int kMaxNoted = 64;

    voTempFileNote() = default;
    explicit voTempFileNote(const voFileName& name) { Note(name); }
    ~voTempFileNote() { Forget(); }
    voTempFileNote(const voTempFileNote&) = delete;
    voTempFileNote& operator=(const voTempFileNote&) = delete;

    // Notes name in place of what was noted before.
    void Note(const voFileName& name);
    void Forget();

    // Installs the handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT: it
    // removes every noted file and ends the process with the signal, as the
    // default action would, so the caller sees the status of a process
    // killed by it. A
    // signal that the process was started with ignored (a background job)
    // stays ignored. Once per process; later calls do nothing.
    static void RemoveNotedFilesOnInterrupt();

private:
    int fSlot = -1; // the table entry, -1 when nothing is noted
};

class voFileReplacer {
public:
    explicit voFileReplacer(const voFileName& target);
    ~voFileReplacer();
    voFileReplacer(const voFileReplacer&) = delete;
    voFileReplacer& operator=(const voFileReplacer&) = delete;

    // Reserves a new, empty temporary file beside the target and returns
    // false (errno telling why) when none can be made. An existing target
    // lends it its access mode and a new one gets the process's default
    // mode, unless mode gives one (a key file is its owner's alone).
    static constexpr int kTargetMode = -1;
    bool Create(int mode = kTargetMode);
    // The temporary file to write (open it with "wb"); empty before Create.
    const voFileName& GetTempName() const { return fTempName; }

    // Renames the temporary file over the target; false when that fails
    // (errno telling why), and the temporary file is then removed.
    bool Commit();
    // Removes the temporary file; the target stays as it was. errno is
    // kept, so a caller can still tell why the step before failed.
    void Discard();

    // Replaces target with a copy of source, all or nothing: false, and the
    // target unchanged, when the copy or the rename fails.
    static bool ReplaceWithCopy(const voFileName& target, const voFileName& source);
    // Runs writer on a fresh temporary file beside target and replaces
    // target with it when the writer and the closing of the file (the last
    // buffered bytes reaching the disk) both succeed; false otherwise, with
    // target as it was. mode as for Create.
    static bool WriteFileReplacing(const voFileName& target,
                                   const std::function<bool(crStream*)>& writer,
                                   int mode = kTargetMode);

private:
    voFileName fTarget;   // the file to replace (a symbolic link's target)
    voFileName fTempName; // empty when there is no temporary file
    voTempFileNote fNote; // fTempName for the interrupt handler
};
