// The application's module list: the engine and game modules in their fixed registration
// order. Each slot holds the modules of one subsystem; a subsystem whose library is part of
// the build puts its module objects in its slot (installModule, from a static initialiser or
// before start-up), ranked by a place within the slot so that libraries sharing a slot keep
// their order whichever initialiser runs first; the memory, math and file-layer modules are
// filled here. Empty slots are skipped.
//
//   installModule(ModuleSlot::Renderer, rendererModule());
//   installModule(ModuleSlot::World, fxModule(), WorldPlace::Effects);
//   for (ClassModule* m : applicationModules()) classRegistry().registerModule(m);
#pragma once

#include "foundation/ClassRegistry.h"

#include <vector>

namespace kv
{
enum class ModuleSlot : int
{
    Game,        // game server and client, the game's console bindings
    Memory,      // memory pools, Debug, Memory and Profiler console objects
    Math,        // console names of the vector types
    IoCore,      // control maps, null managers, the file layer's singletons
    IoClasses,   // file manager, file systems, archive handlers, streams
    Input,       // DirectInput device manager
    IoResources, // resource and cache managers
    Renderer,    // renderer singletons, renderers, views, textures, shaders, window
    Geometry,    // geometry templates, terrain, collision meshes
    World,       // world singletons and objects, templates, effects, physics
    Network,     // networkable classes, net client and server
    GameObjects, // the game's own object classes
    Sound,       // console object "Sound"
    Tools,       // editors, ray tracer, benchmark, lexicon, AI debug tools
    Gui,         // the GUI framework's engine side
    Count,
};

// Places within the World slot: the world's own modules, then physics, then the effects.
namespace WorldPlace
{
constexpr int Objects = 0;
constexpr int Physics = 10;
constexpr int Effects = 20;
} // namespace WorldPlace

// Adds a module to its slot at its place (modules of equal place keep their install
// order); a module already in the slot is not added twice.
void installModule(ModuleSlot slot, vesk::tyr3::ClassModule* module, int place = 0);
// Takes a module out of its slot (tests); answers whether it was there.
bool removeModule(ModuleSlot slot, vesk::tyr3::ClassModule* module);
// The filled slots in list order.
std::vector<vesk::tyr3::ClassModule*> applicationModules();
// Calls each module's shutdown hook (console unregistration), last module first.
void unregisterApplicationModules();
} // namespace kv
