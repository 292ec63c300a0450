// A side's strategic map: cells and tables, the best cells, the resumable blur, the cell
// status rules and the pass over a small test world of AI objects.
#include "FakeSAI.h"
#include "SAIMapTestWorld.h"
#include "StrategicTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AIRegistry.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/Strategy.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

namespace strategictest
{
namespace
{
// Exercises SAIMap from its static helpers up to whole passes over a small TestWorld, and ends
// with the console command that sets the threshold speed. A pass takes the objects from the world
// and some entries from the side's computeConditionals, fills the buffer that is not the front,
// and swaps the two when it is done. Results must therefore be read with a getFront() taken after
// the pass. SteppedClock replaces real time where a pass or a blur has to stop part way and
// resume. The constants here are indices into the 48 entries of a conditionals table.
constexpr size_t Security = 13, Infantry = 8, AntiTank = 10, HeavyAttack = 11, FastAttack = 12,
                 AverageStrategic = 14, AttackStrategic = 15, DefenceStrategic = 16, Naval = 3, AntiAir = 6,
                 UnitConstant = 47;

// A side-1 strategic AI that counts its table calls.
struct Side1 final : aitest::FakeSAI
{
    // Entry 23 gets a value the map does not compute, so finding 7 in the finished table shows
    // that the pass calls this and keeps what it wrote. The opposing table is left alone.
    void computeConditionals(Conditionals& own, Conditionals&) override
    {
        ++computed;
        own[23] = 7.0f; // NumberOfFriendlyAreas, as the side fills it
    }
    i32 computed = 0;
};

void runPass(SAIMap& map, ISAI& sai)
{
    // The 100 seconds are ample for these small maps, so one call must finish the pass. A failed
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(map.update(sai, 100.0f));
}

TEST(SAIMapTest, NewMapCellsAndTables)
{
    // Four columns and two rows over 400 x 100 give cells of 100 x 50, so the cell radius is half
    // the diagonal, from 50 and 25.
    SAIMap map(2, 4, 2, 0.0f, 0.0f, 400.0f, 100.0f, nullptr);
    ASSERT_TRUE(map.isComplete());
    // Compares addresses: without modifiers of its own the map refers to the shared default
    // object.
    EXPECT_EQ(&map.getTemperatureTreeModifiers(), &TemperatureTreeModifiers::getDefault());
    EXPECT_FLOAT_EQ(map.getCellRadius(), std::sqrt(50.0f * 50.0f + 25.0f * 25.0f));
    EXPECT_EQ(map.getFront(), 0);
    for (i32 b = 0; b < 2; ++b)
    {
        for (size_t i = 0; i < 48; ++i)
        {
            // Security is a product of healths and has to start at 1, since a start of 0 would
            // keep it at 0 whatever is multiplied in. UnitConstant starts at 1 as well.
            const f32 expected = i == Security || i == UnitConstant ? 1.0f : 0.0f;
            EXPECT_EQ(map.getOwnConditionals(b)[i], expected) << i;
            EXPECT_EQ(map.getOpposingConditionals(b)[i], expected) << i;
        }
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(map.getStatus(b)[i], StatusNeutral);
            EXPECT_EQ(map.getWeight(b)[i], 1.0f);
            EXPECT_EQ(map.getBalance(b)[i], 0.0f);
        }
    }
    // Unset, the threshold speed is one no unit reaches.
    EXPECT_EQ(map.getThresholdSpeed(), FLT_MAX);

