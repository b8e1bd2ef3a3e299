#include "voGLight/voLightSpace.h"

#include "LightTestSupport.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voMatRefMsg.h"
#include "voMessage/voRenderMsg.h"

#include <gtest/gtest.h>

namespace {

using lighttest::LightTest;

bool Deliver(voLightSpace* space, crKeyedObject* light, uint8_t context) {
    crRef<voLightRefMsg> msg(new voLightRefMsg(voKey(), space->GetKey(), light, context),
                             crStealRef);
    return space->MsgReceive(msg.Get());
}

// The light space writes its light's key and, read back, asks for that light
// again; a removed light is replaced by the next one that arrives.
TEST_F(LightTest, LightSpaceKeepsOneLight) {
    auto* first = fMgr->AddLoaded<voOmniLightInfo>("First");
    auto* second = fMgr->AddLoaded<voSpotLightInfo>("Second");
    auto* space = fMgr->AddLoaded<voLightSpace>("Space");
    EXPECT_EQ(space->GetLightInfo(), nullptr);
    EXPECT_TRUE(Deliver(space, first, voRefMsg::kOnCreate));
    EXPECT_EQ(space->GetLightInfo(), first);

    const voKey key = space->GetKey();
    const std::string bytes = TakeRecord(space);
    crRef<voCreatable> hold(lighttest::ReadBack(fMgr, bytes), crStealRef);
    hold->Ref(); // the key holds the first reference
    Drain();
    auto* back = voLightSpace::ConvertNoRef(hold.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKey(), key);
    EXPECT_EQ(back->GetLightInfo(), first);
    EXPECT_EQ(lighttest::RecordOf(fMgr, back), bytes);

    struct Step {
        crKeyedObject* fLight;
        uint8_t fContext;
        crKeyedObject* fAfter;
    };
    const Step steps[] = {
        {first, voRefMsg::kOnRemove, nullptr},
        {second, voRefMsg::kOnRequest, second},
        {second, voRefMsg::kOnDestroy, nullptr},
        {first, voRefMsg::kOnReplace, first},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(Deliver(back, s.fLight, s.fContext));
        EXPECT_EQ(back->GetLightInfo(), s.fAfter) << int(s.fContext);
    }

    // A collision passes the light on (to nobody); anything else is left
    // unhandled, and nothing is evaluated.
    crRef<voCollideMsg> collide(new voCollideMsg, crStealRef);
    EXPECT_TRUE(back->MsgReceive(collide.Get()));
    Drain();
    EXPECT_EQ(back->GetLightInfo(), first);
    crRef<voRenderMsg> render(new voRenderMsg(nullptr), crStealRef);
    EXPECT_FALSE(back->MsgReceive(render.Get()));
    EXPECT_FALSE(back->IEval(0.0, 0.f, 0xFFFFFFFF));
}

} // namespace
