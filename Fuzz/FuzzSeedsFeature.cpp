// Fuzz seeds of the feature layer: cameras, animation modifiers, opacity
// modifiers and localization files, written by the engine's own writers.
#include "FuzzSeeds.h"

#include "CoreLib/crStream.h"
#include "FuzzSupport.h"
#include "support/ScriptPacks/ScriptPackTree.h"
#include "vfAnimation/voLightModifier.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraBrain1_Avatar.h"
#include "vfCamera/voCameraBrain1_Fixed.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "vfPython/voPythonFileMod.h"
#include "vfSurface/voDistOpacityMod.h"
#include "vfSurface/voFadeOpacityMod.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voFile/voEncryptedStream.h"
#include "voGImage/voDynamicTextMap.h"
#include "voInterp/voController.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voModifier/voAnimEventModifier.h"
#include "voPipeline/voPostEffectMod.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voScene/voSceneNode.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// A camera with transition rules, a stored message and a key frame, and a
// brain with a subject and flags, each on a page location of its own.
void CameraSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F0);
    if (!mgr->CreatePage(loc, "FuzzAge", "Cameras")) {
        fuzz::StopResManager();
        return;
    }
    {
        auto* brain = new voCameraBrain1;
        const voKey brainKey = mgr->NewKey("Brain", brain, loc); // the key takes it
        auto* cam = new voCameraModifier1;
        const voKey camKey = mgr->NewKey("Camera", cam, loc);
        auto* subject = new voCameraModifier1;
        const voKey subjectKey = mgr->NewKey("Subject", subject, loc);
        cam->SetBrain(brain);
        brain->SetFlag(voCameraBrain1::kZoomEnabled);
        brain->SetFlag(voCameraBrain1::kRunning);
        brain->SetZoomParams(10.f, 20.f, 60.f);

        CamTrans toOther;
        toOther.fTransTo = subjectKey;
        toOther.fCutPos = true;
        toOther.fVelocity = 60.f;
        cam->AddTrans(toOther);
        cam->AddTrans(CamTrans());
        crRef<voAnimCmdMsg> anim(new voAnimCmdMsg, crStealRef);
        anim->SetCmd(voAnimCmdMsg::kContinue);
        anim->SetSender(subjectKey);
        anim->AddReceiver(camKey);
        cam->AddMessage(anim.Get());
        crRef<voCameraMsg> keyFrame(new voCameraMsg, crStealRef);
        keyFrame->SetCmd(voCameraMsg::kAddFOVKeyframe);
        keyFrame->GetConfig().fFOVw = 60.f;
        cam->AddFOVInstruction(keyFrame.Get());
        cam->SetAnimated(true);

        auto save = [&](const char* name, uint8_t kind, crKeyedObject* obj) {
            crRAMStream record;
            obj->Write(&record, mgr);
            crRAMStream seed;
            seed.WriteByte(kind);
            seed.Write(record.GetEOF(), record.GetData());
            Save("camera", name, seed);
        };
        save("brain", 0, brain);
        save("camera", 1, cam);

        auto* fixed = new voCameraBrain1_Fixed;
        mgr->NewKey("FixedBrain", fixed, loc);
        fixed->SetTargetPoint(subject);
        save("fixed_brain", 2, fixed);
        auto* circle = new voCameraBrain1_Circle;
        mgr->NewKey("CircleBrain", circle, loc);
        circle->SetCircleFlags(voCameraBrain1_Circle::kFarthest);
        circle->SetCenter(crPoint3(1.f, 2.f, 3.f));
        circle->SetRadius(12.f);
        save("circle_brain", 3, circle);
        auto* avatar = new voCameraBrain1_Avatar;
        mgr->NewKey("AvatarBrain", avatar, loc);
        avatar->SetOffset(crVector3(0.f, -15.f, 10.f));
        save("avatar_brain", 4, avatar);
        auto* firstPerson = new voCameraBrain1_FirstPerson;
        mgr->NewKey("FirstPersonBrain", firstPerson, loc);
        save("first_person_brain", 5, firstPerson);
        cam->SetBrain(nullptr);
        save("camera_no_brain", 1, cam);
        (void)brainKey;
    }
    fuzz::StopResManager();
}

