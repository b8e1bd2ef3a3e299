// Check boxes and radio groups: toggling with animations, sounds and the
// handler; a group that keeps one box checked, allows none only when told,
// tells its handler once per change and never reaches past its list; and a
// group read from its record with its boxes arriving later.
#include "GUITestSupport.h"

#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"
#include "vnSceneObject/voAudioInterface.h"
#include "voMessage/voAnimCmdMsg.h"

namespace {

using guitest::NotingCtrlProc;
using scenetest::TestAudible;

// Clicks check boxes, alone and in a radio group, and compares their states, animations and
// handler calls. In a group a click first toggles the box; the handler the group put on its boxes
// then settles the others and calls the group's own handler, the one that writes to fLog.
// Animations are queued, so Deliver comes before reading fAnims. Tests that set a noting handler
// take it off at their end.
class GUICheckBoxTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        fAnim = fMgr->AddLoaded<test::RecordingReceiver>("Anim");
        // An entry is the animation's name with "+" when it is set to run forwards, as for
        // checking, and "-" otherwise, so "Box2-" is box 2 being unchecked.
        fAnim->fOnReceive = [this](voMessage* msg) {
            if (auto* a = voAnimCmdMsg::ConvertNoRef(msg))
                fAnims.push_back(std::string(a->GetAnimName().c_str()) +
                                 (a->Cmd(voAnimCmdMsg::kSetForewards) ? "+" : "-"));
        };
    }
    void Deliver() { fMgr->GetDispatch()->MsgQueueProcess(); }
    void ClickAt(float x, float y) {
        Mouse(vfGUIEvents::kMouseDown, x, y);
        Mouse(vfGUIEvents::kMouseUp, x, y);
    }
    // Three boxes side by side (screen x 0.3, 0.5, 0.7) in a group.
    vfGUIRadioGroupCtrl* Group(std::initializer_list<int> flags = {}) {
        // The x positions come out as -4, 0 and 4, which the dialog's camera shows at 0.3, 0.5 and
        // 0.7 of the screen width.
        for (int i = 0; i < 3; ++i) {
            fBoxes.push_back(Square<vfGUICheckBoxCtrl>("Box" + std::to_string(i),
                                                       -4.f + 4.f * float(i), 0, 10, 1));
            fBoxes.back()->SetAnimationKeys({fAnim->GetKey()}, ST::format("Box{}", i));
        }
        auto* group = fMgr->AddLoaded<vfGUIRadioGroupCtrl>("Group");
        for (int flag : flags)
            group->SetFlag(flag);
        Adopt({fBoxes[0], fBoxes[1], fBoxes[2], group});
        // The order of adding sets the positions: box i answers to group value i.
        for (vfGUICheckBoxCtrl* box : fBoxes)
            group->AddControl(box);
        group->SetHandler(new NotingCtrlProc(&fLog));
        // Checking a box from code does not reach the noting handler, so fLog is still empty when
        // the test starts. The animation it causes is delivered and cleared below, so tests see
        // only their own.
        fBoxes[0]->SetChecked(true);
        Deliver();
        fAnims.clear();
        return group;
    }
    std::vector<bool> States() const {
        std::vector<bool> out;
        for (vfGUICheckBoxCtrl* box : fBoxes)
            out.push_back(box->IsChecked());
        return out;
    }

    test::RecordingReceiver* fAnim = nullptr;
    std::vector<vfGUICheckBoxCtrl*> fBoxes;
    std::vector<std::string> fLog;
    std::vector<std::string> fAnims;
};

TEST_F(GUICheckBoxTest, AClickTogglesAndTellsTheHandler) {
    auto* box = Square<vfGUICheckBoxCtrl>("Box", 0, 0, 10, 1);
    Adopt({box});
    box->SetHandler(new NotingCtrlProc(&fLog));
    box->SetAnimationKeys({fAnim->GetKey()}, "Tick");
    auto* audio = fMgr->AddLoaded<voAudioInterface>("BoxAudio");
    auto* audible = fMgr->AddLoaded<TestAudible>("BoxAudible");
    Link(box->GetTarget(), audio, voObjRefMsg::kInterface);
    fMgr->AddViaNotify(
        audible->GetKey(),
        new voIntRefMsg(audio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
        voRefFlags::kActiveRef);
    box->SetSoundIndex(vfGUICheckBoxCtrl::kMouseDown, 1);
    box->SetSoundIndex(vfGUICheckBoxCtrl::kMouseUp, 2);

    ClickAt(0.5f, 0.5f);
    Deliver();
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Box)"}));
    EXPECT_EQ(fAnims, (std::vector<std::string>{"Tick+"}));
    // One sound for the press and one for the release. The count runs on through the test, so the
    // silent click below must leave it at 2.
    EXPECT_EQ(audible->fLog.Count("Play("), 2u);

    // Released outside: state kept, no handler; without sounds, silent.
    box->DontPlaySounds();
    Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f);
    Mouse(vfGUIEvents::kMouseUp, 0.9f, 0.9f);
    Deliver();
    // A release outside the box does not toggle it, so it is still checked from the first click.
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(fLog.size(), 1u);
    EXPECT_EQ(audible->fLog.Count("Play("), 2u);
    box->SetHandler(nullptr);
}

