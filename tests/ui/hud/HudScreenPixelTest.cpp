// The shipped in-game screen painted over a blank (grey) scene on the headless renderer: the
// crosshair, the seat dots, the hit-point gauge and the tooltip box show exactly while the
// host's HUD data say so, and the whole HUD looks like its reference picture under
// tests/data/ui (a changed or missing reference gets the picture written to new-pictures/ of
// the build folder for review); the probes catch what is too small for the whole picture.
#include "GraphicsTestSupport.h"
#include "ReferencePictures.h"
#include "TextNodeWalk.h"

#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/ScreenShot.h"
#include "foundation/Locale.h"
#include "ui/menuhost/KVMenu.h"
#include "ui/nodes/KvOccupiedVehicle.h"
#include "ui/nodes/KvStyles.h"
#include "ui/nodes/KvTextNode.h"

#include "gui/core/Node.h"
#include "gui/core/System.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace
{
namespace fs = std::filesystem;
namespace rend = vesk::tyr3::rend;
using kv::ui::KVMenu;

constexpr u32 Grey = 0x80;

struct Rgb
{
    int r, g, b;
};

Rgb rgbOf(unsigned pixel)
{
    return {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
}

bool near(Rgb a, Rgb b, int tolerance = 40)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

class HudScreen : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure()) return;
        folder->copyShippedData();
        setup->frameTime = 0.05f;
        menu = std::make_unique<KVMenu>();
        setup->menu = menu.get();
        ASSERT_NE(menu->getGuiSystem(), nullptr);
        menu->loadMenus(7);
        everythingShown();
    }
    void TearDown() override
    {
        if (setup) setup->menu = nullptr;
        menu.reset();
        RendererFixture::TearDown();
    }

    // A soldier at 60 of 100 hit points in a three-seat vehicle, the crosshair up and a tooltip
    // open.
    void everythingShown()
    {
        KVMenu& m = *menu;
        m.isAlive = m.showSoldierIcon = m.showCrossHair = m.showVehicleIcon = true;
        m.soldierHitPoints = 60.0f;
        m.soldierMaxHitPoints = 100.0f;
        m.vehicleHitPoints = 200.0f;
        m.vehicleMaxHitPoints = 400.0f;
        m.radius = 2.0f;
        m.deviation = 3.0f;
        m.occupiedData->setSeatState(1, 1);
        m.occupiedData->setSeatState(2, 3);
        m.occupiedData->setSeatState(3, 4);
        m.toolTip = true;
        m.openTooltip(1, "TOOLTIP_INTERFACE", 20.0f, false, 3, 2, true);
    }

    // One frame of the in-game screen over a grey scene.
    void paint()
    {
        rend::IRenderer* renderer = rend::getRenderer();
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u | Grey << 16 | Grey << 8 | Grey, 1.0f,
                        0);
        menu->screenWanted = kv::ui::MenuScreenInGame;
        menu->paint(nullptr);
        renderer->endScene();
        ASSERT_EQ(menu->screenShown, kv::ui::MenuScreenInGame);
    }
    // The colour at a point of the 800 x 600 GUI space, on a screen of any size.
    Rgb at(float x, float y)
    {
        kv::ScreenPicture screen;
        if (!kv::readBackBuffer(screen)) return {-1000, -1000, -1000};
        return rgbOf(
            pixel(unsigned(x * float(screen.width) / 800.0f), unsigned(y * float(screen.height) / 600.0f)));
    }

    std::unique_ptr<KVMenu> menu;
};

struct Probe
{
    const char* name;
    float x, y; // in the GUI space
    Rgb shown;  // the colour while shown
    std::function<void(KVMenu&)> hide;
};

void PrintTo(const Probe& p, std::ostream* out)
{
    *out << p.name;
}

class HudScreenProbes : public HudScreen, public testing::WithParamInterface<Probe>
{
};

TEST_P(HudScreenProbes, ShowsWhileItsDataSaySo)
{
    const Probe& p = GetParam();
    paint();
    const Rgb shown = at(p.x, p.y);
    EXPECT_TRUE(near(shown, p.shown)) << "shown: " << shown.r << " " << shown.g << " " << shown.b;
    p.hide(*menu);
    paint();
    const Rgb hidden = at(p.x, p.y);
    EXPECT_FALSE(near(hidden, p.shown)) << "still shown when its data say no";
}

