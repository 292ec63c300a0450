// The rows of the four controls pages: which game and player inputs each page binds, in
// which order, with which trigger mode and under which control id the menu keeps their
// bindings. An axis row (empty mode) owns its id for the positive direction and id + 1 for
// the negative one. The tables are constant data; users pass a table as a span.
//
//   const ControlsPageAction* row = findControlsPageRow(InfantryControlsTable, "c_PIFire"); // id 13
#pragma once

#include "foundation/Types.h"

#include <array>
#include <span>
#include <string_view>

namespace vesk::tyr3::io
{
struct ControlsPageAction
{
    std::string_view actionName;  // the console constant, c_GI... or c_PI...
    std::string_view controlMode; // "c_CMNonRepetive", "c_CMPushAndHold", empty for an axis
    u32 id;                       // control id, 0 to 76

    constexpr bool isAxis() const { return controlMode.empty(); }
};

using ControlsPageTable = std::span<const ControlsPageAction>;

inline constexpr std::string_view CMNonRepetive = "c_CMNonRepetive";
inline constexpr std::string_view CMPushAndHold = "c_CMPushAndHold";

// Game inputs of the Common page.
inline constexpr std::array<ControlsPageAction, 6> GameControlsTable{{
    {"c_GISayAll", CMNonRepetive, 2},
    {"c_GISayTeam", CMNonRepetive, 3},
    {"c_GIInGameMenu", CMNonRepetive, 60},
    {"c_GITogglePause", CMNonRepetive, 64},
    {"c_GIShowScoreBoard", CMPushAndHold, 58},
    {"c_GIToolTip", CMNonRepetive, 65},
}};

// Player inputs of the Common page, shared by every vehicle.
inline constexpr std::array<ControlsPageAction, 22> CommonControlsTable{{
    {"c_PISayAll", CMNonRepetive, 2},
    {"c_PISayTeam", CMNonRepetive, 3},
    {"c_PIUse", CMPushAndHold, 0},
    {"c_PIMenuSelect9", CMNonRepetive, 1},
    {"c_PIMap", CMNonRepetive, 56},
    {"c_PIZoomMap", CMNonRepetive, 57},
    {"c_PIShowScoreBoard", CMPushAndHold, 58},
    {"c_PICameraMode1", CMNonRepetive, 4},
    {"c_PICameraMode2", CMNonRepetive, 5},
    {"c_PICameraMode3", CMNonRepetive, 42},
    {"c_PICameraMode4", CMNonRepetive, 61},
    {"c_PIToggleCameraMode", CMNonRepetive, 66},
    {"c_PIRadio1", CMNonRepetive, 69},
    {"c_PIRadio2", CMNonRepetive, 70},
    {"c_PIRadio3", CMNonRepetive, 71},
    {"c_PIRadio4", CMNonRepetive, 72},
    {"c_PIRadio5", CMNonRepetive, 73},
    {"c_PIRadio6", CMNonRepetive, 74},
    {"c_PIRadio7", CMNonRepetive, 75},
    {"c_PIRadio8", CMNonRepetive, 76},
    {"c_PIScreenShot", CMNonRepetive, 68},
    {"c_PIToolTip", CMNonRepetive, 65},
}};

inline constexpr std::array<ControlsPageAction, 18> InfantryControlsTable{{
    {"c_PIThrottle", {}, 6},
    {"c_PIYaw", {}, 8},
    {"c_PIAction", CMNonRepetive, 10},
    {"c_PIWalk", CMPushAndHold, 11},
    {"c_PIFire", CMPushAndHold, 13},
    {"c_PIReload", CMNonRepetive, 14},
    {"c_PIAltFire", CMPushAndHold, 15},
    {"c_PINextItem", CMNonRepetive, 16},
    {"c_PIPrevItem", CMNonRepetive, 17},
    {"c_PIMenuSelect1", CMNonRepetive, 18},
    {"c_PIMenuSelect2", CMNonRepetive, 19},
    {"c_PIMenuSelect3", CMNonRepetive, 20},
    {"c_PIMenuSelect4", CMNonRepetive, 21},
    {"c_PIMenuSelect5", CMNonRepetive, 22},
    {"c_PIMenuSelect6", CMNonRepetive, 23},
    {"c_PICrouch", CMPushAndHold, 24},
    {"c_PILie", CMNonRepetive, 25},
    {"c_PIDrop", CMNonRepetive, 59},
}};

inline constexpr std::array<ControlsPageAction, 13> LandSeaControlsTable{{
    {"c_PIThrottle", {}, 26},
    {"c_PIYaw", {}, 28},
    {"c_PIPitch", {}, 30},
    {"c_PIAltFire", CMPushAndHold, 34},
    {"c_PIMenuSelect1", CMNonRepetive, 35},
    {"c_PIMenuSelect2", CMNonRepetive, 36},
    {"c_PIMenuSelect3", CMNonRepetive, 37},
    {"c_PIMenuSelect4", CMNonRepetive, 38},
    {"c_PIMenuSelect5", CMNonRepetive, 39},
    {"c_PIMenuSelect6", CMNonRepetive, 40},
    {"c_PIFire", CMPushAndHold, 62},
    {"c_PINextItem", CMNonRepetive, 16},
    {"c_PIPrevItem", CMNonRepetive, 17},
}};

inline constexpr std::array<ControlsPageAction, 10> AirControlsTable{{
    {"c_PIThrottle", {}, 43},
    {"c_PIYaw", {}, 45},
    {"c_PIPitch", {}, 47},
    {"c_PIRoll", {}, 49},
    {"c_PIAltFire", CMPushAndHold, 51},
    {"c_PIMenuSelect1", CMNonRepetive, 53},
    {"c_PIMenuSelect2", CMNonRepetive, 54},
    {"c_PIMenuSelect3", CMNonRepetive, 55},
    {"c_PIFire", CMPushAndHold, 63},
    {"c_PIMouseLook", CMPushAndHold, 67},
}};

// The letters of the minimap grid's columns.
inline constexpr std::array<std::string_view, 8> GridLetterTable{"A", "B", "C", "D", "E", "F", "G", "H"};

// The first row of the table whose action name equals the name whole and with case; null when none.
constexpr const ControlsPageAction* findControlsPageRow(ControlsPageTable table, std::string_view actionName)
{
    for (const ControlsPageAction& row : table)
        if (row.actionName == actionName) return &row;
    return nullptr;
}
} // namespace vesk::tyr3::io
