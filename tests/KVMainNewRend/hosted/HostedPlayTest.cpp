// Playing the hosted sample level as a new player does: the shell's own input pass reads keys
// and mouse moves pushed into its headless window. Before he spawns the player flies his free
// camera over the level's terrain; spawned, his soldier walks on the ground, turns and looks
// with the mouse, crouches and lies down; beside the level's standing tank the use key seats
// him, the throttle drives the tank and the steering keys turn it; driven at a tree, the tank
// stops at its trunk and backs away from it.
#include "HostedGame.h"

#include "KVMainNewRend/services/GameService.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/rules/VehicleEntry.h"
#include "game/soldier/KVSoldier.h"
#include "game/weapons/KVFireArms.h"
#include "platform/dinput/InjectedInput.h"
#include "support/LogCapture.h"
#include "world/IArmor.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/NullTerrain.h"
#include "world/PlayerControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using vesk::tyr3::f32;
using vesk::tyr3::Vec3;
namespace world = vesk::tyr3::world;
namespace geom = vesk::tyr3::geom;

Vec3 positionOf(world::IObject* o)
{
    return o->getAbsoluteMatrix()->rows[3].xyz();
}
Vec3 forwardOf(world::IObject* o)
{
    return o->getAbsoluteMatrix()->rows[2].xyz();
}
world::IObject* viewOf(kv::game::KVPlayer* p)
{
    return vesk::tyr3::queryInterfaceAs<world::IObject>(static_cast<vesk::tyr3::IBase*>(p->getCamera()));
}
f32 groundBelow(const Vec3& at)
{
    return geom::currentTerrainInterface().getHeight(at.x, at.z);
}
f32 horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class HostedPlayTest : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        // The shipped server settings let a player who has not spawned fly his free camera.
        host("Sample", false, "game.serverFreeCamera 1\n");
        if (HasFatalFailure()) return;
        menu.loadingMode = false; // the player left the loading page
    }

    // Frames with the key held, then one with it released.
    void holdKey(SDL_Scancode key, int frames)
    {
        input.key(key, true);
        for (int i = 0; i < frames; ++i)
            frame();
        input.key(key, false);
        frame();
    }
    // A mouse move (right and down), read by the next frame.
    void moveMouse(int right, int down)
    {
        ASSERT_TRUE(platform::dinput::injectMouseMotion(right, down));
        frame();
        frame();
    }
    // A key pressed once: down for a frame, then up.
    void press(SDL_Scancode key) { holdKey(key, 1); }

    // The level's own tank, standing in the yard.
    static world::IObject* levelTank()
    {
        for (const auto& [id, o] : *world::objectManager()->getObjects())
            if (o && o->getParent() == nullptr && o->getTemplate() && o->getTemplate()->getName() == "Tank")
                return o;
        return nullptr;
    }
    // The spawned soldier stands a metre out from the tank's entry point and presses use.
    void seatIn(kv::game::KVSoldier* soldier, world::IObject* tank)
    {
        world::IObject* entry = kv::game::findEntryPointInTree(tank);
        ASSERT_NE(entry, nullptr);
        Vec3 out = positionOf(entry) - positionOf(tank);
        out.y = 0.0f;
        out = out * (1.0f / out.length());
        soldier->setAbsolutePosition(positionOf(entry) + out);
        frame();
        press(SDL_SCANCODE_E);
        ASSERT_NE(player->getVehicle(), nullptr);
        ASSERT_EQ(player->getVehicle()->getRootParent(), tank) << "he sits in the tank";
    }

    // Two seconds of throttle with D held: with the land vehicle controls the menu host hands
    // him on entering, D steers right.
    void steerRight()
    {
        ASSERT_TRUE(setup->threadedInput->addPlayer("LandSeaPlayerInputControlMap",
                                                    vesk::tyr3::u32(player->getPlayerId())));
        input.key(SDL_SCANCODE_D, true);
        holdKey(SDL_SCANCODE_W, 60);
        input.key(SDL_SCANCODE_D, false);
        frame();
    }

    kv::game::KVSoldier* spawnedSoldier()
    {
        if (!spawnOnTeamOne()) return nullptr;
        // Settled on the ground; the player may act a second after spawning.
        for (int i = 0; i < 40; ++i)
            frame();
        return dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    }
    // The weapon in the soldier's hands: the sample kit's rifle when he has just spawned.
    static world::IObject* heldBy(kv::game::KVSoldier* soldier)
    {
        return soldier->getItemContainer()->getItem(soldier->getActiveItemIndex());
    }
};

