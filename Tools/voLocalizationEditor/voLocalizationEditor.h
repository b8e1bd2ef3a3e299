// EditDialog: the localization editor's main window.
//
// Opens a data folder through the localization manager, shows its database
// in the tree (voLocTreeView), lets the user edit one element's text in one
// language, add and delete elements and languages, and writes the whole
// database back into the folder it came from or into another one.
//
// The text pane reaches the database only when the shown path is left
// (another item, add, delete, save, close, opening another folder), through
// SaveLocalizationText; whenever the database is replaced or the tree is
// refilled, fCurrentLocPath is emptied first so that the pane is never
// stored into the wrong element. No change is lost silently: closing asks to
// save, opening another folder asks when there are edits not saved yet (with
// Cancel as the answer Return gives), a cancelled save keeps the window as
// it is, and a failed save names the files it could not write. A file of the
// folder that could not be read whole is named when the folder opens and is
// never written over. File choosers and message boxes go through
// voDialogProvider. The window owns its form; the localization manager
// lives from the first open until the window goes. GUI thread only.
#pragma once

// moc cannot parse the standard library's <concepts>, which the string
// type needs; it only reads this class's signals and slots.
#ifndef Q_MOC_RUN
#include "CoreLib/stString.h"
#endif

#include <QMainWindow>
#include <QMessageBox>
#include <QString>

#include <memory>

class QCloseEvent;
class QTreeWidgetItem;
class Ui_EditDialog;

// A wait cursor over a widget for a scope: long operations (open, save)
// run on the GUI thread.
class voWaitCursor {
public:
    explicit voWaitCursor(QWidget* widget);
    ~voWaitCursor();
    voWaitCursor(const voWaitCursor&) = delete;
    voWaitCursor& operator=(const voWaitCursor&) = delete;

private:
    QWidget* fWidget;
};

// The modal about box.
void IAboutDialog(QWidget* parent);

class EditDialog : public QMainWindow {
    Q_OBJECT

public:
    enum EditMode : unsigned {
        kEditNothing = 0,
        kEditElement = 1,      // an age, set or element is shown
        kEditLocalization = 2, // a language of an element is shown
    };

    // ---- The process around the window ----
    // The resource manager the program installs before the window exists
    // (no data folder, no pages loaded) and shuts down after it.
    static void StartResManager();
    static void StopResManager();
    // The image compiled in as ":/icon1.ico".
    static void InitResources();

    explicit EditDialog(QWidget* parent = nullptr);
    ~EditDialog() override;

    // ---- State, for the program and its tests ----
    const QString& CurrentSavePath() const { return fCurrentSavePath; }
    const ST::string& CurrentLocPath() const { return fCurrentLocPath; }
    EditMode GetEditMode() const { return fEditMode; }

    // ---- Showing and storing ----
    void LoadLocalization(const ST::string& path);
    void SaveLocalizationText();
    void EnableEdit(bool enable);
    void SetTitle(const QString& directory);

public slots:
    void OpenDataDirectory();
    void SaveToCurrent();
    // True when the database was written into a chosen folder.
    bool SaveToDirectory();
    void LocPathChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void AddClicked();
    void DeleteClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows a path even when it is the one shown.
    void IShowPath(const ST::string& path);
    // Empties the shown path, refills the tree and shows the selection.
    void IRefresh(const ST::string& selectionPath);
    // Asks whether to save before the database goes: true to go on (saved
    // or not wanted), false to stay. The default button is what Return
    // answers.
    bool IAskToSave(QMessageBox::StandardButton defaultButton);
    // Names the files of the folder that could not be read whole.
    void IReportFilesNotReadWhole();
    // Warns about elements whose English text is empty, which the reader
    // drops at the next load; true to write anyway.
    bool IConfirmEmptyEnglish();
    // Writes the database; a failure is shown with the files' names.
    bool IWriteDatabase(const QString& directory);
    void IAddElement();
    void IAddLocalization();

    std::unique_ptr<Ui_EditDialog> fUI;
    QString fCurrentSavePath;          // the data folder; empty until one is opened or saved to
    ST::string fCurrentLocPath;        // the path the text pane shows
    EditMode fEditMode = kEditNothing; // what Add and Delete act on
    bool fUnsavedEdits = false;        // an edit, add or delete not written yet
};
