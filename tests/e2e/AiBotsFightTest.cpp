// Soldier bots of the sample level act on a dedicated server, each scene set up by the test's
// own copy of the level: its spawn points, the AI's bot placements and the soldiers' hit
// points. Two bots of opposite teams in sight of each other fire in bursts, reload and fight
// until one is killed; a medic bot walks up to its wounded teammate and heals him; a bot beside
// the empty car gets in and drives it to an order's point; an idle bot keeps its controls
// released. Nobody but bots plays: the server's game runs faster than the wall clock, and its
// frames log its players, its soldiers and its game clock (Debug.logNetworkObjects,
// Debug.logSoldiers) every few frames, so the limits count game time; within them, things
// happen in whatever order the random draws give.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace aibotsfight
{
namespace fs = std::filesystem;
using e2etest::across;
using e2etest::ListedPlayer;
using e2etest::playersOf;
using e2etest::Position;
using e2etest::Sample;
using e2etest::SoldierState;

// A bot placement of the test's copy: its name (the spawn script's player until the spawner
// renames him), side and kit.
struct Placement
{
    std::string name;
    int side = 1, kit = 0;
};

// A spawn point of the test's copy: where and facing which way (degrees).
struct SpawnPoint
{
    Position at;
    int facing = 0;
};

class AiBotsFight : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
    // The server's frames are stepped, so that its game can run faster than the wall clock.
    AiBotsFight() { steppedDedicated = true; }

    // The sample level with only the test's bots: the sides have no strategies, each team
    // spawns at the points given (none given: the shipped ones; more than the shipped three:
    // the rest added) at once, and the bots of the placements are spawned once the level is
    // up, each with its kit.
    void levelWithBots(const std::vector<Placement>& bots, const std::vector<SpawnPoint>& team1,
                       const std::vector<SpawnPoint>& team2)
    {
        // No side knows of the empty tanks: a bot near one would go to board it.
        keepBotsWithoutStrategies();
        keepTanksUnknown();
        if (HasFatalFailure()) return;
        limitBots(int(bots.size()));
        if (HasFatalFailure()) return;

        std::string placements, spawns, kits;
        for (const Placement& p : bots)
        {
            placements += "AI.addPlacement " + p.name + " 256/20/256 0/0/0 Assault " + std::to_string(p.side) +
                          " default\n";
            spawns += "AI.spawnBot " + std::to_string(p.side) + "\n";
            // The kit stands: with a spawn group chosen the AI keeps the player's kit.
            kits += "if v_arg1 == " + p.name + "\nPlayer.active v_arg1\nPlayer.kit " + std::to_string(p.kit) +
                    "\nPlayer.spawnGroup " + std::to_string(p.side) + "\nendIf\n";
        }
        std::ofstream(fs::path(install) / "Kv2031/Levels/Sample/objects/ai/Placements.con", std::ios::trunc)
            << placements;
        write("ai/spawnBot.con", "\n" + kits);
        write(ServerAutoexec, spawns);

        std::istringstream shipped(read(Conquest));
        std::string changed;
        std::size_t next[2] = {0, 0};
        const std::vector<SpawnPoint>* points[2] = {&team1, &team2};
        int turned = -1; // the facing for the line after a moved spawn point
        for (std::string line; std::getline(shipped, line);)
        {
            if (turned >= 0 && line.rfind("Object.rotation ", 0) == 0)
                line = "Object.rotation " + std::to_string(turned) + "/0/0";
            turned = -1;
            for (int team = 0; team < 2; ++team)
            {
                const std::string head = "Object.create Team" + std::to_string(team + 1) + "Spawn ";
                if (line.rfind(head, 0) != 0 || points[team]->empty()) continue;
                const SpawnPoint& s = (*points[team])[next[team]++ % points[team]->size()];
                line = head + std::to_string(s.at.x) + "/" + std::to_string(s.at.y + 1.0f) + "/" +
                       std::to_string(s.at.z);
                turned = s.facing;
            }
            changed += line + "\n";
        }
        for (int team = 0; team < 2; ++team)
            for (; next[team] < points[team]->size(); ++next[team])
            {
                const SpawnPoint& s = (*points[team])[next[team]];
                changed += "Object.create Team" + std::to_string(team + 1) + "Spawn " + std::to_string(s.at.x) + "/" +
                           std::to_string(s.at.y + 1.0f) + "/" + std::to_string(s.at.z) + "\nObject.rotation " +
                           std::to_string(s.facing) + "/0/0\n";
            }
        changed += "if v_arg1 == host\ngame.spawnWaves 0\ngame.spawnDelay 0\nendIf\n";
        std::ofstream(fs::path(install) / Conquest, std::ios::trunc) << changed;
    }

    // The soldiers' hit points of the copy: spawned with `now` of `most`.
    void soldierHitPoints(int most, int now)
    {
        const std::string soldier = "Objects/Soldiers/Soldier.con";
        std::string body = read(soldier);
        for (const auto& [key, value] : {std::pair{std::string("ObjectTemplate.maxHitPoints 100\n"), most},
                                         std::pair{std::string("ObjectTemplate.hitPoints 100\n"), now}})
        {
            const std::size_t at = body.find(key);
            ASSERT_NE(at, std::string::npos) << key;
            body.replace(at, key.size(), key.substr(0, key.rfind(' ') + 1) + std::to_string(value) + "\n");
        }
        std::ofstream(fs::path(install) / soldier, std::ios::trunc) << body;
    }

    // The server up with its plans traced, its game faster than the wall clock and all `count`
    // bots alive; their indexes by player name. Fatal failures otherwise.
    void startWithBotsAlive(std::size_t count)
    {
        ASSERT_TRUE(startServer()) << allLogs();
        ASSERT_TRUE(ask(server, "AIBotManager.enableBotScriptDebugger 1"));
        ASSERT_TRUE(runTheGameAtSpeed(server, BotsAlone));
        ASSERT_TRUE(waitFor(server, 90,
                            [&](const e2etest::Snapshot&)
                            {
                                std::size_t alive = 0;
                                for (const ListedPlayer& p : playersOf(lastReply))
                                    alive += p.bot && p.alive ? 1 : 0;
                                return alive == count;
                            }))
            << "the bots did not spawn\n"
            << lastReply;
        botIndex = botIndexes();
        ASSERT_EQ(botIndex.size(), count) << answerOf("AI.getAllBots");
        watchedFrom = logOf(server).size();
    }

    // The bot's plan traces of the behaviour in the log.
    int planTraces(const std::string& name, const std::string& behaviour)
    {
        return e2etest::planTraceCount(logOf(server), botIndex.at(name), name, behaviour);
    }

    // Whether the log traces a plan of the bot after its last plan of the behaviour (another
    // behaviour's, the last being the last).
    bool planAfterTheLast(const std::string& name, const std::string& behaviour)
    {
        const std::string log = logOf(server);
        const std::string head = e2etest::planHead(botIndex.at(name), name, behaviour);
        const std::size_t last = log.rfind(head);
        const std::string any =
            "Plan of bot " + std::to_string(botIndex.at(name)) + " \"" + name + "\", behaviour ";
        return last != std::string::npos && log.find(any, last + head.size()) != std::string::npos;
    }

    // The plan traces' first lines, for failure messages.
    std::string planHeads()
    {
        std::istringstream log(logOf(server));
        std::string heads;
        int after = 0;
        for (std::string line; std::getline(log, line);)
        {
            if (line.find("Plan of bot ") != std::string::npos) after = 4;
            if (after > 0 && heads.size() < 20000)
            {
                heads += line + "\n";
                --after;
            }
        }
        return heads;
    }

    static std::optional<ListedPlayer> playerNamed(const Sample& s, const std::string& name)
    {
        return e2etest::named(s.players, name);
    }

    static std::string shown(const std::vector<Sample>& samples)
    {
        std::ostringstream out;
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            out << i << ":";
            for (const ListedPlayer& p : samples[i].players)
            {
                out << " " << p.name << " " << p.alive << " " << p.at.x << "/" << p.at.z;
                if (samples[i].soldiers.count(p.id))
                {
                    const SoldierState& s = samples[i].soldiers.at(p.id);
                    out << " h" << s.health << " s" << s.shots << " r" << s.rounds << " m" << s.magazines
                        << (s.reloading ? " R" : "");
                }
                out << ";";
            }
            out << "\n";
        }
        return out.str();
    }

    void expectNoFaultLines()
    {
        const std::string logs = allLogs();
        for (const char* fault : {"setInput out of range", "AI::Allocation failed", "Internal error, unknown pose."})
        {
            EXPECT_EQ(logs.find(fault), std::string::npos) << fault;
        }
    }

    static constexpr const char* Conquest = "Kv2031/Levels/Sample/conquest.con";
    std::map<std::string, int> botIndex;
};

