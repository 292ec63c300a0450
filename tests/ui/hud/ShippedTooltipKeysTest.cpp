// Every tooltip the sample game can show, with the controls of a new player's profile (the
// shipped default control scripts, loaded as the Options pages load them): each key line
// names the key bound to it, as the Options pages show it (an aircraft's flying axes by both
// their keys); the footer, the tooltip key's notices and the chase camera's line name their
// keys too.
#include "HudUpdateFixture.h"
#include "KeptControlMaps.h"

#include "support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace
{
using hudupdatetest::HudUpdateFixture;
using kv::ui::KVMenu;

class ShippedTooltipKeys : public HudUpdateFixture
{
protected:
    void SetUp() override
    {
        HudUpdateFixture::SetUp();
        maps.emplace();
        for (const char* file : {"Common.con", "Infantry.con", "Land.con", "Air.con"})
        {
            std::ifstream shipped(std::filesystem::path(KV_DATA_DIR) / "Settings/Default/Controls" / file,
                                  std::ios::binary);
            std::stringstream text;
            text << shipped.rdbuf();
            ASSERT_FALSE(text.str().empty()) << file;
            folder->write(std::string("Settings/Profiles/Default/Controls/") + file, text.str());
        }
        menu->currentProfile = "Default";
        menu->LoadAllControls();
        menu->toolTip = true;
    }
    // The loads ran the scripts, which made control maps: those go again.
    void TearDown() override
    {
        maps.reset();
        HudUpdateFixture::TearDown();
    }
    // The box shows the tooltip once what it shows is closed and the queue pumped, as the HUD
    // update pumps it; false when it never did.
    bool shows(vesk::tyr3::u32 id)
    {
        for (int pumped = 0; pumped < 20; ++pumped)
        {
            if (menu->showToolTip && menu->toolTipIndex == i32(id)) return true;
            menu->closeCurrentTooltip();
            menu->pumpTooltipQueue();
        }
        return false;
    }
    static std::u16string shown(const char* input) { return KVMenu::getInputDisplayText(input); }

    std::optional<menutest::KeptControlMaps> maps;
};

TEST_F(ShippedTooltipKeys, EveryKeyATooltipNamesIsBoundByANewPlayersControls)
{
    const auto spawnAs = [this](i32 kit)
    {
        return [this, kit]
        {
            menu->gameKit = kit;
            menu->queueSpawnTooltips();
        };
    };
    const auto enter = [this](const char* name, const char* type, const char* category)
    { return [=, this] { menu->onEnterVehicle(vehicle(name, type, category), true); }; };
    const std::vector<const char*> seatsAndFire = {"IDKey_1", "IDKey_2", "Mouse_IDButton_0",
                                                   "Mouse_IDButton_1"};
    // The air page's throttle, pitch, roll and yaw: the key of each way, or the one mouse axis.
    const std::vector<std::u16string> flying = {
        shown("IDKey_W") + u" / " + shown("IDKey_S"), shown("Mouse_IDAxis_1"),
        shown("IDKey_D") + u" / " + shown("IDKey_A"), shown("IDKey_X") + u" / " + shown("IDKey_Z")};
    const struct
    {
        const char* what;
        vesk::tyr3::u32 id;
        std::function<void()> raise;
        std::vector<const char*> keys;
        // Lines after those of the keys, each naming two keys.
        std::vector<std::u16string> pairs;
    } tooltips[] = {
        // A spawn's introductions, once each, in the order they are queued.
        {"moving", 1, spawnAs(0), {"IDKey_LeftCtrl", "IDKey_Z", "IDKey_V"}, {}},
        {"scout", 2, spawnAs(0), {"IDKey_1", "IDKey_2", "IDKey_3", "IDKey_4", "IDKey_5"}, {}},
        {"radio",
         22,
         spawnAs(0),
         {"IDKey_F2", "IDKey_F3", "IDKey_F4", "IDKey_F5", "IDKey_F6", "IDKey_F7", "IDKey_F8", "IDKey_F9"},
         {}},
        {"assault", 3, spawnAs(1), {"IDKey_1", "IDKey_2", "IDKey_3", "IDKey_4"}, {}},
        {"anti-tank", 4, spawnAs(2), {"IDKey_1", "IDKey_2", "IDKey_3", "IDKey_4"}, {}},
        {"medic", 5, spawnAs(3), {"IDKey_1", "IDKey_2", "IDKey_3", "IDKey_4", "IDKey_5"}, {}},
        {"engineer", 6, spawnAs(4), {"IDKey_1", "IDKey_2", "IDKey_3", "IDKey_4", "IDKey_5", "IDKey_6"}, {}},
        {"respawn", 30, [this] { menu->queueRespawnTooltip(); }, {"IDKey_F10"}, {}},
        // The sample level's vehicles.
        {"scout car", 11, enter("car", "VTScoutCar", "VCLand"), seatsAndFire, {}},
        {"heavy tank", 7, enter("tank", "VTHeavyTank", "VCLand"), seatsAndFire, {}},
        {"landing craft", 21, enter("boat", "VTLcvp", "VCSea"), seatsAndFire, {}},
        {"fighter", 12, enter("plane", "VTFighter", "VCAir"), seatsAndFire, flying},
        // As the HUD's world scan raises it beside a vehicle.
        {"close to a vehicle",
         23,
         [this]
         {
             menu->setTooltipOptionText(23, 0, menu->firstInputName());
             menu->raiseAlert(23, "TOOLTIP_CLOSE_TO_VEHICLE", 10.0f, 1);
         },
         {"IDKey_E"},
         {}},
    };
    for (const auto& tooltip : tooltips)
    {
        SCOPED_TRACE(tooltip.what);
        tooltip.raise();
        ASSERT_TRUE(shows(tooltip.id));
        std::vector<std::u16string> lines;
        for (const char* key : tooltip.keys)
            lines.push_back(shown(key));
        lines.insert(lines.end(), tooltip.pairs.begin(), tooltip.pairs.end());
        for (std::size_t n = 0; n < menu->toolTipKeys.size(); ++n)
            EXPECT_EQ(menu->toolTipKeys[n], n < lines.size() ? lines[n] + u": " : u"") << "line " << n;
        EXPECT_EQ(menu->toolTipFooter, shown("IDKey_F1") + u": " + text("TOOLTIP_CLOSE"));
    }
    // The tooltip key's notices ("F1: Turn the tooltips off") and the chase camera's key.
    const std::u16string f1 = shown("IDKey_F1");
    EXPECT_EQ(menu->getTooltipPrefix(), std::wstring(f1.begin(), f1.end()));
    EXPECT_EQ(menu->getCameraToggleKeyText(), shown("IDKey_V"));
}
} // namespace