// An animation-event modifier with its callback message, and a spot light
// modifier with colour, attenuation and cone controllers, as creatable
// records (no key), so that the counts and nested creatables have real
// values to grow from.
void AnimModifierSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voAnimEventModifier> mod(new voAnimEventModifier, crStealRef);
        auto* cb = new voAnimCmdMsg(voKey(), voKey());
        cb->SetCmd(voAnimCmdMsg::kAddCallbacks);
        mod->SetCallback(cb);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voAnimEventModifier-callback", out);
    }
    {
        crRef<voSpotModifier> mod(new voSpotModifier, crStealRef);
        auto leaf = [](uint8_t type) {
            auto* c = new voLeafController;
            c->AllocKeys(2, type);
            return c;
        };
        voController* color = leaf(crKeyFrame::kPoint3KeyFrame);
        voController* inner = leaf(crKeyFrame::kScalarKeyFrame);
        mod->SetColorCtl(color);
        mod->SetInnerCtl(inner);
        color->UnRef();
        inner->UnRef();
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voSpotModifier-controllers", out);
    }
    fuzz::StopResManager();
}

// The two opacity modifiers with flags and non-default values, as creatable
// records (no key).
void OpacityModSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voFadeOpacityMod> mod(new voFadeOpacityMod, crStealRef);
        mod->SetFlag(voFadeOpacityMod::kBoundsCenter);
        mod->SetFadeUp(2.5f);
        mod->SetFadeDown(0.f);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voFadeOpacityMod-bounds", out);
    }
    {
        // The distances have no setters: the record's last four floats are
        // put in after writing.
        crRef<voDistOpacityMod> mod(new voDistOpacityMod, crStealRef);
        mod->SetFlag(voDistOpacityMod::kTrackCamera);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        out.SetPosition(out.GetEOF() - 16);
        for (float d : {10.f, 20.f, 40.f, 60.f})
            out.WriteLEFloat(d);
        Save("creatable", "voDistOpacityMod-camera", out);
    }
    fuzz::StopResManager();
}

// Localization files as the localization editor writes them: one per age
// and language, one of them enciphered because the file it replaces was.
void LocSeeds() {
    const fs::path empty = fs::path(fuzz::ScratchDir()) / "loc-empty";
    const fs::path out = fs::path(fuzz::ScratchDir()) / "loc-seeds";
    fs::create_directories(empty);
    fs::create_directories(out);
    vfLocalizationDataMgr::Initialize(empty.c_str());
    auto& tree = vfLocalizationDataMgr::Instance()->GetLocalizedElements();
    auto set = [&](const char* path, const char* language, const char* text) {
        tree[path][language].IConvertFromPlainText(text);
    };
    set("Garden.Signs.Welcome", "English", "Hello %1s, you have %2s new messages");
    set("Garden.Signs.Welcome", "French", "Bonjour %1s, vous avez %2s messages");
    set("Garden.Signs.Note", "English", "<b>Note</b>: 5\\% of a < b & c ]]> \\\\%1s");
    set("Garden.Signs.Note", "German", "100\\% sicher");
    set("Garden.Books.Title", "English", "%s of %s, %0s and %256s");
    set("Cave.Doors.Exit", "English", "Delete %1s?");
    set("Cave.Doors.Exit", "Russian", "\xd0\x92\xd1\x8b\xd1\x85\xd0\xbe\xd0\xb4");
    {
        crRAMStream old;
        old.Write(3, "old");
        old.Rewind();
        voEncryptedStream().IWriteEncypted(&old, (out / "CaveEnglish.loc").c_str());
    }
    vfLocalizationDataMgr::Instance()->WriteDatabaseToDisk(out.c_str());
    vfLocalizationDataMgr::Shutdown();
    for (const auto& entry : fs::directory_iterator(out))
        Save("loc", entry.path().filename().string(), ReadFile(entry.path()));
}

