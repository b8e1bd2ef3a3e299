// A journal book's mark-up: the input compiled as book source, its bytes
// taken as they come (scripts and age data may hand over anything), then
// laid out page by page on a "BkBook" style read from its page (four page
// text maps and four edit controls with text maps of their own): every page
// drawn as a reader turns to the last, and the source as the editable text
// of the chained edit controls. libFuzzer's time limit (scripts/fuzz) turns
// a layout that grows faster than the text into a finding.
#include "FuzzSupport.h"
#include "support/DisplayRecord.h"

#include "crResMgr.h"
#include "vfGameGUIMgr/vfBookData.h"
#include "vfGameGUIMgr/vfBookSource.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voDispatchBase.h"
#include "voGImage/voDynamicTextMap.h"
#include "voPipeline/voPostEffectMod.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voScene/voSceneNode.h"
#include "voSurface/crGMaterial.h"

#include <string>
#include <vector>

namespace {

using Tags = vfJournalDlgProc;

const voLocation kStyleLoc(0x1C0);
std::string gStylePage; // the style page's file

void Process() {
    crgResMgr::Dispatch()->MsgQueueProcess();
}

voKey Keyed(voResManager* mgr, std::vector<voKey>& keys, const std::string& name,
            crKeyedObject* obj) {
    keys.push_back(mgr->NewKey(name.c_str(), obj, kStyleLoc));
    return keys.back();
}

voKey Control(voResManager* mgr, std::vector<voKey>& keys, std::vector<voKey>& ctrls, uint32_t tag,
              vfGUIControlMod* ctrl) {
    ctrl->SetTagID(tag);
    ctrls.push_back(Keyed(mgr, keys, "Ctrl" + std::to_string(tag), ctrl));
    return ctrls.back();
}

// A dynamic display whose record names a text map of 512 x 512 and a
// material: a fresh display's record with its three empty key lists filled.
void Display(voResManager* mgr, std::vector<voKey>& keys, std::vector<voKey>& ctrls, uint32_t tag) {
    auto* map = new voDynamicTextMap;
    map->Create(vfJournalBook::kPageSize, vfJournalBook::kPageSize, true);
    const voKey mapKey = Keyed(mgr, keys, "Map" + std::to_string(tag), map);
    const voKey matKey = Keyed(mgr, keys, "Mat" + std::to_string(tag), new crGMaterial);
    auto* display = new vfGUIDynDisplayCtrl;
    test::ReadDisplayRecord(display, mgr, {mapKey}, {}, {matKey});
    Control(mgr, keys, ctrls, tag, display);
}

// The style dialog and its parts, written into the style page's file; the
// keys go before the manager does.
void WriteStyleObjects(voResManager* mgr) {
    std::vector<voKey> keys, ctrls;
    const voKey node = Keyed(mgr, keys, "BkBookNode", new voSceneNode);
    const voKey render = Keyed(mgr, keys, "BkBookRender", new voPostEffectMod);
    Control(mgr, keys, ctrls, Tags::kTagBookCover, new vfGUICheckBoxCtrl);
    for (uint32_t tag = Tags::kTagLeftDTMap; tag <= Tags::kTagTurnBackDTMap; ++tag)
        Display(mgr, keys, ctrls, tag);
    Control(mgr, keys, ctrls, Tags::kTagTurnPageCtrl, new vfGUICheckBoxCtrl);
    Control(mgr, keys, ctrls, Tags::kTagLeftPageBtn, new vfGUIClickMapCtrl);
    Control(mgr, keys, ctrls, Tags::kTagRightPageBtn, new vfGUIClickMapCtrl);
    Control(mgr, keys, ctrls, Tags::kTagLeftCornerBtn, new vfGUIButtonMod);
    Control(mgr, keys, ctrls, Tags::kTagRightCornerBtn, new vfGUIButtonMod);
    Control(mgr, keys, ctrls, Tags::kTagWidthCBDummy, new vfGUIProgressCtrl);
    Control(mgr, keys, ctrls, Tags::kTagHeightCBDummy, new vfGUIProgressCtrl);
    for (uint32_t i = 0; i < 4; ++i)
        Control(mgr, keys, ctrls, Tags::kTagLeftEditCtrl + i, new vfGUIMultiLineEditCtrl);
    auto* dlg = new vfGUIDialogMod;
    dlg->SetName("BkBook");
    dlg->SetRenderModKey(render);
    dlg->SetSceneNodeKey(node);
    dlg->SetControlKeys(ctrls);
    Keyed(mgr, keys, "BkBook", dlg);
    voPageInfo info;
    info.SetLocation(kStyleLoc);
    info.SetAge("GUI");
    info.SetPage("BkBook");
    voPageWriter writer(mgr, info);
    for (const voKey& key : keys)
        writer.AddObject(key);
    gStylePage = fuzz::ScratchDir() + "/GUI_District_BkBook.vrp";
    if (!writer.WriteFile(gStylePage.c_str()))
        std::abort();
}

// The style dialog's page, written once by the page writer.
void WriteStylePage() {
    voResManager* mgr = fuzz::StartResManager();
    if (!mgr->CreatePage(kStyleLoc, "GUI", "BkBook"))
        std::abort();
    WriteStyleObjects(mgr);
    fuzz::StopResManager();
}

} // namespace

