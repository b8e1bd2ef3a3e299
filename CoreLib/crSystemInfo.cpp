#include "CoreLib/crSystemInfo.h"

#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"

#include <cpuid.h>
#include <cstring>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

// Text from the system is shown, never trusted to be UTF-8.
ST::string ISystemText(const char* text, size_t size) {
    return ST::string(text, size, ST::substitute_invalid);
}

ST::string IUnameString() {
    struct utsname name;
    if (uname(&name) != 0)
        return "Unknown";
    return ST::format("{} {} ({})", ISystemText(name.sysname, strlen(name.sysname)),
                      ISystemText(name.release, strlen(name.release)),
                      ISystemText(name.machine, strlen(name.machine)));
}

// os-release values may be quoted with double or single quotes; an unquoted
// value is taken as it stands.
ST::string IUnquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return ISystemText(value.data() + 1, value.size() - 2);
    return ISystemText(value.data(), value.size());
}

constexpr uint32_t kMaxTokenLen = 128;

} // namespace

ST::string crSystemInfo::IGetOperatingSystem(const voFileName& osReleasePath) {
    voFileInfo info(osReleasePath);
    crUNIXStream stream;
    if (info.IsFile() && stream.Open(osReleasePath, "rb")) {
        char token[kMaxTokenLen + 1];
        while (stream.GetToken(token, kMaxTokenLen)) {
            if (strcmp(token, "PRETTY_NAME") != 0)
                continue;
            // The token reader has eaten the '='; the value is the rest of
            // this line, even when that is empty (the line reader would skip
            // ahead to the next line).
            std::string value;
            char c;
            while (stream.Read(1, &c) == 1 && c != '\n' && c != '\r') {
                if (value.size() < kMaxTokenLen)
                    value.push_back(c);
            }
            return IUnquote(value);
        }
    }
    return IUnameString();
}

ST::string crSystemInfo::GetOperatingSystem() {
    return IGetOperatingSystem("/etc/os-release");
}

ST::string crSystemInfo::GetCPUBrand() {
    char brand[49] = {};
    unsigned int maxLeaf = __get_cpuid_max(0x80000000u, nullptr);
    for (unsigned int leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        if (maxLeaf < leaf)
            continue;
        unsigned int regs[4] = {};
        __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
        memcpy(brand + 16 * (leaf - 0x80000002u), regs, sizeof(regs));
    }
    size_t length = strnlen(brand, 48);
    if (length == 0)
        return "Unknown";
    return ISystemText(brand, length);
}

uint64_t crSystemInfo::IGetRAM(uint64_t totalRam, uint32_t memUnit) {
    if (memUnit == 1024 * 1024)
        return totalRam;
    // 128-bit product: a large total times a large unit must not wrap.
    unsigned __int128 bytes = static_cast<unsigned __int128>(totalRam) * memUnit;
    return static_cast<uint64_t>(bytes >> 20);
}

uint64_t crSystemInfo::GetRAM() {
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    return IGetRAM(info.totalram, info.mem_unit);
}

ST::string crSystemInfo::IAsString(const ST::string& os, const ST::string& cpu, uint64_t ramMiB) {
    return ST::format("OS: {}\nCPU: {}\nRAM: {} MiB", os, cpu.empty() ? ST::string("Unknown") : cpu,
                      ramMiB);
}

ST::string crSystemInfo::AsString() {
    return IAsString(GetOperatingSystem(), GetCPUBrand(), GetRAM());
}
