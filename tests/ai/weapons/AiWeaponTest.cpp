// The AI's view of firearm objects: ammunition, refills, spread and the ballistics learned
// once per weapon template.
#include "WeaponTestSupport.h"

#include "ai/AiWeapon.h"
#include "ai/WeaponTemplate.h"

#include "AIInterfaces/AiEnumerations.h"

#include <memory>

using namespace weapontest;
using namespace vesk::tyr3::ai;

namespace
{
// All weapons of a test share one weapon template, so what one of them learns or a test changes
// there is seen by the others. Guns come from gun(), live weapons from live(), and snapshots are
// made and released by the tests themselves.
class AiWeaponTest : public WeaponFixture
{
protected:
    KVFireArms* gun(const std::vector<std::string>& extra)
    {
        // The projectile is declared once per test, on the first gun; later guns reuse it.
        if (!findTemplate("shell"))
            lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
        const std::string name = "gun" + std::to_string(++guns);
        // Leaves the new gun template active, so the extra lines that follow set its properties.
        lines({"ObjectTemplate.create FireArms " + name, "ObjectTemplate.projectileTemplate shell"});
        lines(extra);
        return makeFireArms(name);
    }
    // A live AI weapon for the object, released at the end of the test.
    AiWeapon* live(KVFireArms* g)
    {
        AiWeapon* w = AiWeaponFactory::create(&weaponTemplate, true, g);
        // A refused object gives null, which is returned but not stored for release.
        if (w) made.emplace_back(w);
        return w;
    }
    // Weapons are reference counted, so the smart pointer must release them instead of deleting
    // them.
    struct Release
    {
        void operator()(AiWeapon* w) const { w->release(); }
    };
    int guns = 0;
    WeaponTemplate weaponTemplate{CSTNumberOfTypes};
    // Declared after the weapon template and therefore destroyed before it: the weapons are
    // released while the template they refer to still exists.
    std::vector<std::unique_ptr<AiWeapon, Release>> made;
};
} // namespace

TEST_F(AiWeaponTest, FactoryMakesWeaponsOfFirearmsOnly)
{
    AiWeapon* w = live(gun({}));
    ASSERT_NE(w, nullptr);
    EXPECT_NE(dynamic_cast<AiFireArmsWeapon*>(w), nullptr);
    EXPECT_EQ(w->getWeaponKind(), 0);
    EXPECT_EQ(w->queryInterface(9990004), w);
    // Relies on the gun() call above, which declared the shell. A projectile is no firearm, so the
    // factory answers null.
    KVProjectile* shell = makeProjectile("shell");
    EXPECT_EQ(AiWeaponFactory::create(&weaponTemplate, true, shell), nullptr);
}

TEST_F(AiWeaponTest, MagazineCounts)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        bool empty;
        i32 expected;
    };
    // The live weapon reports the magazines the gun was set up with: still 3 when all are empty,
    // and -1 for unlimited. A snapshot answers 0 in both of these cases.
    const Case cases[] = {
        {"three full", {"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag 3"}, false, 3},
        {"unlimited", {"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag -1"}, false, -1},
        {"run dry", {"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag 3"}, true, 3},
    };
    for (const Case& c : cases)
    {
        KVFireArms* g = gun(c.lines);
        if (c.empty)
            for (i32& m : g->getMagazineList())
                m = 0;
        AiWeapon* w = live(g);
        EXPECT_EQ(w->getMagazineCount(), c.expected) << c.name;
        // Not made through live(), so it has to be released by hand below.
        AiWeapon* snapshot = AiWeaponFactory::create(&weaponTemplate, false, g);
        // A snapshot made of a dry or bottomless weapon holds no magazines.
        EXPECT_EQ(snapshot->getMagazineCount(), c.empty || c.expected < 0 ? 0 : c.expected) << c.name;
        snapshot->release();
    }
}

