// The shell's view of the current game object: the frame loop, the pause toggle and the
// start and stop of a game reach the game object through the shell's Game interface. The
// link is the shell's current game while a game object is current; stopping the game in
// the shell (setCurrentGame(nullptr)) releases the game object.
#pragma once

namespace kv::game
{
class IGame;

// Makes the shell's current game a link to the game (null: none).
void linkShellGame(IGame* game);
} // namespace kv::game
