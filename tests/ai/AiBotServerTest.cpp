// Bots in a running in-process server: the AI's hooks fill the free places with bots, whose
// players spawn through the server's respawn pass, die and wait; and a bot's input record
// reaches its soldier through the path a human's input takes.
#include "AiTestSupport.h"

#include "ai/AIMain.h"
#include "ai/AITemplateManagers.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/BotManager.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/StrategicArea.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/SpawnGroup.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "session/server/GameServer.h"
#include "support/SteeredBody.h"
#include "world/CompositeObject.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;
using Lines = std::vector<std::string>;

namespace
{
// The fixture creates the "WestSoldier" template from this class id, so a player spawned as that
// soldier gets a BotBody the test can look into.
constexpr u32 BotBodyClass = 99871;
// Objects are made by their template, which passes a body nothing but itself, so the camera has to
// reach the constructor through this global. The fixture sets it before any body can spawn and
// clears it at the end.
world::ICamera* gBodyCamera = nullptr;

// A soldier its player steers: it records the messages it gets and walks forward by the
// throttle it is handed.
class BotBody final : public testsupport::SteeredBody
{
public:
    explicit BotBody(world::IObjectTemplate* t) : SteeredBody(t, gBodyCamera) {}
    void handleMessage(u32 message, u32 argument) override
    {
        // The input test compares the first six characters of this text, so a change to the format
        // breaks it.
        calls.push_back(formatString("msg %u from %u", message, argument));
    }
    // Its player goes when he dies, as the game's soldier lets go of him.
    i32 releasePlayer() override
    {
        player = nullptr;
        return 0;
    }
    void handleInput(IPlayer*, const io::PlayerInputSnapshot* input, float dt) override
    {
        // The input may be null, and an unset throttle moves nothing. The step is value times dt
        // along x: a throttle of 1.0 held for 0.5 s gives 0.5 units.
        if (input && input->isSet(io::c_PIThrottle))
            setAbsolutePosition(*getAbsolutePosition() + Vec3(input->values[io::c_PIThrottle] * dt, 0.0f, 0.0f));
    }

    // Messages pile up from the spawn on, so a test clears the list just before the frame it wants
    // to count.
    Lines calls;

private:
    // A private destructor keeps bodies off the stack and out of reach of a plain delete in the
    // tests.
    ~BotBody() override = default;
};

using BotBodyTemplate = aitest::BodyTemplate<BotBodyClass, BotBody>;

KV_MODULE_CLASS_LIST(botServerTestClasses)
KV_REGISTER_CLASS(botServerTestClasses, BotBodyTemplate, BotBodyClass, "test.kv.BotBody");

// Fixture for a level with one spawn group per team, ten tickets each and a soldier class that can
// be watched. Bots are not started here: each test runs its own AI.init after the settings it
// needs.
class AiBotServerTest : public aitest::AiServerFixture
{
protected:
    AiBotServerTest()
    {
        // A function-local static runs its initialiser once per process, so the module is
        // registered for the first test and not again for each fixture built after it.
        static const bool registered = []
        {
            classRegistry().registerModule(new StandardClassModule(botServerTestClasses()));
            return true;
        }();
        (void)registered;
        aitest::startRendererClasses();
        aitest::startGameClasses();
        camera = templates().createTemplateByTypeName("Camera", "bot_camera")->createObject();
        camera->init();
        // This must be set before the first spawn, because a body reads the global in its
        // constructor and never again.
        gBodyCamera = queryInterfaceAs<world::ICamera>(camera);
        templates().createTemplate(BotBodyClass, "WestSoldier");
        server->setServerGameMode(kv::session::GameServer::HostingGameMode);
        // The tickets are set after the round reset, so the reset cannot overwrite them. The AI
        // world test reads the 10 back.
        if (kv::game::ScoreManager* scores = kv::game::scoreManager())
        {
            scores->resetRound();
            scores->getTeamScore(1).setTickets(10);
            scores->getTeamScore(2).setTickets(10);
        }
        // The level: a spawn group for each team.
        spawnPoint(1, 1, Vec3(10.0f, 0.0f, 10.0f));
        spawnPoint(2, 2, Vec3(90.0f, 0.0f, 90.0f));
    }
    // Spawn groups and scores live in managers outside the fixture, so they are emptied here or
    // the next test would start with this one's points and tickets. Either manager may be absent,
    // hence the null checks.
    ~AiBotServerTest() override
    {
        if (kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager()) spawns->clearGroups();
        if (kv::game::ScoreManager* scores = kv::game::scoreManager()) scores->resetRound();
        gBodyCamera = nullptr;
    }
    // Creates a point template, places one object of it and then gives the team to its group. The
    // group is looked up after the point is placed and skipped if there is none.
    void spawnPoint(i32 group, i32 team, const Vec3& at)
    {
        const std::string name = formatString("bot_point_%d", group);
        lines("ObjectTemplate.create SpawnPoint " + name + "\nObjectTemplate.setGroup " + std::to_string(group));
        aitest::placeObject(name, at);
        if (kv::game::SpawnGroup* g = kv::game::getSpawnPointManager()->getGroup(u32(group))) g->team = team;
    }
    // Round frames, enough for the respawn pass to come round.
    void frames(int n)
    {
        // Each frame is 0.1 s, so frames(100) runs 10 s of the round and frames(1) a single step.
        for (int i = 0; i < n; ++i) server->updateRound(0.1f);
    }
    // Builds a new list from the current players on each call. A list kept from before a removal
    // still holds the old pointers, so call this again after players leave.
    std::vector<KVPlayer*> bots()
    {
        std::vector<KVPlayer*> out;
        for (IPlayer* p : players().getPlayers())
            if (p->isBot()) out.push_back(KVPlayer::from(p));
        return out;
    }

