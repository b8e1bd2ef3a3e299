// A morph sequence on a page of its own, joined to a scene object of another
// page, both written by the page writer and read back by the resource
// manager: whichever page goes first, the sequence's state modifier leaves
// the object's list with the sequence and is never reached once freed.
#include "support/PageResMgr.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voDrawable/voMorphSequence.h"
#include "voModifier/voMorphSequenceSDLMod.h"

#include <gtest/gtest.h>

namespace {

const voLocation kObjectLoc(0x180);
const voLocation kMorphLoc(0x181);

class MorphPageTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kObjectLoc, "GlueAge", "Objects"));
        ASSERT_TRUE(fMgr->CreatePage(kMorphLoc, "GlueAge", "Morphs"));
        auto* so = new voSceneObject;
        const voKey soKey = fMgr->NewKey("Face", so, kObjectLoc); // takes the reference
        const voKey seqKey = fMgr->NewKey("Smile", new voMorphSequence, kMorphLoc);
        so->AddModifier(voMorphSequence::ConvertNoRef(seqKey->ObjectIsLoaded()));
        const std::string objects = WritePageFile({soKey}, kObjectLoc, "GlueAge", "Objects");
        const std::string morphs = WritePageFile({seqKey}, kMorphLoc, "GlueAge", "Morphs");
        fMgr->Unload(soKey);
        fMgr->Unload(seqKey);
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_TRUE(fMgr->AddSinglePage(objects.c_str()));
        ASSERT_TRUE(fMgr->AddSinglePage(morphs.c_str()));
    }
};

// Reading the object reads the sequence of the other page, which joins the
// object with its state modifier; then one page's object is dropped.
TEST_F(MorphPageTest, EitherPageMayGoFirst) {
    for (const bool objectFirst : {true, false}) {
        SCOPED_TRACE(objectFirst ? "object's page first" : "sequence's page first");
        const voKey soKey = fMgr->FindKey(voUoid(kObjectLoc, voSceneObject::Index(), "Face"));
        const voKey seqKey = fMgr->FindKey(voUoid(kMorphLoc, voMorphSequence::Index(), "Smile"));
        ASSERT_TRUE(soKey && seqKey);
        auto* so = voSceneObject::ConvertNoRef(soKey->VerifyLoaded());
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_NE(so, nullptr);
        auto* seq = voMorphSequence::ConvertNoRef(seqKey->ObjectIsLoaded());
        ASSERT_NE(seq, nullptr) << "the object's reference reads the sequence";
        ASSERT_EQ(so->GetNumModifiers(), 2u);
        EXPECT_EQ(so->GetModifier(0), seq);
        ASSERT_NE(voMorphSequenceSDLMod::ConvertNoRef(seq->GetSDLMod()), nullptr);
        EXPECT_EQ(so->GetModifier(1), seq->GetSDLMod());

        if (objectFirst) {
            // The object goes while the sequence still holds it as target.
            fMgr->Unload(soKey);
            crgResMgr::Dispatch()->MsgQueueProcess();
            EXPECT_EQ(seqKey->ObjectIsLoaded(), nullptr) << "only the object held the sequence";
        } else {
            fMgr->Unload(seqKey);
            crgResMgr::Dispatch()->MsgQueueProcess();
            ASSERT_EQ(soKey->ObjectIsLoaded(), so);
            EXPECT_EQ(so->GetNumModifiers(), 0u) << "the sequence and its glue left together";
            fMgr->Unload(soKey);
            crgResMgr::Dispatch()->MsgQueueProcess();
        }
    }
}

} // namespace
