/*
 * Turns the localization database into a four-level tree and tells which path the user is on.
 * LoadData walks ages, sets, elements and languages in nested loops and stores the full path in
 * each item, so CurrentPath needs no walk back up. While it fills the tree it follows the wanted
 * selection down, one level at a time. Making an item current sends currentItemChanged, so a
 * listener hears of the age, set and element on the way to the final item.
 */
#include "Tools/voLocalizationEditor/voLocTreeView.h"

#include "Tools/voLocalizationEditor/voLocalizationPath.h"
#include "Tools/voQtCommon/voQtString.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"

#include <QStringList>

namespace {

// The item is made without a parent; the caller hands it to the tree or to a parent item, which
// then owns and deletes it.
QTreeWidgetItem* NewItem(const ST::string& name, const QString& path) {
    auto* item = new QTreeWidgetItem(QStringList(voToQString(name)));
    item->setData(0, voLocTreeView::kLocPathRole, path);
    return item;
}

} // namespace

voLocTreeView::voLocTreeView(QWidget* parent) : QTreeWidget(parent) {}

void voLocTreeView::ISelect(QTreeWidgetItem* item) {
    setCurrentItem(item);
    scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void voLocTreeView::LoadData(const ST::string& selectionPath) {
    ST::string selAge, selSet, selElement, selLanguage;
    SplitLocalizationPath(selectionPath, selAge, selSet, selElement, selLanguage);

    const vfLocalizationDataMgr* data = vfLocalizationDataMgr::Instance();
    if (data) {
        const auto& elements = data->GetLocalizedElements();
        for (const ST::string& ageName : elements.getAgeList()) {
            const QString agePath = voToQString(ageName);
            QTreeWidgetItem* ageItem = NewItem(ageName, agePath);
            addTopLevelItem(ageItem);
            const bool ageMatched = ageName == selAge;
            if (ageMatched)
                ISelect(ageItem);

            for (const ST::string& setName : elements.getSetList(ageName)) {
                const std::vector<ST::string> names = elements.getNameList(ageName, setName);
                const QString setPath = QString("%1.%2").arg(agePath, voToQString(setName));
                QTreeWidgetItem* setItem = NewItem(setName, setPath);
                ageItem->addChild(setItem);
                // A set counts only under the matched age, since two ages may hold sets of the
                // same name; the element test below builds on this one in the same way.
                const bool setMatched = ageMatched && setName == selSet;
                if (setMatched)
                    ISelect(setItem);

                for (const ST::string& elementName : names) {
                    const QString elementPath =
                        QString("%1.%2.%3")
                            .arg(agePath, voToQString(setName), voToQString(elementName));
                    QTreeWidgetItem* elementItem = NewItem(elementName, elementPath);
                    setItem->addChild(elementItem);
                    const bool elementMatched = setMatched && elementName == selElement;
                    if (elementMatched) {
                        ISelect(elementItem);
                        // "Garden.Signs.Gate" names no language, so the language loop below looks
                        // for "Garden.Signs.Gate.English". If the element has no such child, the
                        // element item stays current.
                        if (selLanguage.empty())
                            selLanguage = "English";
                    }

                    for (const ST::string& language :
                         data->GetLanguages(ageName, setName, elementName)) {
                        QTreeWidgetItem* languageItem = NewItem(
                            language, QString("%1.%2").arg(elementPath, voToQString(language)));
                        elementItem->addChild(languageItem);
                        if (elementMatched && language == selLanguage)
                            ISelect(languageItem);
                    }
                }
            }
        }
    }
    sortByColumn(0, Qt::AscendingOrder);
}

ST::string voLocTreeView::CurrentPath() const {
    const QTreeWidgetItem* item = currentItem();
    return item ? voFromQString(item->data(0, kLocPathRole).toString()) : ST::string();
}
