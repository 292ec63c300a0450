// The tooltip box and its queue on the menu host: which tooltip shows and when, its texts,
// the status line, the box's time, and the HUD node the host makes.
#include "MenuHostFixture.h"

#include "ui/hud/HudNode.h"
#include "ui/nodes/KvListBoxData.h"

#include "console/ConsoleRegistry.h"
#include "gui/classes/ValueData.h"
#include "gui/core/Data.h"

#include <string>
#include <vector>

namespace
{
using menutest::MenuHostFixture;
namespace quil = vesk::quil;
using vesk::tyr3::u32;

class TooltipBox : public MenuHostFixture
{
protected:
    void SetUp() override
    {
        MenuHostFixture::SetUp();
        menu->toolTip = true;
        // Assigned by count: GCC 12 at -O3 warns falsely on a literal here.
        menu->primaryKeyTexts[kv::ui::KVMenu::TooltipKeyControl].assign(1, u'T');
    }
    // id, priority, once; ten seconds, no lines.
    void open(u32 id, int priority = 1, bool once = false, int lines = 0)
    {
        menu->openTooltip(id, "TIP_" + std::to_string(id), 10.0f, false, lines, priority, once);
    }
    void queue(u32 id, int priority = 1, bool once = false)
    {
        menu->queueTooltip(id, "TIP_" + std::to_string(id), 10.0f, false, 0, priority, once);
    }
    std::u16string text(const std::string& key) { return menu->lookupText(key.c_str()); }
};

TEST_F(TooltipBox, QueuedTwiceIsOneEntryAndOpeningCreatesNoSecondRecord)
{
    queue(5);
    queue(5);
    EXPECT_EQ(menu->getTooltipQueue().pendingCount(), 1u);
    menu->openTooltip(5, "OTHER", 3.0f, true, 0, 9, true);
    EXPECT_EQ(menu->toolTipIndex, 5);
    // The record keeps the values it was made with.
    EXPECT_EQ(menu->maxToolTipTime, 10.0f);
    EXPECT_FALSE(menu->smallToolTip);
    EXPECT_EQ(menu->toolTipKeyString, text("TIP_5"));
}

TEST_F(TooltipBox, OnceOnlyTooltipShowsOnce)
{
    open(3, 1, true);
    EXPECT_TRUE(menu->showToolTip);
    menu->closeTooltip(3);
    EXPECT_FALSE(menu->showToolTip);
    open(3, 1, true);
    EXPECT_FALSE(menu->showToolTip);
    queue(3, 1, true);
    menu->pumpTooltipQueue();
    EXPECT_FALSE(menu->showToolTip);
    // A tooltip that is not once-only shows again.
    open(4);
    menu->closeTooltip(4);
    open(4);
    EXPECT_TRUE(menu->showToolTip);
}

TEST_F(TooltipBox, PriorityDecidesWhetherAShowingTooltipIsReplaced)
{
    open(1, 2);
    const int frames = menu->guiInvalidFrames;
    open(2, 1); // lower: dropped, still pending
    EXPECT_EQ(menu->toolTipIndex, 1);
    open(1, 2); // the one showing: nothing
    EXPECT_EQ(menu->guiInvalidFrames, frames);
    open(7, 2, true); // equal priority, another id: at once
    EXPECT_EQ(menu->toolTipIndex, 7);
    EXPECT_EQ(menu->guiInvalidFrames, frames + 1);
    menu->closeTooltip(7);
    open(2, 1, true);
    EXPECT_EQ(menu->toolTipIndex, 2);
    EXPECT_TRUE(menu->showToolTip);
}

TEST_F(TooltipBox, ParametersFillTheirLinesAndTheRestStayEmpty)
{
    menu->setTooltipParameter(9, 0, u"Q");
    menu->setTooltipParameter(9, 1, u"old");
    menu->setTooltipParameter(9, 1, u"E");
    open(9, 1, false, 3);
    EXPECT_EQ(menu->toolTipKeys[0], u"Q: ");
    EXPECT_EQ(menu->toolTipKeys[1], u"E: ");
    EXPECT_EQ(menu->toolTipKeys[2], u": ");
    EXPECT_EQ(menu->toolTipKeyTexts[0], text("TIP_9_1"));
    EXPECT_EQ(menu->toolTipKeyTexts[2], text("TIP_9_3"));
    for (int n = 3; n < 10; ++n)
    {
        EXPECT_TRUE(menu->toolTipKeys[std::size_t(n)].empty()) << n;
        EXPECT_TRUE(menu->toolTipKeyTexts[std::size_t(n)].empty()) << n;
    }
    EXPECT_EQ(menu->toolTipHeading, text("TIP_9_HEADING"));
    EXPECT_EQ(menu->toolTipFooter, u"T: " + text("TOOLTIP_CLOSE"));
    EXPECT_TRUE(menu->showToolTipText);
    EXPECT_EQ(menu->toolTipState, text("TOOLTIP_ON"));
    EXPECT_EQ(menu->getTooltipParameter(9, 5), u"");

    // The data objects the in-game file reads got the texts.
    auto* heading = findAs<vesk::quil::Data>("ToolTip/ToolTipHeading");
    ASSERT_NE(heading, nullptr);
    char16_t buffer[128] = {};
    heading->getWideString(gui(), buffer, 128);
    EXPECT_EQ(std::u16string(buffer), menu->toolTipHeading);
}

TEST_F(TooltipBox, NothingOpensWithTooltipsOffAndTheQueueWaits)
{
    menu->toolTip = false;
    open(1);
    EXPECT_FALSE(menu->showToolTip);
    queue(2);
    menu->pumpTooltipQueue();
    EXPECT_EQ(menu->getTooltipQueue().pendingCount(), 1u);
    menu->toolTip = true;
    menu->pumpTooltipQueue();
    EXPECT_EQ(menu->toolTipIndex, 2);
    EXPECT_EQ(menu->getTooltipQueue().pendingCount(), 0u);
    // One per pump, only while the box is free.
    queue(3);
    menu->pumpTooltipQueue();
    EXPECT_EQ(menu->toolTipIndex, 2);
}

TEST_F(TooltipBox, TheBoxTimesOutAndAReturnQueuesAgain)
{
    queue(23);
    menu->pumpTooltipQueue();
    ASSERT_TRUE(menu->showToolTip);
    menu->advanceTooltipTime(4.0f);
    EXPECT_EQ(menu->toolTipTime, 4.0f);
    menu->advanceTooltipTime(6.0f);
    EXPECT_FALSE(menu->showToolTip);
    EXPECT_EQ(menu->toolTipTime, 0.0f);
    EXPECT_EQ(menu->toolTipStateChange, u"T: " + text("TOOLTIP_TURN_OFF"));
    // Shown and closed: queued again, it shows again.
    queue(23);
    menu->pumpTooltipQueue();
    EXPECT_TRUE(menu->showToolTip);
    // Switching tooltips off hides the box.
    menu->setToolTip(false);
    EXPECT_FALSE(menu->showToolTip);
    EXPECT_FALSE(menu->isTooltipShown());
}

// A HUD alert (what the player stands beside) takes the box from an introduction at once,
// whatever its priority; the queued introduction it pushed aside shows first after it, one
// opened directly does not come back. An alert pushed aside by another and ended meanwhile
// never comes back; with tooltips off none shows.
TEST_F(TooltipBox, AnAlertTakesTheBoxAndWhatItPushedAsideComesBackFirst)
{
    queue(1, 2, true);
    queue(2, 2, true);
    menu->pumpTooltipQueue();
    ASSERT_EQ(menu->toolTipIndex, 1);
    menu->raiseAlert(23, "TIP_23", 10.0f, 1);
    EXPECT_TRUE(menu->showToolTip);
    EXPECT_EQ(menu->toolTipIndex, 23);
    EXPECT_EQ(menu->toolTipKeyString, text("TIP_23"));
    const int frames = menu->guiInvalidFrames;
    menu->raiseAlert(23, "TIP_23", 10.0f, 1);
    EXPECT_EQ(menu->guiInvalidFrames, frames) << "raised again while it shows";

    // A second alert; the first ends while it waits.
    menu->raiseAlert(24, "TIP_24", 10.0f, 0);
    EXPECT_EQ(menu->toolTipIndex, 24);
    menu->dropAlert(23);
    EXPECT_EQ(menu->toolTipIndex, 24) << "closing an alert that does not show";
    menu->dropAlert(24);
    EXPECT_FALSE(menu->showToolTip);
    menu->pumpTooltipQueue();
    EXPECT_EQ(menu->toolTipIndex, 1) << "the introduction pushed aside is next";
    menu->closeTooltip(1);
    menu->pumpTooltipQueue();
    EXPECT_EQ(menu->toolTipIndex, 2);
    EXPECT_EQ(menu->getTooltipQueue().pendingCount(), 0u);

    menu->closeTooltip(2);
    open(5, 2, true);
    menu->raiseAlert(26, "TIP_26", 10.0f, 0);
    EXPECT_EQ(menu->toolTipIndex, 26);
    menu->dropAlert(26);
    menu->pumpTooltipQueue();
    open(5, 2, true);
    EXPECT_FALSE(menu->showToolTip) << "the once-only tooltip opened directly came back";

    menu->toolTip = false;
    menu->raiseAlert(25, "TIP_25", 10.0f, 0);
    EXPECT_FALSE(menu->showToolTip);
}

TEST_F(MenuHostFixture, HostMakesTheHudNodeAndItsDebugMapToggles)
{
    kv::ui::hud::HudNode* node = menu->getHudNode();
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->isDebugMap());
    menu->toggleDebugMap();
    EXPECT_TRUE(node->isDebugMap());
    EXPECT_EQ(node->x, 620.0f);
}

