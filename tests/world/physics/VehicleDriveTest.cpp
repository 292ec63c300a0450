// The sample vehicles of the shipped data driven on flat test ground: their template
// scripts run through the console, their meshes stand in as boxes of the same size.
#include "VehicleTestSupport.h"

#include "input/PlayerInputSnapshot.h"
#include "io/IoStartup.h"
#include "world/IArmor.h"
#include "world/MaterialManager.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/Engine.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/FloatingBundle.h"
#include "world/physics/LandingGear.h"
#include "world/physics/ResponsePhysics.h"

#include <cmath>
#include <fstream>
#include <map>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// The half extents of the sample meshes (tools/meshgen writes the same boxes).
class BoxGeometrySource final : public IGeometrySource
{
public:
    bool attachGeometry(IObject* o, const std::string& name) override
    {
        static const std::map<std::string, Vec3> boxes = {
            {"kv_car_body_m", Vec3(1.0f, 0.4f, 2.0f)},    {"kv_car_wheel_m", Vec3(0.15f, 0.35f, 0.35f)},
            {"kv_boat_hull_m", Vec3(2.0f, 0.5f, 4.0f)},   {"kv_plane_body_m", Vec3(0.6f, 0.5f, 3.0f)},
            {"kv_plane_wing_m", Vec3(2.5f, 0.05f, 1.0f)},
        };
        auto it = boxes.find(name);
        if (it == boxes.end()) return false;
        physicstest::VehicleFixture::giveCube(o, it->second);
        if (name == "kv_car_wheel_m") makeRound(o, it->second);
        return true;
    }

    // A wheel touches the ground with its rim: sixteen points on a circle each side.
    static void makeRound(IObject* o, const Vec3& half)
    {
        auto* cube = static_cast<physicstest::CubeGeometry*>(
            interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID)));
        cube->vertices.clear();
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 16; ++i)
            {
                const float a = float(i) * 3.14159265f / 8.0f;
                geom::CollisionVertex v;
                v.x = side ? half.x : -half.x;
                v.y = half.y * std::cos(a);
                v.z = half.z * std::sin(a);
                v.material = 0;
                cube->vertices.push_back(v);
            }
    }
};

class VehicleDriveTest : public physicstest::VehicleFixture
{
protected:
    VehicleDriveTest()
    {
        // The shipped materials; the ground is material 2 (friction 0.6, little resistance).
        MaterialManager::create(MaterialManager::ClassId);
        std::ifstream settings(std::string(KV_DATA_DIR) + "/Kv2031/Game/MaterialManagerSettings.con");
        for (std::string l; std::getline(settings, l);)
            if (l.rfind("MaterialManager.", 0) == 0) line(l);
        terrain->material = 2;
        setObjectGeometrySource(&boxes);
        for (u32 i = 0; i < io::PlayerInputCount; ++i)
            if (const char* name = io::playerInputConstantName(i))
                console.setConstant(name, std::to_string(i));
    }
    ~VehicleDriveTest() override
    {
        setObjectGeometrySource(nullptr);
        MaterialManager::destroy();
    }

    // Runs the template lines of a shipped script (geometry lines find no console here).
    // The template lines of a shipped vehicle script and of the scripts its run lines name
    // (relative to its folder).
    void runShipped(const std::string& file)
    {
        std::ifstream in(std::string(KV_DATA_DIR) + "/Objects/Vehicles/" + file);
        ASSERT_TRUE(in) << file;
        const std::string folder = file.substr(0, file.rfind('/') + 1);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("ObjectTemplate.", 0) == 0)
                line(l);
            else if (l.rfind("run ", 0) == 0)
                runShipped(folder + l.substr(4));
    }
    IObject* place(const std::string& name, const Vec3& at)
    {
        IObject* o = objectTemplateManager()->findTemplate(name)->createObject();
        o->setAbsolutePosition(at);
        o->init();
        return o;
    }
    template <class T> T* partOf(IObject* root, u32 classId, int index = 0)
    {
        T* found = nullptr;
        walk(root->getFirstChild(),
             [&](IObject* o)
             {
                 if (!found && objectClassId(o) == classId && index-- == 0) found = static_cast<T*>(o);
             });
        return found;
    }
    // The throttle as the player's snapshot gives it.
    static void setThrottle(IObject* engine, float value)
    {
        io::PlayerInputSnapshot input;
        input.mappedMask = 1ull << io::c_PIThrottle;
        input.values[io::c_PIThrottle] = value;
        engine->handleInput(nullptr, &input, Step);
    }

    BoxGeometrySource boxes;
};

