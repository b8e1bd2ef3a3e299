// Layers read from pages written by the page writer, through the real
// resource manager: underlay references between layers of two pages.
#include "support/PageResMgr.h"
#include "support/UserData.h"
#include "vnDispatch/voDispatch.h"
#include "voDispatchBase.h"
#include "voResMgr/voResManager.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

class LayerPageTest : public test::PageResMgrFixture {
protected:
    // A plain layer on a new key of the page at loc.
    voLayer* MakeLayer(const char* name, const voLocation& loc) {
        auto* layer = new voLayer;
        fMgr->NewKey(name, layer, loc); // takes the reference
        layer->InitToDefault();
        return layer;
    }
    // Writes one object as the page at loc; returns the file's path.
    std::string WritePage(const voKey& key, const voLocation& loc, const char* page) {
        return WritePageFile({key}, loc, "LayerAge", page);
    }
};

// Two layers, each in its own page, whose records name each other as
// underlay. An underlay reference is an active one, so if both were asked
// for the two would hold each other loaded for ever (the leak checker
// watches the end of the run). The second record read is refused before it
// asks for its reference; the first layer lies over the second.
TEST_F(LayerPageTest, LayersNamingEachOtherAsUnderlayDoNotHoldEachOther) {
    const voLocation locA(0x170), locB(0x171);
    fMgr->CreatePage(locA, "LayerAge", "One");
    fMgr->CreatePage(locB, "LayerAge", "Two");
    voLayer* a = MakeLayer("A", locA);
    voLayer* b = MakeLayer("B", locB);
    const voKey keyA = a->GetKey();
    const voKey keyB = b->GetKey();

    // Each page is written while its layer lies over the other one.
    a->Attach(b);
    const std::string pageA = WritePage(keyA, locA, "One");
    a->Detach(b);
    b->Attach(a);
    const std::string pageB = WritePage(keyB, locB, "Two");
    b->Detach(a);
    fMgr->Unload(keyA);
    fMgr->Unload(keyB);
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_FALSE(keyA->ObjectIsLoaded());
    ASSERT_FALSE(keyB->ObjectIsLoaded());
    ASSERT_NE(fMgr->AddSinglePage(pageA.c_str()), nullptr);
    ASSERT_NE(fMgr->AddSinglePage(pageB.c_str()), nullptr);

    const size_t before = test::RefusalLines().size();
    const voKey readA = fMgr->FindKey(voUoid(locA, voLayer::Index(), "A"));
    const voKey readB = fMgr->FindKey(voUoid(locB, voLayer::Index(), "B"));
    ASSERT_TRUE(readA && readB);
    auto* layerA = voLayer::ConvertNoRef(readA->VerifyLoaded());
    auto* layerB = voLayer::ConvertNoRef(readB->VerifyLoaded());
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_TRUE(layerA && layerB);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
    EXPECT_EQ(layerA->GetUnderLay(), layerB);
    EXPECT_EQ(layerB->GetOverLay(), layerA);
    EXPECT_EQ(readA->GetActiveRefs(), 0) << "nothing asks for the upper layer";

    // Unloading the upper layer lets the lower one go as well.
    fMgr->Unload(readA);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_FALSE(readA->ObjectIsLoaded());
    EXPECT_FALSE(readB->ObjectIsLoaded());
}

} // namespace
