/*
 * Runs capture the flag through two objects that point at each other: a base, which creates its
 * flag, and the flag itself. The base's flagAtHome decides which of them looks for players: while
 * it is true the base tests for captures and takers, while it is false the flag runs its timer and
 * tests who stands near it. A flag changes hands through the current game's pickUpItem and
 * dropItem, and KVFlag::onPickedUp and onDropped make the matching state changes and scores.
 * Either object clears the other's pointer when it is destroyed, so both pointers can be null.
 */
#include "game/rules/Flag.h"

#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/classes/GameObjectHelpers.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectRotation.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <new>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
// Score event kinds of the flag rules.
constexpr i32 CaptureScore = 0;
constexpr i32 AttackScore = 1;
constexpr i32 DefenceScore = 2;
// Height above the ground at which a dropped flag lies.
constexpr f32 DroppedFlagHeight = 1.5f;
// Skips the state update.
constexpr u32 SkipUpdateMode = 0x4;

// The soldier a player controls; null when he controls something else or nothing.
IObject* soldierOf(IPlayer* p)
{
    IObject* o = p ? p->getVehicle() : nullptr;
    return templateClassIdOf(o) == ClassIds::KVSoldier ? o : nullptr;
}

bool isAlive(IPlayer* p)
{
    return p && p->isSpawned();
}

void setCarriesFlag(IPlayer* p, bool on)
{
    if (KVPlayer* player = KVPlayer::from(p)) player->setHasFlag(on);
}

bool carriesFlag(IPlayer* p)
{
    KVPlayer* player = KVPlayer::from(p);
    return player && player->getHasFlag();
}

void scoreEvent(IPlayer* p, i32 kind)
{
    if (IGame* game = currentGameObject()) game->scoreEvent(p, kind, nullptr, -1, -1);
}

