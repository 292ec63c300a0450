// The shipped sample level hosted as an AI level: its AI scripts define the AI templates that
// the object templates name, so the tank, the houses and the crates carry AI units from the
// start, and a player who spawns gets a soldier with an AI unit and a rifle with an AI weapon;
// a bot's senses meet the level's real geometry, and the yard's strategic area sends soldiers
// where they take its control point.
#include "AiLevelHostedGame.h"

#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/BotManager.h"
#include "ai/BotOrders.h"
#include "ai/strategic/StrategicArea.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace ai = vesk::tyr3::ai;
namespace world = vesk::tyr3::world;

class AiSampleLevelHostedTest : public apptest::AiLevelHostedGame
{
protected:
    void SetUp() override { hostAiLevel(); }

    // Per template name, the AI part of each of its objects: "unit", "fire-arms weapon", "weapon"
    // or "none".
    static std::map<std::string, std::vector<std::string>> partsByTemplate()
    {
        std::map<std::string, std::vector<std::string>> out;
        for (const auto& [id, o] : *world::objectManager()->getObjects())
        {
            std::string part = "none";
            if (o->getComponent(world::ComponentId::AiUnitPart, ai::AiUnit::IID))
                part = "unit";
            else if (ai::AiWeapon* weapon = ai::AiWeapon::of(o))
                part = dynamic_cast<ai::AiFireArmsWeapon*>(weapon) ? "fire-arms weapon" : "weapon";
            out[o->getTemplate()->getName()].push_back(part);
        }
        return out;
    }

    // A spawned soldier of the team moved to (x, z) on the yard's ground (20 m), facing +z;
    // his AI unit on his team's side, as his player's team puts it.
    kv::game::KVPlayer* soldierAt(const std::string& name, int team, float x, float z)
    {
        auto* p = kv::game::KVPlayer::from(server->getPlayer(server->createPlayer(name, team, nullptr, {}, true)));
        if (!p) return nullptr;
        p->setSpawnGroup(team);
        if (!server->spawnPlayer(p) || !p->getVehicle()) return nullptr;
        vesk::tyr3::Mat4 m = vesk::tyr3::Mat4::identity();
        m.rows[3] = vesk::tyr3::Vec4(x, 21.0f, z, 1.0f);
        p->getVehicle()->setAbsoluteMatrix(m);
        ai::AiUnit* unit = ai::AiUnit::of(p->getVehicle());
        if (!unit) return nullptr;
        unit->setSide(team);
        return p;
    }
    // The bot that drives the player's soldier.
    static ai::AiBot* botOf(kv::game::KVPlayer* p)
    {
        ai::AIMain* main = ai::getAIMain();
        if (!p || !main || !main->activateBot(p, p->getTeam(), nullptr)) return nullptr;
        ai::AiBot* bot = main->getBotManager()->getBotByPlayerId(vesk::tyr3::u32(p->getPlayerId()));
        if (bot) bot->setVehicleHandle(ai::AiUnit::of(p->getVehicle())->getEntry(p->getTeam()));
        return bot;
    }
};

TEST_F(AiSampleLevelHostedTest, TheTankTheCoverAndASpawnedSoldierCarryTheirAiParts)
{
    ASSERT_NE(ai::getAIMain(), nullptr) << "the level's AI scripts ran";
    auto parts = partsByTemplate();
    for (const char* name : {"Tank", "House", "Crate"})
    {
        const std::vector<std::string>& kinds = parts[name];
        EXPECT_FALSE(kinds.empty()) << name;
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "unit"), std::ptrdiff_t(kinds.size())) << name;
    }
    for (const char* name : {"Pine", "Birch"})
        EXPECT_EQ(std::count(parts[name].begin(), parts[name].end(), "none"),
                  std::ptrdiff_t(parts[name].size()))
            << name << " names no AI template";

    ASSERT_TRUE(spawnOnTeamOne());
    world::IObject* soldier = player->getVehicle();
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->getTemplate()->getName(), "kv_soldier");
    EXPECT_NE(soldier->getComponent(world::ComponentId::AiUnitPart, ai::AiUnit::IID), nullptr);
    parts = partsByTemplate();
    EXPECT_EQ(parts["kv_rifle"], std::vector<std::string>{"fire-arms weapon"});

    // The game runs on with the AI updating the parts.
    for (int i = 0; i < 10; ++i)
        frame();
    ASSERT_EQ(player->getVehicle(), soldier);
    EXPECT_NE(soldier->getComponent(world::ComponentId::AiUnitPart, ai::AiUnit::IID), nullptr);
}

