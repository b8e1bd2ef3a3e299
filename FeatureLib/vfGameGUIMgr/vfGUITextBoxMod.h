// vfGUITextBoxMod: a control that shows a fixed text, or the translation
// found under a localization path, in its dynamic text map: wrapped,
// justified, in the colours and font of its colour scheme, with a margin of
// 4 pixels. A fixed text may carry its own translations behind language
// tags ("$En$Open$Fr$Ouvrir"). It takes no input. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"

class vfGUITextBoxMod : public vfGUIControlMod {
    VO_CREATABLE(vfGUITextBoxMod, vfGUIControlMod)
public:
    enum OurFlags { kCenterJustify = kDerivedFlagsStart, kRightJustify };

    vfGUITextBoxMod() { SetFlag(kIntangible); }

    // Record: the control record, u32 text length and the text's bytes
    // (UTF-8; bytes that are not valid UTF-8 are taken as Latin-1), u8
    // use-path and, when it is set, the path as a safe wide string. A
    // stored length of 0 leaves the text as it was. A count past the bytes
    // left or a path that is not valid UTF-16 refuses the record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    void IPostSetUpDynTextMap() override;
    // Redraws the map: the path's translation when it is used, else the
    // current language's part of the text (English when that part is empty).
    void IUpdate() override;
    void HandleMouseDown(const crPoint3&, uint8_t) override {}
    void HandleMouseUp(const crPoint3&, uint8_t) override {}
    void HandleMouseDrag(const crPoint3&, uint8_t) override {}
    void PurgeDynaTextMapImage() override;

    const ST::string& GetText() const { return fText; }
    // Stores the text and redraws.
    void SetText(const ST::string& text) {
        fText = text;
        IUpdate();
    }
    const ST::string& GetLocalizationPath() const { return fLocalizationPath; }
    void SetLocalizationPath(const ST::string& path) { fLocalizationPath = path; }
    bool IsUsingLocalizationPath() const { return fUseLocalizationPath; }
    void SetUseLocalizationPath(bool use) { fUseLocalizationPath = use; }

private:
    // The text to draw now (empty: nothing).
    ST::string IChooseText() const;

    ST::string fText;
    ST::string fLocalizationPath; // age.set.element
    bool fUseLocalizationPath = false;
};