std::string callHud(const char* member, std::vector<std::string> arguments)
{
    vesk::tyr3::io::ConsoleMethod* method = vesk::tyr3::io::consoleRegistry().findMethod("hud", member);
    if (!method) return "<none>";
    return method->invoke(arguments.data(), int(arguments.size()));
}

TEST_F(MenuHostFixture, HudConsoleMembersAndTheFrameFeedSetTheNode)
{
    kv::ui::hud::HudNode* node = menu->getHudNode();
    ASSERT_NE(node, nullptr);
    callHud("setMinimapTransparency", {"25"});
    EXPECT_FLOAT_EQ(node->getOpacity(), 0.75f);
    callHud("setStaticMinimap", {"1"});
    EXPECT_TRUE(node->isStaticMinimap());
    callHud("toggleFullscreenMap", {});
    EXPECT_TRUE(menu->isFullscreenMapShown());
    menu->cycleMapZoom();
    EXPECT_EQ(menu->mapZoomLevel, 2);
    menu->feedHudNode(0.1f);
    EXPECT_TRUE(node->isExpanded());
    EXPECT_FLOAT_EQ(node->getZoomTarget(), 2.5f);
    EXPECT_GT(node->getExpansion(), 0.5f);
}

// The node's map flag: the full-screen map, the spawn screen, or no corner map in use.
TEST_F(MenuHostFixture, TheMapFlagIsSetWithoutTheCornerMap)
{
    kv::ui::hud::HudNode* node = menu->getHudNode();
    ASSERT_NE(node, nullptr);
    struct Case
    {
        bool fullscreen, hudMap, spawn, expanded;
    } cases[] = {{false, true, false, false},
                 {true, true, false, true},
                 {false, true, true, true},
                 {false, false, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fullscreen << c.hudMap << c.spawn);
        menu->fullscreenMap = c.fullscreen;
        menu->hudMap = c.hudMap;
        menu->spawnSelection = c.spawn;
        menu->feedHudNode(0.1f);
        EXPECT_EQ(node->isExpanded(), c.expanded);
    }
    menu->spawnSelection = false;
}

