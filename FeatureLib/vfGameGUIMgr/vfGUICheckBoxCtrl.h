// vfGUICheckBoxCtrl: a two-state control. A click toggles it, plays its
// checked or unchecked animation on the objects that show it and tells its
// handler; a radio group installs its own handler on the boxes it groups.
// Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"

#include <vector>

class vfGUICheckBoxCtrl : public vfGUIControlMod {
    VO_CREATABLE(vfGUICheckBoxCtrl, vfGUIControlMod)
public:
    // Indices into the control's sound list (the first two are played).
    enum SoundEvents : uint32_t { kMouseDown = 0, kMouseUp = 1, kMouseOver = 2, kMouseOff = 3 };

    vfGUICheckBoxCtrl() { SetFlag(kWantsInterest); }

    // Record: the control record, u32 key count and the animation keys,
    // safe string animation name, u8 checked. Reading plays nothing.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    uint32_t IGetDesiredCursor() const override;
    void UpdateBounds(const crMatrix44* invXformMatrix = nullptr, bool force = false) override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;

    // Stores the state and plays its animation; no sound, no handler.
    void SetChecked(bool checked);
    bool IsChecked() const { return fChecked; }
    void DontPlaySounds() { fPlaySound = false; }
    bool IsButtonDown() const { return fClicking; }
    const std::vector<voKey>& GetAnimationKeys() const { return fAnimationKeys; }
    const ST::string& GetAnimationName() const { return fAnimName; }
    void SetAnimationKeys(const std::vector<voKey>& keys, const ST::string& name) {
        fAnimationKeys = keys;
        fAnimName = name;
    }

private:
    std::vector<voKey> fAnimationKeys; // objects that play the check animation
    ST::string fAnimName;
    bool fClicking = false;
    bool fChecked = false;
    bool fPlaySound = true;
};