TEST_F(GUICheckBoxTest, AGroupKeepsOneBoxChecked) {
    vfGUIRadioGroupCtrl* group = Group();
    ClickAt(0.7f, 0.5f); // box 2
    Deliver();
    EXPECT_EQ(group->GetValue(), 2);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Group)"})) << "told once";

    // The checked box clicked again stays checked, the group is not told.
    fAnims.clear();
    // The click unchecks the box like any other, and the group checks it again at once. That is
    // why two animations run although neither the state nor the group's value ends up different.
    ClickAt(0.7f, 0.5f);
    Deliver();
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(fLog.size(), 1u);
    EXPECT_EQ(fAnims, (std::vector<std::string>{"Box2-", "Box2+"}));

    // No selection is refused without kAllowNoSelection.
    group->SetValue(-1);
    EXPECT_EQ(group->GetValue(), 2);
    EXPECT_EQ(fLog.size(), 1u);
    group->SetHandler(nullptr);
}

TEST_F(GUICheckBoxTest, AllowNoSelectionLetsTheCheckedBoxGo) {
    vfGUIRadioGroupCtrl* group = Group({vfGUIRadioGroupCtrl::kAllowNoSelection});
    // With the flag the group does not check the box again, and its value becomes -1, which stands
    // for no selection.
    ClickAt(0.3f, 0.5f); // the checked box 0
    EXPECT_EQ(group->GetValue(), -1);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Group)"}));
    group->SetValue(1);
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
    group->SetValue(-1);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    // One call for the click and one for each of the two SetValue calls: setting a value from code
    // tells the handler too.
    EXPECT_EQ(fLog.size(), 3u);
    group->SetHandler(nullptr);
}

TEST_F(GUICheckBoxTest, PositionsPastTheListReachNoBox) {
    vfGUIRadioGroupCtrl* group = Group();
    // The list has positions 0 to 2. The value 7 is kept as given, box 0 is unchecked and no new
    // box is checked.
    group->SetValue(7);
    EXPECT_EQ(group->GetValue(), 7);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    // Here the old value is the one outside the list, so unchecking the old box has to be skipped
    // before box 1 is checked.
    group->SetValue(1);
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
    group->SetValue(-5); // not a position and not "none": nothing is reached
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    group->SetHandler(nullptr);
}

TEST_F(GUICheckBoxTest, GroupStateGoesToItsBoxes) {
    vfGUIRadioGroupCtrl* group = Group();
    // The group sets this flag itself, so the mouse goes to the boxes and not to the group around
    // them.
    EXPECT_TRUE(group->HasFlag(vfGUIControlMod::kIntangible));
    group->SetEnabled(false);
    for (vfGUICheckBoxCtrl* box : fBoxes)
        EXPECT_FALSE(box->IsEnabled());
    EXPECT_TRUE(group->IsEnabled()) << "its own state stays";
    // The last box is looked at, so a loop over the boxes that stopped early would be noticed.
    group->SetControlsFlag(40);
    EXPECT_TRUE(fBoxes[2]->HasFlag(40));
    group->ClearControlsFlag(40);
    EXPECT_FALSE(fBoxes[2]->HasFlag(40));
    group->SetHandler(nullptr);
}

TEST_F(GUICheckBoxTest, AGroupReadFromItsRecordChecksBoxesAsTheyArrive) {
    // Position 1 must end with the second box checked, and -1 with none. The stored value is part
    // of the object names, which keeps the keys of the two rounds apart.
    for (const int16_t stored : {int16_t(1), int16_t(-1)}) {
        SCOPED_TRACE(stored);
        std::vector<vfGUICheckBoxCtrl*> boxes;
        for (int i = 0; i < 2; ++i)
            boxes.push_back(
                Square<vfGUICheckBoxCtrl>(ST::format("R{}{}", stored, i).c_str(), 0, 0, 10, 1));
        // The record of a group made in code, without a key.
        crRAMStream s;
        {
            // crStealRef takes over the reference the object was created with, so this group is
            // gone at the closing brace and only its record remains.
            crRef<vfGUIRadioGroupCtrl> maker(new vfGUIRadioGroupCtrl, crStealRef);
            maker->SetDefaultValue(stored);
            for (vfGUICheckBoxCtrl* b : boxes)
                maker->AddControl(b);
            maker->Write(&s, fMgr);
            // AddControl gave the boxes a handler from this group. It is removed before the group
            // goes, so a handler found on a box at the end must come from the group that was read.
            for (vfGUICheckBoxCtrl* b : boxes)
                b->SetHandler(nullptr);
        }
        // The page record names the group's key in place of the absent one.
        const voKey key = fMgr->AddKey(ST::format("G{}", stored), vfGUIRadioGroupCtrl::Index());
        crRAMStream named;
        fMgr->WriteKey(&named, key);
        std::vector<uint8_t> bytes = test::StreamBytes(named);
        const std::vector<uint8_t> all = test::StreamBytes(s);
        // The record begins with a single byte for the absent key. Starting at begin() + 1 drops
        // it, and the rest follows the named key written above.
        bytes.insert(bytes.end(), all.begin() + 1, all.end());
        // The record needs a maker as well, so that Load can create an object of the right class
        // before reading into it.
        fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(vfGUIRadioGroupCtrl::Index()));
        ASSERT_TRUE(fMgr->Load(key));
        auto* group = vfGUIRadioGroupCtrl::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetValue(), stored);
        // The count must be right before GetControl(1) is asked for.
        ASSERT_EQ(group->GetNumControls(), 2u);
        // The boxes are loaded: their references arrive at once.
        ASSERT_EQ(group->GetControl(1), boxes[1]);
        // The stored value alone decides this: box 1 is checked in the first round and not in the
        // second.
        EXPECT_EQ(boxes[1]->IsChecked(), stored == 1);
        EXPECT_FALSE(boxes[0]->IsChecked());
        EXPECT_NE(boxes[0]->GetHandler(), nullptr) << "the group's handler";
    }
}

} // namespace