    world::IObject* camera = nullptr;
};

// Follows bots through their whole life: fill, first spawn, death, second spawn and leaving. The
// stages build on each other, so their order matters.
TEST_F(AiBotServerTest, TheHooksFillThePlacesWithBotsThatSpawnDieAndWait)
{
    lines("aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 4\nAI.init 0");
    BotManager& manager = *getAIMain()->getBotManager();
    // No human joins, so all four places are free and the fill has to make four bots.
    server->setMaxNrOfPlayers(4);
    server->setAutomaticBots(true);
    server->setAutomaticRespawn(true);
    server->setGameState(kv::game::GameState::Playing);
    frames(1);
    const std::vector<KVPlayer*> all = bots();
    ASSERT_EQ(all.size(), 4u) << "one bot per free place";
    ASSERT_EQ(manager.getBotCount(), 4u);
    for (KVPlayer* p : all)
    {
        AiBot* bot = manager.getBotByPlayerId(u32(p->getPlayerId()));
        ASSERT_NE(bot, nullptr) << p->getName();
        EXPECT_EQ(bot->getSide(), u32(p->getTeam()));
        EXPECT_FALSE(bot->isWaitingForSpawn());
        // The strategic AI's part: a spawn group of the bot's side.
        bot->setSpawnGroupAndKit(u32(p->getTeam()), 0);
        // With no delay left, the respawn pass can take the player as soon as it comes round.
        p->setRespawnDelay(0.0f);
    }
    frames(100);
    for (KVPlayer* p : all)
    {
        EXPECT_TRUE(p->isAlive()) << p->getName() << " spawned";
        ASSERT_NE(p->getSecondaryObject(), nullptr);
        // Looking the bot up by its soldier and by its player id must lead to the same AiBot.
        EXPECT_EQ(manager.getBotByObject(p->getSecondaryObject()), manager.getBotByPlayerId(u32(p->getPlayerId())));
    }
    // The console's queries answer for the bots in play.
    std::string listed;
    // Builds the text AI.getAllBots should answer, in the manager's order: index, a space, the
    // player's name and a line break for each bot, the last one included.
    for (u32 i = 0; i < manager.getBotCount(); ++i)
    {
        AiBot* b = manager.getBot(i);
        listed += std::to_string(b->getIndex()) + " " + b->getBody()->getPlayer()->getName() + "\n";
        EXPECT_EQ(line("AI.getBotVitals " + std::to_string(i)), "1") << "alive";
        EXPECT_EQ(line("AI.getBotSide " + std::to_string(i)), std::to_string(b->getSide()));
        EXPECT_EQ(line("AI.getBotVehicle " + std::to_string(i)), "NoVehicle") << "a soldier on foot";
    }
    EXPECT_EQ(line("AI.getAllBots"), listed);

    KVPlayer* victim = all.front();
    AiBot* bot = manager.getBotByPlayerId(u32(victim->getPlayerId()));
    // No frame runs between the kill and the checks, so the death itself must put the bot into its
    // waiting state, not a later update.
    ASSERT_TRUE(server->killPlayerById(victim->getPlayerId()));
    EXPECT_FALSE(victim->isAlive());
    EXPECT_TRUE(bot->isWaitingForSpawn()) << "waiting while dead";
    EXPECT_EQ(line("AI.getBotVitals " + std::to_string(bot->getIndex())), "0") << "dead";
    bot->setSpawnGroupAndKit(u32(victim->getTeam()), 0);
    victim->setRespawnDelay(0.0f);
    frames(100);
    EXPECT_TRUE(victim->isAlive());
    EXPECT_FALSE(bot->isWaitingForSpawn()) << "not after it spawned";

    // A player who leaves takes his bot out of play.
    KVPlayer* leaving = all.back();
    // The bot is fetched before the removal, since the lookup needs the player's id. It can still
    // be read afterwards: the AiBot and its body handle outlast the player, and the handle then
    // answers null.
    AiBot* gone = manager.getBotByPlayerId(u32(leaving->getPlayerId()));
    server->removePlayer(leaving);
    EXPECT_TRUE(gone->isDisabled());
    EXPECT_EQ(gone->getBody()->getPlayer(), nullptr);
}

// The AI stops in mid-round, one bot dead and waiting in his camera, the others alive: their
// players leave the game as a leaving player does, no object keeps one (the HUD reads every
// seat), and the round goes on without bots.
class AiStopInMidRound : public AiBotServerTest, public ::testing::WithParamInterface<const char*>
{
};

// The parameter is the console line that stops the AI. Both lines must leave the same result: no
// bot players, no object pointing at one, and a round still being played.
TEST_P(AiStopInMidRound, LeavesNothingHoldingTheBotsPlayers)
{
    lines("aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 4\nAI.init 0");
    server->setMaxNrOfPlayers(4);
    server->setAutomaticBots(true);
    server->setAutomaticRespawn(true);
    server->setGameState(kv::game::GameState::Playing);
    frames(1);
    ASSERT_EQ(bots().size(), 4u);
    for (KVPlayer* p : bots())
    {
        getAIMain()
            ->getBotManager()
            ->getBotByPlayerId(u32(p->getPlayerId()))
            ->setSpawnGroupAndKit(u32(p->getTeam()), 0);
        p->setRespawnDelay(0.0f);
    }
    frames(100);
    KVPlayer* dead = bots().front();
    ASSERT_TRUE(server->killPlayerById(dead->getPlayerId()));
    // A delay of 1000 s keeps this bot dead and waiting when the AI stops, so the stop meets both
    // living and dead bots.
    dead->setRespawnDelay(1000.0f);

    EXPECT_NE(line(GetParam()), "");
    EXPECT_TRUE(bots().empty());
    const std::vector<IPlayer*>& left = players().getPlayers();
    // Null counts as known, because an empty seat is a correct result. Any other pointer is only
    // compared with the list and not followed, so a player who is gone does no harm here.
    const auto known = [&](IPlayer* p) { return !p || std::find(left.begin(), left.end(), p) != left.end(); };
    // A player can be held in two places: by an object's own control part and by the positions
    // behind its seats. Both are checked for each object in the world, and objects without a
    // control part are passed over.
    for (const auto& [id, object] : *world::objectManager()->getObjects())
    {
        world::IPlayerControlObject* part = object ? world::findPlayerControlObject(object) : nullptr;
        if (!part) continue;
        EXPECT_TRUE(known(part->getPlayer())) << object->getName() << " holds a player who left";
        for (const auto& [seat, position] : part->getSeats())
            EXPECT_TRUE(!position || known(position->getPlayer())) << object->getName() << " seat " << seat;
    }
    // Automatic bots are still switched on and the places are free, so these 2 s would show it if
    // the fill made new ones.
    frames(20);
    EXPECT_TRUE(bots().empty()) << "no bots come back";
    EXPECT_EQ(server->getGameState(), i32(kv::game::GameState::Playing));
}

// Dropping the first three characters turns "AI.kill" into "kill" and "AI.reset" into "reset".
// Test names may hold only letters, digits and underscores, so the dot has to go.
INSTANTIATE_TEST_SUITE_P(Lines, AiStopInMidRound, ::testing::Values("AI.kill", "AI.reset"),
                         [](const auto& info) { return std::string(info.param).substr(3); });

// The area spans (0, 0) to (50, 50), so it takes in side 1's spawn point at (10, 10) and leaves
// out side 2's at (90, 90). Group 1 is therefore the one choice to expect for a dead bot of side
// 1.
TEST_F(AiBotServerTest, TheStrategicAiChoosesADeadBotsSpawnGroupAndKit)
{
    lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 4\naiSettings.setNSides 2\nAI.init 0\n"
          "AI.createSAI\nAI.saiEnable 1");
    KitTemplateManager* kits = getKitTemplateManager();
    StrategicAreaManager* areas = StrategicAreaManager::getInstance();
    ASSERT_NE(kits, nullptr);
    ASSERT_NE(areas, nullptr);
    kits->create("scout", kv::KTScout);
    kits->create("medic", kv::KTMedic);
    // Side 1's base holds its spawn group.
    areas->addArea(std::make_unique<StrategicArea>("Base", Pos2(0.0f, 0.0f), Pos2(50.0f, 50.0f), 1.0f));
    auto* sai = dynamic_cast<SAI*>(getAIMain()->getStrategicAI(1));
    ASSERT_NE(sai, nullptr);

