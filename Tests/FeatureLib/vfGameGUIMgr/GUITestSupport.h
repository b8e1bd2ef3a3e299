// Shared pieces of the GUI tests: a concrete control that notes what it is
// told, a dialog handler that notes its events, a GUI manager double for
// showing and hiding, and a fixture with a dialog behind a post-effect
// modifier's camera and controls on generated geometry in front of it.
//
// The camera sits at the origin looking along +z with a 90-degree view, so
// a point (x, y, z) in front of it shows at screen (0.5 + x / 2z,
// 0.5 - y / 2z) with depth z.
#pragma once

#include "../../NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/RecordBytes.h"
#include "support/RecordingPipeline.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDrawableSpans.h"
#include "voPipeline/voPostEffectMod.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace guitest {

inline constexpr uint16_t TestGUICtrlIDX = 0x05F0;

// A control that notes every mouse call as "Down(x,y)" and friends (x and
// y in thousandths), and its focus and redraws.
class TestGUICtrl : public vfGUIControlMod {
    VO_CREATABLE(TestGUICtrl, vfGUIControlMod)
public:
    void HandleMouseDown(const crPoint3& pt, uint8_t) override { Note("Down", pt); }
    void HandleMouseUp(const crPoint3& pt, uint8_t) override { Note("Up", pt); }
    void HandleMouseDrag(const crPoint3& pt, uint8_t) override { Note("Drag", pt); }
    void HandleMouseHover(const crPoint3& pt, uint8_t) override { Note("Hover", pt); }
    void HandleMouseDblClick(const crPoint3& pt, uint8_t) override { Note("Dbl", pt); }
    void HandleMouseWheel(const crPoint3& pt, uint8_t) override { Note("Wheel", pt); }
    bool FocusOnMouseDown(const crPoint3&, uint8_t) override { return fTakesFocus; }
    // Key events are noted and not taken; typed characters are taken.
    bool HandleKeyEvent(uint32_t event, uint32_t key, uint8_t) override {
        fCalls.push_back("Key(" + std::to_string(event) + "," + std::to_string(key) + ")");
        return false;
    }
    bool HandleKeyPress(wchar_t ch, uint8_t) override {
        fCalls.push_back("Char(" + std::to_string(uint32_t(ch)) + ")");
        return true;
    }
    void IUpdate() override { ++fUpdates; }
    void IGrowDTMDimsToDesiredSize(uint16_t& w, uint16_t& h) override {
        w = static_cast<uint16_t>(w + fGrowBy);
        h = static_cast<uint16_t>(h + fGrowBy);
    }

    std::vector<std::string> fCalls;
    bool fTakesFocus = true;
    int fUpdates = 0;
    uint16_t fGrowBy = 0;

private:
    void Note(const char* what, const crPoint3& pt) {
        fCalls.push_back(std::string(what) + "(" + std::to_string(std::lround(pt.fX * 1000)) + "," +
                         std::to_string(std::lround(pt.fY * 1000)) + ")");
    }
};

// A dialog handler that notes its events ("Show", "Focus(a>b)" with the
// controls' key names or "-"), and the control events it gets.
class NotingDialogProc : public vfGUIDialogProc {
public:
    explicit NotingDialogProc(std::vector<std::string>* log, int* live = nullptr)
        : fLog(log), fLive(live) {
        if (fLive)
            ++*fLive;
    }
    ~NotingDialogProc() override {
        if (fLive)
            --*fLive;
    }
    void DoSomething(vfGUIControlMod* ctrl) override { fLog->push_back("Do(" + Name(ctrl) + ")"); }
    void OnInit() override { fLog->push_back("Init"); }
    void OnShow() override { fLog->push_back("Show"); }
    void OnHide() override { fLog->push_back("Hide"); }
    void OnDestroy() override { fLog->push_back("Destroy"); }
    void OnCtrlFocusChange(vfGUIControlMod* from, vfGUIControlMod* to) override {
        fLog->push_back("Focus(" + Name(from) + ">" + Name(to) + ")");
    }
    void OnInterestingEvent(vfGUIControlMod* ctrl) override {
        fLog->push_back("Interesting(" + Name(ctrl) + ")");
    }

