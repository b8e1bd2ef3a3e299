// Hard regions take the camera position from the pipeline of each render
// message.
#include "voIntersect/voHardRegion.h"

#include "TestPipeline.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/crG3DDeviceSelector.h"

#include <gtest/gtest.h>

namespace {

// Shows the camera test of a plane region.
class CameraPlanes : public voHardRegionPlanes {
public:
    bool CameraIsInside() const { return ICameraInside(); }
};

crMatrix44 At(const crPoint3& pos) {
    crMatrix44 m;
    m.Reset();
    m.SetTranslate(crVector3(pos.fX, pos.fY, pos.fZ));
    return m;
}

TEST(HardRegionCamera, RenderMessagesBringThePipelinesCameraPosition) {
    crG3DDeviceModeRecord mode;
    test::TestPipeline pipe(&mode);
    crRef<CameraPlanes> below(new CameraPlanes, crStealRef); // z <= 0
    below->AddPlane(crVector3(0, 0, 1), crPoint3(0, 0, 0));

    const struct {
        crPoint3 camera;
        bool inside;
    } cases[] = {
        {crPoint3(0, 0, -1), true}, {crPoint3(3, 4, 0.5f), false}, {crPoint3(0, 0, 0), true}};
    for (const auto& c : cases) {
        const crMatrix44 c2w = At(c.camera);
        crMatrix44 w2c;
        c2w.GetInverse(&w2c);
        pipe.SetWorldToCamera(w2c, c2w);

        crRef<voRenderMsg> msg(new voRenderMsg(&pipe), crStealRef);
        EXPECT_TRUE(below->MsgReceive(msg.Get()));
        EXPECT_EQ(below->CameraIsInside(), c.inside);
        EXPECT_FALSE(below->CameraInside()); // nothing sets the inside bit
    }

    // A render message without a pipeline is taken and changes nothing.
    crRef<voRenderMsg> empty(new voRenderMsg(nullptr), crStealRef);
    EXPECT_TRUE(below->MsgReceive(empty.Get()));
    EXPECT_TRUE(below->CameraIsInside());
}

} // namespace
