// The console window: the band and lines drawn over the picture, the window-only text, and a
// screenshot taken from a script that shows the band.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/ConsoleWindow.h"
#include "KVMainNewRend/ScreenShot.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/ScreenQuad.h"
#include "console/Console.h"
#include "console/IConsole.h"

#include <fstream>
#include <iterator>

namespace graphicstest
{
using namespace vesk::tyr3;

namespace
{
// A font that records what it draws.
class RecordingFont : public kv::IFont
{
public:
    bool load(const std::string&) override { return true; }
    kv::i32 getLineHeight() override { return 11; }
    kv::u32 getColor() override { return color; }
    void setColor(kv::u32 argb) override { color = argb; }
    void drawText(kv::i32 x, kv::i32 y, const std::string& text) override { drawn.push_back({x, y, text}); }
    kv::i32 getTextWidth(const std::string& text) override { return charWidth * kv::i32(text.size()); }
    kv::u32 color = 0xFF00FF00u;
    // 0: a font that cannot measure.
    kv::i32 charWidth = 0;
    std::vector<kv::TextLine> drawn;
};

std::vector<std::string> consoleLines()
{
    std::vector<std::string> lines;
    kv::recentConsoleLines(kv::ConsoleWindow::LineCount, lines);
    return lines;
}

std::vector<u8> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using ConsoleWindowTest = RendererFixture;
} // namespace

TEST_F(ConsoleWindowTest, BandFitsTheLinesAndLinesStepByTheFontHeight)
{
    ASSERT_TRUE(side->createConsoleBand());
    ASSERT_NE(side->console.band, nullptr);
    EXPECT_EQ(side->console.band->getBlendMode(), 1u);
    EXPECT_FLOAT_EQ(side->console.band->getAlpha(), 0.5f);

    // A console of its own with two printed lines: with the edit line, three lines.
    io::Console three;
    three.print("one");
    three.print("two");
    io::IConsole* saved = io::mainConsole;
    io::mainConsole = &three;
    const std::vector<std::string> lines = consoleLines();
    RecordingFont font;
    side->console.drawConsole(&font);
    io::mainConsole = saved;

    // Line height 11 steps by 12: lines at y 2, 14 and 26 inside a band of 3 x 12 + 4 = 40
    // pixels, 40/480 of the viewport.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(side->console.lastBandHeight, 40);
    EXPECT_FLOAT_EQ(side->console.band->getSize().y, 40.0f / 480.0f);
    ASSERT_EQ(font.drawn.size(), 3u);
    EXPECT_EQ(font.drawn[0], (kv::TextLine{2, 2, "one"}));
    EXPECT_EQ(font.drawn[1], (kv::TextLine{2, 14, "two"}));
    EXPECT_EQ(font.drawn[2], (kv::TextLine{2, 26, lines[2]}));
}

TEST(ConsoleRows, ALineWiderThanTheWindowBreaksAfterAWordWhereOneFits)
{
    // Ten pixels a character, rows of 100 pixels: ten characters.
    const auto measure = [](const std::string& text) { return 10 * kv::i32(text.size()); };
    struct Case
    {
        const char* line;
        kv::i32 width;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"short line", 100, {"short line"}},
        {"", 100, {""}},
        // After the last word that fits; the next row starts with one blank.
        {"the quick brown fox", 100, {"the quick ", " brown fox"}},
        // A blank right after a fitting word ends the row there.
        {"abcdefghij klm", 100, {"abcdefghij ", " klm"}},
        // A word wider than a row is cut inside, so is a continuation's.
        {"abcdefghijklmnopqrstuvwxy", 100, {"abcdefghij", " klmnopqrs", " tuvwxy"}},
        {"ab cdefghijklmnopqrstu", 100, {"ab ", " cdefghijk", " lmnopqrst", " u"}},
        // No width (no viewport): whole.
        {"the quick brown fox", 0, {"the quick brown fox"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::wrapConsoleLine(c.line, c.width, measure), c.rows) << c.line;
    // A font that cannot measure keeps the line whole.
    EXPECT_EQ(kv::wrapConsoleLine("the quick brown fox", 10, [](const std::string&) { return 0; }),
              (std::vector<std::string>{"the quick brown fox"}));
}

TEST_F(ConsoleWindowTest, LinesBreakAtTheWindowsWidthAndTheNewestRowsAreShown)
{
    // The band's console keeps a printed line whole up to the longest edit line.
    io::Console console;
    io::IConsole* saved = io::mainConsole;
    io::mainConsole = &console;
    ASSERT_TRUE(side->createConsoleBand());
    EXPECT_EQ(console.getMaxLineSize(), io::Console::MaxEditLength);

    // A 179-character line of thirty words five characters wide; 640 pixels at 6 a
    // character hold 106 characters in the 636 pixels between the margins.
    std::string line;
    for (int i = 0; i < 30; ++i)
        line += "word" + std::to_string(i % 10) + (i + 1 < 30 ? " " : "");
    console.print(line);
    for (int i = 0; i < 25; ++i)
        console.print("line " + std::to_string(i));
    RecordingFont font;
    font.charWidth = 6;
    side->console.drawConsole(&font);
    console.print(line);
    side->console.drawConsole(&font);
    io::mainConsole = saved;

    // The last 20 rows: the long line in two rows broken after a word, the edit line last.
    const std::vector<kv::TextLine>& rows = side->console.drawnLines;
    ASSERT_EQ(rows.size(), std::size_t(kv::ConsoleWindow::LineCount));
    const std::string first = rows[rows.size() - 3].text, second = rows[rows.size() - 2].text;
    EXPECT_EQ(first + second.substr(1), line);
    EXPECT_LE(font.getTextWidth(first), 636 + 6) << first; // a blank may end it, unseen
    EXPECT_EQ(first.back(), ' ');
    EXPECT_EQ(second.front(), ' ');
    EXPECT_EQ(rows.back().text, "> ");
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].y, 12 * kv::i32(i) + 2);
    EXPECT_EQ(side->console.lastBandHeight, 20 * 12 + 4);
}