    struct Case
    {
        f32 x, z;
        bool inside;
        i32 column, row;
    };
    // Cells are 100 wide and 50 deep: x = 150 gives column 1 and z = 50 row 1. The far edge is
    // already outside, 400 / 100 = 4 with columns 0 to 3. A NaN answers column -1 and false.
    const Case cases[] = {
        {0.0f, 0.0f, true, 0, 0},        {399.9f, 99.9f, true, 3, 1}, {400.0f, 10.0f, false, 4, 0},
        {-50.0f, 10.0f, true, 0, 0},     // less than a cell below: truncates to 0
        {-100.0f, 10.0f, false, -1, 0}, {150.0f, 50.0f, true, 1, 1}, {NAN, 10.0f, false, -1, 0},
    };
    for (const Case& c : cases)
    {
        // The 99s show that column and row are written even when the answer is false.
        i32 column = 99, row = 99;
        EXPECT_EQ(map.worldToCell(column, row, Vec3(c.x, 5.0f, c.z)), c.inside) << c.x << "," << c.z;
        EXPECT_EQ(column, c.column) << c.x;
        EXPECT_EQ(row, c.row) << c.z;
    }
}

TEST(SAIMapTest, BestCells)
{
    MapLayer layer(3, 2);
    const f32 values[] = {1.0f, 5.0f, 3.0f, 5.0f, -2.0f, 4.0f};
    for (size_t i = 0; i < 6; ++i)
        layer[i] = values[i];
    i32 top3[3];
    SAIMap::findBestCells(layer, 3, top3);
    EXPECT_EQ(std::vector<i32>(top3, top3 + 3), (std::vector<i32>{1, 3, 5})) << "equal values: earlier first";
    // Asks for more cells than the layer has: the six cells come in falling order of value and the
    // two slots left over get -1.
    i32 all[8];
    SAIMap::findBestCells(layer, 8, all);
    EXPECT_EQ(std::vector<i32>(all, all + 8), (std::vector<i32>{1, 3, 5, 2, 0, 4, -1, -1}));

    // Values of -1e20 and below are no candidates, so a layer holding nothing else yields -1 in
    // every slot.
    layer.fill(-1e20f);
    layer[2] = -1e21f;
    i32 none[2];
    SAIMap::findBestCells(layer, 2, none);
    EXPECT_EQ(none[0], -1);
    EXPECT_EQ(none[1], -1);
}

// The 3 x 3 mean of the cells on the layer, cell by cell.
MapLayer plainMean(const MapLayer& source)
{
    const i32 w = i32(source.getWidth()), h = i32(source.getHeight());
    MapLayer out{u32(w), u32(h)};
    for (i32 r = 0; r < h; ++r)
        for (i32 c = 0; c < w; ++c)
        {
            // Summing in double keeps the reference's own rounding far below the 1e-5 tolerance of
            // the comparison.
            f64 sum = 0.0;
            i32 n = 0;
            for (i32 y = r - 1; y <= r + 1; ++y)
                for (i32 x = c - 1; x <= c + 1; ++x)
                    if (x >= 0 && y >= 0 && x < w && y < h)
                    {
                        sum += source[size_t(y * w + x)];
                        ++n;
                    }
            // Dividing by the cells actually on the layer leaves no dark border: in a 3 x 3 layer
            // a corner divides by 4, an edge cell by 6 and the centre by 9.
            out[size_t(r * w + c)] = f32(sum / n);
        }
    return out;
}

TEST(SAIMapTest, BlurIsTheMeanOfTheNeighbourhoodAndResumes)
{
    // The sizes cover several interior rows, a single interior cell, no interior at all, and one
    // column without left or right neighbours.
    for (auto [w, h] : {std::pair{5u, 4u}, std::pair{3u, 3u}, std::pair{2u, 2u}, std::pair{1u, 4u}})
    {
        MapLayer source(w, h), once(w, h), sliced(w, h);
        for (u32 i = 0; i < w * h; ++i)
            source[i] = f32((i * 7) % 5) - 1.5f;
        once.fill(0.0f);
        sliced.fill(0.0f);
        i32 row = 0;
        // The row is the blur's resume point: it starts at 0 for a new blur and must be kept
        // unchanged between calls. With this deadline the blur finishes in one call.
        ASSERT_TRUE(blur(source, once, INT64_MAX, row));
        const MapLayer expected = plainMean(source);
        for (u32 i = 0; i < w * h; ++i)
            EXPECT_NEAR(once[i], expected[i], 1e-5f) << w << "x" << h << " cell " << i;

        // One interior row per call: the counter passes the deadline after each read.
        SteppedClock clock(1);
        row = 0;
        i32 calls = 1;
        while (!blur(source, sliced, SteppedClock::ticks + 2, row))
            ++calls;
        // A layer of 4 rows has 2 interior ones; each costs a call that answers false, and a third
        // call finishes. With 2 rows or fewer the first call is enough.
        EXPECT_EQ(calls, h > 2 ? i32(h) - 1 : 1) << w << "x" << h;
        // Exact equality, because stopping between rows must not change the arithmetic.
        for (u32 i = 0; i < w * h; ++i)
            EXPECT_EQ(sliced[i], once[i]) << w << "x" << h << " cell " << i;
    }

    // A single cell is left as it is.
    MapLayer one(1, 1), out(1, 1);
    one[0] = 3.0f;
    // A value other than the source's 3, so a copy would show. The blur answers done without
    // writing the output, even with a deadline of 0.
    out[0] = 9.0f;
    i32 row = 0;
    EXPECT_TRUE(blur(one, out, 0, row));
    EXPECT_EQ(out[0], 9.0f);
}

TEST(SAIMapTest, CellStatusRules)
{
    constexpr StatusMapStatus O = StatusOwned, H = StatusHostile, N = StatusNeutral, U = StatusUnknown;
    struct Case
    {
        StatusMapStatus previous;
        f32 balance;
        i32 own, opposing;
        StatusMapStatus expected;
    };
    // With a balance of -1, Owned holds while 2 own units remain and turns Hostile at 0 own
    // against 2 opposing. Owned and Hostile fade to Neutral when nobody is present and the balance
    // is nearer to zero than 0.001; exactly 0.001 still holds. Neutral turns only with a balance
    // and no one from the other side, so 1.0 with 1/1 stays. A NaN balance keeps the previous
    // status.
    const Case cases[] = {
        {O, 0.001f, 0, 0, O},  {O, 0.0009f, 0, 0, N}, {O, 0.0f, 1, 3, O},     {O, -1.0f, 2, 0, O},
        {O, -1.0f, 0, 2, H},   {H, -0.001f, 0, 0, H}, {H, -0.0009f, 0, 0, N}, {H, 0.0f, 2, 0, H},
        {H, 1.0f, 0, 1, H},    {H, 1.0f, 1, 0, O},    {N, 1.0f, 1, 0, O},     {N, 1.0f, 1, 1, N},
        {N, 0.0f, 3, 0, N},    {N, -1.0f, 0, 1, H},   {N, -1.0f, 1, 1, N},    {O, NAN, 0, 0, O},
        {H, NAN, 1, 1, H},     {N, NAN, 0, 4, N},
    };
    for (const Case& c : cases)
    {
        // No case expects Unknown, so a status that was not written would fail the comparison.
        StatusMapStatus out = U;
        EXPECT_TRUE(SAIMap::nextStatus(c.previous, c.balance, c.own, c.opposing, out));
        EXPECT_EQ(out, c.expected) << c.previous << " " << c.balance << " " << c.own << "/" << c.opposing;
    }
    StatusMapStatus out = H;
    EXPECT_FALSE(SAIMap::nextStatus(U, 5.0f, 1, 0, out));
    EXPECT_EQ(out, H) << "an Unknown cell is not written";
}

class SAIMapPassTest : public ::testing::Test
{
protected:
    // All objects fall into the map's single cell, so every expected value below is a sum or
    // product over this list. The tank belongs to side 1, the map's own side, and the two soldiers
    // to side 2.
    SAIMapPassTest()
    {
        map.setWorld(&world);
        StrategicMapObject t = unit(1, bits({ITGround}), {0, 0, 4, 0, 0, 1}, 0.5f);
        t.mobile = true;
        t.maxSpeed = 20.0f;
        t.hasStrengthType = true;
        t.strengthType = CSTHeavyArmour;
        t.strategicStrengths = {2.0f, 4.0f};
        tank = world.add(t, 1);
        for (f32 health : {0.8f, 0.5f})
            world.add(unit(2, bits({ITGround, ITSoldier}), {1, 0, 0, 0, 0, 0.5f}, health), 1);
        StrategicMapObject neutral = unit(0, bits({ITGround}), {2, 0, 0, 0, 0, 0});
        world.add(neutral, 0);
        StrategicMapObject point;
        point.position = Vec3(50.0f, 0.0f, 50.0f);
        point.typeMask = bits({ITControlpoint, ITRadar});
        point.basicTemperature = 2.0f;
        world.add(point, 0, false);
    }

