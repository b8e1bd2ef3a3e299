#include "vfMoviePlayer/voMoviePlayer.h"
#include "vfMoviePlayer/voMovieFrame.h"
#include "vfMoviePlayer/voMovieSoundReader.h"
#include "vfMoviePlayer/voWebmSegment.h"

#include "PubUtilLib/voAudio/AudioTestSupport.h"
#include "support/PeakHeap.h"
#include "support/RecordingReceiver.h"
#include "support/TempDir.h"
#include "support/WebmFiles.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voWin32StreamingSound.h"
#include "voGImage/voMipmap.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voNullPipeline.h"
#include "voPlate.h"
#include "voResMgr/voLocalization.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using audiotest::AudioLog;
using audiotest::InChild;
using audiotest::StartAudio;

// Runs body with audio on the null back-end and a null pipeline of the given
// size whose plate manager is installed; the movie files live in a fresh
// folder that is the working directory, as the client's data folder is.
std::string
WithPlayerSetup(uint32_t outW, uint32_t outH,
                const std::function<void(std::ostream&, std::unique_ptr<voNullPipeline>&)>& body) {
    return InChild(0, [&](std::ostream& out) {
        StartAudio();
        crG3DDeviceModeRecord mode;
        mode.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeOpenGL);
        mode.fMode.SetWidth(outW);
        mode.fMode.SetHeight(outH);
        mode.fMode.SetColorDepth(32);
        auto pipe = std::make_unique<voNullPipeline>(crDisplayHndl{}, crWindowHndl{}, &mode);
        test::TempDir dir;
        const auto old = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        std::filesystem::create_directories("avi");
        body(out, pipe);
        pipe.reset();
        std::filesystem::current_path(old);
    });
}

void Write(const std::string& name, const test::WebmMovie& movie) {
    const std::string bytes = test::WriteWebm(movie);
    FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The sound's channels and bits, and the bytes of its queue of streaming
// buffers as OpenAL holds them (a short track fits in the queue whole).
std::string BufferText(voMoviePlayer& player) {
    voWin32VideoSound* sound = player.GetSound();
    if (!sound || !sound->GetDSoundBuffer())
        return "no sound";
    ALint channels = 0, bits = 0, total = 0;
    for (int i = 0; i < voDSoundBuffer::kNumStreamingBuffers; ++i) {
        const ALuint buffer = sound->GetDSoundBuffer()->GetStreamingBuffer(i);
        if (buffer == 0)
            continue;
        ALint size = 0;
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_SIZE, &size);
        total += size;
    }
    std::ostringstream s;
    s << channels << "ch " << bits << "bit " << total << "B";
    return s.str();
}

// Calls NextFrame every few milliseconds until it returns false; the number
// of true results, or -1 when the movie has not ended within 10 s.
int PlayToEnd(voMoviePlayer& player) {
    int frames = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.NextFrame()) {
        ++frames;
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return frames;
}

std::string Pixel(const voMipmap* tex, uint32_t x, uint32_t y) {
    const uint8_t* p = tex->GetImage() + (size_t(y) * tex->GetWidth() + x) * 4;
    std::ostringstream s;
    s << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << "," << int(p[3]);
    return s.str();
}

bool Near(const voMipmap* tex, uint32_t x, uint32_t y, int b, int g, int r) {
    const uint8_t* p = tex->GetImage() + (size_t(y) * tex->GetWidth() + x) * 4;
    // VP9 at its finest quantizer still moves a flat colour by a few steps.
    return std::abs(p[0] - b) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - r) <= 12 &&
           p[3] == 255;
}

