// Movie layers: animated layers whose texture channel shows the frames of a
// movie file. The layer's time converter gives the movie time; when the frame
// number of that time changes, the layer fetches the frame into its texture
// bitmap and marks the bitmap's device object dirty so that the renderer
// uploads it again.
//
// voLayerMovie holds the frame logic and leaves opening, fetching and
// closing to its subclasses; voLayerAVI (voLayerAVI.h) is the one concrete
// kind.
//
// The layer owns the texture channel and the bitmap in it. Main thread only.
#pragma once

#include "CoreLib/voFileName.h"
#include "voSurface/voLayerAnimation.h"

#include <cstdint>

class voLayerMovie : public voLayerAnimation {
    VO_CREATABLE(voLayerMovie, voLayerAnimation)
public:
    voLayerMovie();
    ~voLayerMovie() override;

    const voFileName& GetMovieName() const { return fMovieName; }
    void SetMovieName(const voFileName& name) { fMovieName = name; }
    // The movie's length, seconds.
    float GetLength() const { return fLength; }
    uint32_t GetWidth() const { return fWidth; }
    uint32_t GetHeight() const { return fHeight; }
    int32_t GetCurrentFrame() const { return fCurrentFrame; }

    // The animation's evaluation, then the frame of the movie time; the
    // texture channel is reported dirty while a movie plays.
    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;

    // Record: the layer-animation record, then the movie name as a u32 byte
    // length and that many bytes of UTF-8. A name longer than the bytes left
    // or not UTF-8 refuses the record and leaves the name empty.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The frame shown at movie time secs.
    virtual int32_t ISecsToFrame(float secs) = 0;

protected:
    // Opens the movie; false on failure.
    virtual bool IInit() = 0;
    // Fetches frame fCurrentFrame into the texture bitmap; true ends the
    // movie.
    virtual bool IGetCurrentFrame() = 0;
    // Closes the movie.
    virtual bool IRelease() = 0;

public:
    // Back to the state of a layer that shows no movie: no name, no frame
    // shown, no length and the 32 x 32 size of a new layer. The texture
    // bitmap stays the layer's own.
    virtual void DefaultMovie();

protected:
    voFileName fMovieName;
    int32_t fCurrentFrame = -1; // frame last shown
    // The movie's own length, which the decoder gives; it hides the
    // animation length of the controllers, which GetLength of the
    // animated-layer base still answers.
    float fLength = 0.f;
    uint32_t fWidth = 32;
    uint32_t fHeight = 32;
};
