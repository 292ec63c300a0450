// The host page: "LevelsList" lists the level folders by display name (a folder without
// "Menu/" too), the selection picks the level and its thumbnail, and Host shows the loading
// menu with the level's name and leaves the hosting to the request pass.
#include "MenuHostFixture.h"

#include "ui/nodes/KvListBoxData.h"

#include "gui/classes/ValueData.h"

#include <string>

namespace
{
using menutest::MenuHostFixture;

class MenuHostPage : public MenuHostFixture
{
protected:
    void SetUp() override
    {
        MenuHostFixture::SetUp();
        folder->write("Kv2031/Levels/Sample/Menu/thumbnail.tga", "tga");
        folder->write("Kv2031/Levels/Sample/Menu/init.con", "game.setLoadPicture Menu/load.tga\n");
        folder->write("Kv2031/Levels/Desert_Camp/Heightmap.raw", "");
        menu->initLevels("Kv2031/Levels/");
    }
    std::string row(int r) const { return menu->levelsList->getCellText(0, r); }
    std::string picture() const
    {
        char text[256] = {};
        menu->levelPictureData->getString(gui(), text, int(sizeof text));
        return text;
    }
    int rowOf(const std::string& displayName) const
    {
        for (int r = 0; r < menu->levelsList->getNumRows(); ++r)
            if (row(r) == displayName) return r;
        return -1;
    }
};

TEST_F(MenuHostPage, TheListShowsEveryLevelAndTheSelectionPicksItsThumbnail)
{
    ASSERT_NE(menu->levelsList, nullptr);
    ASSERT_TRUE(menu->InitCreateGame());
    ASSERT_EQ(menu->levelsList->getNumRows(), 2);
    const int sample = rowOf("Sample");
    const int desert = rowOf("Desert Camp");
    ASSERT_NE(sample, -1);
    ASSERT_NE(desert, -1) << "a level without Menu/ is listed under its display name";

    menu->levelsList->setSelectedRow(sample);
    EXPECT_TRUE(menu->SelectLevel());
    EXPECT_EQ(menu->chosenLevelKey, "Sample");
    EXPECT_EQ(picture(), "../../Kv2031/Levels/Sample/Menu/thumbnail.tga");

    menu->levelsList->setSelectedRow(desert);
    EXPECT_TRUE(menu->SelectLevel());
    EXPECT_EQ(menu->chosenLevelKey, "Desert_Camp");
    EXPECT_EQ(picture(), "") << "no thumbnail";

    // Opening the page again keeps the choice; a row beyond the list chooses nothing.
    ASSERT_TRUE(menu->InitCreateGame());
    EXPECT_EQ(menu->levelsList->getNumRows(), 2);
    EXPECT_EQ(menu->chosenLevelKey, "Desert_Camp");
    menu->levelsList->setSelectedRow(5);
    EXPECT_FALSE(menu->SelectLevel());
    EXPECT_EQ(menu->chosenLevelKey, "");
}

TEST_F(MenuHostPage, HostShowsTheLoadingMenuOnlyWithAChosenLevel)
{
    menu->chosenLevelKey.clear();
    EXPECT_FALSE(menu->HostLanGame());
    EXPECT_FALSE(menu->hostRequest);

    ASSERT_TRUE(menu->InitCreateGame());
    menu->levelsList->setSelectedRow(rowOf("Sample"));
    ASSERT_TRUE(menu->SelectLevel());
    menu->loadPercent = 55.0f;
    EXPECT_TRUE(menu->HostLanGame());
    EXPECT_TRUE(menu->hostRequest);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenLoading);
    EXPECT_EQ(menu->loadState, 1) << "the upkeep keeps the loading menu";
    EXPECT_EQ(menu->loadPercent, 0.0f);
    EXPECT_EQ(menu->loadingLevelName, u"Sample");
    EXPECT_EQ(menu->loadPicture, "Menu/load.tga");

    // The shell's loading page passes its progress on.
    menu->drawLoadingPage(42.0f, 0.0f, nullptr);
    EXPECT_EQ(menu->loadPercent, 42.0f);
}
} // namespace
