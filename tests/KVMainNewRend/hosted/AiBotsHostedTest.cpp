// Bots of the sample level's AI hosted in process, through the console lines a level's
// scripts use: a bot player spawned by the server's spawn rules and added with "AI.addBot"
// gets the setup of its soldier, idles and follows a move order; a soldier bot facing an
// enemy in the open turns to its fire behaviour with the sample rifle, and the AI overlay
// shows its running plan; the rifle fires in short bursts and reloads when it runs empty; a
// bot the server seats in the tank drives it to a point.
#include "AiBotsHostedTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace aibotshosted;

// Team 1's spawn points on the sample level.
const Vec3 teamOneSpawns[] = {{214.0f, 0.0f, 212.0f}, {218.0f, 0.0f, 210.0f}, {210.0f, 0.0f, 218.0f}};

TEST_F(AiBotsHostedTest, ABotAddedByTheConsoleSpawnsIdlesAndFollowsAMoveOrder)
{
    // The server's respawn pass brings the bot's player in at one of its team's spawn points,
    // in the sample soldier.
    const i32 index = addSpawnedBot("Rex", 1);
    ASSERT_GE(index, 0);
    kv::game::KVPlayer* rex = playerNamed("Rex");
    world::IObject* soldier = rex->getVehicle();
    EXPECT_EQ(soldier->getTemplate()->getName(), "kv_soldier");
    const Vec3 spawnedAt = *soldier->getAbsolutePosition();
    f32 nearest = 1e9f;
    for (const Vec3& s : teamOneSpawns)
        nearest = std::min(nearest, botGroundDistance(spawnedAt, s));
    EXPECT_LT(nearest, 10.0f) << spawnedAt.x << ", " << spawnedAt.z;

    // Its setup for the soldier: the soldier's interpreter and behaviours, and a goal to hold
    // where it stands; then it idles (or scouts).
    ai::AiBot* bot = botAt(index);
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(runUntil(30, [&] { return idlesOrScouts(index); }))
        << "active: " << activeBehaviour(index);
    EXPECT_EQ(ai::AiUnit::of(soldier)->getEntry(1), bot->getVehicleHandle()) << "it drives its side's view of the soldier";
    const ai::IBAPInterpreter* soldierInterpreter = ai::getAISettings()->getInterpreter(0);
    EXPECT_EQ(bot->getInterpreter(), soldierInterpreter);
    const std::string list = line("AI.getBotBehaviourList " + std::to_string(index));
    for (const char* name : {"MoveTo", "Fire", "Idle", "MoveToFixed"})
        EXPECT_NE(list.find(std::to_string(behaviourId(name)) + " " + name), std::string::npos) << name << "\n" << list;
    Vec3 goal;
    ASSERT_TRUE(readPosition(line("AI.getBotGoalPosition " + std::to_string(index)), goal));
    EXPECT_LT(botGroundDistance(goal, spawnedAt), 0.5f);

    // Ordered 25 m away with a reach of 2 m: the goal is the point, and the move wins over
    // idling while the bot is outside its reach.
    const Vec3 target(232.0f, 20.0f, 222.0f);
    line("AI.botMoveTo 2 232/20/222 " + std::to_string(index));
    ASSERT_TRUE(readPosition(line("AI.getBotGoalPosition " + std::to_string(index)), goal));
    EXPECT_FLOAT_EQ(goal.x, target.x);
    EXPECT_FLOAT_EQ(goal.y, target.y);
    EXPECT_FLOAT_EQ(goal.z, target.z);
    ASSERT_TRUE(runUntil(30, [&] { return activeBehaviour(index) == behaviourId("MoveTo"); }))
        << "active: " << activeBehaviour(index);
    for (int i = 0; i < 30; ++i)
    {
        frame();
        if (botGroundDistance(*soldier->getAbsolutePosition(), target) > 2.0f)
        {
            EXPECT_EQ(activeBehaviour(index), behaviourId("MoveTo")) << "frame " << i;
        }
    }
}

