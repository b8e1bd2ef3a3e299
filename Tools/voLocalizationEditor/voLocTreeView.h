// voLocTreeView: the localization database as a tree of ages, sets,
// elements and languages.
//
// Every item keeps its localization path under kLocPathRole in column 0
// ("Age", "Age.Set", "Age.Set.Element", "Age.Set.Element.Language"), which
// the main window works with. The tree reads the process-wide data manager
// when it is filled and holds nothing of it afterwards: the window clears
// and refills it after every change of the database. GUI thread only.
#pragma once

// moc cannot parse the standard library's <concepts>, which the string
// type needs; it only reads this class's signals and slots.
#ifndef Q_MOC_RUN
#include "CoreLib/stString.h"
#endif

#include <QTreeWidget>

class voLocTreeView : public QTreeWidget {
    Q_OBJECT

public:
    enum Roles {
        kLocPathRole = Qt::UserRole, // 256
    };

    explicit voLocTreeView(QWidget* parent = nullptr);

    // Adds the whole database (callers clear the tree first) and makes the
    // deepest item that the selection path names current; an element path
    // selects the element's English item when it has one. Then sorts every
    // level in ascending order.
    void LoadData(const ST::string& selectionPath);

    // The current item's path, or empty when no item is current.
    ST::string CurrentPath() const;

private:
    void ISelect(QTreeWidgetItem* item);
};
