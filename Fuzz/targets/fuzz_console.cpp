// A console file (".ini"/".fni" settings, possibly enciphered) run through
// the console engine, with the engine's command library registered.
#include "FuzzSupport.h"

#include "vfConsoleCore/vfConsoleEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("fuzz.ini", data, size);
    vfConsoleEngine engine;
    (void)engine.ExecuteFile(path.c_str());
    (void)engine.GetErrorMsg();
    return 0;
}
