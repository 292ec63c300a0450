// The frame loop's process-wide state: the ring of typed characters that the window
// callback fills and the console (or chat and editor) drains, the flags the window
// messages raise, and the time of the last game update.
//
//   characterQueue().push('a');   // from WM_CHAR
//   u8 c; while (characterQueue().pop(c)) ...
#pragma once

#include "KVMainNewRend/Setup.h"

namespace kv
{
CharacterQueue& characterQueue();
// Characters the console toggle key types; the open console and the chat skip them.
bool isConsoleToggleCharacter(u8 c);

struct FrameLoopState
{
    f64 lastVideoFrameEnd = 0.0;
    f64 lastFrameStart = 0.0;
    f64 lastFrameEnd = 0.0;
    f32 gameUpdateTime = 0.0f;
    bool focusRegained = false;
    bool keyPressed = false;
};
FrameLoopState& frameLoopState();

// The clock of the frame loop (seconds); tests replace it. Null restores getTime. Frames back to
// back (Setup::framesBackToBack) move it ahead of its source.
using FrameClock = f64 (*)();
void setFrameClock(FrameClock clock);
f64 frameClock();
// What the frame loop sleeps with while it waits for the next frame (until a deadline on
// the frame clock); tests replace it. Null restores sleepUntil (FramePacing.h).
using FrameSleeper = void (*)(f64 deadline);
void setFrameSleeper(FrameSleeper sleeper);
} // namespace kv
