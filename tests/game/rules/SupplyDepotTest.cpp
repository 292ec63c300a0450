// Supply depots: rounds handed out at their rate, stocks drawn down and regained, healing
// and repair within their stocks, the team rule, the reach, and the ticks of the game clock.
#include "RulesTestSupport.h"

#include "game/classes/GameObjectHelpers.h"
#include "game/rules/SupplyDepot.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/weapons/KVFireArms.h"
#include "support/ShippedData.h"
#include "world/IArmor.h"
#include "world/ObjectManager.h"

#include <regex>

using namespace rulestest;
using namespace kv::game;

namespace
{
class SupplyDepotTest : public RulesFixture
{
protected:
    // The base constructor has already set up the classes and the game, so script lines work here.
    // The rifle holds one magazine of 10 rounds of type 2, the type named by the depot scripts
    // written out in these tests.
    SupplyDepotTest()
    {
        lines("ObjectTemplate.create FireArms rifle\nObjectTemplate.magSize 10\nObjectTemplate.numOfMag 1\n"
              "ObjectTemplate.ammoType 2\n"
              "ObjectTemplate.create PlayerControlObject tank\nObjectTemplate.hasArmor 1\n"
              "ObjectTemplate.maxHitPoints 100\nObjectTemplate.hitPoints 100\n"
              "ObjectTemplate.hpLostWhileCriticalDamage 0\nObjectTemplate.hpLostWhileUpSideDown 0");
    }
    // A depot template of that name with the setup lines run on it.
    void depotTemplate(const std::string& name, const std::string& setup)
    {
        lines("ObjectTemplate.create SupplyDepot " + name + "\n" + setup);
    }
    KVSupplyDepot* depot(const std::string& name, const Vec3& at = Vec3())
    {
        return createAs<KVSupplyDepot>(name, at);
    }
    // A soldier of a living player of the team, with a rifle of 10 rounds less `spent`.
    TestSoldier* armedSoldier(const Vec3& at, i32 team, i32 spent, KVFireArms** rifleOut = nullptr)
    {
        // Counting up gives each player of a test a name of its own: p1, p2 and so on.
        std::string name = "p";
        name += std::to_string(++playerCount);
        KVPlayer* p = player(name, team);
        TestSoldier* s = soldier(at, p);
        auto* rifle = createAs<KVFireArms>("rifle");
        if (!s || !rifle) return nullptr;
        for (i32 i = 0; i < spent; ++i)
            rifle->useRound();
        s->weapons.push_back(rifle);
        if (rifleOut) *rifleOut = rifle;
        return s;
    }
    static world::IArmor* armorOf(IObject* o) { return kv::game::armorOf(o); }
    i32 playerCount = 0;
};

TEST_F(SupplyDepotTest, RoundsAreHandedOutAtTheKindsRate)
{
    struct Case
    {
        const char* rate;
        i32 ticks;
        i32 rounds;
    };
    // A case expects rate times ticks divided by 2, rounded down. At rate 1 the first tick owes
    // half a round and gives none, and the second tick completes it, so the fraction has to be
    // carried from tick to tick. At rate 4 two ticks give 4 rounds.
    const Case cases[] = {{"2", 1, 1}, {"2", 3, 3}, {"1", 1, 0}, {"1", 2, 1}, {"1", 4, 2}, {"4", 2, 4}};
    i32 n = 0;
    for (const Case& c : cases)
    {
        const std::string name = "ammo" + std::to_string(n++);
        depotTemplate(name, std::string("ObjectTemplate.addAmmoType 2 -1 ") + c.rate + " 0");
        // Since n is already counted up, the depots stand at z 1000, 2000 and so on, which keeps
        // the soldiers of earlier cases away from the depot being ticked.
        KVSupplyDepot* d = depot(name, Vec3(0, 0, 1000.0f * float(n)));
        KVFireArms* rifle = nullptr;
        // Eight rounds spent leave 2 and room for 8 more, so a full magazine can't cut a case
        // short; the largest hands out 4.
        ASSERT_TRUE(d && armedSoldier(*d->getAbsolutePosition() + Vec3(1, 0, 0), 1, 8, &rifle));
        for (i32 i = 0; i < c.ticks; ++i)
            d->tick(KVSupplyDepot::TickInterval);
        EXPECT_EQ(rifle->currentRounds(), 2 + c.rounds) << c.rate << " x" << c.ticks;
        // Unlimited stock never changes.
        EXPECT_EQ(d->getAmmoStock()[0], -1.0f);
    }
}

TEST_F(SupplyDepotTest, ALimitedStockRunsDownStopsAndRegrows)
{
    // The four numbers are the ammunition type, the stock, the rounds per second and the stock
    // regained per second.
    depotTemplate("box", "ObjectTemplate.addAmmoType 2 3 2 1");
    KVSupplyDepot* d = depot("box");
    ASSERT_TRUE(d && armedSoldier(Vec3(1, 0, 0), 1, 10));
    ASSERT_TRUE(armedSoldier(Vec3(0, 0, 1), 1, 10));
    // Every firearm in reach gets the whole due: two rounds a tick from a stock of 3.
    d->tick(0.5f);
    // Each rifle is due one round, together 2, and 3 - 2 = 1. No regain shows in this tick, which
    // fits a stock that is topped up before the hand-out and held at its starting 3.
    EXPECT_FLOAT_EQ(d->getAmmoStock()[0], 1.0f);
    d->tick(0.5f);
    // The 1 left and the 0.5 regained are less than the 2 due, and the stock stops at 0 instead of
    // going below it.
    EXPECT_FLOAT_EQ(d->getAmmoStock()[0], 0.0f);
    // Regained stock (0.5 a tick) is handed out again.
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(d->getAmmoStock()[0], 0.0f);
}

TEST_F(SupplyDepotTest, TheTeamRuleAndTheReachDecideWhoIsServed)
{
    struct Case
    {
        const char* depotTeam;
        i32 soldierTeam;
        float distance;
        bool served;
    };
    // A depot of team 1 turns team 2 away, while team 0 serves both sides. The edge belongs to the
    // reach: with radius 4 a soldier at 4 is served and one at 4.5 is not.
    const Case cases[] = {
        {"1", 2, 1, false}, {"1", 1, 1, true}, {"0", 2, 1, true}, {"0", 1, 4, true}, {"0", 1, 4.5f, false}};
    i32 n = 0;
    for (const Case& c : cases)
    {
        const std::string name = "team" + std::to_string(n++);
        depotTemplate(name, std::string("ObjectTemplate.team ") + c.depotTeam +
                                "\nObjectTemplate.radius 4\nObjectTemplate.addAmmoType 2 -1 2 0");
        KVSupplyDepot* d = depot(name, Vec3(0, 0, 1000.0f * float(n)));
        KVFireArms* rifle = nullptr;
        ASSERT_TRUE(
            d && armedSoldier(*d->getAbsolutePosition() + Vec3(c.distance, 0, 0), c.soldierTeam, 5, &rifle));
        d->tick(0.5f);
        EXPECT_EQ(rifle->currentRounds(), c.served ? 6 : 5)
            << c.depotTeam << " " << c.soldierTeam << " " << c.distance;
    }
}

TEST_F(SupplyDepotTest, TheDefaultDepotHealsWithoutLimitAndGivesNoAmmunition)
{
    // With no setup lines the depot keeps its defaults, and these are what the test pins down.
    depotTemplate("hospital", "");
    KVSupplyDepot* d = depot("hospital");
    KVFireArms* rifle = nullptr;
    TestSoldier* s = armedSoldier(Vec3(1, 0, 0), 1, 5, &rifle);
    ASSERT_TRUE(d && s);
    EXPECT_TRUE(d->healsSoldiers());
    EXPECT_FALSE(d->suppliesAmmo());
    armorOf(s)->setHitPoints(50.0f);
    d->tick(0.5f);
    // A quarter point in half a second makes the default rate half a point per second. A stock of
    // -1 means no limit, so healing doesn't draw it down.
    EXPECT_FLOAT_EQ(armorOf(s)->getHitPoints(), 50.25f);
    EXPECT_EQ(d->getHealthStock(), -1);
    EXPECT_EQ(rifle->currentRounds(), 5);
}

TEST_F(SupplyDepotTest, ALimitedHealthStockPaysOnlyForWhatIsMissing)
{
    // The stock is 10 points, the rate 4 points per second and the regain 0, so a half-second tick
    // owes 2 points.
    depotTemplate("medic", "ObjectTemplate.setHealth 10 4 0");
    KVSupplyDepot* d = depot("medic");
    TestSoldier* s = armedSoldier(Vec3(1, 0, 0), 1, 0);
    ASSERT_TRUE(d && s);
    world::IArmor* armor = armorOf(s);
    armor->setHitPoints(50.0f);
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 52.0f);
    EXPECT_EQ(d->getHealthStock(), 8);
    // Just one point is missing here, so one is given and charged although 2 are due: 8 - 1 = 7.
    armor->setHitPoints(99.0f);
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 100.0f);
    EXPECT_EQ(d->getHealthStock(), 7);
    // The stock is smaller than the due: the stock is given.
    armor->setHitPoints(10.0f);
    // Three ticks raise the armour from 10 to 16 and lower the stock from 7 to 1. The fourth tick
    // owes 2, finds 1 and ends at 17.
    for (int i = 0; i < 3; ++i)
        d->tick(0.5f);
    EXPECT_EQ(d->getHealthStock(), 1);
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 17.0f);
    EXPECT_EQ(d->getHealthStock(), 0);
}

