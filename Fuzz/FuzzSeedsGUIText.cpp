// Fuzz seeds of the GUI's text entry: a page with a one-line edit box and a
// multi-line edit control scrolled by a knob, and each as a creatable
// record (the multi-line control with and without its scroll control),
// written by the engine's own writers.
#include "FuzzSeeds.h"

#include "CoreLib/crStream.h"
#include "FuzzSupport.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIEditBoxMod.h"
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voPipeline/voPostEffectMod.h"
#include "voResMgr/voResManager.h"
#include "voScene/voSceneNode.h"

#include <vector>

void GUITextSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F32);
    if (mgr->CreatePage(loc, "GUI", "FuzzText")) {
        std::vector<voKey> keys;
        keys.push_back(mgr->NewKey("Node", new voSceneNode, loc));
        keys.push_back(mgr->NewKey("Render", new voPostEffectMod, loc));
        const auto place = [&](const char* name, vfGUIControlMod* ctrl) {
            return PlaceGUIControl(mgr, loc, keys, name, ctrl);
        };
        auto* box = new vfGUIEditBoxMod;
        box->SetTagID(5);
        box->SetHandler(new vfGUIConsoleCmdProc("Game.Chat"));
        const voKey boxKey = place("Edit", box);
        auto* knob = new vfGUIKnobCtrl;
        knob->SetRange(0.f, 10.f);
        const voKey knobKey = place("Scroll", knob);
        auto* multi = new vfGUIMultiLineEditCtrl;
        {
            crRef<voGenRefMsg> ref(new voGenRefMsg(voKey(), voRefMsg::kOnCreate, -1,
                                                   vfGUIMultiLineEditCtrl::kRefScrollCtrl),
                                   crStealRef);
            ref->SetRef(knob);
            multi->MsgReceive(ref.Get());
        }
        const voKey multiKey = place("Notes", multi);
        auto* dlg = new vfGUIDialogMod;
        keys.push_back(mgr->NewKey("Dialog", dlg, loc));
        dlg->SetName("FuzzText");
        dlg->SetRenderModKey(keys[1]);
        dlg->SetSceneNodeKey(keys[0]);
        dlg->SetControlKeys({boxKey, knobKey, multiKey});

        crRef<vfGUIMultiLineEditCtrl> plain(new vfGUIMultiLineEditCtrl, crStealRef);
        SaveCreatables(mgr, {{"vfGUIEditBoxMod-full", box},
                             {"vfGUIMultiLineEditCtrl-scrolled", multi},
                             {"vfGUIMultiLineEditCtrl-plain", plain.Get()}});
        SavePage(mgr, loc, "FuzzText", keys, "vfGUITextCtrls-full", false, "GUI");
        // The knob holds the multi-line control's scroll handler; both go
        // with the page.
        knob->SetHandler(nullptr);
    }
    fuzz::StopResManager();
}
