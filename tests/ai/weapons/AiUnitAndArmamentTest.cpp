// The unit and armament instances of AI units over real vehicles with firearms: weapons
// filed by slot, the selected slot, strengths from the weapons, other sides' snapshots, the
// unit's rating from health and ammunition, and danger events.
#include "PhysicalTestDoubles.h"
#include "WeaponTestSupport.h"

#include "ai/AITemplate.h"
#include "ai/AITemplateManagers.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWeapon.h"
#include "ai/BotRecords.h"
#include "ai/KitTemplate.h"
#include "ai/WeaponTemplate.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObject.h"
#include "support/LogCapture.h"
#include "world/PlayerControl.h"
#include "world/PlayerManager.h"

#include <deque>
#include <map>
#include <memory>

using namespace weapontest;
using namespace vesk::tyr3::ai;
using world::IObject;

namespace
{
using aitest::TestPhysicalPlugIn;

// Each test declares gun templates, builds a vehicle from them, and then makes its unit, because
// the unit reads the weapons while it is being made. Anything a unit should learn at that moment
// (strengths, magazines emptied beforehand, extra plug-ins) has to be in place before unitOf is
// called. The fixture holds one reference to every unit it makes and drops it in its destructor.
class AiUnitAndArmamentTest : public WeaponFixture
{
protected:
    AiUnitAndArmamentTest()
    {
        // Units hand out their entries as handles that are resolved through this table, so it has
        // to exist before the first unit and go after the last one.
        createAiHandleTable();
        lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
    }
    ~AiUnitAndArmamentTest() override
    {
        // A unit is taken off its object only if it is still the one installed there; the creation
        // reference is dropped in either case. This runs in the destructor body, while the AI
        // templates and weapon templates are still alive, since members are destroyed after it.
        for (auto& [object, unit] : units)
        {
            if (AiUnit::of(object) == unit) object->setComponent(world::ComponentId::AiUnitPart, nullptr);
            unit->release();
        }
        for (IObject* gun : armed)
            gun->setComponent(world::ComponentId::AiWeaponPart, nullptr);
        destroyAiHandleTable();
    }

    // A firearm template with its own weapon template (activation and fire inputs, strengths);
    // magazines -1: unlimited.
    WeaponTemplate& gunTemplate(const std::string& name, i32 activate, i32 fire, i32 magazines = 2)
    {
        // The lines after the create command apply to the template just created, so their order
        // matters. With the default of 2 magazines of 10, a full gun holds 20 rounds, the number
        // many tests below count with.
        lines({"ObjectTemplate.create FireArms " + name, "ObjectTemplate.projectileTemplate shell",
               "ObjectTemplate.magSize 10", "ObjectTemplate.numOfMag " + std::to_string(magazines)});
        WeaponTemplate& t = weaponTemplates.emplace_back(CSTNumberOfTypes);
        t.weaponActivate = PlayerInputMap(activate);
        t.weaponFire = PlayerInputMap(fire);
        // vehicle() finds the weapon template again under this name when it gives the built gun
        // its AI weapon.
        byGun[name] = &t;
        return t;
    }
    // An initialised vehicle carrying the guns, each with its live AI weapon unless told not.
    IObject* vehicle(const std::vector<std::string>& guns, bool aiWeapons = true)
    {
        // The counter makes the template name unique, so one test can build several vehicles:
        // tank1, tank2 and so on. The guns become children in the order given, which tests rely on
        // when they walk the children.
        const std::string name = "tank" + std::to_string(++vehicles);
        std::vector<std::string> text{"ObjectTemplate.create PlayerControlObject " + name};
        for (const std::string& g : guns)
            text.push_back("ObjectTemplate.addTemplate " + g);
        lines(text);
        IObject* v = makeObject(findTemplate(name));
        if (!v) return nullptr;
        v->init();
        if (!aiWeapons) return v;
        for (IObject* gun : queryInterfaceAs<world::IPlayerControlObject>(v)->getWeapons())
        {
            // The lookup inserts a null template for an unknown name, so every gun carried here
            // must have been declared with gunTemplate() first.
            AiWeapon* w = AiWeaponFactory::create(byGun[gun->getTemplate()->getName()], true, gun);
            gun->setComponent(world::ComponentId::AiWeaponPart, w);
            // Drops the reference from create; from here on the gun's component keeps the weapon
            // alive.
            w->release();
            armed.push_back(gun);
        }
        return v;
    }
    // The object's unit of the template at the side, initialised (its own entry made).
    AiUnit* unitOf(AITemplate& t, IObject* object, i32 side = 1)
    {
        AiUnit* unit = AiUnitFactory::create(&t, side, object);
        object->setComponent(world::ComponentId::AiUnitPart, unit);
        // Recorded before initialize(), so the destructor releases the unit even if a later check
        // ends the test early.
        units.emplace_back(object, unit);
        unit->initialize();
        return unit;
    }
    static AiArmamentInstance* armament(AiUnit* u)
    {
        // The cast is unchecked: it is right only because the plug-in kind asked for is the one
        // that makes this instance class. Without an armament plug-in the tests expect null here,
        // which is why they check it first.
        return static_cast<AiArmamentInstance*>(u->getInstance(AiPlugInType::Armament));
    }
    static AiUnitInstance* unitInstance(AiUnit* u)
    {
        return static_cast<AiUnitInstance*>(u->getInstance(AiPlugInType::Unit));
    }
    // Goes from the side's handle to its entry and then to the component in the slot for that
    // kind. The dynamic cast turns a component of another class into null, so a null answer can
    // mean no entry, no component or the wrong class.
    template <class C> static C* component(AiUnit* u, i32 side, AiPlugInType kind)
    {
        AiUnitEntry* e = lookupAiHandle(u->getEntry(side));
        return e ? dynamic_cast<C*>(e->getComponent(componentSlot(kind))) : nullptr;
    }
    static void emptyMagazines(IObject* gun)
    {
        // Iterates by reference, so the gun's own magazines are changed. A live AI weapon shows
        // this at once, a snapshot only after its next refresh. The object must be a firearm, as
        // the result of from() is used unchecked.
        for (i32& m : KVFireArms::from(gun)->getMagazineList())
            m = 0;
    }
    // A template with Unit and Armament plug-ins; it outlives the units.
    AITemplate& armedTemplate(const std::string& name, bool armament = true)
    {
        AITemplate& t = *aiTemplates.emplace_back(std::make_unique<AITemplate>(name));
        t.addPlugIn(new UnitPlugIn);
        if (armament) t.addPlugIn(new ArmamentPlugIn);
        return t;
    }

