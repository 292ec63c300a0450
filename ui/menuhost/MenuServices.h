// Small services of the menu host that need no host: the names of the renderer's blend
// factors, the menu and voice languages and the HUD's bearing between two points.
//
//   blendFuncFromString("src_alpha") == 7;  blendFuncToString(2) == "ONE"
//   menuLanguageFor("German") == "German";  bearingBetween(0, 0, 0, -1, 0, 1) == pi / 4
#pragma once

#include "foundation/Types.h"

#include <string>

namespace kv::ui
{
class KVMenu;

// The program's menu host (through the application object), or null; the console members
// of the host are active while there is one.
KVMenu* programMenuHost();
bool hasProgramMenuHost();

// The blend factor number of the name (1 "ZERO" to 11 "SRC_ALPHA_SATURATE", any case); 0
// for another name.
vesk::tyr3::i32 blendFuncFromString(const std::string& name);
// The name of the number; empty outside 1 to 11.
std::string blendFuncToString(vesk::tyr3::i32 number);
// "Japanese" and "German" stay; every other installed language gives "UsEnglish".
std::string menuLanguageFor(const std::string& installedLanguage);
// The voice language of a soldier template (any case); empty for a template outside the table.
std::string voiceLanguageOfTemplate(const std::string& soldierTemplateName);
// The radio voice a side's army speaks with, from the side's soldier template: the red side
// (team 1) 3 (North, German) or 4 (Coast, Japanese), the blue side 0 (West, US English), 1 (Isle,
// English) or 2 (East, Russian); an army outside the side's set speaks the side's first voice.
vesk::tyr3::i32 armyRadioVoice(const std::string& soldierTemplateName, bool redSide);
// Each byte as one 16-bit unit.
std::u16string widenBytes(const std::string& text);
// A text for a log line: line breaks as blanks, other units past ASCII as '?'.
std::string logText(const std::u16string& text);
// Radians from 0 to 2 pi, from the first point to the second in the x/z plane.
vesk::tyr3::f32 bearingBetween(vesk::tyr3::f32 x1, vesk::tyr3::f32 y1, vesk::tyr3::f32 z1, vesk::tyr3::f32 x2,
                               vesk::tyr3::f32 y2, vesk::tyr3::f32 z2);
} // namespace kv::ui
