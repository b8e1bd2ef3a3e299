// A layer with a texture answers the renderer's texture-remake broadcast by
// handing itself to the renderer to check; without one it is not asked.
#include "SurfaceTestSupport.h"

#include "PubUtilLib/voPipeline/TestPipeline.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voMatRefMsg.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace surfacetest;

namespace {

// Stands in for the renderer and records the layers handed to it. The fixture below gives a layer
// its texture by direct message, then broadcasts a texture-remake message carrying this pipeline,
// and the test reads the recorded list to see which layers answered.
class CheckingPipeline : public test::TestPipeline {
public:
    using TestPipeline::TestPipeline;
    void CheckTextureRef(voLayerInterface* layer) override { fChecked.push_back(layer); }
    std::vector<voLayerInterface*> fChecked;
};

class LayerTextureTest : public SurfaceFixture {
protected:
    void SetUp() override {
        SurfaceFixture::SetUp();
        fMode.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeOpenGL);
        fMode.fMode.SetWidth(640);
        fMode.fMode.SetHeight(480);
        fMode.fMode.SetColorDepth(32);
        // The pipeline is built on a pointer to fMode, so the mode is filled in first and has to
        // outlive it. TearDown resets the pipeline before the base fixture goes.
        fPipe = std::make_unique<CheckingPipeline>(&fMode);
    }
    void TearDown() override {
        fPipe.reset();
        SurfaceFixture::TearDown();
    }
    void Broadcast() { vogDispatch::MsgSend(new voPipeTexMakeMsg(fPipe.get())); }
    // Delivers the reference message straight to the layer, without the dispatcher, so the change
    // has taken effect on return. The sender's own reference is dropped afterwards.
    void SendTexture(voLayer* layer, uint8_t context, crKeyedObject* ref) {
        auto* msg = new voLayRefMsg(layer->GetKey(), context, 0, voLayRefMsg::kTexture);
        msg->SetContext(context);
        msg->SetRef(ref);
        layer->MsgReceive(msg);
        msg->UnRef();
    }

    crG3DDeviceModeRecord fMode;
    std::unique_ptr<CheckingPipeline> fPipe;
};

TEST_F(LayerTextureTest, OnlyLayersWithATextureAreChecked) {
    voLayer* textured = MakeLayer("Textured");
    voLayer* plain = MakeLayer("Plain");
    voMipmap* tex = Make<voMipmap>("Tex");
    crKeyedObject* notABitmap = Make<crKeyedObject>("Other");

    SendTexture(textured, voRefMsg::kOnCreate, tex);
    SendTexture(plain, voRefMsg::kOnCreate, notABitmap);
    Broadcast();
    // Comparing the whole list also catches a layer checked twice, or the plain one accepting an
    // object that is no image.
    EXPECT_EQ(fPipe->fChecked, (std::vector<voLayerInterface*>{textured}));

    // Losing the texture, or having it replaced by something that is not an
    // image, ends the checks.
    fPipe->fChecked.clear();
    SendTexture(textured, voRefMsg::kOnReplace, notABitmap);
    Broadcast();
    EXPECT_TRUE(fPipe->fChecked.empty());
    SendTexture(textured, voRefMsg::kOnRequest, tex);
    // The request puts the texture back first, so the destroy has something to remove.
    SendTexture(textured, voRefMsg::kOnDestroy, tex);
    Broadcast();
    EXPECT_TRUE(fPipe->fChecked.empty());
}

} // namespace