    std::deque<std::unique_ptr<AITemplate>> aiTemplates;
    // A deque, because gunTemplate() returns references and byGun keeps pointers to its elements;
    // growing at the end does not move them, as a vector would.
    std::deque<WeaponTemplate> weaponTemplates;
    std::map<std::string, WeaponTemplate*> byGun;
    // Each object with the unit made for it; the unit pointer stands for one reference that the
    // destructor releases.
    std::vector<std::pair<IObject*, AiUnit*>> units;
    // Guns that were given an AI weapon and must lose it again before the fixture ends.
    std::vector<IObject*> armed;
    int vehicles = 0;
};
} // namespace

TEST(AiWeaponSlots, SlotsFollowTheActivationAndFireInputs)
{
    struct Case
    {
        i32 activate, fire, slot;
    };
    // Activation inputs 14 to 21 give the slot as input minus 14, whatever the fire input: 15 with
    // fire 0 is slot 1, and 21 is slot 7. Only activation 52 lets the fire input decide. Any other
    // activation, negative ones included, gives -1.
    const Case cases[] = {
        {14, 8, 0},  {15, 0, 1},  {21, 8, 7}, // c_PIMenuSelect1 .. 8
        {22, 8, -1},                          // c_PIMenuSelect9: no slot
        {52, 8, 0},  {52, 23, 1}, {52, 0, 1}, // c_PINone: c_PIFire slot 0, anything else 1
        {8, 8, -1},  {0, 0, -1},  {-1, 8, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AiArmamentInstance::getWeaponSlot(c.activate, c.fire), c.slot)
            << c.activate << "/" << c.fire;
}

// The cannon (52/8) goes to slot 0, the mg (52/23) to slot 1 and the mortar (16 - 14) to slot 2.
TEST_F(AiUnitAndArmamentTest, WeaponsAreFiledBySlotAndTheSelectedSlotFallsBack)
{
    gunTemplate("cannon", 52, 8);
    gunTemplate("mg", 52, 23);
    gunTemplate("mortar", 16, 8);
    gunTemplate("stray", 3, 8); // throttle: names no slot
    // Must be capturing before unitOf(), since the weapons are filed, and the stray one reported,
    // while the unit is made.
    testsupport::LogCapture log;
    IObject* tank = vehicle({"cannon", "mg", "mortar", "stray"});
    ASSERT_NE(tank, nullptr);
    AITemplate* t = &armedTemplate("tank");
    AiUnit* unit = unitOf(*t, tank);
    AiArmamentInstance* a = armament(unit);
    ASSERT_NE(a, nullptr);
    const std::vector<AiWeapon*>& w = a->getWeapons();
    // The table has eight places however many weapons are carried; empty slots hold null.
    ASSERT_EQ(w.size(), 8u);
    const char* expected[] = {"cannon", "mg", "mortar", nullptr, nullptr, nullptr, nullptr, nullptr};
    for (size_t s = 0; s < 8; ++s)
    {
        // A null name is passed on purpose: EXPECT_STREQ takes two null pointers as equal, so
        // empty slots are compared in the same loop.
        const char* name = w[s] ? w[s]->getObject()->getTemplate()->getName().c_str() : nullptr;
        EXPECT_STREQ(name, expected[s]) << "slot " << s;
    }
    EXPECT_TRUE(log.contains("names no weapon slot")) << "the stray weapon is left out with a log line";
    EXPECT_EQ(a->getWeapon(-1), nullptr);
    EXPECT_EQ(a->getWeapon(8), nullptr);

    struct Step
    {
        i32 slot, side, selected;
    };
    // The steps build on each other. Step two expects 1 only because step one selected it and the
    // call for side 2 was ignored. In step three slot 5 is empty, and the lowest filled slot is
    // the cannon's 0.
    const Step steps[] = {
        {1, 1, 1}, // the unit's side selects
        {2, 2, 1}, // another side cannot
        {5, 1, 0}, // an empty slot answers the lowest filled one
        {9, 1, 0}, // outside 0..7 selects 0
        {-3, 1, 0},
    };
    for (const Step& s : steps)
    {
        a->setSelectedWeaponSlot(s.slot, s.side);
        EXPECT_EQ(a->getSelectedWeaponSlot(), s.selected) << s.slot << " for side " << s.side;
    }
    // The owning side's component works on the instance itself: a selection made through it takes
    // effect, and it returns the very same weapon pointer as the instance's table.
    auto* live = component<AiArmamentComponentBase>(unit, 1, AiPlugInType::Armament);
    ASSERT_NE(live, nullptr);
    live->setSelectedWeaponSlot(2, 1);
    EXPECT_EQ(live->getSelectedWeaponSlot(), 2);
    EXPECT_EQ(live->getWeapon(2), w[2]);

    // Without weapons: -1; an object that is neither vehicle nor soldier: 0.
    AiUnit* empty = unitOf(*t, vehicle({}));
    EXPECT_EQ(armament(empty)->getSelectedWeaponSlot(), -1);
    lines({"ObjectTemplate.create SimpleObject crate"});
    IObject* crate = makeObject(findTemplate("crate"));
    // A crate has no weapons either, yet answers 0, so -1 means a vehicle or soldier with nothing
    // to select, not merely a missing weapon.
    EXPECT_EQ(armament(unitOf(*t, crate))->getSelectedWeaponSlot(), 0);
}

TEST_F(AiUnitAndArmamentTest, AWeaponTakenOffItsObjectStaysValidUntilTheNextCollection)
{
    gunTemplate("cannon", 52, 8);
    gunTemplate("mg", 52, 23);
    IObject* tank = vehicle({"cannon", "mg"});
    ASSERT_NE(tank, nullptr);
    AiUnit* unit = unitOf(armedTemplate("tank"), tank);
    AiArmamentInstance* a = armament(unit);
    ASSERT_NE(a, nullptr);
    // Index 1 is the mg because it was the second gun added to the vehicle.
    IObject* mg = queryInterfaceAs<world::IPlayerControlObject>(tank)->getWeapons()[1];
    ASSERT_NE(a->getWeapon(1), nullptr);

    // The AI part leaves the gun (the AI's shutdown, a removed item): the filed weapon is
    // still readable, and the next collection drops it.
    mg->setComponent(world::ComponentId::AiWeaponPart, nullptr);
    AiWeapon* filed = a->getWeapon(1);
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->getObject(), mg);
    // Two full magazines of 10: the weapon still reads its gun although the gun no longer points
    // to it.
    EXPECT_EQ(filed->getRounds(), 20);
    // Collecting again reads the parts from the guns anew. The mg has none now and leaves slot 1
    // empty; the cannon stays in slot 0.
    a->collectWeapons(tank);
    EXPECT_EQ(a->getWeapon(1), nullptr);
    EXPECT_NE(a->getWeapon(0), nullptr);
}

