// The most heap a piece of work holds at once, for tests that bound what a
// reader of outside data may allocate. The sanitizers' allocators call a
// hook on every allocation and free; the hooks keep a running count and its
// highest value. Outside a sanitizer build there is no such hook and
// Available() is false.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator interface (not every compiler's headers declare it).
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace test {

class PeakHeap {
public:
    // Whether peaks can be measured in this build.
    static bool Available() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(IOnMalloc, IOnFree);
        return installed;
#else
        return false;
#endif
    }
    // Starts a measure: the peak is counted from the heap in use now.
    static void Reset() {
        Available();
        const int64_t now = Current().load();
        Base().store(now);
        Top().store(now);
    }
    // The most bytes held at once since Reset, beyond what was held then.
    static size_t Peak() {
        const int64_t grown = Top().load() - Base().load();
        return grown > 0 ? size_t(grown) : 0;
    }

private:
    static std::atomic<int64_t>& Current() {
        static std::atomic<int64_t> value{0};
        return value;
    }
    static std::atomic<int64_t>& Base() {
        static std::atomic<int64_t> value{0};
        return value;
    }
    static std::atomic<int64_t>& Top() {
        static std::atomic<int64_t> value{0};
        return value;
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static void IOnMalloc(const volatile void*, size_t size) {
        const int64_t now = Current().fetch_add(int64_t(size)) + int64_t(size);
        int64_t top = Top().load();
        while (now > top && !Top().compare_exchange_weak(top, now)) {
        }
    }
    // Called before the block is freed: its size is still known.
    static void IOnFree(const volatile void* p) {
        if (p)
            Current().fetch_sub(int64_t(__sanitizer_get_allocated_size(p)));
    }
#endif
};

} // namespace test