// The player, the console and the books take a movie name by one rule: a
// drive letter is as absolute as a leading separator.
TEST(voMoviePlayerTest, MovieNamesStayInsideTheirFolder) {
    struct Case {
        const char* name;
        bool inside;
    };
    const Case cases[] = {
        {"avi/x.webm", true}, {"x..y.webm", true}, {"", false},          {"/avi/x.webm", false},
        {"C:x.webm", false},  {"\\x.webm", false}, {"../x.webm", false}, {"avi\\..\\x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voMoviePlayer::IsNameInside(c.name), c.inside) << c.name;
}

TEST(voMoviePlayerTest, PlaysTheTrackOfTheCurrentLanguageElseTheFirst) {
    struct Case {
        voLocalization::Language language;
        const char* expected;
    };
    const Case cases[] = {
        // 5 mono packets of 20 ms: 4800 samples of 2 bytes (the decoder's
        // pre-skip is not dropped: the buffer holds what it decodes).
        {voLocalization::kEnglish, "1ch 16bit 9600B"},
        // The second track is tagged French: 10 stereo packets.
        {voLocalization::kFrench, "2ch 16bit 38400B"},
    };
    for (const Case& c : cases) {
        const std::string out =
            WithPlayerSetup(800, 600, [&](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
                test::WebmMovie movie;
                test::WebmAudioTrack german{"ger", 1, 5};
                test::WebmAudioTrack french{"fre", 2, 10};
                movie.audio = {german, french};
                Write("avi/two.webm", movie);
                voLocalization::SetLanguage(c.language);
                voMoviePlayer player;
                player.SetFileName("avi/two.webm");
                out << player.Start() << " " << BufferText(player);
                voLocalization::SetLanguage(voLocalization::kEnglish);
            });
        EXPECT_EQ(out, std::string("1 ") + c.expected) << int(c.language);
    }
}

TEST(voMoviePlayerTest, ShowsEachFrameEndsOnceAndSendsTheCallbacks) {
    const std::string out =
        WithPlayerSetup(800, 600, [](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
            test::WebmMovie movie;
            movie.colours = {{81, 90, 240}, {81, 90, 240}, {235, 128, 128}};
            Write("avi/three.webm", movie);
            voMoviePlayer player;
            player.SetFileName("avi/three.webm");
            player.SetPosition(0.25f, -0.5f);
            crRef<test::TestMsg> msg(new test::TestMsg("done"), crStealRef);
            player.AddCallback(msg.Get());
            out << "refs " << msg->RefCnt() << ";";
            out << "start " << player.Start() << ";";
            out << "again " << player.Start() << ";";
            const voKey key = player.GetSound()->GetKey();
            out << "key " << (key ? key->GetName().starts_with("videosound#") : false) << ";";
            out << "first " << player.NextFrame() << ";";
            voMipmap* tex = player.GetTexture();
            if (!tex) {
                out << "no texture";
                return;
            }
            out << "size " << tex->GetWidth() << "x" << tex->GetHeight() << ";";
            out << "red " << Near(tex, 10, 10, 0, 0, 253) << " " << Near(tex, 63, 47, 0, 0, 253)
                << ";";
            out << "visible " << player.GetPlate()->IsVisible() << ";";
            const crMatrix44& xf = player.GetPlate()->GetTransform();
            out << "placed " << (xf.fMap[0][3] == 0.25f) << (xf.fMap[1][3] == -0.5f) << ";";
            const int frames = PlayToEnd(player);
            out << "ended " << (frames > 0) << " " << player.IsPlaying() << ";";
            // The frame that the ending call collects is not shown: the picture
            // stays the last one shown before.
            out << "kept " << Near(tex, 5, 5, 0, 0, 253) << ";";
            out << "hidden " << !player.GetPlate()->IsVisible() << ";";
            out << "callbacks " << player.GetNumCallbacks() << " refs " << msg->RefCnt() << ";";
            out << "after " << player.NextFrame() << " refs " << msg->RefCnt() << ";";
            // Started again, a stopped player plays its movie from the start:
            // its time is what passed since the start (a millisecond or more
            // on a loaded machine), not the whole movie's that it had reached.
            const int64_t length = int64_t(movie.frameMs) * int64_t(movie.colours.size());
            out << "restart " << player.Start() << player.NextFrame()
                << (player.GetMovieTime() < length);
        });
    EXPECT_EQ(out, "refs 2;start 1;again 0;key 1;first 1;size 64x48;red 1 1;visible 1;placed 11;"
                   "ended 1 0;kept 1;hidden 1;callbacks 0 refs 1;after 0 refs 1;restart 111");
}

// Every movie that reaches its sound takes the next sound number, also one
// whose audio is not Opus and that does not play: the numbers of later
// movies follow the order of the movies started.
TEST(voMoviePlayerTest, AMovieThatCannotPlayItsAudioStillNumbersItsSound) {
    const std::string out =
        WithPlayerSetup(800, 600, [](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
            test::WebmMovie vorbis;
            vorbis.audio[0].codec = "A_VORBIS";
            Write("avi/vorbis.webm", vorbis);
            Write("avi/opus.webm", test::WebmMovie{});
            auto number = [](voMoviePlayer& player) -> long {
                voWin32VideoSound* sound = player.GetSound();
                const voKey key = sound ? sound->GetKey() : voKey();
                if (!key || !key->GetName().starts_with("videosound#"))
                    return -1;
                return std::strtol(key->GetName().c_str() + 11, nullptr, 10);
            };
            voMoviePlayer first, second;
            first.SetFileName("avi/vorbis.webm");
            second.SetFileName("avi/opus.webm");
            out << first.Start() << second.Start() << " ";
            const long a = number(first), b = number(second);
            out << (a > 0) << " " << (b == a + 1);
        });
    EXPECT_EQ(out, "01 1 1");
}

TEST(voMoviePlayerTest, PausedPictureAndTimeStandStill) {
    const std::string out =
        WithPlayerSetup(800, 600, [](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
            test::WebmMovie movie;
            movie.colours = {{81, 90, 240}, {235, 128, 128}, {235, 128, 128}};
            movie.frameMs = 100;
            Write("avi/pause.webm", movie);
            voMoviePlayer player;
            player.SetFileName("avi/pause.webm");
            out << player.Start() << player.NextFrame() << player.Pause(true) << ";";
            const int64_t time = player.GetMovieTime();
            const std::string before = Pixel(player.GetTexture(), 3, 3);
            for (int i = 0; i < 30; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                out << (player.NextFrame() ? "" : "F");
            }
            out << "time " << (player.GetMovieTime() == time) << " picture "
                << (Pixel(player.GetTexture(), 3, 3) == before) << ";";
            out << player.Pause(false) << " " << (PlayToEnd(player) > 0) << ";";
            out << "resumed " << (player.GetMovieTime() >= 100) << " "
                << Near(player.GetTexture(), 3, 3, 253, 253, 253);
        });
    EXPECT_EQ(out, "111;time 1 picture 1;1 1;resumed 1 1");
}

TEST(voMoviePlayerTest, PlatesFitTheOutputKeepingTheAspect) {
    struct Case {
        uint32_t outW, outH;
        float scale;
        float width, height; // plate size in output units
    };
    const Case cases[] = {
        {32, 32, 1.f, 2.f, 1.5f},      // 64 x 48 into 32 x 32: 32 x 24
        {800, 600, 2.f, 0.32f, 0.32f}, // 128 x 96 fits as it is
        {640, 480, 1.f, 0.2f, 0.2f},
    };
    for (const Case& c : cases) {
        const std::string out = WithPlayerSetup(
            c.outW, c.outH, [&](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
                test::WebmMovie movie;
                movie.colours.resize(2, movie.colours[0]);
                Write("avi/fit.webm", movie);
                voMoviePlayer player;
                player.SetFileName("avi/fit.webm");
                player.SetScale(c.scale, c.scale);
                player.Start();
                player.NextFrame();
                if (!player.GetPlate()) {
                    out << "no plate";
                    return;
                }
                const crMatrix44& xf = player.GetPlate()->GetTransform();
                out << xf.fMap[0][0] << " " << xf.fMap[1][1] << " "
                    << player.GetTexture()->GetWidth();
            });
        std::ostringstream expected;
        expected << c.width << " " << c.height << " 64";
        EXPECT_EQ(out, expected.str()) << c.outW << "x" << c.outH;
    }
}

TEST(voMoviePlayerTest, RefusesWhatItCannotPlay) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* logged; // text of the movie.log line, or "" for none
    };
    const Case cases[] = {
        {"avi/missing.webm", [] {}, "Tried to play a movie that doesn't exist."},
        {"avi/vp8.webm",
         [] {
             test::WebmMovie m;
             m.videoCodec = "V_VP8";
             Write("avi/vp8.webm", m);
         },
         "Not a VP9 video track!"},
        {"avi/sound.webm",
         [] {
             test::WebmMovie m;
             m.video = false;
             Write("avi/sound.webm", m);
         },
         "No video track!"},
        {"avi/vorbis.webm",
         [] {
             test::WebmMovie m;
             m.audio[0].codec = "A_VORBIS";
             Write("avi/vorbis.webm", m);
         },
         "Not an Opus audio track!"},
        {"avi/silent.webm",
         [] {
             test::WebmMovie m;
             m.audio.clear();
             Write("avi/silent.webm", m);
         },
         ""},
        {"avi/six.webm",
         [] {
             test::WebmMovie m;
             m.audio[0].channels = 6; // no Opus decoder for these
             Write("avi/six.webm", m);
         },
         ""},
        {"avi/many.webm",
         [] {
             test::WebmMovie m;
             m.audio[0].channels = 60930; // the sound's byte rate must not overflow
             Write("avi/many.webm", m);
         },
         ""},
        {"avi/garbage.webm",
         [] {
             FILE* f = std::fopen("avi/garbage.webm", "wb");
             std::fputs("not a movie at all", f);
             std::fclose(f);
         },
         ""},
        {"avi/../avi/fit.webm", [] { Write("avi/fit.webm", test::WebmMovie{}); },
         "Refused a movie name outside the movie folder."},
        {"/etc/passwd", [] {}, "Refused a movie name outside the movie folder."},
    };
    for (const Case& c : cases) {
        const std::string out =
            WithPlayerSetup(800, 600, [&](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
                c.make();
                voMoviePlayer player;
                player.SetFileName(c.name);
                out << player.Start() << player.NextFrame() << (player.GetPlate() == nullptr);
                bool logged = false;
                for (const auto& line : AudioLog::Lines("movie.log"))
                    logged |= *c.logged && line.find(c.logged) != std::string::npos;
                out << " " << logged;
            });
        EXPECT_EQ(out, std::string("001 ") + (*c.logged ? "1" : "0")) << c.name;
    }
}

