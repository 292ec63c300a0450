// Marks a player sees on a screenshot, found by their colour: the round dots of the spawn
// screen's map (a base in its team's colour, a spawn point, the ring of the chosen one), the
// menu buttons down a column, and the pointer moves that bring the pointer onto a found place
// from a corner.
//
//   const auto bases = spotsOf(shot, MapArea, isTeamBlue);
//   clickAfterMoveGroups(player, {{ToTopLeft, movesFromTopLeftTo(bases.front())}}, 60);
#pragma once

#include "KVMainNewRend/ScreenShot.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace e2etest
{
// A place in the 800 x 600 menu space, where the pointer moves.
struct MenuPoint
{
    float x = 0, y = 0;
};

// A rectangle of the menu space.
struct MenuArea
{
    float left = 0, top = 0, right = 800, bottom = 600;
};

// The spawn screen's map (the expanded HUD map, 512 units square at 280, 30), below the
// ticket counters that overlap its top.
inline constexpr MenuArea SpawnMapArea{280, 60, 792, 542};

// A colour test of one pixel (red, green, blue).
using PixelTest = std::function<bool(int r, int g, int b)>;

// The teams' colours as the map blends their marks over it, and the marks drawn in white (a
// spawn point) or yellow (the chosen spawn point's ring).
inline bool isTeamRed(int r, int g, int b)
{
    return r - g > 45 && r - b > 45;
}
inline bool isTeamBlue(int r, int g, int b)
{
    return b - r > 65 && b - g > 25;
}
inline bool isWhite(int r, int g, int b)
{
    return r > 240 && g > 240 && b > 240;
}
inline bool isYellow(int r, int g, int b)
{
    return r > 130 && g > 115 && b < 90 && r - b > 80;
}

// A mark found: its centre in the menu space and its size in screen pixels.
struct Spot
{
    MenuPoint at;
    int pixels = 0;
};

// The compact marks of the colour inside the area: connected pixels of the colour whose box is
// between `smallest` and `largest` menu units on a side and which fill at least half of it
// (a round dot; not a lake's edge, a text's stroke or a ring).
inline std::vector<Spot> spotsOf(const kv::ScreenPicture& shot, const MenuArea& area, const PixelTest& colour,
                                 float smallest = 5.0f, float largest = 18.0f)
{
    std::vector<Spot> spots;
    if (shot.width == 0 || shot.height == 0) return spots;
    const float sx = float(shot.width) / 800.0f, sy = float(shot.height) / 600.0f;
    const int x0 = int(area.left * sx), x1 = int(area.right * sx);
    const int y0 = int(area.top * sy), y1 = int(area.bottom * sy);
    const int w = int(shot.width);
    const auto matches = [&](int x, int y)
    {
        const kv::u8* p = &shot.pixels[(std::size_t(y) * shot.width + std::size_t(x)) * 4];
        return colour(p[2], p[1], p[0]);
    };
    std::vector<char> seen(std::size_t(shot.width) * shot.height, 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            if (seen[std::size_t(y) * w + x] || !matches(x, y)) continue;
            int count = 0, minX = x, maxX = x, minY = y, maxY = y;
            double sumX = 0, sumY = 0;
            stack.assign(1, {x, y});
            seen[std::size_t(y) * w + x] = 1;
            while (!stack.empty())
            {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++count;
                sumX += px;
                sumY += py;
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
                minY = std::min(minY, py);
                maxY = std::max(maxY, py);
                for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}})
                    if (nx >= x0 && nx < x1 && ny >= y0 && ny < y1 && !seen[std::size_t(ny) * w + nx] &&
                        matches(nx, ny))
                    {
                        seen[std::size_t(ny) * w + nx] = 1;
                        stack.push_back({nx, ny});
                    }
            }
            const float boxW = float(maxX - minX + 1) / sx, boxH = float(maxY - minY + 1) / sy;
            const bool sized = boxW >= smallest && boxH >= smallest && boxW <= largest && boxH <= largest;
            const bool filled = 2 * count >= (maxX - minX + 1) * (maxY - minY + 1);
            if (sized && filled)
                spots.push_back({{float(sumX / count + 0.5) / sx, float(sumY / count + 0.5) / sy}, count});
        }
    return spots;
}

// Pixels of the colour in a rectangle of the menu space.
inline int pixelsIn(const kv::ScreenPicture& shot, const MenuArea& area, const PixelTest& colour)
{
    const float sx = float(shot.width) / 800.0f, sy = float(shot.height) / 600.0f;
    int found = 0;
    for (int y = int(area.top * sy); y < int(area.bottom * sy) && y < int(shot.height); ++y)
        for (int x = int(area.left * sx); x < int(area.right * sx) && x < int(shot.width); ++x)
        {
            const kv::u8* p = &shot.pixels[(std::size_t(y) * shot.width + std::size_t(x)) * 4];
            found += colour(p[2], p[1], p[0]);
        }
    return found;
}