// The crosshair's left bar lies just below the centre line, ending 6 units (radius 2 + 4) short
// of the centre; the seat dots sit below the vehicle's gauge; the tooltip box is a dark panel
// right of the centre.
const Probe Probes[] = {
    {"Crosshair", 390.0f, 301.0f, {232, 232, 222}, [](KVMenu& m) { m.showCrossHair = false; }},
    {"CrosshairOnlyWhileAlive", 390.0f, 301.0f, {232, 232, 222}, [](KVMenu& m) { m.isAlive = false; }},
    {"CrosshairInAScope", 390.0f, 301.0f, {232, 232, 222}, [](KVMenu& m) { m.scopeIndex = 1; }},
    {"LocalSeat", 206.0f, 524.0f, {255, 230, 77}, [](KVMenu& m) { m.showVehicleIcon = false; }},
    {"FriendSeat", 220.0f, 524.0f, {89, 217, 89}, [](KVMenu& m) { m.occupiedData->setSeatState(2, 7); }},
    {"EnemySeat", 234.0f, 524.0f, {242, 77, 64}, [](KVMenu& m) { m.occupiedData->setSeatState(3, 3); }},
    {"SoldierHitPoints", 60.0f, 509.0f, {101, 229, 101}, [](KVMenu& m) { m.soldierHitPoints = 0.0f; }},
    {"TooltipBox", 140.0f, 330.0f, {39, 41, 40}, [](KVMenu& m) { m.closeTooltip(1); }},
};

INSTANTIATE_TEST_SUITE_P(Hud, HudScreenProbes, testing::ValuesIn(Probes),
                         [](const testing::TestParamInfo<Probe>& info)
                         { return std::string(info.param.name); });

TEST_F(HudScreen, TheWholeHudLooksLikeItsReference)
{
    paint();
    paint();
    kv::ScreenPicture shot;
    ASSERT_TRUE(kv::readBackBuffer(shot));
    levelimages::expectLikeReference(levelimages::shrink(shot),
                                     fs::path(KV_TEST_DATA_DIR) / "ui" / "HudScreen.tga");
}
} // namespace

namespace
{
TEST_F(HudScreen, TheTooltipStatusLineGoesThreeSecondsAfterTheBoxCloses)
{
    // Frames of 0.05 s: the line stays while the box is open, and goes 3 s after it closed.
    auto frames = [this](int n)
    {
        for (int i = 0; i < n; ++i)
            paint();
    };
    ASSERT_TRUE(menu->showToolTip);
    frames(70);
    EXPECT_TRUE(menu->showToolTipText);
    menu->closeTooltip(1);
    ASSERT_TRUE(menu->showToolTipText);
    frames(50);
    EXPECT_TRUE(menu->showToolTipText);
    frames(12);
    EXPECT_FALSE(menu->showToolTipText);
    EXPECT_FALSE(menu->fadeToolTipText);
}
} // namespace

