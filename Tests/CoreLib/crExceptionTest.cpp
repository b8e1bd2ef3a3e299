/*
 * Checks that a crException keeps its error code and signed 64-bit parameter and turns both into
 * the text "name (parameter)", across the full range of the parameter. The bad-parameter exception
 * must also be catchable as std::exception.
 */
#include "CoreLib/crException.h"

#include <gtest/gtest.h>

#include <string>

TEST(crException, TextIsEnumeratorNameAndParameter) {
    struct Case {
        crErrorEnum error;
        int64_t param;
        const char* text;
    };
    const Case cases[] = {
        {kNo_crError, 0, "kNo_crError (0)"},
        {kNilParam_crError, 7, "kNilParam_crError (7)"},
        {kBadParam_crError, -1, "kBadParam_crError (-1)"},
        {kInternal_crError, INT64_MAX, "kInternal_crError (9223372036854775807)"},
        {kOS_crError, INT64_MIN, "kOS_crError (-9223372036854775808)"},
    };
    for (const Case& c : cases) {
        crException e(c.error, c.param);
        EXPECT_STREQ(e.what(), c.text);
        EXPECT_EQ(e.fError, c.error);
        EXPECT_EQ(e.fParam, c.param);
    }
}

TEST(crException, BadParamIsThrownAndCaughtAsStandardException) {
    try {
        throw crBadParamException();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "kBadParam_crError (0)");
        const auto* core = dynamic_cast<const crException*>(&e);
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(core->fError, kBadParam_crError);
        // Leaving from the handler skips the FAIL below, which is reached when the throw above
        // produces no exception.
        return;
    }
    FAIL() << "nothing was thrown";
}
