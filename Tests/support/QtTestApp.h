// One private Xvfb and one Qt application on Qt's xcb platform over it, for
// every test of a windowed tool's test program, with small helpers to wait
// on the event loop. Register it once per program:
//
//     testing::AddGlobalTestEnvironment(new test::QtTestApp("voResBrowser"));
//
// Header-only: only the Qt tools' test programs use it.
#pragma once

#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace test {

class QtTestApp : public testing::Environment {
public:
    explicit QtTestApp(std::string appName) : fAppName(std::move(appName)) {}

    void SetUp() override {
        Server() = std::make_unique<XvfbServer>("1280x1024x24");
        ASSERT_TRUE(Server()->Running());
        Server()->Export();
        qputenv("QT_QPA_PLATFORM", "xcb");
        // A runtime folder of the program's own (mode 0700, as Qt wants it),
        // which the programs a test starts inherit: test programs running
        // side by side never share or race to make one.
        std::string runtime =
            (std::filesystem::temp_directory_path() / "qttest-runtime-XXXXXX").string();
        ASSERT_NE(mkdtemp(runtime.data()), nullptr);
        fRuntimeDir = runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.c_str());
        static int argc = 1;
        static char name[] = "qttests";
        static char* argv[] = {name, nullptr};
        fApp = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QString::fromStdString(fAppName));
    }
    void TearDown() override {
        fApp.reset();
        Server().reset();
        std::error_code ec;
        std::filesystem::remove_all(fRuntimeDir, ec);
    }

    static std::unique_ptr<XvfbServer>& Server() {
        static std::unique_ptr<XvfbServer> server;
        return server;
    }

private:
    std::string fAppName;
    std::string fRuntimeDir;
    std::unique_ptr<QApplication> fApp;
};

// Runs the event loop until done() holds or the time is up; done() once more
// at the end.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Shows a window and waits until the server has put it on screen.
inline bool ShowExposed(QWidget* window) {
    window->show();
    return WaitFor(
        [window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
}

} // namespace test
