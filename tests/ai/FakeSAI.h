// A side's strategic AI that does nothing: tests derive from it and answer only what they
// look at. Sides follow the usual masks (side 1's enemy is 2 and the other way round).
#pragma once

#include "AIInterfaces/ISAI.h"

namespace aitest
{
using namespace vesk::tyr3;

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
    bool isEnemySide(i32 s) override { return (s == 1 || s == 2) && s != side; }
    bool isOwnSide(i32 s) override { return s == side; }
    f32* getEnemyStrengths() override { return enemyStrengths; }
    f32* getEnemyCounts() override { return enemyCounts; }
    void computeConditionals(Conditionals&, Conditionals&) override {}
    void relocateUnit(i32) override {}
    i32 releaseAssignedUnits(i32, i32) override { return 0; }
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
    i32 getUnitArea(i32) override { return -22; }
    i32 getUnitTargetArea(i32) override { return -44; }
    i32 getUnitOrderArea(i32) override { return -1; }

    i32 side;
    ai::SAIMap* map = nullptr; // not owned
    f32 enemyStrengths[6] = {};
    f32 enemyCounts[6] = {};
};
} // namespace aitest
