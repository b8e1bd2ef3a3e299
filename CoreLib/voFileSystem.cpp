#include "CoreLib/voFileSystem.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/voProduct.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// voFileInfo

voFileInfo::voFileInfo(const voFileName& name) {
    if (!name.IsValid())
        return;
    struct stat info;
    if (stat(name.AsString().c_str(), &info) != 0)
        return;
    fFileSize = static_cast<int64_t>(info.st_size);
    fCreateTime = static_cast<uint64_t>(info.st_ctime);
    fModifyTime = static_cast<uint64_t>(info.st_mtime);
    fFlags = kEntryExists;
    if (S_ISDIR(info.st_mode))
        fFlags |= kIsDirectory;
    if (S_ISREG(info.st_mode))
        fFlags |= kIsNormalFile;
}

// ---------------------------------------------------------------------------
// Directories

std::vector<voFileName> voFileSystem::ListDir(const voFileName& path, const char* pattern,
                                              bool* opened) {
    std::vector<voFileName> result;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.AsString().c_str()), closedir);
    if (opened)
        *opened = dir != nullptr;
    if (!dir)
        return result;
    const bool matchAll = pattern == nullptr || pattern[0] == '\0';
    while (const dirent* entry = readdir(dir.get())) {
        // A name that is not UTF-8 cannot become a file name of the engine,
        // so no caller could open it: it is left out rather than ending the
        // listing of everything beside it.
        ST::string name;
        try {
            name = ST::string(entry->d_name);
        } catch (const ST::unicode_error&) {
            continue;
        }
        voFileName full = voFileName::Join(path, name);
        if (voFileInfo(full).IsDirectory())
            continue;
        if (!matchAll && fnmatch(pattern, entry->d_name, 0) != 0)
            continue;
        result.push_back(std::move(full));
    }
    return result;
}

bool voFileSystem::CreateDir(const voFileName& dir, bool checkParents) {
    std::string path = dir.AsString().to_std_string();
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    if (path.empty())
        return false;
    const voFileName name(ST::string(path, ST::assume_valid));

    if (checkParents) {
        voFileName parent = name.StripFileName();
        if (parent.IsValid() && !voFileInfo(parent).Exists() && !CreateDir(parent, true))
            return false;
    }
    if (voFileInfo(name).Exists())
        return true;
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    // Another thread or process may have made it in the meantime.
    return errno == EEXIST;
}

// ---------------------------------------------------------------------------
// Files

namespace {

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

} // namespace

bool voFileSystem::Copy(const voFileName& from, const voFileName& to) {
    // The source is opened first so that a missing source leaves the
    // destination untouched.
    FilePtr source(fopen(from.AsString().c_str(), "rb"));
    if (!source)
        return false;
    FilePtr dest(fopen(to.AsString().c_str(), "wb"));
    if (!dest)
        return false;

    // A short write, a read error or a failed flush or close (a full disk
    // shows up only there) all make the copy fail, so Move never deletes a
    // source whose data did not arrive.
    bool ok = true;
    char buffer[4096];
    for (;;) {
        size_t got = fread(buffer, 1, sizeof(buffer), source.get());
        if (got > 0 && fwrite(buffer, 1, got, dest.get()) != got) {
            ok = false;
            break;
        }
        if (got < sizeof(buffer)) {
            if (ferror(source.get()))
                ok = false;
            break;
        }
    }
    if (fflush(dest.get()) != 0)
        ok = false;
    if (fclose(dest.release()) != 0)
        ok = false;
    return ok;
}

bool voFileSystem::Move(const voFileName& from, const voFileName& to) {
    // A rename is atomic and never leaves two copies or none; copying is
    // only the way across file systems (or where rename is refused).
    if (rename(from.AsString().c_str(), to.AsString().c_str()) == 0)
        return true;
    if (!Copy(from, to))
        return false;
    return Unlink(from);
}