TEST_F(ConsoleWindowTest, HiddenBandDrawsOnlyTheLines)
{
    ASSERT_TRUE(side->createConsoleBand());
    side->console.bandShown = false;
    side->console.drawConsole(nullptr);
    EXPECT_EQ(side->console.lastBandHeight, 0);
    EXPECT_EQ(side->console.drawnLines.size(), consoleLines().size());
}

TEST_F(ConsoleWindowTest, WithoutTheConsoleNothingIsDrawn)
{
    ASSERT_TRUE(side->createConsoleBand());
    io::IConsole* console = io::mainConsole;
    io::mainConsole = nullptr;
    LogCapture log;
    side->console.drawConsole(nullptr);
    side->console.paintConsoleWindow(true);
    io::mainConsole = console;
    EXPECT_TRUE(log.contains("io::mainConsole "));
    EXPECT_EQ(side->console.lastBandHeight, 0);
    EXPECT_TRUE(side->console.drawnLines.empty());
    EXPECT_EQ(side->console.windowText.paints, 0u);
}

TEST_F(ConsoleWindowTest, WindowTextWithoutGraphics)
{
    kv::ConsoleWindow window;
    // No window: nothing is painted.
    window.paintConsoleWindow(false);
    EXPECT_EQ(window.windowText.paints, 0u);

    window.paintConsoleWindow(true);
    const std::vector<std::string> lines = consoleLines();
    ASSERT_EQ(window.windowText.lines.size(), lines.size());
    EXPECT_TRUE(window.windowText.cleared);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(window.windowText.lines[i], (kv::TextLine{8, 30 + 14 * int(i), lines[i]}));

    // Console closed, no statistics switch: the window is only cleared, every frame.
    window.paintStatisticsWindow(true, {});
    window.paintStatisticsWindow(true, {});
    EXPECT_TRUE(window.windowText.cleared);
    EXPECT_TRUE(window.windowText.lines.empty());
    EXPECT_EQ(window.windowText.paints, 3u);

    window.paintStatisticsWindow(true, {{17, 34, "FPS: 30.0"}});
    EXPECT_EQ(window.windowText.lines, (std::vector<kv::TextLine>{{17, 34, "FPS: 30.0"}}));
    EXPECT_EQ(window.windowText.paints, 4u);
}