TEST_F(SupplyDepotTest, AHealthRegainBelowTwoPerSecondAddsNothing)
{
    // The last number is the regain per second, so a half-second tick brings 0.75 to slow and 2 to
    // fast. The results fit a stock counted in whole points, where 0.75 adds nothing.
    depotTemplate("slow", "ObjectTemplate.setHealth 10 4 1.5\nObjectTemplate.workOnSoldiers 1");
    depotTemplate("fast", "ObjectTemplate.setHealth 10 4 4");
    KVSupplyDepot* slow = depot("slow", Vec3(0, 0, 0));
    KVSupplyDepot* fast = depot("fast", Vec3(100, 0, 0));
    ASSERT_TRUE(slow && fast);
    TestSoldier* a = armedSoldier(Vec3(1, 0, 0), 1, 0);
    TestSoldier* b = armedSoldier(Vec3(101, 0, 0), 1, 0);
    armorOf(a)->setHitPoints(10.0f);
    armorOf(b)->setHitPoints(10.0f);
    slow->tick(0.5f);
    fast->tick(0.5f);
    EXPECT_EQ(slow->getHealthStock(), 8);
    EXPECT_EQ(fast->getHealthStock(), 8);
    // Soldiers at full health draw nothing, so the second tick shows the regain alone: slow stays
    // at 8 and fast returns to 10.
    armorOf(a)->setHitPoints(100.0f);
    armorOf(b)->setHitPoints(100.0f);
    slow->tick(0.5f);
    fast->tick(0.5f);
    EXPECT_EQ(slow->getHealthStock(), 8);
    EXPECT_EQ(fast->getHealthStock(), 10);
}