// A soldier bot of team 1 in the open yard, an enemy soldier standing 30 m ahead: within two
// seconds the fire behaviour scores and takes over, and the bot runs the infantry fire plan
// against the enemy with the sample rifle, which its armament now holds; the overlay prints
// that plan.
TEST_F(AiBotsHostedTest, ASoldierBotTurnsToFireAtAnEnemyInTheOpen)
{
    i32 index = -1;
    kv::game::KVPlayer* gunner = nullptr;
    kv::game::KVPlayer* enemy = nullptr;
    gunnerFacingAnEnemy(index, gunner, enemy);
    if (HasFatalFailure()) return;
    // Each soldier's unit took its player's team as its side; side 1 has no entry of the
    // enemy until the bot senses him.
    ai::AiUnit* target = ai::AiUnit::of(enemy->getVehicle());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getSide(), 2);
    EXPECT_EQ(ai::AiUnit::of(gunner->getVehicle())->getSide(), 1);
    // The bot holds where it now stands.
    line("AI.botMoveTo 5 240/20/232 " + std::to_string(index));

    // The sample rifle is the armament's weapon (the kit came after the soldier was made), in
    // the slot of the item the soldier holds: item 3, selected by PIMenuSelect3.
    ai::AiBot* bot = botAt(index);
    ai::fire::OwnView own;
    ASSERT_TRUE(own.read(bot));
    ASSERT_NE(own.armament->getWeapon(2), nullptr);
    EXPECT_EQ(own.armament->getWeapon(2)->getObject()->getTemplate()->getName(), "kv_rifle");
    EXPECT_EQ(own.armament->getSelectedWeaponSlot(), 2);

    const i32 fire = behaviourId("Fire");
    const std::string info = "AI.getBehaviourInfo " + std::to_string(index) + " " + std::to_string(fire);
    EXPECT_TRUE(runUntil(2 * 30, [&] { return activeBehaviour(index) == fire; }))
        << "active: " << activeBehaviour(index) << ", fire: " << line(info);
    EXPECT_GT(std::stof(line(info)), 0.0f);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(activeBehaviour(index), fire);
    EXPECT_NE(bot->getCurrentPlan(), nullptr);
    const auto& known = bot->getEnemyKnown();
    EXPECT_TRUE(std::any_of(known.begin(), known.end(),
                            [&](const ai::KnownEntry* e) { return e->handle == target->getEntry(1); }));

    // The AI overlay's block of the bot, with the view attached to it: its plan lines are the
    // running fire plan's debug tree, one line each, indented by depth, the newest at the
    // bottom of the block.
    ai::AIMain* main = ai::getAIMain();
    main->showBotStats = true;
    main->setAttachCamera(true);
    for (u32 i = 0; i < main->getBotCount() && main->getAttachedBot() != u32(index); ++i)
        main->cycleAttachedBot();
    ASSERT_EQ(main->getAttachedBot(), u32(index));
    // A fire plan runs through its shots and ends; the decision step starts the next one.
    ASSERT_TRUE(runUntil(2 * 30, [&] { return bot->isPlanRunning() && bot->getCurrentPlan(); }));
    testsupport::RecordingFont font;
    main->drawDebugText(&font, nullptr);
    ASSERT_NE(font.find("Behaviour: "), nullptr);
    EXPECT_EQ(font.find("Behaviour: ")->text, "Behaviour: Fire");
    EXPECT_FALSE(font.has("***NO PLAN***"));
    ai::BAPPlanDebugTree tree(bot->getCurrentPlan(), bot);
    std::vector<std::string> texts;
    std::vector<int> depths;
    tree.collectTexts(texts);
    tree.collectDepths(depths);
    ASSERT_GT(texts.size(), 1u) << "the fire plan's tree";
    std::vector<std::string> drawn;
    for (const testsupport::FontText& t : font.texts)
        if (t.x == 8) drawn.push_back(t.text);
    ASSERT_GE(drawn.size(), texts.size());
    drawn.erase(drawn.begin(), drawn.end() - std::ptrdiff_t(texts.size()));
    // Each line is the node's name at its depth; the state words after it (a trigger's
    // start flag) may change between the two readings.
    for (std::size_t k = 0; k < texts.size(); ++k)
    {
        const std::string node = std::string(std::size_t(depths[k]) * 2, ' ') + texts[k].substr(0, texts[k].find(' '));
        EXPECT_EQ(drawn[k].substr(0, node.size()), node) << k << ": " << drawn[k];
    }
    main->showBotStats = false;
}