// The two riflemen's places in the open yard, 30 m apart with nothing between them, each
// facing the other: team 1 east of the house at (250, 262), team 2 north of it.
const SpawnPoint EastOfTheHouse{{279.0f, 20.0f, 262.0f}, 289};
const SpawnPoint NorthOfTheHouse{{250.0f, 20.0f, 272.0f}, 109};

// What the fight showed of one rifleman.
struct Fighter
{
    int bursts = 0;       // looks in which his shots rose after a look in which they did not
    int mostShots = 0;
    bool reloaded = false; // his magazines fell, or he was seen reloading
    bool died = false;
};

TEST_F(AiBotsFight, TwoRiflemenInSightFireInBurstsReloadAndOneIsKilled)
{
    levelWithBots({{"Blue", 1, 0}, {"Red", 2, 0}}, {EastOfTheHouse}, {NorthOfTheHouse});
    // Twelve times the shipped hit points: the fight lasts past the first magazines.
    soldierHitPoints(1200, 1200);
    if (HasFatalFailure()) return;
    startWithBotsAlive(2);
    if (HasFatalFailure()) return;
    std::map<std::string, Fighter> fighters;
    const auto fightOver = [&](const std::vector<Sample>& samples)
    {
        fighters.clear();
        std::map<std::string, SoldierState> before;
        std::map<std::string, bool> roseBefore;
        for (const Sample& s : samples)
            for (const ListedPlayer& p : s.players)
            {
                if (!p.bot) continue;
                Fighter& f = fighters[p.name];
                if (!p.alive) f.died = true;
                if (!s.soldiers.count(p.id) || f.died) continue;
                const SoldierState& now = s.soldiers.at(p.id);
                const bool rose = before.count(p.name) && now.shots > before[p.name].shots;
                if (rose && !roseBefore[p.name]) ++f.bursts;
                roseBefore[p.name] = rose;
                if (now.reloading || (before.count(p.name) && now.magazines < before[p.name].magazines))
                    f.reloaded = true;
                f.mostShots = std::max(f.mostShots, now.shots);
                before[p.name] = now;
            }
        return std::any_of(fighters.begin(), fighters.end(), [](const auto& f) { return f.second.died; });
    };
    const std::vector<Sample> samples = watch(120, 0.1, fightOver);
    fightOver(samples);
    ASSERT_EQ(fighters.size(), 2u) << shown(samples);
    const auto dead = std::find_if(fighters.begin(), fighters.end(), [](const auto& f) { return f.second.died; });
    ASSERT_NE(dead, fighters.end()) << "nobody died within 120 s:\n" << shown(samples);
    const std::string victim = dead->first;
    const std::string killer = std::find_if(fighters.begin(), fighters.end(), [&](const auto& f)
                                            { return f.first != victim; })->first;
    for (const auto& [name, f] : fighters)
    {
        SCOPED_TRACE(name);
        EXPECT_GT(f.mostShots, 0);
        EXPECT_GE(f.bursts, name == victim ? 1 : 2) << shown(samples);
    }
    EXPECT_TRUE(fighters[victim].reloaded || fighters[killer].reloaded) << shown(samples);
    for (const auto& [name, index] : botIndex)
        EXPECT_GE(planTraces(name, "Fire"), 1) << name;
    EXPECT_NE(logOf(server).find(killer + " killed " + victim), std::string::npos) << killer << " / " << victim;
    expectNoFaultLines();
    stop(server);
}
// The medic's team spawns at one of nine points at least 10 m apart on the level west side of
// the yard, every soldier at half his hit points; the medic (kit kind 3) and a rifleman, no
// enemy. South of the house the ground slopes: a soldier who stands there slides downhill,
// and a mate who slid against the house lies beyond the medic's reach from every free cell.
const std::vector<SpawnPoint> WestOfTheYard{
    {{250.0f, 20.0f, 228.0f}, 0},   {{240.0f, 20.0f, 232.0f}, 0},   {{250.0f, 20.0f, 238.0f}, 270},
    {{230.0f, 20.0f, 242.0f}, 180}, {{240.0f, 20.0f, 242.0f}, 180}, {{230.0f, 20.0f, 252.0f}, 180},
    {{240.0f, 20.0f, 252.0f}, 180}, {{230.0f, 20.0f, 262.0f}, 180}, {{240.0f, 20.0f, 262.0f}, 180}};

