// The menu host's frame: the cursor, the screen switch with its menu files and picture
// groups, the GUI's update and paint, and the HUD state the menu files show; the menu files'
// first load; the pointer from mouse input, Home and End of the edit boxes from the keyboard,
// and the mouse settings of the menus.
#include "ui/menuhost/KVMenu.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/LayoutNodes.h"
#include "gui/classes/PathNodes.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/FileManager.h"
#include "io/InputDeviceManager.h"
#include "ui/hud/HudNode.h"
#include "ui/nodes/KvListBoxData.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <new>

namespace kv::ui
{
namespace quil = vesk::quil;
namespace io = vesk::tyr3::io;

namespace
{
struct ScreenRow
{
    const char* pathName;
    const char* menuFile; // null: none
    u32 preloadBit;
    int pictureGroup;
};
// By MenuScreen value.
constexpr ScreenRow Screens[] = {
    {"KorvathMenu", "Korvath", 1, 1},
    {"InGame", "InGame", 2, 2},
    {"Map", nullptr, 0, 4},
    {"LoadMenu", "LoadMenu", 4, 4},
};

constexpr f32 PointerStep = 40.0f;
constexpr f32 PointerHalfWidth = 400.0f;
constexpr f32 PointerHalfHeight = 300.0f;
constexpr f32 BigMapExpansion = 0.8f;
constexpr i32 KitTypeCount = 5;

const ScreenRow* screenRow(i32 screen)
{
    return screen >= 0 && screen < i32(std::size(Screens)) ? &Screens[screen] : nullptr;
}

template <class Device> Device* inputDevice(u32 deviceFlag)
{
    io::InputDeviceManager* devices = io::inputDeviceManager();
    return devices ? vesk::tyr3::queryInterfaceAs<Device>(devices->getDevice(deviceFlag)) : nullptr;
}

io::IAxisDevice* axisDevice(u32 deviceFlag)
{
    return inputDevice<io::IAxisDevice>(deviceFlag);
}

f32 axisScaleFor(f32 sensitivity)
{
    return sensitivity * 5.0f + 0.1f;
}

void setMouseInverted(bool invert)
{
    if (io::IAxisDevice* mouse = axisDevice(io::IDFMouse)) mouse->setInvertAxis(1, invert);
}

void setMouseScale(f32 scale)
{
    setInputDeviceAxisScale(io::IDFMouse, 0, scale);
    setInputDeviceAxisScale(io::IDFMouse, 1, scale);
}

// The soldier template's class id of a player's body, 0 without one.
u32 soldierClassOf(game::KVPlayer* player)
{
    vesk::tyr3::world::IObject* body = player ? player->getSecondaryObject() : nullptr;
    vesk::tyr3::world::IObjectTemplate* objectTemplate = body ? body->getTemplate() : nullptr;
    return objectTemplate ? objectTemplate->getClassId() : 0;
}
} // namespace

bool setInputDeviceAxisScale(u32 deviceFlag, u32 axis, f32 scale)
{
    io::IAxisDevice* device = axisDevice(deviceFlag);
    if (!device) return false;
    device->setAxisScale(axis, scale);
    return true;
}

// ---- mouse settings

void KVMenu::setMouseSettings(bool invert, f32 sensitivity)
{
    if (mouseInvertApplied != invert)
    {
        setMouseInverted(invert);
        mouseInvertApplied = invert;
    }
    if (mouseScaleApplied != sensitivity)
    {
        setMouseScale(axisScaleFor(sensitivity));
        mouseScaleApplied = sensitivity;
    }
}

void KVMenu::applyMenuMouse()
{
    if (mouseInvertApplied)
    {
        setMouseInverted(false);
        mouseInvertApplied = false;
    }
    if (mouseScaleApplied != mouseSensitivity)
    {
        setMouseScale(axisScaleFor(mouseSensitivity));
        mouseScaleApplied = mouseSensitivity;
    }
}

// ---- menu files

void KVMenu::loadMenuFiles(i32 flags)
{
    // Without the main menu's file there is no menu to show: the world is drawn as without
    // menus, and no screen is ever asked for.
    io::FileManager* files = io::fileManager();
    if (!files || !files->exists(std::string("menu/") + Screens[MenuScreenMain].menuFile))
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "No menu files: the program runs without menus";
        if (theSetup) theSetup->menusActive = false;
        return;
    }
    loadMenus(u32(flags));
    // Without the main menu (its file damaged: the log named it) no screen can be shown and
    // none would lead back: the program runs as without menu files.
    if (!guiSystem || !dynamic_cast<quil::PathNode*>(guiSystem->findNamedObject("Path")) ||
        !dynamic_cast<quil::NameNode*>(guiSystem->findNamedObject(Screens[MenuScreenMain].pathName)))
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "The main menu could not be loaded: the program runs without menus";
        mainMenuMissing = true;
        screenWanted = MenuScreenNone;
        if (theSetup) theSetup->menusActive = false;
    }
}