// The player whose soldier is nearest to centre, strictly within radius, among those the
// test accepts; the first found wins a tie. Null when none.
template <class Accept> IPlayer* nearestSoldierPlayer(const Vec3& centre, f32 radius, Accept accept)
{
    world::IPlayerManager* players = world::playerManager();
    if (!players) return nullptr;
    IPlayer* best = nullptr;
    // The radius is the first distance to beat, so it serves as the cutoff too. With radius 2,
    // soldiers at 1.5, 1.5 and 2.0 give the first one; a soldier at 2.0 alone gives null.
    f32 bestDistance = radius;
    for (IPlayer* p : players->getPlayers())
    {
        IObject* soldier = soldierOf(p);
        // The soldier test comes first: soldierOf is null for a null player, so accept can use its
        // argument without a check.
        if (!soldier || !accept(p)) continue;
        const f32 d = (*soldier->getAbsolutePosition() - centre).length();
        if (d < bestDistance)
        {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

void giveFlag(KVFlag* flag, IPlayer* p)
{
    if (IGame* game = currentGameObject()) game->pickUpItem(flag, p, soldierOf(p), false);
}
} // namespace

// ---- templates

IObject* FlagTemplate::createObject()
{
    return new (std::nothrow) KVFlag(this);
}

IObject* FlagBaseTemplate::createObject()
{
    return new (std::nothrow) KVFlagBase(this);
}

// ---- the flag

KVFlag::KVFlag(FlagTemplate* t) : KVItem(t), flagTemplate(t), respawnTimer(t->timeToReSpawn)
{
    setFlags(world::ObjectFlags::HasUpdate | world::ObjectFlags::IsDynamic, 0);
}

KVFlag::~KVFlag()
{
    // A base that already points at another flag keeps it. A base whose pointer is cleared here
    // tries to create a new flag on its next update.
    if (base && base->flag == this) base->flag = nullptr;
    if (world::IObjectManager* m = world::objectManager())
        if (std::vector<IObject*>* flags = m->getFlagObjects())
            std::erase(*flags, static_cast<IObject*>(this));
}

void KVFlag::init()
{
    KVItem::init();
    if (world::IObjectManager* m = world::objectManager()) m->addFlagObject(this);
}

void KVFlag::setBase(KVFlagBase* newBase)
{
    base = newBase;
    // Copies the team into the item, which is what getFlagTeam falls back to once the base is
    // gone.
    if (base) setTeam(base->getTeam());
}

i32 KVFlag::getFlagTeam() const
{
    return base ? base->getTeam() : getTeam();
}

void KVFlag::sendHome()
{
    if (base) base->returnFlag();
    respawnTimer = flagTemplate->timeToReSpawn;
    enable();
}

void KVFlag::update(float dt, u32 mode)
{
    // A flag without a base never counts down or looks for soldiers, and one at home is left to
    // KVFlagBase::captureAndTake.
    if ((mode & SkipUpdateMode) || !base || base->flagAtHome) return;
    if (getParent())
    {
        respawnTimer = flagTemplate->timeToReSpawn;
        return;
    }
    // With timeToReSpawn 20 a flag lies for about 20 seconds in total, since only carrying or
    // going home refills the timer. With the template default of -1 it goes home on its first
    // update on the ground.
    respawnTimer -= dt;
    if (respawnTimer < 0.0f)
    {
        sendHome();
        return;
    }
    const Vec3 at = *getAbsolutePosition();
    const i32 team = getFlagTeam();
    const f32 radius = flagTemplate->radius;
    // Friends are searched before enemies, whatever their distances: with radius 2, a friend at
    // 1.9 returns the flag although an enemy stands at 0.5.
    if (IPlayer* friendly = nearestSoldierPlayer(
            at, radius, [team](IPlayer* p) { return isAlive(p) && p->getTeam() == team; }))
    {
        sendHome();
        scoreEvent(friendly, DefenceScore);
        return;
    }
    if (IPlayer* enemy = nearestSoldierPlayer(
            at, radius, [team](IPlayer* p) { return isAlive(p) && p->getTeam() != team; }))
        giveFlag(this, enemy);
}

void KVFlag::onPickedUp(IPlayer* player, IObject* holder)
{
    if (!isAlive(player)) return;
    KVItem::onPickedUp(player, holder);
    // Attaches the flag only when the item's own pickup has left it without a parent. From then on
    // update sees a parent and keeps the timer full.
    if (holder && !getParent()) holder->addChild(this);
    // Hands control from the base to the flag: the base stops testing for captures and takers
    // until returnFlag sets this again.
    if (base) base->flagAtHome = false;
    setCarriesFlag(player, true);
    scoreEvent(player, AttackScore);
}

void KVFlag::onDropped(IObject* holder)
{
    world::IPlayerManager* players = world::playerManager();
    // The carrier is looked up before the item's own drop code runs, so the result does not depend
    // on what that code does to holderPlayerId.
    IPlayer* player = players && holderPlayerId != -1 ? players->getPlayer(holderPlayerId) : nullptr;
    KVItem::onDropped(holder);
    // Detached before sendHome or layOnGround, because both may then place the flag by its
    // absolute matrix.
    if (getParent()) getParent()->removeChild(this);
    setCarriesFlag(player, false);
    enable();
    // Only whether the carrier lives is decided here; the distance to the base was measured by
    // captureAndTake before it asked for the drop.
    if (isAlive(player))
    {
        scoreEvent(player, CaptureScore);
        sendHome();
        return;
    }
    if (holder) layOnGround(holder);
}

void KVFlag::layOnGround(IObject* soldier)
{
    Mat4 m = *soldier->getAbsoluteMatrix();
    const Vec3 at = m.rows[3].xyz();
    Vec3 normal;
    const f32 ground = geom::currentTerrainInterface().getHeightAndNormal(at.x, at.z, normal);
    Vec3 side, forward;
    // Builds axes that stand on the slope but keep the soldier's heading. On flat ground, normal
    // (0,1,0) and first row (1,0,0) give side (0,0,1) and forward (1,0,0), so the heading is
    // unchanged.
    side.cross(m.rows[0].xyz(), normal);
    forward.cross(normal, side);
    m.rows[0] = Vec4(forward.x, forward.y, forward.z, 0.0f);
    m.rows[1] = Vec4(normal.x, normal.y, normal.z, 0.0f);
    m.rows[2] = Vec4(side.x, side.y, side.z, 0.0f);
    // Keeps x and z but takes the height from the terrain, not from the soldier: over ground at 10
    // the flag lies at 11.5.
    m.rows[3] = Vec4(at.x, ground + DroppedFlagHeight, at.z, 1.0f);
    setAbsoluteMatrix(m);
}

// ---- the base

KVFlagBase::KVFlagBase(FlagBaseTemplate* t) : SimpleObject(t), baseTemplate(t)
{
    setFlags(world::ObjectFlags::HasUpdate, 0);
}

KVFlagBase::~KVFlagBase()
{
    if (flag && flag->base == this) flag->base = nullptr;
}

void KVFlagBase::setAbsolutePosition(const Vec3& position)
{
    SimpleObject::setAbsolutePosition(position);
    if (flag && flagAtHome) placeFlagAtHome();
}

void KVFlagBase::returnFlag()
{
    flagAtHome = true;
    placeFlagAtHome();
}

void KVFlagBase::placeFlagAtHome()
{
    if (!flag) return;
    Mat4 m = Mat4::identity();
    world::setObjectRotation(m, baseTemplate->flagRotation);
    // The offset is added along the world axes, so turning the base does not swing the flag around
    // it.
    const Vec3 at = *getAbsolutePosition() + baseTemplate->flagPosition;
    m.rows[3] = Vec4(at.x, at.y, at.z, 1.0f);
    if (flag->getParent())
        flag->setLocalMatrix(m);
    else
        flag->setAbsoluteMatrix(m);
}

void KVFlagBase::update(float, u32 mode)
{
    if (mode & SkipUpdateMode) return;
    if (!flag) createFlag();
    // flagAtHome starts true, so this runs even when createFlag has made nothing; captureAndTake
    // tests flag itself.
    if (flagAtHome) captureAndTake();
}

void KVFlagBase::createFlag()
{
    IGame* game = currentGameObject();
    // Without the game server interface no flag is made here. Each failure in this method leaves
    // flag null, so the next update tries again.
    if (!game || !game->queryInterface(GameServerIID)) return;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates ? templates->findTemplate(baseTemplate->flagTemplate) : nullptr;
    if (!t || t->getClassId() != ClassIds::Flag)
    {
        KV_LOG_ERROR << "Unable to create FLAG!";
        return;
    }
    const Vec3 at = *getAbsolutePosition() + baseTemplate->flagPosition;
    auto* created = dynamic_cast<KVFlag*>(game->createObjectAt(t, at, baseTemplate->flagRotation));
    if (!created)
    {
        KV_LOG_ERROR << "Unable to create FLAG!";
        return;
    }
    flag = created;
    flag->setBase(this);
}

void KVFlagBase::captureAndTake()
{
    world::IPlayerManager* players = world::playerManager();
    IGame* game = currentGameObject();
    if (!players || !game) return;
    const Vec3 at = *getAbsolutePosition();
    const i32 team = baseTemplate->team;
    const f32 radius = baseTemplate->radius;
    // A copy: a capture may change the players' state while we walk them.
    const std::vector<IPlayer*> list = players->getPlayers();
    for (IPlayer* p : list)
    {
        IObject* soldier = soldierOf(p);
        if (p->getTeam() != team || !carriesFlag(p) || !soldier) continue;
        // The negated less-than turns away a distance equal to the radius, and NaN as well. With
        // radius 5, 4.9 captures and 5.0 does not.
        if (!((*soldier->getAbsolutePosition() - at).length() < radius)) continue;
        auto* slots = queryInterfaceAs<world::IItemContainer>(soldier);
        if (IObject* carried = slots ? slots->getItem(FlagTemplate::ItemSlot) : nullptr)
            game->dropItem(carried, p, soldier, false);
    }
    // Tested after the captures, since dropItem runs game code and the flag's destructor can clear
    // this pointer.
    if (!flag) return;
    if (IPlayer* taker =
            nearestSoldierPlayer(at, radius, [team](IPlayer* p) { return p->getTeam() != team; }))
        giveFlag(flag, taker);
}
} // namespace kv::game
