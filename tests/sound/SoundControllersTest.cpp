// Controllers and envelopes: the value each source reads, linear controllers and ramp
// envelopes at chosen inputs, gates, sets and nodes built from script definitions.
#include "sound/SoundControllers.h"
#include "sound/PatchDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::tyr3::sound
{
namespace
{
// Builds the definition of one node without children or a gate; tests that need those add them
// afterwards. The meaning of params depends on the kind: offset and slope for a linear node; x0,
// x1, y0, dy, shape and exponent for a ramp.
ControllerNodeDef nodeDef(u32 kind, u32 source, std::vector<f32> params, u32 externIndex = 0)
{
    ControllerNodeDef d;
    d.destination = DestinationVolume;
    d.kind = kind;
    d.source = source;
    d.externIndex = externIndex;
    d.params = std::move(params);
    return d;
}

// No two inputs share a value, so a source that reads the wrong field shows up as a wrong number.
ControllerInputs sampleInputs()
{
    ControllerInputs in;
    in.speed = 30.0f;
    in.acceleration = 2.0f;
    in.distance = 15.0f;
    in.altitude = 120.0f;
    in.time = 0.25f;
    in.timeRelease = 4.0f;
    in.externs = {7.0f, 8.0f};
    return in;
}

TEST(ControllerSources, EachSourceReadsItsValue)
{
    const ControllerInputs in = sampleInputs();
    const ControllerInputs empty;
    struct Case
    {
        u32 source, index;
        const ControllerInputs* inputs;
        // An external index past the end, an empty list and an unknown source number all read as 0
        // instead of failing.
        f32 expected;
    } cases[] = {
        {SourceDefault, 5, &in, 7.0f},    // the first external value, whatever the index
        {SourceDefault, 0, &empty, 0.0f}, // none set
        {SourceExtern, 1, &in, 8.0f},       {SourceExtern, 2, &in, 0.0f}, // past the values
        {SourceExtern, 0, &empty, 0.0f},    {SourceSpeed, 0, &in, 30.0f},
        {SourceAcceleration, 0, &in, 2.0f}, {SourceDistance, 0, &in, 15.0f},
        {SourceAltitude, 0, &in, 120.0f},   {SourceTime, 0, &in, 0.25f},
        {SourceTimeRelease, 0, &in, 4.0f},  {8, 0, &in, 0.0f}, // no such source
    };
    for (const Case& c : cases)
        EXPECT_EQ(controllerSourceValue(*c.inputs, c.source, c.index), c.expected) << "source " << c.source;
}

TEST(ControllerValues, LinearAndRampAtChosenInputs)
{
    // A linear node gives offset + slope x input: 0.5 + 0.01 x 30 = 0.8. A ramp turns the input
    // into a fraction from x0 to x1, held between 0 and 1, and gives y0 + dy x fraction: at 15
    // between 10 and 20 that is 0.2 + 0.8 x 0.5 = 0.6. With exponent 2, shape 2 squares the
    // fraction to 0.25 and gives 0.4, while shape 1 raises it to 0.75 and gives 0.8.
    struct Case
    {
        const char* what;
        ControllerNodeDef def;
        f32 input;
        f32 expected;
    } cases[] = {
        {"linear on speed", nodeDef(KindLinear, SourceSpeed, {0.5f, 0.01f}), 30.0f, 0.8f},
        {"linear on distance", nodeDef(KindLinear, SourceDistance, {1.0f, -0.02f}), 25.0f, 0.5f},
        {"linear on altitude", nodeDef(KindLinear, SourceAltitude, {0.0f, 0.001f}), 500.0f, 0.5f},
        {"linear on time", nodeDef(KindLinear, SourceTime, {0.25f, 0.5f}), 1.5f, 1.0f},
        {"linear without params", nodeDef(KindLinear, SourceSpeed, {}), 30.0f, 0.0f},
        {"ramp below", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f}), 5.0f, 0.2f},
        {"ramp at x0", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f}), 10.0f, 0.2f},
        {"ramp middle", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f}), 15.0f, 0.6f},
        {"ramp at x1", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f}), 20.0f, 1.0f},
        {"ramp above", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f}), 25.0f, 1.0f},
        {"ramp eases in", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f, 2, 2}), 15.0f, 0.4f},
        {"ramp eases out", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f, 1, 2}), 15.0f, 0.8f},
        {"shape 2 with the default exponent", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f, 2}), 15.0f,
         0.6f},
        {"shape 2.7 is shape 2", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f, 2.7f, 2}), 15.0f, 0.4f},
        {"unknown shape is the straight line", nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f, 5, 2}),
         15.0f, 0.6f},
        {"x1 below x0: step at x0, below", nodeDef(KindRamp, SourceSpeed, {10, 5, 0.2f, 0.8f}), 9.0f, 0.2f},
        {"x1 below x0: step at x0, on it", nodeDef(KindRamp, SourceSpeed, {10, 5, 0.2f, 0.8f}), 10.0f, 1.0f},
        {"x1 below x0: step at x0, above", nodeDef(KindRamp, SourceSpeed, {10, 5, 0.2f, 0.8f}), 11.0f, 1.0f},
        {"a fading release", nodeDef(KindRamp, SourceTimeRelease, {0, 2, 1, -1}), 0.5f, 0.75f},
        {"ramp on an external value", nodeDef(KindRamp, SourceExtern, {0, 1, 0, 1}, 1), 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        // The node reads its inputs through the pointer it is given, so they must outlive it.
        // Declaring them first ensures that.
        ControllerInputs in;
        in.speed = in.distance = in.altitude = in.time = in.timeRelease = c.input;
        // The 99 in front exposes a ramp that ignores its external index: it would end at 1
        // instead of 0.25.
        in.externs = {99.0f, c.input};
        auto node = buildControllerNode(c.def, &in);
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_NEAR(node->value(), c.expected, 1e-5f) << c.what;
    }
}

