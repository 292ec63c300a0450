// The words of input: game inputs (the shell's and menus' keys), player inputs (what drives
// a player's object), control modes (how a key becomes a trigger) and the device words a
// control map reads: device flags, axes, buttons and key codes. The console reads the
// device words in scripts through the four argument types registered here:
//
//   registerInputConsoleTypes();   // "InputDeviceFlags", "InputDeviceAxes", ...
//   ControlMap.addKeyToTriggerMapping c_GIMenu IDFKeyboard IDKey_Escape c_CMNonRepetive
//
// The c_GI, c_PI and c_CM console constants are the io core module's.
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::io
{
using GameInputId = u32;
using PlayerInputId = u32;

constexpr u32 GameInputCount = 39; // 0 to 38
constexpr GameInputId c_GIMenu = 0;
constexpr GameInputId c_GIToggleConsole = 1;
constexpr GameInputId c_GIEscape = 2;
constexpr GameInputId c_GIUp = 3;
constexpr GameInputId c_GIDown = 4;
constexpr GameInputId c_GILeft = 5;
constexpr GameInputId c_GIRight = 6;
constexpr GameInputId c_GIPageUp = 12;
constexpr GameInputId c_GIPageDown = 13;
constexpr GameInputId c_GIOk = 20;
constexpr GameInputId c_GICancel = 21;
constexpr GameInputId c_GIToolTip = 24;
constexpr GameInputId c_GITogglePause = 25;
constexpr GameInputId c_GIMouseLookX = 26;
constexpr GameInputId c_GIMouseLookY = 27;
constexpr GameInputId c_GIInGameMenu = 28;
constexpr GameInputId c_GISayAll = 29;
constexpr GameInputId c_GISayTeam = 30;
constexpr GameInputId c_GIMouseWheelUp = 31;
constexpr GameInputId c_GIMouseWheelDown = 32;
constexpr GameInputId c_GIQuit = 33;
constexpr GameInputId c_GITab = 34;
constexpr GameInputId c_GIShowScoreBoard = 35;
constexpr GameInputId c_GIEnter = 36;
constexpr GameInputId c_GIDelete = 37;
constexpr GameInputId c_GIBack = 38;
constexpr GameInputId c_GINone = 39;

constexpr u32 PlayerInputCount = 52; // 0 to 51
constexpr PlayerInputId c_PIYaw = 0;
constexpr PlayerInputId c_PIPitch = 1;
constexpr PlayerInputId c_PIRoll = 2;
constexpr PlayerInputId c_PIThrottle = 3;
constexpr PlayerInputId c_PIMouseLookX = 4;
constexpr PlayerInputId c_PIMouseLookY = 5;
constexpr PlayerInputId c_PICameraX = 6;
constexpr PlayerInputId c_PICameraY = 7;
constexpr PlayerInputId c_PIFire = 8;
constexpr PlayerInputId c_PIAction = 9;
constexpr PlayerInputId c_PIUse = 10;
constexpr PlayerInputId c_PIMouseLook = 11;
constexpr PlayerInputId c_PIMenuSelect1 = 14; // to c_PIMenuSelect1 + 5 for the sixth
constexpr PlayerInputId c_PIMenuSelect9 = 22;
constexpr PlayerInputId c_PIAltFire = 23;
constexpr PlayerInputId c_PIReload = 24;
constexpr PlayerInputId c_PIToggleCameraMode = 26;
constexpr PlayerInputId c_PIToggleCamera = 27;
constexpr PlayerInputId c_PICameraMode1 = 30; // to c_PICameraMode1 + 3 for the fourth
constexpr PlayerInputId c_PIRadio1 = 34; // to c_PIRadio1 + 7 for the eighth
constexpr PlayerInputId c_PIScreenShot = 42;
constexpr PlayerInputId c_PIToolTip = 43;
constexpr PlayerInputId c_PISayAll = 44;
constexpr PlayerInputId c_PISayTeam = 45;
constexpr PlayerInputId c_PINextItem = 46;
constexpr PlayerInputId c_PIPrevItem = 47;
constexpr PlayerInputId c_PICommunication = 48;
constexpr PlayerInputId c_PIShowScoreBoard = 49;
constexpr PlayerInputId c_PIMap = 50;
constexpr PlayerInputId c_PIZoomMap = 51;
constexpr PlayerInputId c_PINone = 52;

// Control modes, seconds; compared exactly.
constexpr f32 c_CMPushAndHold = 0.0f;
constexpr f32 c_CMNonRepetive = 10000.0f;
constexpr f32 c_CMMinFallTime = 0.001f;

// InputDeviceFlags: one bit per device.
constexpr u32 IDFNone = 0;
constexpr u32 IDFMouse = 1;
constexpr u32 IDFKeyboard = 2;
constexpr u32 IDFGameController_0 = 4;
constexpr u32 IDFGameController_1 = 8;
constexpr u32 IDFGameController_2 = 16;
constexpr u32 IDFGameController_3 = 32;
constexpr u32 IDFAll = 0xFFFFFFFFu;

// InputDeviceButtons are masks: IDButton_n is bit n.
constexpr u32 IDButton_0 = 1;

// InputDeviceKeys that the code names.
constexpr u32 IDKey_Escape = 1;
constexpr u32 IDKey_Enter = 28;
constexpr u32 IDKey_Grave = 41;
constexpr u32 IDKey_Home = 199;
constexpr u32 IDKey_End = 207;
constexpr u32 IDKey_Unknown = 255;

// The device words: the value of a word, or the type's default (0; 255 for keys) when
// the word is not one of its names. Names are compared exactly, with case.
u32 inputDeviceFlagsFromName(const std::string& word);
u32 inputDeviceAxisFromName(const std::string& word);
u32 inputDeviceButtonFromName(const std::string& word);
u32 inputDeviceKeyFromName(const std::string& word);
// The first name of a key code ("IDKey_F1" for 59); empty when the code has none.
std::string inputDeviceKeyName(u32 key);

// Registers the four device types with the console (once; later calls do nothing). Their
// readers give the defaults above for a word that is no name, log it, and remember it
// for the console member that reads it (takeUnknownInputWords).
void registerInputConsoleTypes();
// True when a console reader met a word that is no name since the last call; clears it.
bool takeUnknownInputWords();
} // namespace vesk::tyr3::io
