#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "world/Armor.h"
#include "world/IPlayer.h"
#include "world/InertPhysicsNode.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectParts.h"
#include "world/SimpleObjectTemplate.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
using Events = std::vector<std::string>;

// An object that writes what reaches it into the test's event list.
class ArmorTestObject : public PlayerObject
{
public:
    // The list is borrowed from the fixture, whose destructor destroys the owners in its body,
    // while the list still exists.
    ArmorTestObject(IObjectTemplate* t, Events* events) : PlayerObject(t), events(events) {}
    // Writes entries such as "message 20 none" or "message 0 0". The base class does not get the
    // message.
    void handleMessage(u32 message, u32 argument) override
    {
        // The armour's messages carry no player.
        const std::string from = argument == NoPlayerArgument ? "none" : std::to_string(argument);
        events->push_back("message " + std::to_string(message) + " " + from);
    }
    void init() override
    {
        PlayerObject::init();
        // The name shows which effect was started, so the order in which several effects are made
        // can be compared.
        events->push_back("init " + getTemplate()->getName());
    }

protected:
    Events* events;
};

// Stands for the selector that switches an object between its intact and its destroyed look. The
// level and compare calls return fixed values, as the tests look at setDestroyed alone.
class ArmorTestSelector final : public RefCounted<ILodSelector>
{
public:
    explicit ArmorTestSelector(Events* events) : events(events) {}
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == ILodSelector::IID ? this : nullptr;
    }
    u32 getLodLevel(IBase*) override { return 0; }
    void setCompareValue(float) override {}
    float getCompareValue() override { return 0.0f; }
    u32 getClassId() override { return classId; }
    u32 computeLevel(IObject*) override { return 0; }
    void setDestroyed(bool destroyed) override { events->push_back(destroyed ? "lod 1" : "lod 0"); }
    // Can be changed by a test, because the armour switches just the selectors of this class;
    // OtherSelectorKindsKeepTheirLook gives it another number.
    u32 classId = ILodSelector::DestroyableClassId;
    Events* events;
};

// A level-of-detail object (its template's class is 38055) with its selector.
class ArmorTestLod final : public ArmorTestObject, public ILodObject
{
public:
    ArmorTestLod(IObjectTemplate* t, Events* events)
        : ArmorTestObject(t, events), selector(new ArmorTestSelector(events))
    {
    }
    // Both base classes bring the reference calls with them. Sending them to the object's count
    // keeps one count, whichever interface the caller holds.
    u32 addRef() override { return ArmorTestObject::addRef(); }
    u32 release() override { return ArmorTestObject::release(); }
    IBase* queryInterface(u32 iid) override
    {
        // The caller turns the result back into an ILodObject, so it must get that part of the
        // object and not the player object's part.
        if (iid == ILodObject::IID) return static_cast<ILodObject*>(this);
        return ArmorTestObject::queryInterface(iid);
    }
    ILodSelector* getLodSelector() override { return selector.get(); }
    std::vector<IObject*>& getLevels() override { return levels; }
    void initFromTemplate(IObjectTemplate*) override {}
    bool setLodSelector(const std::string&) override { return false; }

    RefPtr<ArmorTestSelector> selector;
    std::vector<IObject*> levels;
};

// Makes the owners, the effects and the level-of-detail children. The class id decides what the
// armour takes an object for, so the same template class can stand for a soldier or a plain
// object.
class ArmorTestTemplate final : public ObjectTemplate
{
public:
    ArmorTestTemplate(u32 classId, const std::string& name, Events* events) : classId(classId), events(events)
    {
        setName(name);
    }
    u32 getClassId() override { return classId; }
    IObjectTemplate* castTo(u32 id) override { return id == classId ? this : ObjectTemplate::castTo(id); }
    IObject* createObject() override
    {
        // Lets a test play a template that makes nothing, which the armour has to skip without
        // using up an effect slot.
        if (failCreation) return nullptr;
        if (classId == TemplateClassId::LodObject) return new (std::nothrow) ArmorTestLod(this, events);
        return new (std::nothrow) ArmorTestObject(this, events);
    }
    u32 classId;
    Events* events;
    bool failCreation = false;
};

class ArmorTestNode final : public RefCounted<InertPhysicsNode>
{
public:
    bool isAtRest() override { return atRest; }
    bool atRest = true;
};

// A flat world: water and ground have one height everywhere, whatever position is asked for. The
// water starts at -100, far below the owners at 0, so a test is dry until it raises it.
class ArmorTestTerrain final : public geom::NullTerrain
{
public:
    float getWaterLevel(float, float) override { return water; }
    float getHeightAndNormal(float, float, Vec3& normal) override
    {
        normal = Vec3(0.0f, 1.0f, 0.0f);
        return ground;
    }
    float water = -100.0f;
    float ground = 0.0f;
};

// The game as the armour sees it: server or client, and what it was asked.
class ArmorTestGame final : public ISimpleObjectGame
{
public:
    explicit ArmorTestGame(Events* events) : events(events) {}
    bool isServer() override { return server; }
    // Receives the damage of the armour's frame step. That damage has no attacker, team, weapon or
    // place, which the checks here hold for every call.
    void damageObject(IObject* target, float damage, i32 attackerId, i32 team, i32 weapon,
                      const Vec3& position, i32 extra, bool kickBack) override
    {
        damages.push_back(damage);
        EXPECT_EQ(attackerId, -1);
        EXPECT_EQ(team, -1);
        EXPECT_EQ(weapon, -1);
        EXPECT_EQ(position, Vec3());
        EXPECT_EQ(extra, -1);
        EXPECT_FALSE(kickBack);
        // Handing the amount on makes the hit points really fall, so a test can check both the
        // amounts sent and what is left of the armour.
        if (IArmor* armor = interfaceCast<IArmor>(target->getComponent(ComponentId::Armor, IArmor::IID)))
            armor->damage(damage);
    }
    void handleExplosion(const Vec3& centre, float radius, i32 material, float damage, i32 attackerId,
                         IArmor* excluded, i32 team, i32 weapon, float force, IObject* ignored, float scale,
                         bool noStatistics) override
    {
        // The event gives the explosion its place in the order; the arguments are kept separately,
        // and a later explosion replaces them.
        events->push_back("explosion");
        explosion = {centre, radius, material, damage,  attackerId, excluded,
                     team,   weapon, force,    ignored, scale,      noStatistics};
    }
    void countDestroyedTemplate(i32 playerId, u32 templateId) override
    {
        events->push_back("credit " + std::to_string(playerId) + " " + std::to_string(templateId));
    }
    // Answers for flag 0x8 alone, so an armour that asked for another flag would find the soldier
    // out of its water pose.
    bool hasSoldierAnimationFlag(IObject*, u32 flag) override { return flag == 0x8 && soldierInWaterPose; }