bool KVMenu::loadMenus(u32 mask)
{
    if (!guiSystem) return false;
    guiSystem->setDeferPictureLoading((mask & 1u) == 0);
    guiSystem->setCurrentPictureGroup(1);
    guiSystem->loadFile(Screens[MenuScreenMain].menuFile, nullptr);

    guiSystem->setDeferPictureLoading(false);
    guiSystem->setCurrentPictureGroup(2);
    guiSystem->loadFile(Screens[MenuScreenInGame].menuFile, nullptr);
    preloadHudTextures();

    guiSystem->setCurrentPictureGroup(4);
    const bool last = guiSystem->loadFile(Screens[MenuScreenLoading].menuFile, nullptr);

    menuFilesPreloaded = mask;
    screenWanted = (mask & 1u) ? MenuScreenMain : MenuScreenLoading;
    return last;
}

void KVMenu::preloadHudTextures()
{
    if (!guiSystem || !vesk::tyr3::rend::getTextureManager()) return;
    // Listed unloaded: the menus before a game show none of them but the server list's
    // icons, which load when drawn; the rest load with the first level (loadHudTextures).
    const bool deferred = guiSystem->getDeferPictureLoading();
    guiSystem->setDeferPictureLoading(true);
    for (const char* name : hudTextureNames())
        guiSystem->findPicture(name);
    guiSystem->setDeferPictureLoading(deferred);
}

void KVMenu::loadHudTextures()
{
    if (guiSystem) guiSystem->loadPictureGroup(2);
}

void KVMenu::loadInGameMap()
{
    hud::HudNode* node = getHudNode();
    if (!node) return;
    game::IGame* current = game::currentGameObject();
    if (!current) return;
    node->setMapPicture(guiSystem.get(), "../../" + current->getGameLevelPath() + "Textures/InGameMap.tga");
}

// ---- paint

void KVMenu::paint(IFont* context)
{
    // Without menu files there is nothing to show (loadMenuFiles asked for no screen).
    if (!guiSystem || mainMenuMissing || (screenWanted == MenuScreenNone && screenShown == MenuScreenNone))
        return;
    updateCursor();
    linkHudNode(false);
    if (screenWanted != MenuScreenNone && screenWanted != screenShown) switchScreen(screenWanted);

    guiSystem->setCurrentPictureGroup(screenShown == MenuScreenMain     ? 1
                                      : screenShown == MenuScreenInGame ? 2
                                                                        : 4);
    guiSystem->update(theSetup ? theSetup->frameTime : 0.0f);
    // The in-game screen (the HUD and its spawn screen) is left out while hidden; it goes on
    // updating.
    if (!hidesInGameScreen()) guiSystem->paint();

    updateHudState();
    if (showScoreBoard && screenShown == MenuScreenInGame) updateScoreBoard(context);
}

bool KVMenu::wantsCursor() const
{
    switch (screenShown)
    {
    case MenuScreenMain:
        return menuDelay <= 0.0f || isMainMenu || showInfoText == 2;
    case MenuScreenInGame:
        return inGameView;
    case MenuScreenLoading:
        return (showDebriefing != 0 && isLocalGame()) || loadState == 0 || showPassword != 0 ||
               showFailedToJoin != 0 || (loadState == 4 && transitionEffect == 0) || loadState == 2;
    default:
        return false;
    }
}

bool KVMenu::forbidsCursor() const
{
    return (screenShown != MenuScreenMain && showLoadingText) || initEffect != 2 ||
           (screenShown == MenuScreenMain && menuDelay > 0.0f && !isMainMenu) ||
           (screenShown == MenuScreenInGame && !inGameView) ||
           (screenShown == MenuScreenLoading && loadState == 1 && showPassword == 0 && showFailedToJoin == 0);
}

void KVMenu::updateCursor()
{
    if (!cursor && wantsCursor()) putUpCursor();
    if (forbidsCursor()) removeCursor();
}

void KVMenu::putUpCursor()
{
    quil::Pointer* pointer = guiSystem->getPointer();
    if (!pointer) return;
    auto* node = new (std::nothrow) quil::PictureNode(guiSystem->findPicture("mouse_s2.tga"));
    if (!node) return;
    pointer->setNode(guiSystem.get(), node);
    cursor = node;
}

