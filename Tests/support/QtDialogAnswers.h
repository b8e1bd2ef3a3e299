// Answers for the windowed tools' standard dialogs, given by the test.
//
// Installed as the process's dialog provider for its own lifetime, it hands
// out the file names and directories queued beforehand (an empty queue is a
// cancelled chooser), answers questions from a queue (Cancel when empty, or
// No for Yes/No boxes), fills a tool's own dialogs with the functions queued
// for them (a dialog with none queued is cancelled) and notes every chooser asked for and every
// message box shown, so that a test checks what the window would have shown a person. With
// fShowMessageBoxes set, message boxes are Qt's real ones instead, for a test that answers
// them with real input (support/XTestInput.h); they are noted all the same. Header-only:
// only the Qt tools' test programs use it.
#pragma once

#include "Tools/voQtCommon/voDialogProvider.h"

#include <QString>
#include <QStringList>

#include <QDialog>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace test {

class QtDialogAnswers : public voDialogProvider {
public:
    struct Shown {
        std::string fKind; // "open", "save", "directory", "dialog", "critical", "question"
        QString fCaption;  // caption or title
        QString fText;     // proposed name, start directory, dialog name or the box's text
        QString fFilter;   // the file chooser's filter
        QMessageBox::StandardButton fDefault = QMessageBox::NoButton; // a question's default
    };

    QtDialogAnswers() { voDialogProvider::Set(this); }
    ~QtDialogAnswers() override { voDialogProvider::Set(nullptr); }
    QtDialogAnswers(const QtDialogAnswers&) = delete;
    QtDialogAnswers& operator=(const QtDialogAnswers&) = delete;

    // ---- What to answer ----
    std::deque<QString> fFileNames;   // open and save choosers, in turn
    std::deque<QString> fDirectories; // directory choosers
    std::deque<QMessageBox::StandardButton> fAnswers;
    // Each sets the dialog's widgets and gives its result code.
    std::deque<std::function<int(QDialog*)>> fDialogs;
    // Message boxes shown by Qt and answered by the test's input.
    bool fShowMessageBoxes = false;

    // ---- What was shown ----
    std::vector<Shown> fShown;
    std::vector<Shown> Criticals() const {
        std::vector<Shown> out;
        for (const Shown& s : fShown) {
            if (s.fKind == "critical")
                out.push_back(s);
        }
        return out;
    }

    QString GetOpenFileName(QWidget*, const QString& caption, const QString& dir,
                            const QString& filter) override {
        fShown.push_back({"open", caption, dir, filter});
        return Next(fFileNames);
    }
    QString GetSaveFileName(QWidget*, const QString& caption, const QString& dir,
                            const QString& filter) override {
        fShown.push_back({"save", caption, dir, filter});
        return Next(fFileNames);
    }
    QString GetExistingDirectory(QWidget*, const QString& caption, const QString& dir,
                                 QFileDialog::Options) override {
        fShown.push_back({"directory", caption, dir, {}});
        return Next(fDirectories);
    }
    int RunDialog(QDialog* dialog) override {
        fShown.push_back({"dialog", dialog->windowTitle(), dialog->objectName(), {}});
        if (fDialogs.empty())
            return QDialog::Rejected;
        const std::function<int(QDialog*)> answer = fDialogs.front();
        fDialogs.pop_front();
        return answer(dialog);
    }
    void Critical(QWidget* parent, const QString& title, const QString& text) override {
        fShown.push_back({"critical", title, text, {}});
        if (fShowMessageBoxes)
            voDialogProvider::Critical(parent, title, text);
    }
    QMessageBox::StandardButton Question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override {
        fShown.push_back({"question", title, text, {}, defaultButton});
        if (fShowMessageBoxes)
            return voDialogProvider::Question(parent, title, text, buttons, defaultButton);
        if (!fAnswers.empty()) {
            const QMessageBox::StandardButton answer = fAnswers.front();
            fAnswers.pop_front();
            return answer;
        }
        return (buttons & QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
    }

private:
    static QString Next(std::deque<QString>& queue) {
        if (queue.empty())
            return {};
        QString next = queue.front();
        queue.pop_front();
        return next;
    }
};

} // namespace test
