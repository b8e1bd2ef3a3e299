// voMouseDevice: the mouse and its on-screen cursor.
//
// Keeps the pointer position as a fraction of the window (0 at the left and
// top) and in pixels, and which buttons are held. The raw pointer messages
// of the window (voIMouseX/Y/BEventMsg) only update it and queue mouse-event
// messages; the frame's evaluation message sends them: the newest motion of
// each axis (or, without motion, the position as it is, so at least two
// messages go out every frame) and at most one button change per button.
// A button keeps a queue of two changes, so a press and release within one
// frame arrive on two frames instead of cancelling each other.
//
// The cursor is a screen plate that the renderer's plate manager makes; with
// no plate manager there is no cursor and the device only tracks the mouse.
// The device owns its plate (it gives it back to the manager when it goes).
//
// The client creates one device, which the input manager owns; the flags,
// the display size and scale and the instance pointer are process-wide.
// Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "voInputCore/voInputDevice.h"

#include <cstdint>

class voMouseEventMsg;
class voPlate;

class voMouseDevice : public voInputDevice {
public:
    // Becomes the instance; makes no cursor yet (CreateCursor does).
    voMouseDevice();
    ~voMouseDevice() override;

    static voMouseDevice* GetInstance() { return fInstance; }

    // Handles the display-scale message, the evaluation message (and then
    // answers false, so that other devices see it too) and the three raw
    // pointer messages.
    bool MsgReceive(voMessage* msg) override;
    void Shutdown() override {}

    // The display scale changed (the display-scale message): the cursor is
    // resized to it.
    void SetDisplayScale(float scale);

    // Position and buttons
    float GetCursorX() const { return fXPos; }
    float GetCursorY() const { return fYPos; }
    int32_t GetWXPos() const { return fWXPos; }
    int32_t GetWYPos() const { return fWYPos; }
    uint32_t GetButtonState() const { return fButtonState; }

    // The cursor. SetCursorX and SetCursorY move the plate to the given
    // coordinate on that axis and the stored one on the other, making the
    // cursor first when it is shown and has no plate yet.
    void SetCursorX(float x);
    void SetCursorY(float y);
    // Makes the plate (or gives the existing one the named image), places
    // it at the centre, sizes it, shows it unless the cursor is hidden and
    // applies the opacity.
    void CreateCursor(const ST::string& imageName);
    const ST::string& GetCursorID() const { return fCursorID; }
    void SetCursorID(const ST::string& imageName) { fCursorID = imageName; }
    voPlate* GetCursorPlate() const { return fCursor; }
    // A hide with override can only be undone by a show with override (the
    // scripts use it); the engine's own hides and shows use none.
    static void HideCursor(bool override = false);
    static void ShowCursor(bool override = false);
    static bool IsCursorHidden() { return bCursorHidden; }
    void SetCursorOpacity(float opacity);
    float GetCursorOpacity() const { return fOpacity; }
    // Labels the cursor with a line of debug text beside it.
    static void AddNameToCursor(const ST::string& text);

    // The display resolution in pixels, which sizes the cursor.
    static void SetDisplayResolution(float width, float height);

    // Mouse-look inversion, read by the virtual camera.
    static bool GetInverted() { return bInverted; }
    static void SetInverted(bool inverted) { bInverted = inverted; }

private:
    void IUpdateCursorSize();
    // Moves the plate to fractions (x, y) of the window.
    void IPlaceCursor(float x, float y);
    // A new mouse-event message at the stored position, zero deltas.
    crRef<voMouseEventMsg> INewMsg() const;
    static void ISend(crRef<voMouseEventMsg>& msg);

    // Queue of unsent button changes of one button: first slot sent first.
    struct ButtonQueue {
        crRef<voMouseEventMsg> fFirst;
        crRef<voMouseEventMsg> fSecond;
    };
    bool IHandleButtons(int16_t buttons);
    void IEval();

    crRef<voMouseEventMsg> fXMsg; // newest unsent x motion
    crRef<voMouseEventMsg> fYMsg; // newest unsent y motion
    ButtonQueue fLeftBMsg;
    ButtonQueue fRightBMsg;
    ButtonQueue fMiddleBMsg;
    float fXPos = 0.f;  // fraction of the window width, 0 at the left
    float fYPos = 0.f;  // fraction of the window height, 0 at the top
    int32_t fWXPos = 0; // pixels
    int32_t fWYPos = 0;
    uint32_t fButtonState = 0; // held buttons as their down flags
    float fOpacity = 1.f;
    voPlate* fCursor =
        nullptr; // made and destroyed by the plate manager; nulled when it goes first
    ST::string fCursorID = "cursor_up.png";

    inline static bool bCursorHidden = false;
    inline static bool bCursorOverride = false; // the hide can only be undone by an override
    inline static bool bInverted = false;
    inline static float fWidth = 1024.f; // display resolution, pixels
    inline static float fHeight = 768.f;
    inline static float fScale = 1.f; // display scale
    inline static voMouseDevice* fInstance = nullptr;
};