TEST(ControllerValues, ExtraParametersAndUnknownKindsAreDropped)
{
    ControllerInputs in;
    in.speed = 2.0f;
    // Of the four numbers the first two are kept: 1 + 2 x 2 = 5. The same limit of two holds for
    // setParam and setChild, which refuse index 2.
    auto linear = buildControllerNode(nodeDef(KindLinear, SourceSpeed, {1, 2, 3, 4}), &in);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->paramCount(), 2u);
    EXPECT_FLOAT_EQ(linear->value(), 5.0f);
    EXPECT_FALSE(linear->setParam(2, 1.0f));
    EXPECT_FALSE(linear->setChild(2, std::make_unique<LinearController>(&in)));
    // An unknown kind yields no node at all, so callers have to check for null.
    EXPECT_EQ(buildControllerNode(nodeDef(2, SourceSpeed, {}), &in), nullptr);

    RampEnvelope ramp(nullptr); // no inputs: reads 0
    EXPECT_FLOAT_EQ(ramp.getParam(5), 1.0f) << "the exponent starts at 1";
    // With x0 = x1 = 0 the ramp is a step at 0, and an input of 0 is already on its upper side.
    ramp.setParam(2, 0.3f);
    EXPECT_FLOAT_EQ(ramp.value(), 0.3f + 0.0f) << "x0 = x1 = 0 and input 0 gives y0 + dy";
}

TEST(ControllerValues, ModulationDoesNotCompound)
{
    ControllerInputs in;
    in.speed = 10.0f;
    in.externs = {2.0f};
    ControllerNodeDef scale = nodeDef(KindLinear, SourceDefault, {0.0f, 1.0f}); // = extern[0]
    ControllerNodeDef def = nodeDef(KindLinear, SourceSpeed, {0.0f, 0.5f});
    // Children are matched to parameters by index. Slot 0 stays empty, so the offset is used as
    // stored, while the child in slot 1 multiplies the slope.
    def.children.resize(2);
    def.children[1] = std::make_unique<ControllerNodeDef>(std::move(scale));
    auto node = buildControllerNode(def, &in);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->value(), 10.0f); // 10 x (0.5 x 2)
    // If the scaled slope were written back, the second call would multiply it by 2 again and
    // return 20.
    EXPECT_FLOAT_EQ(node->value(), 10.0f) << "the same inputs give the same value";
    EXPECT_FLOAT_EQ(node->getParam(1), 0.5f) << "the stored parameter stays";
    in.externs[0] = 1.0f;
    // With the external value at 1 the slope is back to its stored 0.5, so 10 x 0.5 = 5. The child
    // is evaluated anew on each call.
    EXPECT_FLOAT_EQ(node->value(), 5.0f);
}

