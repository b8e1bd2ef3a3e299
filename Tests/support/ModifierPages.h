// ModifierPageFixture: a modifier on a page of its own, listed by a scene
// object of another page, both written by the page writer and read back by
// the real resource manager, for modifiers that add state glue of their own
// to their target. Whichever page goes first, the glue must leave the
// object's list with its modifier and never be reached once freed (the
// sanitizers watch that). Header-only, like PageResMgrFixture.
#pragma once

#include "support/PageResMgr.h"
#include "vnModifier/voModifier.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace test {

class ModifierPageFixture : public PageResMgrFixture {
protected:
    static constexpr voLocation kObjectLoc = voLocation(0x170);
    static constexpr voLocation kModifierLoc = voLocation(0x171);

    // Writes the pages: the object "Holder" listing mod, and mod as "Mod"
    // (its key takes mod's reference); drops both objects and registers both
    // files.
    void WritePages(voModifier* mod) {
        ASSERT_TRUE(fMgr->CreatePage(kObjectLoc, "GlueAge", "Objects"));
        ASSERT_TRUE(fMgr->CreatePage(kModifierLoc, "GlueAge", "Modifiers"));
        fModClass = mod->ClassIndex();
        auto* so = new voSceneObject;
        const voKey soKey = fMgr->NewKey("Holder", so, kObjectLoc); // takes the reference
        const voKey modKey = fMgr->NewKey("Mod", mod, kModifierLoc);
        so->AddModifier(mod);
        const std::string objects = WritePageFile({soKey}, kObjectLoc, "GlueAge", "Objects");
        const std::string mods = WritePageFile({modKey}, kModifierLoc, "GlueAge", "Modifiers");
        fMgr->Unload(soKey);
        fMgr->Unload(modKey);
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_TRUE(fMgr->AddSinglePage(objects.c_str()));
        ASSERT_TRUE(fMgr->AddSinglePage(mods.c_str()));
    }

    // Reads the object, which reads the modifier of the other page; the
    // modifier joins with its glue (glueOf gives it). Then one page's object
    // is dropped, the object's first, then, read again, the modifier's.
    void CheckEitherPageMayGoFirst(const std::function<voModifier*(voModifier*)>& glueOf) {
        for (const bool objectFirst : {true, false}) {
            SCOPED_TRACE(objectFirst ? "object's page first" : "modifier's page first");
            const voKey soKey = fMgr->FindKey(voUoid(kObjectLoc, voSceneObject::Index(), "Holder"));
            const voKey modKey = fMgr->FindKey(voUoid(kModifierLoc, fModClass, "Mod"));
            ASSERT_TRUE(soKey && modKey);
            auto* so = voSceneObject::ConvertNoRef(soKey->VerifyLoaded());
            crgResMgr::Dispatch()->MsgQueueProcess();
            ASSERT_NE(so, nullptr);
            auto* mod = voModifier::ConvertNoRef(modKey->ObjectIsLoaded());
            ASSERT_NE(mod, nullptr) << "the object's reference reads the modifier";
            ASSERT_EQ(so->GetNumModifiers(), 2u);
            EXPECT_EQ(so->GetModifier(0), mod);
            ASSERT_NE(glueOf(mod), nullptr);
            EXPECT_EQ(so->GetModifier(1), glueOf(mod));

            if (objectFirst) {
                // The object goes while the modifier still holds it as target.
                fMgr->Unload(soKey);
                crgResMgr::Dispatch()->MsgQueueProcess();
                EXPECT_EQ(modKey->ObjectIsLoaded(), nullptr) << "only the object held it";
            } else {
                fMgr->Unload(modKey);
                crgResMgr::Dispatch()->MsgQueueProcess();
                ASSERT_EQ(soKey->ObjectIsLoaded(), so);
                EXPECT_EQ(so->GetNumModifiers(), 0u) << "the modifier and its glue left together";
                fMgr->Unload(soKey);
                crgResMgr::Dispatch()->MsgQueueProcess();
            }
        }
    }

private:
    uint16_t fModClass = 0;
};

} // namespace test
