// voResDlgLoader: fills the resource browser's tree from the resource
// manager's pages.
//
// Handed to voResManager::IterateAllPages, it adds one entry per page, under
// it one entry per class of the page's keys (the key lists come one class at
// a time, in ascending class index) and under each class one entry per key,
// unless filtered. A page that could not be read whole shows what was read,
// its entry marked " (incomplete)", and is listed with the reason for the
// window to tell. It lives for one filling and owns nothing: the entries
// belong to the tree.
#pragma once

#include "CoreLib/stString.h"
#include "voResMgr/voRegistryKeyList.h"

#include <cstdint>
#include <vector>

class QTreeWidget;
class voResTreeViewItem;

class voResDlgLoader : public voRegistryPageIterator, public voRegistryKeyIterator {
public:
    // filter: leave object entries out ("Show Only Loadable").
    voResDlgLoader(QTreeWidget* tree, bool filter) : fTree(tree), fFilter(filter) {}

    bool EatPage(voRegistryPageNode* page) override;
    bool EatKey(const voKey& key) override;

    // The pages of this filling not read whole: the file and why.
    struct NotWhole {
        ST::string fFile;
        ST::string fWhy;
    };
    const std::vector<NotWhole>& GetNotWhole() const { return fNotWhole; }

private:
    std::vector<NotWhole> fNotWhole;
    QTreeWidget* fTree;
    voResTreeViewItem* fCurrItem = nullptr;     // the page being read
    voResTreeViewItem* fCurrTypeItem = nullptr; // the class being read
    uint16_t fCurrType = 0xFFFF;                // class index of fCurrTypeItem
    bool fFilter;
    voRegistryPageNode* fCurrPage = nullptr;
};
