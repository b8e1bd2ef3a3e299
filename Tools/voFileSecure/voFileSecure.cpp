// voFileSecure: enciphers ("secures") the files of one directory that match
// one extension into the secure-stream format, in place, and writes the key
// file "encryption.key" that the secure stream uses.
//
// Options begin with "-" or "/", but an argument that names an existing
// file or folder is a path ("/home/me/data"). An unknown option, an option
// given twice, /generate with a directory or a third name changes nothing:
// the help goes to standard error and the status is 1; without arguments
// the help goes to standard output.
//
// Each file goes through a temporary file beside it and is replaced only
// once the enciphered copy is complete, and a new key file replaces the old
// one only once it is written whole, so a failed run never loses a file or
// a key; an interrupted one (SIGINT, SIGTERM, SIGHUP, SIGQUIT) removes its
// temporary files before the signal ends it. The key file holds a secret,
// so it is created readable by its owner only. A directory that cannot be
// listed, a key file that holds no whole key or cannot be written, a file
// that cannot be read, secured or replaced, a secured file cut short, or a
// name the tool cannot take as text ends the run there with one line on
// standard error and status 1; otherwise it ends with 0.

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "CoreLib/voFileSystem.h"
#include "CoreLib/voProduct.h"
#include "vnEncryption/voCryptHash.h"
#include "voFile/voFileReplacer.h"
#include "voFile/voSecureStream.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr size_t kKeySize = 16;

void print_help(FILE* out) {
    const char* keyFile = voSecureStream::kKeyFilename;
    std::fprintf(out, "voFileSecure - Secures Zel files and generates encryption.key files.\n\n");
    std::fprintf(out, "%s\n", voProduct::ProductString().c_str());
    std::fprintf(out, "\n");
    std::fprintf(out, "Usage:\n");
    std::fprintf(out, "\tvoFileSecure (<directory> <ext>)|[/generate /default]\n");
    std::fprintf(out, "\n");
    std::fprintf(out,
                 "<directory> <ext>    : The directory and extension of files to secure. Cannot\n");
    std::fprintf(out, "                       be used with /generate. Uses the %s file in\n",
                 keyFile);
    std::fprintf(
        out, "                       the current directory (or default key if no file exists)\n");
    std::fprintf(out, "/generate            : Generates a random key and writes it to a %s\n",
                 keyFile);
    std::fprintf(out,
                 "                       file in the current directory. Cannot be used with\n");
    std::fprintf(out, "                       <directory> <ext>\n");
    std::fprintf(out, "/default             : If used with /generate, creates a %s file\n",
                 keyFile);
    std::fprintf(
        out, "                       with the default key. If used with <directory> <ext>, it\n");
    std::fprintf(out, "                       secures with the default key instead of the\n");
    std::fprintf(out, "                       %s file's key\n", keyFile);
    std::fprintf(out, "\n");
}

// The key file holds the four key words little-endian.
void KeyToBytes(const uint32_t key[4], uint8_t bytes[kKeySize]) {
    for (size_t w = 0; w < 4; ++w)
        crByteOrder::PutLE32(bytes + 4 * w, key[w]);
}

void BytesToKey(const uint8_t bytes[kKeySize], uint32_t key[4]) {
    for (size_t w = 0; w < 4; ++w)
        key[w] = crByteOrder::GetLE32(bytes + 4 * w);
}

// Writes the 16 key bytes to the key file in the working directory; false,
// with the key file as it was, when it cannot be written whole.
bool WriteKeyFile(bool useDefault) {
    uint8_t bytes[kKeySize];
    if (useDefault) {
        const std::array<uint32_t, 4> key = voSecureStream::GetDefaultKey();
        KeyToBytes(key.data(), bytes);
    } else {
        CryptCreateRandomSeed(kKeySize, bytes);
    }
    const bool written = voFileReplacer::WriteFileReplacing(
        voFileName(voSecureStream::kKeyFilename),
        [&](crStream* out) { return out->Write(kKeySize, bytes) == kKeySize; }, S_IRUSR | S_IWUSR);
    if (!written) {
        std::fprintf(stderr, "voFileSecure: cannot write %s (%s); it is left as it was\n",
                     voSecureStream::kKeyFilename, std::strerror(errno));
    }
    return written;
}

