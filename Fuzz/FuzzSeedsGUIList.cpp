// Seeds of the list box and the skin: a skin with every element, both
// margins and a texture, and a list box with flags and a scroll control, as
// creatable records and in one page with the scroll control and a dialog;
// and the records of the three kinds of list element, each after the byte
// that picks its kind.
#include "FuzzSeeds.h"
#include "FuzzSupport.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIListBoxMod.h"
#include "vfGameGUIMgr/vfGUIListElement.h"
#include "vfGameGUIMgr/vfGUIPopUpMenu.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voGImage/voMipmap.h"
#include "voPipeline/voPostEffectMod.h"
#include "voResMgr/voResManager.h"
#include "voScene/voSceneNode.h"

void GUIListSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F32);
    if (mgr->CreatePage(loc, "GUI", "FuzzList")) {
        std::vector<voKey> keys;
        const voKey textureKey =
            mgr->NewKey("SkinTexture", new voMipmap(16, 16, voMipmap::kARGB32Config, 1), loc);
        keys.push_back(textureKey);
        auto* skin = new vfGUISkin;
        const voKey skinKey = mgr->NewKey("Skin", skin, loc);
        keys.push_back(skinKey);
        for (uint32_t i = 0; i < vfGUISkin::kNumElements; ++i)
            skin->SetElement(i, uint16_t(i), uint16_t(2 * i), 4, 4);
        skin->SetMargins(3, 5);
        skin->SetTexture(voMipmap::ConvertNoRef(textureKey->ObjectIsLoaded()));

        const auto place = [&](const char* name, vfGUIControlMod* ctrl) {
            return PlaceGUIControl(mgr, loc, keys, name, ctrl);
        };
        auto* scroll = new vfGUIUpDownPairMod;
        const voKey scrollKey = place("Scroll", scroll);
        auto* list = new vfGUIListBoxMod;
        list->SetFlag(vfGUIListBoxMod::kAllowMultipleElementsPerRow);
        list->SetFlag(vfGUIListBoxMod::kGrowLeavesAndProcessOxygen);
        list->SetFlag(vfGUIListBoxMod::kForbidNoSelection);
        {
            crRef<voGenRefMsg> ref(
                new voGenRefMsg(voKey(), voRefMsg::kOnCreate, -1, vfGUIListBoxMod::kRefScrollCtrl),
                crStealRef);
            ref->SetRef(scroll);
            list->MsgReceive(ref.Get());
        }
        const voKey listKey = place("List", list);

        auto* dlg = new vfGUIDialogMod;
        keys.push_back(mgr->NewKey("Dialog", dlg, loc));
        dlg->SetName("FuzzList");
        dlg->SetControlKeys({scrollKey, listKey});

        SaveCreatables(mgr, {{"vfGUISkin-full", skin}, {"vfGUIListBoxMod-full", list}});
        SavePage(mgr, loc, "FuzzList", keys, "vfGUIListBoxMod-full", false, "GUI");
        // The scroll control holds the list's handler; it goes with the page.
        scroll->SetHandler(nullptr);
    }
    fuzz::StopResManager();
}

void GUIListElementSeeds() {
    vfGUIListText text("Row \xC3\xA9");
    text.SetSelected(true);
    vfGUIListPicture picture(voKey(), false);
    vfGUIListTreeRoot node("Branch", true);
    for (const auto& [name, element] : {std::pair<const char*, vfGUIListElement*>{"text", &text},
                                        {"picture", &picture},
                                        {"tree", &node}}) {
        crRAMStream record;
        record.WriteByte(element->GetType());
        element->Write(&record, nullptr);
        Save("listelement", name, record);
    }
}

// A pop-up menu with every field of its record set: a margin, an alignment,
// entries with a console command, a close handler and a sub-menu (a name
// beyond ASCII among them), a skin, an origin anchor and context; as a
// creatable record and in one page with its sub-menu.
void GUIMenuSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F34);
    if (mgr->CreatePage(loc, "GUI", "FuzzMenu")) {
        std::vector<voKey> keys;
        const voKey nodeKey = mgr->NewKey("Node", new voSceneNode, loc);
        keys.push_back(nodeKey);
        const voKey renderKey = mgr->NewKey("Render", new voPostEffectMod, loc);
        keys.push_back(renderKey);
        auto* skin = new vfGUISkin;
        const voKey skinKey = mgr->NewKey("Skin", skin, loc);
        keys.push_back(skinKey);
        skin->SetMargins(1, 3);
        skin->SetElement(vfGUISkin::kSubMenuArrow, 0, 0, 5, 4);
        const voKey anchorKey = mgr->NewKey("Anchor", new voSceneObject, loc);
        keys.push_back(anchorKey);

        auto* sub = new vfGUIPopUpMenu;
        const voKey subKey = mgr->NewKey("SubMenu", sub, loc);
        keys.push_back(subKey);
        sub->SetName("FuzzSub");
        sub->AddItem("Deep", nullptr);
        auto* menu = new vfGUIPopUpMenu;
        keys.push_back(mgr->NewKey("Menu", menu, loc));
        menu->SetName("FuzzMenu");
        menu->SetRenderModKey(renderKey);
        menu->SetSceneNodeKey(nodeKey);
        menu->SetMargin(6);
        menu->SetAlignment(vfGUIPopUpMenu::kAlignUpLeft);
        menu->SetFlag(vfGUIPopUpMenu::kStayOpenAfterClick);
        menu->AddItem("Open \xC3\xA9", new vfGUIConsoleCmdProc("Game.Open"));
        menu->AddItem("Close", new vfGUICloseDlgProc);
        menu->AddItem("More", nullptr, sub);
        menu->SetSkinKey(skinKey);
        menu->SetOriginAnchorKeys(anchorKey, subKey);

        SaveCreatables(mgr, {{"vfGUIPopUpMenu-full", menu}});
        SavePage(mgr, loc, "FuzzMenu", keys, "vfGUIPopUpMenu-full", false, "GUI");
    }
    fuzz::StopResManager();
}
