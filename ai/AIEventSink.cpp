/*
 * Turns weapon events into entries in the bots' memories. A hook placed in front of the game's
 * weapon interface passes shots and projectile ends to the sink, while hits and kills are reported
 * to it directly. From the projectile the code finds the firing player, that player's vehicle and
 * its AI unit, then updates the shooter's own bot and warns enemy bots nearby. Bots know units
 * through the entries of their own side, so each step first translates a unit into the right
 * side's view. Shots must be booked before kills, because the fired strength is the ceiling for
 * kill credit.
 */
#include "ai/AIEventSink.h"

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IBotManager.h"
#include "ai/AITemplateManagers.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWeapon.h"
#include "ai/BotSenseMath.h"
#include "ai/WeaponTemplate.h"
#include "game/weapons/WeaponGame.h"
#include "world/IPlayer.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerControl.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

namespace vesk::tyr3::ai
{
namespace
{
// The entry side s holds of the unit; null when it has none or it does not resolve.
AiUnitEntry* viewOf(AiUnit* unit, u32 side, AiHandle* handle = nullptr)
{
    // Only reads an existing handle, where shooterViewFor below asks for one to be made. The
    // handle is written even when the lookup fails, so a caller should test the returned entry and
    // not the handle.
    const AiHandle h = unit ? unit->getEntryHandle(i32(side)) : NoAiHandle;
    if (handle) *handle = h;
    return lookupAiHandle(h);
}

// The view side s has of the shooter's unit, made when the side has none yet: a shot tells the
// side where its shooter stands; null when it cannot be made.
AiUnitEntry* shooterViewFor(AiUnit* shooter, u32 side, AiHandle* handle = nullptr)
{
    const AiHandle h = shooter ? shooter->getEntry(i32(side)) : NoAiHandle;
    if (handle) *handle = h;
    return lookupAiHandle(h);
}

// The firing player of a projectile; null for anything else.
IPlayer* shooterOf(world::IObject* projectile)
{
    auto* simple = dynamic_cast<world::SimpleObject*>(projectile);
    // -1 stands for an object that is not a SimpleObject; the test for id >= 0 below rejects it
    // together with any other negative id.
    const i32 id = simple ? simple->getFiringPlayerId() : -1;
    world::IPlayerManager* players = world::playerManager();
    return id >= 0 && players ? players->getPlayer(id) : nullptr;
}

f32 now()
{
    return aiClockTime();
}

// A danger event of the view's unit part for the bot, when the view has one; the view takes
// the time first.
void warnBot(IBot* bot, AiUnitEntry* view, const Vec3& origin, const Vec3& target, bool heavy, u32 key)
{
    view->update(now());
    auto* unitPart = entryComponent<AiUnitComponent>(view, AiPlugInType::Unit);
    if (!unitPart) return;
    // The view update and the event take their time from the same AI clock, so both can be
    // compared. The event carries the shooter's scaled strengths as the bot's side knows them.
    auto* event = new DangerEvent(origin, target, unitPart->getScaledBattleStrengths(), heavy ? 1 : 0, now(), 1.0f);
    if (checkAiAllocation(event)) bot->addDangerEvent(event, key);
}

// Every bot that counts, is not on the team and whose vehicle resolves.
template <typename Visit>
void forEachEnemyBot(i32 team, Visit visit)
{
    IBotManager* bots = botManager();
    if (!bots) return;
    // The count is read again on each pass, so the index stays in range if a visit changes the bot
    // list.
    for (u32 i = 0; i < bots->getBotCount(); ++i)
    {
        IBot* bot = bots->getBotAt(i);
        // Comparing sides also leaves out the shooter's own bot, which therefore gets no warning
        // from its own shots.
        if (!bot || bot->isDisabled() || i32(bot->getSide()) == team) continue;
        if (AiUnitEntry* vehicle = lookupAiHandle(bot->getVehicleHandle())) visit(bot, vehicle);
    }
}

} // namespace

// Reports shots and projectile ends to the sink; everything else goes to the hook it replaced.
class AIEventSink::WeaponHook final : public kv::game::WeaponGame
{
public:
    // Both are held by reference: the sink owns this hook, and the replaced hook must live as long
    // as calls are forwarded to it.
    WeaponHook(AIEventSink& sink, kv::game::WeaponGame& next) : sink(sink), next(next) {}

