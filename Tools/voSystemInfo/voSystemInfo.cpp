// voSystemInfo: prints the operating system, processor and memory of this
// machine and the engine's user data directory (creating it when missing).
// It takes no options and ends with status 0, or 1 with one line on
// standard error when the report cannot be written.
#include "CoreLib/crSystemInfo.h"
#include "CoreLib/crToolOutput.h"
#include "CoreLib/voFileSystem.h"

#include <cstdio>

int main(int, char**) {
    ST::string info = crSystemInfo::AsString();
    fwrite(info.c_str(), 1, info.size(), stdout);
    fputs("\n\n", stdout);

    // The path is built from environment variables, which may hold bytes
    // that are not UTF-8; such a path cannot be named, and is shown empty.
    voFileName userData;
    try {
        userData = voFileSystem::GetUserDataPath();
    } catch (const ST::unicode_error&) {
    }
    fputs("User Data Path: ", stdout);
    fwrite(userData.AsString().c_str(), 1, userData.GetSize(), stdout);
    fputc('\n', stdout);
    return crToolOutput::Finish("voSystemInfo") ? 0 : 1;
}