void fuzz::InitTarget() {
    fuzz::InstallTextFont();
    WriteStylePage();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ST::string source(reinterpret_cast<const char*>(data), size, ST::assume_valid);
    {
        vfBookSource book;
        book.ICompileSource(source, voLocation::kGlobalFixedLoc);
        // Compiling again must start from nothing.
        book.ICompileSource(source, voLocation::kGlobalFixedLoc);
    }

    voResManager* mgr = fuzz::StartResManager();
    // Every key of this input goes before the manager does.
    {
        auto* gui = new vfGameGUIMgr;
        const voKey guiKey = gui->RegisterAs(kGameGUIMgr_KEY);
        if (mgr->AddSinglePage(gStylePage.c_str())) {
            const voKey dlgKey = mgr->FindKey(voUoid(kStyleLoc, vfGUIDialogMod::Index(), "BkBook"));
            if (dlgKey)
                dlgKey->VerifyLoaded();
            Process();
        }
        vfJournalBook::SingletonInit();
        Process();
        std::vector<crRef<voDynamicTextMap>> editMaps;
        std::vector<vfGUIMultiLineEditCtrl*> edits;
        if (vfBookData* style = vfJournalBook::GetBookGUI("BkBook")) {
            for (vfGUIMultiLineEditCtrl* edit :
                 {style->LeftEditCtrl(), style->RightEditCtrl(), style->TurnFrontEditCtrl(),
                  style->TurnBackEditCtrl()}) {
                if (!edit)
                    continue;
                editMaps.push_back(fuzz::GiveTextMap(edit, 256, 256));
                edits.push_back(edit);
            }
        }
        {
            crRef<vfJournalBook> book(new vfJournalBook(source), crStealRef);
            book->Ref(); // the key's
            const voKey bookKey = mgr->NewKey("FuzzBook", book.Get(), voLocation::kGlobalFixedLoc);
            // Every page laid out, as a reader turning to the last one.
            book->GoToPage(0);
            book->GoToPage(0xFFFFFFFE);
            book->GoToPage(2);
            // The same text in the chained edit controls.
            book->SetEditable(true);
            book->SetEditableText(source);
            book->GoToPage(0);
            book->Hide();
            mgr->Unload(bookKey);
        }
        for (vfGUIMultiLineEditCtrl* edit : edits)
            edit->SetDynTextMap(nullptr, nullptr);
        vfJournalBook::SingletonShutdown();
        Process();
        mgr->Unload(guiKey);
        Process();
    }
    fuzz::StopResManager();
    return 0;
}
