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

// The clock of the frame loop (seconds): it paces the frames and the input ticks, so the game
// runs by it. Tests replace its source; null restores getTime (and unsteps the frames).
using FrameClock = f64 (*)();
void setFrameClock(FrameClock clock);
f64 frameClock();
// Stepped frames: the frame clock moves on by one input tick from frame to frame, and the
// frames are paced on its source by Renderer.lockFps, so that the game runs at lockFps ticks
// a second (as far as the machine keeps up): a dedicated server's game of bots watched by a
// test may run faster than the wall clock, and at its pace again while a client joins; a
// key a test holds over so many frames is held over as many ticks, however slow the frames.
void setSteppedFrames(bool on);
bool areFramesStepped();
// The environment variable that steps a run's frames ("1"); false when it does not (a value
// it cannot take is said in the log).
inline constexpr const char* SteppedFramesVariable = "KV2031_STEPPED_FRAMES";
bool takeSteppedFramesFromEnvironment();
// What the frame loop sleeps with while it waits for the next frame (until a deadline on
// the frame clock); tests replace it. Null restores sleepUntil (FramePacing.h).
using FrameSleeper = void (*)(f64 deadline);
void setFrameSleeper(FrameSleeper sleeper);
} // namespace kv
