/*
 * Checks the build identity reported by voProduct: exact names and numbers, then only the shape of
 * the tag and UUID, and last the product string joined from them.
 */
#include "CoreLib/voProduct.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

TEST(voProductTest, BuildIdentification) {
    EXPECT_STREQ(voProduct::CoreName(), "ZelLive");
    EXPECT_STREQ(voProduct::LongName(), "Zel Live");
    EXPECT_EQ(voProduct::BranchId(), 1u);
    EXPECT_EQ(voProduct::BuildId(), 918u);
    EXPECT_EQ(voProduct::BuildType(), 50u);

    std::string tag = voProduct::Tag();
    ASSERT_EQ(tag.size(), 7u);
    // The cast matters because std::isxdigit is undefined for negative char values.
    for (char c : tag)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << tag;

    // Text groups of 8-4-4-4-12 digits put hyphens at these indices.
    std::string uuid = voProduct::UUID();
    ASSERT_EQ(uuid.size(), 36u);
    for (size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(uuid[i], '-');

    EXPECT_EQ(voProduct::ProductString(),
              ST::string("ZelLive.1.918 - ") + tag.c_str() + " - External.Release");
    // Built once and kept.
    EXPECT_EQ(&voProduct::ProductString(), &voProduct::ProductString());
}

} // namespace
