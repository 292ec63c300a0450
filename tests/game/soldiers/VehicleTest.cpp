// Vehicles: seat templates and seats, player control objects (numbering of positions,
// cameras, entering and leaving, team lock, exits, the abandoned countdown and outside
// damage, collisions) and the sample level's tank driven by a soldier.
#include "LoopbackSound.h"
#include "SoldierTestSupport.h"
#include "TickGame.h"
#include "world/FakePlayers.h"

#include "game/classes/GameObjectHelpers.h"
#include "game/classes/GameTemplates.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/vehicles/SeatObject.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/WeaponGame.h"
#include "io/IoStartup.h"
#include "world/CompositeObject.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/LodInterfaces.h"
#include "world/MaterialManager.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectTemplateManager.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/VehicleTemplates.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>

namespace
{
using namespace soldiertest;
using kv::game::PlayerControlObject;
using kv::game::SeatObject;
using kv::game::SeatObjectTemplate;
using world::IObject;
using world::IPlayerControlObject;

// A player whose taking of an object can be refused.
class VehiclePlayer final : public world::Player
{
public:
    // Only the taking of a vehicle position can be refused: a soldier or null still passes
    // through, so a refusing player can drive his soldier. The refusal returns before the base
    // class is reached, which leaves getVehicle() at what it was.
    bool setVehicle(IObject* object, i32 inputId) override
    {
        if (refuse && object && templateClassIdOf(object) == kv::game::ClassIds::PlayerControlObject)
            return false;
        return world::Player::setVehicle(object, inputId);
    }
    i32 getTeam() override { return team; }
    bool getStateFlag() override { return stateFlag; }
    // The camera of the position it drives, as the game's player takes it.
    world::ICamera* getCamera() override
    {
        // Looked up from the current vehicle on each call, so the answer follows the player from
        // one position to the next and is null where no control object is found.
        IPlayerControlObject* control = world::findPlayerControlObject(getVehicle());
        return control ? control->getCurrentCamera() : nullptr;
    }
    static u32 templateClassIdOf(IObject* o) { return kv::game::templateClassIdOf(o); }

    bool refuse = false;
    bool stateFlag = false;
    // Team 1 is what the entry test expects the jeep to take over; the team lock test sets 2 to
    // tell the player's team from this default.
    i32 team = 1;
};

// A part that writes down the messages and the input calls that reach it.
class PartLog final : public world::PlayerObject
{
public:
    PartLog() : PlayerObject(nullptr) {}
    void handleMessage(u32 message, u32) override { messages.push_back(message); }
    void handleInput(IPlayer*, const io::PlayerInputSnapshot* input, float) override
    {
        // Just the presence of a snapshot is kept: false stands for a call with a null input,
        // which is how a reset shows, and true for a call with the player's input.
        inputs.push_back(input != nullptr);
    }
    std::vector<u32> messages;
    std::vector<bool> inputs;

private:
    // The private destructor keeps the part off the stack and out of reach of a plain delete;
    // tests make it with new and hang it into a vehicle.
    ~PartLog() override = default;
};

// Ground of a given size (the outside test reads it) whose east strip beyond x = 80 is of
// material 7.
class SizedVehicleGround final : public geom::NullTerrain
{
public:
    float getWorldSizeX() override { return 100.0f; }
    float getWorldSizeZ() override { return 100.0f; }
    // The comparison is strict: x = 80 itself is still material 1. The tests use x = 50 for
    // material 1 and x = 90 for material 7, both within the 100 m of the ground.
    u8 getMaterial(float x, float) override { return x > 80.0f ? 7 : 1; }
};

class VehicleTest : public KVSoldierTest
{
protected:
    // The base fixture goes first, then the constants are set in the console, since the scripts
    // below write values by name, such as c_SeatIsOutside. A script run before this point would
    // meet names without a value.
    void SetUp() override
    {
        KVSoldierTest::SetUp();
        for (const auto& n : world::EngineTypeNames)
            console.setConstant(n.name, std::to_string(n.value));
        for (const auto& g : world::GripNames)
            console.setConstant(g.name, std::to_string(g.value));
        // Not every input number has to have a name; those for which null comes back get no
        // constant.
        for (u32 i = 0; i < io::PlayerInputCount; ++i)
            if (const char* name = io::playerInputConstantName(i))
                console.setConstant(name, std::to_string(i));
    }