    struct Explosion
    {
        Vec3 centre;
        float radius = 0;
        i32 material = 0;
        float damage = 0;
        i32 attacker = 0;
        IArmor* excluded = nullptr;
        i32 team = 0, weapon = 0;
        float force = 0;
        IObject* ignored = nullptr;
        float scale = 0;
        // Starts as true because the armour is expected to pass false, so the check cannot pass on
        // an untouched field.
        bool noStatistics = true;
    };
    bool server = true;
    bool soldierInWaterPose = false;
    std::vector<float> damages;
    Explosion explosion;
    Events* events;
};

class ArmorTest : public worldtest::WorldFixture
{
protected:
    ArmorTest()
    {
        // The game is a global pointer. The old one is kept because this fixture's game goes away
        // with the fixture.
        savedGame = simpleObjectGame();
        setSimpleObjectGame(&game);
    }
    // The order matters: objects go before the templates they refer to, and the effect lists go
    // after the armours that point to them. The game is put back last, so it is still there while
    // the objects are taken down.
    ~ArmorTest() override
    {
        for (IObject* o : owners)
            o->destroy();
        manager().removeAllObjects();
        for (ArmorTestTemplate* t : madeTemplates)
            t->release();
        // The map holds plain pointers made by addEffect, so each list has to be deleted by hand.
        for (auto& [key, list] : effects)
            delete list;
        setSimpleObjectGame(savedGame);
    }

    // The default class id is treated neither as a soldier nor as a level-of-detail object.
    ArmorTestTemplate* makeTemplate(const std::string& name, u32 classId = 99100)
    {
        auto* t = new ArmorTestTemplate(classId, name, &events);
        // Ids count from 100 in the order of making, so the second template of a test is 101. The
        // "credit 3 101" of the explosion test relies on this.
        t->setId(u32(100 + madeTemplates.size()));
        madeTemplates.push_back(t);
        return t;
    }

    // An owner with a physics node at rest and an armour over the test's effect map.
    Armor* armoured(u32 classId = 99100, bool withNode = true)
    {
        auto* o = static_cast<ArmorTestObject*>(makeTemplate("owner", classId)->createObject());
        owners.push_back(o);
        // A second call moves owner and node on to the new object, so children() then looks at the
        // new one. Earlier owners stay alive until the fixture ends.
        owner = o;
        if (withNode)
        {
            node = new ArmorTestNode;
            o->setComponent(ComponentId::PhysicsNode, node);
            // The object holds its own reference by now, so the one from new is given up. The
            // field node is a borrowed pointer that lasts as long as the owner.
            node->release();
        }
        Armor* armor = Armor::create(&effects);
        armor->attach(o);
        o->setComponent(ComponentId::Armor, armor);
        // From here the owner keeps the armour alive, so the returned pointer must not be released
        // by the test.
        armor->release();
        return armor;
    }

    void addEffect(i32 level, IObjectTemplate* t, const Vec3& offset)
    {
        // The reference binds to the map's own slot, which is null when the level is new, so the
        // list made in the next line lands in the map.
        ArmorEffectList*& list = effects[level];
        if (!list) list = new ArmorEffectList;
        // Templates and offsets are matched by index, so both lists must grow together.
        list->templates.push_back(t);
        list->offsets.push_back(offset);
    }

    // The owner's children by template name, in order.
    std::vector<std::string> children()
    {
        std::vector<std::string> names;
        // A removed child stays linked until processRemovals runs; leaving it out shows the
        // effects that are still meant to be there.
        for (IObject* c = owner->getFirstChild(); c; c = c->getNextSibling())
            if (!c->isRemoved()) names.push_back(c->getTemplate()->getName());
        return names;
    }

    // Returns the entries so far and leaves the list empty, so the next check sees just what came
    // after this call.
    Events takeEvents() { return std::exchange(events, {}); }

    // Must stand before the game, which takes its address when it is built.
    Events events;
    ArmorTestGame game{&events};
    // Must stand before the two members below, which take their reference and their pointer from
    // it.
    RefPtr<ArmorTestTerrain> terrainRef{new ArmorTestTerrain};
    ArmorTestTerrain& terrain = *terrainRef;
    geom::ScopedCurrentTerrain installedTerrain{terrainRef.get()};
    ISimpleObjectGame* savedGame = nullptr;
    ArmorEffectMap effects;
    std::vector<ArmorTestTemplate*> madeTemplates;
    std::vector<IObject*> owners;
    IObject* owner = nullptr;
    ArmorTestNode* node = nullptr;
};

// ---- hit points and states ----

TEST_F(ArmorTest, FreshArmourStartsIntactWithTheDefaults)
{
    // The 10 hit points of a fresh armour are behind the numbers of the later tests: damage(20)
    // makes a wreck, and an effect at level 10 shows at once.
    Armor* a = armoured();
    EXPECT_EQ(a->getHitPoints(), 10.0f);
    EXPECT_EQ(a->getMaxHitPoints(), 10.0f);
    EXPECT_FALSE(a->hasBeenDestroyed());
    EXPECT_FALSE(a->isCritical());
    EXPECT_EQ(a->getAttacker(), -1);
    EXPECT_EQ(a->getHitMaterial(), -1);
    EXPECT_EQ(a->getLastHeight(), -1.0f);
    EXPECT_EQ(a->getSpeedMod(), 0.05f);
    EXPECT_EQ(a->getFirstSpareValue(), -1.0f);
    EXPECT_EQ(a->getOwner(), owner);
    EXPECT_EQ(interfaceCast<IArmor>(owner->getComponent(ComponentId::Armor, IArmor::IID)), a);
    EXPECT_EQ(a->queryInterface(12345), nullptr);
}