TEST_F(SupplyDepotTest, ASoldierInsideAVehicleIsServedOnlyByADepotOnThatVehicle)
{
    depotTemplate("cargo", "ObjectTemplate.setHealth -1 4 0");
    lines("ObjectTemplate.create SimpleObject ship");
    IObject* ship = create("ship");
    KVSupplyDepot* onShip = depot("cargo");
    KVSupplyDepot* onLand = depot("cargo", Vec3(1, 0, 0));
    TestSoldier* sailor = armedSoldier(Vec3(0, 0, 1), 1, 0);
    ASSERT_TRUE(ship && onShip && onLand && sailor);
    // The sailor stands 1 from the ship's depot and about 1.4 from the one on land. The distances
    // hardly differ, so the shared parent is what decides.
    ship->addChild(onShip);
    ship->addChild(sailor);
    armorOf(sailor)->setHitPoints(50.0f);
    // The land depot ticks first, so an unchanged 50 shows that it gave nothing. The ship's depot
    // then adds half of its 4 points per second.
    onLand->tick(0.5f);
    EXPECT_FLOAT_EQ(armorOf(sailor)->getHitPoints(), 50.0f);
    onShip->tick(0.5f);
    EXPECT_FLOAT_EQ(armorOf(sailor)->getHitPoints(), 52.0f);
}