    // Makes an object of the named template, places it and then initialises it, in that order, so
    // init already finds it at its position. Returns null when no object could be made. The cast
    // is unchecked, so the name must be that of a PlayerControlObject template.
    PlayerControlObject* vehicle(const std::string& name, const Vec3& at = Vec3(0.0f, 1.0f, 0.0f))
    {
        IObject* o = makeObject(findTemplate(name));
        if (!o) return nullptr;
        o->setAbsolutePosition(at);
        o->init();
        return static_cast<PlayerControlObject*>(o);
    }
    // A player driving a fresh soldier standing at (x, 0, z).
    VehiclePlayer* soldierPlayer(KVSoldier*& soldier, float x = 5.0f, float z = 0.0f)
    {
        // The player is put into the fixture's list and the caller gets the same pointer, so it
        // must not delete it. The fresh soldier comes back through the reference argument,
        // replacing what the caller had there.
        auto* p = new VehiclePlayer;
        players.push_back(p);
        soldier = spawn(x, z);
        soldier->setPlayer(p);
        return p;
    }
    // A driver position with a seat and a camera, its exit 3 m to the left.
    void defineJeep(const std::string& extra = "")
    {
        // The order of the lines matters, as they act on the template created last: seat and cam
        // have to exist before jeep can add them, and jeep comes last so that the exit and both
        // parts go to it.
        lines({"ObjectTemplate.create SeatObject seat", "ObjectTemplate.create Camera cam",
               "ObjectTemplate.create PlayerControlObject jeep",
               "ObjectTemplate.setSoldierExitLocation -3/0/0 0/0/0", "ObjectTemplate.addTemplate seat",
               "ObjectTemplate.setPosition 0/1/0", "ObjectTemplate.addTemplate cam"});
        // Runs while jeep is still the template being edited, so a caller can add a property to
        // it, as the restricted exit test does with hasRestrictedExit.
        if (!extra.empty()) line(extra);
    }
    static IObject* seatOf(IObject* o)
    {
        // Looks through the direct children alone and takes the first seat; a seat deeper down, in
        // a turret for example, is not found and gives null.
        for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            if (kv::game::templateClassIdOf(c) == kv::game::ClassIds::SeatObject) return c;
        return nullptr;
    }
};

// ---- seats

TEST_F(VehicleTest, SeatFlagsOrTogetherAndWriteOneLineEach)
{
    lines({"ObjectTemplate.create SeatObject seat", "ObjectTemplate.seatFlags c_SeatShowHalfBodySoldier",
           "ObjectTemplate.seatFlags c_SeatIsOutside"});
    auto* t = static_cast<SeatObjectTemplate*>(findTemplate("seat"));
    ASSERT_NE(t, nullptr);
    // The second line keeps the bits of the first: both named flags together make 9. Adding 32
    // further down gives 9 | 32 = 41, the value the copy must have.
    EXPECT_EQ(t->getSeatFlags(), 9);
    // Without an argument the same command reads the value back, as a plain number and not by
    // names.
    EXPECT_EQ(line("ObjectTemplate.seatFlags"), "9");
    auto* flags = queryInterfaceAs<kv::game::ISeatObjectTemplate>(t);
    ASSERT_NE(flags, nullptr);
    flags->addSeatFlags(32);
    std::string text = scriptOf(t);
    // Bits that have a name are written by that name and the remaining bit 32 as a number, one
    // line each, so that running the lines again puts the whole value together.
    EXPECT_NE(text.find("ObjectTemplate.seatFlags c_SeatShowHalfBodySoldier\n"
                        "ObjectTemplate.seatFlags c_SeatIsOutside\n"
                        "ObjectTemplate.seatFlags 32\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("seatAnimation"), std::string::npos) << "names never set are not written";

    lines({"ObjectTemplate.seatAnimationUpperBody Ub_Sit", "ObjectTemplate.seatAnimationLowerBody Lb_Sit"});
    text = scriptOf(t);
    // The 15 characters are the length of "SeatObject seat". Renaming the first occurrence makes
    // the script create a second template instead of working on the one it came from. The text
    // must be there: replace throws when find gives npos.
    text.replace(text.find("SeatObject seat"), 15, "SeatObject copy");
    runText(text);
    auto* copy = static_cast<SeatObjectTemplate*>(findTemplate("copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSeatFlags(), 41);
    EXPECT_EQ(copy->getSeatAnimationUpperBody(), "Ub_Sit");
    EXPECT_EQ(copy->getSeatAnimationLowerBody(), "Lb_Sit");
}

TEST_F(VehicleTest, SeatTakesThePlayersSoldierAndLetsItGo)
{
    lines({"ObjectTemplate.create SeatObject outside", "ObjectTemplate.seatFlags c_SeatIsOutside"});
    auto* seat = static_cast<SeatObject*>(makeObject(findTemplate("outside")));
    ASSERT_NE(seat, nullptr);
    seat->leave(); // never held anybody: nothing happens

    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier);
    soldier->setFlags(world::ObjectFlags::IsDisabled, 0);
    seat->sit(p);
    EXPECT_EQ(seat->getOccupant(), soldier);
    EXPECT_EQ(soldier->getParent(), seat);
    // The identity matrix puts the soldier exactly at the seat's own place and orientation,
    // whatever his position in the world was before he sat down.
    EXPECT_EQ(*soldier->getLocalMatrix(), Mat4::identity());

    // Leaving has to undo both links, the soldier's parent and the seat's occupant. If the
    // occupant stayed, the second leave below would work on a soldier who is already gone.
    seat->leave();
    EXPECT_EQ(soldier->getParent(), nullptr);
    EXPECT_EQ(soldier->flags & world::ObjectFlags::IsDisabled, 0u);
    EXPECT_EQ(seat->getOccupant(), nullptr);
    seat->leave(); // a second leave reaches nobody
}

// ---- positions

TEST_F(VehicleTest, PositionsAreNumberedBreadthFirstAroundScriptedIds)
{
    // The loader sits one level below the root, the gunner two (in the turret), the
    // commander three: breadth first numbers the loader before the gunner.
    struct Case
    {
        const char* suffix;
        bool gunnerIsZero;
        i32 root, gunner, loader, commander;
    } cases[] = {{"a", false, 0, 2, 1, 3}, {"b", true, 1, 0, 2, 3}};
    // In case a no id is scripted, so the numbers run root 0, loader 1, gunner 2, commander 3. In
    // case b the gunner holds 0, and the others take the next free numbers in the same order: root
    // 1, loader 2, commander 3.
    for (const Case& c : cases)
    {
        // The suffix gives each case templates of its own; otherwise the second case would create
        // the names of the first again and the gunner's pcoId would not be the only difference.
        const std::string n = c.suffix;
        lines({"ObjectTemplate.create PlayerControlObject commander" + n,
               "ObjectTemplate.create PlayerControlObject loader" + n,
               "ObjectTemplate.create PlayerControlObject gunner" + n});
        // Must come directly after the gunner's create line, while the gunner is the template
        // being edited.
        if (c.gunnerIsZero) line("ObjectTemplate.pcoId 0");
        // The first line still goes to the gunner, the last one created, so the commander hangs
        // below him. The turret then takes the gunner, and the tank takes the turret before the
        // loader.
        lines({"ObjectTemplate.addTemplate commander" + n, "ObjectTemplate.create Bundle turret" + n,
               "ObjectTemplate.addTemplate gunner" + n, "ObjectTemplate.create PlayerControlObject tank" + n,
               "ObjectTemplate.addTemplate turret" + n, "ObjectTemplate.addTemplate loader" + n});
        PlayerControlObject* tank = vehicle("tank" + n);
        ASSERT_NE(tank, nullptr);
        // The walk relies on the order in which the templates were added: the turret is the tank's
        // first child and the loader the next one. Swapping the two addTemplate lines would make
        // the casts below hit the wrong objects.
        IObject* turret = tank->getFirstChild();
        auto* gunner = static_cast<PlayerControlObject*>(turret->getFirstChild());
        auto* loader = static_cast<PlayerControlObject*>(turret->getNextSibling());
        auto* commander = static_cast<PlayerControlObject*>(gunner->getFirstChild());
        EXPECT_EQ(tank->getControlIndex(), c.root);
        EXPECT_EQ(gunner->getControlIndex(), c.gunner);
        EXPECT_EQ(loader->getControlIndex(), c.loader);
        EXPECT_EQ(commander->getControlIndex(), c.commander);
        EXPECT_EQ(tank->getControlMap().size(), 4u);
        // The map is indexed by control index, so the entry under the gunner's number has to be
        // the gunner itself. Both sides are compared as IObject pointers, since the map holds
        // another interface of the object.
        EXPECT_EQ(queryInterfaceAs<IObject>(tank->getControlMap()[c.gunner]), gunner);
    }
}

TEST_F(VehicleTest, CamerasGoToTheirPositionAndCycle)
{
    // The cameras are added as c2, c0, c1 on purpose: the list must come out ordered by cameraId
    // and not by the order of the children. The sight is a child of the tank too, but its pcoId 1
    // names the gunner's position.
    lines({"ObjectTemplate.create Camera c0", "ObjectTemplate.cameraId 0", "ObjectTemplate.create Camera c1",
           "ObjectTemplate.cameraId 1", "ObjectTemplate.create Camera c2", "ObjectTemplate.cameraId 2",
           "ObjectTemplate.create Camera sight", "ObjectTemplate.pcoId 1",
           "ObjectTemplate.create PlayerControlObject gunner",
           "ObjectTemplate.create PlayerControlObject loader",
           "ObjectTemplate.create PlayerControlObject tank", "ObjectTemplate.addTemplate c2",
           "ObjectTemplate.addTemplate c0", "ObjectTemplate.addTemplate c1",
           "ObjectTemplate.addTemplate gunner", "ObjectTemplate.addTemplate loader",
           "ObjectTemplate.addTemplate sight"});
    PlayerControlObject* tank = vehicle("tank");
    ASSERT_EQ(tank->getCameraList().size(), 3u) << "the sight names the gunner's position";
    for (i32 i = 0; i < 3; ++i)
        EXPECT_EQ(tank->getCameraList()[std::size_t(i)]->getCameraId(), i);
    // Neither position has a scripted id and both sit one level below the tank, so the order of
    // adding decides: the gunner is 1 and the loader 2.
    auto* gunner = static_cast<PlayerControlObject*>(queryInterfaceAs<IObject>(tank->getControlMap()[1]));
    auto* loader = static_cast<PlayerControlObject*>(queryInterfaceAs<IObject>(tank->getControlMap()[2]));
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(gunner->getCameraList().size(), 1u);
    EXPECT_EQ(queryInterfaceAs<IObject>(gunner->getCameraObject())->getTemplate()->getName(), "sight");
    // A position that got no camera has an empty list and answers null for the current camera,
    // rather than falling back to the tank's.
    EXPECT_TRUE(loader->getCameraList().empty());
    EXPECT_EQ(loader->getCameraObject(), nullptr);

    std::vector<i32> seen;
    // Four rounds on three cameras show the wrap: the index is read before each step and gives 0,
    // 1, 2, 0.
    for (int i = 0; i < 4; ++i)
    {
        seen.push_back(tank->getCameraIndex());
        tank->nextCamera();
    }
    EXPECT_EQ(seen, (std::vector<i32>{0, 1, 2, 0}));
    // The fourth nextCamera call of the loop moved on from 0, so the camera now in use is the one
    // at index 1.
    EXPECT_EQ(tank->getCameraObject(), tank->getCameraList()[1]);
}

// Follows one soldier through a whole ride. setPlayer has to change the position, the seat, the
// soldier's body, the player's vehicle and the team lock together; removePlayer has to turn all of
// that back and put the soldier at the exit point.
TEST_F(VehicleTest, SoldierEntersSeatedAndLeavesAtTheExitPoint)
{
    defineJeep();
    PlayerControlObject* jeep = vehicle("jeep", Vec3(10.0f, 1.0f, 0.0f));
    ASSERT_NE(jeep, nullptr);
    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier);

    jeep->setPlayer(p);
    EXPECT_TRUE(jeep->isOccupied());
    EXPECT_EQ(jeep->getPlayer(), p);
    EXPECT_EQ(jeep->getSoldier(), soldier);
    EXPECT_EQ(soldier->getParent(), seatOf(jeep));
    // Fetched once while the soldier is seated and used again after he got out, to see the same
    // body first disabled and then enabled.
    world::IPhysicsNode* body = interfaceCast<world::IPhysicsNode>(
        soldier->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isDisabled()) << "a seated soldier does not move on its own";
    EXPECT_EQ(p->getVehicle(), jeep);
    ASSERT_EQ(jeep->getCameraList().size(), 1u);
    EXPECT_EQ(p->getCamera(), jeep->getCameraList().front()) << "the position's camera is in use";
    EXPECT_EQ(jeep->getTeam(), 1);
    EXPECT_EQ(jeep->getTeamLockCount(), 1);
    jeep->setPlayer(p); // already occupied: nothing
    EXPECT_EQ(jeep->getTeamLockCount(), 1);

    EXPECT_TRUE(jeep->canExit());
    jeep->removePlayer();
    EXPECT_FALSE(jeep->isOccupied());
    EXPECT_EQ(jeep->getSoldier(), nullptr);
    EXPECT_EQ(soldier->getParent(), nullptr);
    // Getting out hands the player back to his soldier; he is not left without a vehicle.
    EXPECT_EQ(p->getVehicle(), soldier);
    EXPECT_EQ(soldier->getPlayer(), p);
    EXPECT_FALSE(body->isDisabled());
    const Vec3 out = *soldier->getAbsolutePosition();
    // The exit lies 3 m to the left of a jeep that stands unturned at x = 10, so 10 - 3 = 7.
    // Height and z are those of the jeep, because the other two parts of the exit location are 0.
    EXPECT_NEAR(out.x, 7.0f, 1e-4f);
    EXPECT_NEAR(out.y, 1.0f, 1e-4f);
    EXPECT_NEAR(out.z, 0.0f, 1e-4f);
    EXPECT_EQ(jeep->getTeamLockCount(), 0);
    // The count went from 1 to 0 with the last one out, which also frees the jeep for another
    // team.
    EXPECT_EQ(jeep->getTeam(), 0);
}

// However the vehicle lies, the soldier gets out beside it at its middle's height, upright: the
// exit point is taken about its heading. A vehicle on its side put him into the ground below it
// (or the air above), and upside down, into its roof.
TEST_F(VehicleTest, OutOfAVehicleOnItsSideOrBackTheSoldierStandsUprightBesideItsHeading)
{
    defineJeep();
    struct Attitude
    {
        const char* name;
        Vec3 rotation; // yaw, pitch, roll in degrees
        Vec3 out;      // where he stands, the jeep at (10, 1, 0)
    };
    // A yaw of 90 degrees turns the left side to +z, so the exit moves from (7, 1, 0) to (10, 1,
    // 3). Roll and pitch must not change the point: taken through the full matrix, a roll of 180
    // degrees would give x = 13, and one of 90 degrees a height 3 m off. With the nose straight
    // down the expected heading is the unturned one.
    const Attitude attitudes[] = {
        {"upright", {0, 0, 0}, {7, 1, 0}},
        {"turned right", {90, 0, 0}, {10, 1, 3}},
        {"on its left side", {0, 0, 90}, {7, 1, 0}},
        {"on its right side", {0, 0, -90}, {7, 1, 0}},
        {"on its back", {0, 0, 180}, {7, 1, 0}},
        {"turned right, on its side", {90, 0, 90}, {10, 1, 3}},
        {"nose straight down", {0, 90, 0}, {7, 1, 0}},
    };
    for (const Attitude& a : attitudes)
    {
        SCOPED_TRACE(a.name);
        PlayerControlObject* jeep = vehicle("jeep", Vec3(10.0f, 1.0f, 0.0f));
        ASSERT_NE(jeep, nullptr);
        Mat4 lying;
        lying.setRotation(a.rotation);
        // The last row of the matrix holds the position. It is written after the rotation is set,
        // so the jeep lies turned at the same place where it was made.
        lying.rows[3] = Vec4(10.0f, 1.0f, 0.0f, 1.0f);
        jeep->setAbsoluteMatrix(lying);
        KVSoldier* soldier = nullptr;
        VehiclePlayer* p = soldierPlayer(soldier);
        jeep->setPlayer(p);
        ASSERT_TRUE(jeep->canExit());
        jeep->removePlayer();
        const Mat4& m = *soldier->getAbsoluteMatrix();
        EXPECT_NEAR(m.rows[3].x, a.out.x, 1e-3f);
        EXPECT_NEAR(m.rows[3].y, a.out.y, 1e-3f);
        EXPECT_NEAR(m.rows[3].z, a.out.z, 1e-3f);
        // Row 1 is the soldier's up axis; a y of 1 means that no pitch or roll of the vehicle was
        // passed on to him.
        EXPECT_NEAR(m.rows[1].y, 1.0f, 1e-4f) << "upright";
    }
}

TEST_F(VehicleTest, ARefusedEntryLeavesTheSoldierWhereItWas)
{
    defineJeep();
    // A second vehicle without a seat, because a soldier is taken in by another way there: he is
    // hidden in the position instead of sitting. A refusal has to leave no trace on either way.
    // The cam template comes from defineJeep.
    lines({"ObjectTemplate.create PlayerControlObject seatless", "ObjectTemplate.addTemplate cam"});
    for (const char* name : {"jeep", "seatless"})
    {
        SCOPED_TRACE(name);
        PlayerControlObject* jeep = vehicle(name);
        KVSoldier* soldier = nullptr;
        VehiclePlayer* p = soldierPlayer(soldier);
        // Set after the soldier has his player, so that just the entry into the vehicle is
        // refused.
        p->refuse = true;
        jeep->setPlayer(p);
        EXPECT_FALSE(jeep->isOccupied());
        EXPECT_EQ(jeep->getPlayer(), nullptr);
        EXPECT_EQ(jeep->getSoldier(), nullptr);
        // The vehicle must not keep the soldier when the player says no: a parent, a disabled flag
        // or a team lock left over would strand him in a vehicle nobody drives.
        EXPECT_EQ(soldier->getParent(), nullptr);
        EXPECT_EQ(soldier->flags & world::ObjectFlags::IsDisabled, 0u);
        EXPECT_EQ(jeep->getTeamLockCount(), 0);
        EXPECT_EQ(p->getVehicle(), soldier);
    }
}

TEST_F(VehicleTest, ABlockedRestrictedExitUsesTheOtherSide)
{
    defineJeep("ObjectTemplate.hasRestrictedExit 1");
    lines({"ObjectTemplate.create SimpleObject wall", "ObjectTemplate.hasCollisionPhysics 1"});
    // The grid covers 100 m to each side of the origin and is set up before the first object is
    // made. The exit test searches it, which is why updateGrid has to run after objects are placed
    // and before canExit is asked.
    world::objectManager()->initGrid(Vec2(-100.0f, -100.0f), Vec2(100.0f, 100.0f), 0, Vec3());
    PlayerControlObject* jeep = vehicle("jeep", Vec3(0.0f, 1.0f, 0.0f));
    physicstest::CubeGeometry* ownBox = new physicstest::CubeGeometry(Vec3(1.0f, 1.0f, 2.0f));
    // The vehicle gets a body of its own, so the first canExit below also shows that the jeep does
    // not block its own exit. The test gives up its reference once the geometry is handed over.
    jeep->setComponent(world::ComponentId::Geometry, ownBox);
    ownBox->release();
    KVSoldier* soldier = nullptr;
    // The soldier starts at (10, 10), well away from both exit points, so that he is not what
    // stands in the way.
    VehiclePlayer* p = soldierPlayer(soldier, 10.0f, 10.0f);
    jeep->setPlayer(p);
    world::objectManager()->updateGrid();
    EXPECT_TRUE(jeep->canExit()) << "nothing in the way (the vehicle's own body does not count)";

    IObject* wall = makeObject(findTemplate("wall"));
    physicstest::CubeGeometry* box = new physicstest::CubeGeometry(Vec3(0.5f, 2.0f, 2.0f));
    wall->setComponent(world::ComponentId::Geometry, box);
    box->release();
    // The wall stands around x = -2.5, between the jeep and its exit at x = -3, while the right
    // side stays open.
    wall->setAbsolutePosition(Vec3(-2.5f, 1.0f, 0.0f));
    wall->init();
    world::objectManager()->updateGrid();
    ASSERT_TRUE(jeep->canExit()) << "the mirrored point is free";
    jeep->removePlayer();
    const Vec3 out = *soldier->getAbsolutePosition();
    // The exit at x = -3 is mirrored to x = +3. On this side the soldier is set down half a metre
    // above the jeep's own height of 1.
    EXPECT_NEAR(out.x, 3.0f, 1e-4f);
    EXPECT_NEAR(out.y, 1.5f, 1e-4f);

    // Both sides walled: no exit.
    IObject* other = makeObject(findTemplate("wall"));
    box = new physicstest::CubeGeometry(Vec3(0.5f, 2.0f, 2.0f));
    other->setComponent(world::ComponentId::Geometry, box);
    box->release();
    other->setAbsolutePosition(Vec3(2.5f, 1.0f, 0.0f));
    other->init();
    world::objectManager()->updateGrid();
    // The same player gets in again, this time with walls at -2.5 and +2.5. canExit must now say
    // no, as neither the scripted point nor its mirror image is free.
    jeep->setPlayer(p);
    EXPECT_FALSE(jeep->canExit());
}

TEST_F(VehicleTest, WithoutASeatTheSoldierRidesHiddenInThePosition)
{
    lines({"ObjectTemplate.create Camera cam", "ObjectTemplate.create PlayerControlObject cart",
           "ObjectTemplate.setSoldierExitLocation 0/0/-2 0/0/0", "ObjectTemplate.addTemplate cam"});
    PlayerControlObject* cart = vehicle("cart", Vec3(20.0f, 1.0f, 20.0f));
    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier);
    cart->setPlayer(p);
    // With no seat to sit in, the soldier becomes a child of the position itself and is disabled,
    // which the seat outside in the test above does not do to him.
    EXPECT_EQ(soldier->getParent(), cart);
    EXPECT_NE(soldier->flags & world::ObjectFlags::IsDisabled, 0u);
    cart->removePlayer();
    EXPECT_EQ(soldier->getParent(), nullptr);
    EXPECT_EQ(soldier->flags & world::ObjectFlags::IsDisabled, 0u);
    // The exit is 2 m behind the cart: 20 - 2 = 18.
    EXPECT_NEAR(soldier->getAbsolutePosition()->z, 18.0f, 1e-4f);
}

// Two players of team 2 take the tank and its gunner's position. The lock is counted at the root,
// 1 for the driver and 2 with the gunner, and the team is held until the count is back at 0. The
// second vehicle keeps its team even then.
TEST_F(VehicleTest, TeamLockCountsEveryPositionTaken)
{
    lines({"ObjectTemplate.create Camera cam", "ObjectTemplate.create PlayerControlObject gunner",
           "ObjectTemplate.addTemplate cam"});
    for (const char* name : {"tank", "keeper"})
    {
        const bool keep = std::string(name) == "keeper";
        SCOPED_TRACE(name);
        lines({std::string("ObjectTemplate.create PlayerControlObject ") + name,
               "ObjectTemplate.addTemplate cam", "ObjectTemplate.addTemplate gunner"});
        // Goes to the root, the template created last, because that is where team and count are
        // kept.
        if (keep) line("ObjectTemplate.dontClearTeamOnExit 1");
        PlayerControlObject* tank = vehicle(name);
        auto* gunner = static_cast<PlayerControlObject*>(queryInterfaceAs<IObject>(tank->getControlMap()[1]));
        ASSERT_NE(gunner, nullptr);
        KVSoldier* s1 = nullptr;
        KVSoldier* s2 = nullptr;
        VehiclePlayer* driver = soldierPlayer(s1);
        // The second soldier starts on the other side, at x = -5, so the two do not stand in one
        // another.
        VehiclePlayer* shooter = soldierPlayer(s2, -5.0f);
        driver->team = shooter->team = 2;
        tank->setPlayer(driver);
        gunner->setPlayer(shooter);
        EXPECT_EQ(tank->getTeamLockCount(), 2);
        EXPECT_EQ(gunner->getTeamLockCount(), 0) << "the root counts";
        tank->removePlayer();
        // The driver is out, but the gunner still holds the lock, so the team must stay. Clearing
        // it here would let the other team take a tank with an enemy inside.
        EXPECT_EQ(tank->getTeam(), 2);
        gunner->removePlayer();
        EXPECT_EQ(tank->getTeamLockCount(), 0);
        EXPECT_EQ(tank->getTeam(), keep ? 2 : 0);
    }
}

TEST_F(VehicleTest, DetachKeepsTheSoldierInPlace)
{
    defineJeep();
    PlayerControlObject* jeep = vehicle("jeep");
    // With nobody inside there is nothing to detach, and the answer is null.
    EXPECT_EQ(jeep->detachPlayer(), nullptr);
    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier);
    jeep->setPlayer(p);
    EXPECT_EQ(jeep->detachPlayer(), soldier);
    EXPECT_FALSE(jeep->isOccupied());
    EXPECT_EQ(jeep->getPlayer(), nullptr);
    // Here detaching differs from removePlayer: the player and the team lock are gone, but the
    // soldier is still known to the position, whereas removePlayer leaves getSoldier() at null.
    EXPECT_EQ(jeep->getSoldier(), soldier);
    EXPECT_EQ(jeep->getTeamLockCount(), 0);
}

TEST_F(VehicleTest, EachPositionOwnsTheWeaponsBelowItAndSwitchesItsSonar)
{
    // The same gun template is used twice, once below the gunner and once in the mount, so there
    // are two guns of one name. Which position owns which depends on where they hang, and the
    // search for the driver's weapons must stop at the gunner's position.
    lines({"ObjectTemplate.create FireArms gun", "ObjectTemplate.create SonarObject sonar",
           "ObjectTemplate.create Camera cam", "ObjectTemplate.create PlayerControlObject gunner",
           "ObjectTemplate.addTemplate cam", "ObjectTemplate.addTemplate gun",
           "ObjectTemplate.create Bundle mount", "ObjectTemplate.addTemplate gun",
           "ObjectTemplate.create PlayerControlObject boat", "ObjectTemplate.addTemplate cam",
           "ObjectTemplate.addTemplate mount", "ObjectTemplate.addTemplate gunner",
           "ObjectTemplate.addTemplate sonar"});
    PlayerControlObject* boat = vehicle("boat");
    ASSERT_NE(boat, nullptr);
    auto* gunner = static_cast<PlayerControlObject*>(queryInterfaceAs<IObject>(boat->getControlMap()[1]));
    ASSERT_NE(gunner, nullptr);
    ASSERT_EQ(boat->getNumWeapons(), 1) << "the gunner's gun is not the driver's";
    ASSERT_EQ(gunner->getNumWeapons(), 1);
    EXPECT_NE(boat->getWeapon(0), gunner->getWeapon(0));
    // The boat's children are cam, mount, gunner and sonar in that order; the second one is the
    // mount, so the driver's gun is the one hanging there.
    EXPECT_EQ(boat->getWeapon(0)->getParent(), boat->getFirstChild()->getNextSibling());

    IObject* sonar = nullptr;
    for (IObject* c = boat->getFirstChild(); c; c = c->getNextSibling())
        if (kv::game::templateClassIdOf(c) == kv::game::ClassIds::SonarObject) sonar = c;
    ASSERT_NE(sonar, nullptr);
    auto* gun = kv::game::KVFireArms::from(boat->getWeapon(0));
    ASSERT_NE(gun, nullptr);
    // Set before anybody gets in, so that the false read after setPlayer can come from nothing but
    // the entry.
    gun->setStateFlag(true);
    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier);
    boat->setPlayer(p);
    EXPECT_FALSE(gun->getStateFlag()) << "the driver's weapons fire again";
    // The sonar is switched through its HasUpdate flag: it is updated while somebody holds the
    // position and rests again when he is out.
    EXPECT_NE(sonar->flags & world::ObjectFlags::HasUpdate, 0u);
    boat->removePlayer();
    EXPECT_EQ(sonar->flags & world::ObjectFlags::HasUpdate, 0u);
}