// A soldier bot facing a static enemy 30 m ahead in the yard fires the sample rifle in bursts
// of 2 to 4 shots: each fire order of its builder ends when the bot's shots-fired count has
// grown by the order's shot count. Its ammunition falls, and an empty magazine is swapped for
// a full one (the rifle reloads by itself). The enemy is kept whole so that the bot keeps
// firing.
TEST_F(AiBotsHostedTest, ASoldierBotFiresTheRifleInShortBurstsAndReloads)
{
    i32 index = -1;
    kv::game::KVPlayer* gunner = nullptr;
    kv::game::KVPlayer* enemy = nullptr;
    gunnerFacingAnEnemy(index, gunner, enemy);
    if (HasFatalFailure()) return;
    line("AI.botMoveTo 5 240/20/232 " + std::to_string(index));
    auto* armour = vesk::tyr3::interfaceCast<world::IArmor>(
        enemy->getVehicle()->getComponent(world::ComponentId::Armor, world::IArmor::IID));
    ASSERT_NE(armour, nullptr);

    ai::AiBot* bot = botAt(index);
    ai::fire::OwnView own;
    ASSERT_TRUE(own.read(bot));
    ASSERT_NE(own.armament->getWeapon(2), nullptr);
    world::IObject* rifleObject = own.armament->getWeapon(2)->getObject();
    kv::game::KVFireArms* rifle = kv::game::KVFireArms::from(rifleObject);
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(bot->getBody(), nullptr);
    // The fire behaviour's builder, whose state holds the count at the start of each order.
    const i32 fire = behaviourId("Fire");
    auto* behaviour = dynamic_cast<ai::BehaviourBase*>(bot->getSelectorBehaviours()[fire]);
    ASSERT_NE(behaviour, nullptr);
    auto* builder = dynamic_cast<ai::BBPFireInfantery*>(behaviour->getPlanBuilder());
    ASSERT_NE(builder, nullptr);
    // A nearly spent magazine, so that the bot empties it within a few bursts.
    ASSERT_FALSE(rifle->getMagazineList().empty());
    rifle->getMagazineList().front() = 9;
    const i32 totalBefore = rifle->getTotalAmmo();
    const std::size_t magazinesBefore = rifle->getMagazines().size();

    // The shots of each fire order, from one order's start to the next; an order under which
    // the magazine ran empty is left out (it ends at the empty magazine).
    std::vector<i32> bursts;
    std::optional<i32> orderStart;
    bool orderEmptied = false, emptied = false, reloaded = false;
    i32 rounds = rifle->currentRounds();
    for (int i = 0; i < 60 * 30 && !(reloaded && bursts.size() >= 4); ++i)
    {
        frame();
        armour->setHitPoints(armour->getMaxHitPoints());
        const i32 now = rifle->currentRounds();
        if (now == 0) emptied = orderEmptied = true;
        if (emptied && now > rounds) reloaded = true;
        rounds = now;
        const ai::InfantryFireState* state = builder->getFireState(bot);
        if (!state || state->tactic != ai::IFTFireAtTarget || state->phase != 2) continue;
        if (orderStart && *orderStart != state->shotsAtStart)
        {
            if (!orderEmptied) bursts.push_back(state->shotsAtStart - *orderStart);
            orderEmptied = now == 0;
        }
        orderStart = state->shotsAtStart;
    }
    EXPECT_GT(bot->getBody()->getBulletsFired(rifleObject), 0);
    std::string seen;
    for (const i32 b : bursts)
        seen += std::to_string(b) + " ";
    ASSERT_GE(bursts.size(), 3u) << "bursts: " << seen;
    for (const i32 b : bursts)
    {
        EXPECT_GE(b, 2) << seen;
        EXPECT_LE(b, 4) << seen;
    }
    EXPECT_TRUE(emptied) << "the magazine ran empty";
    EXPECT_TRUE(reloaded) << "and was swapped for a full one";
    EXPECT_LT(rifle->getTotalAmmo(), totalBefore) << "the ammunition fell";
    EXPECT_EQ(rifle->getMagazines().size(), magazinesBefore - 1) << "one magazine used up";
}

// The level's tank, moved into the open yard facing north: a bot the server seats in it gets
// the tank's interpreter and behaviours, and ordered to a point 60 m behind the tank it turns
// round on its tracks and drives there by its inputs alone.
TEST_F(AiBotsHostedTest, ABotSeatedInTheTankDrivesItToAPointBehindIt)
{
    world::IObject* tank = topLevelObject("Tank");
    ASSERT_NE(tank, nullptr);
    standFacingNorth(tank);
    i32 index = -1;
    seatBot(tank, 1, index);
    if (HasFatalFailure()) return;
    f32 closest = 0.0f;
    EXPECT_TRUE(drivesToThePointBehind(index, tank, closest)) << "it came within " << closest << " m";
    EXPECT_EQ(playerNamed("Driver")->getVehicle()->getRootParent(), tank) << "with the bot in it";
}
} // namespace
