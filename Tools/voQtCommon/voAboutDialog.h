// voShowAboutDialog: the About box every windowed tool shows.
#pragma once

#include <QString>

class QWidget;

// The tool's icon (":/icon1.ico", which each tool compiles in), its text and
// an OK button, run modally through the dialog provider (voDialogProvider).
void voShowAboutDialog(QWidget* parent, const QString& text);
