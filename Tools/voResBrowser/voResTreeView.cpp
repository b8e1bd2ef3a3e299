/*
 * Finds objects by name with a cursor, fFoundItem, that walks the tree in pre-order. FindObject
 * sets it to the invisible root and takes the text, FindNextObject first moves it one entry on,
 * and both leave the scanning to IFindNextObject. A failed search leaves the cursor null, so the
 * next FindNextObject asks for a name again.
 */
#include "Tools/voResBrowser/voResTreeView.h"

#include "Tools/voQtCommon/voDialogProvider.h"
#include "Tools/voResBrowser/voResTreeViewItem.h"
#include "ui_voFindDialog.h"
#include "vnKeyedObject/voKeyImp.h"

#include <QDialog>

voResTreeView::voResTreeView(QWidget* parent) : QTreeWidget(parent) {}

void voResTreeView::ClearTree() {
    // Reset before clear(), which deletes the entry it may point to.
    fFoundItem = nullptr;
    fSearchString.clear();
    clear();
}

void voResTreeView::FindObject() {
    QDialog dialog(this);
    Ui_FindDialog form;
    form.setupUi(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return; // an earlier search position stays
    fFoundItem = invisibleRootItem();
    fSearchString = form.fObjectName->text().toUtf8();
    IFindNextObject();
}

void voResTreeView::FindNextObject() {
    if (!fFoundItem) {
        FindObject();
        return;
    }
    fFoundItem = INextItem(fFoundItem);
    IFindNextObject();
}

void voResTreeView::IFindNextObject() {
    const ST::string wanted(fSearchString.constData(), static_cast<size_t>(fSearchString.size()));
    for (; fFoundItem; fFoundItem = INextItem(fFoundItem)) {
        if (fFoundItem->type() != voResTreeViewItem::Type)
            continue;
        const voKey key = static_cast<voResTreeViewItem*>(fFoundItem)->GetKey();
        if (!key)
            continue;
        const ST::string name = key->GetUoid().GetObjectName();
        // Only A-Z fold: bytes of other characters must match exactly.
        if (!name.empty() && !wanted.empty() &&
            name.contains(wanted.c_str(), ST::case_insensitive)) {
            setCurrentItem(fFoundItem);
            return;
        }
    }
    voDialogProvider::Get().Critical(this, "Find Objects", "No objects found");
}

QTreeWidgetItem* voResTreeView::INextItem(QTreeWidgetItem* item) const {
    if (item->childCount() > 0)
        return item->child(0);
    const QTreeWidgetItem* root = invisibleRootItem();
    // Climbs until the item or an ancestor has a next sibling: after the last object of a page's
    // last class comes the next page. Top-level entries have a null parent(), so the invisible
    // root stands in.
    while (item && item != root) {
        QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
        const int next = parent->indexOfChild(item) + 1;
        if (next < parent->childCount())
            return parent->child(next);
        item = parent;
    }
    return nullptr;
}