TEST_F(VehicleTest, ADestroyedVehicleLetsItsSoldierOutInAGame)
{
    defineJeep();
    for (bool inGame : {false, true})
    {
        SCOPED_TRACE(inGame);
        // The game is made in the second round alone and ends with that round. It is there before
        // the vehicle is made, so the whole ride happens inside the game.
        std::optional<ScopedTickGame> game;
        if (inGame) game.emplace();
        PlayerControlObject* jeep = vehicle("jeep");
        KVSoldier* soldier = nullptr;
        VehiclePlayer* p = soldierPlayer(soldier);
        jeep->setPlayer(p);
        jeep->handleMessage(world::ArmorMessage::Destroyed, 0);
        // Destruction by itself does not empty the vehicle: with no current game the soldier stays
        // in his seat, and with one he is out and has no parent.
        EXPECT_EQ(jeep->isOccupied(), !inGame);
        EXPECT_EQ(soldier->getParent() == nullptr, inGame);
    }
}

TEST_F(VehicleTest, WeaponsOutOfRangeAreLogged)
{
    defineJeep();
    PlayerControlObject* jeep = vehicle("jeep");
    // The capture has to exist before the two calls, since it is their messages it compares, in
    // order and letter by letter.
    testsupport::LogCapture log;
    // The jeep has no weapons, so even index 0 is one past the end. The negative index must be
    // caught as well and not reach the list.
    EXPECT_EQ(jeep->getWeapon(0), nullptr);
    EXPECT_EQ(jeep->getWeapon(-1), nullptr);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"getWeapon out of range, 0 size:0",
                                                     "getWeapon out of range, -1 size:0"}));
}

