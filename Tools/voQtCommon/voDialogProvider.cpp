/*
 * Routes dialog requests through one replaceable provider object: callers fetch it with Get, and
 * the implementations here pass the request on to Qt and wait for the user's answer.
 */
#include "Tools/voQtCommon/voDialogProvider.h"

#include <QDialog>

namespace {

voDialogProvider gDefault;
voDialogProvider* gCurrent = nullptr; // a provider handed in, or null for gDefault

} // namespace

voDialogProvider& voDialogProvider::Get() {
    // Chosen afresh on every call, so a reference kept from before a Set still names the earlier
    // provider.
    return gCurrent ? *gCurrent : gDefault;
}

// Null brings gDefault back. The pointer is only borrowed, so the provider must outlive its use
// here.
void voDialogProvider::Set(voDialogProvider* provider) {
    gCurrent = provider;
}

QString voDialogProvider::GetOpenFileName(QWidget* parent, const QString& caption,
                                          const QString& dir, const QString& filter) {
    // A cancelled dialog gives a null string, so callers test for empty before using the path.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString voDialogProvider::GetSaveFileName(QWidget* parent, const QString& caption,
                                          const QString& dir, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString voDialogProvider::GetExistingDirectory(QWidget* parent, const QString& caption,
                                               const QString& dir, QFileDialog::Options options) {
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

int voDialogProvider::RunDialog(QDialog* dialog) {
    // OK in the About box calls accept, so exec returns QDialog::Accepted (1); closing it gives
    // Rejected (0).
    return dialog->exec();
}

void voDialogProvider::Critical(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

QMessageBox::StandardButton voDialogProvider::Question(QWidget* parent, const QString& title,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton) {
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}
