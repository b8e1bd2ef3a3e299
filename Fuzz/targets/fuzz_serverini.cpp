// A server configuration file ("server.ini", plain or enciphered) parsed as
// the file updater reads it; nothing is applied.
#include "FuzzSupport.h"

#include "vfConsoleCore/vfServerIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("server.ini", data, size);
    vfServerIni ini;
    try {
        ini.Parse(voFileName(path.c_str()));
    } catch (const vfServerIniParseException&) {
    }
    return 0;
}
