/*
 * Builds the world that game-rule tests run in, from a test game and a test soldier template
 * registered with the engine's class registry. The fixture's constructor works in an order the
 * later steps rely on: physics, class registration, module init, the script name of the soldier
 * type, the game itself, and last the script lines that create templates. Tests then get actors
 * from player and soldier, while create runs script lines and reads back the manager's active
 * object. Items reach the test game and the soldier's slots through the same interfaces the rules
 * use.
 */
#include "RulesTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/KVClassModule.h"
#include "world/ICamera.h"
#include "world/ObjectManager.h"
#include "world/physics/PhysicsModule.h"

#include <new>
#include <string>

namespace rulestest
{
namespace
{
constexpr u32 RulesGameClassId = 99131;
constexpr u32 TestSoldierTemplateClassId = 99132;

KV_MODULE_CLASS_LIST(rulesTestClasses)

template <class T> IBase* createTestClass(u32 iid, IBase* outer)
{
    // A RulesGame starts with one reference and its queryInterface adds none, so that first
    // reference passes to the caller. If the interface is refused, release drops it and the object
    // is deleted. An outer object is turned down before anything is made.
    if (outer) return nullptr;
    auto* made = new T;
    IBase* answer = made->queryInterface(iid);
    if (!answer) made->release();
    return answer;
}
const ClassLink rulesGameLink(rulesTestClasses(), RulesGameClassId, "test.kv.RulesGame",
                              &createTestClass<RulesGame>);
const ClassLink soldierTemplateLink(rulesTestClasses(), TestSoldierTemplateClassId,
                                    "vesk.tyr3.world.ObjectTemplate.TestSoldier",
                                    &createTestClass<TestSoldierTemplate>);

void registerRulesClasses()
{
    // The static's initialiser runs once per process, so the many fixtures of one run add the
    // module and its class ids a single time.
    static const bool registered = []
    {
        classRegistry().registerModule(new StandardClassModule(rulesTestClasses()));
        // Other fixtures of this program may have registered the game's classes already.
        if (std::string known; !classRegistry().getClassName(kv::game::ClassIds::PlayerControlObject, known))
            classRegistry().registerModule(kv::game::kvClassModule());
        return true;
    }();
    (void)registered;
}
} // namespace

// ---- game

u32 RulesGame::release()
{
    const u32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

IBase* RulesGame::queryInterface(u32 iid)
{
    // The server interface is answered only while server is true, so a test that clears the flag
    // makes this game look like a client's from then on.
    const bool answers =
        iid == IBase::IID || iid == kv::game::IGame::IID || (server && iid == kv::game::GameServerIID);
    return answers ? static_cast<kv::game::IGame*>(this) : nullptr;
}

void RulesGame::pickUpItem(IObject* item, IPlayer* player, IObject* vehicle, bool)
{
    ++pickUps;
    if (auto* part = queryInterfaceAs<world::IItem>(item)) part->onPickedUp(player, vehicle);
}

void RulesGame::dropItem(IObject* item, IPlayer*, IObject* vehicle, bool)
{
    ++drops;
    if (auto* part = queryInterfaceAs<world::IItem>(item)) part->onDropped(vehicle);
}

// ---- soldier

IBase* TestSoldier::queryInterface(u32 iid)
{
    if (iid == world::IPlayerControlObject::IID) return static_cast<world::IPlayerControlObject*>(this);
    if (iid == world::IItemContainer::IID) return static_cast<world::IItemContainer*>(this);
    return SimpleObject::queryInterface(iid);
}

IObject* TestSoldier::getItem(i32 index)
{
    auto it = slots.find(index);
    return it == slots.end() ? nullptr : it->second;
}

IObject* TestSoldier::removeItemObject(IObject* item)
{
    // The first slot that holds the item is emptied and the loop ends there, since erase
    // invalidates the iterator. A null item matches nothing, so removeItem on an empty slot gives
    // null.
    for (auto it = slots.begin(); it != slots.end(); ++it)
        if (item && it->second == item)
        {
            slots.erase(it);
            if (item->getParent() == this) removeChild(item);
            return item;
        }
    return nullptr;
}

u32 TestSoldierTemplate::getClassId()
{
    // This is the soldier's class id, not the id the template is registered under, so code that
    // asks for the class takes it for a soldier.
    return kv::game::ClassIds::KVSoldier;
}

world::IObjectTemplate* TestSoldierTemplate::castTo(u32 classId)
{
    return classId == kv::game::ClassIds::KVSoldier ? this : SimpleObjectTemplate::castTo(classId);
}

IObject* TestSoldierTemplate::createObject()
{
    return new (std::nothrow) TestSoldier(this);
}

// ---- fixture

RulesFixture::RulesFixture()
{
    // Objects with physics take their nodes from the physics pools, which stay for the run.
    world::physics::startPhysicsModule();
    registerRulesClasses();
    kv::game::kvClassModule()->init();
    templates().registerTypeName(TestSoldierTemplateClassId, "TestSoldier");
    rules = static_cast<RulesGame*>(kv::game::createGameInstance(RulesGameClassId));
    // ASSERT can't be used in a constructor, so a missing game is recorded as a failure and the
    // setup goes on with rules null.
    if (!rules) ADD_FAILURE() << "no rules game";
    game = nullptr;
    lines("ObjectTemplate.create Camera rules_cam\n"
          "ObjectTemplate.create TestSoldier rules_soldier\n"
          "ObjectTemplate.hasArmor 1\nObjectTemplate.maxHitPoints 100\nObjectTemplate.hitPoints 100\n"
          "ObjectTemplate.hpLostWhileCriticalDamage 0\nObjectTemplate.hpLostWhileUpSideDown 0");
}

RulesFixture::~RulesFixture()
{
    // The body runs before the members are destroyed, so objectHooks is still installed while the
    // objects go.
    manager().removeAllObjects();
}

kv::game::KVPlayer* RulesFixture::player(const std::string& name, i32 team)
{
    auto* p = kv::game::KVPlayer::from(players().createPlayer(kv::game::KVPlayer::ClassId, name, -1));
    if (!p) return nullptr;
    p->setTeam(team);
    p->setAlive(true);
    return p;
}

TestSoldier* RulesFixture::soldier(const Vec3& at, kv::game::KVPlayer* owner)
{
    auto* s = createAs<TestSoldier>("rules_soldier", at);
    if (!s) return nullptr;
    IObject* cam = templates().findTemplate("rules_cam")->createObject();
    // The camera is the soldier's child and is also listed in cameras, under its camera interface.
    s->addChild(cam);
    s->cameras.push_back(queryInterfaceAs<world::ICamera>(cam));
    if (owner)
    {
        owner->setVehicle(s, -1);
        owner->setSecondaryObject(s);
    }
    return s;
}

IObject* RulesFixture::create(const std::string& templateName, const Vec3& at)
{
    lines("Object.create " + templateName + "\nObject.absolutePosition " + vec(at));
    return manager().getActiveObject();
}

std::string RulesFixture::vec(const Vec3& v)
{
    return std::to_string(v.x) + "/" + std::to_string(v.y) + "/" + std::to_string(v.z);
}
} // namespace rulestest