TEST_F(ArmorTest, MaximumIsCappedButSettingHitPointsRaisesIt)
{
    Armor* a = armoured();
    // The cap is 128 and holds for this setter alone. Setting 200 hit points below lifts the
    // maximum to 200 with them.
    a->setMaxHitPoints(200.0f);
    EXPECT_EQ(a->getMaxHitPoints(), 128.0f);
    a->setHitPoints(200.0f);
    EXPECT_EQ(a->getHitPoints(), 200.0f);
    EXPECT_EQ(a->getMaxHitPoints(), 200.0f);
    game.server = true;
    a->repair(50.0f);
    EXPECT_EQ(a->getHitPoints(), 200.0f) << "repair stops at the maximum";
}

TEST_F(ArmorTest, DamageDownToTheDeadLineDestroys)
{
    Armor* a = armoured();
    // Leaves 10 - 9.9995 = 0.0005, which already counts as dead. The rest is then set to exactly
    // 0.
    a->damage(9.9995f);
    EXPECT_TRUE(a->hasBeenDestroyed());
    EXPECT_TRUE(a->isCritical());
    EXPECT_EQ(a->getHitPoints(), 0.0f);
    EXPECT_EQ(takeEvents(), (Events{"message 20 none"}));
    a->damage(1.0f);
    // Neither more damage nor setting the points to 0 again may send a second message 20, as each
    // one would count as another destruction.
    a->setHitPoints(0.0f);
    EXPECT_TRUE(takeEvents().empty()) << "a wreck is not destroyed twice";
}

TEST_F(ArmorTest, CriticalThresholdSendsItsMessagesOnChangesOnly)
{
    Armor* a = armoured();
    a->setCriticalDamage(5.0f);
    struct Step
    {
        bool repair;
        float amount;
        float hitPoints;
        Events events;
        bool critical;
    };
    // With the threshold at 5 the points run 10, 4, 3, 6, 7. Crossing down to 4 sends 19 and
    // crossing up to 6 sends 18; the steps to 3 and 7 stay on their side and send nothing.
    const Step steps[] = {
        {false, 6.0f, 4.0f, {"message 19 none"}, true},
        {false, 1.0f, 3.0f, {}, true},
        {true, 3.0f, 6.0f, {"message 18 none"}, false},
        {true, 1.0f, 7.0f, {}, false},
    };
    for (const Step& s : steps)
    {
        if (s.repair)
            a->repair(s.amount);
        else
            a->damage(s.amount);
        EXPECT_EQ(a->getHitPoints(), s.hitPoints);
        EXPECT_EQ(takeEvents(), s.events) << s.hitPoints;
        EXPECT_EQ(a->isCritical(), s.critical);
    }
}

TEST_F(ArmorTest, MessagesArriveWhileTheChangeRuns)
{
    // Asks the armour about its state from inside the message, the one moment at which the
    // difference between during and after can be seen.
    class Watching final : public ArmorTestObject
    {
    public:
        using ArmorTestObject::ArmorTestObject;
        void handleMessage(u32 message, u32) override
        {
            auto* armor = interfaceCast<IArmor>(getComponent(ComponentId::Armor, IArmor::IID));
            events->push_back(std::to_string(message) +
                              (armor->isUpdatingHitPoints() ? " during" : " after"));
        }
    };
    // Built by hand because armoured() makes a plain ArmorTestObject. The template still comes
    // from makeTemplate, so the fixture releases it.
    auto* o = new Watching(makeTemplate("watched"), &events);
    owners.push_back(o);
    Armor* a = Armor::create(&effects);
    a->attach(o);
    o->setComponent(ComponentId::Armor, a);
    a->release();
    a->setCriticalDamage(5.0f);
    // First 10 - 6 = 4, below the threshold of 5, then 4 - 10, which destroys: one message of each
    // kind.
    a->damage(6.0f);
    a->damage(10.0f);
    EXPECT_EQ(events, (Events{"19 during", "20 during"}));
    EXPECT_FALSE(a->isUpdatingHitPoints());
}

TEST_F(ArmorTest, WreckComesBackOnlyWhenRepairable)
{
    Armor* a = armoured();
    ArmorTestTemplate* lodTemplate = makeTemplate("lod", TemplateClassId::LodObject);
    // The armour finds the object whose look it switches among the owner's children.
    owner->addChild(lodTemplate->createObject());
    a->setCriticalDamage(5.0f);
    // Goes from intact to wreck in one step, so 19 is left out and 20 is sent, after the look has
    // changed.
    a->damage(20.0f);
    EXPECT_EQ(takeEvents(), (Events{"lod 1", "message 20 none"}));

    // Without the permission to come back, neither setting points nor repairing has any effect on
    // a wreck.
    a->setHitPoints(50.0f);
    a->repair(50.0f);
    EXPECT_TRUE(a->hasBeenDestroyed());
    EXPECT_TRUE(takeEvents().empty());

    a->setCanBeRepairedAndDestroyed(true);
    // 50 is above the threshold of 5, so the revived object is sound: the look goes back first,
    // then 18 is sent.
    a->setHitPoints(50.0f);
    EXPECT_FALSE(a->hasBeenDestroyed());
    EXPECT_FALSE(a->isCritical());
    EXPECT_EQ(takeEvents(), (Events{"lod 0", "message 18 none"}));

    a->damage(60.0f);
    takeEvents();
    // 3 is below the threshold, so the object comes back already critical and sends 19 in place of
    // 18.
    a->setHitPoints(3.0f);
    EXPECT_TRUE(a->isCritical());
    EXPECT_EQ(takeEvents(), (Events{"lod 0", "message 19 none"}));
}

TEST_F(ArmorTest, OtherSelectorKindsKeepTheirLook)
{
    Armor* a = armoured();
    auto* lod = static_cast<ArmorTestLod*>(makeTemplate("lod", TemplateClassId::LodObject)->createObject());
    // With a class other than DestroyableClassId the selector gets no setDestroyed call, so no
    // "lod" entry appears.
    lod->selector->classId = 38065;
    owner->addChild(lod);
    a->damage(20.0f);
    EXPECT_EQ(takeEvents(), (Events{"message 20 none"}));
}

