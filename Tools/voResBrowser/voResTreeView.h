// The resource browser's tree: pages, the classes of their objects, and the
// objects, three levels deep, with the search for objects by name.
//
// voResTreeView is the tree widget of the browser's window. The browser
// empties it and fills it as a whole through a voResDlgLoader handed to the
// resource manager's page iteration; entries are never added or removed one
// by one. Each entry owns what it refers to (voKeyInfo): a counted reference
// to its object's key and the page it came from. Pages belong to the resource
// manager, so the browser always empties the tree before the manager drops
// its pages (a reset or the shutdown), and no entry outlives its page.
//
// Everything runs on the GUI thread. (The entries and the loader have headers
// of their own: this one is read by moc, and keeps to Qt's.)
#pragma once

#include <QByteArray>
#include <QTreeWidget>

class QTreeWidgetItem;

class voResTreeView : public QTreeWidget {
    Q_OBJECT

public:
    explicit voResTreeView(QWidget* parent = nullptr);

    // Empties the tree; an ongoing search ends with it.
    void ClearTree();

public slots:
    // Asks for a name with the find dialog and searches from the top.
    void FindObject();
    // Searches on after the last match; without a search under way, as
    // FindObject.
    void FindNextObject();

private:
    // One search step from fFoundItem.
    void IFindNextObject();
    // The entry after item in pre-order over the whole tree, or null.
    QTreeWidgetItem* INextItem(QTreeWidgetItem* item) const;

    QTreeWidgetItem* fFoundItem = nullptr; // where the next step starts; null: no search
    QByteArray fSearchString;              // UTF-8
};
