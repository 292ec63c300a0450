// The loading screen: the counter file, the progress lines, the redraw rate and re-entry.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/LoadingScreen.h"

#include "foundation/LoadCounter.h"

#include <chrono>
#include <thread>

namespace graphicstest
{
using namespace vesk::tyr3;
using kv::LoadingScreen;

namespace
{
// These live at file scope because the key lambda in SetUp captures nothing and redraw() takes no
// arguments, so neither could reach the fixture otherwise. SetUp resets them, since they outlive a
// single test.
int keyCalls = 0;
bool keysEnabled = true;
LoadingScreen* screen = nullptr;
LoadingScreen::Context* context = nullptr;

// Handed to setActive() and kept as LoadCounter's redraw callback, so counting bytes can end in a
// draw. The null check covers calls outside a running test, when SetUp has not set the pointers or
// TearDown has cleared them.
void redraw()
{
    if (screen && context) screen->draw(*context);
}

class LoadingScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerRenderer();
        folder = std::make_unique<apptest::ProgramFolder>();
        // Process-wide setting; TearDown puts it back to 100.
        LoadCounter::setFinishPause(0);
        LoadCounter::reset();
        keyCalls = 0;
        keysEnabled = true;
        c.levelFolder = "levels/test/";
        c.setSystemKeysEnabled = [](bool on)
        {
            ++keyCalls;
            keysEnabled = on;
        };
        screen = &loading;
        context = &c;
        std::filesystem::create_directories(*folder / "levels/test");
    }
    // A test may end with the screen still on, also after a failed ASSERT. Switching off uses the
    // context and can write the counter file, so it comes before the pointers and the folder go.
    void TearDown() override
    {
        if (loading.isActive()) loading.setActive(false, c, &redraw);
        LoadCounter::instance().redrawCallback = nullptr;
        LoadCounter::reset();
        LoadCounter::setFinishPause(100);
        screen = nullptr;
        context = nullptr;
        folder.reset();
    }
    // Stores the count as four bytes, lowest first: 1000 * 1024 = 0x000FA000 becomes 00 A0 0F 00.
    // The explicit length keeps the zero bytes in the string.
    void writeCounterFile(u32 bytes)
    {
        const char data[4] = {char(bytes & 0xFF), char((bytes >> 8) & 0xFF), char((bytes >> 16) & 0xFF),
                              char(bytes >> 24)};
        folder->write("levels/test/loadcounter.dat", std::string(data, 4));
    }
    // Draws once, past the 1/30 s pause of the previous picture.
    void drawNow()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        loading.draw(c);
    }

    std::unique_ptr<apptest::ProgramFolder> folder;
    LoadingScreen loading;
    LoadingScreen::Context c;
};
} // namespace

TEST_F(LoadingScreenTest, ProgressAgainstTheCounterFile)
{
    writeCounterFile(1000 * 1024);
    loading.setActive(true, c, &redraw);
    EXPECT_TRUE(loading.isActive());
    EXPECT_EQ(LoadCounter::instance().expectedBytes, 1000u * 1024u);
    EXPECT_EQ(LoadCounter::instance().redrawCallback, &redraw);
    EXPECT_FALSE(keysEnabled);

    struct Case
    {
        u32 kilobytes;
        const char* line;
    };
    // 900 of 1000 KB reads as 90 percent, but 960 already reads as 100. Past the expected size the
    // total in brackets follows the count, so 1100 shows 1100KB.
    for (const Case& k :
         {Case{900, "Loaded:90 percent 900KB(1000KB)"}, Case{960, "Loaded:100 percent 960KB(1000KB)"},
          Case{1100, "Loaded:100 percent 1100KB(1100KB)"}})
    {
        LoadCounter::instance().byteCount = k.kilobytes * 1024;
        drawNow();
        ASSERT_EQ(loading.lines.size(), 3u);
        EXPECT_EQ(loading.lines[0], (kv::TextLine{4, 4, k.line}));
    }
    LoadCounter::setCurrentFile("objects/tank.con");
    drawNow();
    EXPECT_EQ(loading.lines[1], (kv::TextLine{4, 20, "CurrentFile:objects/tank.con"}));
    EXPECT_EQ(loading.lines[2], (kv::TextLine{4, 36, "Time:0 seconds"}));

    // An existing counter file is never rewritten.
    loading.setActive(false, c, &redraw);
    EXPECT_EQ(folder->read("levels/test/loadcounter.dat").size(), 4u);
    // The third byte is 15 for 1000 KB; a rewrite with the last count, 1100 KB, would make it 17.
    EXPECT_EQ(u8(folder->read("levels/test/loadcounter.dat")[2]), u8((1000 * 1024) >> 16));
    EXPECT_TRUE(keysEnabled);
}