TEST_F(ArmorTest, ClientsNeitherDamageNorRepair)
{
    Armor* a = armoured();
    game.server = false;
    a->damage(5.0f);
    a->repair(5.0f);
    EXPECT_EQ(a->getHitPoints(), 10.0f);
    // No game at all counts like a client: damage is dropped. The fixture's destructor sets the
    // saved game again, so nothing has to be put back here.
    setSimpleObjectGame(nullptr);
    a->damage(5.0f);
    EXPECT_EQ(a->getHitPoints(), 10.0f);
    a->setHitPoints(4.0f);
    EXPECT_EQ(a->getHitPoints(), 4.0f) << "setting hit points is not a server matter";
}

TEST_F(ArmorTest, DestructionExplodesAboveTheThresholdOnly)
{
    Armor* a = armoured();
    owner->setAbsolutePosition(Vec3(1, 2, 3));
    // 0.001 does not yet count as an explosion, and with no attacker set there is no credit
    // either, which leaves the message alone.
    a->setExplosionDamage(0.001f);
    a->damage(20.0f);
    EXPECT_EQ(takeEvents(), (Events{"message 20 none"}));

    Armor* b = armoured();
    owner->setAbsolutePosition(Vec3(4, 5, 6));
    b->setExplosionDamage(30.0f);
    b->setExplosionRadius(7.0f);
    b->setExplosionMaterial(52);
    b->setExplosionForce(9.0f);
    b->setAttacker(3);
    b->damage(20.0f);
    // The attacker is credited with the template's id before the owner hears of its end, and the
    // explosion comes last.
    EXPECT_EQ(takeEvents(), (Events{"credit 3 101", "message 20 none", "explosion"}));
    const ArmorTestGame::Explosion& e = game.explosion;
    EXPECT_EQ(e.centre, Vec3(4, 5, 6));
    EXPECT_EQ(e.radius, 7.0f);
    EXPECT_EQ(e.material, 52);
    EXPECT_EQ(e.damage, 30.0f);
    EXPECT_EQ(e.attacker, 3);
    EXPECT_EQ(e.excluded, nullptr);
    EXPECT_EQ(e.team, -1);
    EXPECT_EQ(e.weapon, -1);
    EXPECT_EQ(e.force, 9.0f);
    // The owner is passed as the object to ignore, while the excluded armour stays null.
    EXPECT_EQ(e.ignored, owner);
    EXPECT_EQ(e.scale, 1.0f);
    EXPECT_FALSE(e.noStatistics);
}

TEST_F(ArmorTest, SoldiersAreNotCountedAsDestroyedObjects)
{
    // The same steps credit an attacker for an ordinary object; here the owner's class alone
    // suppresses the credit.
    Armor* a = armoured(SimpleObject::SoldierTemplateClassId);
    a->setAttacker(2);
    a->damage(20.0f);
    EXPECT_EQ(takeEvents(), (Events{"message 20 none"}));
}

TEST_F(ArmorTest, TemplateWithoutHitPointsMakesWrecksThatDoNotExplode)
{
    SimpleObjectTemplate* t =
        static_cast<SimpleObjectTemplate*>(templates().createTemplateByTypeName("SimpleObject", "wreck"));
    SimpleObjectSettings& s = t->getSettings();
    s.hasArmor = true;
    // Zero hit points make the armour a wreck while the object is being created.
    s.hitPoints = 0;
    s.maxHitPoints = 20;
    s.explosionDamage = 50.0f;
    s.criticalDamage = 3.0f;
    IObject* o = t->createObject();
    owners.push_back(o);
    auto* armor = interfaceCast<IArmor>(o->getComponent(ComponentId::Armor, IArmor::IID));
    ASSERT_NE(armor, nullptr);
    EXPECT_TRUE(armor->hasBeenDestroyed());
    // When the wreck was made, the armour did not have the 50 yet, so the creation set off no
    // explosion, as the empty event list shows.
    EXPECT_EQ(armor->getExplosionDamage(), 50.0f) << "copied after the hit points";
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(armor->getMaxHitPoints(), 20.0f);
    EXPECT_EQ(armor->getCriticalDamage(), 3.0f);
}

// ---- attacker, contacts and recent hits ----

TEST_F(ArmorTest, AttackerIsRememberedForTwoSeconds)
{
    Armor* a = armoured();
    a->setAttacker(1);
    a->update(1.5f);
    // A new attacker starts the two seconds again: 1.9 s later it is still 2, and 2.1 s later it
    // is gone. Counted from the first attacker, 3.4 s would already have passed. The -1 that
    // follows is ignored and does not clear it.
    a->setAttacker(2);
    a->setAttacker(-1);
    a->update(1.9f);
    EXPECT_EQ(a->getAttacker(), 2);
    a->update(0.2f);
    EXPECT_EQ(a->getAttacker(), -1);
    a->damage(20.0f);
    a->setAttacker(4);
    EXPECT_EQ(a->getAttacker(), -1) << "a wreck takes no attacker";
}

TEST_F(ArmorTest, ContactMaterialsAndWater)
{
    Armor* a = armoured();
    a->setHitMaterial(3);
    a->setHitMaterial(20);
    EXPECT_EQ(a->getHitMaterial(), 20);
    // Material 20 replaces the last contact but not the low one, so the two getters can differ.
    EXPECT_EQ(a->getLowHitMaterial(), 3);
    EXPECT_FALSE(a->isInWater());
    // Material 1 is water. The contact takes effect in the next update, not in this call.
    a->setHitMaterial(1);
    a->update(0.1f);
    EXPECT_TRUE(a->isInWater()) << "water contact while at rest";
    node->atRest = false;
    // The first update while moving still works with the contact seen before it, so it takes a
    // second one to clear the state.
    a->update(0.1f);
    EXPECT_TRUE(a->isInWater()) << "the contact of the last frame";
    a->update(0.1f);
    EXPECT_FALSE(a->isInWater()) << "cleared while moving";
    terrain.water = 5.0f;
    // The question itself notices that water at 5 lies above the owner at 0, without an update in
    // between.
    EXPECT_TRUE(a->isInWater()) << "the water above the owner latches";

    a->damage(20.0f);
    a->setHitMaterial(7);
    EXPECT_EQ(a->getHitMaterial(), 1) << "a wreck keeps its last contact";
}

