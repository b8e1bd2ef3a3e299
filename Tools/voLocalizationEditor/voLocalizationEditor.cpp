/*
 * Runs the editor's main window: it opens a folder, shows and edits one text at a time, adds and
 * deletes entries, and writes the result to disk. fCurrentLocPath says which entry the text box
 * belongs to, and a change of the tree's current item first stores the old text and then shows the
 * new one. Texts are stored in the data manager's memory; only IWriteDatabase puts them on disk.
 * The command handlers therefore call SaveLocalizationText before they ask, write or change
 * anything. fUnsavedEdits records what memory holds beyond the last successful write or opening.
 */
#include "Tools/voLocalizationEditor/voLocalizationEditor.h"

#include "Tools/voLocalizationEditor/voLocalizationAddDlg.h"
#include "Tools/voLocalizationEditor/voLocalizationPath.h"
#include "Tools/voQtCommon/voDialogProvider.h"
#include "Tools/voQtCommon/voQtString.h"
#include "crResMgr.h"
#include "ui_voLocalizationEditor.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>

#include <vector>

// A plain function outside any namespace, because Q_INIT_RESOURCE declares the resource's function
// where it is used and inside a namespace that would name a different one.
static void InitEditorResources() {
    Q_INIT_RESOURCE(voLocalizationEditor);
}

namespace {

// The last folder opened or chosen for saving; the open dialog starts there.
const char kDataDirKey[] = "dataDir";
// The language that the window does not let the user delete and whose missing text is asked about
// before a save.
const char kEnglish[] = "English";

// QSettings can be neither copied nor moved; the returned object is built directly in the caller.
// The two names decide where the settings are kept, so changing either one loses sight of the
// stored folder.
QSettings Settings() {
    return QSettings("Veskaworks", "voLocalizationEditor");
}

// Asked for anew in each method and not kept, since opening another folder shuts the manager down
// and makes a new one. The callers allow for null.
vfLocalizationDataMgr* Data() {
    return vfLocalizationDataMgr::Instance();
}

} // namespace

// ---- voWaitCursor ----

voWaitCursor::voWaitCursor(QWidget* widget) : fWidget(widget) {
    fWidget->setCursor(Qt::WaitCursor);
}

// Unsets the widget's cursor and does not bring back an earlier one, so two of these on one widget
// do not nest: the end of the inner one also ends the outer one's cursor. The widget must outlive
// the object.
voWaitCursor::~voWaitCursor() {
    fWidget->unsetCursor();
}

// ---- The about box ----

void IAboutDialog(QWidget* parent) {
    // The dialog lives on the stack and owns the widgets made below, so they go with it when the
    // function returns.
    QDialog about(parent);
    about.setModal(true);
    about.setWindowTitle("About voLocalizationEditor");
    auto* layout = new QHBoxLayout(&about);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    auto* icon = new QLabel(&about);
    icon->setPixmap(QPixmap(":/icon1.ico"));
    layout->addWidget(icon);
    layout->addWidget(new QLabel("voLocalizationEditor\n"
                                 "A basic editor for the engine's localization resource files.\n"
                                 "Copyright (C) 2026 Veskaworks",
                                 &about));
    auto* ok = new QPushButton("OK", &about);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
    layout->addWidget(ok);
    voDialogProvider::Get().RunDialog(&about);
}

// ---- The process around the window ----

void EditDialog::StartResManager() {
    // Off before the start: the empty data folder would otherwise be the
    // working directory, whose pages the editor has no use for.
    voResMgrSettings::Get().SetLoadPagesOnInit(false);
    auto* mgr = new voResManager(voFileName());
    crgResMgr::Init(mgr);
    mgr->UnRef(); // crgResMgr holds it
}

// StartResManager has given up its own reference, so the manager is let go through crgResMgr and
// must not be deleted directly.
void EditDialog::StopResManager() {
    crgResMgr::Shutdown();
}

void EditDialog::InitResources() {
    InitEditorResources();
}

// ---- The window ----