namespace
{
// The message list below the spawn timer, painted over the grey scene: its first row, (10, 416)
// to (530, 436) of the GUI space, counted as white text pixels, dark pixels (the text's black
// outline) and pixels of a selection bar.
struct MessageRow
{
    int white = 0, dark = 0, bar = 0;
};

class MessageList : public HudScreen
{
protected:
    MessageRow firstRow() { return rowAt(10, 416, 530, 436); }
    MessageRow rowAt(unsigned left, unsigned top, unsigned right, unsigned bottom)
    {
        paint();
        paint();
        kv::ScreenPicture screen;
        EXPECT_TRUE(kv::readBackBuffer(screen));
        MessageRow row;
        for (unsigned y = top * screen.height / 600; y < bottom * screen.height / 600; ++y)
            for (unsigned x = left * screen.width / 800; x < right * screen.width / 800; ++x)
            {
                const kv::u8* p = &screen.pixels[(std::size_t(y) * screen.width + x) * 4];
                const Rgb c{p[2], p[1], p[0]};
                row.white += std::min({c.r, c.g, c.b}) >= 200;
                row.dark += std::max({c.r, c.g, c.b}) <= 40;
                row.bar += near(c, {26, 64, 135}, 24);
            }
        return row;
    }
};

// A message reads as white text in a black outline, with no selection bar across the row.
TEST_F(MessageList, AMessageShowsItsTextInItsOutlineWithoutASelectionBar)
{
    const MessageRow empty = firstRow();
    menu->addGameMessage(u"Message for all", 0);
    const MessageRow shown = firstRow();
    EXPECT_GT(shown.white - empty.white, 200) << "the message's text is not shown";
    EXPECT_GT(shown.dark - empty.dark, (shown.white - empty.white) / 2) << "no outline round the text";
    EXPECT_LT(shown.bar, 20) << "a selection bar across the row";
}

// Each say box (to all and to the team) shows the line typed into it, right of its label (the
// box's edit node draws only its cursor).
TEST_F(MessageList, EachSayBoxShowsTheLineTypedIntoIt)
{
    for (const bool toAll : {true, false})
    {
        if (toAll)
            menu->startSayAll();
        else
            menu->startSayTeam();
        const MessageRow open = rowAt(130, 530, 540, 550);
        for (char c : std::string("hello there"))
            kv::characterQueue().push(kv::u8(c));
        menu->processChatInput(nullptr, 0xA7);
        const MessageRow typed = rowAt(130, 530, 540, 550);
        EXPECT_GT(typed.white - open.white, 150)
            << (toAll ? "to all" : "to the team") << ": the line is not shown";
        menu->cancelChat();
    }
}

// Cleared lines (a round starts over) leave the screen, and lines that come after them show,
// as many clears as there are.
TEST_F(MessageList, ClearedLinesGoAndLaterOnesShow)
{
    const MessageRow empty = firstRow();
    for (int round = 0; round < 12; ++round)
    {
        menu->addGameMessage(u"Round " + std::u16string(1, char16_t(u'A' + round)), 0);
        EXPECT_GT(firstRow().white - empty.white, 100) << "line of round " << round << " not shown";
        menu->clearMessageList();
        EXPECT_EQ(firstRow().white, empty.white) << "the line of round " << round << " stays after the clear";
    }
}
} // namespace

