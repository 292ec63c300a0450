// The console members of the application shell: the Debug settings bound to the
// application object, and a frame-delayed script run that scripts and tests use to act
// once the frame loop turns:
//
//   Debug.doNotDisplayErrorWindow 1          -> a fatal failure shows no message box
//   Debug.runScriptAfterFrames 5 Tests/Quit.con
//
// They are active only while the application object exists.
#pragma once

namespace kv
{
// Debug.useFrustumGrid's switch (off at start).
bool getUseFrustumGrid();

// Enters the members into the console registry (once; later calls change nothing).
void registerApplicationConsoleMembers();
// The `game` members of a hosted game: server settings, welcome lines, map list, joining.
void registerHostedGameConsoleMembers();
} // namespace kv
