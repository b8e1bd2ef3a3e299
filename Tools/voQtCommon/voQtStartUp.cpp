/*
 * Swaps in a Qt message handler while a voQtStartUp lives and puts the previous one back
 * afterwards. The handler prints nothing for ordinary messages but keeps one reason in file-wide
 * state. A fatal message makes it print that reason and end the process.
 */
#include "Tools/voQtCommon/voQtStartUp.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One start-up at a time, on the main thread, before any other thread of
// Qt's exists.
const char* sTool = nullptr;
std::string sReason;
QtMessageHandler sPrevious = nullptr;

void HoldBackStartUpMessages(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    const bool platform = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
    // The first match is kept, so a later fatal message does not replace an earlier platform
    // reason.
    if (sReason.empty() && (platform || type == QtFatalMsg))
        sReason = message.toStdString();
    if (type != QtFatalMsg)
        return;
    while (!sReason.empty() && sReason.back() == ' ')
        sReason.pop_back();
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        sReason += " (DISPLAY is not set)";
    std::fprintf(stderr, "%s: cannot open a window: %s\n", sTool, sReason.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

voQtStartUp::voQtStartUp(const char* tool) {
    sTool = tool;
    sReason.clear();
    sPrevious = qInstallMessageHandler(HoldBackStartUpMessages);
}

voQtStartUp::~voQtStartUp() {
    qInstallMessageHandler(sPrevious);
    sTool = nullptr;
}