// Two levels are checked: the unit's own strengths, taken from its own weapons, and the plug-in's
// values, which are shared by all units of the template and set by the first one.
TEST_F(AiUnitAndArmamentTest, StrengthsComeFromArmedWeaponsAndArePluggedInOnce)
{
    gunTemplate("cannon", 14, 8).setStrength(CSTHeavyArmour, 3);
    gunTemplate("mg", 15, 8).setStrength(CSTInfantry, 5);
    WeaponTemplate& medkit = gunTemplate("medkit", 16, 8);
    // The medkit is loaded and has a strength of 9, so only its healing flag can keep that 9 out
    // of the result.
    medkit.healing = true;
    medkit.setStrength(CSTAir, 9);
    gunTemplate("dry", 17, 8).setStrength(CSTNavalArmour, 4);
    IObject* tank = vehicle({"cannon", "mg", "medkit", "dry"});
    // The fourth child is the gun named dry. It is emptied before the unit is made, because that
    // is when strengths and rounds are read.
    emptyMagazines(tank->getFirstChild()->getNextSibling()->getNextSibling()->getNextSibling());
    AITemplate* t = &armedTemplate("tank");
    AiUnit* unit = unitOf(*t, tank);
    // The mg's 5 stands at index 0 (CSTInfantry) and the cannon's 3 at index 2 (CSTHeavyArmour).
    // The 9 of the medkit and the 4 of the empty gun appear nowhere.
    const std::array<i32, 6> expected{5, 0, 3, 0, 0, 0};
    EXPECT_EQ(unitInstance(unit)->getBattleStrengths(), expected) << "no healing or empty weapon counts";
    auto* plugIn = static_cast<UnitPlugIn*>(t->getPlugIn(AiPlugInType::Unit));
    EXPECT_TRUE(plugIn->strengthsLearned);
    // Three guns with 20 rounds each. The medkit counts here although its strength does not, so
    // healing weapons are left out of the strengths but not out of the ammunition total.
    EXPECT_EQ(plugIn->weaponCount, 60) << "the rounds of the three loaded weapons";

    // A second tank of the template with empty weapons changes the plug-in no more.
    IObject* second = vehicle({"cannon", "mg"});
    for (IObject* g = second->getFirstChild(); g; g = g->getNextSibling())
        emptyMagazines(g);
    // If the plug-in learned again, this unit would turn the 60 into 0.
    AiUnit* other = unitOf(*t, second);
    EXPECT_EQ(plugIn->weaponCount, 60);
    EXPECT_EQ(unitInstance(other)->getBattleStrengths(), (std::array<i32, 6>{})) << "its own weapons are dry";
}

