// The animation start-up: a class module without classes whose start step enters the
// console object "AnimationStateMachine" and the constants c_True, c_False, c_AsmLooping
// and c_AsmPlayOnce, and makes the skeleton pools; its end step destroys the machine.
//
//   classRegistry().registerModule(animationModule());
//   animationModule()->init();
//   console.run("Animations/AnimationStates.con", ...);
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::geom
{
ClassModule* animationModule();
// The members of the console object "AnimationStateMachine".
io::ConsoleMethodList& animationConsoleMethods();
} // namespace vesk::tyr3::geom
