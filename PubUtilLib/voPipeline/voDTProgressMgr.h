// voDTProgressMgr: the client's progress display, drawn over the screen while
// any progress operation runs (loading, linking, updating files).
//
// It shows an animated picture in the middle of the screen, an optional
// caption picture above it, and for every running operation its title, a bar
// and two status texts near the bottom. The pictures are plates of the
// installed plate manager, made on Activate and destroyed on Deactivate; the
// texts and bars are debug-text items queued on top of everything else each
// frame. The picture index and the time of the last picture change survive
// from one activation to the next. The client makes the one instance at
// start-up (it becomes the progress manager's instance). Main thread only.
#pragma once

#include "voProgressMgr/voProgressMgr.h"

#include <cstdint>

class voPlate;
class voPipeline;

class voDTProgressMgr : public voProgressMgr {
public:
    voDTProgressMgr() = default;
    // Destroys the plates still shown.
    ~voDTProgressMgr() override;

    // Queues this frame's texts and bars and moves the picture on; nothing
    // while no operation runs.
    void Draw(voPipeline* pipe) override;

    // ---- State, for the client's debugging and for tests ----
    uint32_t GetCurrentImage() const { return fCurrentImage; }
    float GetLastDraw() const { return fLastDraw; }
    voPlate* GetActivePlate() const { return fActivePlate; }
    voPlate* GetStaticTextPlate() const { return fStaticTextPlate; }
    StaticText GetShowingStaticText() const { return fShowingStaticText; }

protected:
    void Activate() override;
    void Deactivate() override;

    // Draw with the time given in milliseconds of the raw timer, so that a
    // caller can choose when the picture changes.
    void IDraw(voPipeline* pipe, float nowMillis);

private:
    void IDestroyPlates();

    uint32_t fCurrentImage = 0;            // index into fImageRotation
    float fLastDraw = 0.0f;                // raw-timer milliseconds of the last picture change
    voPlate* fActivePlate = nullptr;       // the animated picture; nulled when the plate goes
    voPlate* fStaticTextPlate = nullptr;   // the caption; nulled when the plate goes
    StaticText fShowingStaticText = kNone; // the caption shown
};
