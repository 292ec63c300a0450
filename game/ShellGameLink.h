// The shell's view of the current game object: the frame loop, the pause toggle and the
// start and stop of a game reach the game object through the shell's Game interface. The
// link is the shell's current game while a game object is current; stopping the game in
// the shell (setCurrentGame(nullptr)) releases the game object.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::world
{
class IObject;
}

namespace kv
{
struct GameStatistics;
}

namespace kv::game
{
class IGame;

// The statistics page's block of a controlled object: place, radius, disabled bit, its
// physics node, its engine's level and gear, the ground's material, the ghost-active byte.
void describeControlledObject(vesk::tyr3::world::IObject* object, GameStatistics& out);

// The control kind of the vehicle a player controls: an aircraft is steered by the mouse (the
// mouse-look kind, 1), other vehicles are kind 0; without a vehicle -1.
vesk::tyr3::i32 controlKindOf(vesk::tyr3::world::IObject* vehicle);

// Makes the shell's current game a link to the game (null: none).
void linkShellGame(IGame* game);
} // namespace kv::game
