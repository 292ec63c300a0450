// The world's class-registry modules and named singletons.
//
//   worldModule()           the object classes, the object manager, the material manager
//                           and the armour; its start-up makes the world object pool, the
//                           local-matrix pool and the armour pool
//   worldTemplatesModule()  the template manager and the template classes; its start-up
//                           enters the template type names
//   worldConsoleModule()    the seven world singletons and the world console front
//
// The application registers them (in that order) with the class registry, creates the
// singletons and runs the modules' start-up steps; replaceSpawnPointManager then puts
// the game's spawn point manager in place of the world's.
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::world
{
// The singletons' variables, filled by the class registry from worldConsoleModule's list.
namespace singletons
{
extern IBase* objectManager;
extern IBase* objectTemplateManager;
extern IBase* playerManager;
extern IBase* basicPhysicsSystem;
extern IBase* physicsNodeManager;
extern IBase* spawnPointManager;
extern IBase* responsePhysicsManager;
extern IBase* materialManager;
} // namespace singletons

ModuleClassList& worldClasses();
ModuleClassList& worldTemplateClasses();
ModuleClassList& worldConsoleClasses();
ClassModule* worldModule();
ClassModule* worldTemplatesModule();
ClassModule* worldConsoleModule();

// The world console front's descriptors (objects "Object" and "ObjectTemplate").
io::ConsoleMethodList& worldConsoleMethods();

// Releases the spawn point manager and makes one of classId in its place (null when
// the registry cannot make it). Answers the new instance.
IBase* replaceSpawnPointManager(u32 classId);

// Class and interface ids of the world singletons.
constexpr u32 SpawnPointManagerIID = 50310;
constexpr u32 SpawnPointManagerClassId = 50311;
constexpr u32 GameSpawnPointManagerClassId = 50312;
} // namespace vesk::tyr3::world