TEST_F(VehicleTest, CollisionsWithMaterial99DestroyAndObstaclesPassThrough)
{
    defineJeep();
    lines({"ObjectTemplate.create Obstacle wire"});
    PlayerControlObject* jeep = vehicle("jeep");
    RecordingGame game;
    // The last argument is the material. No other object is given here, so the material alone has
    // to bring the damage, and the collision still counts as handled.
    EXPECT_TRUE(jeep->handleCollision(nullptr, nullptr, nullptr, nullptr, 0, 99));
    ASSERT_EQ(game.damages.size(), 1u);
    EXPECT_EQ(game.damages[0].target, jeep);
    EXPECT_FLOAT_EQ(game.damages[0].amount, 10000000000.0f);
    IObject* wire = makeObject(findTemplate("wire"));
    ASSERT_NE(wire, nullptr);
    // False lets the jeep through the obstacle: here it is the kind of the other object that
    // decides, with material 0.
    EXPECT_FALSE(jeep->handleCollision(wire, nullptr, nullptr, nullptr, 0, 0));
}

// ---- the abandoned vehicle

TEST_F(VehicleTest, AbandonedVehicleCountsDownThenTakesDamage)
{
    defineJeep();
    PlayerControlObject* jeep = vehicle("jeep", Vec3(50.0f, 1.0f, 50.0f));
    RecordingGame game;
    // Makes this side the server; the countdown runs there alone, as the end of the test shows by
    // switching it off.
    ServerGameHooks server;
    // Not made by a spawner: no countdown.
    jeep->frameUpdate(1.0f);
    EXPECT_TRUE(game.damages.empty());

    jeep->setTimeToLive(2.0f);
    jeep->frameUpdate(0.3f); // below half a second: nothing yet
    EXPECT_FLOAT_EQ(jeep->getTimeToLive(), 2.0f);
    // The short steps are gathered until they reach half a second: 0.3 + 0.3 = 0.6, and the whole
    // 0.6 is taken off at once, 2.0 - 0.6 = 1.4. No time is lost by waiting.
    jeep->frameUpdate(0.3f);
    EXPECT_FLOAT_EQ(jeep->getTimeToLive(), 1.4f);
    // 1.4 - 1.5 would be below zero; the time stops at 0. The step that uses it up does no damage
    // yet, which starts with the next one.
    jeep->frameUpdate(1.5f);
    EXPECT_FLOAT_EQ(jeep->getTimeToLive(), 0.0f);
    EXPECT_TRUE(game.damages.empty());
    jeep->frameUpdate(0.5f);
    ASSERT_EQ(game.damages.size(), 1u);
    EXPECT_FLOAT_EQ(game.damages[0].amount, 0.5f) << "damageWhenLost 1 per second without a spawner";

    // Somebody inside: the count starts again.
    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier, 60.0f, 50.0f);
    jeep->setPlayer(p);
    jeep->frameUpdate(0.5f);
    // With an occupant the time goes back to the full 2.0 that was set, not to the 0 it had
    // reached, and no further damage is added to the one report.
    EXPECT_FLOAT_EQ(jeep->getTimeToLive(), 2.0f);
    EXPECT_EQ(game.damages.size(), 1u);

    // On a client nothing counts.
    jeep->removePlayer();
    server.server = false;
    jeep->frameUpdate(5.0f);
    // The 5 seconds would be more than the 2.0 that are left, so an unchanged value shows that the
    // client does not count at all.
    EXPECT_FLOAT_EQ(jeep->getTimeToLive(), 2.0f);
}