// A bot soldier of team 1 in the yard looking along +z: an enemy soldier 30 m ahead in the
// open goes into its enemy memory after its sweeps, one behind the house at (250, 262) does not.
TEST_F(AiSampleLevelHostedTest, ABotSeesAnEnemyInTheOpenYardButNotOneBehindTheHouse)
{
    using vesk::tyr3::f64;
    ai::AIMain* main = ai::getAIMain();
    ASSERT_NE(main, nullptr);
    server->setAutomaticBots(false);
    server->setGameState(kv::game::GameState::Playing);
    for (int team = 1; team <= 2; ++team)
        kv::game::scoreManager()->getTeamScore(team).setTickets(100);
    frame(); // the level's objects take their places in the world's queries

    kv::game::KVPlayer* watcher = soldierAt("Watcher", 1, 240.0f, 232.0f);
    kv::game::KVPlayer* open = soldierAt("InTheOpen", 2, 240.0f, 262.0f);
    kv::game::KVPlayer* hidden = soldierAt("BehindTheHouse", 2, 250.0f, 272.0f);
    ASSERT_TRUE(watcher && open && hidden);
    // The bot drives its soldier; team 1 knows both enemies as entries of its own.
    ai::AiBot* bot = botOf(watcher);
    ASSERT_NE(bot, nullptr);
    const ai::AiHandle openSeen = ai::AiUnit::of(open->getVehicle())->getEntry(1);
    const ai::AiHandle hiddenSeen = ai::AiUnit::of(hidden->getVehicle())->getEntry(1);

    main->advanceClock(5.0f);
    const f64 budget = 1.0;
    for (int call = 0; call < 12; ++call)
        bot->sense(&budget);
    bot->updateMemory(&budget);
    const auto& enemies = bot->getEnemyKnown();
    auto remembers = [&](ai::AiHandle h)
    { return std::any_of(enemies.begin(), enemies.end(), [&](const ai::KnownEntry* e) { return e->handle == h; }); };
    EXPECT_TRUE(remembers(openSeen)) << "in the open";
    EXPECT_FALSE(remembers(hiddenSeen)) << "behind the house";
    EXPECT_EQ(bot->findKnown(hiddenSeen), 0u);
}

