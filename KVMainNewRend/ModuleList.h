// The application's module list: the engine and game modules in their fixed registration
// order. Each slot names a module; a subsystem whose library is part of the build puts its
// module object in its slot (installModule, from a static initialiser or before start-up);
// the memory, math and file-layer modules are filled here. Empty slots are skipped.
//
//   installModule(ModuleSlot::Renderer, rendererModule());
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

void installModule(ModuleSlot slot, vesk::tyr3::ClassModule* module);
// The filled slots in list order.
std::vector<vesk::tyr3::ClassModule*> applicationModules();
// Calls each module's shutdown hook (console unregistration), last module first.
void unregisterApplicationModules();
} // namespace kv
