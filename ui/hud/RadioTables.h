// The radio vocabulary of the HUD: the message ids with their lexicon keys, sound numbers
// and hand signs, the mouth-shape strings a soldier's face speaks per radio voice, the radio
// command menu's pages and the rate limit of sending.
//
//   getRadioMouthShapes(1, RMLocalMedic) == "MIMI"
//   const LocalRadioEntry* e = localRadioEntry(RMLocalTakeCover);   // key, sound 10, no sign
//   i32 id = radioMessageForKey(2, 2, 1, 3);                        // RMReinforcement
#pragma once

#include "foundation/Types.h"
#include "game/RadioMessages.h"

#include <string>

namespace kv::ui::hud
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;

// The radio messages, shared with the AI (game/RadioMessages.h).
using RadioMessage = kv::game::RadioMessage;
using enum kv::game::RadioMessage;

struct TeamRadioEntry
{
    const char* key;
    i32 sound;
};

struct LocalRadioEntry
{
    const char* key;
    i32 sound;
    // -1: none; else the animation state that many places after "HandSign_Freeze".
    i32 handSign;
};

// The team radio entry of the id; null for the control-point ids (22 to 28) and every id
// without one.
const TeamRadioEntry* teamRadioEntry(i32 id);
// The local radio entry of the id; null outside 29 to 54 and for 33, 34, 35 and 50.
const LocalRadioEntry* localRadioEntry(i32 id);
// The control-point calls: the point's owner is the sender's team, or not.
inline constexpr TeamRadioEntry DefendEntry{"RADIO_DEFEND", 22};
inline constexpr TeamRadioEntry AttackEntry{"RADIO_ATTACK", 21};

// The mouth shapes of one voice (0 West, 1 Isle, 2 East, 3 North, 4 Coast) for the local
// radio id; empty outside 29 to 54 and for ids without an entry.
std::string mouthShapesVoice0(i32 id);
std::string mouthShapesVoice1(i32 id);
std::string mouthShapesVoice2(i32 id);
std::string mouthShapesVoice3(i32 id);
std::string mouthShapesVoice4(i32 id);
// The voice's table; empty for any other voice.
std::string getRadioMouthShapes(i32 voice, i32 id);

// Team radio: ids up to 28, 50 and 55 to 59; the others travel as local radio.
bool isTeamRadioMessage(i32 id);

// The radio command menu: RadioCategory 0 closed, 8 the category list, 1 to 7 a page.
struct RadioMenuState
{
    i32 category = 0;
    // The open page was reached straight from the closed menu.
    bool directOpen = true;
};
// One radio key (1 to 8). Returns the message a page's key chose (0 none); onPage tells
// whether the key was taken by a category page (which then closes).
i32 pressRadioMenuKey(RadioMenuState& menu, i32 key, i32 gameMode, i32 numberOfControlPoints, bool& onPage);
// The message key k chooses on the page; 0 for none.
i32 radioMessageForKey(i32 page, i32 key, i32 gameMode, i32 numberOfControlPoints);

// Seven messages in a burst; then each one needs 4 quiet seconds since the last attempt.
struct RadioRateLimit
{
    static constexpr i32 Burst = 7;
    static constexpr f32 Pause = 4.0f;
    i32 count = 0;
    f32 clock = 0.0f;
    f32 lastTime = 0.0f;
    // True when the message may go; a refused attempt restarts the wait.
    bool admit();
    // One frame: the clock grows, the count drops by one after a pause.
    void advance(f32 frameTime);
};
} // namespace kv::ui::hud