TEST_F(HostedPlayTest, TheLevelsTerrainIsTheGround)
{
    // The sample height map, not the flat stand-in at 10.
    EXPECT_NE(geom::getCurrentTerrain(), nullptr);
    EXPECT_NE(groundBelow(Vec3(268.0f, 0.0f, 244.0f)), geom::NullTerrain::GroundHeight);
    EXPECT_EQ(geom::currentTerrainInterface().getWorldSizeX(), 512.0f);
}

TEST_F(HostedPlayTest, BeforeSpawningTheFreeCameraFliesOnTheKeysAndTurnsWithTheMouse)
{
    world::IObject* camera = player->getVehicle();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->getTemplate()->getName(), "RidezUrezirFreeCamera");
    frame();
    // It waits at the level's position for his team.
    const Vec3 start = positionOf(camera);
    const Vec3 waiting = player->getTeam() == 2 ? Vec3(280.0f, 40.0f, 230.0f) : Vec3(230.0f, 40.0f, 190.0f);
    EXPECT_LT((start - waiting).length(), 0.01f) << start.x << "/" << start.y << "/" << start.z;
    const Vec3 facing = forwardOf(camera);

    holdKey(SDL_SCANCODE_W, 10);
    const Vec3 flown = positionOf(camera);
    EXPECT_GT((flown - start).dot(facing), 5.0f) << "forward along its view";
    EXPECT_NEAR(flown.y, start.y, 0.5f) << "level flight";

    moveMouse(200, 0);
    const Vec3 turned = forwardOf(camera);
    EXPECT_LT(turned.dot(facing), 0.99f) << "the mouse turns the view";
    EXPECT_NEAR(turned.y, 0.0f, 0.01f) << "and keeps it level";

    const Vec3 before = positionOf(camera);
    holdKey(SDL_SCANCODE_W, 10);
    const Vec3 moved = positionOf(camera) - before;
    EXPECT_GT(moved.dot(turned), 5.0f) << "forward is now the turned view";
}

TEST_F(HostedPlayTest, TheSpawnedSoldierWalksOnTheGroundAndTurnsWithTheMouse)
{
    kv::game::KVSoldier* soldier = spawnedSoldier();
    ASSERT_NE(soldier, nullptr);
    const Vec3 start = positionOf(soldier);
    const f32 standing = start.y - groundBelow(start);
    EXPECT_LT(std::fabs(standing), 2.0f) << "he stands on the level's ground";
    const Vec3 facing = forwardOf(soldier);

    holdKey(SDL_SCANCODE_W, 30);
    const Vec3 walked = positionOf(soldier);
    EXPECT_GT((walked - start).dot(facing), 1.0f) << "forward";
    EXPECT_NEAR(walked.y - groundBelow(walked), standing, 0.3f) << "his height follows the ground";

    // Standing, the mouse turns his view; walking, it turns him.
    const Vec3 looking = forwardOf(viewOf(player));
    moveMouse(200, 0);
    EXPECT_LT(forwardOf(viewOf(player)).dot(looking), 0.99f) << "the mouse turns his view";
    input.key(SDL_SCANCODE_W, true);
    moveMouse(100, 0);
    input.key(SDL_SCANCODE_W, false);
    frame();
    const Vec3 turned = forwardOf(soldier);
    EXPECT_LT(turned.dot(facing), 0.99f) << "the mouse turns him as he walks";
    const Vec3 walked2 = positionOf(soldier);

    holdKey(SDL_SCANCODE_W, 30);
    const Vec3 moved = positionOf(soldier) - walked2;
    EXPECT_GT(moved.dot(turned), 1.0f) << "he walks where he looks";
    EXPECT_GT(horizontalDistance(positionOf(soldier), start), 2.0f);

    // He looks up and down with the mouse.
    const f32 level = forwardOf(viewOf(player)).y;
    moveMouse(0, -150);
    const f32 up = forwardOf(viewOf(player)).y;
    moveMouse(0, 300);
    const f32 down = forwardOf(viewOf(player)).y;
    EXPECT_NE(up, level);
    EXPECT_NE(down, up);
    EXPECT_LT((up - level) * (down - up), 0.0f) << "the other way";
}

TEST_F(HostedPlayTest, TheCrouchAndLieKeysChangeTheSoldiersPose)
{
    kv::game::KVSoldier* soldier = spawnedSoldier();
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->getPose(), kv::game::SoldierPose::Standing);
    const f32 eyes = positionOf(viewOf(player)).y - positionOf(soldier).y;

    press(SDL_SCANCODE_LCTRL);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(soldier->getPose(), kv::game::SoldierPose::Crouching);

    press(SDL_SCANCODE_Z);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(soldier->getPose(), kv::game::SoldierPose::Lying);
    EXPECT_LT(positionOf(viewOf(player)).y - positionOf(soldier).y, eyes) << "his eyes are lower";

    press(SDL_SCANCODE_Z);
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_NE(soldier->getPose(), kv::game::SoldierPose::Lying);
}

