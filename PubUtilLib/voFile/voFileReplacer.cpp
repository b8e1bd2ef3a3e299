#include "voFile/voFileReplacer.h"

#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A replaced symbolic link would lose its link; write through it instead,
// as opening the name for writing would have done.
voFileName ResolveLink(const voFileName& target) {
    struct stat st;
    if (lstat(target.AsString().c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    char resolved[PATH_MAX];
    if (!realpath(target.AsString().c_str(), resolved))
        return target;
    return voFileName(ST::string(resolved, ST::assume_valid));
}

std::atomic<unsigned> sTempCounter{0};

} // namespace

voFileReplacer::voFileReplacer(const voFileName& target) : fTarget(ResolveLink(target)) {}

voFileReplacer::~voFileReplacer() {
    Discard();
}

bool voFileReplacer::Create() {
    Discard();
    if (!fTarget.IsValid())
        return false;

    struct stat targetStat;
    const bool targetExists = stat(fTarget.AsString().c_str(), &targetStat) == 0;

    for (int attempt = 0; attempt < 100; ++attempt) {
        const ST::string name = ST::format("{}.{}.{}.tmp", fTarget.AsString(),
                                           static_cast<long>(getpid()), sTempCounter++);
        // O_EXCL: never reuse a file that is already there, whoever made it.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (targetExists)
            fchmod(fd, targetStat.st_mode & 07777);
        close(fd);
        fTempName = voFileName(name);
        return true;
    }
    return false;
}

bool voFileReplacer::Commit() {
    if (!fTempName.IsValid())
        return false;
    if (std::rename(fTempName.AsString().c_str(), fTarget.AsString().c_str()) != 0) {
        Discard();
        return false;
    }
    fTempName = voFileName();
    return true;
}

void voFileReplacer::Discard() {
    if (!fTempName.IsValid())
        return;
    std::remove(fTempName.AsString().c_str());
    fTempName = voFileName();
}

bool voFileReplacer::ReplaceWithCopy(const voFileName& target, const voFileName& source) {
    voFileReplacer replacer(target);
    return replacer.Create() && voFileSystem::Copy(source, replacer.GetTempName()) &&
           replacer.Commit();
}

bool voFileReplacer::WriteFileReplacing(const voFileName& target,
                                        const std::function<bool(crStream*)>& writer) {
    voFileReplacer replacer(target);
    if (!replacer.Create())
        return false;

    crUNIXStream file;
    if (!file.Open(replacer.GetTempName(), "wb"))
        return false;
    bool ok = writer(&file);

    // Closed here rather than in the stream's destructor, so that a failure
    // to write out the last buffered bytes is seen.
    FILE* handle = file.GetFILE();
    file.SetFILE(nullptr);
    ok = (std::fflush(handle) == 0) && !std::ferror(handle) && ok;
    ok = (std::fclose(handle) == 0) && ok;

    return ok && replacer.Commit(); // the replacer removes the file otherwise
}