TEST_F(AiBotsFight, AMedicWalksUpToHisWoundedTeammateAndHealsHim)
{
    levelWithBots({{"Medic", 1, 3}, {"Mate", 1, 0}}, WestOfTheYard, {});
    soldierHitPoints(100, 50);
    if (HasFatalFailure()) return;
    startWithBotsAlive(2);
    if (HasFatalFailure()) return;
    std::string medic, mate;
    for (const auto& [name, index] : botIndex)
        (answerOf("AI.getBotKit " + std::to_string(index)).find("Medic") != std::string::npos ? medic : mate) = name;
    ASSERT_FALSE(medic.empty() || mate.empty()) << answerOf("AI.getAllBots");
    watchedFrom = logOf(server).size();

    // Within two minutes the mate has 95 % of his hit points (a tenth of a hit point a use):
    // the medic treats a soldier below that, and a heal broken off there is not taken up
    // again. The medic came within reach of him (the soldier's heal reach, 5 m) while he was
    // hurt.
    float healthAtStart = -1.0f, apartAtStart = -1.0f, nearestWhileHurt = 1e9f, health = 0.0f;
    const auto healed = [&](const std::vector<Sample>& samples)
    {
        for (const Sample& s : samples)
        {
            const auto m = playerNamed(s, medic), p = playerNamed(s, mate);
            if (!m || !p || !s.soldiers.count(p->id)) continue;
            health = s.soldiers.at(p->id).health;
            if (healthAtStart < 0.0f)
            {
                healthAtStart = health;
                apartAtStart = across(m->at, p->at);
            }
            if (health >= 0.95f) return true;
            nearestWhileHurt = std::min(nearestWhileHurt, across(m->at, p->at));
        }
        return false;
    };
    const std::vector<Sample> samples = watch(120, 0.25, healed);
    ASSERT_TRUE(healed(samples)) << "health " << health << ", nearest " << nearestWhileHurt << " m\n"
                                 << shown(samples) << planHeads();
    EXPECT_NEAR(healthAtStart, 0.5f, 0.05f);
    // Spawned apart (both may take one point, one run in nine), the medic walked up to him.
    EXPECT_LE(nearestWhileHurt, 5.0f) << "from " << apartAtStart << " m";
    EXPECT_GE(planTraces(medic, "MedicAssist"), 1);
    // Healed, the medic's plan ends: a plan of another behaviour follows his last MedicAssist
    // plan within 20 s of game time.
    const std::optional<double> healedAt = samples.back().time;
    ASSERT_TRUE(healedAt);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    bool followed = false;
    std::optional<double> now;
    do
    {
        followed = planAfterTheLast(medic, "MedicAssist");
        now = gameTime();
    } while (!followed && now && *now - *healedAt < 20.0 && Clock::now() < deadline);
    EXPECT_TRUE(followed || planAfterTheLast(medic, "MedicAssist"))
        << "game time " << (now ? *now - *healedAt : -1.0) << " s\n"
        << planHeads();
    expectNoFaultLines();
    stop(server);
}