TEST_F(VehicleTest, LeavingTheWorldDestroysAtTheNextTick)
{
    SizedVehicleGround* ground = new SizedVehicleGround;
    // Puts the sized ground in place for the length of the test. It is made before the vehicles
    // are updated, because the outside test needs its size; the test then gives up its own
    // reference.
    geom::ScopedCurrentTerrain sized(ground);
    ground->release();
    defineJeep();
    PlayerControlObject* inside = vehicle("jeep", Vec3(50.0f, 1.0f, 50.0f));
    PlayerControlObject* outside = vehicle("jeep", Vec3(-1.0f, 1.0f, 50.0f));
    RecordingGame game;
    ServerGameHooks server;
    // With 30 seconds to live a step of 0.5 leaves 29.5, so damage in this test cannot come from
    // the countdown.
    inside->setTimeToLive(30.0f);
    outside->setTimeToLive(30.0f);
    inside->frameUpdate(0.5f);
    EXPECT_TRUE(game.damages.empty());
    outside->frameUpdate(0.5f);
    ASSERT_EQ(game.damages.size(), 1u);
    EXPECT_EQ(game.damages[0].target, outside);
    // The damage is a rate times the step, 999999 a second for half a second. The vehicle at x =
    // -1 is just 1 m beyond the edge, which is enough.
    EXPECT_FLOAT_EQ(game.damages[0].amount, 999999.0f * 0.5f);
}

