// The radio of the in-game HUD: received team and local radio messages (the message line
// with its grid label, the speaker's flash, the radio sound, the speaker's voice, hand sign
// and lips, the medic and repair markers), the radio command menu's keys and the sending
// with its rate limit.
#include "ui/menuhost/KVMenu.h"

#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/rules/ControlPoint.h"
#include "game/rules/GameRuleTemplates.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"
#include "ui/hud/GameHudWorld.h"
#include "ui/hud/HudNode.h"
#include "ui/menuhost/MenuGameLink.h"
#include "ui/menuhost/MenuServices.h"
#include "world/IObjectManager.h"

#include <algorithm>
#include <cmath>

namespace kv::ui
{
namespace
{
using game::KVPlayer;
using vesk::tyr3::world::IObject;

// Group 1 of the host's sound groups is "Menu/MenuRadioSound.ssc".
constexpr std::size_t RadioSoundGroup = 1;
constexpr i32 MapGridCells = 8;
constexpr f32 DefaultMapSize = 4096.0f;

// Takes the position from row 3 of the absolute matrix, where the translation stands. With no
// object or no matrix, out keeps its old value, which is why the callers here start from a zeroed
// vector.
bool positionOf(IObject* o, vesk::tyr3::Vec3& out)
{
    const vesk::tyr3::Mat4* m = o ? o->getAbsoluteMatrix() : nullptr;
    if (!m) return false;
    out = vesk::tyr3::Vec3(m->rows[3].x, m->rows[3].y, m->rows[3].z);
    return true;
}

// The slot's point while the object manager still lists it (a level change frees them).
game::KVControlPoint* controlPointOf(const std::vector<IObject*>& table, i32 slot)
{
    if (slot < 0 || std::size_t(slot) >= table.size() || !table[std::size_t(slot)]) return nullptr;
    vesk::tyr3::world::IObjectManager* objects = vesk::tyr3::world::objectManager();
    const std::vector<IObject*>* points = objects ? objects->getControlPoints() : nullptr;
    // The table can outlive the objects it points to, so the pointer is compared by address with
    // the manager's list before the object is used. Asking the object itself first could read
    // freed memory.
    if (!points || std::find(points->begin(), points->end(), table[std::size_t(slot)]) == points->end())
        return nullptr;
    return game::KVControlPoint::from(table[std::size_t(slot)]);
}

// Both sides of a received radio message: the sender and the local player, alive, after the
// level's data.
bool radioGuard(KVPlayer* sender, KVPlayer* local, i32 numberOfControlPoints)
{
    // -1 is what updateRadio() leaves while no game runs. A level in which no point can change
    // team has 0 and still passes, so its radio works.
    return sender && sender->isAlive() && numberOfControlPoints != -1 && local && local->isAlive();
}
} // namespace

bool KVMenu::isRadioMenuShown()
{
    return screenShown == MenuScreenInGame;
}

// Names the grid cell of a world position. On the default map of 4096 a cell is 512 wide: x 1000
// gives column 1 (B), and z 4000 lies 96 below the top edge, which gives row 0, shown as 1, so the
// text is B1.
std::string KVMenu::getMapCoordinateText(f32 x, f32 z) const
{
    f32 minX = 0.0f, minZ = 0.0f, sizeX = DefaultMapSize, sizeZ = DefaultMapSize;
    if (hud::IHudWorld* w = hud::gameHudWorld())
    {
        f32 bx, bz, bw, bh;
        // Empty bounds are refused because the sizes are divisors below. The fallback to the world
        // size keeps the origin at 0, 0, and without either the default size stands.
        if (w->getMapBounds(bx, bz, bw, bh) && bw > 0.0f && bh > 0.0f)
        {
            minX = bx;
            minZ = bz;
            sizeX = bw;
            sizeZ = bh;
        }
        else if (const f32 size = w->getWorldSize(); size > 0.0f)
            sizeX = sizeZ = size;
    }
    // Letters left to right, numbers from the map's top (the far z edge) down.
    const i32 column = std::clamp(i32(std::floor((x - minX) / sizeX * MapGridCells)), 0, MapGridCells - 1);
    const i32 row = std::clamp(i32(std::floor((minZ + sizeZ - z) / sizeZ * MapGridCells)), 0, MapGridCells - 1);
    return std::string(1, char('A' + column)) + std::to_string(row + 1);
}

void KVMenu::playRadioSetSound(i32 sound)
{
    lastRadioSound = sound;
    vesk::tyr3::sound::ISoundPatchGroup* group = soundGroups[RadioSoundGroup];
    if (!group) return;
    if (vesk::tyr3::sound::SoundPlayerGroup* players = group->member(0)) players->start(u32(sound));
}

// Shows and plays a team message; sendRadioCall() also comes here for the player's own calls. An
// id without an entry, or a point that is gone, still gives a line with the name and grid label,
// but no sound, since sound stays -1.
void KVMenu::onRadioMessage(vesk::tyr3::IPlayer* senderPlayer, i32 id)
{
    KVPlayer* sender = KVPlayer::from(senderPlayer);
    KVPlayer* local = KVPlayer::from(game::getLocalPlayer());
    if (!radioGuard(sender, local, numberOfControlPoints)) return;

    std::u16string text = widenBytes(sender->getName() + ": ");
    vesk::tyr3::Vec3 position{};
    positionOf(sender->getVehicle(), position);
    i32 sound = -1;
    if (id >= hud::RMControlPoint1 && id <= hud::RMControlPoint7)
    {
        // The id's distance from RMControlPoint1 is the slot in controlPointTable, so an id 2
        // above it means slot 2. The table here must therefore list the points in the same order
        // as the sender's.
        if (game::KVControlPoint* point = controlPointOf(controlPointTable, id - hud::RMControlPoint1))
        {
            positionOf(point, position);
            const game::ControlPointTemplate* t = point->getPointTemplate();
            text += u" [" + lexiconText(t ? t->controlPointName.c_str() : "") + u"] ";
            const hud::TeamRadioEntry& call = point->getTeam() == sender->getTeam() ? hud::DefendEntry
                                                                                    : hud::AttackEntry;
            text += lexiconText(call.key);
            sound = call.sound;
        }
    }
    else if (const hud::TeamRadioEntry* entry = hud::teamRadioEntry(id))
    {
        text += lexiconText(entry->key);
        sound = entry->sound;
    }
    addGameMessage(widenBytes("[" + getMapCoordinateText(position.x, position.z) + "] ") + text + u"!",
                   sender->getTeam());
    if (sender != local)
        if (hud::HudNode* node = getHudNode()) node->addPlayerBlink(sender->getPlayerId(), radioFlashTime);
    if (sound >= 0) playRadioSetSound(sound);
}

// Unlike a team message, an id without an entry is dropped before anything is shown. The text is
// shown for a sender on the local team, while the speech is started for any sender whose secondary
// object is a soldier.
void KVMenu::onLocalRadioMessage(vesk::tyr3::IPlayer* senderPlayer, i32 id)
{
    KVPlayer* sender = KVPlayer::from(senderPlayer);
    KVPlayer* local = KVPlayer::from(game::getLocalPlayer());
    if (!radioGuard(sender, local, numberOfControlPoints)) return;
    const i32 voice = sender->getTeam() == 1 ? redVoice : blueVoice;
    const hud::LocalRadioEntry* entry = hud::localRadioEntry(id);
    if (!entry) return;
    const std::u16string text = widenBytes(sender->getName() + ": ") + lexiconText(entry->key);

    // The markers rise only for a sender on the local team (the player's own check).
    if (sender != local && (id == hud::RMLocalMedic || id == hud::RMLocalNeedRepairs))
    {
        IObject* own = local->getSecondaryObject();
        const bool soldier = own && own->getTemplate() &&
                             own->getTemplate()->getClassId() == KVPlayer::SoldierClassId;
        // The request mark is set just for a local player who is a soldier with the matching kit:
        // gameKit 3 for the medic call, 4 for repairs.
        if (soldier && id == hud::RMLocalMedic && gameKit == 3) sender->markMedicRequest(true);
        if (soldier && id == hud::RMLocalNeedRepairs && gameKit == 4) sender->markRepairRequest(true);
    }
    if (sender->getTeam() == local->getTeam()) addGameMessage(text, sender->getTeam());
    if (sender != local)
        if (hud::HudNode* node = getHudNode()) node->addPlayerBlink(sender->getPlayerId(), radioFlashTime);

    auto* soldier = dynamic_cast<game::KVSoldier*>(sender->getSecondaryObject());
    if (!soldier) return;
    soldier->startRadioSpeech(entry->sound);
    // The two objects are the same while the sender is on foot; in a vehicle the hand sign and
    // mouth shapes are left out.
    if (sender->getVehicle() == sender->getSecondaryObject())
        soldier->handSign(entry->handSign, hud::getRadioMouthShapes(voice, id));
}

// Feeds one key to the menu through a copy of its state. pressRadioMenuKey() may return a message,
// which is adapted and sent here; the changed category and direct flag are written back at the
// end.
void KVMenu::onRadioKey(i32 key)
{
    if (showLoadingText || key < 1 || key > 8) return;
    hud::RadioMenuState state{radioCategory, radioDirectOpen};
    bool onPage = false;
    const i32 chosen = hud::pressRadioMenuKey(state, key, radioGameMode, numberOfControlPoints, onPage);
    if (onPage)
    {
        radioMessage = chosen;
        if (chosen != 0)
        {
            if (hud::isTeamRadioMessage(chosen))
            {
                // Must come before the send: RMControlPointAuto is replaced in radioMessage by the
                // nearest point, and sendRadioMessage() sends whatever is in that member.
                resolveAutoControlPoint();
                sendRadioMessage();
            }
            else
            {
                adaptLocalMessageToVehicle();
                sendLocalMessage();
            }
        }
        currentTimeOut = 0.0f;
    }
    radioCategory = state.category;
    radioDirectOpen = state.directOpen;
}

// Picks the nearest listed point by straight distance, height included. On equal distances the
// lower slot stays, because the comparison is strict. With no usable point radioMessage keeps
// RMControlPointAuto.
void KVMenu::resolveAutoControlPoint()
{
    KVPlayer* local = KVPlayer::from(game::getLocalPlayer());
    if (radioMessage != hud::RMControlPointAuto || !local || !local->isAlive() || numberOfControlPoints == -1)
        return;
    vesk::tyr3::Vec3 from{};
    positionOf(local->getVehicle(), from);
    i32 best = -1;
    f32 bestDistance = 0.0f;
    for (std::size_t i = 0; i < controlPointTable.size(); ++i)
    {
        vesk::tyr3::Vec3 at{};
        // controlPointOf() has to be asked first: it proves that the pointer is still listed
        // before positionOf() reads the object.
        if (!controlPointOf(controlPointTable, i32(i)) || !positionOf(controlPointTable[i], at)) continue;
        const vesk::tyr3::Vec3 d = at - from;
        const f32 distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (best < 0 || distance < bestDistance)
        {
            best = i32(i);
            bestDistance = distance;
        }
    }
    if (best >= 0) radioMessage = hud::RMControlPoint1 + best;
}

void KVMenu::adaptLocalMessageToVehicle()
{
    KVPlayer* local = KVPlayer::from(game::getLocalPlayer());
    if (!local || !local->isAlive()) return;
    IObject* control = local->getVehicle();
    if (control == local->getSecondaryObject()) return;
    auto* pco = control ? vesk::tyr3::queryInterfaceAs<game::IPlayerControlObjectTemplate>(control->getTemplate())
                        : nullptr;
    // -1 stands for an object without a vehicle category: the first two messages below still
    // change for it, but not the air and sea ones.
    const i32 category = pco ? i32(pco->getVehicleCategory()) : -1;
    switch (radioMessage)
    {
    case hud::RMLocalStickTogether: radioMessage = hud::RMLocalGetIn; break;
    case hud::RMLocalMedic: radioMessage = hud::RMLocalNeedRepairs; break;
    case hud::RMLocalTakeCover:
        if (category == vesk::tyr3::world::VCAir) radioMessage = hud::RMLocalCheckYourSix;
        break;
    case hud::RMLocalBailOut:
        if (category == vesk::tyr3::world::VCSea) radioMessage = hud::RMLocalAbandonShip;
        break;
    default: break;
    }
}

// Common path for both kinds of call. The limit comes first, so a refused call is neither sent nor
// shown locally. On a side that is neither client nor server, or on a server without a local
// player, the call ends without an echo.
void KVMenu::sendRadioCall(bool teamRadio)
{
    if (!radioLimit.admit()) return;
    MenuGameLink& link = menuGameLink();
    vesk::tyr3::IPlayer* local = game::getLocalPlayer();
    const MenuGameLink::Side side = link.side();
    if (side == MenuGameLink::Client)
    {
        if (teamRadio)
            link.sendTeamRadio(vesk::tyr3::u16(radioMessage));
        else
            link.sendLocalRadio(vesk::tyr3::u16(radioMessage));
    }
    else if (side == MenuGameLink::Server && local)
        link.broadcastRadio(local->getPlayerId(), radioMessage, teamRadio);
    else
        return;
    // The player's own call runs through the handlers for received ones, where sender and local
    // are equal, so no flash or request mark is set.
    if (!local) return;
    if (teamRadio)
        onRadioMessage(local, radioMessage);
    else
        onLocalRadioMessage(local, radioMessage);
}

bool KVMenu::sendRadioMessage()
{
    sendRadioCall(true);
    return true;
}

bool KVMenu::sendLocalMessage()
{
    sendRadioCall(false);
    return true;
}

bool KVMenu::timeOutCommandInterface()
{
    radioCategory = radioDirectOpen ? 0 : 8;
    return true;
}

// Sends the id as given: RMControlPointAuto is not resolved and nothing is adapted to a vehicle,
// but the rate limit applies.
void KVMenu::sendRadioMessageById(i32 id)
{
    radioMessage = id;
    sendRadioMessage();
}

// Rebuilds the slots from the points that can change team. A point with unableToChangeTeam takes
// no slot: of three points with the second one fixed, the third gets slot 1.
void KVMenu::readRadioLevelData()
{
    controlPointTable.clear();
    vesk::tyr3::world::IObjectManager* objects = vesk::tyr3::world::objectManager();
    const std::vector<IObject*>* points = objects ? objects->getControlPoints() : nullptr;
    if (points)
        for (IObject* o : *points)
        {
            const game::KVControlPoint* point = game::KVControlPoint::from(o);
            const game::ControlPointTemplate* t = point ? point->getPointTemplate() : nullptr;
            if (t && !t->unableToChangeTeam) controlPointTable.push_back(o);
        }
    numberOfControlPoints = i32(controlPointTable.size());
}

void KVMenu::updateRadio(f32 frameTime)
{
    radioLimit.advance(frameTime);
    // The level's points while a game runs; none (and no level data) without one.
    if (game::currentGameObject() && game::getLocalPlayer())
        readRadioLevelData();
    else
    {
        controlPointTable.clear();
        numberOfControlPoints = -1;
    }
}
} // namespace kv::ui
