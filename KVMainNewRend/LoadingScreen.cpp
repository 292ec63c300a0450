/*
 * Measures a level load and paints its progress from inside the file reads. Switching on primes
 * the shared LoadCounter with the size of an earlier load, the start time and the redraw callback;
 * draw() then turns those numbers into pictures at a limited rate. Switching off stores the byte
 * count if no count exists yet, and only then resets the counter.
 */
#include "KVMainNewRend/LoadingScreen.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/LoadCounter.h"
#include "foundation/Timer.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"

#include <cstdio>

namespace kv
{
using namespace vesk::tyr3;

// A folder given with or without its closing separator leads to the same file. An empty folder
// would give "/loadcounter.dat", so setActive() tests for that first.
std::string LoadingScreen::counterFileName(const std::string& folder)
{
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + "loadcounter.dat";
    return folder + "/loadcounter.dat";
}

void LoadingScreen::setActive(bool on, const Context& context, void (*redrawCallback)())
{
    // A repeated switch-on during a load must not restart the byte count and start time.
    if (on == active) return;
    LoadCounter& counter = LoadCounter::instance();
    // Before a level is chosen there is no level folder to keep the count in. A count the
    // level ships is read; one made here goes to the per-user copy of the level folder.
    const std::string file =
        context.levelFolder.empty() ? std::string() : io::perUserReadPath(counterFileName(context.levelFolder));
    if (on)
    {
        active = true;
        io::FileHandle in;
        u32 expected = 0;
        if (!file.empty() && in.open(file, io::OpenExisting, io::Read, 0))
        {
            // A file that opens but does not yield the number is treated like a missing one.
            if (!in.readU32(&expected)) expected = 0;
            in.close();
        }
        counter.expectedBytes = expected;
        counter.loadStartTime = f32(getTime());
        counter.byteCount = 0;
        counter.redrawCallback = redrawCallback;
        if (context.setSystemKeysEnabled) context.setSystemKeysEnabled(false);
        return;
    }
    LoadCounter::finish();
    active = false;
    io::FileManager* files = io::fileManager();
    if (files && !file.empty() && !files->exists(file))
    {
        // The count has to be taken before reset() at the end. It is stored lowest byte first:
        // 0x00012345 becomes 45 23 01 00.
        const u32 n = counter.byteCount;
        const u8 bytes[4] = {u8(n), u8(n >> 8), u8(n >> 16), u8(n >> 24)};
        files->writeFile(io::perUserPath(file), bytes, 4, true);
    }
    if (context.setSystemKeysEnabled) context.setSystemKeysEnabled(true);
    LoadCounter::reset();
}

void LoadingScreen::draw(const Context& context)
{
    const f64 now = getTime();
    // busy turns away a nested call, such as one reached through pumpMessages while a picture is
    // still being made.
    if (now < nextRedrawTime || busy) return;
    busy = true;
    lastLateness = f32(now - nextRedrawTime);
    if (context.pumpMessages) context.pumpMessages();

    if (!context.graphicsEnabled)
    {
        nextRedrawTime = now + RedrawInterval;
        // Without a renderer the window is only filled black.
        if (context.window) context.window->paintStatisticsWindow(context.windowOpen, {});
        busy = false;
        return;
    }
    // The next time is counted from now, not from the time that was missed. A picture due at 1.000
    // s but drawn at 1.200 s is 0.2 s late, and the next is due at about 1.233 s, so a long read
    // causes no burst of catch-up pictures.
    nextRedrawTime = now + RedrawInterval;

    rend::IRenderer* renderer = rend::getRenderer();
    if (renderer)
    {
        renderer->clear(rend::CF_Target | rend::CF_Depth, 0, 1.0f, 0);
        renderer->beginScene();
    }
    if (context.menu)
    {
        context.menu->drawLoadingPage(LoadCounter::getPercent(), lastLateness, context.font);
        context.menu->paint(context.font);
    }
    else
    {
        if (context.suspended)
        {
            busy = false;
            return;
        }
        drawProgressText(context.font);
    }
    if (renderer)
    {
        renderer->endScene();
        renderer->present();
    }
    ++pictures;
    busy = false;
}

void LoadingScreen::drawProgressText(IFont* font)
{
    const LoadCounter& counter = LoadCounter::instance();
    char text[3][512];
    const f32 percent = LoadCounter::getPercent();
    // The shift by 10 divides by 1024 and drops the rest: 2000 bytes show as 1KB.
    std::snprintf(text[0], sizeof text[0], "Loaded:%.0f percent %dKB(%dKB)", double(percent),
                  i32(counter.byteCount >> 10), i32(counter.expectedBytes >> 10));
    std::snprintf(text[1], sizeof text[1], "CurrentFile:%s", counter.currentFile.c_str());
    std::snprintf(text[2], sizeof text[2], "Time:%d seconds", i32(getTime() - f64(counter.loadStartTime)));
    // Filled before the font test, so the text can be read from lines even when nothing can be
    // drawn.
    lines = {{4, 4, text[0]}, {4, 20, text[1]}, {4, 36, text[2]}};
    if (!font) return;
    const u32 previous = font->getColor();
    font->setColor(0xFFFFFFFFu);
    for (const TextLine& line : lines)
        font->drawText(line.x, line.y, line.text);
    font->setColor(previous);
}
} // namespace kv
