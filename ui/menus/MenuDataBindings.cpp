// The named data objects of the menu host: each bound to its field (or holding a copy of its
// text) and registered under its page path, in the order of MenuDataList.h; the numbered
// families; the columns of the list boxes.
#include "ui/menuhost/KVMenu.h"

#include "ui/hud/HudNode.h"
#include "ui/nodes/KvEditNodes.h"
#include "ui/nodes/KvListBoxData.h"
#include "ui/nodes/KvLocale.h"
#include "ui/nodes/KvOccupiedVehicle.h"

#include "gui/backend/Tyr3System.h"
#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"

#include <initializer_list>
#include <new>
#include <string>

namespace kv::ui
{
namespace quil = vesk::quil;

namespace
{
// The controls pages' control ids, in page order.
constexpr i32 CommonControls[] = {0,  1,  2,  3,  4,  5,  42, 56, 57, 58, 60, 61,
                                  64, 65, 66, 68, 69, 70, 71, 72, 73, 74, 75, 76};
// The lists decide under which data path a control is registered and which controls can conflict,
// so moving an id changes both.
constexpr i32 InfantryControls[] = {6,  7,  8,  9,  10, 11, 13, 14, 15, 16,
                                    17, 18, 19, 20, 21, 22, 23, 24, 25, 59};
// Ids 16 and 17 are also in InfantryControls. getControlsPage looks there first, so it reports
// page 2 for them, not 3.
constexpr i32 LandSeaControls[] = {26, 27, 28, 29, 30, 31, 34, 35, 36, 37, 38, 39, 40, 62, 16, 17};
constexpr i32 AirControls[] = {43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 63, 67};

// Indexed by the result of getControlsPage. Entry 0 serves ids that are on no page, such as 12,
// whose data objects then get a path without a page prefix.
constexpr const char* ControlsPagePrefixes[] = {"", "Options/Controls/Common/", "Options/Controls/Infantry/",
                                                "Options/Controls/LandSea/", "Options/Controls/Air/"};

template <std::size_t N> bool lists(const i32 (&ids)[N], i32 id)
{
    for (i32 listed : ids)
        if (listed == id) return true;
    return false;
}

std::string numbered(const char* stem, i32 number)
{
    return stem + std::to_string(number);
}

// Column 0 takes the first position, each further one a new column; then the hidden ones.
void setColumns(quil::KvListBoxData* list, std::initializer_list<int> positions, int hidden = 0)
{
    // A null list is passed over. Otherwise the list must already have its column 0, which is
    // moved rather than added: {250, 400} puts column 0 at 250 and adds one column at 400.
    if (!list) return;
    bool first = true;
    for (int x : positions)
    {
        if (first)
            list->getColumn(0)->x = x;
        else
            list->addColumn(x);
        first = false;
    }
    for (int i = 0; i < hidden; ++i)
        list->addHiddenColumn();
}
} // namespace

// The first list that holds the id wins, so the order of these tests matters for an id listed
// twice. Page 0 means that no list has it.
i32 KVMenu::getControlsPage(i32 controlId)
{
    if (lists(CommonControls, controlId)) return 1;
    if (lists(InfantryControls, controlId)) return 2;
    if (lists(LandSeaControls, controlId)) return 3;
    if (lists(AirControls, controlId)) return 4;
    return 0;
}

// Creates one data object, stores it in the slot and registers it under the page path through
// keep. When memory runs out the slot is null, nothing is registered and the result is false.
// Callers pass names from temporary strings that end with the call, so a class used here has to
// copy its name.
template <class D, class... Args> bool KVMenu::make(D*& slot, const char* page, Args... args)
{
    slot = new (std::nothrow) D(args...);
    if (!slot) return false;
    keep(slot, page);
    return true;
}

// Gives each macro of the data list a meaning, then includes the list, so that every entry becomes
// a make call in list order. The first failure returns false and leaves the later entries unmade.
bool KVMenu::registerData()
{
    isSplashscreen = false;
// Passes the field's address, so the object works on the menu's own variable. The entry's initial
// value is not used by this macro. The second test picks out one field by address and sets it to 4
// as soon as its object exists.
#define KV_MENU_INT(page, name, field, initial)                                                              \
    if (!make(field##Data, page, &field, name)) return false;                                                \
    if (&field == &inhibitMenuBehavior) inhibitMenuBehavior = 4;
#define KV_MENU_BOOL(page, name, field, initial)                                                             \
    if (!make(field##Data, page, &field, name)) return false;
#define KV_MENU_FLOAT(page, name, field, initial)                                                            \
    if (!make(field##Data, page, &field, name)) return false;
// Passes the characters and not the field's address, so a later change of the string has to be
// handed to the data object separately, as pushText and setStringData do elsewhere.
#define KV_MENU_TEXT(page, name, field, initial)                                                             \
    if (!make(field##Data, page, field.c_str(), name)) return false;
#define KV_MENU_WTEXT(page, name, field)                                                                     \
    if (!make(field##Data, page, field.c_str(), name)) return false;
// Here the field is itself the pointer to the data object; there is no separate value and no
// "Data" suffix. Lists, locales and occupied vehicles work the same way.
#define KV_MENU_EDIT(page, name, field)                                                                      \
    if (!make(field, page, name)) return false;
#define KV_MENU_LIST(page, name, field) KV_MENU_EDIT(page, name, field)
#define KV_MENU_LOCALE(page, name, field) KV_MENU_EDIT(page, name, field)
#define KV_MENU_OCCUPIED(page, name, field) KV_MENU_EDIT(page, name, field)
// Makes a whole numbered family at the place where the list names it, which keeps the registration
// order.
#define KV_MENU_FAMILY(family)                                                                               \
    if (!registerFamily(Family::family)) return false;
#include "ui/menus/MenuDataList.h"

    // Must follow the included list, which creates the list boxes and edit boxes used from here
    // on.
    setUpListBoxes();
    // The chat line's edit boxes draw the cursor, the HUD draws the text.
    sayAllData->setCursorOnly(true);
    sayTeamData->setCursorOnly(true);
    // The in-game HUD node, made last; linked behind "MapPath" at the first paint.
    hudNode = new (std::nothrow) hud::HudNode(guiSystem.get(), this);
    return hudNode != nullptr;
}

// Makes the objects of one family in index order. It stops with false at the first one that cannot
// be made, and a value that matches no case gives false too.
bool KVMenu::registerFamily(Family family)
{
    switch (family)
    {
    case Family::ControlKeys:
        for (i32 id = 0; id < ControlCount; ++id)
        {
            // Id 0 is on the Common page, so its first object is "Key1" under
            // "Options/Controls/Common/Primary"; id 26 gives "Key27" under
            // "Options/Controls/LandSea/Primary". Names count from 1, ids from 0.
            const std::string prefix = ControlsPagePrefixes[getControlsPage(id)];
            const i32 number = id + 1;
            primaryConflicts[id] = false;
            alternateConflicts[id] = false;
            if (!make(primaryKeyData[id], (prefix + "Primary").c_str(), primaryKeyTexts[id].c_str(),
                      numbered("Key", number).c_str()) ||
                !make(alternateKeyData[id], (prefix + "Alternate").c_str(), alternateKeyTexts[id].c_str(),
                      numbered("AltKey", number).c_str()) ||
                !make(primaryConflictData[id], (prefix + "PrimaryConflict").c_str(), &primaryConflicts[id],
                      numbered("Conflict", number).c_str()) ||
                !make(alternateConflictData[id], (prefix + "AlternateConflict").c_str(),
                      &alternateConflicts[id], numbered("AltConflict", number).c_str()))
                return false;
        }
        return true;
    case Family::ToolTipKeys:
        // These names count from 0 ("ToolTipKey0"), unlike the other families. The loop runs over
        // toolTipKeys but also indexes toolTipKeyTexts and both data arrays, so they need at least
        // as many entries.
        for (i32 i = 0; i < i32(toolTipKeys.size()); ++i)
            if (!make(toolTipKeyData[i], "ToolTip/Key", toolTipKeys[i].c_str(),
                      numbered("ToolTipKey", i).c_str()) ||
                !make(toolTipKeyTextData[i], "ToolTip/Key", toolTipKeyTexts[i].c_str(),
                      numbered("ToolTipKeyText", i).c_str()))
                return false;
        return true;
    case Family::VehiclePlayers:
        for (i32 i = 0; i < i32(vehiclePlayersTexts.size()); ++i)
            if (!make(vehiclePlayersTextData[i], "Vehicle/VehiclePlayers", vehiclePlayersTexts[i].c_str(),
                      numbered("VehiclePlayersText", i + 1).c_str()))
                return false;
        return true;
    case Family::ControlPointTexts:
        for (i32 i = 0; i < i32(controlPointCoordinates.size()); ++i)
            if (!make(controlPointCoordinateData[i], "Radio/ControlPoint", controlPointCoordinates[i].c_str(),
                      numbered("ControlPointCoordinate", i + 1).c_str()))
                return false;
        return true;
    case Family::RadioKeys:
        for (i32 i = 0; i < i32(radioKeys.size()); ++i)
            if (!make(radioKeyData[i], "Radio/Keys", radioKeys[i].c_str(),
                      numbered("mRadioKey", i + 1).c_str()))
                return false;
        return true;
    case Family::ControlPoints:
        // Bound by address, unlike the text families: the object refers to the element of
        // controlPoints itself, which must stay where it is in memory.
        for (i32 i = 0; i < i32(controlPoints.size()); ++i)
            if (!make(controlPointData[i], "ControlPoint", &controlPoints[i],
                      numbered("ControlPoint", i + 1).c_str()))
                return false;
        return true;
    case Family::InfoMenuLines:
        // The count comes from infoMenuGeneralInfo alone, so infoMenuComments and both data arrays
        // must be at least as long. Each index makes two objects, for example
        // "InfoMenuGeneralInfo1" and "InfoMenuComments1".
        for (i32 i = 0; i < i32(infoMenuGeneralInfo.size()); ++i)
            if (!make(infoMenuGeneralInfoData[i], "InfoMenu", infoMenuGeneralInfo[i].c_str(),
                      numbered("InfoMenuGeneralInfo", i + 1).c_str()) ||
                !make(infoMenuCommentData[i], "InfoMenu", infoMenuComments[i].c_str(),
                      numbered("InfoMenuComments", i + 1).c_str()))
                return false;
        return true;
    }
    return false;
}

// Runs once the lists exist and still have their first column only. A second run would add all
// further columns again, because setColumns appends and does not clear.
void KVMenu::setUpListBoxes()
{
    setColumns(displayModeList, {200});
    setColumns(profileList, {250, 400});
    // A player name too long for its column ends in "..." before the profile's name.
    profileList->ellipsis = true;
    // The detail lists of a browsed server: the name (number and player, rule) from the list's
    // left and its values beside it, each wide enough for its text.
    for (quil::KvListBoxData* players : {playerInfoList, lanPlayerInfoList})
    {
        // Seven positions and one hidden column make eight in all. Both player lists go through
        // the same loop, so the browsed Internet and LAN servers share one layout.
        setColumns(players, {0, 132, 172, 215, 257, 290, 350}, 1);
        players->thumbDragFactor = 0.5f;
        players->ellipsis = true;
    }
    for (quil::KvListBoxData* rules : {rulesList, lanRulesList})
    {
        setColumns(rules, {0, 240});
        rules->thumbDragFactor = 0.5f;
        rules->ellipsis = true;
    }
    // The hidden column is added after the visible one, so a change to the number of positions
    // also changes where it falls in the order.
    setColumns(skirmishLevelsList, {200}, 1);
    setColumns(campaignLevelsList, {200}, 1);
    setColumns(campaignStatisticsList, {120, 300});
    // The server lists: two icons, then the name from just beside them to the players, so that
    // a name shows whole or cut with "..." at its column's end; the join pages' headings stand
    // over columns 2 to 6.
    setColumns(internetServerList, {16, 20, 30, 290, 360, 430, 540}, 7);
    internetServerList->maxRowsDrawn = 20;
    internetServerList->ellipsis = true;
    // The same visible positions as the Internet list, so the same headings fit, but with four
    // hidden columns instead of seven: 11 columns here against 14 there.
    setColumns(lanServerList, {16, 20, 30, 290, 360, 430, 540}, 4);
    lanServerList->maxRowsDrawn = 20;
    lanServerList->ellipsis = true;
    for (quil::KvListBoxData* levels : {levelsList, selectedLevelsList, gameTypeList})
        setColumns(levels, {200}, 1);
    setColumns(serverChatList, {100});
    setColumns(userOnlineList, {200});
    setColumns(messageList, {30, 600});
    messageList->setOutlineText(false);
    // Both teams' boards get the same twelve columns and draw up to 25 rows, with no scrollbar
    // shown.
    for (quil::KvListBoxData* scores : {blueScoreboardList, redScoreboardList})
    {
        setColumns(scores, {25, 175, 210, 245, 280, 320, 335, 350, 365, 380, 395, 450});
        scores->maxRowsDrawn = 25;
        scores->showScrollbar = false;
    }
    setColumns(debriefingStatisticsList, {200}, 1);
    debriefingStatisticsList->showScrollbar = false;
    setColumns(debriefingList, {25, 45, 220, 270, 320, 370, 420, 450});
    debriefingList->showScrollbar = false;
}
} // namespace kv::ui