TEST_F(ArmorTest, SoldiersTouchWaterOnlyInTheirWaterPose)
{
    // A soldier with a water contact stays dry until the game reports the pose; the contact is
    // then set again so that the next update has one to look at.
    Armor* a = armoured(SimpleObject::SoldierTemplateClassId);
    a->setHitMaterial(1);
    a->update(0.1f);
    EXPECT_FALSE(a->isInWater());
    game.soldierInWaterPose = true;
    a->setHitMaterial(1);
    a->update(0.1f);
    EXPECT_TRUE(a->isInWater());
}

TEST_F(ArmorTest, RecentHitRingKeepsFifteenForOneSecond)
{
    Armor* a = armoured();
    // The ring keeps 15 entries, so of 17 ids the oldest two, 1 and 2, are pushed out and 3 to 17
    // remain.
    for (u32 id = 1; id <= 17; ++id)
        a->recordRecentHit(id);
    for (u32 id = 1; id <= 17; ++id)
        EXPECT_EQ(a->wasRecentlyHit(id), id >= 3) << id;
    a->clearRecentHits();
    EXPECT_FALSE(a->wasRecentlyHit(17));

    // Id 40 enters at 0 s and id 41 at 0.5 s. At 1.0 s the first is exactly one second old and
    // still counts, at 1.01 s it does not; the second goes at 1.51 s.
    a->recordRecentHit(40);
    a->update(0.5f);
    a->recordRecentHit(41);
    a->update(0.5f);
    EXPECT_TRUE(a->wasRecentlyHit(40)) << "exactly one second";
    a->update(0.01f);
    EXPECT_FALSE(a->wasRecentlyHit(40));
    EXPECT_TRUE(a->wasRecentlyHit(41));
    a->update(0.5f);
    EXPECT_FALSE(a->wasRecentlyHit(41));
    const RecentHitRing* ring = a->getRecentHits();
    // Equal ends mean an empty ring, so old entries are really taken out and not just skipped in
    // the search.
    EXPECT_EQ(ring->head, ring->tail);
}

TEST_F(ArmorTest, CollidersAreKeptByIdNotByAddress)
{
    Armor* a = armoured();
    IObject* rock = makeTemplate("rock")->createObject();
    // Listed with the owners so that the fixture destroys it. The field owner still points to the
    // armoured object.
    owners.push_back(rock);
    a->rememberCollider(rock);
    a->rememberCollider(nullptr);
    EXPECT_TRUE(a->isRecentCollider(rock));
    EXPECT_TRUE(a->wasRecentlyHit(rock->getObjectId()));
    EXPECT_TRUE(a->isRecentCollider(nullptr)) << "the terrain";
    EXPECT_TRUE(a->wasRecentlyHit(Armor::TerrainColliderId));
}

// ---- the frame step: environment damage ----

TEST_F(ArmorTest, CriticalObjectsBleedEachSecond)
{
    Armor* a = armoured();
    // Switches off the other source of loss, so every recorded amount comes from the critical
    // state.
    a->setHpLostWhileUpSideDown(0.0f);
    // 50 is above the 10 hit points, so the object is critical from the start without any damage.
    a->setCriticalDamage(50.0f);
    a->setHpLostWhileCriticalDamage(2.0f);
    a->update(0.5f);
    EXPECT_TRUE(game.damages.empty());
    a->update(0.5f);
    // The first tick falls at 0.5 + 0.5 = 1 s and costs 1 * 2 = 2. This step is a tick of 1.25 s
    // and costs 1.25 * 2 = 2.5, which leaves 10 - 4.5 = 5.5.
    a->update(1.25f);
    EXPECT_EQ(game.damages, (std::vector<float>{2.0f, 2.5f})) << "the tick's length times the loss";
    EXPECT_EQ(a->getHitPoints(), 5.5f);

    // The soldier is just as critical but does not bleed in the frame step.
    Armor* soldier = armoured(SimpleObject::SoldierTemplateClassId);
    soldier->setCriticalDamage(50.0f);
    soldier->setHpLostWhileCriticalDamage(2.0f);
    game.damages.clear();
    soldier->update(1.0f);
    EXPECT_TRUE(game.damages.empty());

    game.server = false;
    a->update(2.0f);
    EXPECT_TRUE(game.damages.empty()) << "clients send no damage";
}

TEST_F(ArmorTest, WaterDamageWaitsForTheDelayThenTicks)
{
    Armor* a = armoured();
    a->setHpLostWhileUpSideDown(0.0f);
    a->setDamageFromWater(true);
    a->setWaterDamageDelay(3.0f);
    a->setHpLostWhileDamageFromWater(5.0f);
    // Raised so that the ticks of 5 cannot destroy the armour and end the test early; the maximum
    // is set first.
    a->setMaxHitPoints(100.0f);
    a->setHitPoints(100.0f);
    terrain.water = 5.0f; // the owner stands at 0
    for (int i = 0; i < 6; ++i)
        a->update(0.5f);
    EXPECT_TRUE(game.damages.empty()) << "three seconds in water";
    // Six steps of 0.5 s bring the timer of 3 s down to 0, and the damage comes with the step
    // after that. The one-second timer behaves alike: two steps run it down and the third one
    // costs again.
    a->update(0.5f);
    EXPECT_EQ(game.damages, (std::vector<float>{5.0f}));
    a->update(0.5f);
    a->update(0.5f);
    EXPECT_EQ(game.damages.size(), 1u);
    a->update(0.5f);
    EXPECT_EQ(game.damages.size(), 2u) << "then every second";

    terrain.water = -5.0f;
    a->update(0.5f);
    EXPECT_EQ(a->getWaterDamageTimer(), 3.0f) << "out of water the delay is reloaded";
    terrain.water = 5.0f;
    // 2.5 s is less than the reloaded 3 s, so a short visit to the shore starts the whole delay
    // again.
    a->update(2.5f);
    EXPECT_EQ(game.damages.size(), 2u);
}

