// A morph sequence on a page of its own, listed by a scene object of another
// page: whichever page goes first, the sequence's state modifier leaves the
// object's list with the sequence.
#include "support/ModifierPages.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voMorphSequenceSDLMod.h"

#include <gtest/gtest.h>

namespace {

class MorphPageTest : public test::ModifierPageFixture {};

TEST_F(MorphPageTest, EitherPageMayGoFirst) {
    WritePages(new voMorphSequence);
    CheckEitherPageMayGoFirst([](voModifier* mod) -> voModifier* {
        return voMorphSequenceSDLMod::ConvertNoRef(voMorphSequence::ConvertNoRef(mod)->GetSDLMod());
    });
}

} // namespace
