// An object that outlives its key's hold on it: the key is unregistered while
// someone else (a notice still on its way, say) holds the object, which goes
// later. The objects its references name must still be there when it goes,
// since it keeps plain pointers to them and its destructor reads them (a
// drawable its materials, a scene object its interfaces, a layer the layer
// beneath it); they go after it. Run under the sanitizers, a freed material or interface read
// by the destructor is a failed test.
#include "DrawableTestSupport.h"

#include "support/PageResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableSpans.h"
#include "voMessage/voMatRefMsg.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerInterface.h"

#include <gtest/gtest.h>

#include <vector>

namespace drawtest {
namespace {

const voLocation kLoc(0x1320);

class OutlivesKeyTest : public test::PageResMgrFixture {
protected:
    static void RunQueued() { crgResMgr::Dispatch()->MsgQueueProcess(); }
};

TEST_F(OutlivesKeyTest, DrawableGoesBeforeTheMaterialsItsKeyLetGo) {
    // A drawable with two materials, written into a page and read back, so
    // that the materials arrive through the drawable's own references.
    fMgr->CreatePage(kLoc, "LifeAge", "Page");
    auto* drawable = new voDrawableSpans;
    const voKey written = fMgr->NewKey("Drawable", drawable, kLoc);
    std::vector<voKey> keys{written};
    std::vector<voGeometrySpan*> spans;
    for (const char* name : {"MatA", "MatB"}) {
        auto* mat = new crGMaterial;
        keys.push_back(fMgr->NewKey(name, mat, kLoc));
        keys.push_back(mat->MakeBaseLayer()->GetKey());
        spans.push_back(MakeGeo(static_cast<float>(spans.size() + 1)));
        spans.back()->fMaterial = mat;
    }
    drawable->AppendDISpans(spans, voDrawable::kAllIndices, false);
    const std::string path = WritePageFile(keys, kLoc, "LifeAge", "Page");
    for (const voKey& key : keys)
        fMgr->Unload(key);
    keys.clear();
    fMgr->AddSinglePage(path.c_str());

    const voKey key = fMgr->FindKey(voUoid(kLoc, voDrawableSpans::Index(), "Drawable"));
    ASSERT_TRUE(key);
    fKeys.push_back(key);
    auto* d = voDrawableSpans::ConvertNoRef(key->VerifyLoaded());
    ASSERT_NE(d, nullptr);
    std::vector<voKey> matKeys;
    for (const char* name : {"MatA", "MatB"}) {
        matKeys.push_back(fMgr->FindKey(voUoid(kLoc, crGMaterial::Index(), name)));
        ASSERT_TRUE(matKeys.back());
        ASSERT_NE(matKeys.back()->ObjectIsLoaded(), nullptr) << name;
        fKeys.push_back(matKeys.back());
    }
    ASSERT_EQ(d->GetMaterials().size(), 2u);

    d->Ref();          // someone else still holds the drawable
    fMgr->Unload(key); // its key lets it go
    RunQueued();
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
    // Nothing else asked for the materials: the drawable's references alone
    // keep them, until the drawable goes.
    for (const voKey& mat : matKeys)
        EXPECT_NE(mat->ObjectIsLoaded(), nullptr) << mat->GetName().c_str();

    d->UnRef(); // the destructor looks up each material's key
    RunQueued();
    for (const voKey& mat : matKeys)
        EXPECT_EQ(mat->ObjectIsLoaded(), nullptr) << mat->GetName().c_str();
}

TEST_F(OutlivesKeyTest, SceneObjectGoesBeforeTheInterfaceItsKeyLetGo) {
    fMgr->CreatePage(kLoc, "LifeAge", "Objects");
    auto* so = new voSceneObject;
    const voKey soKey = fMgr->NewKey("Object", so, kLoc);
    fKeys.push_back(soKey);
    auto* di = new voDrawInterface;
    const voKey diKey = fMgr->NewKey("Draw", di, kLoc);
    fKeys.push_back(diKey);
    // The request the scene object's record makes for its draw interface.
    fMgr->AddViaNotify(diKey,
                       new voObjRefMsg(soKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                       voRefFlags::kActiveRef);
    RunQueued();
    ASSERT_EQ(so->GetDrawInterface(), di);
    ASSERT_EQ(di->GetOwner(), so);

    so->Ref();
    fMgr->Unload(soKey);
    RunQueued();
    ASSERT_EQ(diKey->ObjectIsLoaded(), di);
    EXPECT_EQ(di->GetOwner(), so);

    so->UnRef(); // the destructor tells its interface it has no owner now
    RunQueued();
    EXPECT_EQ(diKey->ObjectIsLoaded(), nullptr);
}

TEST_F(OutlivesKeyTest, LayerGoesBeforeTheUnderlayItsKeyLetGo) {
    fMgr->CreatePage(kLoc, "LifeAge", "Layers");
    auto* over = new voLayer;
    const voKey overKey = fMgr->NewKey("Over", over, kLoc);
    fKeys.push_back(overKey);
    auto* under = new voLayer;
    const voKey underKey = fMgr->NewKey("Under", under, kLoc);
    fKeys.push_back(underKey);
    // The request a layer's record makes for the layer beneath it.
    fMgr->AddViaNotify(underKey,
                       new voLayRefMsg(overKey, voRefMsg::kOnCreate, 0, voLayRefMsg::kUnderLay),
                       voRefFlags::kActiveRef);
    RunQueued();
    ASSERT_EQ(over->GetUnderLay(), under);
    ASSERT_EQ(under->GetOverLay(), over);

    over->Ref();
    fMgr->Unload(overKey);
    RunQueued();
    ASSERT_EQ(underKey->ObjectIsLoaded(), under);

    over->UnRef(); // the destructor unthreads itself from its underlay
    RunQueued();
    EXPECT_EQ(underKey->ObjectIsLoaded(), nullptr);
}

// An object that leaves its key itself (a refused record is dropped so)
// while it is held elsewhere keeps its references in the same way, and
// gives them back when it goes.
TEST_F(OutlivesKeyTest, LeavingTheKeyItselfKeepsTheReferencesUntilTheObjectGoes) {
    fMgr->CreatePage(kLoc, "LifeAge", "Leaving");
    auto* so = new voSceneObject;
    const voKey soKey = fMgr->NewKey("Leaver", so, kLoc);
    fKeys.push_back(soKey);
    auto* di = new voDrawInterface;
    const voKey diKey = fMgr->NewKey("LeaverDraw", di, kLoc);
    fKeys.push_back(diKey);
    fMgr->AddViaNotify(diKey,
                       new voObjRefMsg(soKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                       voRefFlags::kActiveRef);
    RunQueued();
    ASSERT_EQ(so->GetDrawInterface(), di);

    so->Ref();
    so->SetKey(voKey());
    RunQueued();
    EXPECT_EQ(soKey->ObjectIsLoaded(), nullptr);
    ASSERT_EQ(diKey->ObjectIsLoaded(), di);

    so->UnRef();
    RunQueued();
    EXPECT_EQ(diKey->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(diKey->GetNumNotifyCreated(), 0u) << "the request went with the object";
}

} // namespace
} // namespace drawtest