TEST_F(VehicleTest, GroundTheGameForbidsCountsAsOutsideTheWorld)
{
    SizedVehicleGround* ground = new SizedVehicleGround;
    geom::ScopedCurrentTerrain sized(ground);
    ground->release();
    defineJeep();
    ScopedTickGame current;
    RecordingGame game;
    ServerGameHooks server;
    // -1 forbids no material, 1 forbids the ground at x = 50 and 7 that of the east strip. Every
    // vehicle stands within the world's size, so any damage comes from the material.
    for (i32 forbidden : {-1, 1, 7})
    {
        SCOPED_TRACE(forbidden);
        current.game->outsideAreaValue = forbidden;
        // The reports of the round before would otherwise count again. The earlier vehicles add
        // nothing new, as the test updates just the two it has made in this round.
        game.damages.clear();
        PlayerControlObject* plain = vehicle("jeep", Vec3(50.0f, 1.0f, 50.0f));
        PlayerControlObject* strip = vehicle("jeep", Vec3(90.0f, 1.0f, 50.0f));
        plain->setTimeToLive(30.0f);
        strip->setTimeToLive(30.0f);
        plain->frameUpdate(0.5f);
        strip->frameUpdate(0.5f);
        // A set of targets, so it matters whether a vehicle was damaged and not how many reports
        // it got.
        std::set<IObject*> hurt;
        for (const auto& d : game.damages)
            hurt.insert(d.target);
        EXPECT_EQ(hurt.count(plain) == 1, forbidden == 1);
        EXPECT_EQ(hurt.count(strip) == 1, forbidden == 7);
    }
}

TEST_F(VehicleTest, AFallIsMeasuredFromTheExitPoint)
{
    defineJeep();
    PlayerControlObject* jeep = vehicle("jeep", Vec3(10.0f, 20.0f, 0.0f));
    ASSERT_NE(jeep, nullptr);
    // The armour lines that follow act on the active template, which is still the jeep's. This has
    // to happen before the soldier is spawned, since his armour comes from the template.
    world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
    lines({"ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100", "ObjectTemplate.hitPoints 100"});
    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier);
    world::IArmor* armor = kv::game::armorOf(soldier);
    ASSERT_NE(armor, nullptr);
    jeep->setPlayer(p);
    // A vehicle at y = 20 after a highest point of 45 would look like a fall of 25 m as soon as
    // the soldier is out. The exit has to set the height anew, to the 20 he starts from.
    armor->setLastHeight(45.0f); // the highest point of the ride
    jeep->removePlayer();
    EXPECT_FLOAT_EQ(soldier->getAbsolutePosition()->y, 20.0f);
    EXPECT_FLOAT_EQ(armor->getLastHeight(), 20.0f);
}

TEST_F(VehicleTest, ThePlayersStateFlagKeepsTheInsideView)
{
    // No camera: a camera switches the inside view on the player's messages by itself.
    lines({"LodSelectorTemplate.create DistCompareSelector InsideView",
           "LodSelectorTemplate.addLodComparison 0.5", "ObjectTemplate.create LodObject inside",
           "ObjectTemplate.lodSelector InsideView", "ObjectTemplate.create SeatObject seat",
           "ObjectTemplate.create PlayerControlObject cab", "ObjectTemplate.addTemplate seat",
           "ObjectTemplate.addTemplate inside"});
    for (bool flag : {false, true})
    {
        SCOPED_TRACE(flag);
        PlayerControlObject* jeep = vehicle("cab");
        ASSERT_NE(jeep, nullptr);
        world::ILodSelector* view = nullptr;
        // Finds the selector through the child that answers the LOD interface; the seat, being
        // another child, has to be passed over.
        for (IObject* c = jeep->getFirstChild(); c; c = c->getNextSibling())
            if (auto* lod = queryInterfaceAs<world::ILodObject>(c)) view = lod->getLodSelector();
        ASSERT_NE(view, nullptr);
        KVSoldier* soldier = nullptr;
        VehiclePlayer* p = soldierPlayer(soldier);
        p->stateFlag = flag;
        // 0.25 is a mark: entering writes 1 and leaving writes 0, so a value still at 0.25 proves
        // that nothing was written.
        view->setCompareValue(0.25f);
        jeep->setPlayer(p);
        EXPECT_FLOAT_EQ(view->getCompareValue(), flag ? 0.25f : 1.0f);
        jeep->removePlayer();
        EXPECT_FLOAT_EQ(view->getCompareValue(), flag ? 0.25f : 0.0f);
        jeep->setPlayer(p);
        // The entry just before has written its own value when the flag is off, so the mark is set
        // again. This way detachPlayer is seen to reset the view by itself, just as removePlayer
        // does.
        view->setCompareValue(0.25f);
        jeep->detachPlayer();
        EXPECT_FLOAT_EQ(view->getCompareValue(), flag ? 0.25f : 0.0f);
    }
}