void KVMenu::removeCursor()
{
    if (quil::Pointer* pointer = guiSystem->getPointer(); pointer && cursor)
        pointer->setNode(guiSystem.get(), nullptr);
    cursor = nullptr;
}

void KVMenu::linkHudNode(bool again)
{
    if (mapPathLinked && !again) return;
    mapPathLinked = true;
    auto* mapPath = dynamic_cast<quil::Node*>(guiSystem->findNamedObject("MapPath"));
    if (!mapPath || !hudNode || mapPath == hudNode) return;
    hudNode->setNext(mapPath->getNext());
    mapPath->setNext(hudNode);
    // The in-game tree owns it from here on.
    hudNodeInTree = true;
}

void KVMenu::switchScreen(i32 screen)
{
    const ScreenRow* row = screenRow(screen);
    if (!row) return;
    if (screen == MenuScreenInGame)
    {
        guiSystem->unloadPictureGroup(1);
        guiSystem->unloadPictureGroup(4);
    }
    else if (screen == MenuScreenLoading)
        guiSystem->unloadPictureGroup(1);

    if (row->menuFile && !(menuFilesPreloaded & row->preloadBit))
    {
        guiSystem->loadFile(row->menuFile, nullptr);
        if (screen == MenuScreenInGame) linkHudNode(true);
    }
    screenShown = screen;

    if (screen == MenuScreenMain && io::inputDeviceManager())
    {
        // The menus move the cursor at the device's own rate.
        setMouseInverted(false);
        setMouseScale(1.0f);
    }
    showScreenNode(row->pathName);

    if (screen == MenuScreenMain)
    {
        removeCursor();
        putUpCursor();
    }
    else
        removeCursor();

    if (screen == MenuScreenMain)
        useMenuDisplayMode();
    else if (screen == MenuScreenInGame || screen == MenuScreenLoading)
        useGameDisplayMode();
}

bool KVMenu::showScreenNode(const char* pathName)
{
    auto* path = dynamic_cast<quil::PathNode*>(guiSystem->findNamedObject("Path"));
    auto* node = dynamic_cast<quil::NameNode*>(guiSystem->findNamedObject(pathName));
    if (path) path->setPath(node, 0.0f, 0.0f, 0.0f, 0.0f, true);
    if (path && node) return true;
    const u32 bit = 1u << (screenShown >= 0 && screenShown < 31 ? screenShown : 31);
    if (!(screensMissing & bit))
        KV_LOG_AT(vesk::tyr3::LogLog)
            << "The menu page " << pathName << " is missing: its screen shows nothing";
    screensMissing |= bit;
    return false;
}

void KVMenu::updateHudState()
{
    vesk::tyr3::IPlayer* local = game::getLocalPlayer();
    if (inGameView && hudMapExpansion() > BigMapExpansion)
    {
        applyMenuMouse();
        if (local) showKit = local->getTeam();
        showChangeTeam = !isLocalGame();
        showWeaponIcon = showSoldierIcon = showRadioIcons = false;
        // A player waiting on the spawn screen may chat.
        showIngameChat = true;
        countTeamKits(local);
    }
    else if (inGameView)
        showIngameChat = true;
    else
    {
        showKit = 0;
        game::KVPlayer* player = game::KVPlayer::from(local);
        if (player && player->isAlive())
        {
            if (player->getVehicle() && player->getVehicle() == player->getSecondaryObject())
                showWeaponIcon = true;
            else
                showVehicleIcon = true;
            showSoldierIcon = true;
        }
        showIngameChat = true;
    }
}

void KVMenu::countTeamKits(vesk::tyr3::IPlayer* local)
{
    std::array<i32*, KitTypeCount> counts{&nrOfScout, &nrOfAssault, &nrOfAT, &nrOfMedic, &nrOfEngineer};
    for (i32* count : counts)
        *count = 0;
    vesk::tyr3::world::IPlayerManager* players = vesk::tyr3::world::playerManager();
    if (!local || !players) return;
    for (vesk::tyr3::IPlayer* player : players->getPlayers())
    {
        game::KVPlayer* mate = game::KVPlayer::from(player);
        if (!mate || player == local || player->getTeam() != local->getTeam()) continue;
        if (soldierClassOf(mate) != game::KVPlayer::SoldierClassId) continue;
        const i32 kit = mate->getKit();
        if (kit >= 0 && kit < KitTypeCount) ++*counts[std::size_t(kit)];
    }
}

