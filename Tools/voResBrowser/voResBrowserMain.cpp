// The resource browser program: the window over a resource manager of its
// own, with an optional page file as the one argument.
#include "Tools/voQtCommon/voQtStartUp.h"
#include "Tools/voResBrowser/voResBrowser.h"
#include "voFile/voFileReplacer.h"
#include "voResMgr/voResMgrCreatable.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char** argv) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    // Without a display: one line and status 1, not Qt's abort.
    std::unique_ptr<QApplication> app;
    {
        const voQtStartUp startUp("voResBrowser");
        app = std::make_unique<QApplication>(argc, argv);
    }
    voResBrowser::InitResources();
    QApplication::setApplicationName("voResBrowser");
    QApplication::setWindowIcon(QIcon(":/icon1.ico"));

    voResBrowser::StartResManager();
    int status = 0;
    {
        voResBrowser window;
        window.LoadArguments(QApplication::arguments());
        window.show();
        status = QApplication::exec();
    }
    voResBrowser::StopResManager();
    return status;
}
