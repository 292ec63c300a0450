// The shipped in-game file's radio menu, chat boxes, message list and artillery camera texts
// bind to the menu host's own data objects.
#include "MenuHostFixture.h"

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
}
} // namespace
} // namespace menutest
