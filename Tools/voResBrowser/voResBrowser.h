// voResBrowser: the resource browser's main window.
//
// Opens one page file, every page file of a directory, or page files dropped
// onto it, registers them with the process's resource manager (installed by
// StartResManager before the window exists) and shows them in the tree
// (voResTreeView); a side panel shows the header of the selected page and
// the identity, place and size of the selected object, whose stored record
// can be saved to a file (voResExport). Objects are never loaded.
//
// Every open, open-directory and drop empties the tree before the manager
// drops the pages registered before, so no entry outlives its page; the
// window must be destroyed before StopResManager. File choosers and message
// boxes go through voDialogProvider. GUI thread only.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class Ui_ResBrowser;
class voResManager;

class voResBrowser : public QMainWindow {
    Q_OBJECT

public:
    // ---- The process around the window ----
    // The resource manager the browser reads through: page filters off, an
    // empty data folder, no pages registered at start or on a reset.
    static void StartResManager();
    static void StopResManager();
    // The image compiled in as ":/icon1.ico".
    static void InitResources();

    explicit voResBrowser(QWidget* parent = nullptr);
    ~voResBrowser() override;

    // ---- Opening ----
    // The command line (program first): a first argument whose extension is
    // exactly "vrp" is loaded, anything else is ignored.
    void LoadArguments(const QStringList& arguments);
    void LoadVrpFile(const QString& fileName);
    void SetWindowTitle(const QString& text);

public slots:
    void OpenFile();
    void OpenDirectory();
    void SaveSelectedObject();
    void RefreshTree();
    void UpdateInfoPage();
    void ShowAbout();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Empties the tree, then drops every registered page.
    void IResetPages();
    // Registers every "*.vrp" file of the directory.
    void IAddDirectory(const QString& dir);
    void IAddPage(const QString& fileName);
    // Fills the tree from the registered pages and sorts it; with report,
    // a message box names the pages not read whole and says why.
    void IFillTree(bool report);
    static voResManager* IMgr();

    std::unique_ptr<Ui_ResBrowser> fUI;
};
