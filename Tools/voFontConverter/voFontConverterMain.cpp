// The font converter program: no arguments of its own, Qt's standard ones.
#include "Tools/voFontConverter/voFontConverter.h"
#include "Tools/voQtCommon/voQtStartUp.h"
#include "voFile/voFileReplacer.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char** argv) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    // Without a display: one line and status 1, not Qt's abort.
    std::unique_ptr<QApplication> app;
    {
        const voQtStartUp startUp("voFontConverter");
        app = std::make_unique<QApplication>(argc, argv);
    }
    voFontConverter::InitResources();
    QApplication::setApplicationName("voFontConverter");
    QApplication::setWindowIcon(QIcon(":/icon1.ico"));

    auto* mgr = new voResManager();
    crgResMgr::Init(mgr);
    mgr->UnRef(); // crgResMgr holds it

    auto window = std::make_unique<voFontConverter>();
    window->show();
    const int status = QApplication::exec();
    crgResMgr::Shutdown();
    window.reset();
    return status;
}