TEST_F(AiUnitAndArmamentTest, UnitPlugInLearnsFromVehiclesOnly)
{
    gunTemplate("cannon", 14, 8).setStrength(CSTInfantry, 4);
    lines({"ObjectTemplate.create SimpleObject crate"});
    struct Case
    {
        const char* name;
        IObject* object;
        bool learned;
    };
    // The first vehicle has guns but no AI weapons: learning is then done and finished, with
    // nothing found. The crate leaves the flag unset, so a later vehicle can still teach the
    // plug-in.
    const Case cases[] = {
        {"weapons without AI weapons", vehicle({"cannon"}, false), true},
        {"no vehicle", makeObject(findTemplate("crate")), false},
    };
    for (const Case& c : cases)
    {
        UnitPlugIn plugIn;
        // A value set beforehand shows that learnStrengths() clears the old strengths in both
        // cases, even when it learns nothing from the object.
        plugIn.setBattleStrength(CSTAir, 7);
        plugIn.learnStrengths(c.object);
        EXPECT_EQ(plugIn.strengthsLearned, c.learned) << c.name;
        EXPECT_EQ(plugIn.weaponCount, 0) << c.name;
        EXPECT_EQ(plugIn.battleStrengths, (std::array<i32, 6>{})) << c.name;
    }
}

