// voFileEncrypt: enciphers the configuration and description files of a
// folder into the encrypted-stream format, or deciphers them back, in place.
//
// The first argument is the mode word, compared exactly, and the second the
// folder; a folder given alone is taken as the folder to encipher. Anything
// else the tool does not understand changes nothing: the help goes to
// standard error and the status is 1. Each file goes through a temporary
// file beside it and is replaced only once the converted copy is complete,
// so a failed run never loses a file, and an interrupted one (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) removes its temporary files before the signal
// ends it. A folder that cannot be listed, a file that cannot be read,
// converted or replaced, an enciphered file cut short, or a name the tool
// cannot take as text ends the run there with one line on standard error
// and status 1; otherwise it ends with 0.

#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "CoreLib/voFileSystem.h"
#include "CoreLib/voProduct.h"
#include "voFile/voEncryptedStream.h"
#include "voFile/voFileReplacer.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

const char* const kPatterns[] = {"*.age", "*.fni", "*.ini", "*.sdl", "*.csv"};

void print_version(FILE* out) {
    std::fprintf(out, "%s\n\n", voProduct::ProductString().c_str());
}

// On standard output when asked for, on standard error after a misuse.
void print_help(FILE* out) {
    std::fprintf(out, "voFileEncrypt - Encrypts and Decrypts Zel Files.\n\n");
    print_version(out);
    std::fprintf(out,
                 "Usage: voFileEncrypt \t[(encrypt|-e)|(decrypt|-d|)|(--help|-h|-?|/h)|(-v)]\n");
    std::fprintf(out, "\tencrypt|-e\t - Encrypts All .age, .fni, .ini, .csv, and .sdl files in "
                      "the current folder.\n");
    std::fprintf(out, "\tdecrypt|-d\t - Decrypts All .age, .fni, .ini, .csv, and .sdl files in "
                      "the current folder.\n");
    std::fprintf(out, "\t--help|-h|-?|/h\t - Prints Help. This Screen.\n");
    std::fprintf(out, "\t-v|--version\t - Prints build version information\n");
}

bool IsOneOf(const char* arg, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (std::strcmp(arg, word) == 0)
            return true;
    }
    return false;
}

// Converts the matching files of the folder; false after the first that
// failed, which is reported.
bool EncryptFiles(const voFileName& folder, const char* pattern, bool encrypt) {
    bool opened = false;
    const std::vector<voFileName> files = voFileSystem::ListDir(folder, pattern, &opened);
    if (!opened) {
        std::fprintf(stderr, "voFileEncrypt: cannot open the folder %s\n",
                     folder.AsString().c_str());
        return false;
    }
    for (const voFileName& name : files) {
        std::printf(
            "%s", ST::format("{}: {}\n", encrypt ? "encrypting" : "decrypting", name.GetFileName())
                      .c_str());
        std::fflush(stdout);
        // Files in the wanted form already are left alone.
        const voBlockCipherStream::InPlaceResult result =
            encrypt ? voEncryptedStream().EncipherFileInPlace(name)
                    : voEncryptedStream::FileDecrypt(name);
        if (result.Failed()) {
            std::fprintf(stderr, "voFileEncrypt: %s\n", result.Describe(name).c_str());
            return false;
        }
    }
    return true;
}

int Run(int argc, char* argv[]) {
    bool encrypt = true;
    voFileName folder(".");
    if (argc > 1) {
        const char* first = argv[1];
        int used = 1; // the arguments understood
        if (IsOneOf(first, {"encrypt", "-e", "decrypt", "-d"})) {
            encrypt = IsOneOf(first, {"encrypt", "-e"});
            if (argc > 2) {
                folder = voFileName(ST::string(argv[2]));
                used = 2;
            }
        } else if (voFileInfo(voFileName(ST::string(first))).Exists()) {
            // A path, even one that looks like an option ("/home/...").
            folder = voFileName(ST::string(first));
        } else if (IsOneOf(first, {"--help", "-h", "-?", "/?", "/h"}) && argc == 2) {
            print_help(stdout);
            return 0;
        } else if (IsOneOf(first, {"-v", "--version"}) && argc == 2) {
            print_version(stdout);
            return 0;
        } else {
            used = 0;
        }
        // A mistyped mode or a word too many changes nothing.
        if (used + 1 != argc) {
            print_help(stderr);
            return 1;
        }
    }
    if (!voFileInfo(folder).IsDirectory()) {
        std::fprintf(stderr, "voFileEncrypt: cannot open the folder %s\n",
                     folder.AsString().c_str());
        return 1;
    }
    for (const char* pattern : kPatterns) {
        if (!EncryptFiles(folder, pattern, encrypt))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    // Names are text; a folder argument or a file name that is not UTF-8
    // cannot be handled, and the tool says so instead of ending abruptly.
    try {
        return Run(argc, argv);
    } catch (const ST::unicode_error& error) {
        std::fprintf(stderr, "voFileEncrypt: a file or folder name is not UTF-8 text (%s)\n",
                     error.what());
        return 1;
    }
}
