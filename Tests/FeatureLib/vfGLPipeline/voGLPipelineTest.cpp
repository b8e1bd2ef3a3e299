// The two concrete pipelines: which one a chosen device gives (a record of
// the OpenGL enumeration under a private Xvfb with Mesa, and records of the
// other types), what they are made with, where the OpenGL one does less than
// the shared pipeline, and frames of the page traversal over a scene node.
#include "vfGLPipeline/voGLPipeline.h"

#include "PubUtilLib/voScene/SceneTestSupport.h"
#include "support/XvfbServer.h"
#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "vfGLPipeline/vfGLPipelineCreatable.h"
#include "vfGLPipeline/voPipelineMaker.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voRenderTarget.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowSlave.h"
#include "voPlate.h"
#include "voScene/voPageTreeMgr.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using Sel = crG3DDeviceSelector;

// Deletes a pipeline as the client does at shutdown.
struct PipeDeleter {
    void operator()(voPipeline* pipe) const { delete pipe; }
};
using PipePtr = std::unique_ptr<voPipeline, PipeDeleter>;

// Makes a chosen device and mode without enumerating. Only the type, size and depth are set; the
// driver name and the rest keep their defaults.
crG3DDeviceModeRecord Record(uint32_t type, uint32_t width = 800, uint32_t height = 600,
                             uint32_t depth = 32) {
    crG3DDeviceModeRecord rec;
    rec.fDevice.SetG3DDeviceType(type);
    rec.fMode.SetWidth(width);
    rec.fMode.SetHeight(height);
    rec.fMode.SetColorDepth(depth);
    return rec;
}

// Keeps the process-wide initial parameters as they were.
class PipelinesTest : public testing::Test {
protected:
    void SetUp() override { fSaved = voPipeline::fInitialPipeParams; }
    void TearDown() override { voPipeline::fInitialPipeParams = fSaved; }
    voPipeline::PipelineParams fSaved;
};

// The pipeline's shared part, to read what construction left.
const vo3DPipelineBase& Shared(const voPipeline& pipe) {
    // Casting to a reference throws std::bad_cast when the pipeline lacks this base, so a wrong
    // type fails the test instead of being used.
    return dynamic_cast<const vo3DPipelineBase&>(pipe);
}

TEST_F(PipelinesTest, TheDeviceTypeChoosesThePipeline) {
    struct Case {
        uint32_t type;
        uint16_t index;
    };
    // OpenGL gives class 0x04A5; Direct3D, Metal and an unknown type give 0x04A4. Even a record
    // without a usable type therefore yields a pipeline and not null.
    for (const Case& c : {Case{Sel::kDevTypeOpenGL, 0x04A5}, Case{Sel::kDevTypeDirect3D, 0x04A4},
                          Case{Sel::kDevTypeMetal3, 0x04A4}, Case{Sel::kDevTypeUnknown, 0x04A4}}) {
        SCOPED_TRACE(c.type);
        const crG3DDeviceModeRecord rec = Record(c.type);
        PipePtr pipe(voMakePipeline(nullptr, 0, rec));
        ASSERT_NE(pipe, nullptr);
        EXPECT_EQ(pipe->ClassIndex(), c.index);
        EXPECT_EQ(pipe->GetInterface(c.index), pipe.get());
        EXPECT_EQ(pipe->GetInterface(0x0277), pipe.get());
        // Asks for the other concrete class. Both answer to the common index 0x0277, but neither
        // passes for its sibling.
        EXPECT_EQ(pipe->GetInterface(c.index == 0x04A5 ? 0x04A4 : 0x04A5), nullptr);
        EXPECT_EQ(pipe->GetErrorString(), ST::string());
        EXPECT_EQ(pipe->RefCnt(), 1);
        EXPECT_EQ(pipe->GetBackingScale(), 1.f);
        EXPECT_EQ(pipe->GetDesktopWidth(), 0);
    }
    // Known to the factory, never made by it.
    EXPECT_EQ(voFactory::Create(0x04A5), nullptr);
    EXPECT_TRUE(voFactory::DerivesFrom(0x0277, 0x04A4));
    EXPECT_STREQ(voFactory::GetNameOfClass(0x04A5), "voGLPipeline");
}

