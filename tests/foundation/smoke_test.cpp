/*
 * Checks that the foundation library links and reports version "1".
 */
#include <gtest/gtest.h>

namespace qkl { const char* foundationVersion(); }

TEST(Foundation, Links) { EXPECT_STREQ(qkl::foundationVersion(), "1"); }
