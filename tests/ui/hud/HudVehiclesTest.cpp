// Getting into and out of vehicles on the HUD: the control map of the category, the vehicle
// tooltip with the land/sea page's keys, the passenger lines by seat position.
#include "HudUpdateFixture.h"

#include "game/vehicles/PlayerControlObject.h"
#include "world/ObjectTemplateManager.h"

namespace
{
using hudupdatetest::HudUpdateFixture;
using kv::game::PlayerControlObject;
using vesk::tyr3::i32;

class HudVehicles : public HudUpdateFixture
{
protected:
    void SetUp() override
    {
        HudUpdateFixture::SetUp();
        // The game's type names reach the manager when its class module starts; a manager the
        // program's start-up made earlier in the run gets them here.
        vesk::tyr3::world::objectTemplateManager()->registerTypeName(
            kv::game::PlayerControlObjectTemplate::ClassId, "PlayerControlObject");
        menu->toolTip = true;
        const char16_t* keys[] = {u"1", u"2", u"F", u"G"};
        const i32 ids[] = {35, 36, 62, 34};
        for (int n = 0; n < 4; ++n)
            menu->primaryKeyTexts[std::size_t(ids[n])] = keys[n];
    }
    // A vehicle of the type and category: the root position and three more below it.
    PlayerControlObject* vehicle(const std::string& name, const char* type, const char* category)
    {
        lines("ObjectTemplate.create PlayerControlObject " + name + "_seat\nObjectTemplate.GUIIndex 4\n" +
              "ObjectTemplate.create PlayerControlObject " + name + "\nObjectTemplate.setVehicleType " +
              type + "\nObjectTemplate.setVehicleCategory " + category + "\nObjectTemplate.GUIIndex 7\n" +
              "ObjectTemplate.addTemplate " + name + "_seat\nObjectTemplate.addTemplate " + name + "_seat\n" +
              "ObjectTemplate.addTemplate " + name + "_seat");
        vesk::tyr3::world::IObjectTemplate* t =
            vesk::tyr3::world::objectTemplateManager()->findTemplate(name);
        if (!t) return nullptr;
        vesk::tyr3::world::IObject* o = t->createObject();
        if (!o) return nullptr;
        o->init();
        return static_cast<PlayerControlObject*>(o);
    }
};

TEST_F(HudVehicles, EnteringAFighterSwitchesToTheAirMapAndOpensItsTooltip)
{
    PlayerControlObject* fighter = vehicle("fighter", "VTFighter", "VCAir");
    ASSERT_NE(fighter, nullptr);
    menu->showParachute = true;
    menu->onEnterVehicle(fighter, true);
    ASSERT_EQ(ticks.maps.size(), 1u);
    EXPECT_EQ(ticks.maps.back(), "AirPlayerInputControlMap");
    EXPECT_FALSE(menu->showParachute);
    EXPECT_TRUE(menu->showVehicleIcon);
    EXPECT_FALSE(menu->showWeaponIcon);
    EXPECT_EQ(menu->guiIndex, 7);
    EXPECT_TRUE(menu->showToolTip);
    EXPECT_EQ(menu->toolTipIndex, 12);
    EXPECT_EQ(menu->toolTipKeyString, text("TOOLTIP_FIGHTER"));
    EXPECT_EQ(menu->toolTipKeys[0], u"1: ");
    EXPECT_EQ(menu->toolTipKeys[3], u"G: ");
    EXPECT_FLOAT_EQ(menu->maxToolTipTime, 15.0f);

    menu->showDirectionBar = true;
    menu->onExitVehicle(fighter, true);
    EXPECT_EQ(ticks.maps.back(), "defaultPlayerInputControlMap");
    EXPECT_FALSE(menu->showToolTip);
    EXPECT_TRUE(menu->showWeaponIcon);
    EXPECT_FALSE(menu->showVehicleIcon);
    EXPECT_FALSE(menu->showDirectionBar);
    EXPECT_FLOAT_EQ(menu->oldDirectionBarX, 999.0f);
}

TEST_F(HudVehicles, TheCategoryChoosesTheControlMap)
{
    EXPECT_STREQ(kv::ui::KVMenu::controlMapOfCategory(0), "LandSeaPlayerInputControlMap");
    EXPECT_STREQ(kv::ui::KVMenu::controlMapOfCategory(1), "LandSeaPlayerInputControlMap");
    EXPECT_STREQ(kv::ui::KVMenu::controlMapOfCategory(2), "AirPlayerInputControlMap");
    EXPECT_STREQ(kv::ui::KVMenu::controlMapOfCategory(7), "");
    PlayerControlObject* boat = vehicle("boat", "VTDestroyer", "VCSea");
    ASSERT_NE(boat, nullptr);
    menu->onEnterVehicle(boat, true);
    EXPECT_EQ(ticks.maps.back(), "LandSeaPlayerInputControlMap");
    EXPECT_EQ(menu->toolTipIndex, 17);
}

TEST_F(HudVehicles, APassengerFillsTheLinesBySeatPositionAndLeavesTheMapAlone)
{
    PlayerControlObject* tank = vehicle("tank", "VTHeavyTank", "VCLand");
    ASSERT_NE(tank, nullptr);
    tank->setPlayer(local);
    menu->onEnterVehicle(tank, true);
    const std::size_t maps = ticks.maps.size();
    EXPECT_EQ(menu->vehiclePlayersTexts[0], "(1) Local");
    EXPECT_FALSE(menu->showVehiclePlayers) << "one occupant";

    kv::game::KVPlayer* second = addPlayer("Second", 1);
    ASSERT_NE(second, nullptr);
    // The third position: the second stays empty.
    auto it = tank->getControlMap().begin();
    std::advance(it, 2);
    it->second->setPlayer(second);
    menu->onEnterVehicle(tank, false);
    EXPECT_EQ(ticks.maps.size(), maps);
    EXPECT_EQ(menu->vehiclePlayersTexts[0], "(1) Local");
    EXPECT_EQ(menu->vehiclePlayersTexts[1], "");
    EXPECT_EQ(menu->vehiclePlayersTexts[2], "(3) Second");
    EXPECT_TRUE(menu->showVehiclePlayers);

    // Leaving as the other player refreshes the lines; the flag stays until the local exit.
    it->second->removePlayer();
    menu->onExitVehicle(tank, false);
    EXPECT_EQ(menu->vehiclePlayersTexts[2], "");
    EXPECT_TRUE(menu->showVehiclePlayers);
    menu->onExitVehicle(tank, true);
    EXPECT_FALSE(menu->showVehiclePlayers);
}

TEST_F(HudVehicles, AnObjectWithoutTemplateOrTypeOpensNothing)
{
    menu->onEnterVehicle(nullptr, true);
    EXPECT_TRUE(ticks.maps.empty());
    PlayerControlObject* odd = vehicle("odd", "VTNone", "VCLand");
    ASSERT_NE(odd, nullptr);
    menu->onEnterVehicle(odd, true);
    EXPECT_FALSE(menu->showToolTip);
    EXPECT_EQ(ticks.maps.back(), "LandSeaPlayerInputControlMap");
}
} // namespace