TEST_F(PipelinesTest, ConstructionValues) {
    struct Case {
        uint32_t type;
        bool windowed;
        uint32_t width, height, colorDepth;
    };
    // In a window the initial parameters' size wins over the mode's.
    for (const Case& c : {Case{Sel::kDevTypeOpenGL, true, 1024, 768, 0},
                          Case{Sel::kDevTypeDirect3D, true, 1024, 768, 16},
                          Case{Sel::kDevTypeDirect3D, false, 800, 600, 16},
                          Case{Sel::kDevTypeOpenGL, false, 800, 600, 0}}) {
        SCOPED_TRACE(testing::Message() << c.type << (c.windowed ? " windowed" : " full screen"));
        // These parameters are read during construction, so they are set before the pipeline is
        // made. The fixture restores them afterwards.
        voPipeline::fInitialPipeParams.Windowed = c.windowed;
        voPipeline::fInitialPipeParams.Width = 1024;
        voPipeline::fInitialPipeParams.Height = 768;
        voPipeline::fInitialPipeParams.VSync = true;
        const crG3DDeviceModeRecord rec = Record(c.type, 800, 600, 16);
        PipePtr pipe(voMakePipeline(nullptr, 0, rec));
        const vo3DPipelineBase& shared = Shared(*pipe);
        EXPECT_EQ(shared.GetOrigWidth(), c.width);
        EXPECT_EQ(shared.GetOrigHeight(), c.height);
        float w = 0, h = 0;
        pipe->GetSize(w, h);
        EXPECT_EQ(w, float(c.width));
        EXPECT_EQ(h, float(c.height));
        EXPECT_EQ(pipe->ColorDepth(), c.colorDepth) << "the OpenGL pipeline reports none";
        EXPECT_FLOAT_EQ(shared.GetTweaks().fDefaultPerspLayerScale, 1e-5f);
        EXPECT_FLOAT_EQ(shared.GetTweaks().fPerspLayerScale, 1e-5f);
        EXPECT_FLOAT_EQ(shared.GetTweaks().fPerspLayerTrans, 2e-5f);
        EXPECT_FLOAT_EQ(shared.GetTweaks().fDefaultLODBias, -0.25f);
        EXPECT_EQ(shared.GetAvRTWidth(), 1024);
        EXPECT_EQ(pipe->GetMaxLayersAtOnce(), std::numeric_limits<uint32_t>::max());
        EXPECT_EQ(pipe->GetViewStackSize(), 0u);
        EXPECT_EQ(pipe->GetDrawableTypeMask(), 1u) << "a new view shows kNormal only";
    }
}

// Runs the same calls on both pipelines, so each difference comes from the class and not from the
// input.
TEST_F(PipelinesTest, WhereTheOpenGLPipelineDoesLess) {
    const crG3DDeviceModeRecord glRec = Record(Sel::kDevTypeOpenGL);
    const crG3DDeviceModeRecord nullRec = Record(Sel::kDevTypeDirect3D);
    PipePtr gl(voMakePipeline(nullptr, 0, glRec));
    PipePtr null(voMakePipeline(nullptr, 0, nullRec));
    crRef<voRenderTarget> target(new voRenderTarget(0, 256, 256, 32), crStealRef);

    // Render targets: no stack at all on OpenGL.
    for (voPipeline* pipe : {gl.get(), null.get()})
        pipe->PushRenderTarget(target.Get());
    EXPECT_EQ(gl->PopRenderTarget(), nullptr);
    // After the push and the pop OpenGL has no current target either, so callers can't rely on
    // getting back what they pushed.
    EXPECT_EQ(Shared(*gl).GetRenderTarget(), nullptr);
    EXPECT_EQ(null->PopRenderTarget(), target.Get());

    // The camera and the layer depth offset do not reach the OpenGL view.
    crMatrix44 c2w, w2c;
    // The two matrices are inverses, and the view position is read from the camera-to-world one:
    // its translation of +5 gives (5, 0, 0). The OpenGL pipeline stays at the origin.
    c2w.SetTranslate(crVector3(5.f, 0.f, 0.f));
    w2c.SetTranslate(crVector3(-5.f, 0.f, 0.f));
    for (voPipeline* pipe : {gl.get(), null.get()}) {
        pipe->SetWorldToCamera(w2c, c2w);
        pipe->SetZBiasScale(1.f);
    }
    EXPECT_EQ(gl->GetViewPositionWorld(), crPoint3(0.f, 0.f, 0.f));
    EXPECT_EQ(null->GetViewPositionWorld(), crPoint3(5.f, 0.f, 0.f));
    EXPECT_EQ(gl->GetZBiasScale(), 0.f);
    EXPECT_FLOAT_EQ(null->GetZBiasScale(), 1.f);

    // Neither accepts a drawable, neither asks to skip a frame or sets gamma.
    std::vector<int16_t> spans{3};
    for (voPipeline* pipe : {gl.get(), null.get()}) {
        EXPECT_FALSE(pipe->PreRender(nullptr, spans));
        EXPECT_EQ(spans, std::vector<int16_t>{3}) << "the list is not touched";
        EXPECT_FALSE(pipe->BeginRender());
        EXPECT_FALSE(pipe->SetGamma(1.2f));
        EXPECT_FALSE(pipe->IsFullScreen());
        EXPECT_EQ(pipe->MakeTextFont("Courier", 8), nullptr);
        EXPECT_FALSE(pipe->CaptureScreen(nullptr));
        EXPECT_EQ(pipe->GetMaxAntiAlias(800, 600, 32), 0);
    }
}