    static std::string Name(vfGUIControlMod* ctrl) {
        return ctrl ? std::string(ctrl->GetKeyName().c_str()) : "-";
    }

private:
    std::vector<std::string>* fLog;
    int* fLive;
};

// A control handler that notes its calls ("Do(Name)", "Ext(Name,2)",
// "Do(Name)!" when the control was a triggering button at the time).
class NotingCtrlProc : public vfGUICtrlProcObject {
public:
    explicit NotingCtrlProc(std::vector<std::string>* log) : fLog(log) {}
    void DoSomething(vfGUIControlMod* ctrl) override {
        const auto* button = vfGUIButtonMod::ConvertNoRef(ctrl);
        fLog->push_back("Do(" + NotingDialogProc::Name(ctrl) + ")" +
                        (button && button->IsTriggering() ? "!" : ""));
    }
    void HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) override {
        fLog->push_back("Ext(" + NotingDialogProc::Name(ctrl) + "," + std::to_string(event) + ")");
    }

private:
    std::vector<std::string>* fLog;
};

// The GUI manager as far as dialogs need it: shows by enabling, hides by
// disabling, and notes both.
class GUIMgrDouble : public vfGameGUIMgrView {
public:
    GUIMgrDouble() { SetInstance(this); }
    ~GUIMgrDouble() override { SetInstance(nullptr); }
    void SetAspectRatio(float) override {}
    std::vector<voPostEffectMod*> GetActivePostEffects() const override { return {}; }
    void ShowDialog(vfGUIDialogMod* dlg, bool reset) override {
        fCalls.push_back(reset ? "Show" : "ShowNoReset");
        dlg->SetEnabled(true);
    }
    void HideDialog(vfGUIDialogMod* dlg) override {
        fCalls.push_back("Hide");
        dlg->SetEnabled(false);
    }
    void ForgetDialog(vfGUIDialogMod*) override { fCalls.push_back("Forget"); }
    std::vector<std::string> fCalls;
};

