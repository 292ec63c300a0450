// Hits on the game server: the armour that takes a hit, the attacker's statistics, god mode
// and the friendly-fire ratios, the kills of a destroyed vehicle's occupants, the hit
// indicators and the kick-back of a friendly hit.
#include "session/server/GameServer.h"

#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/VehicleEntry.h"
#include "game/vehicles/PlayerControlObject.h"
#include "net/replication/ConnectionMessages.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerServices.h"
#include "world/FreeCamera.h"
#include "world/Armor.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <cfloat>

namespace kv::session
{
using namespace vesk::tyr3;
using vesk::tyr3::IPlayer;
using kv::game::KVPlayer;
using kv::game::templateClassIdOf;
namespace ClassIds = kv::game::ClassIds;

namespace
{
// Most of the maximum hit points a hit indicator shows.
constexpr f32 MaxHitStrength = 0.75f;
// Cosines of 22.5 and 67.5 degrees: the edges of the eight hit sectors.
constexpr f32 SectorEdgeNear = 0.9238f;
constexpr f32 SectorEdgeFar = 0.3826f;
// Less kick-back than this is not dealt.
constexpr f32 MinKickBack = 0.01f;

bool hasControlPart(IObject* root)
{
    return world::findPlayerControlObject(root) != nullptr;
}

IPlayer* knownPlayer(i32 id)
{
    world::IPlayerManager* m = world::playerManager();
    // A negative id, such as the -1 that stands for no attacker, gives null without asking the
    // manager.
    return m && id >= 0 ? m->getPlayer(id) : nullptr;
}
} // namespace

// An enclosing control position decides first, then the player at the object's controls. An
// unmanned object with no such position gives 0, which matches neither team, so scaleFriendlyFire
// leaves damage to it unscaled.
i32 GameServer::controlTeamOf(IObject* root)
{
    if (kv::game::PlayerControlObject* position = kv::game::enclosingPosition(root)) return position->getTeam();
    world::IPlayerControlObject* control = world::findPlayerControlObject(root);
    IPlayer* p = control ? control->getPlayer() : nullptr;
    return p ? p->getTeam() : 0;
}

// The player at the controls comes first, then the seats, each player once even when listed twice.
// The result is a list of its own, so applyHit can take players out of the vehicle while it walks
// through it.
std::vector<IPlayer*> GameServer::occupantsOf(world::IPlayerControlObject* control)
{
    std::vector<IPlayer*> seated;
    auto add = [&seated](IPlayer* p)
    {
        if (p && std::find(seated.begin(), seated.end(), p) == seated.end()) seated.push_back(p);
    };
    if (!control) return seated;
    add(control->getPlayer());
    for (auto& [seat, part] : control->getSeats())
        add(part ? part->getPlayer() : nullptr);
    return seated;
}

// Sectors run from 0, along the target's third row, by way of the first row's side to 4 at the
// opposite end and on round to 7. A cosine of 0.5 lies between the two edges, so it gives 1 on the
// first row's side and 7 on the other. A hit exactly on the target's origin keeps a zero vector
// and ends up in 2.
u8 GameServer::hitSector(const Mat4& target, const Vec3& hitPosition)
{
    Vec3 d = hitPosition - target.rows[3].xyz();
    if (d.length() > FLT_EPSILON) d.normalize();
    const f32 f = d.dot(target.rows[2].xyz());
    const bool right = d.dot(target.rows[0].xyz()) >= 0.0f;
    if (f > SectorEdgeNear) return 0;
    if (f > SectorEdgeFar) return right ? 1 : 7;
    if (f > -SectorEdgeFar) return right ? 2 : 6;
    if (f > -SectorEdgeNear) return right ? 3 : 5;
    return 4;
}

// The result tells whether the hit was counted in the attacker's statistics, not whether damage
// was dealt.
bool GameServer::damageObject(IObject* target, f32 damage, i32 attackerId, i32 attackerTeam, i32 weaponTemplateId,
                              const Vec3& position, i32 extra, bool kickBack)
{
    if (!target || gameState != kv::game::GameState::Playing) return false;
    world::IArmor* armor = kv::game::armorOnWayUp(target);
    if (!armor) return false;
    bool counted = false;
    if (attackerId == -1)
    {
        // With no attacker named, the hit goes to whoever the armour last recorded, with the
        // weapon stored beside him. applyHit keeps that record, and despawnPlayer passes -1 when
        // it finishes off a soldier.
        attackerId = armor->getAttacker();
        weaponTemplateId = i32(armor->getStoredWord());
    }
    else if (weaponTemplateId >= 0)
        if (KVPlayer* attacker = KVPlayer::from(knownPlayer(attackerId));
            attacker && controlTeamOf(target->getRootParent()) != 0)
        {
            attacker->countBulletGivingDamage(u32(weaponTemplateId));
            counted = true;
        }
    damage = scaleFriendlyFire(target, damage, attackerTeam, false);
    applyHit(target, damage, attackerId, attackerTeam, weaponTemplateId, position, extra, false, kickBack);
    return counted;
}

f32 GameServer::scaleFriendlyFire(IObject* target, f32 damage, i32 attackerTeam, bool splash)
{
    if (!target) return damage;
    IObject* root = target->getRootParent();
    if (godMode || serverRuleHooks().godMode())
        if (KVPlayer* local = KVPlayer::from(kv::game::getLocalPlayer()))
        {
            IObject* control = local->getVehicle();
            if (target == local->getSecondaryObject() || (control && (target == control || target == control->getRootParent())))
                return 0.0f;
        }
    // Kick-back and finishing damage come with team -1 and so pass at full strength.
    if (attackerTeam != 1 && attackerTeam != 2) return damage;
    if (!hasControlPart(root) || controlTeamOf(root) != attackerTeam) return damage;
    if (templateClassIdOf(root) == ClassIds::KVSoldier)
        return damage * (splash ? soldierFFRatioOnSplash : soldierFFRatio);
    return damage * (splash ? vehicleFFRatioOnSplash : vehicleFFRatio);
}

// Damage must arrive already scaled: damageObject and applyExplosionToObject have both called
// scaleFriendlyFire, and doing it here again would apply the ratio twice.
void GameServer::applyHit(IObject* target, f32 damage, i32 attackerId, i32 attackerTeam, i32 weaponTemplateId,
                          const Vec3& position, i32 extra, bool splash, bool kickBack)
{
    (void)attackerTeam;
    if (serverGameMode != HostingGameMode || !target) return;
    world::IArmor* armor = kv::game::armorOnWayUp(target);
    if (!armor || armor->hasBeenDestroyed()) return;
    KVPlayer* attacker = KVPlayer::from(knownPlayer(attackerId));
    if (attacker)
    {
        armor->setAttacker(attackerId);
        armor->setStoredWord(u32(weaponTemplateId));
    }
    IObject* root = target->getRootParent();
    const Vec3 offset = position - *root->getAbsolutePosition();
    armor->setStoredVector(offset.x, offset.y, offset.z);
    IObjectTemplate* t = target->getTemplate();
    if (!t || !t->castTo(world::TemplateClassId::SimpleObject)) return;

    const f32 maxHitPoints = armor->getMaxHitPoints();
    // 90 damage on 100 maximum hit points is 0.9, held to 0.75 and sent as byte 191. A maximum of
    // zero shows the full 0.75 instead of dividing by it.
    const f32 strength = std::clamp(maxHitPoints > 0.0f ? damage / maxHitPoints : MaxHitStrength, 0.0f, MaxHitStrength);
    const u8 strengthByte = u8(strength * 255.0f);
    // Worked out before the armour changes, so that the occupants can be dealt with while they are
    // still in their seats.
    const bool kill = armor->getHitPoints() - damage <= world::Armor::DeadHitPoints;
    bool friendly = false;
    for (IPlayer* q : occupantsOf(world::findPlayerControlObject(target)))
    {
        KVPlayer* occupant = KVPlayer::from(q);
        if (!occupant) continue;
        // despawnPlayer clears the alive flag before it comes back here through damageObject to
        // break the soldier's armour, so the nested call can't book the death twice. An occupant
        // already dead is only taken out.
        if (kill && occupant->isAlive())
        {
            const bool teamKill = attacker && attacker->getTeam() == occupant->getTeam();
            if (attacker)
                reportScoreEvent(attacker, teamKill ? kv::game::ScoreEvent::TeamKill : kv::game::ScoreEvent::Kill,
                                 occupant, u32(weaponTemplateId), u32(extra));
            // Only a kill by an attacker of another team is quiet: it books Death2 for the victim,
            // while a team kill or a hit without a known attacker books Death.
            despawnPlayer(occupant, attacker && !teamKill);
            IObject* attackerControl = attacker ? attacker->getVehicle() : nullptr;
            if (world::FreeCamera* camera = attackerControl ? occupant->getFreeCamera() : nullptr)
                camera->setTraceTargetId(i32(attackerControl->getObjectId()));
        }
        else if (kill)
            exitVehicle(occupant);

        const u8 sector = hitSector(*target->getAbsoluteMatrix(), position);
        if (occupant == kv::game::getLocalPlayer())
            serverMenuHost().showHitIndicator(sector + 1, strength);
        else if (findClient(u8(occupant->getPlayerId())))
        {
            net::DamageDirectionMessage hit;
            hit.sector = sector;
            hit.strength = strengthByte;
            messages().post(u8(occupant->getPlayerId()), hit);
        }
        // Hurting oneself does not count as friendly, so it brings no kick-back.
        if (attacker && attacker != occupant && attacker->getTeam() == occupant->getTeam()) friendly = true;
    }
    if (attacker && weaponTemplateId >= 0)
        serverRuleHooks().hitReported(target, damage, attackerId, weaponTemplateId, position);
    if (friendly && kickBack)
    {
        // 40 damage halved by a friendly-fire ratio of 0.5 arrives as 20, and a kick-back ratio of
        // 0.5 returns 10. The call passes false for its own kick-back, so the returned damage
        // can't bounce again.
        const f32 k = damage * (splash ? kickBackOnSplash : kickBackRatio);
        if (k > MinKickBack)
            damageObject(attacker->getSecondaryObject(), k, -1, -1, -1, Vec3(), -1, false);
    }
    armor->damage(damage);
}
} // namespace kv::session
