// Getting into and out of vehicles on the HUD: the control map of the category, the vehicle
// tooltip with the land/sea page's keys, the passenger lines by seat position.
#include "HudUpdateFixture.h"

#include "game/vehicles/PlayerControlObject.h"
#include "game/weapons/KVFireArms.h"
#include "world/ObjectTemplateManager.h"

namespace
{
using hudupdatetest::HudUpdateFixture;
using kv::game::PlayerControlObject;
using vesk::tyr3::i32;

// Drives the menu object straight through its vehicle calls and reads the HUD fields they leave
// behind. A test makes a vehicle from a type and a category, or from templates it defines itself,
// then enters, leaves or refreshes it and compares flags, texts and numbers. Control map switches
// are seen through ticks.maps, a growing list whose last entry is the newest switch. The second
// argument of the enter and exit calls tells whether the local player is the one moving. Fields
// carry over from call to call within a test, so the order of its steps matters.
class HudVehicles : public HudUpdateFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the lines below write through menu, which this class does not make
        // itself.
        HudUpdateFixture::SetUp();
        menu->toolTip = true;
        // The land/sea page's and the air page's select 1, select 2, fire and alt-fire; the air
        // page's throttle up and down.
        const char16_t* keys[] = {u"1", u"2", u"F", u"G", u"1", u"2", u"F", u"G", u"W", u"S"};
        // Runs parallel to keys: entry n is the slot of primaryKeyTexts that takes keys[n], so
        // slot 43 gets W and slot 44 gets S. Both lists must keep the same length and order.
        const i32 ids[] = {35, 36, 62, 34, 53, 54, 63, 51, 43, 44};
        for (std::size_t n = 0; n < std::size(ids); ++n)
            menu->primaryKeyTexts[std::size_t(ids[n])] = keys[n];
    }
};

TEST_F(HudVehicles, EnteringAFighterSwitchesToTheAirMapAndOpensItsTooltip)
{
    PlayerControlObject* fighter = vehicle("fighter", "VTFighter", "VCAir");
    ASSERT_NE(fighter, nullptr);
    // Set beforehand so that the check below sees entering clear it.
    menu->showParachute = true;
    menu->onEnterVehicle(fighter, true);
    // Fatal on purpose, since back() on an empty list is undefined.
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
    // Two key texts are joined into one entry here. The four before it read the same on both
    // pages, so this is the one that marks the air page.
    EXPECT_EQ(menu->toolTipKeys[4], u"W / S: ") << "the throttle's keys";
    EXPECT_FLOAT_EQ(menu->maxToolTipTime, 15.0f);

    // Raised by hand so that the exit has something to take down.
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
    // A sea vehicle taken through the whole entry call ends on the same map as the lookup gives
    // for 0 and 1.
    menu->onEnterVehicle(boat, true);
    EXPECT_EQ(ticks.maps.back(), "LandSeaPlayerInputControlMap");
    EXPECT_EQ(menu->toolTipIndex, 17);
}

TEST_F(HudVehicles, APassengerFillsTheLinesBySeatPositionAndLeavesTheMapAlone)
{
    PlayerControlObject* tank = vehicle("tank", "VTHeavyTank", "VCLand");
    ASSERT_NE(tank, nullptr);
    // The seat must be taken before the menu is told, because the lines are built from who sits in
    // the vehicle at that moment.
    tank->setPlayer(local);
    menu->onEnterVehicle(tank, true);
    // Remembered so that the later entry of another player can be shown to add no map switch.
    const std::size_t maps = ticks.maps.size();
    EXPECT_EQ(menu->vehiclePlayersTexts[0], "(1) Local");
    EXPECT_FALSE(menu->showVehiclePlayers) << "one occupant";

    kv::game::KVPlayer* second = addPlayer("Second", 1);
    ASSERT_NE(second, nullptr);
    // The third position: the second stays empty.
    auto it = tank->getControlMap().begin();
    // Two steps on from the first position gives index 2, whose line is numbered from one: "(3)
    // Second". The iterator is kept, as the same seat is emptied again below.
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
    // A null vehicle is accepted and leaves the control map as it was.
    menu->onEnterVehicle(nullptr, true);
    EXPECT_TRUE(ticks.maps.empty());
    // The type and the category act separately: without a known type no tooltip opens, yet the
    // land category still switches the map.
    PlayerControlObject* odd = vehicle("odd", "VTNone", "VCLand");
    ASSERT_NE(odd, nullptr);
    menu->onEnterVehicle(odd, true);
    EXPECT_FALSE(menu->showToolTip);
    EXPECT_EQ(ticks.maps.back(), "LandSeaPlayerInputControlMap");
}