TEST_F(ArmorTest, DeepWaterStartsAtItsLevel)
{
    struct Case
    {
        float level;
        float water;
        bool deep;
    };
    // The owner stands at 0. A level of 0 needs water above 0, so 0.5 is deep; a level of -2 needs
    // more than 2 over the owner, so 1.5 is not deep and 2.5 is.
    const Case cases[] = {
        {0.0f, 0.5f, true}, {0.0f, -0.5f, false}, {-2.0f, 1.5f, false}, {-2.0f, 2.5f, true}};
    for (const Case& c : cases)
    {
        Armor* a = armoured();
        a->setHpLostWhileUpSideDown(0.0f);
        a->setDamageFromDeepWater(true);
        // Without a delay the very first update decides, so one short step is enough for each
        // case.
        a->setDeepWaterDamageDelay(0.0f);
        a->setHpLostWhileDamageFromDeepWater(4.0f);
        a->setDeepWaterLevel(c.level);
        terrain.water = c.water;
        game.damages.clear();
        a->update(0.1f);
        EXPECT_EQ(game.damages.size(), c.deep ? 1u : 0u) << c.level << " " << c.water;
        // A tick loads the timer with the one second to the next; where nothing happened it keeps
        // its delay of 0.
        EXPECT_EQ(a->getDeepWaterDamageTimer(), c.deep ? 1.0f : 0.0f);
    }
}

TEST_F(ArmorTest, LyingUpsideDownOnTheGroundCosts)
{
    Armor* a = armoured();
    a->setHpLostWhileCriticalDamage(0.0f);
    a->setHpLostWhileUpSideDown(3.0f);
    terrain.ground = 0.5f; // the owner lies at 0, below the ground line
    a->update(1.0f);
    EXPECT_TRUE(game.damages.empty()) << "upright";

    Mat4 upsideDown = Mat4::identity();
    // Turning the second and third row round is half a turn about the x axis, so the owner's up
    // direction points down.
    upsideDown[1] = Vec4(0, -1, 0, 0);
    upsideDown[2] = Vec4(0, 0, -1, 0);
    owner->setAbsoluteMatrix(upsideDown);
    a->update(1.0f);
    EXPECT_EQ(game.damages, (std::vector<float>{3.0f}));

    node->atRest = false;
    a->update(1.0f);
    EXPECT_EQ(game.damages.size(), 1u) << "moving";
    // A moving object counts as lying when it has just collided. The mark serves the next update.
    a->markHit();
    a->update(1.0f);
    EXPECT_EQ(game.damages.size(), 2u) << "a collision this frame counts as lying";

    node->atRest = true;
    // The owner is still upside down and at rest, but the ground is now half a unit below it, so
    // it does not lie on it.
    terrain.ground = -0.5f;
    a->update(1.0f);
    EXPECT_EQ(game.damages.size(), 2u) << "above the ground";
}

TEST_F(ArmorTest, UpsideDownTestWithoutPhysicsNodeNeedsACollision)
{
    // Without a physics node the armour cannot ask whether the owner rests, so a marked collision
    // has to stand in for that.
    Armor* a = armoured(99100, false);
    a->setHpLostWhileCriticalDamage(0.0f);
    a->setHpLostWhileUpSideDown(3.0f);
    terrain.ground = 0.5f;
    Mat4 upsideDown = Mat4::identity();
    upsideDown[1] = Vec4(0, -1, 0, 0);
    owner->setAbsoluteMatrix(upsideDown);
    testsupport::LogCapture log;
    a->update(1.0f);
    EXPECT_TRUE(game.damages.empty());
    a->markHit();
    a->update(1.0f);
    EXPECT_EQ(game.damages.size(), 1u);
    const auto texts = log.texts();
    // The log line is written by both updates, with and without a collision, though just the
    // second one costs hit points.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "No physicsNodeComp!"), 2);
}

TEST_F(ArmorTest, HighestHeightFollowsTheOwnerBetweenCollisions)
{
    Armor* a = armoured();
    owner->setAbsolutePosition(Vec3(0, 5, 0));
    a->update(0.1f);
    EXPECT_EQ(a->getLastHeight(), 5.0f);
    // The value is a running maximum: at 3 the owner is below the stored 5, so the 5 stays.
    owner->setAbsolutePosition(Vec3(0, 3, 0));
    a->update(0.1f);
    EXPECT_EQ(a->getLastHeight(), 5.0f);
    owner->setAbsolutePosition(Vec3(0, 8, 0));
    a->markHit();
    a->update(0.1f);
    EXPECT_EQ(a->getLastHeight(), 5.0f) << "not during a collision";
    // A height set by hand is a new starting point. The collision mark is used up by now, so the
    // next update raises 3 to 8.
    a->setLastHeight(3.0f);
    a->update(0.1f);
    EXPECT_EQ(a->getLastHeight(), 8.0f);
}

// ---- damage-level effects ----

TEST_F(ArmorTest, DamageLevelEntriesByHitPoints)
{
    ArmorTestTemplate* smoke = makeTemplate("smoke");
    ArmorTestTemplate* fire = makeTemplate("fire");
    ArmorTestTemplate* wreck = makeTemplate("wreck");
    ArmorTestTemplate* sunk = makeTemplate("sunk");
    addEffect(50, smoke, Vec3());
    addEffect(25, fire, Vec3());
    Armor* a = armoured();
    const ArmorEffectList* at50 = effects.at(50);
    const ArmorEffectList* at25 = effects.at(25);
    struct Case
    {
        i32 level;
        const ArmorEffectList* entry;
    };
    // The entry with the lowest key not below the hit points counts: 26 goes to 50, 25 and 1 go to
    // 25, and 51 has no key above it.
    const Case byHitPoints[] = {{60, nullptr}, {51, nullptr}, {50, at50}, {26, at50}, {25, at25}, {1, at25}};
    for (const Case& c : byHitPoints)
        EXPECT_EQ(a->getDamageLevelEntry(c.level), c.entry) << c.level;
    EXPECT_EQ(a->getDamageLevelEntry(-3), nullptr) << "no wreck entries";

    addEffect(-3, wreck, Vec3());
    addEffect(-1, sunk, Vec3());
    // Negative numbers ask for a wreck and must match a key exactly, so -4 does not fall back on
    // -3.
    EXPECT_EQ(a->getDamageLevelEntry(-3), effects.at(-3));
    EXPECT_EQ(a->getDamageLevelEntry(-4), nullptr);
    // Key 0 changes the answer for -4 from nothing to this list, while a contact with its own key
    // would still go first.
    addEffect(0, wreck, Vec3());
    EXPECT_EQ(a->getDamageLevelEntry(-4), effects.at(0)) << "key 0 is the wreck fallback";
    EXPECT_EQ(a->getDamageLevelEntry(0), effects.at(0));

    struct HitPointCase
    {
        float hitPoints;
        Events children;
    };
    a->setMaxHitPoints(100.0f);
    // The same table seen through the children. 25.3 is still above 25 and therefore keeps the
    // smoke; 25.0 is the first value that shows the fire.
    const HitPointCase shown[] = {{60.0f, {}},        {50.0f, {"smoke"}}, {26.0f, {"smoke"}},
                                  {25.3f, {"smoke"}}, {25.0f, {"fire"}},  {1.0f, {"fire"}}};
    for (const HitPointCase& c : shown)
    {
        a->setHitPoints(c.hitPoints);
        a->update(0.0f);
        manager().processRemovals();
        EXPECT_EQ(children(), c.children) << c.hitPoints;
    }
}

