// crCpuId: the processor features that pick the faster variants of a few
// hot routines, and crCpuFunctionDispatcher, which does the picking.
//
// The record is process-wide, filled once on first use from the CPUID
// instruction and never changed afterwards, so any thread may read it. A
// dispatcher chooses its function once, when it is constructed; every
// variant it may choose must give the same results as the portable one.
#pragma once

struct crCpuId {
    // Leaf 1, EDX.
    bool has_sse1 = false;
    bool has_sse2 = false;
    // Leaf 1, ECX.
    bool has_sse3 = false;
    bool has_ssse3 = false;
    bool has_sse41 = false;
    bool has_sse42 = false;
    bool has_avx = false;
    // Leaf 7, EBX (false when the processor has no leaf 7).
    bool has_avx2 = false;

    // The record of this processor.
    static const crCpuId& Instance();
};

template <typename Signature>
class crCpuFunctionDispatcher;

// Holds the one function pointer `call` through which callers reach the
// routine: the SSE3 variant when the processor has SSE3 and one was given,
// the portable variant otherwise.
template <typename R, typename... Args>
class crCpuFunctionDispatcher<R(Args...)> {
public:
    using Function = R (*)(Args...);

    crCpuFunctionDispatcher(Function portable, Function sse3)
        : call(sse3 != nullptr && crCpuId::Instance().has_sse3 ? sse3 : portable) {}

    Function call;
};
