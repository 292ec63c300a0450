// A side's strategic AI that does nothing: tests derive from it and answer only what they
// look at. Sides follow the usual masks (side 1's enemy is 2 and the other way round).
#pragma once

#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/ISAI.h"

#include <string>
#include <vector>

namespace aitest
{
using namespace vesk::tyr3;

// Commands are ignored and queries give fixed answers, so a test overrides just the calls whose
// effect it needs.
class FakeSAI : public ai::ISAI
{
public:
    explicit FakeSAI(i32 side = 1) : side(side) {}

    void addStrategy(ai::Strategy*) override {}
    void update(f32) override {}
    void updateMapViews() override {}
    void addUnit(ai::IBot*) override {}
    void killUnit(i32) override {}
    void reviveUnit(i32) override {}
    void removeUnit(ai::IBot*) override {}
    void setMapXDimension(i32) override {}
    void setMapYDimension(i32) override {}
    ai::SAIMap* getMap() override { return map; }
    const ai::SAIMap* getMap() const override { return map; }
    // For side 1, only 2 is an enemy; 0 and 3 are neither enemy nor own. A fake built with side 0
    // has both 1 and 2 as enemies.
    bool isEnemySide(i32 s) override { return (s == 1 || s == 2) && s != side; }
    bool isOwnSide(i32 s) override { return s == side; }
    // Hands out the member array itself, so values a test writes there are seen by callers, and
    // the other way round.
    f32* getEnemyStrengths() override { return enemyStrengths; }
    f32* getEnemyCounts() override { return enemyCounts; }
    void computeConditionals(Conditionals&, Conditionals&) override {}
    void relocateUnit(i32) override {}
    i32 releaseAssignedUnits(i32, i32) override { return 0; }
    // Reports success but leaves the iterator where it was; a loop that expects it to be moved on
    // needs an override.
    bool releaseAssignedUnit(i32, std::set<i32>::iterator&, i32) override { return true; }
    bool unmarkB(i32) override { return false; }
    bool isMarkedA(i32) override { return false; }
    void unmarkA(i32) override {}
    i32 assignUnit(std::set<i32>::iterator&, i32, i32, bool) override { return -1; }
    bool getAreasChanged() override { return false; }
    i32 addTeleportUnit(i32) override { return 0; }
    std::pair<f32, f32> getStrategyValues(i32) override { return {0.0f, 0.0f}; }
    std::string listStrategies() override { return {}; }
    ai::Strategy* getCurrentStrategy() override { return nullptr; }
    i32 addTeleportRequest(i32) override { return 0; }
    i32 getTeleportRequests(i32) override { return 0; }
    // The three area queries answer different negative numbers, so a result shows which of them it
    // came from.
    i32 getUnitArea(i32) override { return -22; }
    i32 getUnitTargetArea(i32) override { return -44; }
    i32 getUnitOrderArea(i32) override { return -1; }

    i32 side;
    ai::SAIMap* map = nullptr; // not owned
    // Six zeroed entries each, so valid indices are 0 to 5.
    f32 enemyStrengths[6] = {};
    f32 enemyCounts[6] = {};
};

// An AI main object (published while it lives) whose every side has the strategic AI the
// test gives it (null: none); it records the sides asked.
class FakeAIMain : public ai::IAIMain
{
public:
    // The strategic AI is borrowed: it is never deleted here and must live as long as it can be
    // asked for.
    explicit FakeAIMain(ai::ISAI* sai = nullptr) : sai(sai) {}

    void queueBotRequest(u32) override {}
    u32 popBotRequest() override { return 0; }
    bool activateBot(IPlayer*, i32, const std::string*) override { return false; }
    bool deactivateBot(u32) override { return false; }
    bool deactivateBotOfTeam(u32*, i32) override { return false; }
    bool isInitiated() override { return true; }
    void resetClock() override {}
    void advanceClock(f32) override {}
    bool isAvailable() override { return true; }
    // True even when sai is null, so a caller that passes this check can still get null from
    // getStrategicAI().
    bool isSAIEnabled() override { return true; }
    ai::ISAI* getStrategicAI(i32 team) override
    {
        // Each question is noted in call order, repeats and null answers included. The same object
        // is returned for every team, whatever side it was built with.
        teams.push_back(team);
        return sai;
    }
    bool isDebugDrawDue() override { return false; }
    bool isDebugTextDue() override { return false; }
    bool reset() override { return true; }
    bool resetStrategicAI() override { return true; }
    void queueImpact(const Vec3&, u32, u32) override {}
    void processImpacts(f64) override {}
    void setAISystemQuotient(f64) override {}
    // Stays 0 whatever was set before, as the setter drops its value.
    f64 getAISystemQuotient() override { return 0.0; }

    ai::ISAI* sai;
    std::vector<i32> teams;
};
} // namespace aitest
