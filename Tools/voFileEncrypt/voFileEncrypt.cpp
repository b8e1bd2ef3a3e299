// voFileEncrypt: enciphers the configuration and description files of a
// folder into the encrypted-stream format, or deciphers them back, in place.
//
// Only the first argument is looked at as an option, compared exactly; the
// second is the folder. Each file goes through "crypt.dat" in the working
// directory and replaces the original only once the converted copy is
// complete, so a failed run never loses a file, and an interrupted one
// (SIGINT, SIGTERM) removes its temporary files before the signal ends it.
// A folder that cannot be listed, a file that cannot be read, converted or
// replaced, or a name the tool cannot take as text ends the run there with
// one line on standard error and status 1; otherwise it ends with 0.

#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "CoreLib/voFileSystem.h"
#include "CoreLib/voProduct.h"
#include "voFile/voEncryptedStream.h"
#include "voFile/voFileReplacer.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kPatterns[] = {"*.age", "*.fni", "*.ini", "*.sdl", "*.csv"};

void print_version() {
    std::printf("%s\n\n", voProduct::ProductString().c_str());
}

void print_help() {
    std::printf("voFileEncrypt - Encrypts and Decrypts Zel Files.\n\n");
    print_version();
    std::printf("Usage: voFileEncrypt \t[(encrypt|-e)|(decrypt|-d|)|(--help|-h|-?|/h)|(-v)]\n");
    std::printf("\tencrypt|-e\t - Encrypts All .age, .fni, .ini, .csv, and .sdl files in the "
                "current folder.\n");
    std::printf("\tdecrypt|-d\t - Decrypts All .age, .fni, .ini, .csv, and .sdl files in the "
                "current folder.\n");
    std::printf("\t--help|-h|-?|/h\t - Prints Help. This Screen.\n");
    std::printf("\t-v|--version\t - Prints build version information\n");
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
        const char* option = argv[1];
        const bool encryptOption = !std::strcmp(option, "encrypt") || !std::strcmp(option, "-e");
        const bool decryptOption = !std::strcmp(option, "decrypt") || !std::strcmp(option, "-d");
        if (encryptOption || decryptOption) {
            encrypt = encryptOption;
            if (argc > 2)
                folder = voFileName(ST::string(argv[2]));
        } else if (!std::strcmp(option, "--help") || !std::strcmp(option, "-h") ||
                   !std::strcmp(option, "-?") || !std::strcmp(option, "/?")) {
            print_help();
            return 0;
        } else if (!std::strcmp(option, "-v") || !std::strcmp(option, "--version")) {
            print_version();
            return 0;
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
