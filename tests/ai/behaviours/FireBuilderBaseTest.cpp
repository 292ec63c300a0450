// The fire builders' common part: the weapon-slot choices over generic test weapons, the
// per-bot target entries and flags, and the template settings read through an object's parts.
#include "PlanBuilderTestSupport.h"
#include "PlanTestDoubles.h"

#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/CoverPlugIn.h"
#include "ai/planbuilders/BBPFireBase.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace behaviourtest;
using plantest::TestWeapon;

// A weapon of strength s against infantry, ranges min..max, with one full magazine.
struct Weapon : TestWeapon
{
    Weapon(i32 s, f32 min, f32 max)
    {
        weaponTemplate.setStrength(CSTInfantry, s);
        weaponTemplate.minRange = min;
        weaponTemplate.maxRange = max;
        weapon.setMagazines({30});
    }
};

// A rifle (strength 10, 1-300 m) in slot 0 and a rocket launcher (strength 20, 10-200 m) in
// slot 1.
struct RifleAndLauncher
{
    Weapon rifle{10, 1.0f, 300.0f};
    Weapon launcher{20, 10.0f, 200.0f};
    std::vector<AiWeapon*> slots{&rifle.weapon, &launcher.weapon};
};

TEST(WeaponSlotChoice, InRangeChoiceTable)
{
    struct Case
    {
        f32 distance;
        i32 preferred;
        i32 expected;
    };
    const Case cases[] = {
        {150.0f, 0, 0},   // both in range: the preferred rifle scores 30, the launcher's 20 is less
        {150.0f, -1, 1},  // no preference: the stronger in-range launcher (20 >= 10)
        {150.0f, 1, 1},   // the preferred launcher
        {250.0f, 1, 0},   // only the rifle is in range: it replaces nothing better in range
        {250.0f, -1, 0},  //
        {400.0f, -1, 1},  // all out of range: the strongest
        {400.0f, 0, 0},   // a preferred out-of-range rifle scores 30 against 20
        {300.0f, -1, 1},  // exactly at the rifle's maxRange: out of range too
        {10.0f, -1, 0},   // exactly at the launcher's minRange: out; the rifle is in range
        {1.0f, -1, 1},    // at the rifle's minRange: both out of range, the stronger launcher
        {0.5f, 0, 0},     //
    };
    for (const Case& c : cases)
    {
        RifleAndLauncher w;
        EXPECT_EQ(selectWeaponSlotInRange(w.slots, c.preferred, c.distance, CSTInfantry, true, false), c.expected)
            << c.distance << " m, preferred " << c.preferred;
    }
}

TEST(WeaponSlotChoice, OutOfRangeTieKeepsTheEarlierSlotAndInRangeTieTakesTheLater)
{
    Weapon a{10, 100.0f, 200.0f}, b{10, 100.0f, 200.0f};
    std::vector<AiWeapon*> slots{&a.weapon, &b.weapon};
    EXPECT_EQ(selectWeaponSlotInRange(slots, -1, 50.0f, CSTInfantry, true, false), 0);
    EXPECT_EQ(selectWeaponSlotInRange(slots, -1, 150.0f, CSTInfantry, true, false), 1);
    // A preferred out-of-range slot keeps its place below three times its strength.
    Weapon strong{29, 100.0f, 200.0f}, stronger{31, 100.0f, 200.0f};
    std::vector<AiWeapon*> three{&a.weapon, &strong.weapon};
    EXPECT_EQ(selectWeaponSlotInRange(three, 0, 50.0f, CSTInfantry, true, false), 0);
    three[1] = &stronger.weapon;
    EXPECT_EQ(selectWeaponSlotInRange(three, 0, 50.0f, CSTInfantry, true, false), 1);
}