// A player's messages reach only the position he sits in: the gunner's trigger fires the
// gunner's gun alone, the driver's leaving does not reach the turret. Messages without a
// player and the destruction reach every position.
TEST_F(VehicleTest, APlayersMessagesStayInHisPosition)
{
    lines({"ObjectTemplate.create PlayerControlObject gunner",
           "ObjectTemplate.create PlayerControlObject boat", "ObjectTemplate.addTemplate gunner"});
    PlayerControlObject* boat = vehicle("boat");
    ASSERT_NE(boat, nullptr);
    auto* gunner = static_cast<PlayerControlObject*>(queryInterfaceAs<IObject>(boat->getControlMap()[1]));
    ASSERT_NE(gunner, nullptr);
    auto* driverPart = new PartLog;
    auto* gunnerPart = new PartLog;
    // The listening parts are hung in by hand, one below each position. The gunner is himself a
    // child of the boat, so a message passed down without a check would reach both.
    boat->addChild(driverPart);
    gunner->addChild(gunnerPart);

    // The message's argument is a player id, and this manager is where an id leads to a player.
    // Each player therefore gets his id before the first message is sent.
    worldtest::FakePlayerManager manager;
    const i32 driverId = 0, shooterId = 1, walkerId = 2;
    for (i32 id : {driverId, shooterId, walkerId})
    {
        auto* p = new VehiclePlayer;
        p->setPlayerId(id);
        players.push_back(p);
        manager.players.push_back(p);
    }
    IPlayer& driver = *players[0];
    players[1]->setVehicle(gunner, 1);
    // The third player sits in nothing but carries input id 5, a position neither the driver nor
    // the gunner holds.
    players[2]->setVehicle(nullptr, 5);
    driver.setVehicle(boat, 0);
    // Taking a position sends messages of its own, so both logs start empty for the cases.
    driverPart->messages.clear();
    gunnerPart->messages.clear();

    constexpr u32 Fire = 6, Critical = 19, Destroyed = world::ArmorMessage::Destroyed;
    const struct
    {
        const char* what;
        PlayerControlObject* to;
        u32 message;
        u32 argument;
        bool driverHears, gunnerHears;
    } cases[] = {
        {"the driver fires", boat, Fire, u32(driverId), true, false},
        {"the gunner fires", gunner, Fire, u32(shooterId), false, true},
        {"the gunner's fire sent to the hull", boat, Fire, u32(shooterId), false, false},
        {"a player in another position of no vehicle", boat, Fire, u32(walkerId), false, false},
        {"an unknown player id", boat, Fire, 77u, true, true},
        {"the armour's message without a player", boat, Critical, NoPlayerArgument, true, true},
        {"destruction named with the gunner", boat, Destroyed, u32(shooterId), true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        driverPart->messages.clear();
        gunnerPart->messages.clear();
        c.to->handleMessage(c.message, c.argument);
        // The whole log is compared, so a part that gets the message twice fails as well as one
        // that misses it.
        EXPECT_EQ(driverPart->messages, c.driverHears ? std::vector<u32>{c.message} : std::vector<u32>{});
        EXPECT_EQ(gunnerPart->messages, c.gunnerHears ? std::vector<u32>{c.message} : std::vector<u32>{});
    }

    // The driver moving out: the hull hears him leave, the gunner's position does not.
    driverPart->messages.clear();
    gunnerPart->messages.clear();
    // Leaving gives two messages, and their order is part of the check: Leave first, then Left.
    driver.setVehicle(nullptr, -1);
    EXPECT_EQ(driverPart->messages,
              (std::vector<u32>{PlayerVehicleMessage::Leave, PlayerVehicleMessage::Left}));
    EXPECT_TRUE(gunnerPart->messages.empty());
}

// The position's weapons get their input reset (no input) on every input step, before its
// parts get the player's input; a part that takes the input for itself stops both.
TEST_F(VehicleTest, EachInputStepResetsTheWeaponsInputThenDrivesTheParts)
{
    defineJeep();
    PlayerControlObject* jeep = vehicle("jeep");
    ASSERT_NE(jeep, nullptr);
    auto* weapon = new PartLog;
    jeep->addChild(weapon);
    // The first part is a child and a weapon, the second a child and a controlled part. Being a
    // child alone gives neither any input; the two lists decide who is called and with what.
    jeep->addWeapon(weapon);
    auto* part = new PartLog;
    jeep->addChild(part);
    jeep->addControlledPart(part);
    const io::PlayerInputSnapshot throttle = input({{io::c_PIThrottle, 1.0f}});
    jeep->handleInput(nullptr, &throttle, Step);
    // One call without a snapshot: the throttle pushed in this step must not get through to the
    // weapon, which is not among the controlled parts.
    EXPECT_EQ(weapon->inputs, std::vector<bool>{false}) << "the weapon's input is reset";
    EXPECT_EQ(part->inputs, std::vector<bool>{true});
    // With forwarding blocked the same step changes nothing: both logs stay at the one entry they
    // had, so the reset is held back together with the input.
    jeep->setInputForwardingBlocked(true);
    jeep->handleInput(nullptr, &throttle, Step);
    EXPECT_EQ(weapon->inputs.size(), 1u);
    EXPECT_EQ(part->inputs.size(), 1u);
}

// The physics value is the vehicle's depth in water as its physics node has it; a position
// without a node of its own reads 0.
TEST_F(VehicleTest, ThePhysicsValueIsTheDepthTheNodeReports)
{
    // hasMobilePhysics follows the create line of the sub and so goes to it alone. The periscope
    // is left without a physics node of its own.
    lines({"ObjectTemplate.create PlayerControlObject periscope",
           "ObjectTemplate.create PlayerControlObject sub", "ObjectTemplate.hasMobilePhysics 1",
           "ObjectTemplate.addTemplate periscope"});
    PlayerControlObject* sub = vehicle("sub");
    ASSERT_NE(sub, nullptr);
    auto* node = interfaceCast<world::IPhysicsNode>(
        sub->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    ASSERT_NE(node, nullptr);
    node->setSubmergedDepth(12.5f);
    EXPECT_FLOAT_EQ(sub->getPhysicsValue(), 12.5f);
    auto* periscope = static_cast<PlayerControlObject*>(queryInterfaceAs<IObject>(sub->getControlMap()[1]));
    ASSERT_NE(periscope, nullptr);
    // The periscope does not take over the 12.5 of the sub it is mounted on.
    EXPECT_FLOAT_EQ(periscope->getPhysicsValue(), 0.0f);
}

// ---- the sample tank

class SampleTankTest : public VehicleTest
{
protected:
    // Prepares what the tank's script needs before that script runs: the materials, the ground's
    // material and a source of box shapes for its geometry. The script has to load without a
    // single log message.
    void SetUp() override
    {
        VehicleTest::SetUp();
        world::MaterialManager::create(world::MaterialManager::ClassId);
        std::ifstream settings(std::string(KV_DATA_DIR) + "/Kv2031/Game/MaterialManagerSettings.con");
        for (std::string l; std::getline(settings, l);)
            if (l.rfind("MaterialManager.", 0) == 0) line(l);
        terrain->material = 2;
        // Must be read before the new source is set, or TearDown would have nothing to put back.
        previousSource = world::objectGeometrySource();
        world::setObjectGeometrySource(&boxes);
        testsupport::LogCapture log;
        ASSERT_TRUE(runShipped("Kv2031/Levels/Sample/objects/Tank.con"));
        // The text after << is evaluated when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.texts().empty()) << log.texts().front();
    }
    void TearDown() override
    {
        // The box source is a member of this fixture and dies with it, so the former one has to be
        // back before then. The base fixture is taken down last, as it was set up first.
        world::setObjectGeometrySource(previousSource);
        world::MaterialManager::destroy();
        VehicleTest::TearDown();
    }

    physicstest::CubeGeometrySource boxes;
    world::IGeometrySource* previousSource = nullptr;
};

TEST_F(SampleTankTest, SoldierDrivesTheTankAndGetsOutOnTheLeft)
{
    PlayerControlObject* tank = vehicle("Tank", Vec3(0.0f, 1.5f, 0.0f));
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getControlIndex(), 0);
    EXPECT_EQ(tank->getCameraList().size(), 1u);
    ASSERT_EQ(tank->getControlledParts().size(), 2u) << "the engine and the camera";
    // Lets the tank drop from its starting height and settle on its suspension, so the distance
    // driven is measured from rest and not from the fall.
    for (int i = 0; i < 90; ++i)
        world::physics::runPhysicsPass(Step);
    const Vec3 rest = *tank->getAbsolutePosition();

    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier, 6.0f, 0.0f);
    tank->setPlayer(p);
    ASSERT_TRUE(tank->isOccupied());
    EXPECT_EQ(soldier->getParent(), seatOf(tank));
    EXPECT_EQ(p->getCamera(), tank->getCameraList().front());

    const io::PlayerInputSnapshot throttle = input({{io::c_PIThrottle, 1.0f}});
    for (int i = 0; i < 150; ++i)
    {
        // The input is given again before each physics step, in the order a running game has:
        // first the controls, then the movement they cause.
        tank->handleInput(p, &throttle, Step);
        world::physics::runPhysicsPass(Step);
    }
    const Vec3 driven = *tank->getAbsolutePosition();
    EXPECT_GT(driven.z - rest.z, 3.0f) << "forward under throttle";
    // An up axis above 0.9 allows a tilt of about 25 degrees, so the tank has driven and not
    // rolled over.
    EXPECT_GT(tank->getAbsoluteMatrix()->rows[1].y, 0.9f);

    ASSERT_TRUE(tank->canExit());
    tank->removePlayer();
    const Mat4& m = *tank->getAbsoluteMatrix();
    Vec3 exit;
    // The tank has moved since it was made, so the exit is worked out from where it stands now: 3
    // m to the left in its own frame.
    m.transformPoint(Vec3(-3.0f, 0.0f, 0.0f), exit);
    EXPECT_LT((*soldier->getAbsolutePosition() - exit).length(), 1e-3f);
    EXPECT_EQ(p->getVehicle(), soldier);
}