EditDialog::EditDialog(QWidget* parent) : QMainWindow(parent), fUI(new Ui_EditDialog) {
    fUI->setupUi(this);
    connect(fUI->fOpenAction, &QAction::triggered, this, &EditDialog::OpenDataDirectory);
    connect(fUI->fSaveCurrentAction, &QAction::triggered, this, &EditDialog::SaveToCurrent);
    connect(fUI->fSaveOtherAction, &QAction::triggered, this, &EditDialog::SaveToDirectory);
    connect(fUI->fExitAction, &QAction::triggered, this, &QWidget::close);
    connect(fUI->fAboutAction, &QAction::triggered, this, [this] { IAboutDialog(this); });
    // This connection drives the display: clicks, keyboard moves and the selections made by
    // LoadData all arrive at LocPathChanged.
    connect(fUI->fLocalizationTree, &QTreeWidget::currentItemChanged, this,
            &EditDialog::LocPathChanged);
    connect(fUI->fAddButton, &QPushButton::clicked, this, &EditDialog::AddClicked);
    connect(fUI->fDeleteButton, &QPushButton::clicked, this, &EditDialog::DeleteClicked);
    // No entry is shown yet, so there is nothing that typed text could belong to.
    EnableEdit(false);
}

EditDialog::~EditDialog() {
    // The tree's signals must not reach a half-destroyed window.
    disconnect(fUI->fLocalizationTree, nullptr, this, nullptr);
    // There is no manager if no folder was ever opened. Nothing is saved here; the question about
    // saving belongs to closeEvent.
    if (vfLocalizationMgr::InstanceValid())
        vfLocalizationMgr::Shutdown();
}

void EditDialog::SetTitle(const QString& directory) {
    setWindowTitle(directory.isEmpty() ? QString("voLocalizationEditor")
                                       : QString("voLocalizationEditor - %1").arg(directory));
}

// Disabling also empties the box. fCurrentLocPath must no longer name a language by then, or the
// next SaveLocalizationText would store the empty text over the real one; IShowPath sets the path
// first for this reason.
void EditDialog::EnableEdit(bool enable) {
    if (!enable)
        fUI->fLocalizationText->clear();
    fUI->fLocalizationText->setEnabled(enable);
}

// ---- Opening ----