    Side1 sai;
    TestWorld world;
    SAIMap map{1, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f, nullptr};
    AiHandle tank = 0;
};

TEST_F(SAIMapPassTest, APassFillsTheBackBufferAndSwaps)
{
    {
        // A little time per call: the front stays until the pass ends.
        SteppedClock clock(3);
        i32 calls = 1;
        while (!map.update(sai, 0.0000005f))
        {
            // The front must not move before the last slice, or readers would see a half-filled
            // buffer.
            ASSERT_EQ(map.getFront(), 0);
            ASSERT_LT(++calls, 100);
        }
        EXPECT_GT(calls, 5);
        EXPECT_EQ(map.getFront(), 1);
        EXPECT_EQ(map.getStage(), 0);
    }
    // Grid 0 is read without purging, then the side's own grid 1 with purging.
    EXPECT_EQ(world.calls, (std::vector<std::pair<i32, bool>>{{0, false}, {1, true}}));
    EXPECT_EQ(sai.computed, 1);
    const i32 f = map.getFront();
    const auto& own = map.getOwnConditionals(f);
    const auto& opposing = map.getOpposingConditionals(f);

    // Tank +2, two enemy soldiers -2 each; the neutral object counts no balance.
    EXPECT_EQ(map.getBalance(f)[0], -2.0f);
    // The balance is against side 1, but its tank still stands in the cell, and Neutral needs the
    // other side gone before it turns.
    EXPECT_EQ(map.getStatus(f)[0], StatusNeutral) << "b < 0 with own units stays Neutral";
    EXPECT_FLOAT_EQ(own[Security], 0.5f);
    EXPECT_FLOAT_EQ(opposing[Security], 0.4f) << "the product of the opposing healths";
    // Each soldier counts his whole strength, 1 + 0.5, and health does not reduce it: 2 x 1.5 = 3.
    // The tank likewise counts 5 in the own strength at health 0.5.
    EXPECT_FLOAT_EQ(opposing[Infantry], 3.0f);
    EXPECT_FLOAT_EQ(own[Infantry], 0.0f);
    EXPECT_FLOAT_EQ(own[HeavyAttack], 4.0f);
    EXPECT_FLOAT_EQ(own[AntiTank], 4.0f);
    EXPECT_FLOAT_EQ(own[AntiAir], 1.0f);
    EXPECT_FLOAT_EQ(opposing[AntiAir], 1.0f);
    EXPECT_FLOAT_EQ(own[FastAttack], 0.0f) << "no threshold speed set";
    // The mean of the tank's strategic strengths: (2 + 4) / 2.
    EXPECT_FLOAT_EQ(own[AverageStrategic], 3.0f);
    EXPECT_FLOAT_EQ(own[AttackStrategic], 2.0f);
    EXPECT_FLOAT_EQ(own[DefenceStrategic], 4.0f);
    EXPECT_EQ(own[23], 7.0f) << "the side's own entries";
    EXPECT_FLOAT_EQ(map.getOwnStrength(f)[0], 5.0f);
    EXPECT_FLOAT_EQ(map.getOpposingStrength(f)[0], 3.0f);

    // Temperature: 0.75 x 5 (tank), 0.75 x 1.5 per soldier, 0.75 x 2 for the neutral object
    // (opposing in a Neutral cell), the radar's 2 x 0.75; the control point has no strengths.
    const CellTemperature& cell = map.getCells(f)[0];
    EXPECT_FLOAT_EQ(cell.sums[3], 3.75f);
    EXPECT_FLOAT_EQ(cell.sums[4], 2.25f + 1.5f);
    EXPECT_FLOAT_EQ(cell.sums[2], 1.5f);
    EXPECT_FLOAT_EQ(map.getTemperature(f)[0], 3.75f + 3.75f + 1.5f);
    EXPECT_FLOAT_EQ(map.getStaticTemperature(f)[0], 1.5f);
    EXPECT_FLOAT_EQ(map.getWeight(f)[0], 0.5f * 0.8f * 0.5f) << "health of every contribution";
    // The pass also hands the tank's own share of the temperature, 0.75 x 5, back to the world.
    EXPECT_FLOAT_EQ(world.temperatures[tank], 3.75f);

    // A strategy's factors: 2.0 on TTNFriendly doubles the friendly share at the top; a set
    // threshold speed counts the tank as a fast attacker.
    TemperatureTreeModifiers factors;
    factors.setNode(3, 2.0f); // TTNFriendly
    map.setTemperatureTreeModifiers(factors);
    // Equal to the tank's top speed: reaching the threshold is enough, and its whole strength of 5
    // then counts as fast attack.
    map.setThresholdSpeed(20.0f);
    runPass(map, sai);
    EXPECT_FLOAT_EQ(map.getTemperature(map.getFront())[0], 2.0f * 3.75f + 3.75f + 1.5f);
    EXPECT_FLOAT_EQ(map.getOwnConditionals(map.getFront())[FastAttack], 5.0f);
    EXPECT_FLOAT_EQ(map.getOwnConditionals(map.getFront())[Security], 0.5f) << "tables start cleared";
}

TEST_F(SAIMapPassTest, ObjectsAndOccupantsThatCount)
{
    StrategicMapObject driver = unit(1, bits({ITSoldier}), {1, 0, 0, 0, 0, 0});
    StrategicMapObject dead = driver;
    dead.health = 0.0f;
    StrategicMapObject cold = driver;
    cold.typeMask |= bits({ITNoTemperature});
    // The pass asks for grids 0 and 1 only, so units in grid 5 can count only as occupants of the
    // tank. The dead one stands first, so ending the list there would lose the living driver.
    const AiHandle occupants[] = {world.add(dead, 5), world.add(driver, 5), world.add(cold, 5)};
    world.objects[tank].occupants.assign(std::begin(occupants), std::end(occupants));
    // First-level objects: exactly 0.0 health is skipped, a negative health counts; a destroyed
    // object of the side's own grid is purged.
    world.add(unit(1, bits({ITSoldier}), {2, 0, 0, 0, 0, 0}, 0.0f), 0);
    world.add(unit(1, bits({ITSoldier}), {4, 0, 0, 0, 0, 0}, -1.0f), 0);
    const AiHandle weak = world.add(unit(1, bits({ITSoldier}), {8, 0, 0, 0, 0, 0}, 0.05f), 1);
    // Two bits, two contributions; outside the rectangle nothing.
    world.add(unit(2, bits({ITAir, ITGround}), {0, 0, 0, 0, 0, 0}), 0);
    StrategicMapObject far = unit(2, bits({ITNaval}), {0, 0, 0, 0, 0, 9});
    far.position = Vec3(5000.0f, 0.0f, 10.0f);
    world.add(far, 0);

    runPass(map, sai);
    const i32 f = map.getFront();
    // Only the living driver (1) and the soldier of negative health (4) are left: the dead and the
    // cold occupant, the soldier at 0.0 and the purged one add nothing.
    EXPECT_FLOAT_EQ(map.getOwnConditionals(f)[Infantry], 1.0f + 4.0f);
    EXPECT_EQ(world.objects.count(weak), 0u);
    // A ground unit weighs 2 and an air unit 1. The tank gives +2, the two enemy soldiers -2 each,
    // and the object with both bits -1 and -2. Units with only the soldier bit do not move the
    // balance.
    EXPECT_EQ(map.getBalance(f)[0], 2.0f - 4.0f - 1.0f - 2.0f);
    EXPECT_EQ(map.getOpposingConditionals(f)[Naval], 0.0f);
    EXPECT_FLOAT_EQ(map.getOwnConditionals(f)[Security], 0.5f * -1.0f);
}

TEST_F(SAIMapPassTest, CellStatusesFollowThePresence)
{
    // A neutral map: the soldiers alone turn it Hostile; with no one left Hostile fades.
    world.objects.erase(tank);
    // Without the tank the balance is -4 with no own unit present, which turns a Neutral cell
    // Hostile.
    runPass(map, sai);
    EXPECT_EQ(map.getStatus(map.getFront())[0], StatusHostile);
    world.objects.clear();
    // The second pass takes its previous status from the front buffer the first one left, so
    // Hostile has to fade from there.
    runPass(map, sai);
    EXPECT_EQ(map.getStatus(map.getFront())[0], StatusNeutral);

    // Three cells with no objects: Owned and Hostile turn Neutral; an Unknown cell keeps its
    // back value.
    SAIMap wide(1, 4, 1, 0.0f, 0.0f, 400.0f, 100.0f, nullptr);
    wide.setWorld(&world);
    const StatusMapStatus start[] = {StatusOwned, StatusHostile, StatusNeutral, StatusUnknown};
    for (size_t i = 0; i < 4; ++i)
        wide.getStatus(0)[i] = start[i];
    // The back buffer differs from the front here: Owned after the pass means that the Unknown
    // cell was skipped, not copied.
    wide.getStatus(1)[3] = StatusOwned;
    runPass(wide, sai);
    const StatusMap& s = wide.getStatus(wide.getFront());
    EXPECT_EQ(std::vector<i32>({s[0], s[1], s[2], s[3]}),
              (std::vector<i32>{StatusNeutral, StatusNeutral, StatusNeutral, StatusOwned}));
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(wide.getCells(wide.getFront())[1].sums[k], 0.0f);
}

TEST_F(SAIMapPassTest, CrowdedCellsStillCountTheirUnits)
{
    // 256 own units with no presence bits and one enemy ship: with the count wrapping to 0 the
    // Owned cell would read as lost.
    world.objects.clear();
    for (i32 i = 0; i < 256; ++i)
        world.add(unit(1, 0, {0, 0, 0, 0, 0, 0}), 1);
    world.add(unit(2, bits({ITNaval}), {0, 0, 0, 0, 0, 0}), 1);
    // Buffer 0 is still the front, so this is the previous status the pass starts from.
    map.getStatus(0)[0] = StatusOwned;
    runPass(map, sai);
    // Units without presence bits add nothing to the balance, so the ship's -4 stands alone while
    // the 256 are still counted as present.
    EXPECT_EQ(map.getBalance(map.getFront())[0], -4.0f);
    EXPECT_EQ(map.getStatus(map.getFront())[0], StatusOwned);
}

TEST_F(SAIMapPassTest, ZeroSecondsStopsAfterTheFirstStage)
{
    // The first stage runs whatever the time allowed; later work waits for time. The world has not
    // been asked for objects by then.
    EXPECT_FALSE(map.update(sai, 0.0f));
    EXPECT_EQ(map.getStage(), 1);
    EXPECT_FALSE(map.update(sai, -1.0f));
    EXPECT_EQ(map.getStage(), 1) << "the first row waits for time";
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(map.getFront(), 0);

    // A map whose layers could not be made builds nothing and answers done.
    testsupport::LogCapture log;
    // 65536 x 65536 is 4294967296 cells, one more than 32 bits can count.
    SAIMap broken(1, 0x10000, 0x10000, 0.0f, 0.0f, 1.0f, 1.0f, nullptr);
    EXPECT_FALSE(broken.isComplete());
    // Answering done lets a caller that repeats until the pass ends get out of its loop.
    EXPECT_TRUE(broken.update(sai, 1.0f));
    EXPECT_FALSE(log.texts().empty());
}

// Part of a pass per call gives the same map as one call.
TEST_F(SAIMapPassTest, ASlicedPassEqualsOneCall)
{
    SAIMap wide(1, 6, 5, 0.0f, 0.0f, 600.0f, 500.0f, nullptr);
    TestWorld spread;
    for (i32 i = 0; i < 30; ++i)
    {
        StrategicMapObject o = unit(1 + i % 3, bits({ITGround, ITSoldier}), {f32(i % 4), 0, 1, 0, 0, 0});
        // The factors scatter the 30 objects over the 600 x 500 rectangle, so many cells get
        // different contents.
        o.position = Vec3(f32(i * 37 % 600), 0.0f, f32(i * 53 % 500));
        spread.add(o, i % 2);
    }
    wide.setWorld(&spread);
    runPass(wide, sai);
    SAIMap sliced(1, 6, 5, 0.0f, 0.0f, 600.0f, 500.0f, nullptr);
    // Each map gets its own world, because a pass writes temperatures to it and may purge objects.
    TestWorld copy = spread;
    sliced.setWorld(&copy);
    {
        SteppedClock clock(3);
        i32 calls = 1;
        while (!sliced.update(sai, 0.0000005f))
            ASSERT_LT(++calls, 1000);
        // Guards the test itself: if the pass ended in a few calls, equality would say little
        // about resuming.
        EXPECT_GT(calls, 25);
    }
    // Each map has its own front, so the two indices are taken separately.
    const i32 a = wide.getFront(), b = sliced.getFront();
    for (size_t i = 0; i < 30; ++i)
    {
        EXPECT_EQ(wide.getTemperature(a)[i], sliced.getTemperature(b)[i]) << i;
        EXPECT_EQ(wide.getBalance(a)[i], sliced.getBalance(b)[i]) << i;
        EXPECT_EQ(wide.getStatus(a)[i], sliced.getStatus(b)[i]) << i;
        EXPECT_EQ(wide.getOwnStrength(a)[i], sliced.getOwnStrength(b)[i]) << i;
    }
    EXPECT_EQ(wide.getOwnConditionals(a), sliced.getOwnConditionals(b));
}

TEST_F(SAIMapPassTest, DebugViewPixels)
{
    runPass(map, sai);
    struct Case
    {
        i32 kind;
        // The ramp fills the last byte from 0 to 1, the middle one from 1 to 2 and the first from
        // 2 to 3. So 0.75 gives 191 in the last, 1.5 gives 255 and 127, and 2.5 gives 127 in the
        // first. The weight is grey: 0.2 x 255 = 51.
        std::array<u8, 3> bytes;
    };
    // Temperature 9 x 0.5 and dynamic 7.5 x 0.5 saturate the ramp's red and green; static
    // 1.5 x 0.5; own strength 5 x 0.5; opposing 3 x 0.5; balance -2; Neutral; weight 0.2.
    const Case cases[] = {
        {0, {255, 255, 255}}, {1, {0, 0, 191}}, {2, {255, 255, 255}}, {3, {127, 255, 255}},
        {4, {0, 127, 255}},   {5, {0, 0, 255}}, {6, {255, 0, 0}},     {7, {51, 51, 51}},
    };
    for (const Case& c : cases)
    {
        SAIMapDebugView view(map, c.kind, nullptr);
        std::array<u8, 3> px{};
        // One cell makes one pixel of three bytes, which is all the buffer holds.
        view.writePixels(px.data());
        EXPECT_EQ(px, c.bytes) << "kind " << c.kind;
    }
}

class ThresholdSpeedTest : public StrategicFixture
{
};

TEST_F(ThresholdSpeedTest, ReachesBothSidesMaps)
{
    EXPECT_EQ(line("aiStrategy.thresholdSpeed"), "-1") << "no AI main object";
    initAI(0);
    ASSERT_NE(getAIMain(), nullptr);
    EXPECT_EQ(line("aiStrategy.thresholdSpeed"), "-1") << "no strategic AI";

    SAIMap first(1, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f, nullptr);
    SAIMap second(2, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f, nullptr);
    // A value unlike the one set below, so the read shows whether the first map was touched.
    first.setThresholdSpeed(3.0f);
    auto one = std::make_unique<aitest::FakeSAI>(1);
    one->map = &first;
    getAIMain()->setStrategicAI(1, std::move(one));
    // The command answers with an empty string even when it changes nothing, so only reading the
    // value back tells whether it took effect.
    EXPECT_EQ(line("aiStrategy.thresholdSpeed 12.5"), "");
    EXPECT_EQ(line("aiStrategy.thresholdSpeed"), "3") << "side 2 has none: nothing changes";

    auto two = std::make_unique<aitest::FakeSAI>(2);
    two->map = &second;
    getAIMain()->setStrategicAI(2, std::move(two));
    EXPECT_EQ(line("aiStrategy.thresholdSpeed 12.5"), "");
    EXPECT_EQ(line("aiStrategy.thresholdSpeed"), "12.5");
    EXPECT_EQ(second.getThresholdSpeed(), 12.5f);
    // The maps are locals that the strategic AIs point to, so the AIs are removed before the maps
    // go out of scope.
    getAIMain()->setStrategicAI(1, nullptr);
    getAIMain()->setStrategicAI(2, nullptr);
}
} // namespace
} // namespace strategictest
