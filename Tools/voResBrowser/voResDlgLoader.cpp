#include "Tools/voResBrowser/voResDlgLoader.h"

#include "Tools/voQtCommon/voQtString.h"
#include "Tools/voResBrowser/voResTreeViewItem.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voResMgr/voRegistryNode.h"

#include <memory>

bool voResDlgLoader::EatPage(voRegistryPageNode* page) {
    fCurrPage = page;
    const voPageInfo& info = page->GetPageInfo();
    auto data = std::make_unique<voKeyInfo>();
    data->fPage = page;
    fCurrItem = new voResTreeViewItem(
        fTree, QString("%1->%2").arg(voToQString(info.GetAge()), voToQString(info.GetPage())),
        std::move(data));
    fCurrType = 0xFFFF;
    fCurrTypeItem = nullptr;
    // A file that is not a page, or whose index is damaged, keeps the keys
    // that could be read; the reader logs what it refused, and the entry
    // says that what it shows is not the whole page.
    if (!page->IsFullyLoaded())
        page->LoadKeys();
    const ST::string why = page->GetReadFault();
    if (!why.empty()) {
        fCurrItem->setText(0, fCurrItem->text(0) + " (incomplete)");
        fNotWhole.push_back({page->GetPagePath().AsString(), why});
    }
    page->IterateKeys(this);
    return true;
}

bool voResDlgLoader::EatKey(const voKey& key) {
    const voUoid& uoid = key->GetUoid();
    if (uoid.GetClassType() != fCurrType || !fCurrTypeItem) {
        fCurrType = uoid.GetClassType();
        const char* className = voFactory::GetNameOfClass(fCurrType);
        fCurrTypeItem = new voResTreeViewItem(fCurrItem, className ? className : "<unknown>");
    }
    if (fFilter)
        return true;
    auto data = std::make_unique<voKeyInfo>();
    data->fKey = key;
    data->fPage = fCurrPage;
    new voResTreeViewItem(fCurrTypeItem, voToQString(uoid.GetObjectName()), std::move(data));
    return true;
}
