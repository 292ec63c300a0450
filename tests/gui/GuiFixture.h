// The fixture most GUI tests share: an initialised test System and an empty journal.
#pragma once

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace guitest
{
class GuiFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        journal().clear();
        ASSERT_TRUE(system.init());
    }
    void TearDown() override { journal().clear(); }
    TestSystem system;
};
} // namespace guitest
