/*
 * Connects the window's form to the resource manager: opening something drops the old pages,
 * registers the new ones and fills the tree from them, and the tree's current entry then drives
 * the side panel and the export. Command line, file chooser, directory chooser and drop go through
 * the same steps: IResetPages, adding pages, IFillTree, and last the title. RefreshTree repeats
 * the filling alone, over the pages already registered. The static start and stop functions must
 * enclose the window's life, since its methods reach the manager through the process-wide
 * crgResMgr.
 */
#include "Tools/voResBrowser/voResBrowser.h"

#include "CoreLib/voFileName.h"
#include "CoreLib/voFileSystem.h"
#include "Tools/voQtCommon/voAboutDialog.h"
#include "Tools/voQtCommon/voDialogProvider.h"
#include "Tools/voQtCommon/voQtString.h"
#include "Tools/voResBrowser/voResDlgLoader.h"
#include "Tools/voResBrowser/voResExport.h"
#include "Tools/voResBrowser/voResTreeView.h"
#include "Tools/voResBrowser/voResTreeViewItem.h"
#include "ui_voResBrowser.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"

#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

// Stands outside the unnamed namespace below because Q_INIT_RESOURCE declares an external function
// and cannot be used inside a namespace.
static void InitBrowserResources() {
    // The resources live in a static library, whose initialiser the linker
    // would drop: registered by name instead.
    Q_INIT_RESOURCE(voResBrowser);
}

namespace {

QString HexOf(uint32_t value) {
    return QString("0x%1").arg(value, 0, 16);
}

// With hex set, the text is the exact byte count in hexadecimal, without a unit. Otherwise 1023
// gives "1023 bytes", 1536 gives "1.50 kB" and 1048576, the first length above 0xFFFFF, gives
// "1.00 MB".
QString SizeText(uint32_t length, bool hex) {
    if (hex)
        return HexOf(length);
    if (length <= 1023)
        return QString("%1 bytes").arg(length);
    const float kb = static_cast<float>(length) / 1024.0f;
    if (length <= 0xFFFFF)
        return QString("%1 kB").arg(static_cast<double>(kb), 0, 'f', 2);
    return QString("%1 MB").arg(static_cast<double>(kb / 1024.0f), 0, 'f', 2);
}

} // namespace

// ---- The process around the window ----

void voResBrowser::StartResManager() {
    voResMgrSettings& settings = voResMgrSettings::Get();
    settings.SetFilterNewerPageVersions(false);
    settings.SetFilterOlderPageVersions(false);
    // Off before the start, too: the empty data folder would otherwise be
    // the working directory, whose pages must not appear unasked.
    settings.SetLoadPagesOnInit(false);
    auto* mgr = new voResManager(voFileName());
    crgResMgr::Init(mgr);
    mgr->UnRef(); // crgResMgr holds it
}

void voResBrowser::StopResManager() {
    crgResMgr::Shutdown();
}

void voResBrowser::InitResources() {
    InitBrowserResources();
}

// The downcast relies on StartResManager having installed a voResManager through crgResMgr::Init.
voResManager* voResBrowser::IMgr() {
    return static_cast<voResManager*>(crgResMgr::ResMgr());
}

// ---- The window ----

voResBrowser::voResBrowser(QWidget* parent) : QMainWindow(parent), fUI(new Ui_ResBrowser) {
    fUI->setupUi(this);

    // The read-only fields read as text on the panel.
    QPalette palette = fUI->fAgeName->palette();
    // A line edit draws its characters with the Text role and its background with Base; both take
    // the colours the label uses for its own text and panel.
    palette.setColor(QPalette::Text, fUI->label->palette().color(QPalette::WindowText));
    palette.setColor(QPalette::Base, fUI->label->palette().color(QPalette::Window));
    for (QLineEdit* field : {fUI->fAgeName, fUI->fPageName, fUI->fLocation, fUI->fDataVersion,
                             fUI->fChecksum, fUI->fChecksumType, fUI->fObjectName,
                             fUI->fObjectClass, fUI->fStartPos, fUI->fObjectSize})
        field->setPalette(palette);

    connect(fUI->fOpenAction, &QAction::triggered, this, &voResBrowser::OpenFile);
    connect(fUI->fOpenDirectoryAction, &QAction::triggered, this, &voResBrowser::OpenDirectory);
    connect(fUI->fSaveSelectedAction, &QAction::triggered, this, &voResBrowser::SaveSelectedObject);
    connect(fUI->fSaveButton, &QPushButton::clicked, this, &voResBrowser::SaveSelectedObject);
    connect(fUI->fFindAction, &QAction::triggered, fUI->fTreeView, &voResTreeView::FindObject);
    connect(fUI->fFindButton, &QPushButton::clicked, fUI->fTreeView, &voResTreeView::FindObject);
    connect(fUI->fFindNextAction, &QAction::triggered, fUI->fTreeView,
            &voResTreeView::FindNextObject);
    connect(fUI->fFindNextButton, &QPushButton::clicked, fUI->fTreeView,
            &voResTreeView::FindNextObject);
    // A checkable action toggles before it emits triggered, so IFillTree already reads the new
    // state.
    connect(fUI->fShowOnlyLoadableAction, &QAction::triggered, this, &voResBrowser::RefreshTree);
    connect(fUI->fExitAction, &QAction::triggered, this, &QWidget::close);
    connect(fUI->fAboutAction, &QAction::triggered, this, &voResBrowser::ShowAbout);
    // UpdateInfoPage takes none of the signal's arguments and asks the tree for its current entry,
    // so the same slot can serve the hex check box.
    connect(fUI->fTreeView, &QTreeWidget::currentItemChanged, this, &voResBrowser::UpdateInfoPage);
    connect(fUI->fHexValues, &QCheckBox::clicked, this, &voResBrowser::UpdateInfoPage);
}