TEST_F(AiUnitAndArmamentTest, OtherSidesSeeSnapshotsRebuiltAfterReset)
{
    gunTemplate("cannon", 14, 8);
    gunTemplate("mg", 15, 8);
    IObject* tank = vehicle({"cannon", "mg"});
    AITemplate* t = &armedTemplate("tank");
    AiUnit* unit = unitOf(*t, tank);
    // Side 1 owns the unit and gets the live component, which reads the real weapons. Side 2 gets
    // a component with copies of them, which change only on update or on a rebuild after a reset.
    auto* own = component<AiArmamentComponentBase>(unit, 1, AiPlugInType::Armament);
    auto* seen = component<AiArmamentComponent>(unit, 2, AiPlugInType::Armament);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(dynamic_cast<AiArmamentLiveComponent*>(own), own);
    ASSERT_NE(seen->getWeapon(0), nullptr);
    EXPECT_NE(seen->getWeapon(0), own->getWeapon(0)) << "a copy, not the live weapon";
    EXPECT_EQ(seen->getWeapon(8), nullptr);
    EXPECT_EQ(seen->getWeapon(-1), nullptr);

    // The cannon goes from 20 rounds to 0. The live side reads 0 immediately, while side 2 keeps
    // 20 until its component is updated.
    emptyMagazines(tank->getFirstChild());
    EXPECT_EQ(own->getWeapon(0)->getRounds(), 0);
    EXPECT_EQ(seen->getWeapon(0)->getRounds(), 20) << "what side 2 saw last";
    seen->update(1.0f);
    EXPECT_EQ(seen->getWeapon(0)->getRounds(), 0) << "refreshed at its update";

    // Reset: every other side's snapshot is rebuilt before its next answer; a removed
    // entry's handle leaves the instance's list.
    const AiHandle third = unit->getEntry(0);
    ASSERT_NE(lookupAiHandle(third), nullptr);
    EXPECT_EQ(armament(unit)->getEntries().count(third), 1u);
    // Removed before the reset, so that the reset has a dead handle to drop from the instance's
    // list.
    unit->removeEntry(0);
    armament(unit)->setSelectedWeaponSlot(1, 1);
    // The selection changed to slot 1 on the instance, but the snapshot still answers the 0 it
    // copied earlier.
    EXPECT_EQ(seen->getSelectedWeaponSlot(), 0);
    unit->reset();
    // Has to be checked before the next question to the component: reset() only marks the
    // snapshot, and asking for the selected slot rebuilds it and clears the mark.
    EXPECT_TRUE(seen->isDirty());
    EXPECT_EQ(armament(unit)->getEntries().count(third), 0u);
    EXPECT_EQ(seen->getSelectedWeaponSlot(), 1);
    EXPECT_FALSE(seen->isDirty());
}

TEST_F(AiUnitAndArmamentTest, SoldiersAnswerTheirHeldItemsSlot)
{
    const std::vector<std::string> errors = loadSampleSoldier();
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto* soldier = static_cast<kv::game::KVSoldier*>(makeObject(findTemplate("kv_soldier")));
    ASSERT_NE(soldier, nullptr);
    soldier->init();
    AITemplate* t = &armedTemplate("infantry");
    AiArmamentInstance* a = armament(unitOf(*t, soldier));
    // Items without a held object only set the number; numbers past the table count as none.
    for (i8 item : {0, 40, -1})
    {
        soldier->selectItem(item);
        ASSERT_EQ(soldier->getActiveItemIndex(), item);
        // The item number is widened for the message because an i8 would be printed as a
        // character.
        EXPECT_EQ(a->getSelectedWeaponSlot(), -1) << "item " << i32(item);
    }
}

// The plug-in learns 40 rounds from the first tank (two guns with 20 each), and the ammunition
// rating is the share of those still left. Health and ammunition then combine into the overall
// rating.
TEST_F(AiUnitAndArmamentTest, RatingFollowsHealthAndAmmunition)
{
    gunTemplate("cannon", 14, 8);
    gunTemplate("mg", 15, 8);
    gunTemplate("endless", 16, 8, -1);
    AITemplate* t = &armedTemplate("tank");
    auto* physical = new TestPhysicalPlugIn;
    // Added before the unit is made, so that the unit gets its physical part; the pointer is kept
    // to change the health later.
    t->addPlugIn(physical);
    IObject* tank = vehicle({"cannon", "mg"});
    AiUnit* unit = unitOf(*t, tank);
    auto* own = component<AiUnitComponent>(unit, 1, AiPlugInType::Unit);
    auto* seen = component<AiUnitComponent>(unit, 2, AiPlugInType::Unit);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(seen, nullptr) << "every side has a unit component";

    own->update(1.0f);
    EXPECT_EQ(own->getAmmoRating(), 1.0f);
    EXPECT_EQ(own->getRating(), 1.0f) << "intact with full ammunition";

    // Twice at one time computes once.
    emptyMagazines(tank->getFirstChild());
    // The update above already computed the rating for time 1, so the old 1.0 is returned although
    // the cannon is empty. At time 2 it is computed anew: 20 of 40 rounds give 0.5. The times in
    // this test must therefore keep advancing.
    EXPECT_EQ(own->computeAmmoRating(1.0f), 1.0f);
    EXPECT_EQ(own->computeAmmoRating(2.0f), 0.5f);

    emptyMagazines(tank->getFirstChild()->getNextSibling());
    physical->health = 0.5f;
    own->update(3.0f);
    EXPECT_EQ(own->getAmmoRating(), 0.0f);
    // Health weighs a quarter and ammunition half, each passed through the curve, and the last
    // quarter is fixed. With health 0.5 and no rounds only the health term and the fixed part
    // depend on more than the curve's value at 0.
    const f32 expected = 0.25f * sigmoidCurveLookup(0.5f) + 0.5f * sigmoidCurveLookup(0.0f) + 0.25f;
    EXPECT_FLOAT_EQ(own->getRating(), expected);

    // Unlimited rounds keep the last rating.
    IObject* endless = vehicle({"cannon", "endless"});
    // The cannon is emptied so that a rating based on counted rounds would have reason to change;
    // the endless gun prevents that.
    emptyMagazines(endless->getFirstChild());
    AiUnit* other = unitOf(*t, endless);
    auto* c = component<AiUnitComponent>(other, 1, AiPlugInType::Unit);
    const f32 before = c->getAmmoRating();
    c->update(5.0f);
    EXPECT_EQ(c->getAmmoRating(), before);
}

