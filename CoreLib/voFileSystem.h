// voFileInfo and voFileSystem: the engine's view of the POSIX file system.
//
// voFileInfo is the result of one stat call on a path (symbolic links are
// followed); it keeps no link to the file and never changes after it is made.
// voFileSystem is a set of static helpers: directory listing and creation,
// copying, moving and deleting files, the working directory, the program's own
// path, readable file sizes and the per-user data directory with its "Init"
// and "Log" folders. Failures are results (false, an empty list, an empty
// name); only text that is not UTF-8 throws the string library's error.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class voFileInfo {
public:
    enum {
        kEntryExists = 1 << 0,
        kIsDirectory = 1 << 1,
        kIsNormalFile = 1 << 2,
    };

    voFileInfo() = default;
    explicit voFileInfo(const voFileName& name);

    // The path is not kept, so FileName is empty and IsValid false.
    const voFileName& FileName() const { return fName; }
    bool IsValid() const { return fName.IsValid(); }

    bool Exists() const { return (fFlags & kEntryExists) != 0; }
    int64_t FileSize() const { return fFileSize; }
    uint64_t CreateTime() const { return fCreateTime; }
    uint64_t ModifyTime() const { return fModifyTime; }
    bool IsDirectory() const { return (fFlags & kIsDirectory) != 0; }
    bool IsFile() const { return (fFlags & kIsNormalFile) != 0; }

private:
    voFileName fName;
    int64_t fFileSize = -1;   // -1 when the path does not exist
    uint64_t fCreateTime = 0; // status-change time, seconds since 1970
    uint64_t fModifyTime = 0; // seconds since 1970
    uint32_t fFlags = 0;
};

class voFileSystem {
public:
    voFileSystem() = delete;

    // Directories.
    // Files (not sub-directories) of a directory whose names match the shell
    // wildcard pattern (null or empty: all), in directory order, each joined
    // to path. Entries whose names are not UTF-8 are skipped. A directory
    // that cannot be opened gives an empty list, and *opened (when given)
    // tells it from an empty directory.
    static std::vector<voFileName> ListDir(const voFileName& path, const char* pattern = nullptr,
                                           bool* opened = nullptr);
    // True when the path exists afterwards (whatever kind of entry it is).
    static bool CreateDir(const voFileName& dir, bool checkParents = false);

    // Files.
    static bool Copy(const voFileName& from, const voFileName& to);
    static bool Move(const voFileName& from, const voFileName& to);
    static bool Unlink(const voFileName& name);
    static FILE* Open(const voFileName& name, const char* mode);

    // Places.
    static voFileName GetCWD();
    // The path with separators made "/" and resolved by the system (links
    // followed, "." and ".." removed); empty when it does not exist.
    static voFileName AbsolutePath(const voFileName& path);
    static voFileName GetCurrentAppPath();
    // "Zel Live" in XDG_CONFIG_HOME, else in HOME/.config; created on the
    // first call and kept; empty (and not kept) when neither is set.
    static voFileName GetUserDataPath();
    static voFileName GetInitPath();
    static voFileName GetLogPath();

    // "1023 B", "5 KiB", "5.00 MiB", ...
    static ST::string ConvertFileSize(uint64_t size);
};