// Script packs made by the built packer from the script tests' tree (with
// only the codecs its interpreter needs, so that the packs stay small).
void ScriptPackSeeds() {
    const fs::path tree = gOut / "script-pack-tree.tmp";
    fs::remove_all(tree);
    if (!test::WriteScriptTree(tree, true))
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        // The packer's interpreter keeps allocations past its finalisation.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (chdir(tree.c_str()) == 0)
            execl(VOPYTHONPACK_PATH, VOPYTHONPACK_PATH, "-q", ".", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    for (const char* pack : {"python.pak", "group.pak", "dupa.pak"}) {
        std::ifstream in(tree / pack, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (!bytes.empty())
            Save("script_pack", pack, bytes);
    }
    Save("script_pack", "empty.pak", std::string(4, '\0'));
    fs::remove_all(tree);
}

voKey PlaceGUIControl(voResManager* mgr, const voLocation& loc, std::vector<voKey>& keys,
                      const char* name, vfGUIControlMod* ctrl) {
    auto* so = new voSceneObject;
    keys.push_back(mgr->NewKey(ST::format("{}Obj", name), so, loc));
    const voKey key = mgr->NewKey(name, ctrl, loc);
    keys.push_back(key);
    so->AddModifier(ctrl);
    return key;
}

// A GUI dialog with every field of its record set (a render modifier, its
// controls and an empty slot, a receiver, a colour scheme of its own and a
// scene node), with a push button that owns a draggable, two check boxes in
// a radio group, each control on a scene object of its own with a handler,
// a colour scheme and sounds; as creatable records and in one page.
void GUISeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F30);
    if (mgr->CreatePage(loc, "GUI", "FuzzDialog")) {
        std::vector<voKey> keys;
        const voKey nodeKey = mgr->NewKey("Node", new voSceneNode, loc);
        keys.push_back(nodeKey);
        auto* render = new voPostEffectMod;
        render->SetFovX(90.f);
        render->SetFovY(90.f);
        const voKey renderKey = mgr->NewKey("Render", render, loc);
        keys.push_back(renderKey);
        const voKey receiverKey = mgr->NewKey("Receiver", new voSceneObject, loc);
        keys.push_back(receiverKey);

        // Each control on a scene object of its own.
        const auto place = [&](const char* name, vfGUIControlMod* ctrl) {
            auto* so = new voSceneObject;
            keys.push_back(mgr->NewKey(ST::format("{}Obj", name), so, loc));
            const voKey key = mgr->NewKey(name, ctrl, loc);
            keys.push_back(key);
            so->AddModifier(ctrl);
            ctrl->SetSoundIndex(0, 1);
            ctrl->SetSoundIndex(1, 2);
            return key;
        };
        auto* drag = new vfGUIDraggableMod;
        drag->SetFlag(vfGUIDraggableMod::kAlwaysSnapBackToStart);
        const voKey dragKey = place("Drag", drag);
        auto* button = new vfGUIButtonMod;
        button->SetAnimationKeys({receiverKey}, "Press");
        button->SetMouseOverAnimKeys({receiverKey}, "Over");
        button->SetNotifyType(vfGUIButtonMod::kNotifyOnUpAndDown);
        button->SetDraggableKey(dragKey);
        button->SetHandler(new vfGUIConsoleCmdProc("App.Quit"));
        crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
        scheme->fFontFace = "Sans";
        button->SetColorScheme(scheme);
        const voKey buttonKey = place("Button", button);
        auto* group = new vfGUIRadioGroupCtrl;
        group->SetFlag(vfGUIRadioGroupCtrl::kAllowNoSelection);
        std::vector<voKey> boxKeys;
        for (const char* name : {"BoxA", "BoxB"}) {
            auto* box = new vfGUICheckBoxCtrl;
            box->SetAnimationKeys({receiverKey}, "Tick");
            box->SetFlag(vfGUIControlMod::kInheritProcFromDlg);
            boxKeys.push_back(place(name, box));
            group->AddControl(box);
        }
        group->SetDefaultValue(1);
        const voKey groupKey = place("Group", group);

        auto* dlg = new vfGUIDialogMod;
        const voKey dlgKey = mgr->NewKey("Dialog", dlg, loc);
        keys.push_back(dlgKey);
        dlg->SetFlag(vfGUIDialogMod::kModal);
        dlg->SetName("FuzzDialog");
        dlg->SetTagID(9);
        dlg->SetVersion(3);
        dlg->SetRenderModKey(renderKey);
        dlg->SetControlKeys({buttonKey, voKey(), boxKeys[0], boxKeys[1], groupKey, dragKey});
        dlg->SetProcReceiver(receiverKey);
        dlg->SetSceneNodeKey(nodeKey);
        dlg->GetColorScheme()->fTransparent = true;
        dlg->GetColorScheme()->fFontFace = "Mono";
        dlg->GetColorScheme()->fFontFlags = 3;

        SaveCreatables(mgr, {{"vfGUIDialogMod-full", dlg},
                             {"vfGUIButtonMod-full", button},
                             {"vfGUIRadioGroupCtrl-full", group}});
        SavePage(mgr, loc, "FuzzDialog", keys, "vfGUIDialogMod-full", false, "GUI");
        // The boxes hold the group's handler; the group goes with the page.
        for (const voKey& key : boxKeys)
            vfGUIControlMod::ConvertNoRef(key->ObjectIsLoaded())->SetHandler(nullptr);
    }
    fuzz::StopResManager();
}

