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
#include "vfPython/pyGUIControl.h"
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

// Texts with every kind of code, as a script's getEncodedBuffer hands them
// out (0 as U+FFFE), in the UTF-32LE bytes setEncodedBuffer takes back.
void GUICodedTextSeeds() {
    crRef<vfGUIMultiLineEditCtrl> edit(new vfGUIMultiLineEditCtrl, crStealRef);
    const auto save = [&](const char* name) {
        std::u32string chars;
        if (!pyGUIControlMultiLineEdit::EncodeUnits(edit->GetCodedBuffer(), &chars))
            return;
        std::string bytes;
        for (char32_t c : chars)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<char>((static_cast<uint32_t>(c) >> shift) & 0xFF));
        Save("mledit_text", name, bytes);
    };
    edit->InsertString("a");
    edit->InsertStyle(0);
    edit->InsertString("b");
    save("style");
    edit->SetBuffer(ST::string("first line\nsecond\r\nthird"));
    edit->ISetCursor(6);
    edit->InsertColor(crColorRGBA(1.f, 0.5f, 10.f / 255.f, 1.f));
    edit->InsertLink(5);
    edit->InsertString("linked");
    edit->ClearLink();
    edit->InsertStyle(3);
    save("lines-codes");
    edit->ClearBuffer();
    save("empty");
    // A word far wider than any line, and words that wrap.
    edit->SetBuffer(std::wstring(2000, L'x'));
    save("long-word");
    std::wstring words(2000, L'x');
    for (size_t i = 7; i < words.size(); i += 8)
        words[i] = L' ';
    edit->SetBuffer(words);
    save("words");
}
