// The text-entry tests' fixture: the GUI fixture's dialog, shown by the real
// GUI manager, with the real input chain in front of it (a keyboard device
// and a mouse device whose messages go through the input interface manager
// to the GUI input layer), and a block font whose glyphs are 4 x 4 cells
// holding their character codes, so that text drawn into a text map with
// alpha is read back from the alpha channel. The scheme's selected
// foreground colour has the alpha of '|', so a drawn cursor reads as "||".
#pragma once

#include "../../PubUtilLib/voGImage/FontTestSupport.h"
#include "GUITestSupport.h"

#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfGameUIInputInterface.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voTimeMsg.h"
#include "voDispatchBase.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFontCache.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voResMgr/voLocalization.h"

#include <memory>
#include <string>

namespace guitest {

class GUIEditFixture : public GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        voLocalization::SetLanguage(voLocalization::kEnglish);
        voFontCache* cache = new voFontCache;
        cache->Ref();
        fCache = crRef<voFontCache>(cache, crStealRef);
        fFont = fonttest::KeyedFont(fMgr, fonttest::BuildV2F(fonttest::BlockFontSpec("Block", 12)),
                                    "Block-12");
        crRef<voGenRefMsg> ref(new voGenRefMsg(fCache->GetKey(), voRefMsg::kOnCreate, 0, -1),
                               crStealRef);
        ref->SetRef(fFont.Get());
        fCache->MsgReceive(ref.Get());

        fInput = new voInputInterfaceMgr;
        fInput->Init(); // its fixed key holds it
        Send(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kEnableClickables));
        fGUI = new vfGameGUIMgr;
        fGUI->RegisterAs(kGameGUIMgr_KEY);
        fKeyboard = std::make_unique<voKeyboardDevice>();
        fMouse = std::make_unique<voMouseDevice>();
    }
    void TearDown() override {
        if (fDlg->IsVisible())
            fGUI->HideDialog(fDlg);
        Process();
        fKeyboard.reset();
        fMouse.reset();
        fInput->Shutdown();
        Process();
        fGUI->UnRegisterAs(kGameGUIMgr_KEY);
        Process();
        voLocalization::SetLanguage(voLocalization::kEnglish);
        for (auto& map : fMaps)
            map = nullptr;
        fFont = nullptr;
        fCache = nullptr;
        GUIFixture::TearDown();
    }

    static void Process() { crgResMgr::Dispatch()->MsgQueueProcess(); }
    static void Send(voMessage* msg) {
        msg->Send();
        Process();
    }

    // A scheme drawing block-font text into the map's alpha channel on a
    // transparent background.
    static crRef<vfGUIColorScheme> Scheme() {
        crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
        scheme->fFontFace = "Block";
        scheme->fFontSize = 12;
        scheme->fForeColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
        scheme->fBackColor = crColorRGBA(0.f, 0.f, 0.f, 0.f);
        scheme->fSelForeColor = crColorRGBA(0.f, 0.f, 0.f, float('|') / 255.f);
        scheme->fSelBackColor = crColorRGBA(0.f, 0.f, 0.f, 0.f);
        scheme->fTransparent = true;
        return scheme;
    }
    // A text map of width x height with alpha for ctrl, which then sets
    // up its font as the control base does once the map exists.
    voDynamicTextMap* GiveMap(vfGUIControlMod* ctrl, uint32_t width, uint32_t height) {
        crRef<voDynamicTextMap> map(new voDynamicTextMap, crStealRef);
        map->Create(width, height, true);
        ctrl->SetDynTextMap(nullptr, map.Get());
        ctrl->SetColorScheme(Scheme());
        ctrl->SetFlag(vfGUIControlMod::kXparentBgnd);
        ctrl->IPostSetUpDynTextMap();
        fMaps.push_back(map);
        return map.Get();
    }

    // Shows the dialog through the GUI manager: the GUI input layer joins
    // the input manager's stack.
    void ShowDialog() {
        fGUI->ShowDialog(fDlg, false);
        Process();
        ASSERT_TRUE(fGUI->IsActivated());
    }

    // ---- The keyboard, as the window reports it ----
    void KeyDown(voKeyDef key, char32_t ch = 0, bool repeat = false) {
        fKeyboard->HandleKeyEvent(key, true, repeat, ch);
        Process();
    }
    void KeyUp(voKeyDef key) {
        fKeyboard->HandleKeyEvent(key, false, false, 0);
        Process();
    }
    void Tap(voKeyDef key, char32_t ch = 0) {
        KeyDown(key, ch);
        KeyUp(key);
    }
    // Typed text: letters, digits and the space.
    void Type(const std::string& text) {
        for (char c : text) {
            voKeyDef key = KEY_SPACE;
            if (c >= 'a' && c <= 'z')
                key = static_cast<voKeyDef>(KEY_A + (c - 'a'));
            else if (c >= '1' && c <= '9')
                key = static_cast<voKeyDef>(KEY_1 + (c - '1'));
            else if (c == '0')
                key = KEY_0;
            Tap(key, static_cast<char32_t>(c));
        }
    }

    // ---- The mouse, as the window reports it; one frame per change ----
    void MouseTo(float x, float y) {
        crRef<voIMouseXEventMsg> mx(new voIMouseXEventMsg, crStealRef);
        mx->SetX(x);
        fMouse->MsgReceive(mx.Get());
        crRef<voIMouseYEventMsg> my(new voIMouseYEventMsg, crStealRef);
        my->SetY(y);
        fMouse->MsgReceive(my.Get());
        Frame();
    }
    void Button(int16_t flags) {
        crRef<voIMouseBEventMsg> b(new voIMouseBEventMsg, crStealRef);
        b->SetButton(flags);
        fMouse->MsgReceive(b.Get());
        Frame();
    }
    void Click(float x, float y) {
        MouseTo(x, y);
        Button(kLeftButtonDown);
        Button(kLeftButtonUp);
    }
    // The frame's evaluation message: the mouse device sends what it
    // gathered.
    void Frame() {
        crRef<voEvalMsg> eval(new voEvalMsg, crStealRef);
        fMouse->MsgReceive(eval.Get());
        Process();
    }
    // The wheel, as the window sends it: one mouse-event message.
    void Wheel(float x, float y, float delta) {
        auto* msg = new voMouseEventMsg;
        msg->SetXPos(x);
        msg->SetYPos(y);
        msg->SetButton(delta > 0 ? kWheelPos : kWheelNeg);
        msg->SetWheelDelta(delta);
        crRef<voInputEventMsg> held(msg, crStealRef);
        fInput->MsgReceive(msg);
        Process();
    }

    crRef<voFontCache> fCache;
    crRef<voFont> fFont;
    std::vector<crRef<voDynamicTextMap>> fMaps;
    voInputInterfaceMgr* fInput = nullptr;
    vfGameGUIMgr* fGUI = nullptr;
    std::unique_ptr<voKeyboardDevice> fKeyboard;
    std::unique_ptr<voMouseDevice> fMouse;
};

} // namespace guitest
