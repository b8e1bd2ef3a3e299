// voDialogProvider: the standard dialogs of the windowed tools.
//
// File choosers and message boxes block in a nested event loop of their own
// until a person answers them. Every windowed tool asks for them through this
// one provider instead of calling Qt's static dialog functions, so that a
// test can put a provider of its own in place and answer them from the test.
// The default provider shows Qt's real dialogs.
//
// The provider in use is process-wide and not owned: Set hands in one that
// outlives its use (a test's), and Set(nullptr) brings the default back. The
// GUI thread alone calls it.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

class voDialogProvider {
public:
    virtual ~voDialogProvider() = default;

    // ---- The provider in use ----
    static voDialogProvider& Get();
    static void Set(voDialogProvider* provider);

    // ---- File choosers: the chosen path, or empty when cancelled ----
    virtual QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
    virtual QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
    virtual QString GetExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& dir,
                                         QFileDialog::Options options = QFileDialog::ShowDirsOnly);

    // ---- A tool's own dialogs ----
    // Runs a dialog built from a tool's form modally; its result code.
    virtual int RunDialog(QDialog* dialog);

    // ---- Message boxes ----
    // An error: a critical box with one OK button.
    virtual void Critical(QWidget* parent, const QString& title, const QString& text);
    // A question with the buttons given; the button that closed it. The
    // default button is the one Return presses (NoButton: Qt's choice).
    virtual QMessageBox::StandardButton
    Question(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
};