TEST_F(ArmorTest, ChangingLevelReplacesTheEffectChildren)
{
    ArmorTestTemplate* smoke = makeTemplate("smoke");
    ArmorTestTemplate* fire = makeTemplate("fire");
    // Two templates share level 10, which a full armour of 10 points shows from its first update,
    // in the order they were added.
    addEffect(10, smoke, Vec3(0, 1, 0));
    addEffect(10, fire, Vec3(0, 2, 0));
    addEffect(5, fire, Vec3(1, 0, 0));
    Armor* a = armoured();
    a->update(0.1f);
    EXPECT_EQ(children(), (Events{"smoke", "fire"}));
    EXPECT_EQ(takeEvents(), (Events{"init smoke", "message 0 0", "init fire", "message 0 0"}));
    ASSERT_EQ(a->getSpawnedEffectCount(), 2);
    IObject* first = owner->getFirstChild();
    // The armour remembers what it made by object id, and by these ids it finds the effects again
    // when the level changes.
    EXPECT_EQ(first->getObjectId(), a->getSpawnedEffects()[0]);
    EXPECT_EQ(*first->getLocalPosition(), Vec3(0, 1, 0));
    EXPECT_EQ(*first->getNextSibling()->getLocalPosition(), Vec3(0, 2, 0));

    a->update(0.1f);
    EXPECT_TRUE(takeEvents().empty()) << "the same entry spawns nothing";
    // 10 - 6 = 4 falls into the entry for 5. The old effects stay until the next update.
    a->damage(6.0f);
    takeEvents();
    a->update(0.1f);
    // Must be checked before processRemovals, after which the pointer may no longer be used.
    EXPECT_TRUE(first->isRemoved()) << "the old effects are scheduled for deletion";
    manager().processRemovals();
    EXPECT_EQ(children(), (Events{"fire"}));
    EXPECT_EQ(*owner->getFirstChild()->getLocalPosition(), Vec3(1, 0, 0));
}

TEST_F(ArmorTest, WreckEffectsFollowTheLastContact)
{
    ArmorTestTemplate* burnt = makeTemplate("burnt");
    ArmorTestTemplate* sunk = makeTemplate("sunk");
    ArmorTestTemplate* generic = makeTemplate("generic");
    addEffect(-3, burnt, Vec3());
    addEffect(-1, sunk, Vec3());
    addEffect(0, generic, Vec3());
    struct Case
    {
        i32 contact; // -1: none
        bool inWater;
        const char* shown;
    };
    // The contact 3 asks for key -3, in water for key -1. The contact 4 has no key and falls back
    // on 0. Without any contact the generic entry is taken even in water.
    const Case cases[] = {{3, false, "burnt"},
                          {4, false, "generic"},
                          {3, true, "sunk"},
                          {-1, true, "generic"},
                          {-1, false, "generic"}};
    for (const Case& c : cases)
    {
        Armor* a = armoured();
        if (c.contact != -1) a->setHitMaterial(c.contact);
        // The water is set before the damage, as the place of the wreck is judged when its effects
        // are chosen.
        terrain.water = c.inWater ? 5.0f : -5.0f;
        a->damage(20.0f);
        a->update(0.1f);
        EXPECT_EQ(children(), (Events{c.shown})) << c.contact << " " << c.inWater;
        // The water is gone now, yet a wreck that showed "sunk" must go on showing it.
        terrain.water = -5.0f;
        a->update(0.1f);
        EXPECT_EQ(children(), (Events{c.shown})) << "the wreck's effects are chosen once";
    }
}

TEST_F(ArmorTest, RevivalChoosesTheEffectsAgain)
{
    ArmorTestTemplate* wreck = makeTemplate("wreck");
    ArmorTestTemplate* smoke = makeTemplate("smoke");
    addEffect(0, wreck, Vec3());
    addEffect(10, smoke, Vec3());
    Armor* a = armoured();
    a->setCanBeRepairedAndDestroyed(true);
    a->damage(20.0f);
    a->update(0.1f);
    EXPECT_EQ(children(), (Events{"wreck"}));
    // Coming back to life lifts the choice made for the wreck: 10 points lead to the entry for 10
    // again, and the wreck's effect is taken away.
    a->setHitPoints(10.0f);
    a->update(0.1f);
    manager().processRemovals();
    EXPECT_EQ(children(), (Events{"smoke"}));
}

TEST_F(ArmorTest, NoMoreThanThirtyTwoEffectsAreRecordedOrMade)
{
    ArmorTestTemplate* spark = makeTemplate("spark");
    ArmorTestTemplate* broken = makeTemplate("broken");
    broken->failCreation = true;
    addEffect(10, broken, Vec3());
    // With the broken one there are 41 entries. It makes nothing and takes no slot, 32 sparks fill
    // the slots, and the last 8 each give a log line.
    for (int i = 0; i < 40; ++i)
        addEffect(10, spark, Vec3(float(i), 0, 0));
    Armor* a = armoured();
    testsupport::LogCapture log;
    a->update(0.1f);
    EXPECT_EQ(a->getSpawnedEffectCount(), Armor::MaxSpawnedEffects)
        << "a template that makes nothing is skipped";
    EXPECT_EQ(children().size(), 32u);
    const auto texts = log.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "can't have more then 32 damage Effects on the same damage level"),
              8);
    a->damage(20.0f); // a wreck without wreck effects
    a->update(0.1f);
    manager().processRemovals();
    // An effect that was made but not recorded would be left behind here, as the armour removes
    // its effects by the recorded ids.
    EXPECT_TRUE(children().empty()) << "every recorded effect is removed again";
}

