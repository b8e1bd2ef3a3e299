// crSanitizer: shows the thread sanitizer what an outside library does to
// memory of ours.
//
// A library built without the sanitizer reads and writes our buffers with
// loads and stores it does not see, and the test pass ignores the copies
// some libraries make through memcpy (Tests/tsan.supp). So where the
// engine hands a buffer that another thread may have filled, or may read,
// to such a library (sample data to OpenAL, strings to libsecret), the
// call site announces the library's access first: a race of ours on that
// buffer is then reported at the hand-off, with our own stack. Outside the
// sanitizer build both are empty inline functions.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_THREAD__)
#define CR_SANITIZE_THREAD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CR_SANITIZE_THREAD 1
#endif
#endif

#if defined(CR_SANITIZE_THREAD)
extern "C" void __tsan_read_range(void* addr, unsigned long size);
extern "C" void __tsan_write_range(void* addr, unsigned long size);
#endif

// The library is about to read these bytes (a copy it makes).
inline void crSanitizerReadRange(const void* data, size_t size) {
#if defined(CR_SANITIZE_THREAD)
    if (data && size != 0)
        __tsan_read_range(const_cast<void*>(data), size);
#else
    (void)data;
    (void)size;
#endif
}

// The library is about to write these bytes (data it delivers).
inline void crSanitizerWriteRange(void* data, size_t size) {
#if defined(CR_SANITIZE_THREAD)
    if (data && size != 0)
        __tsan_write_range(data, size);
#else
    (void)data;
    (void)size;
#endif
}