    u32 getTick() override { return next.getTick(); }
    double gameClock() override { return next.gameClock(); }
    bool isServer() override { return next.isServer(); }
    bool isClient() override { return next.isClient(); }
    void explode(const kv::game::ExplosionRequest& request) override { next.explode(request); }
    void spawnEffect(const Vec3& position, world::IObjectTemplate* effect, const Vec3& up) override
    {
        next.spawnEffect(position, effect, up);
    }
    std::vector<world::IObject*> multiSpawn(world::IObjectTemplate* t, i32 count) override
    {
        return next.multiSpawn(t, count);
    }
    void releaseSpawned(world::IObject* o) override { next.releaseSpawned(o); }
    void registerNetworkable(world::INetworkable* n) override { next.registerNetworkable(n); }
    void unregisterNetworkable(world::INetworkable* n) override { next.unregisterNetworkable(n); }
    void addPlacedTarget(world::IObject* target) override { next.addPlacedTarget(target); }
    void removePlacedTarget(world::IObject* target) override { next.removePlacedTarget(target); }
    void notifyPlayer(i32 kind, IPlayer* player) override { next.notifyPlayer(kind, player); }
    void shotFired(world::IObject* projectile) override
    {
        // The sink goes first because it reads the projectile's position and firing player;
        // whatever the next hook does with the object comes after that. The same order holds in
        // projectileEnded.
        sink.onProjectileFired(projectile);
        next.shotFired(projectile);
    }
    void projectileEnded(world::IObject* projectile) override
    {
        sink.onProjectileDetonated(projectile);
        next.projectileEnded(projectile);
    }