// The soldiers the yard's area sends to take it walk from their base to random points of the
// area, as the strategic AI orders them, and their orders count them as arrived some metres
// short: from either base, each such place lies within the yard's control point, so that the
// soldiers who get there take it. (With the area twice as wide as the point, most stood
// around it.)
TEST_F(AiSampleLevelHostedTest, TheSoldiersSentToTakeTheYardArriveWithinItsControlPoint)
{
    ASSERT_NE(ai::getAIMain(), nullptr);
    ai::StrategicAreaManager* areas = ai::StrategicAreaManager::getInstance();
    ASSERT_TRUE(areas && ai::aiWorld());
    ai::StrategicArea* yard = areas->findArea("YardArea");
    ASSERT_NE(yard, nullptr);
    yard->lookUpControlPoint();
    vesk::tyr3::Vec3 point;
    float pointRadius = 0.0f;
    ASSERT_TRUE(ai::aiWorld()->getControlPoint(yard->getControlPointIndex(), point, pointRadius));
    server->setAutomaticBots(false);
    server->setGameState(kv::game::GameState::Playing);
    for (int team = 1; team <= 2; ++team)
        kv::game::scoreManager()->getTeamScore(team).setTickets(100);
    frame();

    // The draws of the shared generator are given back.
    struct KeepDraws
    {
        ~KeepDraws() { vesk::tyr3::globalRandomGenerator = kept; }
        vesk::tyr3::RandomGenerator kept = vesk::tyr3::globalRandomGenerator;
    } keepDraws;
    constexpr int Draws = 200;
    std::vector<std::string> outside;
    for (const auto& [team, baseName] : {std::pair{1, "Team1Area"}, std::pair{2, "Team2Area"}})
    {
        SCOPED_TRACE(team);
        ai::StrategicArea* base = areas->findArea(baseName);
        ASSERT_NE(base, nullptr);
        const vesk::tyr3::Pos2 from = base->getPosition(team);
        ai::AiBot* bot = botOf(soldierAt("Taker" + std::to_string(team), team, from.x, from.y));
        ASSERT_NE(bot, nullptr);
        for (int draw = 0; draw < Draws; ++draw)
        {
            vesk::tyr3::Vec2 p;
            yard->getRandomPosition(vesk::tyr3::u32(team), 0.8f, p);
            ai::WaypointOrder order(0.25f * yard->getRadius(team), 2,
                                    {{vesk::tyr3::Vec3(p.x, 0.0f, p.y), yard->getIndex()}});
            const float way = std::hypot(p.x - from.x, p.y - from.y);
            vesk::tyr3::Vec3 at;
            for (float walked = 0.0f; walked <= way && !order.arrived; walked += 0.1f)
            {
                at = vesk::tyr3::Vec3(from.x + (p.x - from.x) * walked / way, 0.0f,
                                      from.y + (p.y - from.y) * walked / way);
                order.update(at, bot);
            }
            ASSERT_TRUE(order.arrived) << p.x << ", " << p.y;
            if (std::hypot(at.x - point.x, at.z - point.z) > pointRadius)
                outside.push_back("team " + std::to_string(team) + " sent to " + std::to_string(p.x) + ", " +
                                  std::to_string(p.y) + " arrives at " + std::to_string(at.x) + ", " +
                                  std::to_string(at.z));
        }
    }
    EXPECT_TRUE(outside.empty()) << outside.size() << " of " << 2 * Draws << " outside the point's "
                                 << pointRadius << " m, the first: " << outside.front();
}
} // namespace

namespace
{
// A hosted sample level whose per-user copy holds a saved strategic-areas script.
class AiSampleLevelSavedAreasTest : public apptest::AiLevelHostedGame
{
protected:
    void SetUp() override {}
};

// The level reads the areas "AIStrategicArea.saveAll" saved into the per-user copy of its
// folder before the shipped ones, and a save goes there again, the install tree untouched.
TEST_F(AiSampleLevelSavedAreasTest, TheLevelReadsItsSavedAreasFromThePerUserCopyFirst)
{
    const std::string script = "Kv2031/Levels/Sample/AI/StrategicAreas.con";
    folder.copyShippedData();
    const std::string shipped = folder.read(script);
    ASSERT_FALSE(shipped.empty());
    folder.write("home/" + script, shipped + "\naiStrategicArea.create SavedArea 100/100 110/110 5\n");
    testsupport::LogCapture log;
    hostAiLevel();
    if (HasFatalFailure()) return;
    // Script errors come at the log file's level.
    for (const std::string& error : log.texts(vesk::tyr3::LogLog))
        EXPECT_EQ(error.find("Strategy.con"), std::string::npos) << error;
    EXPECT_EQ(scriptLine("AIStrategicArea.setActive SavedArea"), "1") << "the saved areas";
    EXPECT_EQ(scriptLine("AIStrategicArea.setActive YardArea"), "1");

    EXPECT_EQ(scriptLine("AIStrategicArea.saveAll"), "1");
    EXPECT_NE(folder.read("home/" + script).find("aiStrategicArea.create SavedArea 100/100 110/110 5"),
              std::string::npos);
    EXPECT_EQ(folder.read(script), shipped) << "the install tree is the program's to read";
}
} // namespace
