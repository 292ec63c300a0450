// Clicks and keys on the menu pages as a player gives them: the pointer starts at the screen's
// centre, moves about 1.2 pixels a mouse count and stops at the screen's edges, so targets are
// reached from the centre or a corner.
#pragma once

#include "ProgramRun.h"

#include <string>
#include <vector>

namespace e2etest::menuclicks
{
inline std::string moveBy(int countsX, int countsY)
{
    return "Debug.injectMouseMove " + std::to_string(countsX) + " " + std::to_string(countsY);
}

// Corners the pointer stops in.
inline const std::string ToTopLeft = moveBy(-2000, -2000);
inline const std::string ToTopRight = moveBy(2000, -2000);
inline const std::string ToBottomRight = moveBy(2000, 2000);
// The main menu's buttons, from the centre.
inline const std::string ToSinglePlayerButton = moveBy(0, -115);
inline const std::string ToHostButton = moveBy(0, -65);
inline const std::string ToJoinButton = moveBy(0, -15);
// From the bottom-right corner: a page's right bottom button (Host, Start), its left one
// (Back), the main menu's Leave game, and the question's Yes and No.
inline const std::string ToRightBottomButton = moveBy(-192, -90);
inline const std::string ToLeftBottomButton = moveBy(-475, -90);
inline const std::string ToLeaveGame = moveBy(-333, -98);
inline const std::string ToYes = moveBy(-417, -227);
inline const std::string ToNo = moveBy(-250, -227);

// A click: the pointer from the corner to the target, the button down over a few ticks.
inline void click(std::vector<ProgramStep>& steps, const std::string& corner, const std::string& target)
{
    steps.push_back({corner});
    steps.push_back({target});
    steps.push_back({Press});
    steps.push_back({Release, 20});
}
inline void key(std::vector<ProgramStep>& steps, const std::string& name, int framesAfter = 18)
{
    steps.push_back({"Debug.injectKey " + name + " 1", 4});
    steps.push_back({"Debug.injectKey " + name + " 0", framesAfter});
}
// A main menu button clicked from the centre, where the pointer starts.
inline std::vector<ProgramStep> fromCentre(const std::string& button)
{
    return {{button}, {Press}, {Release, 20}};
}
} // namespace e2etest::menuclicks
