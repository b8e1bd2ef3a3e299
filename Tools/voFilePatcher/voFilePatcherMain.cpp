// voFilePatcher: brings the game installation in the working directory up to
// date from the game's servers without starting the client.
//
// The server settings come from "server.ini" (or the file --ServerIni
// names); --DataOnly and --ClientOnly restrict the update to the files in
// folders or to those at the top of the folder. On a terminal, unless
// --quiet, each download's name and a progress bar are shown; otherwise a
// successful run prints nothing. A failure is one line on standard error
// and exit status 1. The updater's per-file lines go to "patcher.log".

#include "voFilePatcher.h"

#include "CoreLib/crCmdParser.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voProduct.h"
#include "voFile/voFileReplacer.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

enum { kArgServerIni, kArgDataOnly, kArgClientOnly, kArgQuiet, kArgHelp, kArgHelp2 };

// The display state, shared by the two display functions, which may run on
// the network thread and on the updater's thread.
std::mutex gDisplayLock;
size_t gConsoleWidth = 0; // 0 until the first download begins
ST::string gLastProgress;

void Write(const ST::string& text) {
    std::fwrite(text.c_str(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void FileDownloadBegin(const voFileName& file) {
    std::lock_guard lock(gDisplayLock);
    winsize size{};
    const bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0;
    gConsoleWidth = known ? size.ws_col - 1u : 79u;
    const ST::string& name = file.AsString();
    const size_t pad = name.size() < gConsoleWidth ? gConsoleWidth - name.size() : 0;
    Write(ST::format("\r{}{}\n{}", name, std::string(pad, ' '), gLastProgress));
}

void FileDownloadProgress(uint64_t current, uint64_t total, const ST::string& status) {
    std::lock_guard lock(gDisplayLock);
    const long long cells =
        static_cast<long long>(gConsoleWidth) - static_cast<long long>(status.size()) - 3;
    const size_t width = cells > 0 ? static_cast<size_t>(cells) : 0;
    size_t filled = 0;
    if (total != 0) {
        const double part =
            static_cast<double>(current) / static_cast<double>(total) * static_cast<double>(width);
        filled = part <= 0.0                          ? 0
                 : part >= static_cast<double>(width) ? width
                                                      : static_cast<size_t>(part);
    }
    gLastProgress =
        ST::format("|{}{}| {}", std::string(filled, '='), std::string(width - filled, ' '), status);
    Write(ST::format("\r{}", gLastProgress));
}

// On standard output when asked for, on standard error after a misuse.
void PrintHelp(const voCmdParser& parser, FILE* stream) {
    const ST::string text =
        ST::format("Vosmar File Patcher\n{}\n\n", voProduct::ProductString()) +
        "File patcher for the Vosmar client and game data.\n\n" + "Usage:\n" +
        ST::format("\t{} [options]\n\n", voFileName(parser.GetProgramName()).GetFileName()) +
        "Available options:\n" + "\t--ServerIni file.ini\tSpecify the server config file\n" +
        "\t--DataOnly\t\tPatch only the game data files\n" +
        "\t--ClientOnly\t\tPatch only the client executable files\n" +
        "\t--help\t\t\tDisplay this help message\n" +
        "\t--quiet\t\t\tDo not display download progress\n\n" +
        "By default, updates to both game data and client executables will be\n"
        "downloaded, and it will use \"server.ini\" for server connection details.\n";
    std::fwrite(text.c_str(), 1, text.size(), stream);
}

} // namespace

static int crMain(std::vector<ST::string> args) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    const voCmdArgDef cmdLineArgs[] = {
        {kCmdArgFlagged | kCmdTypeString, "ServerIni", kArgServerIni},
        {kCmdArgFlagged | kCmdTypeBool, "DataOnly", kArgDataOnly},
        {kCmdArgFlagged | kCmdTypeBool, "ClientOnly", kArgClientOnly},
        {kCmdArgFlagged | kCmdTypeBool, "quiet", kArgQuiet},
        {kCmdArgFlagged | kCmdTypeBool, "help", kArgHelp},
        {kCmdArgFlagged | kCmdTypeBool, "?", kArgHelp2},
    };
    voCmdParser cmdParser(cmdLineArgs, std::size(cmdLineArgs));
    if (!cmdParser.Parse(args)) {
        PrintHelp(cmdParser, stderr);
        return 1;
    }
    if (cmdParser.GetBool(kArgHelp) || cmdParser.GetBool(kArgHelp2)) {
        PrintHelp(cmdParser, stdout);
        return 0;
    }

    ST::string serverIni = "server.ini";
    if (cmdParser.IsSpecified(kArgServerIni) && !cmdParser.GetString(kArgServerIni).empty())
        serverIni = cmdParser.GetString(kArgServerIni);

    voFilePatcher patcher{voFileName(serverIni)};
    uint32_t flags = voFilePatcher::kPatchEverything;
    if (cmdParser.GetBool(kArgClientOnly)) {
        flags = voFilePatcher::kPatchClient;
        if (cmdParser.GetBool(kArgDataOnly))
            flags |= voFilePatcher::kPatchData;
    } else if (cmdParser.GetBool(kArgDataOnly)) {
        flags = voFilePatcher::kPatchData;
    }
    patcher.SetPatcherFlags(flags);

    const bool display = !cmdParser.GetBool(kArgQuiet) && isatty(STDOUT_FILENO);
    if (display) {
        patcher.SetDownloadBeginCallback(FileDownloadBegin);
        patcher.SetProgressCallback(FileDownloadProgress);
    }

    if (!patcher.Patch()) {
        std::fputs(ST::format("File Patching failed: {}\n", patcher.GetError()).c_str(), stderr);
        return 1;
    }
    if (display) {
        std::lock_guard lock(gDisplayLock);
        Write(ST::format("\r{}\r", std::string(gConsoleWidth, ' ')));
    }
    return 0;
}

#include "CoreLib/crMain.h"