TEST_F(AiUnitAndArmamentTest, UnitsWithoutArmamentOrLearnedCountCountAsFullyArmed)
{
    gunTemplate("cannon", 14, 8);
    struct Case
    {
        const char* name;
        bool armament, physical, empty;
        i32 weaponCount;
    };
    // The dry cannon in the first and third case would rate 0 if its rounds were compared with a
    // known count. The second case keeps its 20 of 20 rounds and tests the health side instead.
    const Case cases[] = {
        {"no armament", false, true, true, 20},
        {"no physical part", true, false, false, 20},
        {"weapon count not learned", true, true, true, -1},
    };
    for (const Case& c : cases)
    {
        AITemplate* t = &armedTemplate(c.name, c.armament);
        auto* unitPlugIn = static_cast<UnitPlugIn*>(t->getPlugIn(AiPlugInType::Unit));
        auto* physical = c.physical ? new TestPhysicalPlugIn : nullptr;
        if (physical) t->addPlugIn(physical);
        // Learned as given: no weapons are read.
        unitPlugIn->strengthsLearned = true;
        // With the learned flag set, making the unit leaves this count alone; otherwise it would
        // be replaced by the rounds of the cannon.
        unitPlugIn->weaponCount = c.weaponCount;
        IObject* tank = vehicle({"cannon"});
        if (c.empty) emptyMagazines(tank->getFirstChild());
        AiUnit* unit = unitOf(*t, tank);
        // The class name is needed because the new variable is already in scope in its own
        // initialiser and hides the helper of the same name.
        auto* component = AiUnitAndArmamentTest::component<AiUnitComponent>(unit, 1, AiPlugInType::Unit);
        ASSERT_NE(component, nullptr) << c.name;
        component->update(1.0f);
        EXPECT_EQ(component->getAmmoRating(), 1.0f) << c.name;
        EXPECT_EQ(component->getRating(), 1.0f) << c.name << ": intact without a physical part";
    }
}

TEST_F(AiUnitAndArmamentTest, StrengthsScaleWithTheRating)
{
    gunTemplate("cannon", 14, 8).setStrength(CSTLightArmour, 40);
    AITemplate* t = &armedTemplate("tank");
    // Strategic strengths are set on the plug-in, whereas the battle strength of 40 comes from the
    // cannon; both are scaled by the same rating.
    static_cast<UnitPlugIn*>(t->getPlugIn(AiPlugInType::Unit))->setStrategicStrength(1, 8);
    auto* physical = new TestPhysicalPlugIn;
    t->addPlugIn(physical);
    IObject* tank = vehicle({"cannon"});
    AiUnit* unit = unitOf(*t, tank);
    auto* c = component<AiUnitComponent>(unit, 1, AiPlugInType::Unit);
    physical->health = 0.0f;
    c->update(1.0f);
    // The factor is read back rather than written as a number, so the test does not depend on the
    // curve. At a rating of 0.75, for example, the 40 would become 30 and the 8 would become 6.
    const f32 r = c->getRating();
    EXPECT_LT(r, 1.0f);
    EXPECT_FLOAT_EQ(c->getScaledBattleStrengths()[CSTLightArmour], 40.0f * r);
    EXPECT_EQ(c->getScaledBattleStrengths()[CSTInfantry], 0.0f);
    EXPECT_FLOAT_EQ(c->getScaledStrategicStrengths()[1], 8.0f * r);
}