TEST_F(SupplyDepotTest, VehiclesOfListedKindsAreRepairedUnlessAbandoned)
{
    depotTemplate("garage", "ObjectTemplate.workOnVehicles 1\nObjectTemplate.workOnSoldiers 0\n"
                            "ObjectTemplate.radius 10\nObjectTemplate.addVehicleType tank 5 2 0");
    KVSupplyDepot* d = depot("garage");
    auto* tank = createAs<PlayerControlObject>("tank", Vec3(3, 0, 0));
    ASSERT_TRUE(d && tank);
    EXPECT_TRUE(d->repairsVehicles());
    world::IArmor* armor = armorOf(tank);
    ASSERT_NE(armor, nullptr);
    armor->setHitPoints(50.0f);
    // Each tick gives the tank 2 points and takes the same 2 from the stock of 5.
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 52.0f);
    EXPECT_FLOAT_EQ(d->getVehicleStock()[0], 3.0f);
    // A tank with no time left to live is passed over, and its armour stays at 52.
    tank->setTimeToLive(0.0f);
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 52.0f);
    // The tank has time left again and is locked to team 2, so repair resumes: 52 + 2 = 54, and
    // the stock falls from 3 to 1.
    tank->setTimeToLive(30.0f);
    tank->lockTeam(2);
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 54.0f);
    // The last point of stock.
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 55.0f);
    EXPECT_FLOAT_EQ(d->getVehicleStock()[0], 0.0f);
}

TEST_F(SupplyDepotTest, ADestroyedDepotServesNothingAndResetRestocks)
{
    depotTemplate("crate",
                  "ObjectTemplate.hasArmor 1\nObjectTemplate.maxHitPoints 10\nObjectTemplate.hitPoints 10\n"
                  "ObjectTemplate.addAmmoType 2 4 2 0");
    KVSupplyDepot* d = depot("crate");
    KVFireArms* rifle = nullptr;
    ASSERT_TRUE(d && armedSoldier(Vec3(1, 0, 0), 1, 5, &rifle));
    // One round goes out, which takes the rifle from 5 to 6 and the stock from 4 to 3. The stock
    // has to be below 4 here, or the reset would have nothing to show.
    d->tick(0.5f);
    EXPECT_FLOAT_EQ(d->getAmmoStock()[0], 3.0f);
    resetSupplyDepots();
    EXPECT_FLOAT_EQ(d->getAmmoStock()[0], 4.0f);
    // A reset also leaves the last tick time somewhere from 0 up to, but not including, 1; the
    // test accepts the whole range rather than one value.
    EXPECT_GE(d->getLastTickTime(), 0.0);
    EXPECT_LT(d->getLastTickTime(), 1.0);
    // The fixture's objectHooks answer as a server, so this damage takes effect, and 100 points
    // are far more than the depot's 10. The rifle still has room for 4 rounds, so staying at 6
    // shows that the wreck gave none.
    armorOf(d)->damage(100.0f);
    ASSERT_TRUE(armorOf(d)->hasBeenDestroyed());
    d->tick(0.5f);
    EXPECT_EQ(rifle->currentRounds(), 6);
}

TEST_F(SupplyDepotTest, DepotsEnterAndLeaveTheRegistry)
{
    depotTemplate("crate", "");
    KVSupplyDepot* d = depot("crate");
    ASSERT_TRUE(d);
    // The registry is keyed by object id. The depot is in it as soon as it is created and out of
    // it once remove returns, with no manager update in between.
    EXPECT_EQ(manager().getSupplyDepots()->count(d->getObjectId()), 1u);
    d->remove();
    EXPECT_EQ(manager().getSupplyDepots()->count(d->getObjectId()), 0u);
}

TEST_F(SupplyDepotTest, TheHudQueriesFollowTheServingRules)
{
    depotTemplate("all", "ObjectTemplate.team 1\nObjectTemplate.radius 4\nObjectTemplate.workOnVehicles 1\n"
                         "ObjectTemplate.addAmmoType 2 -1 2 0\nObjectTemplate.addVehicleType tank -1 2 0");
    KVSupplyDepot* d = depot("all");
    ASSERT_TRUE(d);
    KVPlayer* friendly = player("friendly", 1);
    KVPlayer* enemy = player("enemy", 2);
    TestSoldier* s = soldier(Vec3(1, 0, 0), friendly);
    soldier(Vec3(0, 0, 1), enemy);
    auto* rifle = createAs<KVFireArms>("rifle");
    s->weapons.push_back(rifle);
    // The soldier has all 100 hit points and the rifle a full magazine, yet both answers are yes:
    // the queries tell whether the depot would serve the player, not whether anything is needed.
    // Repair is refused because the player controls a soldier, not a vehicle of the listed kind.
    EXPECT_TRUE(d->canHealFor(friendly));
    EXPECT_TRUE(d->canSupplyAmmoFor(friendly));
    EXPECT_FALSE(d->canRepairFor(friendly));
    EXPECT_FALSE(d->canHealFor(enemy));
    EXPECT_FALSE(d->canSupplyAmmoFor(enemy));
    // At distance 5 the soldier is outside the radius of 4, and the answer changes without a tick.
    s->setAbsolutePosition(Vec3(5, 0, 0));
    EXPECT_FALSE(d->canHealFor(friendly));
}
} // namespace

