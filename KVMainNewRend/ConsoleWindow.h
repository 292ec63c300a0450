// The console window: the console's last 20 lines shown over the picture on a translucent
// band (with graphics), or written straight into the application window every frame (the
// window-only mode of a server that runs without a renderer).
//
//   console.createConsoleBand();                 // start-up
//   console.drawConsole(font);                   // frame render, console open
//   console.paintConsoleWindow();                // frame loop without graphics, console open
//
// The lines drawn last are kept (drawnLines, windowText) with the positions they are drawn
// at, so that the window text can be checked without a font or a screen.
#pragma once

#include "KVMainNewRend/FxServices.h"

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
    // quad's alpha alone (blend mode 1), alpha 0.5. False when the texture is missing.
    bool createConsoleBand();
    // The band resized to the lines and drawn, then the lines with the font.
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
} // namespace kv