namespace
{
namespace quil = vesk::quil;
using vesk::tyr3::i32;

// A text node of the loaded screen and the frame it paints in.
struct PlacedText
{
    quil::KvTextNode* node = nullptr;
    quil::Frame frame;
};

// The base keys of the shipped tooltips (those with a heading) and their numbered lines.
std::map<std::string, int> shippedTooltips()
{
    std::ifstream table(fs::path(KV_DATA_DIR) / "Menu/source/Lexicon.txt");
    std::set<std::string> keys;
    for (std::string line; std::getline(table, line);)
        if (line.rfind("TOOLTIP_", 0) == 0) keys.insert(line.substr(0, line.find('\t')));
    std::map<std::string, int> tooltips;
    const std::string heading = "_HEADING";
    for (const std::string& key : keys)
    {
        if (key.size() <= heading.size() ||
            key.compare(key.size() - heading.size(), heading.size(), heading) != 0)
            continue;
        const std::string base = key.substr(0, key.size() - heading.size());
        int lines = 0;
        while (keys.count(base + "_" + std::to_string(lines + 1)))
            ++lines;
        tooltips[base] = lines;
    }
    return tooltips;
}

// Every tooltip of the shipped lexicon, in each of its languages, shows whole in the box of the
// shipped HUD: its heading, its text, each line's key and words, the footer and the status
// line above the box, laid out as their styles paint them; so does each key a tooltip line
// can name.
TEST_F(HudScreen, EveryShippedTooltipShowsWholeInItsBox)
{
    auto* root = dynamic_cast<quil::Node*>(menu->getGuiSystem()->findNamedObject("InGame"));
    ASSERT_NE(root, nullptr);
    quil::Frame screen{-400.0f, -300.0f, 800.0f, 600.0f, 0.0f};
    quil::InteractionState state{1.0f, 1.0f};
    // The text nodes by the data they show.
    std::map<quil::Object*, PlacedText> shownBy;
    hudtest::walkTextNodes(menu->getGuiSystem(), root, &screen, &state,
                           [&](quil::KvTextNode* text, const quil::Frame& frame) {
                               shownBy[text->string] = {text, frame};
                           });
    quil::System* gui = menu->getGuiSystem();
    // Whether the text fits the node that shows the data of the path.
    const auto fits = [&](const std::string& path, const std::u16string& text)
    {
        const auto at = shownBy.find(gui->findNamedObject(path.c_str()));
        if (at == shownBy.end())
        {
            ADD_FAILURE() << "no text shows " << path;
            return false;
        }
        auto* style = dynamic_cast<quil::KvTextStyle*>(at->second.node->style);
        if (!style)
        {
            ADD_FAILURE() << path << " has no text style of the game";
            return false;
        }
        return style->textFits(gui, text, at->second.frame);
    };
    const auto shown = [](const std::u16string& text) { return std::string(text.begin(), text.end()); };
    // The keys the shipped controls give the lines of the shipped tooltips.
    const char* const keys[] = {"IDKey_LeftCtrl", "IDKey_Z",          "IDKey_V",         "IDKey_E",
                                "IDKey_1",        "IDKey_6",          "IDKey_F1",        "IDKey_F9",
                                "IDKey_F10",      "Mouse_IDButton_0", "Mouse_IDButton_1"};
    const std::map<std::string, int> tooltips = shippedTooltips();
    ASSERT_GT(tooltips.size(), 20u);
    menu->toolTip = true;
    vesk::tyr3::LocaleManager& locale = vesk::tyr3::localeManager();
    const i32 before = locale.getLanguage(vesk::tyr3::LocaleAll);
    for (const auto& [language, code] :
         {std::pair{"English", vesk::tyr3::LanguageEnglish}, std::pair{"German", vesk::tyr3::LanguageGerman}})
    {
        SCOPED_TRACE(language);
        locale.setLanguage(vesk::tyr3::LocaleAll, code);
        ASSERT_NE(locale.getLexicon(vesk::tyr3::LocaleAll), nullptr);
        for (const char* key : keys)
        {
            const std::u16string line = KVMenu::getInputDisplayText(key) + u": ";
            EXPECT_TRUE(fits("ToolTip/Key/ToolTipKey0", line)) << "the key " << shown(line);
        }
        u32 id = 100;
        for (const auto& [key, lines] : tooltips)
        {
            SCOPED_TRACE(key);
            menu->closeCurrentTooltip();
            for (int n = 0; n < lines; ++n)
                menu->setTooltipParameter(id, u32(n), u"F1");
            menu->openTooltip(id, key, 10.0f, false, lines, 2, false);
            ASSERT_TRUE(menu->showToolTip);
            ASSERT_EQ(menu->toolTipIndex, i32(id));
            ++id;
            EXPECT_TRUE(fits("ToolTip/ToolTipHeading", menu->toolTipHeading)) << shown(menu->toolTipHeading);
            EXPECT_TRUE(fits("ToolTip/ToolTipKeyString", menu->toolTipKeyString))
                << shown(menu->toolTipKeyString);
            EXPECT_TRUE(fits("ToolTip/ToolTipFooter", menu->toolTipFooter)) << shown(menu->toolTipFooter);
            for (int n = 0; n < lines; ++n)
            {
                const std::string i = std::to_string(n);
                EXPECT_LT(n, int(menu->toolTipKeys.size())) << "more lines than the box has";
                if (n >= int(menu->toolTipKeys.size())) break;
                EXPECT_TRUE(fits("ToolTip/Key/ToolTipKeyText" + i, menu->toolTipKeyTexts[std::size_t(n)]))
                    << shown(menu->toolTipKeyTexts[std::size_t(n)]);
            }
            EXPECT_TRUE(fits("ToolTip/Text/ToolTipState", menu->toolTipState)) << shown(menu->toolTipState);
            EXPECT_TRUE(fits("ToolTip/Text/ToolTipStateChange", menu->toolTipStateChange))
                << shown(menu->toolTipStateChange);
        }
    }
    locale.setLanguage(vesk::tyr3::LocaleAll, before);
}
} // namespace