// The pipeline (with its plate manager and the movie's plate) may go before
// the player: the player then neither touches the plate nor its texture.
TEST(voMoviePlayerTest, OutlivesItsPlateManager) {
    const std::string out =
        WithPlayerSetup(800, 600, [](std::ostream& out, std::unique_ptr<voNullPipeline>& pipe) {
            test::WebmMovie movie;
            movie.colours.resize(3, movie.colours[0]);
            movie.frameMs = 100;
            Write("avi/order.webm", movie);
            auto player = std::make_unique<voMoviePlayer>();
            player->SetFileName("avi/order.webm");
            out << player->Start() << player->NextFrame();
            pipe.reset();
            out << " " << (player->GetPlate() == nullptr) << player->NextFrame()
                << (player->GetTexture() == nullptr);
            player.reset();
        });
    EXPECT_EQ(out, "11 111");
}

// A picture bigger than the track states is skipped with a line, and the
// texture keeps its white; nothing is written past it (the sanitizers watch).
TEST(voMoviePlayerTest, SkipsFramesOfAnotherSize) {
    const std::string out =
        WithPlayerSetup(800, 600, [](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
            test::WebmMovie movie;
            movie.width = 32;
            movie.height = 24;
            movie.codedWidth = 64;
            movie.codedHeight = 48;
            movie.colours.resize(2, movie.colours[0]);
            Write("avi/big.webm", movie);
            voMoviePlayer player;
            player.SetFileName("avi/big.webm");
            out << player.Start() << player.NextFrame() << " " << Pixel(player.GetTexture(), 31, 23)
                << " " << player.GetPlate()->IsVisible();
            bool logged = false;
            for (const auto& line : AudioLog::Lines("movie.log"))
                logged |=
                    line.find("Skipped a 64 x 48 frame for a 32 x 24 movie.") != std::string::npos;
            out << " " << logged << " " << (PlayToEnd(player) >= 0);
        });
    EXPECT_EQ(out, "11 255,255,255,255 0 1 1");
}

