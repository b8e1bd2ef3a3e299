/*
 * Attaches labelled entries to a tree or to a parent entry, which then owns and deletes them, and
 * reads key and page from the data moved in.
 */
#include "Tools/voResBrowser/voResTreeViewItem.h"

voResTreeViewItem::voResTreeViewItem(QTreeWidget* parent, const QString& label,
                                     std::unique_ptr<voKeyInfo> data)
    : QTreeWidgetItem(parent, QStringList(label), Type), fData(std::move(data)) {}

voResTreeViewItem::voResTreeViewItem(QTreeWidgetItem* parent, const QString& label,
                                     std::unique_ptr<voKeyInfo> data)
    : QTreeWidgetItem(parent, QStringList(label), Type), fData(std::move(data)) {}

// Returned by value, so the caller's key stays usable after the entry is deleted.
voKey voResTreeViewItem::GetKey() const {
    return fData ? fData->fKey : voKey();
}

voRegistryPageNode* voResTreeViewItem::GetPage() const {
    return fData ? fData->fPage : nullptr;
}