    BotManager& manager = *getAIMain()->getBotManager();
    server->setMaxNrOfPlayers(2);
    server->setAutomaticBots(true);
    server->setAutomaticRespawn(true);
    server->setGameState(kv::game::GameState::Playing);
    frames(1);
    KVPlayer* victim = nullptr;
    for (KVPlayer* p : bots())
        if (p->getTeam() == 1) victim = p;
    ASSERT_NE(victim, nullptr);
    AiBot* bot = manager.getBotByPlayerId(u32(victim->getPlayerId()));
    ASSERT_NE(bot, nullptr);
    // The first spawn is arranged by hand, because the strategic AI is to adopt a living bot
    // before it has to choose for a dead one.
    bot->setSpawnGroupAndKit(1, 0);
    victim->setRespawnDelay(0.0f);
    frames(100);
    ASSERT_TRUE(victim->isAlive());
    sai->updateUnits();
    ASSERT_NE(sai->getUnit(i32(bot->getIndex())), nullptr) << "adopted";

    // It dies with no group chosen: the next unit update chooses group and kit together.
    ASSERT_TRUE(server->killPlayerById(victim->getPlayerId()));
    // Group and kit are cleared after the kill, so the values checked below can come only from the
    // unit update.
    victim->setSpawnGroup(0);
    victim->setKit(i32(kv::KTNone));
    // The generator is shared by the whole process. A fixed state makes the choice repeatable, and
    // putting the old state back keeps this test from shifting the draws of later code.
    const i32 savedRandom = globalRandomGenerator.getState();
    globalRandomGenerator.setState(777);
    sai->updateUnits();
    globalRandomGenerator.setState(savedRandom);
    EXPECT_EQ(victim->getSpawnGroup(), 1);
    EXPECT_TRUE(victim->getKit() == i32(kv::KTScout) || victim->getKit() == i32(kv::KTMedic)) << victim->getKit();
    EXPECT_EQ(sai->getTeleportRequests(1), 1);
    victim->setRespawnDelay(0.0f);
    frames(100);
    EXPECT_TRUE(victim->isAlive()) << "spawned by the server at the chosen group";
    // The kit manager is shared, so the two kits made here are removed again.
    kits->clear();
}