TEST(ControllerValues, BadNumbersDoNotCrash)
{
    ControllerInputs in;
    in.speed = 15.0f;
    // Converting a float that is not a number or is out of range to an integer is undefined in
    // C++, so the shape has to be checked before it is converted. The three nodes below fall back
    // to the straight line, 0.6 at an input of 15.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    auto a = buildControllerNode(nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f, nan, 2}), &in);
    EXPECT_NEAR(a->value(), 0.6f, 1e-5f) << "a shape that is not a number is the straight line";
    auto b = buildControllerNode(nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f, inf, 2}), &in);
    EXPECT_NEAR(b->value(), 0.6f, 1e-5f);
    auto c = buildControllerNode(nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f, -1e30f, 2}), &in);
    EXPECT_NEAR(c->value(), 0.6f, 1e-5f);
}

TEST(ControllerSets, GatesAndProducts)
{
    ControllerInputs in;
    in.speed = 30.0f;
    in.time = 0.0f;
    ControllerSet set;
    float v = 0.5f;
    // apply multiplies the value it is given by the value of each node, so a set without nodes
    // changes nothing.
    set.apply(v);
    EXPECT_FLOAT_EQ(v, 0.5f) << "an empty set leaves the value";
    EXPECT_TRUE(set.allOpen());
    EXPECT_FALSE(set.usesSource(SourceSpeed));

    EXPECT_TRUE(set.add(nodeDef(KindLinear, SourceSpeed, {0.5f, 0.01f}), &in)); // 0.8
    // A gate is judged by the node's own value. This ramp follows the time from 0 to 1, so it is
    // closed at time 0 and open once the time has moved on.
    ControllerNodeDef gated = nodeDef(KindRamp, SourceTime, {0, 1, 0, 1});      // 0 at time 0
    gated.gate = 1;
    EXPECT_TRUE(set.add(gated, &in));
    // The definition has an unknown kind, so add fails and the size stays at 2.
    EXPECT_FALSE(set.add(nodeDef(7, SourceSpeed, {}), &in));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.usesSource(SourceTime));
    EXPECT_FALSE(set.usesSource(SourceDistance));
    EXPECT_TRUE(set.node(0)->isOpen()) << "an ungated node is always open";
    EXPECT_FALSE(set.node(1)->isOpen()) << "a gated node at 0 is closed";
    EXPECT_FALSE(set.allOpen());

    in.time = 0.5f;
    EXPECT_TRUE(set.allOpen());
    v = 1.0f;
    set.apply(v);
    // The linear node still gives 0.5 + 0.01 x 30 = 0.8, and the ramp gives 0.5 at time 0.5. Gated
    // nodes take part in the product too.
    EXPECT_NEAR(v, 0.8f * 0.5f, 1e-6f);
}

TEST(ControllerSets, BuiltPerDestinationFromDefinitions)
{
    ControllerDefinitions defs;
    ControllerInputs in;
    in.speed = 30.0f;
    // A destination without controllers gives null rather than an empty set, so the result must be
    // checked before use.
    EXPECT_EQ(defs.buildControllerSet(DestinationVolume, &in), nullptr) << "no controllers";
    // nodeDef fills in the volume destination, yet these nodes end up in the pitch set: the list a
    // definition is stored in decides, not its destination field.
    defs.byDestination[DestinationPitch].push_back(
        std::make_unique<ControllerNodeDef>(nodeDef(KindLinear, SourceSpeed, {0.5f, 0.01f})));
    defs.byDestination[DestinationPitch].push_back(
        std::make_unique<ControllerNodeDef>(nodeDef(KindRamp, SourceSpeed, {10, 20, 0.2f, 0.8f})));
    EXPECT_EQ(defs.buildControllerSet(DestinationVolume, &in), nullptr);
    EXPECT_EQ(defs.buildControllerSet(DestinationCount, &in), nullptr) << "out of range";
    auto pitch = defs.buildControllerSet(DestinationPitch, &in);
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->size(), 2u);
    float p = 1.0f;
    pitch->apply(p);
    // Speed 30 lies above the ramp's x1 of 20, so the ramp gives 1 and the linear node's 0.8
    // remains.
    EXPECT_NEAR(p, 0.8f, 1e-6f);
    // The set reads the layer's inputs as they are at each update.
    in.speed = 15.0f;
    p = 1.0f;
    pitch->apply(p);
    // At speed 15 the linear node gives 0.5 + 0.15 = 0.65 and the ramp 0.6, together 0.39. The set
    // was not rebuilt in between, so it must keep the pointer to the inputs, which have to stay
    // alive as long as the set.
    EXPECT_NEAR(p, 0.65f * 0.6f, 1e-6f);
}
} // namespace
} // namespace vesk::tyr3::sound