// A key frame names the size the decoder allocates for before it decodes
// anything, so one that states a size other than its track's, or one no
// image may have, is refused before the decoder sees it. A movie of 2 KB
// once had a frame make the decoder take 394 MB that way.
TEST(voMoviePlayerTest, AKeyFrameOfAnotherSizeIsNotDecoded) {
    const std::vector<std::string> frames = test::EncodeVp9(64, 48, {{81, 90, 240}});
    ASSERT_FALSE(frames.empty());
    const auto* data = reinterpret_cast<const uint8_t*>(frames[0].data());
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(VPX::StatedSize(data, frames[0].size(), w, h));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    struct Case {
        uint64_t width, height;
        bool decoded;
    };
    for (const Case& c : {Case{32, 24, false}, Case{64, 48, true}}) {
        auto vpx = VPX::Create(c.width, c.height);
        ASSERT_NE(vpx, nullptr);
        auto picture = vpx->Decode(data, frames[0].size());
        EXPECT_EQ(picture != nullptr, c.decoded) << c.width << " x " << c.height;
    }
}

// Any VP9 frame may change the picture size: an inter frame that states its
// own, any frame of a superframe, a hidden intra-only one. The decoder
// allocates for the stated size before it reads the picture, so every frame
// of a block is checked against the track's size, a block without an index
// is decoded as its first frame only, and the decoder's buffers come from
// the player with a cap. Each movie is a few KB; the heap the player reaches
// stays within a cap, where such frames once took hundreds of megabytes.
TEST(voMoviePlayerTest, FramesOfAnotherSizeAreRefusedWithinABoundedHeap) {
    if (!test::PeakHeap::Available())
        GTEST_SKIP() << "no allocation hooks in this build";
    const std::vector<std::string> keys = test::EncodeVp9(64, 48, {{81, 90, 240}});
    ASSERT_FALSE(keys.empty());
    const std::string& key = keys[0];
    const std::string rest = key.substr(10);
    struct Case {
        const char* what;
        std::string block;
        const char* logged; // the size named by the line, or "" for none
    };
    const Case cases[] = {
        {"a superframe whose second key frame is larger",
         test::Vp9Superframe({key, test::Vp9WithStatedSize(key, 16384, 16384)}), "16384 x 16384"},
        {"a superframe with a hidden intra-only frame",
         test::Vp9Superframe({key, test::Vp9NonKeyFrame(true, 16384, 16384, rest)}),
         "16384 x 16384"},
        {"an inter frame that states its size", test::Vp9NonKeyFrame(false, 1024, 1024, rest),
         "1024 x 1024"},
        {"a larger key frame after the first, without an index",
         key + test::Vp9WithStatedSize(key, 16384, 16384), ""},
        {"a plain key frame", key, ""},
    };
    // The player, its sound and a 64 x 48 picture take a few megabytes; one
    // frame of the refused sizes would take hundreds.
    constexpr size_t kCap = size_t(8) << 20;
    for (const Case& c : cases) {
        const std::string out =
            WithPlayerSetup(800, 600, [&](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
                test::WebmMovie movie;
                movie.rawFrames = {c.block};
                Write("avi/sized.webm", movie);
                test::PeakHeap::Reset();
                {
                    voMoviePlayer player;
                    player.SetFileName("avi/sized.webm");
                    out << player.Start() << (PlayToEnd(player) > 0);
                    // The first frame's colour stays: nothing of another size was shown.
                    out << " " << Near(player.GetTexture(), 10, 10, 0, 0, 253);
                }
                const size_t peak = test::PeakHeap::Peak();
                out << " " << (peak < kCap ? "bounded" : "over") << " ";
                std::string named;
                for (const auto& line : AudioLog::Lines("movie.log")) {
                    const size_t at = line.find("Skipped a ");
                    if (at != std::string::npos)
                        named = line.substr(at + 10, line.find(" frame") - at - 10);
                }
                out << named;
            });
        EXPECT_EQ(out, std::string("11 1 bounded ") + c.logged) << c.what;
    }
}