TEST_F(AiBotServerTest, ANewViewDistanceReachesTheRunningBotsThatAreEnabled)
{
    lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 4\naiSettings.setViewDistance 300\nAI.init 0");
    BotManager& manager = *getAIMain()->getBotManager();
    server->setMaxNrOfPlayers(2);
    server->setAutomaticBots(true);
    server->setGameState(kv::game::GameState::Playing);
    frames(1);
    std::vector<AiBot*> made;
    for (KVPlayer* p : bots())
    {
        made.push_back(manager.getBotByPlayerId(u32(p->getPlayerId())));
        ASSERT_NE(made.back(), nullptr);
        // If a bot already stood at 120, the equality below would pass without the setting doing
        // anything.
        ASSERT_NE(made.back()->getBody()->getViewDistance(), 120.0f);
    }
    ASSERT_EQ(made.size(), 2u);
    made[1]->setDisabled(true);
    // Read after the bot is disabled, so the comparison covers the new setting alone and not what
    // disabling might do.
    const f32 kept = made[1]->getBody()->getViewDistance();
    line("aiSettings.setViewDistance 120");
    EXPECT_EQ(made[0]->getBody()->getViewDistance(), 120.0f);
    EXPECT_EQ(made[1]->getBody()->getViewDistance(), kept) << "a disabled bot keeps its range";
}