    kv::game::WeaponGame& getNext() { return next; }

private:
    AIEventSink& sink;
    kv::game::WeaponGame& next;
};

// The current hook is captured in the initializer, before the new one is installed. The other way
// round, the hook would take itself as its successor and each forwarded call would recurse without
// end.
AIEventSink::AIEventSink() : weaponHook(std::make_unique<WeaponHook>(*this, kv::game::weaponGame()))
{
    kv::game::setWeaponGame(weaponHook.get());
}

AIEventSink::~AIEventSink()
{
    // The replaced hook returns only while this one is still the installed one; restoring it
    // regardless would throw out a hook that was set later.
    if (&kv::game::weaponGame() == weaponHook.get()) kv::game::setWeaponGame(&weaponHook->getNext());
}

f32 AIEventSink::firedStrengthAgainst(const WeaponTemplate& weapon, i32 type)
{
    auto s = [&](i32 t) { return f32(weapon.getStrength(t)); };
    if (type >= CSTInfantry && type <= CSTNavalArmour)
    {
        f32 sum = 0.0f;
        // Relies on the enumerators from infantry to naval armour being consecutive. For naval
        // armour the loop runs once and gives that single strength.
        for (i32 t = type; t <= CSTNavalArmour; ++t) sum += s(t);
        return sum;
    }
    if (type == CSTSubmarine) return s(CSTSubmarine);
    // With strengths of 3 for heavy armour, 1 for naval armour and 5 for air, a shot at an
    // aircraft counts 9.
    if (type == CSTAir) return s(CSTHeavyArmour) + s(CSTNavalArmour) + s(CSTAir);
    return 0.0f;
}

void AIEventSink::creditKill(KnownEntry& entry, i32 weaponIndex, f32 strength)
{
    if (weaponIndex < 0 || u32(weaponIndex) >= StrengthSlotCount) return;
    // The sum is accepted whole or not at all. With 10 fired and 8 credited, a kill of 2 brings
    // the credit to 10, while a kill of 3 would make 11 and leaves it at 8.
    const f32 x = entry.killStrength[size_t(weaponIndex)] + strength;
    if (x <= entry.firedStrength[size_t(weaponIndex)]) entry.killStrength[size_t(weaponIndex)] = x;
}

AiUnit* AIEventSink::unitOf(world::IObject* object)
{
    while (object && object->getParent()) object = object->getParent();
    // Only the root is asked for its unit, so a hit on a turret or another child part counts for
    // the vehicle it belongs to.
    return object ? AiUnit::of(object) : nullptr;
}

IBot* AIEventSink::botOf(AiUnit* unit)
{
    IBotManager* bots = botManager();
    IBot* bot = bots && unit ? bots->getBotByObject(unit) : nullptr;
    return bot && !bot->isDisabled() ? bot : nullptr;
}

void AIEventSink::onProjectileDetonated(world::IObject* projectile)
{
    // An end without a struck object takes the same path as a hit, but stops after the shot line
    // warnings.
    onProjectileHit(projectile, nullptr);
}

void AIEventSink::onProjectileHit(world::IObject* projectile, world::IObject* hitObject)
{
    IPlayer* shooter = shooterOf(projectile);
    world::IObject* shooterObject = shooter ? shooter->getVehicle() : nullptr;
    AiUnit* shooterUnit = unitOf(shooterObject);
    // Without a unit for the shooter, for instance when the player has left the vehicle while the
    // projectile was in flight, there is no origin to warn of and nothing is recorded.
    if (!shooterUnit) return;
    const Vec3 impact = *projectile->getAbsolutePosition();
    if (!hitObject)
    {
        notifyShotLine(shooter, shooterUnit, &impact, NoVictimKey);
        return;
    }
    u32 key = NoVictimKey;
    AiUnit* victimUnit = unitOf(hitObject);
    if (IBot* victim = botOf(victimUnit))
    {
        AiHandle view = NoAiHandle;
        if (AiUnitEntry* seen = shooterViewFor(shooterUnit, victim->getSide(), &view))
        {
            const bool canWarn = entryComponent<AiUnitComponent>(seen, AiPlugInType::Unit) != nullptr;
            // The struck bot is warned directly, whatever its distance or team: the event is
            // marked heavy and keyed by the view handle, unlike the near-miss warnings, which are
            // light and carry NoVictimKey.
            warnBot(victim, seen, *shooterObject->getAbsolutePosition(), impact, true, view);
            if (canWarn) key = u32(victim->getPlayerValueA());
        }
    }
    if (IBot* own = botOf(shooterUnit))
    {
        AiHandle view = NoAiHandle;
        // A hit counts only if the shooter's side already has an entry for the victim and the bot
        // remembers it; no entry is made just for counting.
        if (viewOf(victimUnit, own->getSide(), &view))
            if (KnownEntry* entry = own->findKnownEntry(view)) ++entry->hitCount;
    }
    notifyShotLine(shooter, shooterUnit, &impact, key);
}

void AIEventSink::onProjectileFired(world::IObject* projectile)
{
    if (IPlayer* shooter = shooterOf(projectile))
    {
        const Vec3 position = *projectile->getAbsolutePosition();
        notifyShotFired(&position, shooter);
    }
}

void AIEventSink::notifyShotFired(const Vec3* firePosition, IPlayer* shooter)
{
    AiUnit* shooterUnit = shooter ? unitOf(shooter->getVehicle()) : nullptr;
    if (shooterUnit && firePosition) shotFiredBy(shooterUnit, shooter->getTeam(), *firePosition);
}

// Does two separate things: books the shot in the memory of the bot that fired, if a bot did, and
// warns enemy bots close to the shooter. The second part also runs for human shooters.
void AIEventSink::shotFiredBy(AiUnit* shooterUnit, i32 shooterTeam, const Vec3& firePosition)
{
    if (IBot* own = botOf(shooterUnit))
    {
        own->stampTime();
        AiUnitEntry* vehicle = lookupAiHandle(own->getVehicleHandle());
        auto* armament = entryComponent<AiArmamentComponentBase>(vehicle, AiPlugInType::Armament);
        // -1 means no armament or no selected weapon. The tests that follow are chained on it, so
        // armament is dereferenced only when it exists.
        const i32 w = armament ? armament->getSelectedWeaponSlot() : -1;
        AiWeapon* weapon = w >= 0 ? armament->getWeapon(w) : nullptr;
        AiUnitEntry* watched = weapon ? lookupAiHandle(AiHandle(own->getWatchedValue())) : nullptr;
        if (watched && u32(w) < StrengthSlotCount && weapon->getWeaponTemplate())
        {
            // The watched object as the shooter's side knows it.
            AiHandle target = AiHandle(own->getWatchedValue());
            // Known entries are looked up by the handle of the bot's own side, so the watched
            // handle is swapped for that one if the side has it; otherwise the watched handle is
            // kept.
            if (watched->getUnit() && watched->getUnit()->getEntryHandle(i32(own->getSide())) != NoAiHandle)
                target = watched->getUnit()->getEntryHandle(i32(own->getSide()));
            AiUnitEntry* targetEntry = lookupAiHandle(target);
            KnownEntry* entry = own->findKnownEntry(target);
            auto* physical = entryComponent<AiPhysicalSideComponent>(targetEntry, AiPlugInType::Physical);
            // Booked when the shot leaves, whether it hits or not. The slot is the selected
            // weapon's, and a target missing from the bot's memory books nothing.
            if (entry && physical)
                entry->firedStrength[size_t(w)] +=
                    firedStrengthAgainst(*weapon->getWeaponTemplate(), i32(physical->getStrType()));
        }
    }

    const Vec3 shooterPosition = shooterUnit->getPosition();
    forEachEnemyBot(shooterTeam,
                    [&](IBot* bot, AiUnitEntry* vehicle)
                    {
                        // The limit itself is outside: a bot 49.9 away is warned, one at exactly
                        // 50 is not. The distance runs from the shooter's unit, not from the
                        // firing position.
                        if ((vehicle->getPosition() - shooterPosition).length() >= WarningShotDistance) return;
                        // Reached only for bots in range, so a side gains a new entry for the
                        // shooter only when one of its bots was near enough to notice the shot.
                        if (AiUnitEntry* seen = shooterViewFor(shooterUnit, bot->getSide()))
                            warnBot(bot, seen, shooterPosition, firePosition, false, NoVictimKey);
                    });
}

void AIEventSink::notifyShotLine(IPlayer* shooter, AiUnit* shooterUnit, const Vec3* impact, u32)
{
    if (!shooter || !shooterUnit || !impact) return;
    const Vec3 shooterPosition = shooterUnit->getPosition();
    forEachEnemyBot(shooter->getTeam(),
                    [&](IBot* bot, AiUnitEntry* vehicle)
                    {
                        // Measured on the ground plane and to the segment between shooter and
                        // impact. Height plays no part, so a bot high above the line is warned
                        // too, but one beyond either end must be within the distance of that end.
                        if (distanceToSegmentXZ(vehicle->getPosition(), shooterPosition, *impact) >= ShotLineDistance)
                            return;
                        if (AiUnitEntry* seen = shooterViewFor(shooterUnit, bot->getSide()))
                            warnBot(bot, seen, shooterPosition, *impact, false, NoVictimKey);
                    });
}

void AIEventSink::onKill(world::IObject* victim, u32, u32 killerId, i32 weaponTemplateId, const Vec3&)
{
    // A template id of -1 names no weapon, so there is nothing to credit.
    if (weaponTemplateId == -1 || !victim) return;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    // The id leads to the weapon's object template, whose aiTemplate setting names the AI weapon
    // template. A failed step leaves null and ends the credit.
    auto* objectTemplate =
        dynamic_cast<world::SimpleObjectTemplate*>(templates ? templates->getTemplateById(u32(weaponTemplateId)) : nullptr);
    WeaponTemplateManager* weapons = getWeaponTemplateManager();
    WeaponTemplate* weaponTemplate =
        objectTemplate && weapons ? weapons->find(objectTemplate->getSettings().aiTemplate) : nullptr;
    if (!weaponTemplate) return;

    world::IPlayerManager* players = world::playerManager();
    IPlayer* killer = players ? players->getPlayer(i32(killerId)) : nullptr;
    AiUnit* killerUnit = killer ? unitOf(killer->getVehicle()) : nullptr;
    auto* armament = killerUnit
                         ? instanceAs<AiArmamentInstance>(killerUnit->getInstance(AiPlugInType::Armament))
                         : nullptr;
    // Only kills by an enabled bot in a unit with armament are credited, and the armament is that
    // of the vehicle the killer holds now, not necessarily the one that fired.
    IBot* bot = armament ? botOf(killerUnit) : nullptr;
    if (!bot) return;

    AiUnit* victimUnit = AiUnit::of(victim);
    AiHandle view = NoAiHandle;
    AiUnitEntry* seen = viewOf(victimUnit, bot->getSide(), &view);
    auto* physical = entryComponent<AiPhysicalSideComponent>(seen, AiPlugInType::Physical);
    // The credit goes to an entry the bot already has. Without a physical part in the side's view
    // the victim's strength type is unknown, so the search is skipped.
    KnownEntry* entry = physical ? bot->findKnownEntry(view) : nullptr;
    if (!entry) return;

    i32 index = -1;
    const std::vector<AiWeapon*>& list = armament->getWeapons();
    // Templates are compared by address and the first match wins, so of two equal weapons the
    // lower index takes the credit. With no match the index stays -1, which creditKill ignores.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->getWeaponTemplate() == weaponTemplate)
        {
            index = i32(i);
            break;
        }
    // A kill adds the single strength against the victim's type, whereas a shot at an armoured
    // target booked the sum over the heavier types as well.
    creditKill(*entry, index, f32(weaponTemplate->getStrength(i32(physical->getStrType()))));
}
} // namespace vesk::tyr3::ai
