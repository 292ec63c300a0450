// The game-rule templates' console and script text: a level script of ours sets every
// member of each kind, the written text re-runs to the same text, members of one name reach
// the active kind only, and the spawner, depot, area and control point rules of their
// members.
#include "GameObjectTestSupport.h"

#include "game/classes/GameTemplates.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "world/ObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

using namespace vesk::tyr3;
using namespace gameobjecttest;
using namespace kv::game;

namespace
{
struct RuleKindCase
{
    const char* type;
    const char* name;
    // Lines after the create line: every member of the kind.
    std::vector<std::string> lines;
    // Member reads and their answers afterwards.
    std::vector<std::pair<std::string, std::string>> reads;
    // The lines the writer adds after the create line.
    std::size_t writtenLines;
};

const std::vector<RuleKindCase> RuleKinds = {
    {"ObjectSpawner",
     "tank_spawner",
     {"setObjectTemplate 2 Tank",
      "objectTemplate Jeep",
      "setObjectTemplate 2 Boat",
      "spawnDelay 12",
      "setSpawnDelay 14",
      "minSpawnDelay 11",
      "maxSpawnDelay 40",
      "spawnDelayAtStart 1",
      "timeToLive 45",
      "distance 150",
      "team 2",
      "nrOfObjectToSpawn 4",
      "maxNrOfObjectSpawned 3",
      "radius 7.5",
      "useButtonRadius 2",
      "effectOnSpawn spawn_flash",
      "spawnOffset 1/2/3",
      "damageWhenLost 2.5",
      "holdObject 1",
      "teamOnVehicle 1"},
     {{"objectTemplate", "Jeep\nTank\n"},
      {"minSpawnDelay", "11"},
      {"maxSpawnDelay", "40"},
      {"team", "2"},
      {"radius", "7.5"},
      {"spawnOffset", "1/2/3"},
      {"holdObject", "1"}},
     17},
    {"Flag",
     "red_flag",
     {"team 1", "radius 3", "timeToReSpawn 20"},
     {{"radius", "3"}, {"timeToReSpawn", "20"}},
     3},
    {"FlagBase",
     "red_base",
     {"flagTemplate red_flag", "radius 6", "team 1", "setFlagLocation 0/1.5/2 0/90/0"},
     {{"flagTemplate", "red_flag"}, {"radius", "6"}, {"team", "1"}},
     4},
    {"SupplyDepot",
     "ammo_box",
     {"radius 4", "team 2", "addAmmoType 1 100 2 0.5", "addAmmoType 1 100 2 0.5",
      "addVehicleType Tank 50 5 1", "setHealth 200 4 2", "workOnVehicles 1", "workOnSoldiers 0"},
     {{"radius", "4"}, {"team", "2"}, {"workOnVehicles", "1"}, {"workOnSoldiers", "0"}},
     8},
    {"Obstacle", "wire", {"damage 12.5"}, {{"damage", "12.5"}}, 1},
    {"AreaObject",
     "shore",
     {"triggerRadius -5", "addLinePoint -10/4", "addLinePoint 3/-2", "addLinePoint 8/9"},
     {{"triggerRadius", "5"}},
     4},
    {"ControlPoint",
     "yard",
     {"setTeamGeometry 2 yard_blue",
      "setTeamGeometry 1 yard_red",
      "radius 15",
      "team 1",
      "timeToGetControl 8",
      "timeToLoseControl 9",
      "disableIfEnemyInsideRadius 1",
      "disableWhenLosingControl 1",
      "loseControlWhenEnemyClose 0",
      "loseControlWhenNotClose 1",
      "spawnGroupId 3",
      "objectSpawnerId 4",
      "areaValue 6",
      "setAreaValue 7",
      "areaValueTeam1 10",
      "areaValueTeam2 20",
      "unableToChangeTeam 1",
      "onlyTakeableByTeam 2",
      "minNrToTakeControl 2",
      "controlPointName Yard"},
     {{"areaValueTeam1", "10"},
      {"areaValueTeam2", "20"},
      {"loseControlWhenEnemyClose", "0"},
      {"controlPointName", "Yard"}},
     18},
    {"SonarObject",
     "sub_sonar",
     {"detectionRadius 80", "scanForEnemySonars 1"},
     {{"detectionRadius", "80"}},
     2},
};

// The script writer's text through a memory stream; empty when it reports a failure.
std::string printedRuleScript(world::IObjectTemplate* t, u32 sizeLimit = 0)
{
    auto* writer = queryInterfaceAs<world::IConScriptWriter>(t);
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    out->setSizeLimit(sizeLimit);
    if (!writer || !writer->printScript(out.get())) return {};
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

std::string replaceEveryRuleName(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class GameRuleTemplateTest : public GameObjectFixture
{
protected:
    void activate(const std::string& name)
    {
        world::objectTemplateManager()->setActiveTemplate(findTemplate(name));
    }
    template <class T> T* as(const std::string& name)
    {
        world::IObjectTemplate* t = findTemplate(name);
        return t ? static_cast<T*>(t->castTo(T::ClassId)) : nullptr;
    }
};

TEST_F(GameRuleTemplateTest, ALevelScriptSetsEveryMemberAndItsTextRerunsToTheSameText)
{
    std::string level = "rem the game rules of a level of ours\n";
    for (const RuleKindCase& k : RuleKinds)
    {
        level += std::string("ObjectTemplate.create ") + k.type + " " + k.name + "\n";
        for (const std::string& l : k.lines)
            level += "ObjectTemplate." + l + "\n";
    }
    testsupport::LogCapture log;
    ASSERT_TRUE(runScript("objects/GameRules.con", level));
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();

    for (const RuleKindCase& k : RuleKinds)
    {
        SCOPED_TRACE(k.type);
        world::IObjectTemplate* t = findTemplate(k.name);
        ASSERT_NE(t, nullptr);
        activate(k.name);
        for (const auto& [member, answer] : k.reads)
            EXPECT_EQ(line("ObjectTemplate." + member), answer) << member;

        // Every setting given leaves a line (the setters by the fields they set).
        const std::string text = printedRuleScript(t);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("ObjectTemplate.create " + std::string(k.type) + " " + k.name + "\n"), 0u)
            << text;
        EXPECT_EQ(std::size_t(std::count(text.begin(), text.end(), '\n')), 1u + k.writtenLines) << text;

        const std::string copy = std::string(k.name) + "_copy";
        runText(replaceEveryRuleName(text, std::string(" ") + k.name + "\n", " " + copy + "\n"));
        EXPECT_EQ(printedRuleScript(findTemplate(copy)),
                  replaceEveryRuleName(text, std::string(" ") + k.name + "\n", " " + copy + "\n"));

        // One write: a stream one byte short takes nothing the writer counts as written.
        EXPECT_EQ(printedRuleScript(t, u32(text.size() - 1)), "");
        EXPECT_EQ(printedRuleScript(t, u32(text.size())), text);
    }
    EXPECT_FALSE(queryInterfaceAs<world::IConScriptWriter>(findTemplate("yard"))->printScript(nullptr));
}

TEST_F(GameRuleTemplateTest, FreshTemplatesWriteNoneOfTheirSettings)
{
    for (const RuleKindCase& k : RuleKinds)
    {
        lines({std::string("ObjectTemplate.create ") + k.type + " fresh_" + k.name});
        // A control point is an animated bundle, whose writer has lines of its own.
        const std::string text = printedRuleScript(findTemplate(std::string("fresh_") + k.name));
        for (const std::string& l : k.lines)
            EXPECT_EQ(text.find("ObjectTemplate." + l.substr(0, l.find(' ')) + " "), std::string::npos)
                << k.type << ": " << text;
    }
}

TEST_F(GameRuleTemplateTest, MembersOfOneNameReachTheActiveKindOnly)
{
    lines({"ObjectTemplate.create Flag f", "ObjectTemplate.create FlagBase b",
           "ObjectTemplate.create ControlPoint cp", "ObjectTemplate.create ObjectSpawner s",
           "ObjectTemplate.create SupplyDepot d"});
    const struct
    {
        const char* name;
        const char* value;
    } radii[] = {{"f", "1.5"}, {"b", "2.5"}, {"cp", "3.5"}, {"s", "4.5"}, {"d", "5.5"}};
    for (const auto& r : radii)
    {
        activate(r.name);
        line(std::string("ObjectTemplate.radius ") + r.value);
    }
    EXPECT_EQ(as<FlagTemplate>("f")->radius, 1.5f);
    EXPECT_EQ(as<FlagBaseTemplate>("b")->radius, 2.5f);
    EXPECT_EQ(as<ControlPointTemplate>("cp")->radius, 3.5f);
    EXPECT_EQ(as<ObjectSpawnerTemplate>("s")->radius, 4.5f);
    EXPECT_EQ(as<SupplyDepotTemplate>("d")->radius, 5.5f);

    activate("cp");
    line("ObjectTemplate.team 2");
    activate("s");
    line("ObjectTemplate.team 3");
    EXPECT_EQ(as<ControlPointTemplate>("cp")->team, 2);
    EXPECT_EQ(as<ObjectSpawnerTemplate>("s")->team, 3u);
}

TEST_F(GameRuleTemplateTest, AMemberOfAnotherClassIsRefusedAndChangesNothing)
{
    lines({"ObjectTemplate.create Obstacle wire", "ObjectTemplate.create SupplyDepot depot",
           "ObjectTemplate.create SimpleObject plain"});
    const struct
    {
        const char* active;
        const char* line;
    } refused[] = {
        {"depot", "ObjectTemplate.damage 9"},         {"wire", "ObjectTemplate.addAmmoType 1 2 3 4"},
        {"wire", "ObjectTemplate.setAreaValue 3"},    {"wire", "ObjectTemplate.detectionRadius 9"},
        {"plain", "ObjectTemplate.spawnDelay 9"},     {"plain", "ObjectTemplate.radius 9"},
        {"plain", "ObjectTemplate.addLinePoint 1/2"}, {"depot", "ObjectTemplate.setFlagLocation 1/2/3 4/5/6"},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.line);
        activate(r.active);
        const std::string before = printedRuleScript(findTemplate(r.active));
        EXPECT_EQ(line(r.line), "Unknown object or method!") << "the console reports the call";
        EXPECT_EQ(printedRuleScript(findTemplate(r.active)), before);
    }
    EXPECT_EQ(as<ObstacleTemplate>("wire")->damage, 5.0f);
    EXPECT_TRUE(as<SupplyDepotTemplate>("depot")->getAmmo().empty());

    // Without an active template nothing is reached either.
    world::objectTemplateManager()->setActiveTemplate(nullptr);
    EXPECT_EQ(line("ObjectTemplate.damage 9"), "Unknown object or method!");
    EXPECT_EQ(as<ObstacleTemplate>("wire")->damage, 5.0f);
}

TEST_F(GameRuleTemplateTest, SpawnerKeepsTheFirstNameOfAnIndexAndAnswersNamesInIndexOrder)
{
    lines({"ObjectTemplate.create ObjectSpawner s", "ObjectTemplate.setObjectTemplate 2 B",
           "ObjectTemplate.setObjectTemplate 1 A", "ObjectTemplate.setObjectTemplate 1 C",
           "ObjectTemplate.objectTemplate Z", "ObjectTemplate.spawnDelay 12"});
    auto* s = as<ObjectSpawnerTemplate>("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getSpawnTemplates(), (std::map<i32, std::string>{{0, "Z"}, {1, "A"}, {2, "B"}}));
    EXPECT_EQ(s->getObjectTemplateNames(), "Z\nA\nB\n");
    EXPECT_EQ(s->minSpawnDelay, 12.0f);
    EXPECT_EQ(s->maxSpawnDelay, 12.0f);
}

TEST_F(GameRuleTemplateTest, SupplyRowsHoldTheAmountTwiceAndTheRateWithItsReciprocal)
{
    lines({"ObjectTemplate.create SupplyDepot d", "ObjectTemplate.addAmmoType 3 100 4 0.5",
           "ObjectTemplate.addAmmoType 3 100 4 0.5", "ObjectTemplate.addVehicleType Tank 50 0.25 1",
           "ObjectTemplate.setHealth 10 2 3", "ObjectTemplate.setHealth 20 8 1"});
    auto* d = as<SupplyDepotTemplate>("d");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->getAmmo().size(), 2u) << "duplicates stay";
    EXPECT_EQ(d->getAmmo()[1].ammoType, 3);
    EXPECT_EQ(d->getAmmo()[1].row, (SupplyRow{100, 4.0f, 0.5f}));
    const SupplyRow& ammo = d->getAmmo()[0].row;
    EXPECT_EQ(ammo.amount, 100.0f);
    EXPECT_EQ(ammo.maxAmount, 100.0f);
    EXPECT_EQ(ammo.rate, 4.0f);
    EXPECT_EQ(ammo.inverseRate, 0.25f);
    EXPECT_EQ(ammo.regain, 0.5f);
    ASSERT_EQ(d->getVehicles().size(), 1u);
    EXPECT_EQ(d->getVehicles()[0].templateName, "Tank");
    EXPECT_EQ(d->getVehicles()[0].row.inverseRate, 4.0f);
    EXPECT_EQ(d->getHealth(), (SupplyRow{20, 8.0f, 1.0f})) << "the health row is overwritten";
    EXPECT_EQ(d->getHealth().inverseRate, 0.125f);
}

TEST_F(GameRuleTemplateTest, AreaBoxGrowsOutwardFromItsPointsAndNeverShrinks)
{
    lines({"ObjectTemplate.create AreaObject a", "ObjectTemplate.triggerRadius 5"});
    auto* a = as<AreaObjectTemplate>("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getBounds().min, Vec3(-10, -10, -10));
    EXPECT_EQ(a->getBounds().max, Vec3(10, 10, 10));
    EXPECT_TRUE(a->getBounds().dirty);

    lines({"ObjectTemplate.addLinePoint -10/4"});
    EXPECT_EQ(a->getBounds().min, Vec3(-20, -10, -10));
    EXPECT_EQ(a->getBounds().max, Vec3(10, 10, 14));

    // A smaller radius and a nearer point leave the box as it is.
    lines({"ObjectTemplate.triggerRadius -3", "ObjectTemplate.addLinePoint 1/1"});
    EXPECT_EQ(a->getTriggerRadius(), 3.0f);
    EXPECT_EQ(line("ObjectTemplate.triggerRadius"), "3");
    EXPECT_EQ(a->getBounds().min, Vec3(-20, -10, -10));
    EXPECT_EQ(a->getBounds().max, Vec3(10, 10, 14));
    ASSERT_EQ(a->getLinePoints().size(), 2u);
    EXPECT_EQ(a->getLinePoints()[0], Vec2(-10, 4));

    // Points on a fresh template reach height 0 only.
    lines({"ObjectTemplate.create AreaObject flat", "ObjectTemplate.addLinePoint 4/-6"});
    auto* flat = as<AreaObjectTemplate>("flat");
    EXPECT_EQ(flat->getBounds().min, Vec3(0, 0, -6));
    EXPECT_EQ(flat->getBounds().max, Vec3(4, 0, 0));
}

TEST_F(GameRuleTemplateTest, ControlPointHandsItsSpawnGroupToTheSpawnManager)
{
    lines({"ObjectTemplate.create ControlPoint cp", "ObjectTemplate.spawnGroupId 7",
           "ObjectTemplate.setAreaValue 3"});
    auto* source = dynamic_cast<IControlPointSpawnGroup*>(findTemplate("cp"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getSpawnGroupId(), 7);
    EXPECT_EQ(line("ObjectTemplate.areaValueTeam1"), "3");
    EXPECT_EQ(line("ObjectTemplate.areaValueTeam2"), "3");
}
} // namespace
