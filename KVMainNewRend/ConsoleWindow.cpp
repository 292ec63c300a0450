#include "KVMainNewRend/ConsoleWindow.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/ScreenQuad.h"
#include "console/IConsole.h"
#include "foundation/Log.h"

namespace kv
{
using namespace vesk::tyr3;

bool recentConsoleLines(i32 count, std::vector<std::string>& lines)
{
    if (!io::mainConsole) return false;
    io::mainConsole->getDisplayLines(count, lines);
    return true;
}

ConsoleWindow::~ConsoleWindow()
{
    releaseBand();
}

bool ConsoleWindow::createConsoleBand()
{
    releaseBand();
    rend::ITexture* texture = nullptr;
    if (rend::ITextureManager* textures = rend::getTextureManager())
    {
        textures->setMipmaps(false);
        texture = textures->getTexture("texture/white.tga");
        textures->setMipmaps(true);
        if (!texture) return false;
        if (!queryInterfaceAs<rend::ITexture2D>(texture))
        {
            texture->release();
            return false;
        }
    }
    // Without a texture manager in this build the band has no texture: the stage then
    // samples white, which is what the white texture gives.
    bandTexture = texture;
    band = new rend::ScreenQuad(texture, Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f), 1, 0.5f);
    return true;
}

void ConsoleWindow::releaseBand()
{
    if (bandTexture) bandTexture->release();
    bandTexture = nullptr;
    delete band;
    band = nullptr;
}

void ConsoleWindow::drawConsole(IFont* font)
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!io::mainConsole || !renderer)
    {
        KV_LOG_ERROR << "io::mainConsole " << static_cast<const void*>(io::mainConsole);
        return;
    }
    std::vector<std::string> lines;
    recentConsoleLines(LineCount, lines);
    const i32 h = (font ? font->getLineHeight() : DefaultLineHeight) + 1;
    if (bandShown && band)
    {
        u32 x = 0, y = 0, w = 0, viewportHeight = 0;
        renderer->getViewport(&x, &y, &w, &viewportHeight);
        lastBandHeight = h * i32(lines.size()) + 4;
        if (viewportHeight) band->setSize(Vec2(1.0f, f32(lastBandHeight) / f32(viewportHeight)));
        band->draw();
    }
    drawnLines.clear();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        TextLine line{2, h * i32(i) + 2, lines[i]};
        if (font) font->drawText(line.x, line.y, line.text);
        drawnLines.push_back(std::move(line));
    }
}

bool ConsoleWindow::beginWindowText(bool windowOpen)
{
    if (windowTextActive) return true;
    if (!windowOpen) return false;
    windowTextActive = true;
    return true;
}

void ConsoleWindow::fillWindow(const std::vector<std::string>& lines)
{
    windowText.cleared = true;
    windowText.lines.clear();
    for (size_t i = 0; i < lines.size(); ++i)
        windowText.lines.push_back({8, 30 + 14 * i32(i), lines[i]});
    ++windowText.paints;
    windowTextActive = false;
}

void ConsoleWindow::paintConsoleWindow(bool windowOpen)
{
    if (!io::mainConsole)
    {
        KV_LOG_ERROR << "io::mainConsole " << static_cast<const void*>(io::mainConsole);
        return;
    }
    std::vector<std::string> lines;
    recentConsoleLines(LineCount, lines);
    if (beginWindowText(windowOpen)) fillWindow(lines);
}

void ConsoleWindow::paintStatisticsWindow(bool windowOpen, const std::vector<TextLine>& statisticLines)
{
    if (!beginWindowText(windowOpen)) return;
    fillWindow({});
    windowText.lines = statisticLines;
}
} // namespace kv
