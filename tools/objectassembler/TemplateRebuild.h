// Reloading a template from its script folder and rebuilding its objects: the folder of a
// template is one of the object folders below followed by its name (or its name less its last
// three characters) and "/", marked by the file "Objects.con" in it; a reload runs the
// folder's six scripts again (then the template's file the assembler saved in the level's
// "object/", when there is one) and puts a new object of the reloaded template at each place
// an old one stood.
//
//   rebuildTemplateObjects(car, true);    // the same places, physics running
//   rebuildTemplateObjects(car, false);   // mobile objects 4 units above the ground, at rest
//
// A template whose name is not one plain word, whose folder or scripts cannot be opened, or
// whose objects could not be rebuilt (it is not a SimpleObject) is refused with a log line
// before anything changes. Only objects that stand on their own are rebuilt: parts of other
// objects keep the old template. When the scripts no longer define the template, each object
// that could not be rebuilt is logged.
#pragma once

#include "foundation/MathTypes.h"

#include <array>
#include <string>

namespace vesk::tyr3::world
{
class IObjectTemplate;
}

namespace vesk::tyr3::tool
{
// The template flag that gives a template a script file of its own (F7).
constexpr u32 SaveInSeparateFileFlag = 1;
// The level folder the object assembler saves a template's scripts into (F9); a reload runs
// the saved file after the template folder's scripts, in their place.
constexpr const char* SavedTemplateFolder = "object/";

// The folders searched for a template's scripts, in search order.
extern const std::array<const char*, 12> TemplateFolderList;
// The scripts of a template folder in the order a reload runs them.
extern const std::array<const char*, 6> TemplateScriptNames;

// The template's folder ("Objects/Vehicles/Land/kv_car/"); false when no folder holds its
// "Objects.con". A name of three characters or fewer has no shortened form.
bool findTemplateFolder(std::string& folder, world::IObjectTemplate* t);
// Runs the folder's six scripts through the console, each whether or not an earlier failed.
void runTemplateScripts(const std::string& folder);
// Removes the template's descendants from the template manager, but not those saved in a file
// of their own, nor SimpleObject and Emitter templates (their descendants are still visited).
void removeChildTemplates(world::IObjectTemplate* t);
void rebuildTemplateObjects(world::IObjectTemplate* t, bool physicsEnabled);

// Each component rounded to the nearest thousandth, halves away from zero (-1.23456 gives
// -1.235, -0.0005 gives -0.001); a result of zero is +0.
Vec3 roundToThousandths(f32 x, f32 y, f32 z);
} // namespace vesk::tyr3::tool
