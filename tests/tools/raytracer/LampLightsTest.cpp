// Lamp lights: template names read into radius, opening angle and intensity (the defaults for
// what cannot be read, with a log line), lamps found in the traced object's subtree and its
// sibling chain only, and the light list cut back to the configured lights after the trace.
#include "RayTracerTestSupport.h"

#include "support/LogCapture.h"
#include "tools/raytracer/LampLights.h"
#include "tools/raytracer/RayTracer.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;
using raytracertest::BoxGeometry;
using testsupport::LogCapture;

namespace
{
class LampLightsTest : public raytracertest::RayTracerWorld
{
protected:
    LampLightsTest() : tracer(new RayTracer) {}
    ~LampLightsTest() override { tracer->release(); }

    // A lamp object (with geometry unless told otherwise) under parent (or a root).
    world::IObject* lamp(const std::string& name, world::IObject* parent = nullptr, bool withGeometry = true)
    {
        world::IObject* o = place(name, Vec3(1, 2, 3), withGeometry ? geometry.get() : nullptr);
        if (parent) parent->addChild(o);
        return o;
    }

    RayTracer* tracer;
    RefPtr<BoxGeometry> geometry{new BoxGeometry};
};
} // namespace

TEST_F(LampLightsTest, LampNamesGiveTheirValuesAndTheDefaultsForWhatCannotBeRead)
{
    struct Case
    {
        const char* name;
        float radius, fov, intensity;
        bool reported;
    };
    const Case cases[] = {
        {"LAMP:3_radius:25_fov:8_intensity:0.5", 25, 8, 0.5f, false},
        {"Lamp:-7_radius:2.5e1_fov:+8_intensity:.5", 25, 8, 0.5f, false},
        {"lamp: 3_radius: 25_fov: 8_intensity: 0.5 and more", 25, 8, 0.5f, false},
        {"lamp:", 10, 10, 1, true},
        {"lamp:3", 10, 10, 1, true},
        {"lamp:3_radius:25_fov:", 25, 10, 1, true},                   // cut after the fov's label
        {"lamp:3_radius:25_fov:8", 25, 8, 1, true},                   // intensity missing
        {"lamp:3_radius:25_intensity:0.5", 25, 10, 1, true},          // fov missing: nothing after it is read
        {"lamp:3_radius:1e999_fov:8_intensity:0.5", 10, 10, 1, true}, // huge exponent
        {"lamp:3_radius:25_fov:8_intensity:-1e-999999", 25, 8, 1, true},
        {"lamp:3_radius:nan_fov:8_intensity:0.5", 10, 10, 1, true},
        {"lamp:3_radius:inf_fov:8_intensity:0.5", 10, 10, 1, true},
        {"lamp:99999999999_radius:25_fov:8_intensity:0.5", 10, 10, 1, true},
        {"lamp:x_radius:25_fov:8_intensity:0.5", 10, 10, 1, true},
        {"lamp:8_RADIUS:25_fov:8_intensity:0.5", 10, 10, 1, true}, // labels are exact
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world::IObject* o = lamp(c.name);
        ASSERT_NE(o, nullptr);
        LogCapture log;
        std::vector<RayTracerLight> lights;
        std::vector<world::IObject*> lamps;
        collectLampLights(o, lights, lamps);
        ASSERT_EQ(lights.size(), 1u);
        const RayTracerLight& light = lights[0];
        EXPECT_TRUE(light.isLamp);
        EXPECT_FLOAT_EQ(light.radius, c.radius);
        EXPECT_FLOAT_EQ(light.viewDistance, c.radius) << "the far plane is the radius";
        EXPECT_FLOAT_EQ(light.fov, c.fov);
        EXPECT_FLOAT_EQ(light.intensity, c.intensity);
        EXPECT_FLOAT_EQ(light.shadowIntensity, 1.0f);
        EXPECT_TRUE(light.selfShadowing && light.objectShadows);
        EXPECT_EQ(light.direction, Vec3(0, 0, 1));
        EXPECT_EQ(light.maxCasters, 100u);
        EXPECT_EQ(log.contains(std::string("lamp light format error: ") + c.name), c.reported);
        EXPECT_EQ(lamps, std::vector<world::IObject*>{o});
    }
}

TEST_F(LampLightsTest, OnlyLampsWithGeometryInTheSubtreeAndTheSiblingChainLight)
{
    // holder's children: before, traced, after. traced -> child -> grandchild, and a lamp
    // without geometry under traced; a lamp under before and an unrelated lamp elsewhere.
    world::IObject* holder = place("Holder", Vec3(100, 0, 0), nullptr);
    world::IObject* before = place("Before", Vec3(0, 0, 0), nullptr);
    holder->addChild(before);
    lamp("lamp:6_radius:16_fov:8_intensity:0.5", before);
    world::IObject* traced = place("House", Vec3(100, 0, 0), geometry.get());
    holder->addChild(traced);
    world::IObject* after = lamp("lamp:1_radius:11_fov:8_intensity:0.5", holder);
    ASSERT_EQ(holder->getFirstChild(), before);
    ASSERT_EQ(before->getNextSibling(), traced) << "children are chained in the order added";
    ASSERT_EQ(traced->getNextSibling(), after);
    world::IObject* child = lamp("lamp:2_radius:12_fov:8_intensity:0.5", traced);
    world::IObject* grandChild = lamp("lamp:3_radius:13_fov:8_intensity:0.5", child);
    grandChild->setLocalPosition(Vec3(0, 5, 0));
    lamp("lamp:4_radius:14_fov:8_intensity:0.5", traced, false);
    lamp("lamp:5_radius:15_fov:8_intensity:0.5");

    tracer->createLight();
    tracer->createLight();
    tracer->getLastLight()->fov = 5.0f;
    {
        ScopedLampLights lamps(*tracer, traced);
        const std::vector<RayTracerLight>& lights = tracer->getLights();
        ASSERT_EQ(lights.size(), 5u);
        EXPECT_FALSE(lights[0].isLamp || lights[1].isLamp);
        // Depth first: the child's subtree, then the next sibling.
        EXPECT_FLOAT_EQ(lights[2].radius, 12.0f);
        EXPECT_FLOAT_EQ(lights[3].radius, 13.0f);
        EXPECT_FLOAT_EQ(lights[4].radius, 11.0f);
        EXPECT_EQ(lamps.getLampObjects(), (std::vector<world::IObject*>{child, grandChild, after}));
        // A lamp stands where its world matrix puts it.
        EXPECT_EQ(lights[3].position, grandChild->getAbsoluteMatrix()->rows[3].xyz());
        EXPECT_EQ(lights[3].position, Vec3(100, 5, 0));
        EXPECT_GT(geometry->transformsGiven, 0) << "the lamp hands its matrix to its geometry";
    }
    ASSERT_EQ(tracer->getLights().size(), 2u) << "after the trace: the configured lights again";
    EXPECT_FLOAT_EQ(tracer->getLastLight()->fov, 5.0f);
    EXPECT_FALSE(tracer->getLastLight()->isLamp);

    std::vector<RayTracerLight> none;
    std::vector<world::IObject*> noLamps;
    collectLampLights(nullptr, none, noLamps);
    EXPECT_TRUE(none.empty() && noLamps.empty());
}
