// voPageInfo: lists what one resource page holds, through the engine's own
// resource manager.
//
//   -s   one line per sound buffer of the page on standard output: the sound
//        file it names and the updater's sound flag for it ("%s,%u");
//   -i   one "{age}_{page}.csv" file beside the page, one "name,class,length"
//        line per object, taken from the key index alone.
//
// The manager scans no data folder: the page named on the command line is
// the only one it knows. The listings and the version go to standard
// output, errors and the help after a misuse (no listing asked for, an
// unknown option, a word after the page) to standard error, so a listing
// piped to a file stays clean. A page
// that cannot be read (its header or its key index), a listing name that is
// not a plain file name, or a listing that cannot be written ends the run
// with status 1 and one line, and leaves a listing written before as it
// was (an interrupt removes the half-written one); the help ends it with -1
// (255), everything else with 0.
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "CoreLib/voProduct.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voAudioCore/voAudioCoreCreatable.h"
#include "voAudioCore/voSoundBuffer.h"
#include "voFile/voFileReplacer.h"
#include "voResMgr/voPageInfo.h"
#include "voResMgr/voPageIterators.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResManagerHelper.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voResMgr/voResMgrSettings.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

void PrintVersion(FILE* out) {
    std::fprintf(out, "%s\n\n", voProduct::ProductString().c_str());
}

// Only after a misuse, so on standard error.
void PrintHelp() {
    FILE* out = stderr;
    std::fprintf(out, "\n");
    PrintVersion(out);
    std::fprintf(out, "\n");
    std::fprintf(out, "Usage: voPageInfo [-s -i] pageFile\n");
    std::fprintf(out, "       voPageInfo -v\n");
    std::fprintf(out, "Where:\n");
    std::fprintf(out, "       -v print version and exit.\n");
    std::fprintf(out, "       -s dump sounds in page to the console\n");
    std::fprintf(out, "       -i dump object size info to .csv files\n");
    std::fprintf(out, "       pageFile is the path to the .vrp file\n");
    std::fprintf(out, "\n");
}

// The updater's manifest flag for a sound file: WAV files are never split or
// decompressed (0); a buffer that plays one channel is cached split (1); a
// compressed stream is decoded while streaming (2); anything else is cached
// as stereo (4).
uint32_t SoundFlag(const voSoundBuffer* buffer) {
    const ST::string ext = buffer->GetFileName().GetFileExt();
    if (ext.size() == 3 && ext.compare_i("wav") == 0)
        return 0;
    if (buffer->HasFlag(voSoundBuffer::kOnlyLeftChannel) ||
        buffer->HasFlag(voSoundBuffer::kOnlyRightChannel))
        return 1;
    if (buffer->HasFlag(voSoundBuffer::kStreamCompressed))
        return 2;
    return 4;
}

// ---- Sound listing ----

// Gathers the keys of every page's sound buffers into the caller's set.
class voSoundBufferCollector : public voRegistryPageIterator, public voKeyCollector {
public:
    explicit voSoundBufferCollector(std::set<voKey>& keys) : voKeyCollector(keys) {}

    bool EatPage(voRegistryPageNode* page) override {
        if (!page->IsFullyLoaded())
            page->LoadKeys();
        voRegistryKeyList* list = page->IGetKeyList(voSoundBuffer::Index());
        return list ? list->IterateKeys(this) : true;
    }
};

void DumpSounds(voResManager* mgr) {
    {
        std::set<voKey> soundKeys;
        voSoundBufferCollector collector(soundKeys);
        mgr->IterateAllPages(&collector);

        for (const voKey& key : soundKeys) {
            auto* buffer = voSoundBuffer::ConvertNoRef(key->VerifyLoaded());
            if (!buffer)
                continue;
            key->RefObject();
            const ST::string name = buffer->GetFileName().AsString();
            if (!name.empty())
                std::printf("%s,%u\n", name.c_str(), SoundFlag(buffer));
            key->UnRefObject();
        }
    }
    // Visiting every key once more lets the keys nothing holds any more go
    // back to unused, so the manager forgets the pages they kept loaded.
    voIndirectUnloadIterator unloader;
    mgr->IterateAllPages(&unloader);
}

// ---- Object listing ----