bool voFileSystem::Unlink(const voFileName& name) {
    const char* path = name.AsString().c_str();
    // Give the owner write permission first, but only to a regular file seen
    // without following links: a symbolic link must never lend its target a
    // changed mode. AT_SYMLINK_NOFOLLOW also refuses a link that appears
    // between the lstat and the chmod.
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
        fchmodat(AT_FDCWD, path, (info.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW);
    return unlink(path) == 0;
}

FILE* voFileSystem::Open(const voFileName& name, const char* mode) {
    return fopen(name.AsString().c_str(), mode);
}

// ---------------------------------------------------------------------------
// Places

voFileName voFileSystem::GetCWD() {
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return {};
    return voFileName(ST::string(buffer)); // throws when not UTF-8
}

voFileName voFileSystem::AbsolutePath(const voFileName& path) {
    char* resolved = realpath(path.Normalize('/').AsString().c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    ST::string result(resolved, ST::substitute_invalid);
    free(resolved);
    return voFileName(result);
}

voFileName voFileSystem::GetCurrentAppPath() {
    static const char* const kLinks[] = {"/proc/self/exe", "/proc/curproc/file",
                                         "/proc/self/path/a.out"};
    for (const char* link : kLinks) {
        char buffer[PATH_MAX];
        ssize_t size = readlink(link, buffer, sizeof(buffer));
        if (size >= 0)
            return voFileName(ST::string(buffer, static_cast<size_t>(size)));
    }
    return {};
}

namespace {

std::mutex gPathLock;     // the kept paths may be asked for from any thread
voFileName gUserDataPath; // empty until found
voFileName gInitPath;
bool gInitPathKnown = false;
voFileName gLogPath;
bool gLogPathKnown = false;

// An empty variable counts as unset: an empty XDG_CONFIG_HOME means "use the
// default", and an empty HOME would put the folder under the working
// directory.
const char* GetEnv(const char* name) {
    const char* value = getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

} // namespace

voFileName voFileSystem::GetUserDataPath() {
    std::lock_guard<std::mutex> lock(gPathLock);
    if (gUserDataPath.IsValid())
        return gUserDataPath;

    // The folder is named after the product's long name.
    voFileName path;
    if (const char* config = GetEnv("XDG_CONFIG_HOME"))
        path = voFileName::Join(config, voProduct::LongName());
    else if (const char* home = GetEnv("HOME"))
        path = voFileName::Join(voFileName::Join(home, ".config"), voProduct::LongName());
    else
        return {};
    // With parents: on a fresh account ~/.config may not exist yet. A failure
    // is not reported here; the folder's users notice it themselves.
    CreateDir(path, true);
    gUserDataPath = path;
    return path;
}

voFileName voFileSystem::GetInitPath() {
    voFileName userData = GetUserDataPath();
    voFileName path;
    {
        std::lock_guard<std::mutex> lock(gPathLock);
        if (!gInitPathKnown) {
            gInitPath = voFileName::Join(userData, "Init");
            gInitPathKnown = true;
        }
        path = gInitPath;
    }
    if (!voFileInfo(path).Exists())
        CreateDir(path, true);
    return path;
}

voFileName voFileSystem::GetLogPath() {
    voFileName userData = GetUserDataPath();
    std::lock_guard<std::mutex> lock(gPathLock);
    if (!gLogPathKnown) {
        gLogPath = voFileName::Join(userData, "Log");
        gLogPathKnown = true;
    }
    return gLogPath;
}

// ---------------------------------------------------------------------------
// Sizes

ST::string voFileSystem::ConvertFileSize(uint64_t size) {
    if (size < 1024)
        return ST::format("{} B", size);
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    size_t unit = 0;
    uint64_t value = size;
    while (value >= 1024 * 1024) {
        value /= 1024;
        ++unit;
    }
    const double shown = static_cast<double>(value) / 1024.0;
    if (unit == 0)
        return ST::format("{.0f} {}", shown, kUnits[unit]);
    return ST::format("{.2f} {}", shown, kUnits[unit]);
}