// The square of the menu space around a place.
inline MenuArea around(const MenuPoint& p, float half)
{
    return {p.x - half, p.y - half, p.x + half, p.y + half};
}

// Dark and grey: a black outline as the map blends it (the map and the scene behind it have
// colour).
inline bool isDarkGrey(int r, int g, int b)
{
    return std::max({r, g, b}) < 110 && std::max({r, g, b}) - std::min({r, g, b}) < 25;
}

// Whether a dark pixel lies within `reach` screen pixels of the place in each of the four
// directions: the black rim round a drawn dot.
inline bool rimmed(const kv::ScreenPicture& shot, const MenuPoint& at, int reach)
{
    const int cx = int(at.x * float(shot.width) / 800.0f), cy = int(at.y * float(shot.height) / 600.0f);
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
    {
        bool dark = false;
        for (int step = 1; step <= reach && !dark; ++step)
        {
            const int x = cx + dx * step, y = cy + dy * step;
            if (x < 0 || y < 0 || x >= int(shot.width) || y >= int(shot.height)) break;
            const kv::u8* p = &shot.pixels[(std::size_t(y) * shot.width + std::size_t(x)) * 4];
            dark = isDarkGrey(p[2], p[1], p[0]);
        }
        if (!dark) return false;
    }
    return true;
}

// The spawn points drawn on the spawn screen's map: white dots in a black rim (a white patch of
// the scene behind the map has none).
inline std::vector<Spot> spawnPointsOf(const kv::ScreenPicture& shot)
{
    std::vector<Spot> dots = spotsOf(shot, SpawnMapArea, isWhite, 3.0f, 12.0f);
    std::erase_if(dots, [&](const Spot& dot) { return !rimmed(shot, dot.at, 10); });
    return dots;
}

inline float menuDistance(const MenuPoint& a, const MenuPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Pointer moves (counts for Debug.injectMouseMove, about 1.2 menu units a count) from the
// top-left corner, where a move of -2000 -2000 stops the pointer, to the place; and from the
// top-right corner.
inline std::string movesFromTopLeftTo(const MenuPoint& p)
{
    return std::to_string(int(std::lround(p.x / 1.2f))) + " " + std::to_string(int(std::lround(p.y / 1.2f)));
}
inline std::string movesFromTopRightTo(const MenuPoint& p)
{
    return std::to_string(int(std::lround((p.x - 800.0f) / 1.2f))) + " " +
           std::to_string(int(std::lround(p.y / 1.2f)));
}
inline const std::string FromAnywhereToTopLeft = "-2000 -2000";
inline const std::string FromAnywhereToTopRight = "2000 -2000";

// The spawn screen's Spawn button in the menu space.
inline constexpr MenuPoint SpawnButton{705, 299};

// The dark green face of a menu button (not the lighter one under the pointer).
inline bool isButtonFace(int r, int g, int b)
{
    return r >= 30 && r <= 60 && g >= 40 && g <= 70 && b >= 25 && b <= 50 && g > r && r > b;
}

// The buttons a column of the menu space crosses between two heights, from the top: the runs of
// button face at least `tallest` / 2 menu units tall (a letter's gap is shorter).
inline std::vector<MenuArea> buttonsDown(const kv::ScreenPicture& shot, float x, float top, float bottom,
                                         float tallest = 30.0f)
{
    std::vector<MenuArea> buttons;
    if (shot.width == 0 || shot.height == 0) return buttons;
    const float sx = float(shot.width) / 800.0f, sy = float(shot.height) / 600.0f;
    const int column = int(x * sx), y1 = std::min(int(bottom * sy), int(shot.height));
    int runStart = -1;
    for (int y = int(top * sy); y <= y1; ++y)
    {
        bool face = false;
        if (y < y1)
        {
            const kv::u8* p = &shot.pixels[(std::size_t(y) * shot.width + std::size_t(column)) * 4];
            face = isButtonFace(p[2], p[1], p[0]);
        }
        if (face && runStart < 0) runStart = y;
        if (!face && runStart >= 0)
        {
            if (float(y - runStart) / sy >= tallest / 2.0f)
                buttons.push_back({x, float(runStart) / sy, x, float(y) / sy});
            runStart = -1;
        }
    }
    return buttons;
}

inline MenuPoint centreOf(const MenuArea& area)
{
    return {(area.left + area.right) / 2.0f, (area.top + area.bottom) / 2.0f};
}
} // namespace e2etest