TEST_F(AiUnitAndArmamentTest, OccupantsVehiclesAndKits)
{
    const std::vector<std::string> errors = loadSampleSoldier();
    ASSERT_TRUE(errors.empty()) << errors.front();
    lines({"ObjectTemplate.create Kit assault", "ObjectTemplate.create Kit sniper"});
    // No unit is handed this manager, yet the units find the kits in it, so it must exist before
    // the first soldier's unit is made.
    KitTemplateManager kits;
    kits.create("assault", kv::KTAssault);
    KitTemplate* assault = kits.find("assault");
    assault->setStrategicStrength(0, 7.0f);
    assault->setBattleStrength(CSTInfantry, 9.0f);
    AITemplate* t = &armedTemplate("unit");
    auto* plugIn = static_cast<UnitPlugIn*>(t->getPlugIn(AiPlugInType::Unit));
    plugIn->setStrategicStrength(0, 3);

    struct Case
    {
        const char* kit;
        i32 strategic;
    };
    // The assault kit is known and gives its own 7. The sniper kit exists as an object but not in
    // the manager, so the plug-in's 3 applies. Without a kit the result is 0, not the plug-in's
    // value.
    const Case cases[] = {{"assault", 7}, {"sniper", 3}, {nullptr, 0}};
    for (const Case& c : cases)
    {
        auto* soldier = static_cast<kv::game::KVSoldier*>(makeObject(findTemplate("kv_soldier")));
        ASSERT_NE(soldier, nullptr);
        soldier->init();
        if (c.kit) soldier->addKitByName(c.kit);
        AiUnit* unit = unitOf(*t, soldier);
        EXPECT_EQ(unitInstance(unit)->getStrategicStrengths()[0], c.strategic)
            << (c.kit ? c.kit : "no kit") << ": a kit unknown to the AI takes the plug-in's";
        EXPECT_FALSE(unitInstance(unit)->getRootPcoFlag()) << "a soldier on foot is no occupied vehicle";
        EXPECT_EQ(unitInstance(unit)->getVehicleUnit(), nullptr);
    }

    // The first soldier of the kit gave it his battle strengths (none: no AI weapons); later
    // soldiers change them no more.
    EXPECT_TRUE(assault->isBattleStrengthCaptured());
    // The 9 set above was overwritten when the first assault soldier's unit was made.
    EXPECT_EQ(assault->getBattleStrength(CSTInfantry), 0.0f);
    // Set again so that a second capture would show: it would put back 0.
    assault->setBattleStrength(CSTInfantry, 9.0f);
    auto* another = static_cast<kv::game::KVSoldier*>(makeObject(findTemplate("kv_soldier")));
    another->init();
    another->addKitByName("assault");
    unitOf(*t, another);
    EXPECT_EQ(assault->getBattleStrength(CSTInfantry), 9.0f);

    // A soldier boards a jeep: the jeep's unit and its occupant.
    lines({"ObjectTemplate.create SeatObject seat", "ObjectTemplate.create Camera cam",
           "ObjectTemplate.create PlayerControlObject jeep",
           "ObjectTemplate.setSoldierExitLocation -3/0/0 0/0/0", "ObjectTemplate.addTemplate seat",
           "ObjectTemplate.setPosition 0/1/0", "ObjectTemplate.addTemplate cam"});
    auto* jeep = static_cast<kv::game::PlayerControlObject*>(makeObject(findTemplate("jeep")));
    ASSERT_NE(jeep, nullptr);
    jeep->setAbsolutePosition(Vec3(0, 1, 0));
    jeep->init();
    // Nobody is aboard yet, so the jeep's unit has no occupant and is not flagged as an occupied
    // vehicle.
    AiUnit* jeepUnit = unitOf(*t, jeep);
    auto* jeepComponent = component<AiUnitComponent>(jeepUnit, 1, AiPlugInType::Unit);
    EXPECT_FALSE(unitInstance(jeepUnit)->getRootPcoFlag());
    EXPECT_EQ(jeepComponent->getOccupantEntry(1), NoAiHandle);

    auto* soldier = static_cast<kv::game::KVSoldier*>(makeObject(findTemplate("kv_soldier")));
    soldier->init();
    AiUnit* soldierUnit = unitOf(*t, soldier);
    auto* player = new world::Player;
    // The same player is given to the soldier and then to the jeep. That shared player is what
    // links the two units, each of which then names the other.
    soldier->setPlayer(player);
    jeep->setPlayer(player);
    ASSERT_TRUE(jeep->isOccupied());
    EXPECT_TRUE(unitInstance(jeepUnit)->getRootPcoFlag());
    EXPECT_EQ(unitInstance(jeepUnit)->getOccupantUnit(), soldierUnit);
    // Handles belong to a side: asked for side 2, even side 1's component answers with the
    // soldier's entry for side 2.
    EXPECT_EQ(jeepComponent->getOccupantEntry(2), soldierUnit->getEntry(2));
    EXPECT_EQ(unitInstance(soldierUnit)->getVehicleUnit(), jeepUnit);
    EXPECT_EQ(component<AiUnitComponent>(soldierUnit, 1, AiPlugInType::Unit)->getVehicleEntry(2),
              jeepUnit->getEntry(2));
    jeep->removePlayer();
    EXPECT_EQ(unitInstance(soldierUnit)->getVehicleUnit(), nullptr);
    // The soldier lets go of the player before the test drops its own reference to it.
    soldier->setPlayer(nullptr);
    player->release();
}

