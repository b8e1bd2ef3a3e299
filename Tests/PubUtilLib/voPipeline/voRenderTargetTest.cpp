// Render targets and cubes: records written and read back by their own
// writers, sizes, face order, and the device copy made on the make message
// delivered by the dispatcher of a test resource manager.
#include "voPipeline/voRenderTarget.h"

#include "CoreLib/crStream.h"
#include "support/RecordingPipeline.h"
#include "support/TestResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "voPipeline/voPipelineCreatable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the device copies asked for and hands out a fresh one each time.
class MakingPipeline : public test::RecordingPipeline {
public:
    // The caller gets a pointer without a reference of its own. The new object starts with one
    // reference, the list adds a second and UnRef drops the first, so whoever keeps the pointer
    // must take its own.
    crGDeviceRef* MakeRenderTargetRef(voRenderTarget*) override {
        ++fMade;
        auto* ref = new crGDeviceRef;
        fRefs.emplace_back(ref);
        ref->UnRef(); // the list keeps one
        return ref;
    }
    int fMade = 0;
    // Holding every copy until the pipeline dies means a new one cannot reuse an old address, so
    // comparing pointers with fRefs[0] and fRefs[1] really tells the copies apart.
    std::vector<crRef<crGDeviceRef>> fRefs;
};

TEST(RenderTarget, RecordsRoundTripAndCountBytes) {
    // The body is the number of bytes the target adds after the bitmap's own part. A proportional
    // view takes 8 bytes more than an absolute one, 23 against 15.
    struct Case {
        const char* name;
        std::unique_ptr<voRenderTarget> target;
        uint32_t body;
    };
    Case cases[3];
    cases[0] = {"default, proportional", std::make_unique<voRenderTarget>(), 23};
    cases[1] = {"absolute",
                std::make_unique<voRenderTarget>(voBitmap::kIsOffscreen, 640, 480, 32, 24, 8), 15};
    cases[2] = {
        "proportional halves",
        std::make_unique<voRenderTarget>(voBitmap::kIsTexture, 0.25f, 0.5f, 0.75f, 1.f, 32, 24, 0),
        23};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRAMStream s;
        // The qualified call writes the bitmap part alone, which measures its length, so the check
        // below does not depend on a fixed header size.
        uint32_t header = c.target->voBitmap::Write(&s);
        s.Rewind();
        crRAMStream whole;
        uint32_t written = c.target->Write(&whole);
        EXPECT_EQ(written, header + c.body);
        EXPECT_EQ(whole.GetEOF(), written + 8); // the two time stamps are not counted

        whole.Rewind();
        // Flags, size and depth differ from those of the three cases, so a field that Read left
        // alone would show up as a mismatch.
        voRenderTarget back(voBitmap::kIsOrtho, 1, 1, 8);
        // Read counts as Write does, so its result is also 8 less than the bytes in the stream.
        EXPECT_EQ(back.Read(&whole), written);
        EXPECT_EQ(back.GetFlags(), c.target->GetFlags());
        EXPECT_EQ(back.GetPixelSize(), c.target->GetPixelSize());
        EXPECT_EQ(back.GetWidth(), c.target->GetWidth());
        EXPECT_EQ(back.GetHeight(), c.target->GetHeight());
        EXPECT_EQ(back.ViewIsProportional(), c.target->ViewIsProportional());
        EXPECT_EQ(back.GetZDepth(), c.target->GetZDepth());
        EXPECT_EQ(back.GetStencilDepth(), c.target->GetStencilDepth());
        if (back.ViewIsProportional()) {
            EXPECT_EQ(back.GetVPLeftProp(), c.target->GetVPLeftProp());
            EXPECT_EQ(back.GetVPTopProp(), c.target->GetVPTopProp());
            EXPECT_EQ(back.GetVPRightProp(), c.target->GetVPRightProp());
            EXPECT_EQ(back.GetVPBottomProp(), c.target->GetVPBottomProp());
        } else {
            // The plain numbers hold because the 640 by 480 case is the only absolute one in the
            // table.
            EXPECT_EQ(back.GetVPRight(), 640);
            EXPECT_EQ(back.GetVPBottom(), 480);
        }
    }
    voRenderTarget def;
    EXPECT_TRUE(def.ViewIsProportional());
    EXPECT_EQ(def.GetVPRightProp(), 1.f);
    EXPECT_EQ(def.GetVPBottomProp(), 1.f);
}

TEST(RenderTarget, ShortRecordStopsAtItsEnd) {
    voRenderTarget target(voBitmap::kIsOffscreen, 64, 32, 32, 24, 0);
    crRAMStream s;
    uint32_t full = target.Write(&s);
    // The stream holds full + 8 bytes, as the time stamps are not in the count, so the last cut
    // lacks just one byte. Even then Read must report less than full.
    for (uint32_t cut : {0u, 10u, 17u, 20u, full + 8 - 1}) {
        SCOPED_TRACE(cut);
        crRAMStream part;
        // The previous pass left the source stream further on, and each cut has to start at its
        // first byte.
        s.Rewind();
        std::vector<uint8_t> bytes(cut);
        s.Read(cut, bytes.data());
        part.Write(cut, bytes.data());
        part.Rewind();
        voRenderTarget back;
        EXPECT_LT(back.Read(&part), full);
    }
}

