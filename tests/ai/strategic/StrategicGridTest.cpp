// The strategic map's grid blocks: layers, the cell temperature record and the walk up the
// 41-node temperature tree.
#include "ai/strategic/StrategicGrid.h"
#include "ai/strategic/Strategy.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace strategictest
{
namespace
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// The table is written from parent to children, the reverse of what parentOf answers, so it does
// not simply repeat the lookup.
TEST(StrategicGridTest, TreeParents)
{
    // The tree as children under their parent.
    const std::map<i32, std::vector<i32>> children = {
        {0, {1, 2}},    {1, {3, 4}},    {2, {5, 6}},    {3, {7, 9, 13}},       {4, {8, 10, 15}},
        {7, {11, 12}},  {8, {14, 16}},  {11, {17, 18}}, {12, {19, 20}},        {13, {21, 22}},
        {14, {23, 24}}, {16, {25, 26}}, {15, {27, 28}}, {5, {29, 30, 31, 32}}, {6, {33, 34, 35, 36, 37, 38}},
        {38, {39, 40}},
    };
    i32 listed = 0;
    for (const auto& [parent, nodes] : children)
        for (i32 node : nodes)
        {
            EXPECT_EQ(CellTemperature::parentOf(node), parent) << node;
            ++listed;
        }
    // 41 nodes less the top one: shows that the table above leaves no node out.
    EXPECT_EQ(listed, 40);
    // The top and numbers outside the tree share the answer -1, so a walk has to test for 0 before
    // it goes on.
    for (i32 node : {0, -1, 41})
        EXPECT_EQ(CellTemperature::parentOf(node), -1) << node;
    // Every node reaches the top in at most six steps.
    for (i32 node = 0; node < 41; ++node)
    {
        i32 steps = 0;
        // The limit also ends a walk that never meets 0, such as one caught in a loop or stuck at
        // -1. The longest chains in the table, like 17 -> 11 -> 7 -> 3 -> 1 -> 0, take five steps.
        for (i32 n = node; n != 0; n = CellTemperature::parentOf(n))
            ASSERT_LE(++steps, 6) << node;
    }
}

TEST(StrategicGridTest, InfluenceWalk)
{
    TemperatureTreeModifiers factors;
    for (i32 n = 0; n < 41; ++n)
        factors.nodes[size_t(n)] = 1.0f + 0.5f * f32(n); // node n: 1 + n/2
    struct Case
    {
        i32 node;
        f32 value;
        // Only nodes 0 to 4 have a sum and a weight. Deeper nodes pass their factor up the path
        // but store nothing.
        std::array<f32, 5> sums;
        std::array<f32, 5> weights; // after a weight of 0.5
    };
    const Case cases[] = {
        // Only the top.
        {0, 2.0f, {2.0f, 0, 0, 0, 0}, {0.5f, 1, 1, 1, 1}},
        // 4 -> 1 -> 0: sums[4] 3 x 2, sums[1] 1.5 x 6, sums[0] 1 x 9.
        {4, 2.0f, {9.0f, 9.0f, 0, 0, 6.0f}, {0.5f, 0.5f, 1, 1, 0.5f}},
        // 39 -> 38 -> 6 -> 2 -> 0: 1 x 20.5 x 20 x 4 = 1640; sums[2] 2 x 1640, sums[0] 1 x 3280.
        {39, 1.0f, {3280.0f, 0, 3280.0f, 0, 0}, {0.5f, 1, 0.5f, 1, 1}},
        // Outside the tree: nothing.
        {41, 5.0f, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
        {-1, 5.0f, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        CellTemperature cell;
        // The weight 0.5 multiplies the weights along the path and leaves the sums alone.
        cell.add(factors, c.node, c.value, 0.5f);
        for (size_t k = 0; k < 5; ++k)
        {
            EXPECT_FLOAT_EQ(cell.sums[k], c.sums[k]) << "node " << c.node << " sum " << k;
            EXPECT_FLOAT_EQ(cell.weights[k], c.weights[k]) << "node " << c.node << " weight " << k;
        }
    }
}

TEST(StrategicGridTest, WeightedStrengthsAndReset)
{
    TemperatureTreeModifiers factors;
    const i32 node = 3; // 3 -> 1 -> 0
    // Six factors per node lie in one flat array: node 3 owns entries 18 to 23, which become 1 to
    // 6.
    for (i32 k = 0; k < 6; ++k)
        factors.combatStrengths[size_t(node * 6 + k)] = f32(k + 1);
    factors.nodes[1] = 2.0f;
    CellTemperature cell;
    const f32 strengths[6] = {1, 0, 0, 0, 0, 2}; // 1 x 1 + 6 x 2 = 13
    // The 0.5 scales the strengths, 13 x 0.5 = 6.5; the 0.25 goes to the weights. Node 1 then
    // doubles the value to 13, and the top passes it on unchanged.
    cell.addStrengths(factors, node, strengths, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(cell.sums[3], 6.5f);
    EXPECT_FLOAT_EQ(cell.sums[1], 13.0f);
    EXPECT_FLOAT_EQ(cell.sums[0], 13.0f);

    const f32 none[6] = {};
    cell.addStrengths(factors, 4, none, 3.0f, 0.5f);
    EXPECT_FLOAT_EQ(cell.sums[4], 0.0f) << "zero inputs add nothing";
    EXPECT_FLOAT_EQ(cell.sums[0], 13.0f);
    EXPECT_FLOAT_EQ(cell.weights[4], 0.5f) << "but still multiply the weights";
    // Nodes 1 and 0 lie on both paths, so their weights collect both factors: 0.25 x 0.5 = 0.125.
    // Node 4 has only the second.
    EXPECT_FLOAT_EQ(cell.weights[1], 0.125f);
    EXPECT_FLOAT_EQ(cell.weights[0], 0.125f);
    // A weight of 0 would wipe the weights if node 41 were accepted, so the unchanged 0.125 shows
    // that it was ignored.
    cell.addStrengths(factors, 41, strengths, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(cell.weights[0], 0.125f);

    // Weights go back to 1 and not 0, because they are only ever multiplied.
    cell.reset();
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(cell.sums[k], 0.0f);
        EXPECT_EQ(cell.weights[k], 1.0f);
    }
}

TEST(StrategicGridTest, Layers)
{
    MapLayer layer(3, 2);
    EXPECT_EQ(layer.getWidth(), 3u);
    EXPECT_EQ(layer.getHeight(), 2u);
    ASSERT_NE(layer.values(), nullptr);
    ASSERT_EQ(layer.size(), 6u);
    layer.fill(1.5f);
    layer[5] = 2.0f;
    EXPECT_EQ(layer[0], 1.5f);
    EXPECT_EQ(layer[5], 2.0f);
    StatusMap status(1, 1);
    status.fill(StatusNeutral);
    EXPECT_EQ(status[0], StatusNeutral);

    // A size no level has is refused with the allocation message; the sizes stay.
    testsupport::LogCapture log;
    // Multiplied in 32 bits these sizes would wrap round to 1 and look like a tiny layer.
    MapLayer huge(0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(huge.values(), nullptr);
    EXPECT_EQ(huge.size(), 0u);
    EXPECT_EQ(huge.getWidth(), 0xFFFFFFFFu);
    // Must do nothing on a layer without cells, and must not log either: the list below allows
    // exactly one message.
    huge.fill(1.0f);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"AI::Allocation failed"});
}
} // namespace
} // namespace strategictest