TEST_F(ConsoleWindowTest, ScreenshotFromAScriptShowsTheBand)
{
    std::filesystem::create_directories(*folder / "home/ScreenShots");
    folder->write("home/ScreenShots/ScreenShot0.tga", "old");
    folder->write("home/ScreenShots/ScreenShot1.tga", "old");
    side->screenshots.counter = 0;
    side->screenshots.findFirstFree();
    EXPECT_EQ(side->screenshots.counter, 2);

    ASSERT_TRUE(side->createConsoleBand());
    side->settings.setFogColor(Vec3(0, 0, 0)); // the clear colour
    setup->consoleOpen = true;
    folder->write("Shot.con", "renderer.createBackBufferImage\n");
    std::string result;
    ASSERT_TRUE(io::mainConsole->run("Shot.con", io::ScriptArguments{}, result)) << result;
    EXPECT_TRUE(side->screenshots.isRequested());

    ASSERT_TRUE(side->renderFrame());
    EXPECT_FALSE(side->screenshots.isRequested());
    EXPECT_EQ(side->screenshots.counter, 3);

    const std::vector<u8> file = readFile(*folder / "home/ScreenShots/ScreenShot2.tga");
    ASSERT_EQ(file.size(), 18u + 640u * 480u * 4u);
    EXPECT_EQ(file[2], 2);   // uncompressed true colour
    EXPECT_EQ(file[16], 32); // bits per pixel
    EXPECT_EQ(file[17], 0);  // bottom row first
    kv::ScreenPicture picture;
    ASSERT_TRUE(kv::decodeTarga(file, picture));
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);
    auto red = [&](u32 x, u32 y) { return int(picture.pixels[(size_t(y) * 640 + x) * 4 + 2]); };
    const int bandHeight = side->console.lastBandHeight;
    ASSERT_GT(bandHeight, 4);
    // Half-alpha white over black inside the band, black below it.
    EXPECT_NEAR(red(5, 1), 127, 2);
    EXPECT_NEAR(red(600, bandHeight - 2), 127, 2);
    EXPECT_EQ(red(5, bandHeight + 2), 0);
    EXPECT_EQ(red(320, 470), 0);

    // A second request writes the next number; the files already there are not looked at.
    side->requestScreenshot();
    ASSERT_TRUE(side->renderFrame());
    EXPECT_TRUE(folder->exists("home/ScreenShots/ScreenShot3.tga"));
    EXPECT_EQ(folder->read("home/ScreenShots/ScreenShot0.tga"), "old");
    EXPECT_FALSE(folder->exists("ScreenShots")) << "the install is left as shipped";
}

TEST_F(ConsoleWindowTest, ScreenshotThatCannotBeWrittenKeepsTheNumber)
{
    // The per-user "ScreenShots" is a file: the screenshot cannot be created.
    folder->write("home/ScreenShots", "not a folder");
    side->requestScreenshot();
    LogCapture log;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_FALSE(side->screenshots.isRequested());
    EXPECT_EQ(side->screenshots.counter, 0);
    EXPECT_TRUE(log.contains("Cannot write the screenshot"));
}

TEST(TargaFiles, EncodeIsByteExactAndDecodesBack)
{
    kv::ScreenPicture picture;
    picture.width = 2;
    picture.height = 2;
    // Top row: B G R X of (1,2,3) (4,5,6); bottom row (7,8,9) (10,11,12).
    picture.pixels = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    const std::vector<u8> file = kv::encodeTarga(picture);
    const std::vector<u8> expected = {0, 0, 2, 0, 0, 0,  0,  0,  0, 0, 0, 0, 2, 0, 2, 0, 32,
                                      0, 7, 8, 9, 0, 10, 11, 12, 0, 1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(file, expected);
    kv::ScreenPicture back;
    ASSERT_TRUE(kv::decodeTarga(file, back));
    EXPECT_EQ(back.pixels, picture.pixels);

    // Damaged files are refused.
    for (size_t size : {size_t(0), size_t(17), file.size() - 1})
        EXPECT_FALSE(kv::decodeTarga(std::vector<u8>(file.begin(), file.begin() + long(size)), back)) << size;
    std::vector<u8> rle = file;
    rle[2] = 10;
    EXPECT_FALSE(kv::decodeTarga(rle, back));
}
} // namespace graphicstest