// Defined here, where ui_voResBrowser.h makes Ui_ResBrowser a complete type: the header only
// declares it, and fUI needs the full type to delete it.
voResBrowser::~voResBrowser() {
    // The entries hold keys of the manager's pages: gone before the pages.
    fUI->fTreeView->ClearTree();
}

// ---- Opening ----

void voResBrowser::LoadArguments(const QStringList& arguments) {
    if (arguments.size() < 2)
        return;
    if (voFileName(voFromQString(arguments.at(1))).GetFileExt() == "vrp")
        LoadVrpFile(arguments.at(1));
}

void voResBrowser::LoadVrpFile(const QString& fileName) {
    // The reset has to come first: it drops every registered page, so one added before it would be
    // lost.
    IResetPages();
    IAddPage(fileName);
    IFillTree(true);
    SetWindowTitle(fileName);
}

void voResBrowser::SetWindowTitle(const QString& text) {
    // An empty text gives the bare program name; "a.vrp" gives "voResBrowser - a.vrp".
    setWindowTitle(QString("voResBrowser%1").arg(text.isEmpty() ? QString() : " - " + text));
}

void voResBrowser::OpenFile() {
    const QString fileName = voDialogProvider::Get().GetOpenFileName(
        this, "Choose a file to browse", QString(), "Vosmar 2 Pack Files (*.vrp);;All files (*.*)");
    if (!fileName.isEmpty())
        LoadVrpFile(fileName);
}

void voResBrowser::OpenDirectory() {
    const QString dir = voDialogProvider::Get().GetExistingDirectory(
        this, "Select a Vosmar 2 Data Directory:", QDir::current().absolutePath(),
        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    // Leaving before IResetPages keeps the open pages and the tree as they were when the chooser
    // is cancelled.
    if (dir.isEmpty())
        return;
    IResetPages();
    IAddDirectory(dir);
    IFillTree(true);
    SetWindowTitle(dir);
}

void voResBrowser::RefreshTree() {
    IFillTree(false); // the same pages: said when they were opened
}

void voResBrowser::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only where the drag was accepted, so a drag without URLs does not reach
    // dropEvent. Whether the URLs are local and name page files is decided there.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void voResBrowser::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    IResetPages();
    // The title for a directory, and for files as long as none is accepted. A first URL that is
    // not local gives an empty path and so the bare program name.
    QString title = urls.first().toLocalFile();
    // One local path without any full stop is taken for a directory.
    if (urls.size() == 1 && urls.first().isLocalFile() && !title.contains('.')) {
        IAddDirectory(title);
    } else {
        for (const QUrl& url : urls) {
            if (!url.isLocalFile())
                continue;
            const voFileName file(voFromQString(url.toLocalFile()));
            if (file.GetFileExt() != "vrp")
                continue;
            IAddPage(url.toLocalFile());
            // Overwritten by each accepted file, so the last one decides the window's title.
            title = voToQString(file.StripFileName().AsString());
        }
    }
    IFillTree(true);
    SetWindowTitle(title);
}

void voResBrowser::IResetPages() {
    fUI->fTreeView->ClearTree();
    crgResMgr::Reset();
}

// Adds to whatever is registered already and shows nothing by itself: the caller resets before it
// and fills the tree after it.
void voResBrowser::IAddDirectory(const QString& dir) {
    for (const voFileName& file : voFileSystem::ListDir(voFromQString(dir), "*.vrp"))
        IMgr()->AddSinglePage(file);
}

void voResBrowser::IAddPage(const QString& fileName) {
    IMgr()->AddSinglePage(voFromQString(fileName));
}

void voResBrowser::IFillTree(bool report) {
    // RefreshTree arrives here without IResetPages, so the old entries must go here as well, or
    // each page would be listed twice.
    fUI->fTreeView->ClearTree();
    voResDlgLoader loader(fUI->fTreeView, fUI->fShowOnlyLoadableAction->isChecked());
    IMgr()->IterateAllPages(&loader);
    fUI->fTreeView->sortItems(0, Qt::AscendingOrder);
    if (!report || loader.GetNotWhole().empty())
        return;
    QStringList lines;
    // Both values go into one arg call, which replaces the markers in a single pass: a "%2" within
    // a file name is not taken for a marker.
    for (const voResDlgLoader::NotWhole& page : loader.GetNotWhole())
        lines.append(QString("%1: %2").arg(voToQString(page.fFile), voToQString(page.fWhy)));
    voDialogProvider::Get().Critical(
        this, "Error",
        QString("These pages could not be read whole:\n%1\n\nWhat was read of them is shown, "
                "marked incomplete.")
            .arg(lines.join("\n")));
}

