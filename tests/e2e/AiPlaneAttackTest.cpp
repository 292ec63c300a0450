// An aircraft bot of the sample level attacks on a dedicated server: a bot of team 1 spawns into
// the plane parked at the south end of its strip, heading north, and the host orders it to a
// point near the strip's north end. Once the plane is in the air a rifleman bot of team 2 spawns
// on the strip ahead of it, facing it, where its way leads over him; the plane senses him, its
// fire behaviour takes over from the order, and the gun in its nose fires at him from the air and
// wounds or kills him. (On the ground, rolling at him within the gun's range, the plane would
// fire at him before it took off.) Nobody but bots plays: the server's game runs faster than the
// wall clock, and its frames log its players, its soldiers and its game clock every few frames,
// so the limits count game time.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace aiplaneattack
{
using e2etest::ListedPlayer;
using e2etest::playersOf;
using e2etest::Sample;

// The plane's place on the level, where the pilot's spawn point seats him.
constexpr float ParkedY = 22.2f;

class AiPlaneAttack : public e2etest::SampleLevelPeers
{
protected:
    // The server's frames are stepped, so that its game can run faster than the wall clock.
    AiPlaneAttack() { steppedDedicated = true; }

    // The sample level with the two bots only: the sides have no strategies, the pilot
    // (team 1) spawns into the plane as the level starts, the rifleman (team 2) when the host
    // spawns him, at the one spawn point of his team, on the strip ahead of the plane, facing it.
    void pilotAndRifleman()
    {
        keepBotsWithoutStrategies();
        keepTanksUnknown();
        if (HasFatalFailure()) return;
        limitBots(2);
        if (HasFatalFailure()) return;
        std::ofstream(fs::path(install) / "Kv2031/Levels/Sample/objects/ai/Placements.con", std::ios::trunc)
            << "AI.addPlacement " << Pilot << " 256/20/256 0/0/0 Assault 1 default\n"
            << "AI.addPlacement " << Rifleman << " 256/20/256 0/0/0 Assault 2 default\n";
        // The kit stands: with a spawn group chosen the AI keeps the player's kit.
        write("ai/spawnBot.con", std::string("\nif v_arg1 == ") + Pilot +
                                     "\nPlayer.active v_arg1\nPlayer.kit 0\nPlayer.spawnGroup 4\nendIf\n"
                                     "if v_arg1 == " +
                                     Rifleman + "\nPlayer.active v_arg1\nPlayer.kit 0\nPlayer.spawnGroup 2\nendIf\n");
        write(ServerAutoexec, "game.autoSpawnBots 0\nAI.spawnBot 1\n");
        writeConquestScript(e2etest::BotSeatSpawnGroup +
                                "Object.create Team1Base 216/22.64/216\n"
                                "Object.create Team1Spawn 214/23.30/212\nObject.rotation 45/0/0\n"
                                "Object.create Team2Base 296/24.62/296\n"
                                "Object.create Team2Spawn 172/22.60/490\nObject.rotation 180/0/0\n"
                                "Object.create YardPoint 256/20/256\n"
                                "Object.create VehicleSpawn 172/22.20/210\n",
                            "game.spawnWaves 0\ngame.spawnDelay 0\n");
    }

    static std::optional<ListedPlayer> bot(const std::vector<ListedPlayer>& players, int team)
    {
        for (const ListedPlayer& p : players)
            if (p.bot && p.team == team) return p;
        return std::nullopt;
    }

    // The server up with its plans traced, its game four times faster than the wall clock and
    // the pilot in the plane; his name and AI index. Fatal failures otherwise.
    void startWithThePilotSeated()
    {
        ASSERT_TRUE(startServer()) << allLogs();
        ASSERT_TRUE(ask(server, "AIBotManager.enableBotScriptDebugger 1"));
        ASSERT_TRUE(runTheGameAtSpeed(server, ClientWatching));
        ASSERT_TRUE(waitFor(server, 90,
                            [&](const e2etest::Snapshot& s)
                            {
                                const auto pilot = bot(playersOf(lastReply), 1);
                                return pilot && pilot->alive && s.objects.count(pilot->controls) &&
                                       (s.objects.at(pilot->controls).templateName == "Plane" ||
                                        s.objects.at(pilot->controls).templateName == "PlanePilotSeat");
                            }))
            << "the pilot did not spawn in the plane\n"
            << lastReply;
        pilot = bot(playersOf(lastReply), 1)->name;
        botIndex = botIndexes();
        ASSERT_TRUE(botIndex.count(pilot)) << answerOf("AI.getAllBots");
        watchedFrom = logOf(server).size();
    }

    // The rifleman spawned by the host and alive; his name and AI index. Fatal failures
    // otherwise.
    void spawnTheRifleman()
    {
        ASSERT_TRUE(ask(server, "AI.spawnBot 2"));
        ASSERT_TRUE(waitFor(server, 90,
                            [&](const e2etest::Snapshot&)
                            {
                                const auto rifleman = bot(playersOf(lastReply), 2);
                                return rifleman && rifleman->alive;
                            }))
            << "the rifleman did not spawn\n"
            << lastReply;
        rifleman = bot(playersOf(lastReply), 2)->name;
        botIndex = botIndexes();
        ASSERT_TRUE(botIndex.count(rifleman)) << answerOf("AI.getAllBots");
    }

    // The bot's plan traces of the behaviour in the log.
    int planTraces(const std::string& name, const std::string& behaviour)
    {
        return e2etest::planTraceCount(logOf(server), botIndex.at(name), name, behaviour);
    }

    static constexpr const char* Pilot = "Pilot";
    static constexpr const char* Rifleman = "Rifleman";
    std::string pilot, rifleman;
    std::map<std::string, int> botIndex;
};

// What the looks showed of the attack.
struct Attack
{
    int shotsInTheAir = 0;      // the pilot's shots that rose while the plane flew 10 m up or more
    float lowestHealth = 1.0f;  // the rifleman's
    bool hitFromTheAir = false; // his health fell, or he died, while the plane flew
    std::string shown;          // the looks, for the failure messages
};

Attack attackOf(const std::vector<Sample>& samples, const std::string& pilot, const std::string& rifleman)
{
    Attack a;
    std::optional<int> shotsBefore;
    std::optional<float> healthBefore;
    for (const Sample& s : samples)
    {
        const auto p = e2etest::named(s.players, pilot), r = e2etest::named(s.players, rifleman);
        if (!p || !r) continue;
        const float up = p->at.y - ParkedY;
        const bool flying = up > 10.0f;
        std::ostringstream look;
        look << (s.time ? *s.time : -1.0) << ": plane " << p->at.x << "/" << p->at.y << "/" << p->at.z;
        if (s.soldiers.count(p->id))
        {
            const int shots = s.soldiers.at(p->id).shots;
            if (flying && shotsBefore && shots > *shotsBefore) a.shotsInTheAir += shots - *shotsBefore;
            shotsBefore = shots;
            look << " shots " << shots;
        }
        const float health = !r->alive ? 0.0f : s.soldiers.count(r->id) ? s.soldiers.at(r->id).health : 1.0f;
        if (flying && healthBefore && health < *healthBefore) a.hitFromTheAir = true;
        healthBefore = health;
        a.lowestHealth = std::min(a.lowestHealth, health);
        look << "; rifleman " << r->at.x << "/" << r->at.z << " health " << health << "\n";
        a.shown += look.str();
    }
    return a;
}

// The plane's height above its parking place in the last look that lists the pilot.
std::optional<float> heightOf(const std::vector<Sample>& samples, const std::string& pilot)
{
    for (auto it = samples.rbegin(); it != samples.rend(); ++it)
        if (const auto p = e2etest::named(it->players, pilot)) return p->at.y - ParkedY;
    return std::nullopt;
}

TEST_F(AiPlaneAttack, ThePilotBotFliesTowardAnEnemyOnTheGroundAndHitsHimWithThePlanesGun)
{
    pilotAndRifleman();
    if (HasFatalFailure()) return;
    startWithThePilotSeated();
    if (HasFatalFailure()) return;
    // The host's order: a point near the strip's north end, 40 m up, reached within 40 m.
    ASSERT_TRUE(ask(server, "AI.botMoveTo 40 172/62/505 " + std::to_string(botIndex.at(pilot))));
    const std::vector<Sample> takeOff = watch(60, 0.25,
                                              [&](const std::vector<Sample>& looks)
                                              {
                                                  const auto up = heightOf(looks, pilot);
                                                  return up && *up > 20.0f;
                                              });
    const auto up = heightOf(takeOff, pilot);
    ASSERT_TRUE(up && *up > 20.0f) << "the plane took off; " << (up ? *up : -1.0f) << " m up";
    spawnTheRifleman();
    if (HasFatalFailure()) return;
    watchedFrom = logOf(server).size();
    Attack attack;
    const std::vector<Sample> samples = watch(150, 0.25,
                                              [&](const std::vector<Sample>& looks)
                                              {
                                                  attack = attackOf(looks, pilot, rifleman);
                                                  return attack.shotsInTheAir > 0 && attack.hitFromTheAir;
                                              });
    attack = attackOf(samples, pilot, rifleman);
    EXPECT_GT(attack.shotsInTheAir, 0) << "the gun fired from the air\n" << attack.shown;
    EXPECT_TRUE(attack.hitFromTheAir) << "and hit him\n" << attack.shown;
    EXPECT_GE(planTraces(pilot, "Fire"), 1) << "its fire behaviour took over";
    const std::string log = logOf(server);
    for (const char* fault : {"setInput out of range", "AI::Allocation failed"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault;
    stop(server);
}
} // namespace aiplaneattack