TEST_F(LoadingScreenTest, FirstLoadCreepsAndWritesTheFile)
{
    loading.setActive(true, c, &redraw);
    EXPECT_EQ(LoadCounter::instance().expectedBytes, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    // 5000 / 1024 gives the 4KB shown. With no expected size the percentage cannot come from a
    // ratio: it grows by 4 with each picture, 4 and then 8.
    LoadCounter::addBytesRead(5000); // a file read redraws
    ASSERT_EQ(loading.lines.size(), 3u);
    EXPECT_EQ(loading.lines[0].text, "Loaded:4 percent 4KB(0KB)");
    drawNow();
    EXPECT_EQ(loading.lines[0].text, "Loaded:8 percent 4KB(0KB)");
    loading.setActive(false, c, &redraw);
    EXPECT_FALSE(loading.isActive());
    // Written to the per-user copy of the level folder; the install is left alone.
    EXPECT_EQ(folder->read("home/levels/test/loadcounter.dat"), std::string("\x88\x13\0\0", 4));
    EXPECT_FALSE(folder->exists("levels/test/loadcounter.dat"));
    EXPECT_EQ(LoadCounter::instance().redrawCallback, nullptr);

    // The second load reads it.
    loading.setActive(true, c, &redraw);
    EXPECT_EQ(LoadCounter::instance().expectedBytes, 5000u);
}

TEST_F(LoadingScreenTest, SwitchingTwiceActsOnce)
{
    writeCounterFile(4096);
    loading.setActive(true, c, &redraw);
    // A marker value: reading the file again would replace 77 with 4096.
    LoadCounter::instance().expectedBytes = 77;
    loading.setActive(true, c, &redraw); // already on: the file is not read again
    EXPECT_EQ(LoadCounter::instance().expectedBytes, 77u);
    EXPECT_EQ(keyCalls, 1);
    loading.setActive(false, c, &redraw);
    loading.setActive(false, c, &redraw);
    EXPECT_EQ(keyCalls, 2);
}

TEST_F(LoadingScreenTest, RedrawRateReentryAndMenuPage)
{
    loading.setActive(true, c, &redraw);
    drawNow();
    const u32 pictures = loading.pictures;
    loading.draw(c); // 10 ms later: skipped
    EXPECT_EQ(loading.pictures, pictures);

    // The menu host's page replaces the lines; a file read inside it does not redraw again.
    apptest::FakeMenu menu;
    // Calls draw() again from inside the page, as a file read there would. Without a re-entry
    // guard this would recurse.
    menu.onLoadingPage = [] { redraw(); };
    c.menu = &menu;
    // Emptied so that the check below proves the menu path adds no lines.
    loading.lines.clear();
    drawNow();
    EXPECT_EQ(menu.loadingPages.size(), 1u);
    EXPECT_EQ(menu.paints, 1);
    // The fake menu dies with this test body, while TearDown still passes the context to
    // setActive().
    c.menu = nullptr;
    EXPECT_TRUE(loading.lines.empty());
    EXPECT_EQ(loading.pictures, pictures + 1);
}

TEST_F(LoadingScreenTest, WithoutGraphicsOnlyTheWindowIsCleared)
{
    kv::ConsoleWindow window;
    c.graphicsEnabled = false;
    c.window = &window;
    loading.setActive(true, c, &redraw);
    drawNow();
    loading.draw(c);
    // One paint in total, although draw() is called twice here.
    EXPECT_EQ(window.windowText.paints, 1u);
    EXPECT_TRUE(window.windowText.cleared);
    EXPECT_TRUE(window.windowText.lines.empty());
    EXPECT_TRUE(loading.lines.empty());
}
} // namespace graphicstest