// ---- The info page and the export ----

void voResBrowser::UpdateInfoPage() {
    const bool hex = fUI->fHexValues->isChecked();
    // The object's fields and the save controls start out empty and disabled, and only an entry
    // with a key gets past the last test to fill them. A page entry carries a page but no key, so
    // it stops there with its header shown and saving disabled.
    fUI->fObjectName->clear();
    fUI->fObjectClass->clear();
    fUI->fObjectSize->clear();
    fUI->fStartPos->clear();
    fUI->fSaveSelectedAction->setEnabled(false);
    fUI->fSaveButton->setEnabled(false);

    QTreeWidgetItem* current = fUI->fTreeView->currentItem();
    // The static_cast below is valid only for entries of this type, so no selection and entries of
    // other types leave first.
    if (!current || current->type() != voResTreeViewItem::Type)
        return;
    const voKeyInfo* data = static_cast<voResTreeViewItem*>(current)->GetData();
    if (!data || !data->fPage)
        return;

    const voPageInfo& info = data->fPage->GetPageInfo();
    const voLocation& loc = info.GetLocation();
    fUI->fAgeName->setText(voToQString(info.GetAge()));
    fUI->fPageName->setText(voToQString(info.GetPage()));
    fUI->fLocation->setText(voToQString(loc.StringIze()));
    fUI->fLocalOnly->setChecked(loc.GetFlags() & voLocation::kLocalOnly);
    fUI->fVolatile->setChecked(loc.GetFlags() & voLocation::kVolatile);
    fUI->fReserved->setChecked(loc.GetFlags() & voLocation::kReserved);
    fUI->fBuiltIn->setChecked(loc.GetFlags() & voLocation::kBuiltIn);
    fUI->fDataVersion->setText(QString::number(info.GetMajorVersion()));
    fUI->fChecksum->setText(hex ? HexOf(info.GetChecksum()) : QString::number(info.GetChecksum()));
    fUI->fChecksumType->setText("Basic (file size)");

    if (!data->fKey)
        return;
    const auto* key = static_cast<const voKeyImp*>(data->fKey.GetKeyData());
    const voUoid& uoid = key->GetUoid();
    const char* className = voFactory::GetNameOfClass(uoid.GetClassType());
    fUI->fObjectName->setText(voToQString(uoid.GetObjectName()));
    // The class index stands beside the name, so a class the factory has no name for can still be
    // told apart: index 5 would read "<unknown> (5)".
    fUI->fObjectClass->setText(
        QString("%1 (%2)").arg(className ? className : "<unknown>").arg(uoid.GetClassType()));
    fUI->fStartPos->setText(hex ? HexOf(key->GetStartPos()) : QString::number(key->GetStartPos()));
    fUI->fObjectSize->setText(SizeText(key->GetDataLen(), hex));
    fUI->fSaveSelectedAction->setEnabled(true);
    fUI->fSaveButton->setEnabled(true);
}

void voResBrowser::SaveSelectedObject() {
    QTreeWidgetItem* current = fUI->fTreeView->currentItem();
    if (!current || current->type() != voResTreeViewItem::Type)
        return;
    // The local voKey is a counted reference: the key stays held while the save dialog runs its
    // nested event loop, whatever becomes of the tree entry.
    const voKey key = static_cast<voResTreeViewItem*>(current)->GetKey();
    if (!key)
        return;
    const QString target = voDialogProvider::Get().GetSaveFileName(
        this, "Export object", QString("%1.bin").arg(voToQString(key->GetName())),
        "Binary Files (*.bin);;All files (*.*)");
    if (target.isEmpty())
        return;

    QString why;
    // An empty record ends as quietly as a written one, with no file and no message. The other
    // results set why and share the box below. There is no default case, so a result added to the
    // enum needs a case here, or the box would appear without a reason.
    switch (voResExport::SaveRecord(IMgr(), key, voFromQString(target))) {
    case voResExport::kWritten:
    case voResExport::kEmpty:
        return;
    case voResExport::kNoPage:
        why = "The page file cannot be opened.";
        break;
    case voResExport::kBadRecord:
        why = "The page's index places the object outside the page file.";
        break;
    case voResExport::kReadFailed:
        why = "The page file cannot be read.";
        break;
    case voResExport::kWriteFailed:
        why = QString("%1 cannot be written.").arg(target);
        break;
    }
    voDialogProvider::Get().Critical(this, "Export object",
                                     QString("The object was not saved. %1").arg(why));
}

void voResBrowser::ShowAbout() {
    voShowAboutDialog(this, "voResBrowser\n"
                            "A simple browser of the engine's resource pages.\n"
                            "Copyright (C) 2026 Veskaworks\n"
                            "\n"
                            "Who needs log files?");
}
