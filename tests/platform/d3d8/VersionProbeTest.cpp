/*
 * Pins the version numbers the probes answer: two must match exactly, while DirectDraw only has a
 * lower bound.
 */
#include "platform/d3d8/VersionProbe.h"

#include <gtest/gtest.h>

namespace platform::d3d8
{
namespace
{

TEST(VersionProbe, AnswersTheVersionsOurLayersProvide)
{
    EXPECT_EQ(getDXVersion(), 0x801u);
    EXPECT_EQ(getDirectInputVersion(), 0x800u);
    EXPECT_GE(getDirectDrawVersion(), 0x700u);
}

} // namespace
} // namespace platform::d3d8