// A firearm snapshot's refresh repeats its copy: once the weapon ran dry it holds none.
TEST_F(AiWeaponTest, FirearmSnapshotFollowsItsWeaponOnRefresh)
{
    KVFireArms* g = gun({"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag 2"});
    AiWeapon* snapshot = AiWeaponFactory::create(&weaponTemplate, false, g);
    ASSERT_NE(snapshot, nullptr);
    for (i32& m : g->getMagazineList())
        m = 0;
    // The gun is empty already, but the copy taken before still holds its 2 magazines until
    // refresh().
    EXPECT_EQ(snapshot->getMagazineCount(), 2);
    snapshot->refresh();
    EXPECT_EQ(snapshot->getRounds(), 0);
    EXPECT_EQ(snapshot->getMagazineCount(), 0);
    snapshot->release();
}

// At 6 rounds per second, 0.25 seconds give 1.5 rounds: one goes into the gun and 0.5 is carried.
// The second call adds 1.5 to the carry, which makes 2 whole rounds, 3 in total, and leaves
// nothing over.
TEST_F(AiWeaponTest, RefillCarriesFractionsOfARound)
{
    KVFireArms* g = gun({"ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag 1"});
    for (i32& m : g->getMagazineList())
        m = 0;
    weaponTemplate.ballisticsKnown = true;
    weaponTemplate.refillRate = 6;
    auto* w = static_cast<AiFireArmsWeaponBase*>(live(g));
    w->refill(0.25f);
    EXPECT_EQ(g->getTotalAmmo(), 1);
    EXPECT_EQ(w->getRefillCarry(), 0.5f);
    w->refill(0.25f);
    EXPECT_EQ(g->getTotalAmmo(), 3);
    EXPECT_EQ(w->getRefillCarry(), 0.0f);
}

TEST_F(AiWeaponTest, DeviationFollowsTheAimSkill)
{
    KVFireArms* g = gun({});
    weaponTemplate.deviation = 4.0f;
    weaponTemplate.setDeviationCorrectionTime(10.0f);
    AiWeapon* w = live(g);
    w->updateDeviation(1.0f, 0.0f, 0.0f);
    // The gun's own deviation, measured with the AI's share at 0, so the cases below compare only
    // what the AI adds.
    const f32 base = g->getDeviation(); // no AI spread left
    struct Case
    {
        f32 a, correctionTime, extra;
        f32 expected;
    };
    // With the first argument at 0 and a template deviation of 4, a correction time of 10 adds 5
    // and one of 0 adds only 1. With it at 1 that part vanishes, and an extra of 2 alone adds 0.5.
    const Case cases[] = {
        {1.0f, 10.0f, 0.0f, 0.0f},
        {0.0f, 10.0f, 0.0f, 1.25f * 4.0f},
        {0.0f, 0.0f, 0.0f, 0.25f * 4.0f},
        {1.0f, 10.0f, 2.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        weaponTemplate.setDeviationCorrectionTime(c.correctionTime);
        // Each call replaces the AI's share instead of adding to it; otherwise the last case could
        // not drop from 1 to 0.5.
        w->updateDeviation(c.a, 0.0f, c.extra);
        EXPECT_NEAR(g->getDeviation() - base, c.expected, 1e-5f) << c.a << " " << c.correctionTime;
    }
}

TEST_F(AiWeaponTest, ThrownWeaponsNeverUseHeat)
{
    KVFireArms* g = gun({});
    AiWeapon* w = live(g);
    // Set after the weapon was made, so usesHeat() has to look at the template when it is called.
    weaponTemplate.isThrown = true;
    EXPECT_FALSE(w->usesHeat());
}

// The first weapon attached learns the template's ballistics; later ones leave them, and an
// exit velocity given by script stays.
TEST_F(AiWeaponTest, BallisticsAreLearnedOnce)
{
    // Differs from the gun's 300, so the check after attach() shows which of the two wins.
    weaponTemplate.exitVelocity = 77.0f;
    AiWeapon* first = live(gun({"ObjectTemplate.velocity 300"}));
    first->attach();
    EXPECT_TRUE(weaponTemplate.ballisticsKnown);
    EXPECT_EQ(weaponTemplate.exitVelocity, 77.0f);
    EXPECT_EQ(weaponTemplate.initialRounds, first->getRounds());
    // A marker value: if the second attach() learned again, it would be overwritten.
    weaponTemplate.drag = 0.125f;
    AiWeapon* second = live(gun({"ObjectTemplate.velocity 500"}));
    second->attach();
    EXPECT_EQ(weaponTemplate.drag, 0.125f);
    second->detach();
}