TEST_F(HostedPlayTest, BesideTheStandingTankTheUseKeySeatsHimAndHeDrivesAndSteersIt)
{
    kv::game::KVSoldier* soldier = spawnedSoldier();
    ASSERT_NE(soldier, nullptr);
    world::IObject* tank = levelTank();
    ASSERT_NE(tank, nullptr);
    EXPECT_LT(horizontalDistance(positionOf(tank), Vec3(268.0f, 0.0f, 244.0f)), 1.0f);
    // A birch stands a dozen metres ahead of it: turned where it stands, it faces the open
    // ground south of the yard.
    vesk::tyr3::Mat4 south = *tank->getAbsoluteMatrix();
    south.rows[0] = vesk::tyr3::Vec4(-1.0f, 0.0f, 0.0f, 0.0f);
    south.rows[1] = vesk::tyr3::Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    south.rows[2] = vesk::tyr3::Vec4(0.0f, 0.0f, -1.0f, 0.0f);
    tank->setAbsoluteMatrix(south);
    frame();
    seatIn(soldier, tank);
    if (HasFatalFailure()) return;
    world::IObject* seat = player->getVehicle();

    const Vec3 parked = positionOf(tank);
    holdKey(SDL_SCANCODE_W, 60);
    EXPECT_GT(horizontalDistance(positionOf(tank), parked), 1.0f) << "the tank drove";
    EXPECT_EQ(player->getVehicle(), seat) << "with him in it";

    const Vec3 heading = forwardOf(tank);
    steerRight();
    if (HasFatalFailure()) return;
    const Vec3 steered = forwardOf(tank);
    EXPECT_LT(steered.dot(heading), 0.95f) << "the tank turned";
    EXPECT_GT(heading.z * steered.x - heading.x * steered.z, 0.0f) << "to the right";
}

// An enemy soldier stands a few metres ahead of the spawned player, in his line of sight;
// clicking the left mouse button fires the kit's rifle, its bullets strike the enemy and his
// armour loses hit points; the shooter's own do not. The bullets' flight and impacts log nothing above info.
TEST_F(HostedPlayTest, TheRifleFiredWithTheMouseHurtsAnEnemyAheadAndLogsNothing)
{
    kv::game::KVSoldier* soldier = spawnedSoldier();
    ASSERT_NE(soldier, nullptr);
    const vesk::tyr3::i32 botId = server->createUnspawnedBot("Enemy", 2);
    ASSERT_GE(botId, 0);
    kv::game::KVPlayer* enemy = kv::game::KVPlayer::from(server->getPlayer(botId));
    ASSERT_NE(enemy, nullptr);
    enemy->setTeam(2);
    enemy->setSpawnGroup(2);
    ASSERT_TRUE(server->spawnPlayer(enemy));
    world::IObject* target = enemy->getVehicle();
    ASSERT_NE(target, nullptr);
    vesk::tyr3::world::IArmor* armor = kv::game::armorOnWayUp(target);
    ASSERT_NE(armor, nullptr) << "a soldier has armour";
    const f32 full = armor->getHitPoints();
    EXPECT_EQ(full, 100.0f);

    // Six metres along his view, as high against the eye as his own soldier stands.
    world::IObject* eye = viewOf(player);
    ASSERT_NE(eye, nullptr);
    const Vec3 standing = positionOf(eye) - positionOf(soldier);
    target->setAbsolutePosition(positionOf(eye) + forwardOf(eye) * 6.0f - standing);
    world::objectManager()->updateGrid();

    testsupport::LogCapture log;
    input.leftButton(true);
    for (int i = 0; i < 3; ++i)
        frame();
    input.leftButton(false);
    frame();
    // Each round that struck took a rifle bullet's 25 hit points, head on.
    auto* rifle = kv::game::KVFireArms::from(heldBy(soldier));
    ASSERT_NE(rifle, nullptr);
    const int fired = rifle->getFireArmsTemplate()->magSize - rifle->currentRounds();
    EXPECT_GE(fired, 1);
    EXPECT_NEAR(armor->getHitPoints(), full - 25.0f * f32(fired), 0.01f) << fired << " rounds fired";
    EXPECT_EQ(kv::game::armorOnWayUp(soldier)->getHitPoints(), 100.0f) << "leaving his own body they spare him";
    std::string loud;
    for (const auto& m : log.messages())
        if (m.level >= vesk::tyr3::LogWarning) loud += m.text + "\n";
    EXPECT_EQ(loud, "");
}

