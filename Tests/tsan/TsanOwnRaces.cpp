// A program with a data race or a lock-order inversion of its own, for the
// thread-sanitizer pass to find through its suppressions. In the races a
// worker thread writes, then the main thread follows it with nothing
// ordering the two (the hand-over is a relaxed atomic, which orders nothing
// for the sanitizer):
//
//   qt          the main thread's write is in a slot that
//               QCoreApplication::exec runs, so Qt's frames are under it;
//   glib        the main thread's write is in a callback that
//               g_slist_foreach runs;
//   g_strdup    the worker fills a buffer of ours that the main thread then
//               hands to g_strdup, announcing the copy first
//               (crSanitizerReadRange) as the password store does with the
//               strings it gives libsecret;
//   qbytearray  the same buffer copied into a QByteArray, announced the same
//               way;
//   albufferdata  the same buffer given to a sound buffer's FillBuffer,
//               whose copy into OpenAL's alBufferData announces itself, as
//               it does for what the sound preloader filled;
//   plain_copy  the same buffer handed to g_strdup unannounced;
//   xcb         no race: the main thread takes two mutexes of ours in one
//               order inside the callback by which xcb asks for its socket
//               back (xcb_take_socket), and in the other order outside.
//
// Every access and every lock is the program's own (or a library copying
// the program's own buffer), so each makes a report without suppressions.
// With the project's file all but plain_copy must still be reported: the
// file ignores the copying libraries whole, so only a copy announced by the
// code that hands the buffer over stays visible, as the file's header says.
#include "CoreLib/crSanitizer.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudioCore/voAudioCore.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

int gSlotValue = 0;
int gCallbackValue = 0;
char gBuffer[256]; // a buffer of ours that a library copies
std::atomic<bool> gWorkerWrote{false};

// Not inlined, so that each report names the function that made the write.
[[gnu::noinline]] void WriteOnWorker(int* value) {
    *value = 1;
}

[[gnu::noinline]] void FillOnWorker(char* buffer) {
    for (size_t i = 0; i + 1 < sizeof gBuffer; ++i)
        buffer[i] = static_cast<char>('a' + i % 26);
    buffer[sizeof gBuffer - 1] = 0;
}

[[gnu::noinline]] void WriteInQtSlot() {
    gSlotValue = 2;
}

[[gnu::noinline]] void WriteInGlibCallback(gpointer, gpointer) {
    gCallbackValue = 2;
}

// The worker writes first; the main thread waits for it without a
// happens-before edge, so what it does next races with the write.
template <class F>
void OnWorkerFirst(F write) {
    std::thread worker([write] {
        write();
        gWorkerWrote.store(true, std::memory_order_relaxed);
        // Stays alive until the main thread has gone on, so the sanitizer
        // still holds the worker's access when the race is seen.
        while (gWorkerWrote.load(std::memory_order_relaxed))
            std::this_thread::yield();
    });
    while (!gWorkerWrote.load(std::memory_order_relaxed))
        std::this_thread::yield();
    worker.detach();
}

void Release() {
    gWorkerWrote.store(false, std::memory_order_relaxed);
}

// The hand-offs of the buffer to a library that copies it, each in a
// function of its own so that the report names it.
[[gnu::noinline]] size_t CopyWithGStrdup(bool announced) {
    if (announced)
        crSanitizerReadRange(gBuffer, sizeof gBuffer);
    gchar* copy = g_strdup(gBuffer);
    Release();
    const size_t size = std::strlen(copy);
    g_free(copy);
    return size;
}

[[gnu::noinline]] size_t CopyIntoQByteArray() {
    crSanitizerReadRange(gBuffer, sizeof gBuffer);
    const QByteArray copy(gBuffer, sizeof gBuffer);
    Release();
    return static_cast<size_t>(copy.size());
}

int CopyIntoAlBuffer() {
    // OpenAL Soft's null back-end: no sound device is needed.
    setenv("ALSOFT_DRIVERS", "null", 1);
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        std::fprintf(stderr, "TsanOwnRaces: no OpenAL device\n");
        return 3;
    }
    bool filled = false;
    {
        voWAVHeader format;
        format.fFormatTag = voWAVHeader::kPCMFormatTag;
        format.fNumChannels = 1;
        format.fBitsPerSample = 8;
        format.fNumSamplesPerSec = 22050;
        format.fBlockAlign = 1;
        format.fAvgBytesPerSec = 22050;
        voDSoundBuffer sound(sizeof gBuffer, format, false, false);
        OnWorkerFirst([] { FillOnWorker(gBuffer); });
        filled = sound.FillBuffer(gBuffer, sizeof gBuffer, nullptr);
        Release();
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    if (!filled) {
        std::fprintf(stderr, "TsanOwnRaces: the sound buffer was not filled\n");
        return 3;
    }
    return 0;
}

std::mutex gFirst;
std::mutex gSecond;

// Takes our two mutexes, first before second.
[[gnu::noinline]] void LockInXcbCallback(void*) {
    std::lock_guard first(gFirst);
    std::lock_guard second(gSecond);
}

// Takes them the other way round.
[[gnu::noinline]] void LockOutsideXcb() {
    std::lock_guard second(gSecond);
    std::lock_guard first(gFirst);
}

int InvertLocksUnderXcb() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "TsanOwnRaces: no X display\n");
        xcb_disconnect(connection);
        return 3;
    }
    uint64_t sent = 0;
    if (!xcb_take_socket(connection, LockInXcbCallback, nullptr, 0, &sent)) {
        std::fprintf(stderr, "TsanOwnRaces: xcb kept its socket\n");
        xcb_disconnect(connection);
        return 3;
    }
    // The next request makes xcb ask for its socket back, through the
    // callback, with its own lock held.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    LockOutsideXcb();
    xcb_disconnect(connection);
    return 0;
}

const char* const kModes[] = {"qt",           "glib",       "g_strdup", "qbytearray",
                              "albufferdata", "plain_copy", "xcb"};

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc == 2 ? argv[1] : "";
    bool known = false;
    for (const char* m : kModes)
        known = known || mode == m;
    if (!known) {
        std::fprintf(stderr, "usage: TsanOwnRaces "
                             "qt|glib|g_strdup|qbytearray|albufferdata|plain_copy|xcb\n");
        return 2;
    }
    if (mode == "qt") {
        QCoreApplication app(argc, argv);
        OnWorkerFirst([] { WriteOnWorker(&gSlotValue); });
        QMetaObject::invokeMethod(
            &app,
            [] {
                WriteInQtSlot();
                Release();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        app.exec();
    } else if (mode == "glib") {
        OnWorkerFirst([] { WriteOnWorker(&gCallbackValue); });
        GSList* list = g_slist_append(nullptr, nullptr);
        g_slist_foreach(list, WriteInGlibCallback, nullptr);
        Release();
        g_slist_free(list);
    } else if (mode == "g_strdup" || mode == "plain_copy") {
        OnWorkerFirst([] { FillOnWorker(gBuffer); });
        std::printf("%zu\n", CopyWithGStrdup(mode == "g_strdup"));
    } else if (mode == "qbytearray") {
        OnWorkerFirst([] { FillOnWorker(gBuffer); });
        std::printf("%zu\n", CopyIntoQByteArray());
    } else if (mode == "albufferdata") {
        return CopyIntoAlBuffer();
    } else {
        return InvertLocksUnderXcb();
    }
    std::printf("%d %d\n", gSlotValue, gCallbackValue);
    return 0;
}