// Makes one bot by hand, without the automatic fill, and drives its soldier through the bot's
// input record. First the record takes effect, then its release does.
TEST_F(AiBotServerTest, ABotsInputRecordReachesItsSoldier)
{
    lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 4\nAI.init 0");
    BotManager& manager = *getAIMain()->getBotManager();
    server->setGameState(kv::game::GameState::Playing);
    const i32 id = server->createPlayer("Runner", 1, nullptr, Vec3(), true);
    KVPlayer* p = KVPlayer::from(server->getPlayer(id));
    ASSERT_TRUE(getAIMain()->activateBot(p, 1, nullptr));
    AiBot* bot = manager.getBotByPlayerId(u32(id));
    ASSERT_NE(bot, nullptr);
    bot->setSpawnGroupAndKit(1, 0);
    // Spawns directly, so no frames have to pass before the respawn pass comes round.
    server->spawnPlayer(p);
    ASSERT_TRUE(p->isAlive());
    auto* body = dynamic_cast<BotBody*>(p->getVehicle());
    ASSERT_NE(body, nullptr);
    // A copy, not the pointer, because the position is compared after the body has moved.
    const Vec3 start = *body->getAbsolutePosition();

    bot->getInputs().setInput(io::c_PIFire, 1.0f);
    bot->getInputs().setInput(io::c_PIThrottle, 2.0f);
    bot->getInputs().setInput(io::c_PICameraX, 1.0f); // not the bot's to drive
    body->calls.clear();
    server->simulateFrame(0.5f); // the AI hands the record on, then the inputs are applied
    // Three inputs were set but one message is expected: the throttle reaches the body through
    // handleInput, and the camera input is not taken at all.
    EXPECT_EQ(body->calls.size(), 1u);
    // EXPECT does not stop the test, so the empty case is caught before front(). The space after
    // the 6 keeps a message such as 60 from matching.
    EXPECT_EQ(body->calls.empty() ? "" : body->calls.front().substr(0, 6), "msg 6 ") << "the fire message";
    EXPECT_TRUE(p->isFiring());
    EXPECT_GT(body->getAbsolutePosition()->x, start.x) << "the throttle moved the soldier";

    // The release is handed on directly, and then only the server's step of applying inputs runs.
    // A full simulateFrame would let the AI hand its record on again first.
    bot->applyInputs(true);
    body->calls.clear();
    server->applyPlayerInputs(0.1f);
    EXPECT_TRUE(body->calls.empty()) << "released";
    EXPECT_FALSE(p->isFiring());
}
// On the server the AI world spawns a bot's player, damages an object on the bot's behalf and
// reads the tickets.
TEST_F(AiBotServerTest, TheAiWorldSpawnsAndDamagesThroughTheServer)
{
    lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 4\nAI.init 0");
    BotManager& manager = *getAIMain()->getBotManager();
    server->setGameState(kv::game::GameState::Playing);
    const i32 id = server->createPlayer("Walker", 1, nullptr, Vec3(), true);
    KVPlayer* p = KVPlayer::from(server->getPlayer(id));
    ASSERT_TRUE(getAIMain()->activateBot(p, 1, nullptr));
    AiBot* bot = manager.getBotByPlayerId(u32(id));
    ASSERT_NE(bot, nullptr);
    bot->setSpawnGroupAndKit(1, 0);
    IAiWorld* w = aiWorld();
    ASSERT_NE(w, nullptr);
    w->spawnPlayer(bot->getBody());
    EXPECT_TRUE(p->isAlive());
    EXPECT_EQ(w->getTeamTickets(1), 10);

    // The crate starts with 10 of 10 hit points and loses none for critical damage or lying upside
    // down, so 4 points of damage must leave exactly 6.
    lines("ObjectTemplate.create SimpleObject crate\nObjectTemplate.hasArmor 1\nObjectTemplate.maxHitPoints 10\n"
          "ObjectTemplate.hitPoints 10\nObjectTemplate.hpLostWhileCriticalDamage 0\n"
          "ObjectTemplate.hpLostWhileUpSideDown 0");
    world::IObject* crate = aitest::placeObject("crate", Vec3(50, 0, 50));
    ASSERT_NE(crate, nullptr);
    world::IArmor* armor = kv::game::armorOf(crate);
    ASSERT_NE(armor, nullptr);
    AITemplate crateTemplate{"crate"};
    AiUnit* unit = AiUnitFactory::create(&crateTemplate, 0, crate);
    crate->setComponent(world::ComponentId::AiUnitPart, unit);
    // Gives up the test's own reference. From here the crate's component keeps the unit alive, so
    // the pointer is good only until that component is taken off.
    unit->release();
    unit->setSide(2);
    w->damageObject(lookupAiHandle(unit->getEntry(1)), bot, 4.0f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 6.0f);
    // A null target is accepted and changes nothing: the crate stays at 6.
    w->damageObject(nullptr, bot, 4.0f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 6.0f);
    // Taken off while crateTemplate, the local the unit was created with, still exists.
    crate->setComponent(world::ComponentId::AiUnitPart, nullptr);
}
// A group whose point puts a bot into the vehicle beside it answers that vehicle's entry.
TEST_F(AiBotServerTest, SpawnGroupsTellWhichVehicleABotEnters)
{
    // No bots are needed: the queries below go to the AI world alone.
    lines("AI.init 0");
    IAiWorld* w = aiWorld();
    ASSERT_NE(w, nullptr);
    world::IObjectManager* objects = world::objectManager();
    objects->initGrid(Vec2(-1000, -1000), Vec2(1000, 1000), 0, Vec3());
    lines("ObjectTemplate.create PlayerControlObject jeep\n"
          "ObjectTemplate.create EntryPoint jeep_entry\nObjectTemplate.setEntryRadius 3");
    world::IObject* jeep = aitest::placeObject("jeep", Vec3(200, 0, 200));
    world::IObject* entry = aitest::placeObject("jeep_entry", Vec3(210, 0, 200));
    ASSERT_TRUE(jeep && entry);
    // The entry's absolute position is set again once it is a child, so it stands at (210, 0, 200)
    // whatever the new parent did to its transform.
    jeep->addChild(entry);
    entry->setAbsolutePosition(Vec3(210, 0, 200));
    entry->update(0.0f, 0);
    // The jeep leaves the grid, gains collision and is put back, in that order, and updateGrid
    // then runs so that a search through the grid can find it.
    jeep->setFlags(0, world::ObjectFlags::IsInGrid);
    jeep->setFlags(world::ObjectFlags::HasCollision, 0);
    jeep->setFlags(world::ObjectFlags::IsInGrid, 0);
    objects->updateGrid();

    lines("ObjectTemplate.create SpawnPoint ride\nObjectTemplate.setGroup 6\nObjectTemplate.setAIEnterOnSpawn 1");
    ASSERT_NE(aitest::placeObject("ride", Vec3(200, 0, 200)), nullptr);
    // The group is used without a null check because the point of group 6 was placed just above.
    // Team 1 matches the side asked about below.
    kv::game::getSpawnPointManager()->getGroup(6)->team = 1;

    EXPECT_FALSE(w->spawnGroupHasTemplateFlag(1)) << "a plain point";
    EXPECT_TRUE(w->spawnGroupHasTemplateFlag(6));
    EXPECT_EQ(w->getSpawnPointsOfGroup(6).size(), 1u);
    // The flag and the point alone are not enough: without an AI unit on the vehicle there is no
    // entry to answer.
    EXPECT_EQ(w->getSpawnEntryHandle(6, 1), NoAiHandle) << "the jeep has no AI unit";

    AITemplate jeepTemplate{"jeep"};
    AiUnit* unit = AiUnitFactory::create(&jeepTemplate, 0, jeep);
    jeep->setComponent(world::ComponentId::AiUnitPart, unit);
    unit->release();
    const AiHandle seen = w->getSpawnEntryHandle(6, 1);
    EXPECT_NE(seen, NoAiHandle);
    EXPECT_EQ(seen, unit->getEntryHandle(1)) << "side 1's entry, made on demand";
    // The unit goes before jeepTemplate, the local it was created with, leaves scope.
    jeep->setComponent(world::ComponentId::AiUnitPart, nullptr);
}
} // namespace