// The level's trees stand in the tank's way: driven straight at one, it stops at the trunk
// (its hull and tracks never close round it), whether the trunk meets the middle of its
// front or a side of it.
struct TreeInTheWay
{
    const char* tree;
    f32 across; // where the trunk meets the tank's front, metres right of its middle
};

class TankAgainstATree : public HostedPlayTest, public ::testing::WithParamInterface<TreeInTheWay>
{
};

TEST_P(TankAgainstATree, TheTankStopsAtTheTrunk)
{
    kv::game::KVSoldier* soldier = spawnedSoldier();
    ASSERT_NE(soldier, nullptr);
    world::IObject* tank = levelTank();
    ASSERT_NE(tank, nullptr);
    // The level's tree of that kind nearest the yard.
    world::IObject* tree = nullptr;
    for (const auto& [id, o] : *world::objectManager()->getObjects())
        if (o && o->getTemplate() && o->getTemplate()->getName() == GetParam().tree &&
            (!tree || horizontalDistance(positionOf(o), Vec3(268.0f, 0.0f, 244.0f)) <
                          horizontalDistance(positionOf(tree), Vec3(268.0f, 0.0f, 244.0f))))
            tree = o;
    ASSERT_NE(tree, nullptr);
    const Vec3 trunk = positionOf(tree);

    // The tank stands 9 m south of the trunk facing it (+z), its wheels on the ground.
    Vec3 start(trunk.x - GetParam().across, 0.0f, trunk.z - 9.0f);
    start.y = groundBelow(start) + 1.0f;
    vesk::tyr3::Mat4 placed = vesk::tyr3::Mat4::identity();
    placed.rows[3] = vesk::tyr3::Vec4(start, 1.0f);
    tank->setAbsoluteMatrix(placed);
    for (int i = 0; i < 30; ++i)
        frame();
    seatIn(soldier, tank);
    if (HasFatalFailure()) return;

    // Where the trunk is in the tank's frame: x across, z along (the hull and the tracks reach
    // 2.15 m to each side, 3.5 m forward and back). Pressed against a thin trunk at full
    // throttle the tank's front may sink into it, and met off its middle the tank may slide
    // round it; the trunk never gets into the hull's middle, which it would cross if the tank
    // drove through it.
    auto trunkInTank = [&]
    {
        const vesk::tyr3::Mat4& m = *tank->getAbsoluteMatrix();
        const Vec3 d = trunk - positionOf(tank);
        return Vec3(d.dot(m.rows[0].xyz()), 0.0f, d.dot(m.rows[2].xyz()));
    };
    f32 closest = trunkInTank().z;
    input.key(SDL_SCANCODE_W, true);
    for (int i = 0; i < 300; ++i)
    {
        frame();
        const Vec3 t = trunkInTank();
        closest = std::min(closest, t.z);
        ASSERT_FALSE(std::fabs(t.x) < 1.8f && t.z < 2.0f && t.z > -3.0f)
            << "the trunk is inside the hull after " << i << " frames: " << t.x << "/" << t.z;
    }
    input.key(SDL_SCANCODE_W, false);
    frame();
    const Vec3 last = trunkInTank();
    EXPECT_LT(closest, 4.5f) << "the tank reached the tree";
    EXPECT_TRUE(last.z > 2.0f || std::fabs(last.x) > 2.15f)
        << "it stands in front of the trunk or has slid past its side: " << last.x << "/" << last.z;

    // The tree does not hold the tank: he backs away from it.
    const Vec3 pressed = positionOf(tank);
    holdKey(SDL_SCANCODE_S, 90);
    EXPECT_GT(horizontalDistance(positionOf(tank), pressed), 0.5f) << "the tank backed away";
}

INSTANTIATE_TEST_SUITE_P(SampleLevel, TankAgainstATree,
                         ::testing::Values(TreeInTheWay{"Pine", 0.0f}, TreeInTheWay{"Pine", 1.3f},
                                           TreeInTheWay{"Birch", 0.0f}, TreeInTheWay{"Birch", -0.55f}));