// The value and text controls in one page: a knob mapped onto its
// animation's range, an up/down pair with both buttons, a progress bar, a
// text box with language tags and a localization path, and a dynamic
// display naming two text maps, no layer and a material slot; each also as
// a creatable record.
void GUIValueSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F31);
    if (mgr->CreatePage(loc, "GUI", "FuzzValues")) {
        std::vector<voKey> keys;
        const voKey animKey = mgr->NewKey("Anim", new voSceneObject, loc);
        keys.push_back(animKey);
        const auto place = [&](const char* name, vfGUIControlMod* ctrl) {
            auto* so = new voSceneObject;
            keys.push_back(mgr->NewKey(ST::format("{}Obj", name), so, loc));
            const voKey key = mgr->NewKey(name, ctrl, loc);
            keys.push_back(key);
            so->AddModifier(ctrl);
            ctrl->SetSoundIndex(0, 1);
            return key;
        };
        std::vector<voKey> mapKeys;
        for (const char* name : {"MapA", "MapB"}) {
            auto* map = new voDynamicTextMap;
            map->Create(32, 16, true);
            mapKeys.push_back(mgr->NewKey(name, map, loc));
            keys.push_back(mapKeys.back());
        }

        auto* knob = new vfGUIKnobCtrl;
        knob->SetFlag(vfGUIKnobCtrl::kMapToAnimationRange);
        knob->SetFlag(vfGUIKnobCtrl::kLeftRightOrientation);
        knob->SetRange(0.f, 10.f);
        knob->SetStep(0.5f);
        knob->SetAnimationKeys({animKey}, "Turn");
        knob->SetAnimRange(crPoint3(-1, 0, 5), crPoint3(1, 0, 5));
        const voKey knobKey = place("Knob", knob);
        auto* up = new vfGUIButtonMod;
        auto* down = new vfGUIButtonMod;
        const voKey upKey = place("Up", up);
        const voKey downKey = place("Down", down);
        auto* pair = new vfGUIUpDownPairMod;
        pair->SetRange(1.f, 5.f);
        pair->SetStep(1.f);
        for (auto [button, type] :
             {std::pair<vfGUIButtonMod*, int8_t>(up, vfGUIUpDownPairMod::kRefUpControl),
              std::pair<vfGUIButtonMod*, int8_t>(down, vfGUIUpDownPairMod::kRefDownControl)}) {
            crRef<voGenRefMsg> ref(new voGenRefMsg(voKey(), voRefMsg::kOnCreate, -1, type),
                                   crStealRef);
            ref->SetRef(button);
            pair->MsgReceive(ref.Get());
        }
        const voKey pairKey = place("Pair", pair);
        auto* progress = new vfGUIProgressCtrl;
        progress->SetRange(0.f, 100.f);
        progress->SetAnimationKeys({animKey}, "Fill");
        const voKey progressKey = place("Progress", progress);
        auto* text = new vfGUITextBoxMod;
        text->SetFlag(vfGUITextBoxMod::kCenterJustify);
        text->SetText("$En$Open$Fr$Ouvrir \xC3\xA9");
        text->SetUseLocalizationPath(true);
        text->SetLocalizationPath("Tak.YesNoDialog.OKButton");
        const voKey textKey = place("Text", text);
        // The display's record is read from bytes: its lists fill only by
        // reading.
        auto* display = new vfGUIDynDisplayCtrl;
        {
            crRAMStream record;
            vfGUIDynDisplayCtrl plain;
            plain.Write(&record, mgr);
            record.WriteLE32(2);
            for (const voKey& key : mapKeys)
                mgr->WriteKey(&record, key);
            record.WriteLE32(0);
            record.WriteLE32(1);
            mgr->WriteKey(&record, animKey);
            record.Rewind();
            display->Read(&record, mgr);
        }
        const voKey displayKey = place("Display", display);

        auto* dlg = new vfGUIDialogMod;
        keys.push_back(mgr->NewKey("Dialog", dlg, loc));
        dlg->SetName("FuzzValues");
        dlg->SetControlKeys({knobKey, upKey, downKey, pairKey, progressKey, textKey, displayKey});

        SaveCreatables(mgr, {{"vfGUIKnobCtrl-full", knob},
                             {"vfGUIUpDownPairMod-full", pair},
                             {"vfGUIProgressCtrl-full", progress},
                             {"vfGUITextBoxMod-full", text},
                             {"vfGUIDynDisplayCtrl-full", display}});
        SavePage(mgr, loc, "FuzzValues", keys, "vfGUIValueCtrls-full", false, "GUI");
        // The buttons hold the pair's handler; it goes with the page.
        up->SetHandler(nullptr);
        down->SetHandler(nullptr);
    }
    fuzz::StopResManager();
}