void EditDialog::OpenDataDirectory() {
    // Stored before the test below, because this call is what sets fUnsavedEdits for text typed
    // since the last change of item.
    SaveLocalizationText();
    // Only edits are worth a question here, and Return must not write the
    // old database over anything: it gives Cancel.
    if (fUnsavedEdits && !IAskToSave(QMessageBox::Cancel))
        return;
    // Read after the question, since answering Yes may just have stored another folder under this
    // key.
    QSettings settings = Settings();
    const QString start = settings.value(kDataDirKey, QDir::current().absolutePath()).toString();
    const QString dir = voDialogProvider::Get().GetExistingDirectory(
        this, "Select a localization data directory:", start,
        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    // Nothing has been closed so far, so cancelling keeps the present database open.
    if (dir.isEmpty())
        return;

    voWaitCursor wait(this);
    // Nothing shown belongs to the new database: clearing the tree below
    // must store no text into it.
    const bool wasShowing = !fCurrentLocPath.empty();
    fCurrentLocPath = ST::string();
    // The old manager has to go before Initialize makes the one for the new folder.
    if (vfLocalizationMgr::InstanceValid())
        vfLocalizationMgr::Shutdown();
    fCurrentSavePath = dir;
    vfLocalizationMgr::Initialize(voFromQString(dir));
    fUnsavedEdits = false;
    settings.setValue(kDataDirKey, dir);
    fUI->fLocalizationTree->clear();
    fUI->fLocalizationTree->LoadData(ST::string());
    // LoadLocalization would return at once, as fCurrentLocPath is already empty, and the old
    // text, label and buttons would stay. IShowPath is called directly to reset them.
    if (wasShowing)
        IShowPath(ST::string());
    SetTitle(dir);
    fUI->fSaveCurrentAction->setEnabled(true);
    fUI->fSaveOtherAction->setEnabled(true);
    IReportFilesNotReadWhole();
}

void EditDialog::IReportFilesNotReadWhole() {
    const vfLocalizationDataMgr* data = Data();
    if (!data || !data->GetDatabase())
        return;
    QStringList names;
    // Gathers every faulty file first, so that the user gets one message and not one for each
    // file.
    for (const LocalizationXMLFile& file : data->GetDatabase()->GetFiles()) {
        if (file.ReadWhole())
            continue;
        const QString name = voToQString(file.GetFilename().GetFileName());
        if (file.ParseFailed())
            names.append(QString("%1 (does not parse)").arg(name));
        else
            names.append(QString("%1 (read in part)").arg(name));
    }
    if (names.isEmpty())
        return;
    voDialogProvider::Get().Critical(
        this, "Error",
        QString("These localization files could not be read whole:\n%1\n\nWhat does not "
                "parse is not shown; of the others, what was read before the fault is. None of "
                "them will be written over: mend them, then open the folder again.")
            .arg(names.join("\n")));
}

// ---- Showing and storing ----

void EditDialog::LocPathChanged(QTreeWidgetItem* current, QTreeWidgetItem* /*previous*/) {
    // Must come first: the box still holds the old entry's text and fCurrentLocPath still names
    // that entry. After the load both belong to the new one.
    SaveLocalizationText();
    const QString path =
        current ? current->data(0, voLocTreeView::kLocPathRole).toString() : QString();
    LoadLocalization(voFromQString(path));
}

// The early return keeps the text box as it is when the path is already shown, so typed text is
// not replaced by the stored one.
void EditDialog::LoadLocalization(const ST::string& path) {
    if (path == fCurrentLocPath)
        return;
    IShowPath(path);
}

// The number of parts in the path picks the mode. "Garden.Signs.Gate.French" has a language, so
// its text is editable and the buttons act on localizations; "Garden.Signs" or an empty path
// disables the text, and the buttons act on elements.
void EditDialog::IShowPath(const ST::string& path) {
    fCurrentLocPath = path;
    fUI->fTextPathLabel->setText(QString("&Text (%1):").arg(voToQString(path)));

    ST::string ageName, setName, elementName, languageName;
    SplitLocalizationPath(path, ageName, setName, elementName, languageName);
    const vfLocalizationDataMgr* data = Data();
    if (!languageName.empty()) {
        EnableEdit(true);
        const ST::string text =
            data ? data->GetElementPlainTextData(
                       LocalizationElementName(ageName, setName, elementName), languageName)
                 : ST::string();
        fUI->fLocalizationText->setPlainText(voToQString(text));
        fEditMode = kEditLocalization;
        fUI->fAddButton->setText("&Add Localization");
        fUI->fAddButton->setEnabled(true);
        fUI->fDeleteButton->setText("&Delete Localization");
        // English stays, since an element without English text is dropped at the next load, as
        // IConfirmEmptyEnglish warns.
        fUI->fDeleteButton->setEnabled(languageName != kEnglish);
    } else {
        EnableEdit(false);
        fEditMode = kEditElement;
        fUI->fAddButton->setText("&Add Element");
        fUI->fAddButton->setEnabled(true);
        fUI->fDeleteButton->setText("&Delete Element");
        // Only an element can be deleted, not an age or a set, and not the last element of its
        // set: with one element the button is off, with two it is on.
        const bool several = data && data->GetElementList(ageName, setName).size() > 1;
        fUI->fDeleteButton->setEnabled(!elementName.empty() && several);
    }
}

// Moves the text box into the data manager's memory. It does nothing unless the path has all four
// parts, so it may be called at any time, also twice in a row.
void EditDialog::SaveLocalizationText() {
    vfLocalizationDataMgr* data = Data();
    if (fCurrentLocPath.empty() || !data)
        return;
    const ST::string text = voFromQString(fUI->fLocalizationText->toPlainText());
    ST::string ageName, setName, elementName, languageName;
    SplitLocalizationPath(fCurrentLocPath, ageName, setName, elementName, languageName);
    if (ageName.empty() || setName.empty() || elementName.empty() || languageName.empty())
        return;
    const ST::string name = LocalizationElementName(ageName, setName, elementName);
    // Compared before the call below replaces the stored text. Merely visiting an entry gives
    // equal texts and leaves fUnsavedEdits alone; a refused change does not set it either.
    const bool changed = data->GetElementPlainTextData(name, languageName) != text;
    if (data->SetElementPlainTextData(name, languageName, text) && changed)
        fUnsavedEdits = true;
}

// ---- Saving ----

void EditDialog::SaveToCurrent() {
    SaveLocalizationText();
    const QMessageBox::StandardButton answer = voDialogProvider::Get().Question(
        this, "Save to Current Directory",
        "Are you sure you want to save to the current directory? Current data will be "
        "overwritten!",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // No means "not here" and leads on to the choice of another folder; Cancel falls through and
    // writes nothing.
    if (answer == QMessageBox::Yes) {
        if (IConfirmEmptyEnglish())
            IWriteDatabase(fCurrentSavePath);
    } else if (answer == QMessageBox::No) {
        SaveToDirectory();
    }
}

// False means that nothing was saved in full, whether the user backed out or the write failed.
// IAskToSave passes this on, which stops the closing or opening that asked.
bool EditDialog::SaveToDirectory() {
    SaveLocalizationText();
    const QString dir = voDialogProvider::Get().GetExistingDirectory(
        this, "Select a directory to save the localization data to:", fCurrentSavePath,
        QFileDialog::ShowDirsOnly);
    // Both ways out come before the folder is taken over, so backing out leaves the save path, the
    // stored setting and the title as they were.
    if (dir.isEmpty() || !IConfirmEmptyEnglish())
        return false;
    fCurrentSavePath = dir;
    Settings().setValue(kDataDirKey, dir);
    SetTitle(dir);
    return IWriteDatabase(dir);
}

// Returns whether the save may go on, which it may without a question when every element has
// English text. The whole database is checked, not just the entry on display.
bool EditDialog::IConfirmEmptyEnglish() {
    const vfLocalizationDataMgr* data = Data();
    if (!data)
        return true;
    QStringList empty;
    for (const ST::string& age : data->GetAgeList()) {
        for (const ST::string& set : data->GetSetList(age)) {
            for (const ST::string& element : data->GetElementList(age, set)) {
                const ST::string name = LocalizationElementName(age, set, element);
                if (data->GetElementPlainTextData(name, kEnglish).empty())
                    empty.append(voToQString(name));
            }
        }
    }
    if (empty.isEmpty())
        return true;
    // Keeps the message short: 13 names give ten lines and "(and 3 more)", while exactly ten give
    // no extra line.
    constexpr qsizetype kListed = 10;
    QString names = QStringList(empty.mid(0, kListed)).join("\n");
    if (empty.size() > kListed)
        names += QString("\n(and %1 more)").arg(empty.size() - kListed);
    const QMessageBox::StandardButton answer = voDialogProvider::Get().Question(
        this, "Empty English Text",
        QString("These elements have no English text:\n%1\n\nAn element without English text "
                "is dropped when the files are loaded again. Save anyway?")
            .arg(names),
        QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool EditDialog::IWriteDatabase(const QString& directory) {
    const vfLocalizationDataMgr* data = Data();
    if (!data)
        return true; // nothing loaded, nothing to write
    std::vector<ST::string> failed;
    bool ok = false;
    {
        // The inner block ends the wait cursor before the error message below can open.
        voWaitCursor wait(this);
        ok = data->WriteDatabaseToDisk(voFromQString(directory), &failed);
    }
    if (ok) {
        // Cleared only when the whole write succeeded; after a failure the edits still count as
        // unsaved.
        fUnsavedEdits = false;
        return true;
    }
    QStringList names;
    for (const ST::string& name : failed)
        names.append(voToQString(name));
    voDialogProvider::Get().Critical(
        this, "Error",
        QString("Couldn't save the localization data to:\n%1").arg(names.join("\n")));
    return false;
}

// Returns whether the caller may go on. Without an open folder it may at once; No lets it go on
// without saving, Cancel stops it, and Yes depends on SaveToDirectory, so cancelling the folder
// choice stops it too. fUnsavedEdits is not looked at here: OpenDataDirectory tests it before
// calling, while closeEvent asks whenever a folder is open.
bool EditDialog::IAskToSave(QMessageBox::StandardButton defaultButton) {
    if (fCurrentSavePath.isEmpty())
        return true;
    const QMessageBox::StandardButton answer = voDialogProvider::Get().Question(
        this, "Save Changes", "Do you wish to save your changes?",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, defaultButton);
    if (answer == QMessageBox::Yes)
        return SaveToDirectory();
    return answer == QMessageBox::No;
}

void EditDialog::closeEvent(QCloseEvent* event) {
    SaveLocalizationText();
    // Ignoring the event keeps the window open, with the database and its edits still in memory.
    if (IAskToSave(QMessageBox::NoButton))
        event->accept();
    else
        event->ignore();
}

// ---- Add and delete ----

void EditDialog::IRefresh(const ST::string& selectionPath) {
    fUnsavedEdits = true; // every refresh follows an add or a delete
    // Forgotten before the tree is touched. The text box may still show an entry that was just
    // deleted, and the signals sent during the refill would otherwise store its text again.
    fCurrentLocPath = ST::string();
    fUI->fLocalizationTree->clear();
    // On the way down LoadData makes the age, set and element current in turn. Each passes through
    // LocPathChanged, but those paths have no language, so nothing is stored for them.
    fUI->fLocalizationTree->LoadData(selectionPath);
    LoadLocalization(selectionPath);
}

void EditDialog::AddClicked() {
    SaveLocalizationText();
    // IShowPath set the mode with the entry on display: a language item adds a further language to
    // its element, and other items add an element.
    if (fEditMode == kEditElement)
        IAddElement();
    else if (fEditMode == kEditLocalization)
        IAddLocalization();
}

void EditDialog::IAddElement() {
    // The names start from the path on display, so with "Garden.Signs" selected only the element's
    // name is left to type.
    voAddElementDlg dialog(fCurrentLocPath, this);
    if (!dialog.DoPick())
        return;
    const ST::string name = dialog.GetValue();
    vfLocalizationDataMgr* data = Data();
    if (!data || !data->AddElement(name)) {
        voDialogProvider::Get().Critical(
            this, "Error", "Couldn't add new element because one already exists with that name!");
        return;
    }
    IRefresh(name);
}

void EditDialog::IAddLocalization() {
    voAddLocalizationDlg dialog(fCurrentLocPath, this);
    // Also false, with no dialog shown, when the element already has every language.
    if (!dialog.DoPick())
        return;
    ST::string ageName, setName, elementName, languageName;
    SplitLocalizationPath(fCurrentLocPath, ageName, setName, elementName, languageName);
    const ST::string name = LocalizationElementName(ageName, setName, elementName);
    vfLocalizationDataMgr* data = Data();
    if (!data || !data->AddLocalization(name, dialog.GetValue())) {
        voDialogProvider::Get().Critical(this, "Error", "Couldn't add additional localization!");
        return;
    }
    // The new language takes the place of the old one in the path: adding French while
    // "Garden.Signs.Gate.English" is shown selects "Garden.Signs.Gate.French".
    IRefresh(ST::format("{}.{}", name, dialog.GetValue()));
}

void EditDialog::DeleteClicked() {
    SaveLocalizationText();
    const QMessageBox::StandardButton answer = voDialogProvider::Get().Question(
        this, "Delete",
        QString("Are you sure that you want to delete %1?").arg(voToQString(fCurrentLocPath)),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    vfLocalizationDataMgr* data = Data();
    if (fEditMode == kEditElement) {
        // A copy is needed because IRefresh takes its path by reference and empties
        // fCurrentLocPath first; given the member itself, it would go on with an empty path.
        const ST::string path = fCurrentLocPath;
        if (!data || !data->DeleteElement(path)) {
            voDialogProvider::Get().Critical(this, "Error", "Couldn't delete element!");
            return;
        }
        // The element is gone, but its age and set still match, so the tree's selection stops at
        // the set.
        IRefresh(path);
    } else if (fEditMode == kEditLocalization) {
        ST::string ageName, setName, elementName, languageName;
        SplitLocalizationPath(fCurrentLocPath, ageName, setName, elementName, languageName);
        const ST::string name = LocalizationElementName(ageName, setName, elementName);
        if (!data || !data->DeleteLocalization(name, languageName)) {
            voDialogProvider::Get().Critical(this, "Error", "Couldn't delete localization!");
            return;
        }
        // English is there to fall back on, as the button is disabled for it.
        IRefresh(ST::format("{}.English", name));
    }
}