TEST_F(ArmorTest, EmptyEffectTableNeverSpawns)
{
    Armor* a = armoured();
    a->update(0.1f);
    a->damage(20.0f);
    a->update(0.1f);
    EXPECT_TRUE(children().empty());
    EXPECT_EQ(a->getCurrentEffectLevel(), nullptr);
}

// ---- making armours ----

TEST_F(ArmorTest, RegistryArmourIsABareComponent)
{
    testsupport::LogCapture log;
    // An armour from the registry has neither owner nor effect map, so the calls below show that
    // it can do without both.
    IBase* made = classRegistry().createInstance(Armor::ClassId, IArmor::IID);
    ASSERT_NE(made, nullptr);
    const auto texts = log.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Not in use any more!"), texts.end());
    auto* armor = interfaceCast<IArmor>(made);
    EXPECT_TRUE(armor->update(1.0f)) << "no owner, no effects";
    EXPECT_EQ(armor->getOwner(), nullptr);
    armor->damage(20.0f);
    EXPECT_TRUE(armor->hasBeenDestroyed());
    made->release();
    EXPECT_EQ(classRegistry().createInstance(Armor::ClassId, IArmor::IID, made), nullptr)
        << "no outer object";
}

TEST_F(ArmorTest, NoPoolNoArmour)
{
    // The pool is shared by the whole program; with it gone, create has to give null and a log
    // line.
    releaseArmorPool();
    testsupport::LogCapture log;
    EXPECT_EQ(Armor::create(&effects), nullptr);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"mem err"}));
    // The pool must be back before the test ends, or every later test that makes an armour would
    // get null.
    ASSERT_TRUE(createArmorPool());
}
} // namespace

// ---- a scripted armoured object ----

class ScriptedArmorTest : public ArmorTest
{
protected:
    // Script commands find their console through a global pointer. It is put back in the
    // destructor, because this console goes away with the fixture.
    ScriptedArmorTest()
    {
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
    }
    ~ScriptedArmorTest() override { io::currentConsole = savedConsole; }

    void lines(const std::string& text)
    {
        std::string scratch;
        // The added line end closes the last command, which the texts in the tests leave open.
        // Whatever the commands print is dropped.
        console.execute(text + "\n", scratch, false, false, false, false, true);
    }
    // Does the same as children() for any object, as the tank is made from a script and is not the
    // fixture's owner.
    Events childNames(IObject* o)
    {
        Events names;
        for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            if (!c->isRemoved()) names.push_back(c->getTemplate()->getName());
        return names;
    }

    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

TEST_F(ScriptedArmorTest, TankPassesItsDamageLevelsAndShowsTheirEffects)
{
    // The property lines name no template and go to the one created last, so the tank has to come
    // after its effects. Both losses over time are 0, so the hit points change by the stages'
    // damage alone.
    lines("ObjectTemplate.create SimpleObject e_smoke\n"
          "ObjectTemplate.create SimpleObject e_fire\n"
          "ObjectTemplate.create SimpleObject e_wreck\n"
          "ObjectTemplate.create SimpleObject tank\n"
          "ObjectTemplate.hasArmor 1\n"
          "ObjectTemplate.maxHitPoints 100\n"
          "ObjectTemplate.hitPoints 100\n"
          "ObjectTemplate.criticalDamage 30\n"
          "ObjectTemplate.hpLostWhileUpSideDown 0\n"
          "ObjectTemplate.hpLostWhileCriticalDamage 0\n"
          "ObjectTemplate.addArmorEffect 60 e_smoke 0/2/0\n"
          "ObjectTemplate.addArmorEffect 30 e_fire 0/1/0\n"
          "ObjectTemplate.addArmorEffect 30 e_smoke 0/3/0\n"
          "ObjectTemplate.addArmorEffect 0 e_wreck 0/0/0");
    IObjectTemplate* tank = templates().findTemplate("tank");
    ASSERT_NE(tank, nullptr);
    auto* o = static_cast<SimpleObject*>(tank->createObject());
    ASSERT_NE(o, nullptr);
    owners.push_back(o);
    auto* armor = interfaceCast<IArmor>(o->getComponent(ComponentId::Armor, IArmor::IID));
    ASSERT_NE(armor, nullptr);
    EXPECT_EQ(armor->getHitPoints(), 100.0f);

    struct Stage
    {
        float damage;
        Events children;
        bool damaged, destroyed;
    };
    // The hit points run 100, 55, 25, 5 and below 0. Nothing covers 100, 55 falls under 60, 25 and
    // 5 fall under 30 and are also below the critical 30, and the wreck takes entry 0.
    const Stage stages[] = {
        {0.0f, {}, false, false},
        {45.0f, {"e_smoke"}, false, false},
        {30.0f, {"e_fire", "e_smoke"}, true, false},
        {20.0f, {"e_fire", "e_smoke"}, true, false},
        {10.0f, {"e_wreck"}, true, true},
    };
    for (const Stage& s : stages)
    {
        // The amounts are steps and not totals, and a loss is a negative change. The first stage
        // skips the call to look at the untouched tank.
        if (s.damage > 0.0f) o->changeHitPoints(-s.damage);
        // The object's own update passes the frame on to its armour, so the test does not call the
        // armour itself.
        o->update(0.1f, 3);
        manager().processRemovals();
        EXPECT_EQ(childNames(o), s.children) << armor->getHitPoints();
        EXPECT_EQ(o->getIsDamaged(), s.damaged) << armor->getHitPoints();
        EXPECT_EQ(o->getIsDestroyed(), s.destroyed) << armor->getHitPoints();
    }
    // The wreck's offset is 0/0/0, unlike those of the smoke and the fire, so the child seen here
    // is at the place its script line gave.
    EXPECT_EQ(*o->getFirstChild()->getLocalPosition(), Vec3(0, 0, 0));
}