TEST_F(MenuHostFixture, HostFlagsOfTheHud)
{
    menu->enableMedicIcon(true);
    EXPECT_EQ(menu->medicNeeded, 1);
    menu->medicNeeded = 2;
    menu->enableMedicIcon(true);
    EXPECT_EQ(menu->medicNeeded, 2);
    menu->enableMedicIcon(false);
    EXPECT_EQ(menu->medicNeeded, 0);
    // The desertion warning is the "Outside" page's data.
    menu->setDesertionSeconds(5);
    EXPECT_EQ(menu->outsideTime, 5);
    menu->showDesertionWarning(u"go back", 4);
    EXPECT_EQ(menu->outsideTime, 4);
    EXPECT_EQ(menu->outsideText, u"go back");
    auto* shown = dynamic_cast<quil::WstringData*>(find("Outside/OutsideText"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getChar(gui(), 0), u'g');
    menu->setDesertionSeconds(0);
    EXPECT_EQ(menu->outsideTime, 0);
}

TEST_F(MenuHostFixture, MessageListKeepsSixLinesAndExpiresOldOnes)
{
    for (int i = 0; i < 8; ++i)
        menu->addGameMessage(u"line", 0);
    ASSERT_NE(menu->messageList, nullptr);
    EXPECT_EQ(menu->messageList->getNumRows(), 6);
    EXPECT_EQ(menu->messageTimes.size(), 6u);
    menu->expireMessageLines(menu->messageTimes.back() + 100.0, 10.0);
    EXPECT_EQ(menu->messageList->getNumRows(), 0);
    menu->addGameMessage(u"line", 0);
    menu->clearMessageList();
    EXPECT_EQ(menu->messageList->getNumRows(), 0);
    EXPECT_TRUE(menu->messageTimes.empty());
}
} // namespace
