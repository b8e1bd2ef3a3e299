#include "vfMoviePlayer/voMoviePlayer.h"

#include "crGDeviceRef.h"
#include "vfMoviePlayer/voMovieFrame.h"
#include "vfMoviePlayer/voMovieSoundReader.h"
#include "vfMoviePlayer/voPlanarImage.h"
#include "vfMoviePlayer/voWebmSegment.h"
#include "vnMessage/voMessage.h"
#include "vnTimer/crTimer.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voWin32StreamingSound.h"
#include "voGImage/voMipmap.h"
#include "voPlate.h"
#include "voResMgr/voLocalization.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <limits>
#include <string>

namespace {} // namespace

bool voMoviePlayer::IsNameInside(const ST::string& name) {
    return voFileName(name).StaysInsideFolder();
}

voMoviePlayer::voMoviePlayer() = default;

voMoviePlayer::~voMoviePlayer() {
    if (fPlate) {
        if (voPlateManager* mgr = voPlateManager::Instance())
            mgr->DestroyPlate(fPlate); // the plate releases its texture
    }
    fLastImg.reset(); // before the decoder that owns its image
    fVpx.reset();
    fAudioSound.reset();
    fAudioReader.reset();
    fVideoTrack.reset();
    fSegment.reset();
    for (voMessage* msg : fCallbacks)
        msg->UnRef();
}

void voMoviePlayer::AddCallback(voMessage* msg) {
    if (!msg)
        return;
    msg->Ref();
    fCallbacks.push_back(msg);
}

void voMoviePlayer::LogLine(const ST::string& line) {
    voStatusLog::AddLineS("movie.log", line);
}

int64_t voMoviePlayer::IGetTime() {
    return int64_t(crTimer::GetRawTicks().count() / 1000000);
}

bool voMoviePlayer::IIsLocalLanguage(const std::string& language) {
    // Compared as bytes: a file's language need not be UTF-8, and such a one
    // matches no code.
    for (const ST::string& code : voLocalization::GetLanguageCodes(voLocalization::GetLanguage()))
        if (language == code.c_str())
            return true;
    return false;
}

bool voMoviePlayer::Start() {
    if (fPlaying)
        return false;
    if (!IsNameInside(fMoviePath.AsString())) {
        LogLine(ST::format("{}: Refused a movie name outside the movie folder.", fMoviePath));
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fMoviePath.AsString().c_str(), ec)) {
        LogLine(ST::format("{}: Tried to play a movie that doesn't exist.", fMoviePath));
        return false;
    }

    // A player started again drops what its last movie left: the tracks
    // point into the segment that goes now.
    fVideoTrack.reset();
    fLastImg.reset();
    fVpx.reset();
    fAudioSound.reset();
    fAudioReader.reset();
    fMovieTime = 0;
    fSegment = std::make_unique<voWebmSegment>();
    if (fSegment->Load(fMoviePath) < 0)
        return false;

    // The first track of each kind, unless a later one is in the current
    // language (the last such one wins).
    const voWebmTrack* video = nullptr;
    const voWebmTrack* audio = nullptr;
    for (const voWebmTrack& track : fSegment->GetTracks()) {
        const bool local = IIsLocalLanguage(track.fLanguage);
        if (track.fType == voWebmTrack::kVideo && (!video || local))
            video = &track;
        else if (track.fType == voWebmTrack::kAudio && (!audio || local))
            audio = &track;
    }
    if (!video) {
        LogLine(ST::format("{}: No video track!", fMoviePath));
        return false;
    }
    fVideoTrack = std::make_unique<TrackMgr>(fSegment.get(), video);

    if (video->fCodecId != "V_VP9") {
        LogLine(ST::format("{}: Not a VP9 video track!", fMoviePath));
        return false;
    }
    fVpx = VPX::Create(video->fWidth, video->fHeight);
    if (!fVpx || !audio)
        return false;

    // The sound is made before its codec is checked: every movie that gets
    // this far takes the next "videosound#N", whether it plays or not. The
    // buffer holds 16-bit values whatever bit depth the track states.
    const voWAVHeader format = voMovieSoundReader::PcmFormat(audio->fChannels);
    fAudioSound = std::make_unique<voWin32VideoSound>(format);

    if (audio->fCodecId != "A_OPUS") {
        LogLine(ST::format("{}: Not an Opus audio track!", fMoviePath));
        return false;
    }
    // Opus decodes to one or two channels only; anything else cannot be
    // decoded, and the movie is not played without its sound.
    if (audio->fChannels < 1 || audio->fChannels > 2)
        return false;

    fAudioReader = std::make_unique<voMovieSoundReader>(fSegment.get(), audio, format);
    if (!fAudioReader->IsValid())
        return false;
    if (voDSoundBuffer* buffer = fAudioSound->GetDSoundBuffer()) {
        buffer->SetupStreamingSource(fAudioReader.get());
        buffer->SetScalarVolume(1.f);
    }

    fLastFrameTime = IGetTime();
    fAudioSound->Play();
    fPlaying = true;
    return true;
}

bool voMoviePlayer::Pause(bool on) {
    if (!fPlaying)
        return false;
    if (fAudioSound)
        fAudioSound->Pause(on);
    fPaused = on;
    return true;
}

