// The console window: the console's last 20 lines shown over the picture on a translucent
// band (with graphics), or written straight into the application window every frame (the
// window-only mode of a server that runs without a renderer). Over the picture, a line wider
// than the window goes on in the next row, broken after a word where one fits; the console
// then keeps its lines whole up to the longest edit line, so that the window, not the
// console's line width, decides where they break.
//
//   console.createConsoleBand();                 // start-up
//   console.drawConsole(font);                   // frame render, console open
//   console.paintConsoleWindow();                // frame loop without graphics, console open
//
// The lines drawn last are kept (drawnLines, windowText) with the positions they are drawn
// at, so that the window text can be checked without a font or a screen.
#pragma once

#include "KVMainNewRend/services/FxService.h"

#include <functional>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class ScreenQuad;
class ITexture;
} // namespace vesk::tyr3::rend

namespace kv
{
// One line of text as it is drawn: top-left corner in pixels.
struct TextLine
{
    i32 x = 0;
    i32 y = 0;
    std::string text;
    bool operator==(const TextLine&) const = default;
};

// What the window-only text output did in its last paint.
struct WindowText
{
    bool cleared = false; // the text rectangle was filled black
    std::vector<TextLine> lines;
    u32 paints = 0;
};

class ConsoleWindow
{
public:
    static constexpr i32 LineCount = 20;
    // The line height used when no font exists in this build.
    static constexpr i32 DefaultLineHeight = 11;

    ConsoleWindow() = default;
    ~ConsoleWindow();
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    // The band behind the drawn console: the white texture over the whole viewport, the
    // quad's alpha alone (blend mode 1), alpha 0.5. False when the texture is missing. The
    // main console's lines are then kept whole up to the longest edit line.
    bool createConsoleBand();
    // The band resized to the rows and drawn, then the rows with the font: the last 20 rows
    // of the lines broken to the viewport's width.
    void drawConsole(IFont* font);
    // Prepares the window text output; false without a window.
    bool beginWindowText(bool windowOpen);
    void paintConsoleWindow(bool windowOpen);
    // The statistics page or the frame-rate lines (given by the caller at their window
    // positions) or nothing; the window is cleared first.
    void paintStatisticsWindow(bool windowOpen, const std::vector<TextLine>& statisticLines);
    // Shutdown: the band's texture, then the band.
    void releaseBand();

    bool bandShown = true;
    vesk::tyr3::rend::ScreenQuad* band = nullptr;
    vesk::tyr3::rend::ITexture* bandTexture = nullptr;
    // The lines of the last drawConsole.
    std::vector<TextLine> drawnLines;
    i32 lastBandHeight = 0;
    WindowText windowText;

private:
    void fillWindow(const std::vector<std::string>& lines);
    bool windowTextActive = false;
};

// Up to `count` recent console lines of the main console; false without a console.
bool recentConsoleLines(i32 count, std::vector<std::string>& lines);

// The rows that show a line in `width` pixels, `measure` giving a text's width: a row ends
// after the last word that fits (its blank stays at the end), or inside a word that is wider
// than the row by itself; a row after the first starts with one blank, as the console's own
// continuation lines do. A measure of 0 (a font that cannot measure) or no width keeps the
// line whole.
std::vector<std::string> wrapConsoleLine(const std::string& line, i32 width,
                                         const std::function<i32(const std::string&)>& measure);
} // namespace kv
