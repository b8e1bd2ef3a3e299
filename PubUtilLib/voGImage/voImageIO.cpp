#include "voGImage/voImageIO.h"

#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "voFile/voFileReplacer.h"

#include <cstdio>

namespace voImageIO {

bool WriteFileReplacing(const voFileName& target, const std::function<bool(crStream*)>& writer) {
    voFileReplacer replacer(target);
    if (!replacer.Create())
        return false;

    crUNIXStream file;
    if (!file.Open(replacer.GetTempName(), "wb"))
        return false;
    bool ok = writer(&file);

    // Close here rather than in the stream's destructor, so that a failure
    // to write out the last buffered bytes is seen.
    FILE* handle = file.GetFILE();
    file.SetFILE(nullptr);
    ok = (std::fflush(handle) == 0) && !std::ferror(handle) && ok;
    ok = (std::fclose(handle) == 0) && ok;

    return ok && replacer.Commit(); // the replacer removes the file otherwise
}

} // namespace voImageIO
