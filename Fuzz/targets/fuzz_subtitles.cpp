// A subtitle file beside a sound, read as the sound loader reads it, and
// its entries handed out as a sound plays through them.
#include "FuzzSupport.h"

#include "voAudioCore/voSrtFileReader.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool inScratch = [] {
        std::filesystem::create_directories(fuzz::ScratchDir() + "/sfx");
        std::filesystem::current_path(fuzz::ScratchDir());
        return true;
    }();
    (void)inScratch;
    fuzz::WriteScratchFile("sfx/fuzz.sub", data, size);
    voSrtFileReader reader("fuzz.wav");
    if (!reader.ReadFile())
        return 0;
    (void)reader.GetLastEntryEndTime();
    for (uint32_t time = 0; time < 60000; time += 1000)
        while (reader.GetNextEntryStartingBeforeTime(time))
            ;
    return 0;
}
