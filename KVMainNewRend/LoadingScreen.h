// The loading screen: while a level loads the main thread stays inside the file reads, so
// the load counter calls draw() from there. It draws at most 30 pictures a second: the menu
// host's loading page, or three lines of progress with the first font. Progress is the bytes
// read against what the same level read last time, kept in "<level folder>/loadcounter.dat"
// (one little-endian u32), written once by the first completed load of the level.
//
//   loading.setActive(true, context);   // level load starts (counter callback installed)
//   ... file reads call the redraw callback ...
//   loading.setActive(false, context);  // first frame afterwards
#pragma once

#include "KVMainNewRend/ConsoleWindow.h"
#include "KVMainNewRend/services/MenuService.h"

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace kv
{
using vesk::tyr3::f64;

class LoadingScreen
{
public:
    // What a redraw needs of the application.
    struct Context
    {
        bool graphicsEnabled = true;
        // The menu host that draws the loading page, or null for the progress lines.
        IMenuService* menu = nullptr;
        bool suspended = false;
        bool windowOpen = true;
        IFont* font = nullptr;
        ConsoleWindow* window = nullptr;
        // The level folder whose counter file is read and written.
        std::string levelFolder;
        // Blocks (false) or allows (true) the system keys.
        void (*setSystemKeysEnabled)(bool enable) = nullptr;
        // Pumps the window messages once.
        void (*pumpMessages)() = nullptr;
    };

    static constexpr f64 RedrawInterval = 0.033333335;

    // "<folder>/loadcounter.dat".
    static std::string counterFileName(const std::string& levelFolder);

    // Switching on reads the counter file and installs redrawCallback with the load counter;
    // switching off finishes the counter, writes the file when there is none yet and resets.
    void setActive(bool on, const Context& context, void (*redrawCallback)());
    bool isActive() const { return active; }
    // One redraw (the load counter's callback), skipped within 1/30 s of the last one.
    void draw(const Context& context);

    // The three progress lines of the last picture drawn without the menu interface.
    std::vector<TextLine> lines;
    u32 pictures = 0;
    f32 lastLateness = 0.0f;

private:
    void drawProgressText(IFont* font);

    bool active = false;
    f64 nextRedrawTime = 0.0;
    bool busy = false;
};
} // namespace kv
