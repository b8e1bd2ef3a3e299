// A program with a data race of its own, for the thread-sanitizer pass to
// find through its suppressions. A worker thread writes a global, then a
// write on the main thread follows it with nothing ordering the two (the
// hand-over is a relaxed atomic, which orders nothing for the sanitizer):
//
//   qt    the main thread's write is in a slot that QCoreApplication::exec
//         runs, so Qt's frames are under it;
//   glib  the main thread's write is in a callback that g_slist_foreach runs.
//
// Both writes are the program's own code, so a report must come whatever
// the suppressions name of Qt and GLib.
#include <QCoreApplication>
#include <QMetaObject>

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int gSlotValue = 0;
int gCallbackValue = 0;
std::atomic<bool> gWorkerWrote{false};

// Not inlined, so that each report names the function that made the write.
[[gnu::noinline]] void WriteOnWorker(int* value) {
    *value = 1;
}

[[gnu::noinline]] void WriteInQtSlot() {
    gSlotValue = 2;
}

[[gnu::noinline]] void WriteInGlibCallback(gpointer, gpointer) {
    gCallbackValue = 2;
}

// The worker writes first; the main thread waits for it without a
// happens-before edge, so the second write races with the first.
void WriteOnWorkerFirst(int* value) {
    std::thread worker([value] {
        WriteOnWorker(value);
        gWorkerWrote.store(true, std::memory_order_relaxed);
        // Stays alive until the main thread has written, so the sanitizer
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "qt") != 0 && std::strcmp(argv[1], "glib") != 0)) {
        std::fprintf(stderr, "usage: TsanOwnRaces qt|glib\n");
        return 2;
    }
    if (std::strcmp(argv[1], "qt") == 0) {
        QCoreApplication app(argc, argv);
        WriteOnWorkerFirst(&gSlotValue);
        QMetaObject::invokeMethod(
            &app,
            [] {
                WriteInQtSlot();
                Release();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        app.exec();
    } else {
        WriteOnWorkerFirst(&gCallbackValue);
        GSList* list = g_slist_append(nullptr, nullptr);
        g_slist_foreach(list, WriteInGlibCallback, nullptr);
        Release();
        g_slist_free(list);
    }
    std::printf("%d %d\n", gSlotValue, gCallbackValue);
    return 0;
}