// Seated in the level's tank, the player turns its turret with the mouse while the hull stays
// as it stands, and a click of the left button fires the cannon: a shell flies and the cannon
// holds one round fewer.
TEST_F(HostedPlayTest, InTheTankTheMouseTurnsTheTurretAndTheLeftButtonFiresTheCannon)
{
    kv::game::KVSoldier* soldier = spawnedSoldier();
    ASSERT_NE(soldier, nullptr);
    world::IObject* tank = levelTank();
    ASSERT_NE(tank, nullptr);
    seatIn(soldier, tank);
    if (HasFatalFailure()) return;
    auto* control = vesk::tyr3::queryInterfaceAs<world::IPlayerControlObject>(tank);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->getWeapons().size(), 1u) << "the cannon";
    kv::game::KVFireArms* cannon = kv::game::KVFireArms::from(control->getWeapons()[0]);
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->getTemplate()->getName(), "TankCannon");

    const Vec3 hull = forwardOf(tank);
    const Vec3 barrel = cannon->getFireTransformation().rows[2].xyz();
    for (int i = 0; i < 10; ++i)
    {
        moveMouse(100, 0);
        if (HasFatalFailure()) return;
    }
    const Vec3 turned = cannon->getFireTransformation().rows[2].xyz();
    EXPECT_LT(turned.dot(barrel), 0.99f) << "the mouse turns the turret";
    EXPECT_GT(forwardOf(tank).dot(hull), 0.99f) << "and not the hull";

    const vesk::tyr3::i32 rounds = cannon->getTotalAmmo();
    input.leftButton(true);
    for (int i = 0; i < 3; ++i)
        frame();
    input.leftButton(false);
    frame();
    EXPECT_EQ(cannon->getTotalAmmo(), rounds - 1) << "one shell fired";
}

// The fire button in the tank reaches the seated soldier too: his rifle stays put away while he
// sits, so only the cannon fires. Out again with the use key, he holds and fires his rifle.
TEST_F(HostedPlayTest, SeatedInTheTankHisRifleStaysSilentAndOutAgainItFires)
{
    kv::game::KVSoldier* soldier = spawnedSoldier();
    ASSERT_NE(soldier, nullptr);
    world::IObject* tank = levelTank();
    ASSERT_NE(tank, nullptr);
    auto* rifle = kv::game::KVFireArms::from(heldBy(soldier));
    ASSERT_NE(rifle, nullptr);
    seatIn(soldier, tank);
    if (HasFatalFailure()) return;
    auto* control = vesk::tyr3::queryInterfaceAs<world::IPlayerControlObject>(tank);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->getWeapons().size(), 1u);
    kv::game::KVFireArms* cannon = kv::game::KVFireArms::from(control->getWeapons()[0]);
    ASSERT_NE(cannon, nullptr);
    // A frame with the objects' own per-frame step (animation, the held item shown or put
    // away), which the program's frame loop runs after the game's update.
    auto liveFrame = [&]
    {
        frame();
        world::objectManager()->frameUpdate(setup->tickLength);
    };
    auto fireBriefly = [&]
    {
        input.leftButton(true);
        for (int i = 0; i < 3; ++i)
            liveFrame();
        input.leftButton(false);
        liveFrame();
    };

    // Long enough for a clip played once to have ended: the seat's pose lasts.
    for (int i = 0; i < 90; ++i)
        liveFrame();
    EXPECT_NE(soldier->getLowerBodyFlags() & kv::game::SoldierStateFlags::HideWeapon, 0u);
    const vesk::tyr3::i32 shells = cannon->getTotalAmmo();
    const vesk::tyr3::i32 bullets = rifle->getTotalAmmo();
    fireBriefly();
    EXPECT_EQ(cannon->getTotalAmmo(), shells - 1) << "the cannon fired";
    EXPECT_EQ(rifle->getTotalAmmo(), bullets) << "the seated soldier's rifle did not";

    // The use key gets him out once a second has passed since he got in.
    for (int i = 0; i < 300 && player->getVehicle() != soldier; ++i)
        press(SDL_SCANCODE_E);
    ASSERT_EQ(player->getVehicle(), soldier) << "he left the tank";
    liveFrame();
    EXPECT_EQ(soldier->getLowerBodyFlags() & kv::game::SoldierStateFlags::HideWeapon, 0u) << "he stands";
    EXPECT_FALSE(rifle->flags & world::ObjectFlags::IsDisabled) << "with his rifle in hand";
    // Held until a round leaves: the raised rifle takes a few frames.
    input.leftButton(true);
    for (int i = 0; i < 300 && rifle->getTotalAmmo() == bullets; ++i)
        liveFrame();
    input.leftButton(false);
    liveFrame();
    EXPECT_LT(rifle->getTotalAmmo(), bullets) << "and it fires";
    EXPECT_EQ(cannon->getTotalAmmo(), shells - 1);
}
} // namespace
