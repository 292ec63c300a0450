/*
 * Assembles the world library's three class modules: the object classes, the template classes, and
 * the singletons together with the console front. Static links add the classes to their lists, and
 * each accessor wraps one list with its start-up function and, where given, its shutdown function.
 * Those functions create and release the pools, give template classes their script names and pass
 * the console descriptors to the registry. The singleton slots are shared state:
 * replaceSpawnPointManager swaps the content of one of them.
 */
#include "world/WorldConsoleModule.h"

#include "console/ConsoleRegistry.h"
#include "world/Armor.h"
#include "world/CompositeObject.h"
#include "world/LodSelectorTemplateManager.h"
#include "world/LodSelectors.h"
#include "world/MaterialManager.h"
#include "world/ObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerManager.h"
#include "world/QuadTreeCuller.h"
#include "world/SimpleObjectTemplate.h"
#include "world/WorldConsoleTypes.h"

namespace vesk::tyr3::world
{
namespace singletons
{
// Each slot's address goes into worldSingletonLinks below, paired with the interface and class ids
// of its singleton. A slot is null while its singleton does not exist.
IBase* objectManager = nullptr;
IBase* objectTemplateManager = nullptr;
IBase* playerManager = nullptr;
IBase* basicPhysicsSystem = nullptr;
IBase* physicsNodeManager = nullptr;
IBase* spawnPointManager = nullptr;
IBase* responsePhysicsManager = nullptr;
IBase* materialManager = nullptr;
} // namespace singletons

KV_MODULE_CLASS_LIST(worldClasses)
KV_MODULE_CLASS_LIST(worldTemplateClasses)
KV_MODULE_CLASS_LIST(worldConsoleClasses)
KV_CONSOLE_METHOD_LIST(worldConsoleMethods)

namespace
{
KV_REGISTER_CLASS(worldClasses, ObjectManager, ObjectManager::ClassId,
                  "vesk.tyr3.world.ObjectManager.Standard");
// This class and the two after it name createWorldObject as their factory instead of going through
// KV_REGISTER_CLASS.
const ClassLink worldObjectStandardLink(worldClasses(), ObjectStandard::ClassId,
                                        "vesk.tyr3.world.Object.Standard",
                                        &createWorldObject<ObjectStandard>);
const ClassLink worldCompositeStandardLink(worldClasses(), CompositeObjectStandard::ClassId,
                                           "vesk.tyr3.world.CompositeObject.Standard",
                                           &createWorldObject<CompositeObjectStandard>);
const ClassLink worldPlayerObjectLink(worldClasses(), PlayerObject::ClassId,
                                      "vesk.tyr3.world.PlayerObject.Standard",
                                      &createWorldObject<PlayerObject>);
KV_REGISTER_CLASS(worldClasses, PlayerManager, PlayerManager::ClassId,
                  "vesk.tyr3.world.PlayerManager.Standard");
KV_REGISTER_CLASS(worldClasses, Player, Player::ClassId, "vesk.tyr3.world.Player.Standard");
KV_REGISTER_CLASS(worldClasses, QuadTreeCuller, QuadTreeCuller::ClassId,
                  "vesk.tyr3.world.Culler.QuadTreeCuller");
KV_REGISTER_CLASS(worldTemplateClasses, SimpleObjectTemplate, SimpleObjectTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.SimpleObject");
// The manager's class belongs to the template module, while its singleton link sits in the console
// module's list.
KV_REGISTER_CLASS(worldTemplateClasses, ObjectTemplateManager, ObjectTemplateManager::ClassId,
                  "vesk.tyr3.world.ObjectTemplateManager.Standard");

// The eight world singletons, in this order.
const SingletonLink worldSingletonLinks[] = {
    {worldConsoleClasses(), "ObjectManager", &singletons::objectManager, IObjectManager::IID,
     ObjectManager::ClassId},
    {worldConsoleClasses(), "ObjectTemplateManager", &singletons::objectTemplateManager,
     ObjectTemplateManager::IID, ObjectTemplateManager::ClassId},
    {worldConsoleClasses(), "PlayerManager", &singletons::playerManager, IPlayerManager::IID,
     PlayerManager::ClassId},
    {worldConsoleClasses(), "BasicPhysicsSystem", &singletons::basicPhysicsSystem, 50130, 50131},
    {worldConsoleClasses(), "PhysicsNodeManager", &singletons::physicsNodeManager, 50240, 50241},
    {worldConsoleClasses(), "SpawnPointManager", &singletons::spawnPointManager, SpawnPointManagerIID,
     SpawnPointManagerClassId},
    {worldConsoleClasses(), "ResponsePhysicsManager", &singletons::responsePhysicsManager, 50270, 50271},
    {worldConsoleClasses(), "MaterialManager", &singletons::materialManager, IMaterialManager::IID,
     MaterialManager::ClassId},
};

// All three pools are attempted even if one fails: the first two results are stored, and
// createArmorPool stands first in the && so that it is not short-circuited. The module reports
// success only when all three were created.
bool worldModuleInit()
{
    const bool objects = createWorldPools();
    const bool selectors = createLodSelectorPool();
    return createArmorPool() && objects && selectors;
}

// Releases in the reverse order of creation: armor, selectors, then the world pools.
bool worldModuleShutdown()
{
    releaseArmorPool();
    releaseLodSelectorPool();
    releaseWorldPools();
    return true;
}

// Fails when the template manager does not exist yet, since the names are kept by it. They are the
// names a script passes as the first argument of ObjectTemplate.create.
bool worldTemplatesInit()
{
    ObjectTemplateManager* m = objectTemplateManager();
    if (!m) return false;
    static const struct
    {
        u32 classId;
        const char* typeName;
    } typeNames[] = {
        {TemplateClassId::Bundle, "Bundle"},
        {TemplateClassId::Camera, "Camera"},
        {TemplateClassId::EntryPoint, "EntryPoint"},
        {TemplateClassId::RotationalBundle, "RotationalBundle"},
        {TemplateClassId::SimpleObject, "SimpleObject"},
        {TemplateClassId::SpawnPoint, "SpawnPoint"},
        {TemplateClassId::FreeCamera, "FreeCamera"},
        {TemplateClassId::LodObject, "LodObject"},
    };
    for (const auto& t : typeNames)
        m->registerTypeName(t.classId, t.typeName);
    return true;
}

bool worldConsoleRegister()
{
    // Stands before the once-only guard, so a player manager that exists at a later call gets the
    // class name too.
    if (IPlayerManager* players = playerManager()) players->setClassName(Player::ClassId, "Player");
    // Registered once per process: the registry keeps descriptors until it goes.
    static bool registered = false;
    if (registered) return true;
    registered = true;
    registerWorldConsoleTypes();
    registerPlayerConsoleType();
    registerLodConsoleTypes();
    io::ConsoleRegistry& registry = io::consoleRegistry();
    // Hands over the list that the WorldMethod constructors filled.
    registry.registerMethods(worldConsoleMethods());
    for (const char* type : {"IObject*", "world::IObject*"})
        registry.addTypeAlias(type, "object");
    // Members declare their types in C++ spelling, for instance "IObjectTemplate*" for create and
    // "const IObjectTemplate*" for template. The aliases lead these to one registered name; a
    // result whose type name finds no converter would come out as empty text.
    for (const char* type : {"IObjectTemplate*", "world::IObjectTemplate*", "const IObjectTemplate*",
                             "const world::IObjectTemplate*"})
        registry.addTypeAlias(type, "objectTemplate");
    return true;
}

bool worldConsoleUnregister()
{
    // Goes together with the registered flag, which stays true: a later worldConsoleRegister does
    // not add the methods again and relies on them still being there.
    io::consoleRegistry().unregisterMethods(worldConsoleMethods()); // removes nothing
    return true;
}
} // namespace

// The module is built on the first call and the same pointer is returned from then on; it is not
// deleted here.
ClassModule* worldModule()
{
    static ClassModule* module =
        new StandardClassModule(worldClasses(), &worldModuleInit, &worldModuleShutdown);
    return module;
}

ClassModule* worldTemplatesModule()
{
    // No shutdown function is passed: worldTemplatesInit only registers names and creates no pool
    // to release.
    static ClassModule* module = new StandardClassModule(worldTemplateClasses(), &worldTemplatesInit);
    return module;
}

ClassModule* worldConsoleModule()
{
    static ClassModule* module =
        new StandardClassModule(worldConsoleClasses(), &worldConsoleRegister, &worldConsoleUnregister);
    return module;
}

IBase* replaceSpawnPointManager(u32 classId)
{
    // The old manager is released and its slot cleared before the new one is created, so code that
    // runs during creation finds null and not a released pointer.
    if (singletons::spawnPointManager)
    {
        singletons::spawnPointManager->release();
        singletons::spawnPointManager = nullptr;
    }
    // A null from createInstance is stored and returned as it is. The previous manager is gone by
    // then and does not come back, so callers should test the result.
    singletons::spawnPointManager = classRegistry().createInstance(classId, SpawnPointManagerIID);
    return singletons::spawnPointManager;
}
} // namespace vesk::tyr3::world