TEST_F(PipelinesTest, EachPipelineInstallsAPlateManagerThatGoesWithIt) {
    for (uint32_t type : {uint32_t(Sel::kDevTypeOpenGL), uint32_t(Sel::kDevTypeDirect3D)}) {
        SCOPED_TRACE(type);
        const crG3DDeviceModeRecord rec = Record(type);
        // The manager is a single process-wide instance, so the loop destroys one pipeline before
        // it makes the next.
        PipePtr pipe(voMakePipeline(nullptr, 0, rec));
        voPlateManager* mgr = voPlateManager::Instance();
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(mgr->GetOwner(), pipe.get());
        EXPECT_TRUE(mgr->IsValid());
        EXPECT_EQ(mgr->GetPipeWidth(), 800u);

        // A plate user holds a plate through a handle; the plate goes with
        // the pipeline and the handle learns it.
        voPlate* plate = nullptr;
        // The manager is given the address of the local pointer and writes null there when the
        // plate dies.
        mgr->CreatePlate(&plate, 0.5f, 0.5f);
        ASSERT_NE(plate, nullptr);
        mgr->DrawToDevice(pipe.get()); // draws nothing, changes nothing
        EXPECT_EQ(mgr->GetFirstPlate(), plate);
        // Reset by hand while the plate pointer is still in scope, because destruction writes to
        // it. From here on mgr points to a destroyed object, so the check asks for the instance
        // again.
        pipe.reset();
        EXPECT_EQ(voPlateManager::Instance(), nullptr);
        EXPECT_EQ(plate, nullptr);
    }
}

// Frames of the page traversal over a node with a drawable.
class PipelineFramesTest : public scenetest::SceneTest {};

TEST_F(PipelineFramesTest, EnumeratedOpenGLAndNullPipelinesRunFrames) {
    test::XvfbServer xvfb("1024x768x24");
    ASSERT_TRUE(xvfb.Running());
    xvfb.Export();
    voX11DisplayHelper helper;
    voDisplayHelper::SetInstance(&helper);
    const crDisplayHndl display = helper.DefaultDisplay();
    ASSERT_NE(display, nullptr);
    crRef<Sel> sel(new Sel, crStealRef);
    sel->Enumerate(display);
    sel->RemoveUnusableDevModes(true);
    // Only enumeration needs the installed instance. The helper object itself stays alive to the
    // end of the test, because the pipelines below are still given its display.
    voDisplayHelper::SetInstance(nullptr);
    ASSERT_EQ(sel->GetDeviceRecords().size(), 2u) << "EGL and GLX";

    voSceneNode* node = MakeNode("Node");
    voDrawableSpans* d = MakeDrawable("D", {1, 2});
    // Links the drawable to the node, so that harvesting the node finds something to offer to the
    // pipeline.
    d->SetSceneNode(node->GetKey());
    voPageTreeMgr mgr;
    mgr.AddNode(node);
    voShadowCaster* caster = Make<voShadowCaster>("Caster");
    // Gives the caster one active reference up front. The count must still be 1 after every frame,
    // so a pipeline that takes references for a queued shadow has to give them back.
    caster->GetKey()->RefObject(voRefFlags::kActiveRef);

    std::vector<crG3DDeviceModeRecord> chosen;
    for (const crG3DDeviceRecord& rec : sel->GetDeviceRecords())
        chosen.emplace_back(rec, rec.GetModes()[0]);
    chosen.push_back(Record(Sel::kDevTypeMetal3));
    // Matches the chosen records by position: EGL and GLX both lead to the OpenGL class, and the
    // added Metal record to the other one.
    const uint16_t want[] = {0x04A5, 0x04A5, 0x04A4};
    for (size_t i = 0; i < chosen.size(); ++i) {
        SCOPED_TRACE(chosen[i].GetDevice()->GetDriverName().c_str());
        PipePtr pipe(voMakePipeline(display, 0, chosen[i]));
        EXPECT_EQ(pipe->ClassIndex(), want[i]);
        pipe->SetFOV(60.f, 45.f);
        pipe->SetDepth(0.3f, 500.f);
        // The view is set up once, before the first frame, and serves all three.
        pipe->RefreshMatrices();
        // Several frames on one pipeline show that the shadow queue starts empty each time: a
        // leftover entry would make its size 2 in the second frame.
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_FALSE(pipe->BeginRender());
            // Culled and harvested, but no drawable is accepted.
            EXPECT_EQ(mgr.Render(pipe.get()), 0);
            // The slave lives on the stack for one pass of the loop and is handed over by address.
            // EndRender empties the queue before the slave goes out of scope.
            voDirectShadowSlave slave;
            slave.fCaster = caster;
            pipe->SubmitShadowSlave(&slave);
            EXPECT_EQ(Shared(*pipe).GetShadowQueue().size(), 1u);
            pipe->EndRender();
            EXPECT_TRUE(Shared(*pipe).GetShadowQueue().empty()) << "emptied once a frame";
            EXPECT_EQ(caster->GetKey()->GetActiveRefs(), 1);
        }
        // Render returns 0 whether nodes were culled or drawables refused. The space tree tells
        // these apart: its node 0 is enabled, so the scene node did get through.
        ASSERT_NE(mgr.GetSpaceTree(), nullptr);
        EXPECT_FALSE(mgr.GetSpaceTree()->GetNode(0).IsDisabled()) << "the node was harvested";
    }
}

} // namespace
