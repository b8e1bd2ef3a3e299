// An entry of the resource browser's tree (voResTreeView) and what it refers
// to.
//
// Page entries hold their page and an empty key, class entries nothing, and
// object entries a counted reference to the object's key and its page. An
// entry owns its voKeyInfo and with it the key reference; pages belong to
// the resource manager, so the tree is emptied before the manager drops them.
#pragma once

#include "vnKeyedObject/voKey.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <memory>

class voRegistryPageNode;

struct voKeyInfo {
    voKey fKey;
    voRegistryPageNode* fPage = nullptr; // not owned: the resource manager's
};

class voResTreeViewItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType;

    // data is taken over; null for class entries.
    voResTreeViewItem(QTreeWidget* parent, const QString& label,
                      std::unique_ptr<voKeyInfo> data = nullptr);
    voResTreeViewItem(QTreeWidgetItem* parent, const QString& label,
                      std::unique_ptr<voKeyInfo> data = nullptr);

    const voKeyInfo* GetData() const { return fData.get(); }
    // The data's key and page (empty and null without data).
    voKey GetKey() const;
    voRegistryPageNode* GetPage() const;

private:
    std::unique_ptr<voKeyInfo> fData; // null for class entries
};