f32 KVMenu::hudMapExpansion() const
{
    const hud::HudNode* node = getHudNode();
    return node ? node->getExpansion() : 0.0f;
}

// One row per player of the two teams in rank order (red team 1, blue team 2): name, score,
// kills, deaths and ping; the totals sum each column, the ping total is the team's mean ping.
void KVMenu::updateScoreBoard(IFont*)
{
    if (!blueScoreboardList || !redScoreboardList) return;
    struct Totals
    {
        i32 players = 0, score = 0, kills = 0, deaths = 0, ping = 0;
    } red, blue;
    redScoreboardList->clearRows();
    blueScoreboardList->clearRows();
    vesk::tyr3::world::IPlayerManager* players = vesk::tyr3::world::playerManager();
    const vesk::tyr3::IPlayer* local = players ? players->getLocalPlayer() : nullptr;
    static const std::vector<vesk::tyr3::IPlayer*> none;
    for (vesk::tyr3::IPlayer* player : players ? players->getRankedPlayers() : none)
    {
        kv::game::KVPlayer* p = kv::game::KVPlayer::from(player);
        if (!p || (p->getTeam() != 1 && p->getTeam() != 2)) continue;
        const bool isRed = p->getTeam() == 1;
        quil::KvListBoxData* list = isRed ? redScoreboardList : blueScoreboardList;
        Totals& t = isRed ? red : blue;
        const kv::game::ScoreCounters& c = p->roundCounters();
        ++t.players;
        t.score += c.score;
        t.kills += c.kills;
        t.deaths += c.deaths;
        t.ping += p->getPing();
        // The local player's row stands out in yellow.
        const bool own = player == local;
        const float g = own ? 0.85f : 0.93f, b = own ? 0.3f : 0.82f;
        const std::string cells[] = {p->getName(), std::to_string(c.score), std::to_string(c.kills),
                                     std::to_string(c.deaths), std::to_string(p->getPing())};
        for (int column = 0; column < int(std::size(cells)); ++column)
            list->addTextCell(column, cells[column], 0.95f, g, b, 1.0f);
    }
    auto publish = [](const Totals& t, i32& players, i32& score, i32& kills, i32& deaths, i32& ping)
    {
        players = t.players;
        score = t.score;
        kills = t.kills;
        deaths = t.deaths;
        ping = t.players > 0 ? t.ping / t.players : 0;
    };
    publish(red, redPlayerTotal, redScoreTotal, redKillsTotal, redDeathsTotal, redPingTotal);
    publish(blue, bluePlayerTotal, blueScoreTotal, blueKillsTotal, blueDeathsTotal, bluePingTotal);
}

// ---- pointer and keys

void KVMenu::postEditKeys()
{
    if (!guiSystem) return;
    // Handed to the GUI as its buttons of the first input, as the game inputs are: a press when
    // the key goes down, a release when it comes up.
    struct EditKey
    {
        u32 key;
        int button;
    };
    static constexpr EditKey Keys[] = {{io::IDKey_Home, quil::ButtonHome}, {io::IDKey_End, quil::ButtonEnd}};
    io::IKeyboardDevice* keyboard = inputDevice<io::IKeyboardDevice>(io::IDFKeyboard);
    for (std::size_t i = 0; i < std::size(Keys); ++i)
    {
        const bool down = keyboard && keyboard->isKeyDown(Keys[i].key);
        if (down == editKeysDown[i]) continue;
        editKeysDown[i] = down;
        if (down)
            guiSystem->buttonPress(Keys[i].button, 1, 1);
        else
            guiSystem->buttonRelease(Keys[i].button, 1);
    }
}

void KVMenu::movePointer(const io::GameInputSnapshot& input)
{
    if (screenShown == MenuScreenNone || !guiSystem) return;
    guiSystem->setInputSnapshot(input, 0);
    if (!cursor) return;
    f32 x = guiSystem->getPointerX();
    f32 y = guiSystem->getPointerY();
    if (input.isSet(io::c_GIMouseLookX)) x += PointerStep * input.values[io::c_GIMouseLookX];
    if (input.isSet(io::c_GIMouseLookY)) y += PointerStep * input.values[io::c_GIMouseLookY];
    x = std::clamp(x, -PointerHalfWidth, PointerHalfWidth);
    y = std::clamp(y, -PointerHalfHeight, PointerHalfHeight);
    guiSystem->setPointerXY(x, y);
    guiSystem->onPointerMoved(&x, &y);
}
} // namespace kv::ui