TEST(WeaponSlotChoice, SlotsThatNeverQualify)
{
    // Each case spoils the launcher (slot 1, the one otherwise chosen); the rifle remains.
    struct Case
    {
        const char* what;
        void (*spoil)(Weapon&);
        bool excludeIndirect;
    };
    const Case cases[] = {
        {"no ammunition", [](Weapon& w) { w.weapon.setMagazines({0}); }, true},
        {"no magazine", [](Weapon& w) { w.weapon.setMagazines({}); }, true},
        {"strength 0", [](Weapon& w) { w.weaponTemplate.setStrength(CSTInfantry, 0); }, true},
        {"negative strength", [](Weapon& w) { w.weaponTemplate.setStrength(CSTInfantry, -5); }, true},
        {"indirect excluded", [](Weapon& w) { w.weaponTemplate.indirect = true; }, true},
        {"healing", [](Weapon& w) { w.weaponTemplate.healing = true; }, false},
    };
    for (const Case& c : cases)
    {
        RifleAndLauncher w;
        c.spoil(w.launcher);
        EXPECT_EQ(selectWeaponSlotInRange(w.slots, -1, 150.0f, CSTInfantry, c.excludeIndirect, false), 0) << c.what;
        EXPECT_EQ(selectWeaponSlotByClass(-1, CSTInfantry, w.slots, 1), 0) << c.what;
    }
    // An indirect weapon counts when it is not excluded.
    RifleAndLauncher w;
    w.launcher.weaponTemplate.indirect = true;
    EXPECT_EQ(selectWeaponSlotInRange(w.slots, -1, 150.0f, CSTInfantry, false, false), 1);
    // Null slots, an empty list and a list of nothing usable answer -1.
    std::vector<AiWeapon*> none{nullptr, nullptr};
    EXPECT_EQ(selectWeaponSlotInRange(none, 0, 10.0f, CSTInfantry, true, false), -1);
    EXPECT_EQ(selectWeaponSlotInRange({}, 0, 10.0f, CSTInfantry, true, false), -1);
    EXPECT_EQ(selectWeaponSlotByClass(0, CSTInfantry, {}, 7), -1);
    EXPECT_EQ(findThrowableWeaponSlot({}, 10.0f, CSTInfantry), -1);
    EXPECT_EQ(selectWeaponSlotInRange(w.slots, -1, 150.0f, CSTAir, false, false), -1); // no strength
}

TEST(WeaponSlotChoice, HealingWeaponsOnlyWhenHealingIsAsked)
{
    RifleAndLauncher w;
    Weapon kit{5, 0.0f, 3.0f};
    kit.weaponTemplate.healing = true;
    w.slots.push_back(&kit.weapon);
    EXPECT_EQ(selectWeaponSlotInRange(w.slots, -1, 2.0f, CSTInfantry, true, true), 2);
    EXPECT_EQ(selectWeaponSlotInRange(w.slots, -1, 150.0f, CSTInfantry, true, true), 2); // out of range, still it
    EXPECT_EQ(selectWeaponSlotInRange(w.slots, -1, 2.0f, CSTInfantry, true, false), 0);
}

