// The localization editor program: no arguments of its own, Qt's standard
// ones.
#include "Tools/voLocalizationEditor/voLocalizationEditor.h"
#include "Tools/voQtCommon/voQtStartUp.h"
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
        const voQtStartUp startUp("voLocalizationEditor");
        app = std::make_unique<QApplication>(argc, argv);
    }
    EditDialog::InitResources();
    QApplication::setOrganizationName("Veskaworks");
    QApplication::setApplicationName("voLocalizationEditor");
    QApplication::setWindowIcon(QIcon(":/icon1.ico"));

    EditDialog::StartResManager();
    auto window = std::make_unique<EditDialog>();
    window->show();
    const int status = QApplication::exec();
    // The window ends the localization manager; the resource manager goes
    // last, as nothing the window holds outlives it.
    window.reset();
    EditDialog::StopResManager();
    return status;
}