// The sample tank's engine is heard: silent while nobody is inside, it runs at idle once a
// driver takes the tank (his taking starts the engine) and falls silent when he gets out.
TEST_F(SampleTankTest, TheEngineIsHeardWhileADriverSitsInTheTank)
{
    gameobjecttest::LoopbackSound out;
    // Opened before the tank is made, so the sound output is already there when the tank's engine
    // is set up.
    ASSERT_TRUE(out.open());
    PlayerControlObject* tank = vehicle("Tank", Vec3(0.0f, 1.5f, 0.0f));
    ASSERT_NE(tank, nullptr);
    // Each frame moves the physics first and then plays the same length of sound, so the mix
    // follows the engine step by step.
    auto run = [&](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            world::physics::runPhysicsPass(Step);
            out.play(Step);
        }
    };
    // The mean level of the last second of the mix.
    auto loudness = [&]
    {
        // Takes the last Rate samples, or the whole mix while it is shorter. A run has to add at
        // least that many, or the level would still contain sound from the phase before.
        const std::size_t n = std::min<std::size_t>(out.mix.size(), gameobjecttest::LoopbackSound::Rate);
        double sum = 0.0;
        for (std::size_t i = out.mix.size() - n; i < out.mix.size(); ++i)
            sum += double(out.mix[i]) * out.mix[i];
        // The root of the mean square, so samples above and below zero do not cancel out: 3 and -4
        // give the root of 25 / 2, about 3.5. An empty mix gives 0 instead of a division by zero.
        return n ? std::sqrt(sum / double(n)) : 0.0;
    };
    run(60);
    const double empty = loudness();
    KVSoldier* soldier = nullptr;
    VehiclePlayer* p = soldierPlayer(soldier, 6.0f, 0.0f);
    tank->setPlayer(p);
    ASSERT_TRUE(tank->isOccupied());
    run(60);
    const double idling = loudness();
    tank->removePlayer();
    run(60);
    const double left = loudness();
    // The limits lie far apart, below 1 for silence and above 100 for the idling engine, so the
    // check does not depend on the exact loudness.
    EXPECT_LT(empty, 1.0) << "nobody inside: the engine is off";
    EXPECT_GT(idling, 100.0) << "the driver's engine idles";
    EXPECT_LT(left, 1.0) << "off again after the driver got out";
}

// The steering input turns the tank on the spot of its tracks: right with the yaw input
// pushed right, left with it pushed left.
TEST_F(SampleTankTest, TheSteeringInputTurnsTheDrivingTank)
{
    for (const float steer : {1.0f, -1.0f})
    {
        SCOPED_TRACE(steer);
        // The two tanks start at x = 20 and x = -20, which keeps the second clear of the first,
        // still standing in the world. The soldier is placed 6 m beside his tank in both rounds.
        PlayerControlObject* tank = vehicle("Tank", Vec3(20.0f * steer, 1.5f, 0.0f));
        ASSERT_NE(tank, nullptr);
        for (int i = 0; i < 90; ++i)
            world::physics::runPhysicsPass(Step);
        KVSoldier* soldier = nullptr;
        VehiclePlayer* p = soldierPlayer(soldier, 20.0f * steer + 6.0f, 0.0f);
        tank->setPlayer(p);
        const io::PlayerInputSnapshot drive = input({{io::c_PIThrottle, 1.0f}, {io::c_PIYaw, steer}});
        for (int i = 0; i < 150; ++i)
        {
            tank->handleInput(p, &drive, Step);
            world::physics::runPhysicsPass(Step);
        }
        const Vec3 forward = tank->getAbsoluteMatrix()->rows[2].xyz();
        // Row 2 is the forward axis, which starts along +z with x = 0. Multiplying by the steering
        // sign lets one check serve both sides: steered left, an x of -0.5 becomes +0.5. The 0.3
        // asks for a turn of at least 17 degrees or so.
        EXPECT_GT(forward.x * steer, 0.3f) << "turned towards the steering side";
        EXPECT_GT(tank->getAbsoluteMatrix()->rows[1].y, 0.9f);
        tank->removePlayer();
    }
}
} // namespace
