#include "dos.h"
#include "temptree.h"

#include <gtest/gtest.h>

TEST(Wildcards, Placeholder)
{
    EXPECT_TRUE(dos::matchPattern("*.*", "README"));
}