TEST(RenderTarget, SizesAndCubeFaces) {
    voRenderTarget flat(voBitmap::kIsTexture, 256, 256, 32, 24, 0);
    // 256 * 256 pixels of 4 bytes are 262144 bytes.
    EXPECT_EQ(flat.GetTotalSize(), 262144u);
    voCubicRenderTarget cube(voBitmap::kIsTexture, 256, 256, 32, 24, 0);
    // Six faces of 262144 bytes each.
    EXPECT_EQ(cube.GetTotalSize(), 1572864u);
    EXPECT_EQ(voCubicRenderTarget().GetTotalSize(), 0u);

    // Faces follow the order of the shared environment-map matrices, all
    // placed at the point.
    const crPoint3 at(10.f, -4.f, 2.f);
    cube.SetCameraMatrix(at);
    crMatrix44 w2c[6], c2w[6];
    crMatrix44::MakeEnvMapMatrices(at, w2c, c2w);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(cube.GetFace(i), nullptr);
        // The parent link matters beyond navigation: a target that has a parent does not register
        // for the make message.
        EXPECT_EQ(cube.GetFace(i)->GetParent(), &cube);
        EXPECT_EQ(cube.GetFace(i)->GetWidth(), 256);
        EXPECT_EQ(cube.GetFace(i)->GetFlags(), voBitmap::kIsTexture);
        EXPECT_TRUE(cube.GetWorldToCamera(i).Compare(w2c[i], 1e-6f));
        EXPECT_TRUE(cube.GetCameraToWorld(i).Compare(c2w[i], 1e-6f));
        EXPECT_EQ(cube.GetCameraToWorld(i).GetTranslate(), crVector3(10.f, -4.f, 2.f));
    }
}

TEST(RenderTarget, CubeRecordAlwaysEndsWithSixFaces) {
    // Width and height differ so that swapping them in the record would be noticed.
    voCubicRenderTarget cube(voBitmap::kIsTexture, 128, 64, 32, 24, 0);
    crRAMStream s;
    uint32_t written = cube.Write(&s);
    s.Rewind();
    voCubicRenderTarget back;
    EXPECT_EQ(back.Read(&s), written);
    EXPECT_EQ(back.GetTotalSize(), cube.GetTotalSize());
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(back.GetFace(i), nullptr);
        EXPECT_EQ(back.GetFace(i)->GetParent(), &back);
        EXPECT_EQ(back.GetFace(i)->GetHeight(), 64);
    }
    // Nothing can be read from an empty stream, yet all six faces must exist, so that code walking
    // the faces after a failed read meets no null.
    crRAMStream empty;
    voCubicRenderTarget cut;
    cut.Read(&empty);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(cut.GetFace(i), nullptr);
}

class RenderTargetMake : public test::TestResMgrFixture {};

TEST_F(RenderTargetMake, KeyedTargetsWithoutParentRegisterAndRemakeOnlyWhenNeeded) {
    voKey key, cubeKey;
    auto* target = fMgr->AddLoaded<voRenderTarget>("Target", &key);
    fMgr->AddLoaded<voCubicRenderTarget>("Cube", &cubeKey);
    auto* face = new voRenderTarget; // its reference goes to the key
    // The parent is set before the key is made, so the face is already a child when it could
    // register.
    face->SetParent(target);
    fMgr->MakeKey("Face", face);
    ASSERT_TRUE(face->GetKey());
    auto registered = fMgr->GetDispatch()->GetRegistered(voPipeRTMakeMsg::Index());
    // Two means the plain target and the cube itself: neither the child face nor the cube's own
    // six faces are on the list.
    EXPECT_EQ(registered.size(), 2u);
    EXPECT_NE(std::find(registered.begin(), registered.end(), key), registered.end());
    EXPECT_NE(std::find(registered.begin(), registered.end(), cubeKey), registered.end());

    MakingPipeline pipe;
    // The temporary message lives until the end of the full expression and is then deleted
    // outright, so the receiver must not hold on to it.
    EXPECT_TRUE(target->MsgReceive(std::make_unique<voPipeRTMakeMsg>(&pipe).get()));
    EXPECT_EQ(pipe.fMade, 1);
    EXPECT_EQ(target->GetDeviceRef(), pipe.fRefs[0].Get());
    // Clean: kept.
    target->MsgReceive(std::make_unique<voPipeRTMakeMsg>(&pipe).get());
    EXPECT_EQ(pipe.fMade, 1);
    // Dirty: made again.
    target->GetDeviceRef()->SetDirty(true);
    target->MsgReceive(std::make_unique<voPipeRTMakeMsg>(&pipe).get());
    EXPECT_EQ(pipe.fMade, 2);
    // The target now points at the second copy: a dirty one is replaced, not refreshed in place.
    EXPECT_EQ(target->GetDeviceRef(), pipe.fRefs[1].Get());
}

} // namespace