// A listing field as CSV: a field holding a comma, a quote or a line break
// is quoted, its quotes doubled, so every line keeps three fields.
std::string CsvField(const char* text) {
    const std::string field = text ? text : "";
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The names of a page header become a file name: only a name that stays in
// the page's folder and holds no control character may.
bool IsPlainListingName(const ST::string& name) {
    if (name.contains('/') || name.contains('\\') || name.find("..") >= 0)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name.c_str()[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

class voStatDumpIterator : public voRegistryPageIterator, public voRegistryKeyIterator {
public:
    explicit voStatDumpIterator(const voFileName& outputDir) : fOutputDir(outputDir) {}

    bool EatPage(voRegistryPageNode* page) override {
        const voPageInfo& info = page->GetPageInfo();
        const ST::string fileName = ST::format("{}_{}.csv", info.GetAge(), info.GetPage());
        if (!IsPlainListingName(info.GetAge()) || !IsPlainListingName(info.GetPage())) {
            std::fprintf(stderr,
                         "voPageInfo: the page names its listing \"%s\", which is not a plain "
                         "file name; nothing written\n",
                         CsvField(fileName.c_str()).c_str());
            fFailed = true;
            return true;
        }

        if (!page->IsFullyLoaded())
            page->LoadKeys();
        fListing.clear();
        page->IterateKeys(this);

        const voFileName path = voFileName::Join(fOutputDir, fileName);
        const bool written = voFileReplacer::WriteFileReplacing(path, [this](crStream* out) {
            const auto size = static_cast<uint32_t>(fListing.size());
            return out->Write(size, fListing.data()) == size;
        });
        if (!written) {
            std::fprintf(stderr, "voPageInfo: cannot write %s\n", path.AsString().c_str());
            fFailed = true;
        }
        fListing.clear();
        return true;
    }

    bool EatKey(const voKey& key) override {
        // Nothing is loaded: the name, class and record length all come
        // from the key index.
        const auto* imp = static_cast<const voKeyImp*>(key.GetKeyData());
        fListing += CsvField(key->GetName().c_str());
        fListing += ",";
        fListing += CsvField(voFactory::GetNameOfClass(key->GetUoid().GetClassType()));
        fListing += ",";
        fListing += std::to_string(imp->GetDataLen());
        fListing += "\n";
        return true;
    }

    bool Failed() const { return fFailed; }

private:
    voFileName fOutputDir; // the page file's folder
    std::string fListing;  // the lines of the page being listed
    bool fFailed = false;  // a listing was refused or could not be written
};

bool DumpStats(voResManager* mgr, const voFileName& patchDir) {
    voStatDumpIterator dumper(patchDir);
    mgr->IterateAllPages(&dumper);
    return !dumper.Failed();
}

// Reads the key index of every registered page. A page whose index cannot
// be read whole (cut off, or damaged) cannot be listed: a listing of what
// was read would pass for the page's.
class voKeyIndexReader : public voRegistryPageIterator {
public:
    bool EatPage(voRegistryPageNode* page) override {
        if (!page->IsFullyLoaded() && !page->LoadKeys())
            fFailed = true;
        return true;
    }
    bool Failed() const { return fFailed; }

private:
    bool fFailed = false; // an index could not be read whole
};

bool ReadKeyIndexes(voResManager* mgr) {
    voKeyIndexReader reader;
    mgr->IterateAllPages(&reader);
    return !reader.Failed();
}

// Whether the page file holds a header the manager can read: a page it
// cannot read is registered with an empty header, and listing it would
// silently list nothing.
bool CanReadPageHeader(const voFileName& pageFile) {
    crUNIXStream stream;
    if (!stream.Open(pageFile, "rb"))
        return false;
    crCheckedReader reader(&stream);
    voPageInfo info;
    return info.Read(reader) && info.GetLocation() != voLocation::kInvalidLoc;
}

int Run(int argc, char* argv[]) {
    if (argc < 2) {
        PrintHelp();
        return -1;
    }
    if (std::strcmp(argv[1], "-v") == 0) {
        PrintVersion(stdout);
        return 0;
    }
    if (argc == 2) {
        PrintHelp();
        return -1;
    }

    bool sounds = false;
    bool stats = false;
    int arg = 1;
    for (; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "-s") == 0)
            sounds = true;
        else if (std::strcmp(argv[arg], "-i") == 0)
            stats = true;
        else
            break;
    }
    // The page, then nothing: an option the tool does not know (a word
    // that begins with "-" and names no file) or a word after the page
    // changes nothing.
    struct stat st;
    const bool unknownOption = arg < argc && argv[arg][0] == '-' && stat(argv[arg], &st) != 0;
    if (arg == argc || unknownOption || arg + 1 != argc) {
        PrintHelp();
        return -1;
    }
    const voFileName pageFile{ST::string(argv[arg])};

    if ((sounds || stats) && !CanReadPageHeader(pageFile)) {
        std::fprintf(stderr, "voPageInfo: cannot read the page %s\n", pageFile.AsString().c_str());
        return 1;
    }

    voResMgrSettings& settings = voResMgrSettings::Get();
    settings.SetFilterNewerPageVersions(false);
    settings.SetFilterOlderPageVersions(false);
    settings.SetLoadPagesOnInit(false);

    auto* mgr = new voResManager(voFileName());
    crgResMgr::Init(mgr);
    mgr->UnRef(); // the process-wide pointer holds the only reference

    bool ok = true;
    if (!mgr->AddSinglePage(pageFile) && (sounds || stats)) {
        // A page claiming the fixed keys' number is not registered.
        std::fprintf(stderr, "voPageInfo: cannot read the page %s\n", pageFile.AsString().c_str());
        ok = false;
    } else if ((sounds || stats) && !ReadKeyIndexes(mgr)) {
        std::fprintf(stderr, "voPageInfo: cannot read the key index of the page %s\n",
                     pageFile.AsString().c_str());
        ok = false;
    } else {
        if (sounds)
            DumpSounds(mgr);
        if (stats)
            ok = DumpStats(mgr, pageFile.StripFileName());
    }
    std::fflush(stdout);

    crgResMgr::Shutdown();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    // Names are text; one that is not UTF-8 cannot be handled, and the tool
    // says so instead of ending abruptly.
    try {
        return Run(argc, argv);
    } catch (const ST::unicode_error& error) {
        std::fprintf(stderr,
                     "voPageInfo: a file name or a name in the page is not UTF-8 text (%s)\n",
                     error.what());
        return 1;
    }
}