// A script modifier with a receiver slot and a parameter of every value form
// (a null key, an unknown type), as a creatable record (no key).
void ScriptModifierSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    crRef<voPythonFileMod> mod(new voPythonFileMod, crStealRef);
    mod->SetSourceFile("xSwitch");
    mod->AddToNotifyList(voKey());
    voPythonParameter param;
    for (int32_t type : {1, 2, 3, 4, 13, 7, 24, 0, 99}) {
        param.fID = type;
        param.fValueType = type;
        param.datarecord.fIntNumber = 1;
        param.fString = type == 4 ? "Clicker" : "";
        mod->AddParameter(param);
    }
    crRAMStream out;
    mgr->WriteCreatable(&out, mod.Get());
    Save("creatable", "voPythonFileMod-parameters", out);
    fuzz::StopResManager();
}

// The files scripts read (line ends of every kind, a long line, a line that
// is not UTF-8) and received states of the "Fuzz" description applied to a
// script's state.
void ScriptFileSeeds() {
    Save("script_lines", "crlf", "a\r\n\r\nb");
    Save("script_lines", "mixed", std::string("one\0two\rthree\n\xff\xfe\nf\xC3\xBCnf", 22));
    Save("script_lines", "long", std::string(5000, 'x') + "\n\xC3\xA9\n");

    fuzz::LoadStateDescriptions();
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    for (int variant = 0; variant < 2; ++variant) {
        voStateDataRecord record(sdl->FindDescriptor("Fuzz", voSDL::kLatestVersion));
        record.SetFromDefaults(false);
        if (variant > 0) {
            record.FindVar("i")->Set(-5, 1);
            record.FindVar("f")->Set(0.25f);
            record.FindVar("s")->Set("Hello, \xC3\xA9t\xC3\xA9");
            record.FindVar("list")->Alloc(3);
        }
        crRAMStream out;
        record.WriteStreamHeader(&out);
        if (record.Write(&out, 0.f, 0))
            Save("script_state", "Fuzz_" + std::to_string(variant), out);
    }
}