// The key of the key file, the default key when there is no key file, or
// nothing when the key file is there but does not hold a whole key: securing
// files under a key nobody else has would make them unreadable.
std::optional<std::array<uint32_t, 4>> ReadKeyFile() {
    const voFileName keyName(voSecureStream::kKeyFilename);
    if (!voFileInfo(keyName).Exists())
        return voSecureStream::GetDefaultKey();

    crUNIXStream stream;
    uint8_t bytes[kKeySize] = {};
    if (!stream.Open(keyName, "rb") || stream.Read(kKeySize, bytes) != kKeySize)
        return std::nullopt;
    std::array<uint32_t, 4> key;
    BytesToKey(bytes, key.data());
    return key;
}

// Secures the matching files of the directory; false after the first that
// failed, which is reported.
bool SecureFiles(const voFileName& dir, const ST::string& pattern, const uint32_t* key) {
    bool opened = false;
    const std::vector<voFileName> files = voFileSystem::ListDir(dir, pattern.c_str(), &opened);
    if (!opened) {
        std::fprintf(stderr, "voFileSecure: cannot open the directory %s\n",
                     dir.AsString().c_str());
        return false;
    }
    for (const voFileName& name : files) {
        std::printf("%s", ST::format("securing: {}\n", name.GetFileName()).c_str());
        std::fflush(stdout);
        // Files secured already are left alone.
        const voBlockCipherStream::InPlaceResult result =
            voSecureStream(false, key).EncipherFileInPlace(name);
        if (result.Failed()) {
            std::fprintf(stderr, "voFileSecure: %s\n", result.Describe(name).c_str());
            return false;
        }
    }
    return true;
}

ST::string MakePattern(const ST::string& ext) {
    if (ext.starts_with("."))
        return "*" + ext;
    if (ext.starts_with("*"))
        return ext;
    return "*." + ext;
}

int Run(int argc, char* argv[]) {
    if (argc < 2) {
        print_help(stdout);
        return 0;
    }

    bool generate = false;
    bool useDefault = false;
    std::optional<ST::string> directory;
    std::optional<ST::string> extension;
    for (int i = 1; i < argc; ++i) {
        const ST::string arg(argv[i]);
        const bool isPath = voFileInfo(voFileName(arg)).Exists();
        if (!isPath && (arg.starts_with("-") || arg.starts_with("/"))) {
            const ST::string word = arg.substr(1);
            bool* flag = nullptr;
            if (word.compare_i("g") == 0 || word.compare_i("generate") == 0)
                flag = &generate;
            else if (word.compare_i("d") == 0 || word.compare_i("default") == 0)
                flag = &useDefault;
            if (!flag || *flag) {
                print_help(stderr);
                return 1;
            }
            *flag = true;
        } else if (!directory) {
            directory = arg;
        } else if (!extension) {
            extension = arg;
        } else {
            print_help(stderr);
            return 1;
        }
    }

    if (generate) {
        if (directory || extension) {
            print_help(stderr);
            return 1;
        }
        return WriteKeyFile(useDefault) ? 0 : 1;
    }

    const ST::string pattern = MakePattern(extension.value_or(ST::string()));
    std::array<uint32_t, 4> key = voSecureStream::GetDefaultKey();
    if (!useDefault) {
        std::optional<std::array<uint32_t, 4>> fileKey = ReadKeyFile();
        if (!fileKey) {
            std::fprintf(stderr, "voFileSecure: %s does not hold a 16-byte key; nothing secured\n",
                         voSecureStream::kKeyFilename);
            return 1;
        }
        key = *fileKey;
    }
    // Without a directory (the default option alone) there is nothing to do.
    if (!directory)
        return 0;
    const voFileName dir(*directory);
    if (!voFileInfo(dir).IsDirectory()) {
        std::fprintf(stderr, "voFileSecure: cannot open the directory %s\n",
                     dir.AsString().c_str());
        return 1;
    }
    return SecureFiles(dir, pattern, key.data()) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    // Names are text; an argument or a file name that is not UTF-8 cannot be
    // handled, and the tool says so instead of ending abruptly.
    try {
        return Run(argc, argv);
    } catch (const ST::unicode_error& error) {
        std::fprintf(stderr, "voFileSecure: a file or folder name is not UTF-8 text (%s)\n",
                     error.what());
        return 1;
    }
}
