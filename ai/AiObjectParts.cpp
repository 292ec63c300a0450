/*
 * Connects world objects to the AI through one static hook, which the world calls as objects are
 * built, started, updated or changed. Attaching looks a name up first among the AI templates, then
 * among the weapon templates, and stores the new part as a component of the object. Later calls
 * find the part again with AiUnit::of or AiWeapon::of and skip objects that have none.
 */
#include "ai/AiObjectParts.h"

#include "ai/AIMain.h"
#include "ai/AITemplateManagers.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"

#include "world/IObjectManager.h"
#include "world/PlayerControl.h"
#include "world/SimpleObject.h"

#include <map>

namespace vesk::tyr3::ai
{
namespace
{
class ObjectAiHook final : public world::IObjectAiHook
{
public:
    void attachParts(world::IObject* object, const std::string& aiTemplate) override
    {
        AIMain* ai = getAIMain();
        if (!ai || !ai->isInitiated()) return;
        attachObjectAiParts(object, aiTemplate);
    }
    void initParts(world::IObject* object) override
    {
        AiUnit* unit = AiUnit::of(object);
        // A player-control object's unit is not started here; initVehicleParts starts a unit
        // without this test.
        if (unit && !queryInterfaceAs<world::IPlayerControlObject>(object)) unit->initialize();
        if (AiWeapon* weapon = AiWeapon::of(object)) weapon->attach();
    }
    void initVehicleParts(world::IObject* object) override
    {
        if (AiUnit* unit = AiUnit::of(object)) unit->initialize();
    }
    void updateObject(world::IObject* object) override
    {
        if (AiUnit* unit = AiUnit::of(object))
            if (AIMain* ai = getAIMain()) ai->updateObjectAI(unit);
    }
    void setTeam(world::IObject* object, i32 team) override
    {
        world::IObject* root = object ? object->getRootParent() : nullptr;
        // Team and item changes may arrive on a child object, so the unit is sought on the root;
        // an object with no root parent stands for itself.
        if (AiUnit* unit = AiUnit::of(root ? root : object)) unit->setSide(team);
    }
    void itemsChanged(world::IObject* object) override
    {
        world::IObject* root = object ? object->getRootParent() : nullptr;
        if (AiUnit* unit = AiUnit::of(root ? root : object)) unit->onItemsChanged();
    }
};

ObjectAiHook hook;
} // namespace

void installObjectAiHook()
{
    world::setObjectAiHook(&hook);
}

void removeObjectAiHook()
{
    // Clears the hook only while it is this one, so another installed hook stays in place.
    if (world::objectAiHook() == &hook) world::setObjectAiHook(nullptr);
}

void attachObjectAiParts(world::IObject* object, const std::string& name)
{
    AITemplateManager* templates = getAITemplateManager();
    AITemplate* t = templates ? templates->find(name) : nullptr;
    if (t)
    {
        if (AiUnit* unit = AiUnitFactory::create(t, 0, object))
        {
            object->setComponent(world::ComponentId::AiUnitPart, unit);
            // Drops the creation reference; from here the object's component keeps the unit.
            unit->release();
        }
        // A name found among the AI templates ends the search, even when no unit could be created.
        return;
    }
    WeaponTemplateManager* weapons = getWeaponTemplateManager();
    WeaponTemplate* w = weapons ? weapons->find(name) : nullptr;
    if (!w) return;
    if (AiWeapon* weapon = AiWeaponFactory::create(w, true, object))
    {
        object->setComponent(world::ComponentId::AiWeaponPart, weapon);
        weapon->release();
    }
}

void detachAllObjectAiParts()
{
    world::IObjectManager* objects = world::objectManager();
    if (!objects) return;
    const std::map<u32, world::IObject*>* all = objects->getObjects();
    if (!all) return;
    for (const auto& [id, o] : *all)
    {
        if (AiUnit::of(o)) o->setComponent(world::ComponentId::AiUnitPart, nullptr);
        if (AiWeapon* weapon = AiWeapon::of(o))
        {
            // Detached while the object still holds it, since clearing the component may drop the
            // last reference.
            weapon->detach();
            o->setComponent(world::ComponentId::AiWeaponPart, nullptr);
        }
    }
}
} // namespace vesk::tyr3::ai
