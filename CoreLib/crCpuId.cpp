#include "CoreLib/crCpuId.h"

#include <cpuid.h>

namespace {

crCpuId IReadCpuId() {
    crCpuId id;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    unsigned int maxLeaf = __get_cpuid_max(0, nullptr);
    if (maxLeaf < 1 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return id;
    id.has_sse1 = (edx & (1u << 25)) != 0;
    id.has_sse2 = (edx & (1u << 26)) != 0;
    id.has_sse3 = (ecx & (1u << 0)) != 0;
    id.has_ssse3 = (ecx & (1u << 9)) != 0;
    id.has_sse41 = (ecx & (1u << 19)) != 0;
    id.has_sse42 = (ecx & (1u << 20)) != 0;
    id.has_avx = (ecx & (1u << 28)) != 0;
    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        id.has_avx2 = (ebx & (1u << 5)) != 0;
    }
    return id;
}

} // namespace

const crCpuId& crCpuId::Instance() {
    static const crCpuId id = IReadCpuId();
    return id;
}
