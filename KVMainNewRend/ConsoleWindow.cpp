#include "KVMainNewRend/ConsoleWindow.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/ScreenQuad.h"
#include "console/Console.h"
#include "console/IConsole.h"
#include "foundation/Log.h"

namespace kv
{
using namespace vesk::tyr3;

namespace
{
// The drawn rows stay this far from the viewport's left and right edges.
constexpr i32 RowMargin = 2;

// The most characters of `row` from `from` on that fit in `width` (at least one).
std::size_t fittingLength(const std::string& row, std::size_t from, i32 width,
                          const std::function<i32(const std::string&)>& measure)
{
    std::size_t low = from + 1, high = row.size();
    while (low < high)
    {
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(row.substr(0, mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}
} // namespace

bool recentConsoleLines(i32 count, std::vector<std::string>& lines)
{
    if (!io::mainConsole) return false;
    io::mainConsole->getDisplayLines(count, lines);
    return true;
}

std::vector<std::string> wrapConsoleLine(const std::string& line, i32 width,
                                         const std::function<i32(const std::string&)>& measure)
{
    std::vector<std::string> rows;
    std::string row = line;
    std::size_t start = 0; // where the row's own text begins after its leading blank
    while (width > 0 && row.size() > start + 1 && measure(row) > width)
    {
        const std::size_t fit = fittingLength(row, start, width, measure);
        // After the last blank up to the first character that does not fit (a blank there
        // stays at the row's end, unseen), unless the row's text has none: then inside the word.
        const std::size_t blank = row.find_last_of(' ', fit);
        const std::size_t cut = blank != std::string::npos && blank > start ? blank + 1 : fit;
        rows.push_back(row.substr(0, cut));
        std::string next(1, ' ');
        next.append(row, cut);
        row = std::move(next);
        start = 1;
    }
    rows.push_back(row);
    return rows;
}

ConsoleWindow::~ConsoleWindow()
{
    releaseBand();
}

bool ConsoleWindow::createConsoleBand()
{
    releaseBand();
    // The window breaks the drawn lines: the console cuts them only past the longest edit line.
    if (io::mainConsole) io::mainConsole->setMaxLineSize(io::Console::MaxEditLength);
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
    u32 x = 0, y = 0, viewportWidth = 0, viewportHeight = 0;
    renderer->getViewport(&x, &y, &viewportWidth, &viewportHeight);
    const auto measure = [font](const std::string& text) { return font ? font->getTextWidth(text) : 0; };
    std::vector<std::string> rows;
    for (const std::string& line : lines)
        for (std::string& row : wrapConsoleLine(line, i32(viewportWidth) - 2 * RowMargin, measure))
            rows.push_back(std::move(row));
    // The newest rows, the edit line's last.
    if (rows.size() > std::size_t(LineCount)) rows.erase(rows.begin(), rows.end() - LineCount);
    lines = std::move(rows);
    const i32 h = (font ? font->getLineHeight() : DefaultLineHeight) + 1;
    if (bandShown && band)
    {
        lastBandHeight = h * i32(lines.size()) + 4;
        if (viewportHeight) band->setSize(Vec2(1.0f, f32(lastBandHeight) / f32(viewportHeight)));
        band->draw();
    }
    drawnLines.clear();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        TextLine line{RowMargin, h * i32(i) + 2, lines[i]};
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