TEST(WeaponSlotChoice, ByClassAllowMask)
{
    Weapon direct{10, 0.0f, 100.0f}, indirect{20, 0.0f, 100.0f}, healing{30, 0.0f, 100.0f};
    indirect.weaponTemplate.indirect = true;
    healing.weaponTemplate.healing = true;
    std::vector<AiWeapon*> slots{&direct.weapon, &indirect.weapon, &healing.weapon};
    struct Case
    {
        u8 allow;
        i32 preferred;
        i32 expected;
    };
    const Case cases[] = {
        {1, -1, 0}, {2, -1, 1}, {3, -1, 1}, {3, 0, 0}, // 30 > 20 for the preferred direct weapon
        {5, -1, 2}, {4, -1, -1},                       // a direct healing weapon needs bit 1 too
        {0, -1, -1}, {7, -1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectWeaponSlotByClass(c.preferred, CSTInfantry, slots, c.allow), c.expected)
            << int(c.allow) << " preferred " << c.preferred;
    // Ties keep the earlier slot.
    Weapon twin{10, 0.0f, 100.0f};
    std::vector<AiWeapon*> twins{&direct.weapon, &twin.weapon};
    EXPECT_EQ(selectWeaponSlotByClass(-1, CSTInfantry, twins, 1), 0);
}

TEST(WeaponSlotChoice, ThrowableWeapon)
{
    RifleAndLauncher w;
    Weapon grenade{15, 5.0f, 30.0f};
    grenade.weaponTemplate.isThrown = true;
    w.slots.push_back(&grenade.weapon);
    struct Case
    {
        f32 distance;
        i32 expected;
    };
    // minRange <= distance; maxRange is not consulted.
    const Case cases[] = {{5.0f, 2}, {4.99f, -1}, {500.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(findThrowableWeaponSlot(w.slots, c.distance, CSTInfantry), c.expected) << c.distance;
    grenade.weapon.setMagazines({0});
    EXPECT_EQ(findThrowableWeaponSlot(w.slots, 10.0f, CSTInfantry), -1);
    grenade.weapon.setMagazines({1});
    grenade.weaponTemplate.setStrength(CSTInfantry, 0);
    EXPECT_EQ(findThrowableWeaponSlot(w.slots, 10.0f, CSTInfantry), -1);
}

// A fire builder whose setter is the base's, keeping the flags as the vehicle builders do.
class TestFireBuilder final : public BBPFireBase
{
public:
    explicit TestFireBuilder(i32 botCount) : BBPFireBase(9, "TestFireBuilder", botCount) {}
    BAPStatement* build(IBot*) override { return nullptr; }
    void setTarget(IBot* bot, AiHandle target, i32 slot, u8 a, u8 b) override
    {
        if (storeTarget(bot, target, slot)) storeFlags(bot, a, b);
    }
    i32 getVehicleKind() override { return 0; }
};

TEST(FireBuilderBase, SetterStoresPerBotEntriesAndEnables)
{
    TestFireBuilder builder(BotCount);
    FrameBot first(0), second(1), beyond(BotCount);
    EXPECT_EQ(builder.getTargetHandle(&first), NoAiHandle);
    EXPECT_EQ(builder.getWeaponSlot(&first), -1);
    EXPECT_EQ(builder.getRootFlag(&first), 0);

    builder.setTarget(&first, 42, 1, 1, 1);
    builder.setTarget(&second, 43, 0, 0, 0);
    EXPECT_TRUE(builder.isEnabled(&first));
    EXPECT_EQ(builder.getTargetHandle(&first), 42);
    EXPECT_EQ(builder.getWeaponSlot(&first), 1);
    // One bot's flags leave another bot's alone.
    EXPECT_EQ(builder.getRootFlag(&first), 1);
    EXPECT_EQ(builder.getSpareFlag(&first), 1);
    EXPECT_EQ(builder.getRootFlag(&second), 0);

    // A bot beyond the arrays is refused.
    builder.setTarget(&beyond, 44, 0, 1, 1);
    EXPECT_FALSE(builder.isEnabled(&beyond));
    EXPECT_EQ(builder.getTargetHandle(&beyond), NoAiHandle);
}

TEST(FireBuilderBase, BuilderWithoutArraysRefusesEveryBot)
{
    // More bots than any allocation allows: the arrays are missing, nothing is stored.
    TestFireBuilder builder(i32(PerBotArrays::MaxEntries) + 1);
    FrameBot bot(0);
    builder.setTarget(&bot, 42, 0, 1, 1);
    EXPECT_FALSE(builder.isEnabled(&bot));
    EXPECT_EQ(builder.getTargetHandle(&bot), NoAiHandle);
}

// An object whose unit has a template with the given plug-ins.
struct TemplatedObject
{
    TemplatedObject() : aiTemplate("fire_parts"), unit(AiUnitFactory::create(&aiTemplate, 1, nullptr)) {}
    ~TemplatedObject()
    {
        if (unit) unit->release();
    }
    AITemplate aiTemplate;
    AiUnit* unit;
};

// An AI object over a unit: the parts' owner.
class UnitObject final : public AiUnitEntry
{
public:
    explicit UnitObject(AiUnit* unit) : unit(unit) {}
    AiUnit* getUnit() const override { return unit; }
    AiUnit* unit;
};

// A part of any kind filed on an object.
class PartOf final : public AiPlugInComponent
{
public:
    using AiPlugInComponent::AiPlugInComponent;
    i32 getType() const override { return 0; }
    void update(f32) override {}
};

TEST(FireBuilderParts, NextInRangeExcludesTheLowerBound)
{
    struct Case
    {
        i32 before; // its next step gives the unit integer k
        f32 expected;
    };
    // 746061395 steps to state 1 (k = 2), 1401422252 to 2^31 - 2 (k = 2^24).
    const Case cases[] = {{746061395, 2.0f * 5.0f * std::ldexp(1.0f, -24) + 5.0f}, {1401422252, 10.0f}};
    for (const Case& c : cases)
    {
        RandomGenerator g(c.before);
        const f32 v = nextInRange(g, 5.0f, 10.0f);
        EXPECT_EQ(v, c.expected) << c.before;
        EXPECT_GT(v, 5.0f);
        EXPECT_EQ(g.getState(), RandomGenerator::step(c.before)); // one step, kept
    }
    // The same start gives the same values; every draw lies in (5, 10].
    RandomGenerator a(12345), b(12345);
    for (int i = 0; i < 1000; ++i)
    {
        const f32 v = nextInRange(a, 5.0f, 10.0f);
        ASSERT_EQ(v, nextInRange(b, 5.0f, 10.0f));
        ASSERT_GT(v, 5.0f);
        ASSERT_LE(v, 10.0f);
    }
}

TEST(FireBuilderParts, VectorToAndLerp)
{
    EXPECT_EQ(vectorTo(Vec2(1, 2), Vec2(4, 6)), Vec2(3, 4));
    EXPECT_EQ(vectorTo(Vec2(4, 6), Vec2(1, 2)), Vec2(-3, -4));
    const Vec2 a(1, 2), b(5, -2);
    struct Case
    {
        f32 t;
        Vec2 expected;
    };
    // t is not clamped: 2 gives 2b - a.
    const Case cases[] = {{0.0f, a}, {1.0f, b}, {0.5f, Vec2(3, 0)}, {2.0f, Vec2(9, -6)}, {-1.0f, Vec2(-3, 6)}};
    for (const Case& c : cases)
        EXPECT_EQ(vec2Lerp(a, b, c.t), c.expected) << c.t;
}

TEST(FireBuilderParts, TemplateSettingsThroughAPart)
{
    TemplatedObject t;
    ASSERT_NE(t.unit, nullptr);
    UnitObject object(t.unit);
    PartOf part(&object);

    // Without plug-ins: the defaults.
    EXPECT_EQ(partVehicleNumber(&part), -1);
    EXPECT_EQ(partMaxSpeed(&part), 0.0f);
    EXPECT_EQ(partDriveMask(&part), 0u);
    EXPECT_EQ(coverPointCount(&object), 0);
    EXPECT_EQ(partVehicleNumber(nullptr), -1);

    auto* mobile = new MobilePlugIn;
    mobile->maxSpeed = 7.5f;
    ASSERT_TRUE(t.aiTemplate.addPlugIn(mobile));
    // A Mobile template that never set vehicleNumber.
    EXPECT_EQ(partVehicleNumber(&part), -1);
    EXPECT_EQ(partMaxSpeed(&part), 7.5f);
    mobile->vehicleNumber = 3;
    EXPECT_EQ(partVehicleNumber(&part), 3);

    auto* control = new ControlInfoPlugIn;
    control->driveThrottleControl = PlayerInputMap(0);
    control->driveTurnControl = PlayerInputMap(1);
    control->aimVerticalControl = PlayerInputMap(6);
    control->aimHorizontalControl = PlayerInputMap(7);
    ASSERT_TRUE(t.aiTemplate.addPlugIn(control));
    EXPECT_EQ(partDriveMask(&part), control->getDriveControlMask());
    EXPECT_EQ(partAimMask(&part), control->getAimControlMask());
    EXPECT_EQ(partDriveMask(&part) & partAimMask(&part), 0u);
    EXPECT_NE(partDriveMask(&part), 0u);
}

TEST(FireBuilderParts, CoverPointsAndValues)
{
    TemplatedObject t;
    ASSERT_NE(t.unit, nullptr);
    UnitObject object(t.unit);
    PartOf part(&object);
    auto* cover = new CoverPlugIn;
    cover->coverValue = 2.0f;
    ASSERT_TRUE(t.aiTemplate.addPlugIn(cover));
    // One square face facing +z, 4 m wide around x = 0.
    const std::vector<std::vector<Vec3>> polygons{{Vec3(-2, 0, 1), Vec3(2, 0, 1), Vec3(2, 2, 1), Vec3(-2, 2, 1)}};
    CoverShapeSource source{Vec3(-2, 0, -1), Vec3(2, 2, 1), Mat4::identity(), 100.0f, polygons, "Sample/Wall"};
    cover->buildShape(source);
    ASSERT_EQ(coverPointCount(&object), cover->getFaceCount());
    ASSERT_GE(coverPointCount(&object), 1);
    EXPECT_EQ(coverPointPosition(&object, 0), *cover->getFaceCentre(0));
    EXPECT_EQ(coverPointDirection(&object, 0), *cover->getFaceNormal(0));
    EXPECT_EQ(partCoverValueA(&part, 0), cover->getFaceRightExtent(0));
    EXPECT_EQ(partCoverValueB(&part, 0), cover->getFaceLeftExtent(0));
    EXPECT_EQ(coverValueOf(&object), 2.0f);
    // Indexes outside the points answer zeros.
    EXPECT_EQ(coverPointPosition(&object, -1), Vec3());
    EXPECT_EQ(partCoverValueA(&part, coverPointCount(&object)), 0.0f);
}
} // namespace
