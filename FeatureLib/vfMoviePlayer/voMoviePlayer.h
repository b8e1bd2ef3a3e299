// voMoviePlayer: plays one WebM movie (VP9 video, Opus sound) on a screen
// plate. The video is decoded only as far as the movie time requires and the
// newest picture goes straight into the plate's texture; the sound track is
// decoded as it plays into the queue of a streaming buffer, refilled on
// each frame, so that its memory stays the same whatever its length.
//
// The client owns its players and calls NextFrame once per drawn frame,
// destroying a player as soon as NextFrame returns false; a stopped player
// is not started again. Callback messages are sent once, when the movie
// stops; a player destroyed before that sends none. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/voFileName.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TrackMgr;
class VPX;
class voMessage;
class voMipmap;
class voMovieFrame;
class voMovieSoundReader;
class voPlate;
class voWebmSegment;
class voWin32VideoSound;

class voMoviePlayer {
public:
    voMoviePlayer();
    // Destroys the plate (and its texture), the decoder, the sound, the
    // tracks, the last frame and the segment; unsent callbacks are released.
    ~voMoviePlayer();
    voMoviePlayer(const voMoviePlayer&) = delete;
    voMoviePlayer& operator=(const voMoviePlayer&) = delete;

    // ---- Settings (position and scale count only before the first frame) ----
    void SetFileName(const voFileName& path) { fMoviePath = path; }
    const voFileName& GetFileName() const { return fMoviePath; }
    void SetPosition(float x, float y) { fPosition = crPoint2(x, y); }
    void SetPosition(const crPoint2& pos) { fPosition = pos; }
    const crPoint2& GetPosition() const { return fPosition; }
    void SetScale(float x, float y) { fScale = crPoint2(x, y); }
    void SetScale(const crPoint2& scale) { fScale = scale; }
    const crPoint2& GetScale() const { return fScale; }

    // ---- Callbacks (sent in order when the movie stops) ----
    // Takes one reference on msg.
    void AddCallback(voMessage* msg);
    uint32_t GetNumCallbacks() const { return uint32_t(fCallbacks.size()); }
    voMessage* GetCallback(uint32_t i) const {
        return i < fCallbacks.size() ? fCallbacks[i] : nullptr;
    }

    // ---- Playing ----
    // Opens the movie and starts it; false when already playing or when it
    // cannot be played.
    bool Start();
    // Pauses (on) or resumes the movie; false when not playing.
    bool Pause(bool on);
    // Stops at once: hides the plate, stops the sound, sends the callbacks.
    bool Stop();
    // Advances to the current time; false when not playing or just ended.
    bool NextFrame();

    // ---- State ----
    bool IsPlaying() const { return fPlaying; }
    bool IsPaused() const { return fPaused; }
    voPlate* GetPlate() const { return fPlate; }
    voMipmap* GetTexture() const { return fTexture; }
    voWin32VideoSound* GetSound() const { return fAudioSound.get(); }
    int64_t GetMovieTime() const { return fMovieTime; }

    // The movie log ("movie.log"), made on first use.
    static void LogLine(const ST::string& line);
    // Whether a movie name stays inside the folder it is looked up in
    // (voFileName::StaysInsideFolder). Start refuses any other name, and so
    // do the console's movie commands and the book's movie tags.
    static bool IsNameInside(const ST::string& name);

private:
    static int64_t IGetTime();
    static bool IIsLocalLanguage(const std::string& language);
    void ICreatePlate(uint32_t w, uint32_t h);
    void IConvert(const voMovieFrame& frame);

    voPlate* fPlate = nullptr;    // owned through the plate manager; made on the first frame
    voMipmap* fTexture = nullptr; // the plate's texture, owned by the plate
    std::unique_ptr<voWebmSegment> fSegment; // the open file (frames are read from it when due)
    std::unique_ptr<voMovieFrame> fLastImg;
    std::unique_ptr<voMovieSoundReader> fAudioReader; // the sound track's own walk and decoder
    std::unique_ptr<TrackMgr> fVideoTrack;
    std::unique_ptr<voWin32VideoSound> fAudioSound;
    std::unique_ptr<VPX> fVpx;
    int64_t fMovieTime = 0;     // milliseconds played
    int64_t fLastFrameTime = 0; // timer milliseconds at the last update
    crPoint2 fPosition{0.f, 0.f};
    crPoint2 fScale{1.f, 1.f};
    voFileName fMoviePath;
    bool fPlaying = false;
    bool fPaused = false;
    std::vector<voMessage*> fCallbacks; // one reference held on each
};