// A rifleman alone on the yard, nobody else on the level: he has nothing to do, and his idle
// plan keeps his controls released: for ten seconds he neither walks nor fires.
TEST_F(AiBotsFight, AnIdleBotKeepsItsControlsReleased)
{
    levelWithBots({{"Idler", 1, 0}}, {{{240.0f, 20.0f, 232.0f}, 0}}, {});
    if (HasFatalFailure()) return;
    startWithBotsAlive(1);
    if (HasFatalFailure()) return;
    const std::string idler = botIndex.begin()->first;
    const std::vector<Sample> samples = watch(10, 0.25, [](const std::vector<Sample>&) { return false; });
    std::optional<ListedPlayer> first;
    int looks = 0;
    for (const Sample& s : samples)
    {
        const auto p = playerNamed(s, idler);
        if (!p || !s.soldiers.count(p->id)) continue;
        ++looks;
        if (!first) first = p;
        EXPECT_TRUE(p->alive);
        EXPECT_LT(across(p->at, first->at), 0.5f) << shown(samples);
        EXPECT_EQ(s.soldiers.at(p->id).shots, 0);
    }
    EXPECT_GE(looks, 15) << shown(samples);
    EXPECT_GE(planTraces(idler, "Idle"), 1);
    expectNoFaultLines();
    stop(server);
}

// A bot boarding the car and driving an order: BotVehicleRoute (a teammate's radio call brings
// him in; the unarmed car rates below a rifleman's own place, so he does not take it unasked).
} // namespace aibotsfight
