// The AI's process-wide objects and their life: the handle table, the AI registry, the four
// template managers, the behaviour registry, the AI settings and the bot queries, made in that
// order by the AI module's start-up, which also makes the strategic-area and landing-zone
// managers (they live to the end of the run; "AI.kill" empties them). "AI.kill" deletes the
// others (not the bot queries) and "AI.reset" makes them anew, the registry last. "AI.init"
// makes the AI main object and installs the AI's server hooks, through which the game server
// runs the AI update each simulation frame and asks whether bots are in play.
//
//   startAI();                 // module start-up: the singletons, once
//   initAI(0);                 // AI.init
//   std::string t = resetAI(); // "AI reseted."
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class AISettings;

// Makes, in the start-up order, whichever AI singleton does not exist.
void startAI();
// The names of the singletons in the order startAI (or resetAI, with reset) makes them.
std::vector<std::string> aiSingletonOrder(bool reset);
// "AI.init": the AI main object (once) and the AI's server hooks.
void initAI(i32 argument);
// "AI.kill": empties and deletes every AI singleton; puts the server's stand-in hooks back.
std::string shutdownAI();
// "AI.reset": shutdownAI, then the singletons anew; no AI main object until the next init.
std::string resetAI();
// "aiSettings.createLODManager": the LOD manager, once per run.
std::string createLODManager(f32 lodDistance, f32 speedFactor);
// Deletes the LOD manager (tests: the program keeps it to the end).
void destroyLODManager();
// The settings the start-up made; null after a shutdown.
AISettings* aiSettingsObject();
// The AI update of one simulation frame: the clock, then the impacts within the AI's share.
void updateAI(f32 frameTime);
} // namespace vesk::tyr3::ai
