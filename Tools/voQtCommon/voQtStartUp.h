// voQtStartUp: what a windowed tool says when it cannot open a window.
//
// Without a display (DISPLAY unset, or no X server answering) Qt prints
// several lines of its own and aborts the program while QApplication is
// being made. A tool holds one voQtStartUp around the making of its
// QApplication instead: should Qt give up there, the tool prints one line
// naming itself and the reason on standard error and ends with status 1.
// Qt's own messages in that span are kept back; the first one of the
// platform plugin is the reason given.
#pragma once

class voQtStartUp {
public:
    explicit voQtStartUp(const char* tool);
    ~voQtStartUp(); // Qt's messages go their usual way again
    voQtStartUp(const voQtStartUp&) = delete;
    voQtStartUp& operator=(const voQtStartUp&) = delete;
};