// Frames that share one time are all due at once: they are handed to the
// decoder one at a time, never all copied out first. One-byte laced frames
// cost two bytes of file each; copied out together they once took 32 times
// the file.
TEST(voMoviePlayerTest, FramesOfOneTimeAreDecodedOneAtATime) {
    if (!test::PeakHeap::Available())
        GTEST_SKIP() << "no allocation hooks in this build";
    const std::string out =
        WithPlayerSetup(800, 600, [](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
            const std::string bytes = test::SameTimeFramesMovie(800); // 204,800 frames
            FILE* f = std::fopen("avi/same.webm", "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            test::PeakHeap::Reset();
            {
                voMoviePlayer player;
                player.SetFileName("avi/same.webm");
                out << player.Start() << (PlayToEnd(player) >= 0);
            }
            // The player's own state is well under a megabyte; the frames
            // may add no more than a twentieth of the file.
            const size_t peak = test::PeakHeap::Peak();
            out << " " << (peak < (size_t(1) << 20) + bytes.size() / 20) << " " << bytes.size();
        });
    EXPECT_EQ(out.substr(0, 5), "11 1 ") << out;
}

// A movie's sound is decoded as it plays, into a queue of streaming blocks:
// a track of two-byte packets that each decode to 120 ms of stereo once
// made Start decode it whole (1,200 times its bytes). Read through the
// movie's sound reader, the whole track arrives, holding no more than a
// block ahead; played, the queue holds 16 blocks.
TEST(voMoviePlayerTest, AMoviesSoundIsDecodedAsItPlays) {
    if (!test::PeakHeap::Available())
        GTEST_SKIP() << "no allocation hooks in this build";
    constexpr uint32_t kPackets = 2000;
    test::WebmMovie movie;
    movie.audio[0].packets = kPackets;
    movie.audio[0].packet = test::kLongOpusPacket;
    const std::string bytes = test::WriteWebm(movie);
    // 120 ms of stereo 16-bit samples at 48 kHz a packet.
    constexpr uint64_t kPcm = uint64_t(kPackets) * 5760 * 2 * 2;

    voWebmSegment segment;
    ASSERT_EQ(segment.Load(std::vector<uint8_t>(bytes.begin(), bytes.end())), voWebmSegment::kOk);
    const voWebmTrack* track = nullptr;
    for (const voWebmTrack& t : segment.GetTracks())
        if (t.fType == voWebmTrack::kAudio)
            track = &t;
    ASSERT_NE(track, nullptr);
    const voWAVHeader format = voMovieSoundReader::PcmFormat(2);
    test::PeakHeap::Reset();
    uint64_t total = 0;
    {
        voMovieSoundReader reader(&segment, track, format);
        ASSERT_TRUE(reader.IsValid());
        std::vector<uint8_t> block(voDSoundBuffer::kStreamingBlockSize);
        while (const uint32_t n = std::min<uint32_t>(reader.NumBytesLeft(), block.size())) {
            ASSERT_TRUE(reader.Read(n, block.data()));
            total += n;
        }
    }
    EXPECT_EQ(total, kPcm);
    EXPECT_LT(test::PeakHeap::Peak(), size_t(1) << 20);

    const std::string out =
        WithPlayerSetup(800, 600, [&](std::ostream& out, std::unique_ptr<voNullPipeline>&) {
            Write("avi/long.webm", movie);
            test::PeakHeap::Reset();
            {
                voMoviePlayer player;
                player.SetFileName("avi/long.webm");
                out << player.Start() << " " << BufferText(player);
            }
            out << " " << (test::PeakHeap::Peak() < (size_t(4) << 20));
        });
    EXPECT_EQ(out, "1 2ch 16bit 294912B 1");
}

} // namespace