TEST_F(HudVehicles, TwoGunsOfOneTemplateArePrimaryAndTheNextTemplateSecondary)
{
    // The two weapon templates are defined before the vehicle that adds them by name.
    define(kv::game::ClassIds::FireArms, "hud_mg",
           "ObjectTemplate.magSize 30\nObjectTemplate.numOfMag 3\nObjectTemplate.reloadTime 2");
    define(kv::game::ClassIds::FireArms, "hud_cannon",
           "ObjectTemplate.magSize 1\nObjectTemplate.numOfMag 20");
    define(kv::game::PlayerControlObjectTemplate::ClassId, "armed",
           "ObjectTemplate.addTemplate hud_mg\nObjectTemplate.addTemplate hud_mg\n"
           "ObjectTemplate.addTemplate hud_cannon");
    PlayerControlObject* tank = make("armed");
    ASSERT_NE(tank, nullptr);
    // The list follows the order of the addTemplate lines: 0 and 1 are the machine guns, 2 is the
    // cannon. The indices used below rest on this.
    ASSERT_EQ(tank->getWeaponList().size(), 3u);
    auto* mg = kv::game::KVFireArms::from(tank->getWeaponList()[0]);
    auto* cannon = kv::game::KVFireArms::from(tank->getWeaponList()[2]);
    ASSERT_TRUE(mg && cannon);
    // The first magazine is the one in use, the rest are spares.
    mg->getMagazineList() = {12, 30, 30};
    cannon->getMagazineList() = {1, 1, 1, 1};

    menu->updateWeaponHud(tank);
    EXPECT_EQ(menu->primaryAmmoText, 12);
    // 12 + 30 + 30 rounds of the first gun. The maximum is 30 rounds times 3 magazines, so the
    // twin gun adds nothing to either number, and the magazine count of 2 leaves out the one in
    // use.
    EXPECT_EQ(menu->primaryAmmo, 72);
    EXPECT_EQ(menu->maxPrimaryAmmo, 90);
    EXPECT_EQ(menu->primaryMag, 2);
    EXPECT_FALSE(menu->unlimitedPrimaryAmmo);
    EXPECT_EQ(menu->secondaryAmmoText, 1);
    EXPECT_EQ(menu->secondaryAmmo, 4);
    EXPECT_EQ(menu->maxSecondaryAmmo, 20);
    EXPECT_FLOAT_EQ(menu->reloadTime, 1.0f) << "not reloading";

    // Bottomless ammunition only sets the slot's flag.
    cannon->getMagazineList() = {-1};
    menu->updateWeaponHud(tank);
    EXPECT_TRUE(menu->unlimitedSecondaryAmmo);
    // Still the numbers of the update before, 4 loaded rounds of at most 1 x 20.
    EXPECT_EQ(menu->secondaryAmmo, 4);
    EXPECT_EQ(menu->maxSecondaryAmmo, 20);
}

TEST_F(HudVehicles, ReloadProgressAndOverheatOfAWeaponSlot)
{
    define(kv::game::ClassIds::FireArms, "hud_hot", "ObjectTemplate.heatAddWhenFire 0.5");
    define(kv::game::PlayerControlObjectTemplate::ClassId, "hot_tank", "ObjectTemplate.addTemplate hud_hot");
    PlayerControlObject* tank = make("hot_tank");
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(tank->getWeaponList().size(), 1u);
    vesk::tyr3::world::IObject* gun = tank->getWeaponList()[0];
    // A value no calculation below yields, so a write to it would show: without the gun the same
    // arguments give 0.25.
    menu->reloadTime = 0.6f;
    menu->updateWeaponTimers(gun, 1.5f, 0.0f, 2.0f, 1.0f, 1);
    EXPECT_TRUE(menu->showOverHeat);
    EXPECT_FLOAT_EQ(menu->reloadTime, 0.6f) << "an overheating weapon leaves the progress";

    menu->updateWeaponTimers(nullptr, 1.5f, 0.0f, 2.0f, 1.0f, 1);
    // The progress is the part already done: 1 - 1.5 / 2.0 = 0.25. The last argument picks the
    // slot, 1 for primary and 2 for secondary.
    EXPECT_FLOAT_EQ(menu->reloadTime, 0.25f);
    menu->updateWeaponTimers(nullptr, 0.05f, 0.5f, 2.0f, 1.0f, 2);
    // A first time of 0.05 counts as run out, so the second pair decides: 1 - 0.5 / 1.0 = 0.5.
    EXPECT_FLOAT_EQ(menu->reloadTimeSecondary, 0.5f);
    menu->updateWeaponTimers(nullptr, 0.05f, 0.05f, 2.0f, 1.0f, 2);
    // With both times down to 0.05 the slot reads as fully ready, not as 0.95.
    EXPECT_FLOAT_EQ(menu->reloadTimeSecondary, 1.0f);
}
} // namespace