// A test resource manager, an empty-device pipeline for geometry access, a
// dialog "Dlg" with its render modifier "Render" (camera as above), and
// helpers to put controls on quads of generated geometry.
class GUIFixture : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        voAccessGeometry::Init(&fPipe);
        fDlg = fMgr->AddLoaded<vfGUIDialogMod>("Dlg");
        fRender = fMgr->AddLoaded<voPostEffectMod>("Render");
        fRender->SetFovX(90.f);
        fRender->SetFovY(90.f);
        fRender->SetHither(1.f);
        fRender->SetYon(1000.f);
        Request(fRender, vfGUIDialogMod::kRenderModRef, -1);
    }
    void TearDown() override {
        voAccessGeometry::DeInit();
        TestResMgrFixture::TearDown();
    }

    // Asks for obj's reference as the dialog's record does: it arrives at
    // once, and a destroy notice follows when obj goes.
    void Request(crKeyedObject* obj, int8_t type, int32_t which) {
        fMgr->AddViaNotify(obj->GetKey(),
                           new voGenRefMsg(fDlg->GetKey(), voRefMsg::kOnCreate, which, type),
                           voRefFlags::kActiveRef);
    }
    // Sends the dialog a reference message as the resource manager does.
    void RefToDialog(crKeyedObject* obj, int8_t type, int32_t which, uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fDlg->GetKey(), context, which, type), crStealRef);
        msg->SetRef(obj);
        EXPECT_TRUE(fDlg->MsgReceive(msg.Get()));
    }

    // A scene object named `name` whose drawable is a flat polygon of the
    // given points, with a control of class T on it. With `at`, the object
    // gets a coordinate interface placing it there, and the points are
    // taken relative to it.
    template <class T = TestGUICtrl>
    T* Control(const std::string& name, const std::vector<crPoint3>& pts,
               std::initializer_list<int> flags = {}, const crPoint3* at = nullptr) {
        std::vector<uint16_t> idx;
        for (uint16_t i = 1; size_t(i) + 1 < pts.size(); ++i)
            idx.insert(idx.end(), {0, i, static_cast<uint16_t>(i + 1)});
        std::vector<uint32_t> entry;
        voDrawableSpans* d = voDrawableGenerator::GenerateDrawable(
            static_cast<uint32_t>(pts.size()), pts.data(), nullptr, nullptr, 0, nullptr, true,
            nullptr, static_cast<uint32_t>(idx.size()), idx.data(), nullptr, crMatrix44(), false,
            &entry);
        EXPECT_NE(d, nullptr);
        auto* di = fMgr->AddLoaded<voDrawInterface>((name + "DI").c_str());
        if (d && !entry.empty()) {
            di->ICheckDrawableIndex(0);
            di->ISetDrawableIndex(0, entry[0]);
            di->ISetDrawable(0, d);
        }
        auto* so = fMgr->AddLoaded<voSceneObject>((name + "Obj").c_str());
        Link(so, di, voObjRefMsg::kInterface);
        if (at) {
            auto* ci = fMgr->AddLoaded<voCoordinateInterface>((name + "CI").c_str());
            Link(so, ci, voObjRefMsg::kInterface);
            crMatrix44 l2w, w2l;
            l2w.MakeTranslateMat(crVector3(at->fX, at->fY, at->fZ));
            w2l.MakeTranslateMat(crVector3(-at->fX, -at->fY, -at->fZ));
            so->SetTransform(l2w, w2l);
            ci->FlushTransform(); // as the frame does
        }
        auto* ctrl = fMgr->AddLoaded<T>(name.c_str());
        for (int flag : flags)
            ctrl->SetFlag(flag);
        Link(so, ctrl, voObjRefMsg::kModifier);
        return ctrl;
    }
    // A square of side 2 * half around (cx, cy) at depth z.
    template <class T = TestGUICtrl>
    T* Square(const std::string& name, float cx, float cy, float z, float half,
              std::initializer_list<int> flags = {}) {
        return Control<T>(name,
                          {{cx - half, cy - half, z},
                           {cx + half, cy - half, z},
                           {cx + half, cy + half, z},
                           {cx - half, cy + half, z}},
                          flags);
    }
    // The same square on an object placed at (cx, cy, z), so that it can
    // be moved.
    template <class T = TestGUICtrl>
    T* PlacedSquare(const std::string& name, float cx, float cy, float z, float half,
                    std::initializer_list<int> flags = {}) {
        const crPoint3 at(cx, cy, z);
        return Control<T>(name,
                          {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}},
                          flags, &at);
    }
    // Puts the controls into the dialog's slots, in order.
    void Adopt(const std::vector<vfGUIControlMod*>& ctrls) {
        std::vector<voKey> keys;
        for (vfGUIControlMod* c : ctrls)
            keys.push_back(c->GetKey());
        fDlg->SetControlKeys(keys);
        for (size_t i = 0; i < ctrls.size(); ++i)
            Request(ctrls[i], vfGUIDialogMod::kControlRef, static_cast<int32_t>(i));
    }
    void Link(voSceneObject* so, crKeyedObject* part, int8_t type) {
        fMgr->AddViaNotify(part->GetKey(),
                           new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate,
                                           type == voObjRefMsg::kModifier ? -1 : 0, type),
                           voRefFlags::kActiveRef);
    }
    bool Mouse(uint32_t event, float x, float y, float wheel = 0.f) {
        return fDlg->HandleMouseEvent(event, x, y, wheel, 0);
    }

    test::RecordingPipeline fPipe;
    vfGUIDialogMod* fDlg = nullptr;
    voPostEffectMod* fRender = nullptr;
};

} // namespace guitest
