// Movie files: one input opened as a movie by the movie player (Start reads
// the WebM file, chooses its tracks and decodes the first blocks of its Opus
// track into the sound's queue), then
// its frames on the null pipeline for as long as the player goes on, within
// a bound of calls (the movie runs on the wall clock). The frames that no
// call reached are then walked as the player would walk them: every video
// frame decoded and converted into a picture of the track's size. There is
// no audio device: the sound is made and stops short of it.
#include "FuzzSupport.h"

#include "vfMoviePlayer/voMovieFrame.h"
#include "vfMoviePlayer/voMoviePlayer.h"
#include "vfMoviePlayer/voPlanarImage.h"
#include "vfMoviePlayer/voWebmSegment.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voNullPipeline.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<voNullPipeline> gPipe;

} // namespace

void fuzz::InitTarget() {
    // Movie names are relative to the data folder: the scratch folder is it.
    std::filesystem::current_path(fuzz::ScratchDir());
    crG3DDeviceModeRecord mode;
    mode.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeOpenGL);
    mode.fMode.SetWidth(320);
    mode.fMode.SetHeight(240);
    mode.fMode.SetColorDepth(32);
    gPipe = std::make_unique<voNullPipeline>(crDisplayHndl{}, crWindowHndl{}, &mode);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartResManager();
    fuzz::WriteScratchFile("movie.webm", data, size);
    {
        voMoviePlayer player;
        player.SetFileName("movie.webm");
        if (player.Start()) {
            for (int i = 0; i < 8 && player.NextFrame(); ++i) {
            }
        }
    }
    {
        voWebmSegment segment;
        if (segment.Load(std::vector<uint8_t>(data, data + size)) >= 0) {
            for (const voWebmTrack& track : segment.GetTracks()) {
                if (track.fType != voWebmTrack::kVideo || track.fCodecId != "V_VP9")
                    continue;
                auto vpx = VPX::Create(track.fWidth, track.fHeight);
                TrackMgr frames(&segment, &track);
                std::vector<uint8_t> frame;
                std::vector<uint8_t> rgba;
                while (frames.NextFrame(INT64_MAX, frame) == TrackMgr::kFrameDue) {
                    auto picture = vpx ? vpx->Decode(frame.data(), frame.size()) : nullptr;
                    // As the player does: only a picture of the stated size.
                    if (picture && picture->GetWidth() == track.fWidth &&
                        picture->GetHeight() == track.fHeight) {
                        rgba.resize(size_t(track.fWidth) * track.fHeight * 4);
                        voPlanarImage::Yuv420ToRgba(picture->GetWidth(), picture->GetHeight(),
                                                    picture->GetStrides(), picture->GetPlanes(),
                                                    rgba.data());
                    }
                }
                break;
            }
        }
    }
    fuzz::StopResManager();
    return 0;
}
