#include "voStatGather/voStatGatherCreatable.h"

#include "vnFactory/voFactory.h"

#include <gtest/gtest.h>

// The class is registered for its index and name only: a stream that names
// it gives no object.
TEST(AutoProfile, KnownToTheFactoryButNeverMade) {
    EXPECT_STREQ(voFactory::GetNameOfClass(0x00C5), "voAutoProfile");
    EXPECT_EQ(voFactory::Create(0x00C5), nullptr);
    EXPECT_TRUE(voFactory::DerivesFrom(crKeyedObjectIDX, 0x00C5));
    EXPECT_TRUE(voFactory::DerivesFrom(voReceiverIDX, 0x00C5));
    EXPECT_FALSE(voFactory::DerivesFrom(voMessageIDX, 0x00C5));
}