TEST_F(VehicleDriveTest, CarDrivesForwardWithRollingWheelsAndShiftsUp)
{
    runShipped("Car.con");
    IObject* car = place("kv_car", Vec3(0.0f, 1.5f, 0.0f));
    auto* engine = partOf<Engine>(car, VehicleClassId::Engine);
    ASSERT_NE(engine, nullptr);
    physics::EnginePhysicsNode* motor = physics::engineNodeOf(engine);
    ASSERT_NE(motor, nullptr);
    // It settles on its springs, the body clear of the ground.
    run(90);
    const Vec3 rest = *car->getAbsolutePosition();
    EXPECT_GT(rest.y - 0.4f, 0.1f);
    EXPECT_LT(rest.y, 1.2f);
    EXPECT_NEAR(rest.z, 0.0f, 0.05f);

    car->handleMessage(VehicleMessage::StartEngines, 0);
    std::vector<int> gearAt;
    for (int i = 0; i < 240; ++i)
    {
        setThrottle(engine, 1.0f);
        run(1);
        gearAt.push_back(motor->currentGear);
    }
    const Vec3 moved = *car->getAbsolutePosition();
    EXPECT_GT(moved.z - rest.z, 10.0f);
    EXPECT_LT(std::fabs(moved.x - rest.x), 0.1f * (moved.z - rest.z));
    EXPECT_GT(nodeOf(car)->getVelocity().z, 3.0f);
    EXPECT_GT(car->getAbsoluteMatrix()->rows[1].y, 0.95f); // still upright
    // Gears went up one at a time.
    EXPECT_GE(motor->currentGear, 3);
    for (std::size_t i = 1; i < gearAt.size(); ++i)
        EXPECT_LE(gearAt[i] - gearAt[i - 1], 1);
    // Every wheel turned forward (about its x axis) by the distance driven.
    for (int w = 0; w < 4; ++w)
    {
        IObject* wheel = partOf<IObject>(car, VehicleClassId::Spring, w);
        ASSERT_NE(wheel, nullptr);
        auto* response = static_cast<physics::ResponsePhysics*>(responseOf(wheel));
        EXPECT_NE(response->getWheelAngle(), 0.0f) << w;
        const Mat4& m = *wheel->getLocalMatrix();
        EXPECT_NEAR(m.rows[0].x, 1.0f, 1e-3f) << w;
        EXPECT_LT(m.rows[1].y, 0.9999f) << w;
    }
}

TEST_F(VehicleDriveTest, BoatSettlesAtTheWaterlineAndSinksWhenCriticallyDamaged)
{
    terrain->ground = -20.0f;
    terrain->setWaterLevel(0.0f);
    runShipped("Boat.con");
    IObject* boat = place("kv_boat", Vec3(0.0f, 3.0f, 0.0f));
    run(600);
    // Four floats of lift 10 hold gravity 14.73 at a gravity scale of 1.5: each float's
    // hull bottom sits 14.73 / 60 below the surface, the floats half a unit below the
    // hull's centre: y = 1 - 0.2455 + 0.5.
    const Vec3 p = *boat->getAbsolutePosition();
    EXPECT_NEAR(p.y, 1.2545f, 0.03f);
    EXPECT_LT(std::fabs(nodeOf(boat)->getVelocity().y), 0.05f);
    EXPECT_GT(boat->getAbsoluteMatrix()->rows[1].y, 0.999f);

    auto* armor = interfaceCast<IArmor>(boat->getComponent(ComponentId::Armor, IArmor::IID));
    ASSERT_NE(armor, nullptr);
    armor->setHitPoints(20.0f); // critical: the floats start sinking
    auto* bow = partOf<FloatingBundle>(boat, VehicleClassId::FloatingBundle, 3);
    ASSERT_NE(bow, nullptr);
    EXPECT_TRUE(bow->getIsDamaged());
    float lowest = p.y;
    for (int i = 0; i < 600; ++i)
    {
        run(1);
        lowest = std::min(lowest, boat->getAbsolutePosition()->y);
    }
    EXPECT_LT(lowest, -5.0f);
}

TEST_F(VehicleDriveTest, PlaneLiftsAtSpeedAndFoldsItsGearAboveTwentyMetres)
{
    runShipped("Plane.con");
    IObject* plane = place("kv_plane", Vec3(0.0f, 0.55f, 0.0f));
    auto* engine = partOf<Engine>(plane, VehicleClassId::Engine);
    auto* gear = partOf<LandingGear>(plane, VehicleClassId::LandingGear);
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(gear, nullptr);
    physics::EnginePhysicsNode* motor = physics::engineNodeOf(engine);
    run(30);
    plane->handleMessage(VehicleMessage::StartEngines, 0);
    float liftOffSpeed = -1.0f;
    float retractHeight = -1.0f;
    float retractLevel = 0.0f;
    for (int i = 0; i < 900 && retractHeight < 0.0f; ++i)
    {
        setThrottle(engine, 1.0f);
        run(1);
        const float y = plane->getAbsolutePosition()->y;
        if (liftOffSpeed < 0.0f && y > 2.0f) liftOffSpeed = nodeOf(plane)->getVelocity().z;
        if (gear->isRetracted())
        {
            retractHeight = gear->getAbsolutePosition()->y;
            retractLevel = motor->engineLevel;
        }
        else if (gear->getAbsolutePosition()->y > 30.0f)
            ADD_FAILURE() << "gear still down at " << gear->getAbsolutePosition()->y;
    }
    // Lift beats gravity only at speed.
    EXPECT_GT(liftOffSpeed, 15.0f);
    EXPECT_GT(retractHeight, 20.0f);
    EXPECT_GE(retractLevel, 0.85f);
    // Folding takes a second at 90 degrees a second.
    run(40);
    EXPECT_FLOAT_EQ(gear->getRotation().y, 90.0f);
}
} // namespace
