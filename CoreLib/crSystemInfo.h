// crSystemInfo: a short description of the machine the process runs on.
//
// Static functions only; nothing is cached, every call asks the system again.
// None of them fails: a missing or odd "/etc/os-release", a processor without
// a brand string or a failing sysinfo still give a value ("Unknown", the
// uname form, 0). The system-information tool prints AsString.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <cstdint>

class crSystemInfo {
public:
    crSystemInfo() = delete;

    // The PRETTY_NAME of "/etc/os-release", else "{sysname} {release}
    // ({machine})" from uname, else "Unknown".
    static ST::string GetOperatingSystem();
    // The processor's brand string, "Unknown" when it reports none.
    static ST::string GetCPUBrand();
    // Whole MiB of physical memory, 0 when sysinfo fails.
    static uint64_t GetRAM();
    // "OS: ...\nCPU: ...\nRAM: N MiB", without a final line feed.
    static ST::string AsString();

    // The steps behind the functions above, with the system's answers passed
    // in, so that each rule can be checked on its own.
    static ST::string IGetOperatingSystem(const voFileName& osReleasePath);
    static uint64_t IGetRAM(uint64_t totalRam, uint32_t memUnit);
    static ST::string IAsString(const ST::string& os, const ST::string& cpu, uint64_t ramMiB);
};