namespace
{
// The game clock the depots tick by.
class TestClock final : public IPlayerHooks
{
public:
    // The hooks are global. The clock is a local of the test body, so its destructor clears them
    // before the fixture removes the depots, and no pointer to a dead clock is left behind.
    TestClock() { setPlayerHooks(this); }
    ~TestClock() override { setPlayerHooks(nullptr); }
    void localTeamChanged() override {}
    f64 gameClock() override { return now; }
    f64 now = 0.0;
};

TEST_F(SupplyDepotTest, ADepotTicksOnTheServerWhenMoreThanHalfASecondHasPassed)
{
    TestClock clock;
    depotTemplate("box", "ObjectTemplate.addAmmoType 2 -1 2 0");
    KVSupplyDepot* d = depot("box");
    KVFireArms* rifle = nullptr;
    ASSERT_TRUE(d && armedSoldier(Vec3(1, 0, 0), 1, 5, &rifle));
    EXPECT_TRUE(d->flags & world::ObjectFlags::HasUpdate);
    // The wait is measured from the last tick: 0.45 seconds is too soon, and the further 0.1 makes
    // 0.55, which is past the half second. The last tick time then becomes the clock's time
    // itself, not the last one plus the interval.
    clock.now = d->getLastTickTime() + 0.45;
    d->update(0.45f, 0);
    EXPECT_EQ(rifle->currentRounds(), 5);
    clock.now += 0.1;
    d->update(0.1f, 0);
    EXPECT_EQ(rifle->currentRounds(), 6);
    EXPECT_EQ(d->getLastTickTime(), clock.now);

    // A client's depot is not in the update list.
    rules->server = false;
    // With the flag cleared, RulesGame no longer answers for the server interface. That has to
    // happen before this depot is created, since its update flag is checked straight after
    // creation.
    KVSupplyDepot* remote = depot("box");
    ASSERT_TRUE(remote);
    EXPECT_FALSE(remote->flags & world::ObjectFlags::HasUpdate);
    EXPECT_EQ(remote->getLastTickTime(), 0.0);
}
} // namespace

