// The AI parts of world objects: while the AI runs, an object whose template names an AI
// template gets an AI unit, and one whose template's AI name is a weapon template gets an
// AI weapon; init starts them and the object manager's update drives the units.
//
//   installObjectAiHook();   // AI.init
//   detachAllObjectAiParts(); removeObjectAiHook(); // before the AI's objects go
#pragma once

#include <string>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
void installObjectAiHook();
void removeObjectAiHook();
// Attaches the part for the AI name to the object (the hook's construction step).
void attachObjectAiParts(world::IObject* object, const std::string& aiTemplate);
// Takes the AI parts off every object of the object manager.
void detachAllObjectAiParts();
} // namespace vesk::tyr3::ai