TEST_F(AiUnitAndArmamentTest, ASideChangeMakesTheUnitLongUnused)
{
    AITemplate* t = &armedTemplate("tank");
    AiUnit* unit = unitOf(*t, vehicle({}));
    unitInstance(unit)->setLastUseTime(12.0f);
    unit->setSide(2);
    // The time of 12 set above is replaced, not kept: at time 0 the unit already counts as unused
    // for 1000.
    EXPECT_EQ(unitInstance(unit)->getLastUseTime(), -1000.0f);
}

TEST(DangerEvents, ComeFromTheirOwnPoolWithTheirValues)
{
    const f32 six[] = {1, 2, 3, 4, 5, 6};
    const f32 two[] = {9, 8};
    // Taken as a baseline because the pool is shared, so events that exist already do not disturb
    // the final comparison.
    const u32 before = DangerEvent::pool().getItemsInUse();
    auto* full = new DangerEvent(Vec3(1, 2, 3), Vec3(4, 5, 6), six, 1, 7.5f, 1.0f);
    // Only two values are given; the other four places of the fixed array must be filled with 0,
    // not left undefined.
    auto* shortList = new DangerEvent(Vec3(), Vec3(), two, 0, 0.0f, 0.5f);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(shortList, nullptr);
    EXPECT_EQ(DangerEvent::pool().getItemsPerBlock(), 64u);
    EXPECT_TRUE(full->isHeavy());
    EXPECT_FALSE(shortList->isHeavy());
    EXPECT_EQ(full->values, (std::array<f32, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(shortList->values, (std::array<f32, 6>{9, 8, 0, 0, 0, 0})) << "missing values are 0";
    EXPECT_EQ(full->secondPosition, Vec3(4, 5, 6));
    EXPECT_EQ(full->time, 7.5f);
    delete full;
    delete shortList;
    // Both deletes gave their items back to the pool.
    EXPECT_EQ(DangerEvent::pool().getItemsInUse(), before);
}

TEST_F(AiUnitAndArmamentTest, ArmamentLearnsProjectileSizesOnce)
{
    lines({"ObjectTemplate.create Projectile slug", "ObjectTemplate.radius 2.7"});
    gunTemplate("cannon", 14, 8);
    // Makes the cannon's template the active one again, so the projectile line replaces its shell
    // with the slug. This must happen before the vehicle is built.
    lines({"ObjectTemplate.active cannon", "ObjectTemplate.projectileTemplate slug"});
    WeaponTemplate& known = gunTemplate("mg", 15, 8);
    // This flag protects a single weapon template, while weaponTemplatesLearned on the plug-in
    // stops learning for all later vehicles of the AI template.
    known.ballisticsKnown = true;
    known.drag = 5.0f;
    AITemplate& t = armedTemplate("tank");
    auto* plugIn = static_cast<ArmamentPlugIn*>(t.getPlugIn(AiPlugInType::Armament));
    unitOf(t, vehicle({"cannon", "mg"}));
    EXPECT_TRUE(plugIn->weaponTemplatesLearned);
    EXPECT_EQ(byGun["cannon"]->projectileRadius, 2.0f) << "the slug's radius, truncated";
    EXPECT_EQ(byGun["cannon"]->drag, 0.0f) << "a probe without geometry has no footprint";
    EXPECT_EQ(known.projectileRadius, 0.0f) << "known ballistics are left alone";
    EXPECT_EQ(known.drag, 5.0f);

    // Later vehicles of the template learn nothing more.
    gunTemplate("howitzer", 16, 8);
    // The howitzer's own template was never learned, but the plug-in's flag is already set, so its
    // radius stays at the initial 0.
    unitOf(t, vehicle({"howitzer"}));
    EXPECT_EQ(byGun["howitzer"]->projectileRadius, 0.0f);
}
