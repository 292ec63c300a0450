// The shipped in-game file's radio menu, chat boxes, message list and artillery camera texts
// bind to the menu host's own data objects.
#include "MenuHostFixture.h"

#include "KVMainNewRend/FrameLoop.h"
#include "console/GameInputSnapshot.h"
#include "input/InputVocabulary.h"
#include "support/LogCapture.h"
#include "ui/nodes/KvEditNodes.h"
#include "ui/nodes/KvListBoxData.h"

namespace menutest
{
namespace
{
TEST_F(MenuHostFixture, TheShippedInGameFileUsesTheHostsRadioChatAndCameraData)
{
    folder->copyShippedData();
    const auto before = registered<quil::Object>();
    testsupport::LogCapture log;
    ASSERT_EQ(find("InGameMenu"), nullptr);
    ASSERT_TRUE(menu->loadMenus(1));
    EXPECT_FALSE(log.contains("Quil: Error"));
    EXPECT_NE(find("InGameMenu"), nullptr);
    for (const auto& [path, object] : registered<quil::Object>())
    {
        if (before.count(path)) continue;
        for (const char* hostFolder : {"Chat/", "Radio/", "Camera/"})
            EXPECT_NE(path.rfind(hostFolder, 0), 0u) << path;
    }
    EXPECT_EQ(find("Chat/ChatMessages"), menu->messageList);
    EXPECT_EQ(find("Chat/SayAllData"), menu->sayAllData);
    EXPECT_EQ(find("Chat/SayTeamData"), menu->sayTeamData);

    // The say-all box shows the typed line with its cursor.
    ASSERT_NE(menu->sayAllData->getCurrentNode(), nullptr);
    menu->openSayAllChat();
    kv::characterQueue().clear();
    for (char c : {'a', 'b', 'c'})
        kv::characterQueue().push(vesk::tyr3::u8(c));
    vesk::tyr3::io::GameInputSnapshot left;
    left.set(vesk::tyr3::io::c_GILeft, 1.0f);
    menu->editChatLine(left, 0xA7);
    EXPECT_EQ(menu->sayAllData->getCurrentNode()->text(gui()), "abc");
    EXPECT_EQ(menu->sayAllData->getCurrentNode()->cursor, 3);
    menu->editChatLine(left, 0xA7);
    EXPECT_EQ(menu->sayAllData->getCurrentNode()->cursor, 2);
    menu->cancelChat();
    EXPECT_EQ(menu->sayAllData->getCurrentNode()->text(gui()), "");
}
} // namespace
} // namespace menutest
