// A particle system on a page of its own, joined to a scene object of
// another page, both written by the page writer and read back by the
// resource manager: whichever page goes first, the system's state modifier
// leaves the object's list with the system and is never reached once freed.
#include "voParticleSystem/voParticleSystem.h"

#include "support/PageResMgr.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voParticleSystem/voParticleSDLMod.h"
#include "voResMgr/voResManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const voLocation kObjectLoc(0x170);
const voLocation kEffectLoc(0x171);

class ParticlePageTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kObjectLoc, "GlueAge", "Objects"));
        ASSERT_TRUE(fMgr->CreatePage(kEffectLoc, "GlueAge", "Effects"));
        auto* so = new voSceneObject;
        const voKey soKey = fMgr->NewKey("Fountain", so, kObjectLoc); // takes the reference
        auto* sys = new voParticleSystem;
        const voKey sysKey = fMgr->NewKey("Spray", sys, kEffectLoc);
        sys->Init(1, 1, 8, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        so->AddModifier(sys);
        const std::string objects = WritePageFile({soKey}, kObjectLoc, "GlueAge", "Objects");
        const std::string effects = WritePageFile({sysKey}, kEffectLoc, "GlueAge", "Effects");
        fMgr->Unload(soKey);
        fMgr->Unload(sysKey);
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_TRUE(fMgr->AddSinglePage(objects.c_str()));
        ASSERT_TRUE(fMgr->AddSinglePage(effects.c_str()));
    }
};

// Reading the object reads the system of the other page, which joins the
// object with its state modifier; then one page's object is dropped.
TEST_F(ParticlePageTest, EitherPageMayGoFirst) {
    for (const bool objectFirst : {true, false}) {
        SCOPED_TRACE(objectFirst ? "object's page first" : "system's page first");
        const voKey soKey = fMgr->FindKey(voUoid(kObjectLoc, voSceneObject::Index(), "Fountain"));
        const voKey sysKey = fMgr->FindKey(voUoid(kEffectLoc, voParticleSystem::Index(), "Spray"));
        ASSERT_TRUE(soKey && sysKey);
        auto* so = voSceneObject::ConvertNoRef(soKey->VerifyLoaded());
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_NE(so, nullptr);
        auto* sys = voParticleSystem::ConvertNoRef(sysKey->ObjectIsLoaded());
        ASSERT_NE(sys, nullptr) << "the object's reference reads the system";
        ASSERT_EQ(so->GetNumModifiers(), 2u);
        EXPECT_EQ(so->GetModifier(0), sys);
        ASSERT_NE(sys->GetParticleSDLMod(), nullptr);
        EXPECT_EQ(so->GetModifier(1), sys->GetParticleSDLMod());

        if (objectFirst) {
            // The object goes while the system still holds it as target.
            fMgr->Unload(soKey);
            crgResMgr::Dispatch()->MsgQueueProcess();
            EXPECT_EQ(sysKey->ObjectIsLoaded(), nullptr) << "only the object held the system";
        } else {
            fMgr->Unload(sysKey);
            crgResMgr::Dispatch()->MsgQueueProcess();
            ASSERT_EQ(soKey->ObjectIsLoaded(), so);
            EXPECT_EQ(so->GetNumModifiers(), 0u) << "the system and its glue left together";
            fMgr->Unload(soKey);
            crgResMgr::Dispatch()->MsgQueueProcess();
        }
    }
}

} // namespace