bool voMoviePlayer::Stop() {
    fPlaying = false;
    if (fAudioSound)
        fAudioSound->Stop();
    if (fPlate)
        fPlate->SetVisible(false);
    fLastImg.reset();
    std::vector<voMessage*> callbacks;
    callbacks.swap(fCallbacks);
    for (voMessage* msg : callbacks)
        msg->Send(); // hands our reference to the dispatcher
    return true;
}

bool voMoviePlayer::NextFrame() {
    if (!fPlaying)
        return false;
    const int64_t now = IGetTime();
    const int64_t previous = fLastFrameTime;
    fLastFrameTime = now;
    if (fPaused)
        return true; // the paused time is not counted
    fMovieTime += now - previous;

    if (!fVideoTrack) {
        Stop();
        return false;
    }
    const int64_t nanoseconds = fMovieTime > std::numeric_limits<int64_t>::max() / 1000000
                                    ? std::numeric_limits<int64_t>::max()
                                    : fMovieTime * 1000000;
    const voWebmTrack* track = fVideoTrack->GetTrack();
    if (!fPlate) {
        fTexture = nullptr; // went with a plate its manager deleted
        ICreatePlate(uint32_t(std::min<uint64_t>(track->fWidth, UINT32_MAX)),
                     uint32_t(std::min<uint64_t>(track->fHeight, UINT32_MAX)));
    }

    // Each due frame is decoded as it is read: frames that share one time
    // are never all held at once.
    std::unique_ptr<voMovieFrame> newest;
    std::vector<uint8_t> frame;
    TrackMgr::FrameStatus status;
    while ((status = fVideoTrack->NextFrame(nanoseconds, frame)) == TrackMgr::kFrameDue) {
        uint32_t statedW = 0, statedH = 0;
        if (VPX::StatesOtherSize(frame.data(), frame.size(), track->fWidth, track->fHeight, statedW,
                                 statedH)) {
            LogLine(ST::format("{}: Skipped a {} x {} frame for a {} x {} movie.", fMoviePath,
                               statedW, statedH, track->fWidth, track->fHeight));
            continue;
        }
        if (auto decoded = fVpx->Decode(frame.data(), frame.size())) {
            // The previous picture belonged to the decoder too: only the
            // newest is kept.
            newest = std::move(decoded);
        }
    }
    if (status == TrackMgr::kTrackEnded) {
        Stop(); // the movie has ended; the frames of this call are not shown
        return false;
    }
    if (newest) {
        fLastImg = std::move(newest);
        IConvert(*fLastImg);
    } else if (fTexture && !fTexture->GetDeviceRef() && fLastImg) {
        IConvert(*fLastImg);
    }

    if (fAudioSound) {
        // The played blocks of the queue are refilled with what follows.
        voDSoundBuffer* buffer = fAudioSound->GetDSoundBuffer();
        if (fAudioReader && buffer && buffer->GetSource() && !buffer->IsStreamFinished())
            buffer->StreamingFillBuffer(fAudioReader.get());
        fAudioSound->RefreshVolume();
    }
    return true;
}

void voMoviePlayer::ICreatePlate(uint32_t w, uint32_t h) {
    voPlateManager* mgr = voPlateManager::Instance();
    if (!mgr)
        return;
    const float outW = float(mgr->GetPipeWidth());
    const float outH = float(mgr->GetPipeHeight());
    float plateW = float(w) * fScale.fX;
    float plateH = float(h) * fScale.fY;
    if (outW <= 0.f || outH <= 0.f)
        return;
    if (plateW > outW || plateH > outH) {
        const float shrink = std::min(outH / plateH, outW / plateW);
        plateW *= shrink;
        plateH *= shrink;
    }
    // Through the handle: a plate manager that goes first (with its
    // pipeline) takes the plate along and nulls fPlate.
    mgr->CreatePlate(&fPlate);
    if (!fPlate)
        return;
    fPlate->SetPosition(fPosition.fX, fPosition.fY);
    fPlate->SetSize(float(uint32_t(plateW)) / outW * 2.f, float(uint32_t(plateH)) / outH * 2.f);
    fTexture = fPlate->CreateMaterial(w, h, false);
}

void voMoviePlayer::IConvert(const voMovieFrame& frame) {
    if (!fTexture || !fTexture->GetImage())
        return;
    // The texture was made for the track's stated size; a picture of another
    // size would be written past it.
    if (frame.GetWidth() != fTexture->GetWidth() || frame.GetHeight() != fTexture->GetHeight()) {
        LogLine(ST::format("{}: Skipped a {} x {} frame for a {} x {} movie.", fMoviePath,
                           frame.GetWidth(), frame.GetHeight(), fTexture->GetWidth(),
                           fTexture->GetHeight()));
        return;
    }
    if (frame.GetFormat() == voMovieFrame::I420)
        voPlanarImage::Yuv420ToRgba(frame.GetWidth(), frame.GetHeight(), frame.GetStrides(),
                                    frame.GetPlanes(), fTexture->GetImage());
    if (crGDeviceRef* ref = fTexture->GetDeviceRef())
        ref->SetDirty(true);
    if (fPlate)
        fPlate->SetVisible(true);
}
