// The font converter program: no arguments of its own, Qt's standard ones.
#include "Tools/voFontConverter/voFontConverter.h"
#include "voFile/voFileReplacer.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    QApplication app(argc, argv);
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