namespace
{
TEST_F(SupplyDepotTest, OutlandishScriptValuesAreSurvived)
{
    // Huge rates have to end at the ordinary limits. The rifle takes the 5 rounds it lacks and
    // stops at 10, while healing stops at the stock: 50 + 5 = 55. The equally huge regain doesn't
    // lift the stock above its starting 5.
    depotTemplate("wild", "ObjectTemplate.addAmmoType 2 -1 1e30 0\nObjectTemplate.setHealth 5 1e30 1e30");
    KVSupplyDepot* d = depot("wild");
    KVFireArms* rifle = nullptr;
    TestSoldier* s = armedSoldier(Vec3(1, 0, 0), 1, 5, &rifle);
    ASSERT_TRUE(d && s);
    armorOf(s)->setHitPoints(50.0f);
    d->tick(0.5f);
    EXPECT_EQ(rifle->currentRounds(), 10);
    EXPECT_FLOAT_EQ(armorOf(s)->getHitPoints(), 55.0f);
    EXPECT_EQ(d->getHealthStock(), 0);
}
// The lines of one template of a shipped script, from its create line to the next empty line.
std::string shippedTemplate(const std::string& relative, const std::string& createLine)
{
    const std::string text = testsupport::shippedText(relative);
    // The line break is part of the search, so a template whose name merely begins with the wanted
    // one isn't taken for it.
    const size_t from = text.find(createLine + "\n");
    if (from == std::string::npos) return {};
    const size_t to = text.find("\n\n", from);
    // The block ends before the empty line, or at the end of the text if no empty line follows.
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The ammunition type a shipped firearm template sets (0 when it sets none).
i32 shippedAmmoType(const std::string& relative, const std::string& createLine)
{
    // The match results hold iterators into block, so it has to stay alive as a named string until
    // the number is read. A template that isn't found gives an empty block, and so 0.
    const std::string block = shippedTemplate(relative, createLine);
    std::smatch m;
    static const std::regex line(R"(ObjectTemplate\.ammoType (\d+))");
    return std::regex_search(block, m, line) ? std::stoi(m[1]) : 0;
}

// The sample level's yard keeps a fight going once the magazines run dry: its store hands
// rifle rounds and tank shells to both teams across the yard, and heals nobody.
TEST_F(SupplyDepotTest, TheSampleYardsStoreRefillsRiflesAndShellsOfBothTeamsAndHealsNobody)
{
    const std::string store =
        shippedTemplate("Kv2031/Levels/Sample/objects/GameRules.con", "ObjectTemplate.create SupplyDepot YardAmmunition");
    ASSERT_FALSE(store.empty());
    // The block runs as it was shipped, so the checks below follow the level's own values rather
    // than a copy of them.
    lines(store);
    const i32 rifleType =
        shippedAmmoType("Objects/Kits/Weapons.con", "ObjectTemplate.create HandFireArms kv_rifle");
    const i32 shellType = shippedAmmoType("Kv2031/Levels/Sample/objects/Tank.con", "ObjectTemplate.create FireArms TankCannon");
    // If neither type were found, both would be 0 and fail here. Different types also mean that
    // one kind of ammunition can't serve both weapons.
    EXPECT_NE(rifleType, shellType);
    // One magazine each, emptied by the case.
    lines("ObjectTemplate.create FireArms sample_rifle\nObjectTemplate.magSize 30\nObjectTemplate.numOfMag 1\n"
          "ObjectTemplate.ammoType " + std::to_string(rifleType) +
          "\nObjectTemplate.create FireArms sample_cannon\nObjectTemplate.magSize 1\nObjectTemplate.numOfMag 1\n"
          "ObjectTemplate.ammoType " + std::to_string(shellType));

    KVSupplyDepot* d = depot("YardAmmunition", Vec3(0, 0, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->healsSoldiers());
    EXPECT_FALSE(d->repairsVehicles());
    struct Case
    {
        const char* weapon;
        i32 team;
        float distance;
        bool served;
    };
    // The distances 29 and 31 put the edge of the store's reach between them, and the rifle is
    // served at 29 for both teams.
    const Case cases[] = {{"sample_rifle", 1, 29, true},  {"sample_rifle", 2, 29, true},
                          {"sample_rifle", 1, 31, false}, {"sample_cannon", 2, 20, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.weapon) + " team " + std::to_string(c.team) + " at " + std::to_string(c.distance));
        TestSoldier* s = soldier(Vec3(c.distance, 0, 0), player("p" + std::to_string(++playerCount), c.team));
        auto* weapon = createAs<KVFireArms>(c.weapon);
        ASSERT_TRUE(s && weapon);
        // The count is read once at the start, because useRound lowers the total while the loop
        // runs.
        for (i32 round = weapon->getTotalAmmo(); round > 0; --round)
            weapon->useRound();
        ASSERT_EQ(weapon->getTotalAmmo(), 0);
        s->weapons.push_back(weapon);
        // Half health leaves room for healing, so an unchanged 50 after the ticks shows that none
        // was given.
        armorOf(s)->setHitPoints(50.0f);
        // Several ticks allow for a slow rate: at one round per second a single tick would give
        // nothing, while four give 2 rounds.
        for (int tick = 0; tick < 4; ++tick)
            d->tick(KVSupplyDepot::TickInterval);
        EXPECT_EQ(weapon->getTotalAmmo() > 0, c.served) << weapon->getTotalAmmo();
        EXPECT_FLOAT_EQ(armorOf(s)->getHitPoints(), 50.0f);
        // Out of the store's reach for the next case.
        s->weapons.clear();
        // The factor playerCount differs from case to case, so the soldiers moved away don't end
        // up on one spot.
        s->setAbsolutePosition(Vec3(1000, 0, 1000 * float(playerCount)));
    }
}

} // namespace
