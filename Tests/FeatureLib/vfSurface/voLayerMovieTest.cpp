// Movie layers: frame numbers of movie times, the frame protocol of an
// evaluation on a platform without a decoder, and the record.

#include "PubUtilLib/voSurface/LayerAnimTestSupport.h"
#include "support/UserData.h"
#include "vfSurface/vfSurfaceCreatable.h"
#include "voGImage/voGImageCreatable.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace layeranimtest;

class LayerMovieTest : public LayerAnimFixture {
protected:
    voLayerAVI* MakeMovie(const char* name, const char* movie) {
        auto* layer = fMgr->AddLoaded<voLayerAVI>(name);
        layer->SetMovieName(movie);
        layer->GetTimeConvert().SetEnd(10.f);
        return layer;
    }

    // A movie record: the animation record of a fresh layer, then the given
    // name length and bytes.
    std::vector<uint8_t> MovieRecord(voLayerAVI* layer, uint32_t len, const std::string& bytes) {
        layer->SetMovieName(voFileName());
        std::vector<uint8_t> out = Record(layer);
        out.resize(out.size() - 4); // the empty name's length
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(len >> (8 * i)));
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }

    voLayerAVI* ReadRecord(voLayerAVI* layer, const std::vector<uint8_t>& bytes) {
        voKey key = layer->GetKey();
        fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(voLayerAVI::Index()));
        test::Imp(key)->UnRegister();
        if (!fMgr->Load(key))
            return nullptr;
        return voLayerAVI::ConvertNoRef(key->ObjectIsLoaded());
    }
};

TEST_F(LayerMovieTest, SecondsRoundToTheNearestFrameTowardsZero) {
    struct Case {
        float secs;
        int32_t frame;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {2.4f, 2},
        {2.5f, 3},
        {-0.7f, 0},
        {-1.6f, -1},
        {0.f, 0},
        {nan, 0}, // a damaged time gives a frame, not an undefined cast
        {inf, std::numeric_limits<int32_t>::max()},
        {-inf, std::numeric_limits<int32_t>::min()},
    };
    voLayerAVI avi;
    for (const Case& c : cases)
        EXPECT_EQ(avi.ISecsToFrame(c.secs), c.frame) << c.secs;
}

TEST_F(LayerMovieTest, ANewMovieLayerOwnsTheTextureChannelAndNoBitmap) {
    voLayerAVI avi;
    EXPECT_TRUE(avi.OwnChannel(voLayerInterface::kTexture));
    EXPECT_EQ(avi.GetTexture(), nullptr);
    EXPECT_EQ(avi.GetCurrentFrame(), -1);
    EXPECT_EQ(avi.GetWidth(), 32u);
    EXPECT_EQ(avi.GetHeight(), 32u);
    EXPECT_FALSE(avi.GetMovieName().IsValid());
}

TEST_F(LayerMovieTest, WithoutFramesTheMovieEndsAtItsFirstFrameChange) {
    voLayerAVI* movie = MakeMovie("Book", "avi/page1.avi");
    movie->Attach(MakeLayer("Paper"));
    movie->GetTimeConvert().Start(0.0);

    // The first frame change reports the texture and ends the movie.
    EXPECT_EQ(movie->Eval(0.6, 0, 0) & voLayerInterface::kTexture,
              uint32_t{voLayerInterface::kTexture});
    EXPECT_EQ(movie->GetCurrentFrame(), 1);
    EXPECT_FALSE(movie->GetMovieName().IsValid());
    // From then on only the animation's bits.
    EXPECT_EQ(movie->Eval(2.6, 0, 0), 0u);
    EXPECT_EQ(movie->GetCurrentFrame(), 1);
}

// A layer put back to its default movie is a layer that shows none: a
// later evaluation does no frame work until a name is given again.
TEST_F(LayerMovieTest, TheDefaultMovieIsNoMovie) {
    voLayerAVI* movie = MakeMovie("Book", "avi/page1.avi");
    movie->GetTimeConvert().Start(0.0);
    movie->Eval(0.6, 0, 0); // frame 1 shown; the movie ends there
    ASSERT_EQ(movie->GetCurrentFrame(), 1);
    movie->SetMovieName("avi/page2.avi");
    movie->DefaultMovie();
    EXPECT_FALSE(movie->GetMovieName().IsValid());
    EXPECT_EQ(movie->GetCurrentFrame(), -1);
    EXPECT_EQ(movie->GetLength(), 0.f);
    EXPECT_EQ(movie->GetWidth(), 32u);
    EXPECT_EQ(movie->GetHeight(), 32u);
    EXPECT_EQ(movie->Eval(2.6, 0, 0) & voLayerInterface::kTexture, 0u);
    EXPECT_EQ(movie->GetCurrentFrame(), -1);

    movie->SetMovieName("avi/page3.avi");
    EXPECT_NE(movie->Eval(2.6, 0, 0) & voLayerInterface::kTexture, 0u);
    EXPECT_EQ(movie->GetCurrentFrame(), 3);
}

TEST_F(LayerMovieTest, IgnoringTheTextureDoesNoFrameWork) {
    voLayerAVI* movie = MakeMovie("Book", "avi/page1.avi");
    movie->GetTimeConvert().Start(0.0);
    EXPECT_EQ(movie->Eval(0.6, 0, voLayerInterface::kTexture), 0u);
    EXPECT_EQ(movie->GetCurrentFrame(), -1);
    EXPECT_EQ(movie->GetMovieName().AsString(), "avi/page1.avi");
}

TEST_F(LayerMovieTest, TheNameTravelsThroughTheRecord) {
    voLayerAVI* movie = MakeMovie("Book", "avi/p\xc3\xa4ge.avi");
    voLayerAVI* read = ReadRecord(movie, Record(movie));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetMovieName().AsString(), "avi/p\xc3\xa4ge.avi");

    read->SetMovieName(voFileName());
    voLayerAVI* empty = ReadRecord(read, Record(read));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->GetMovieName().IsValid());
}

TEST_F(LayerMovieTest, ANameLongerThanTheRecordOrNotUTF8IsRefused) {
    struct Case {
        uint32_t len;
        std::string bytes;
    };
    const Case cases[] = {
        {0xFFFFFFF0u, "short"},             // longer than the bytes left
        {12, "avi/page"},                   // cut short
        {5, std::string("a\xff\xfe.b", 5)}, // not UTF-8
    };
    for (const Case& c : cases) {
        auto* movie = fMgr->AddLoaded<voLayerAVI>("Book");
        const std::vector<uint8_t> bytes = MovieRecord(movie, c.len, c.bytes);
        const size_t before = test::RefusalLines().size();
        voLayerAVI* read = ReadRecord(movie, bytes);
        ASSERT_NE(read, nullptr) << c.len;
        EXPECT_FALSE(read->GetMovieName().IsValid()) << c.len;
        const std::vector<std::string> lines = test::RefusalLines();
        ASSERT_EQ(lines.size(), before + 1) << c.len;
        EXPECT_NE(lines.back().find("voLayerAVI"), std::string::npos) << lines.back();
    }
}

} // namespace
