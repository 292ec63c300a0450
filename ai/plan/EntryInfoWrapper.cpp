/*
 * Runs a wrapped plan statement and, when it has a target controlled by a suitable bot, decides
 * the outcome of the shot by a random draw. The wrapped statement runs first, because settleShot
 * reads the fire input from the bot's snapshot afterwards. A settled shot updates the shooter's
 * memory of the target, queues damage and a danger event on a hit, may queue an impact effect, and
 * notifies the event sink. The result reported to the caller remains that of the wrapped
 * statement.
 */
#include "ai/plan/EntryInfoWrapper.h"
#include "ai/plan/PlanObjects.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/WeaponTemplate.h"

#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIEventSink.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IBotManager.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "foundation/Random.h"
#include "input/PlayerInputSnapshot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::tyr3::ai
{
namespace
{
const InterpreterEntryLink infoWrapperLink("InfoWrapper", [] { return (BAPInterpreterEntry*)new EntryInfoWrapper; });

constexpr f32 HalfTurn = std::numbers::pi_v<f32>;

// Guards the strength lookups: a type outside this half-open range must not be used as an index.
bool isStrengthType(i32 type)
{
    return type >= CSTInfantry && type < CSTNumberOfTypes;
}

// One step of the shared generator as a value in (0, 1].
f32 drawUnit()
{
    return RandomGenerator::unitDraw(globalRandomGenerator.next());
}

Vec3 directionTo(const Vec3& from, const Vec3& to)
{
    Vec3 d = to - from;
    d.normalize();
    return d;
}

// What a settled shot reads: every part must be there.
struct Shot
{
    IBot* bot;
    IBot* targetBot;
    AiHandle targetHandle;
    AiUnitEntry* shooter;
    AiUnitEntry* target;
    i32 weaponIndex;
    AiWeapon* weapon;
};

bool isFiring(IBot* bot, const WeaponTemplate& weaponTemplate, AiWeapon& weapon)
{
    // The unsigned conversion turns a negative input id into a large one, so the single range test
    // below rejects both ends.
    const u32 fire = u32(weaponTemplate.weaponFire);
    if (fire >= io::PlayerInputSnapshot::Count) return false;
    const io::PlayerInputSnapshot& inputs = bot->getInputs();
    return inputs.isSet(io::PlayerInputId(fire)) && inputs.values[fire] != 0.0f && weapon.canFire();
}

void settleShot(const Shot& shot)
{
    WeaponTemplate* weaponTemplate = shot.weapon->getWeaponTemplate();
    auto* shooterCover = entryComponent<AiPhysicalSideComponent>(shot.shooter, AiPlugInType::Physical);
    auto* shooterUnit = entryComponent<AiUnitComponent>(shot.shooter, AiPlugInType::Unit);
    auto* targetCover = entryComponent<AiPhysicalSideComponent>(shot.target, AiPlugInType::Physical);
    auto* targetUnit = entryComponent<AiUnitComponent>(shot.target, AiPlugInType::Unit);
    IAiWorld* world = aiWorld();
    // targetUnit is left out of this test on purpose of the fallback below: without it the defence
    // simply stays at 0.5.
    if (!weaponTemplate || !shooterCover || !shooterUnit || !targetCover || !world) return;
    if (!isFiring(shot.bot, *weaponTemplate, *shot.weapon)) return;

    const i32 shooterType = i32(shooterCover->getStrType());
    const i32 targetType = i32(targetCover->getStrType());
    // The default also stands in for a stored strength of 0, which keeps the division in the hit
    // formula defined.
    f32 defence = 0.5f;
    if (targetUnit && isStrengthType(shooterType))
        if (const f32 value = targetUnit->getScaledBattleStrengths()[size_t(shooterType)]; value != 0.0f)
            defence = value;
    const f32 strength = isStrengthType(targetType) ? f32(weaponTemplate->getStrength(targetType)) : 0.0f;
    const bool inTable = shot.weaponIndex >= 0 && u32(shot.weaponIndex) < StrengthSlotCount;

    const Vec3 shooterPosition = shot.shooter->getPosition();
    const Vec3 targetPosition = shot.target->getPosition();
    // A target missing from the shooter's memory gets no hit roll: hit stays false and the shot is
    // handled as a miss.
    KnownEntry* record = shot.bot->findKnownEntry(shot.targetHandle);
    bool hit = false;
    f32 p = 0.0f;
    if (record)
    {
        ++record->shotCount;
        record->firedAt = true;
        if (inTable) record->firedStrength[size_t(shot.weaponIndex)] += strength;
        const f32 u = drawUnit();
        IAISettings* settings = getAISettings();
        const f32 skill = settings ? settings->getBotSkill() : 0.75f;
        // Skill 0.75 gives a factor of 0.875; strength 5 against defence 0.5 gives 10 * 0.1 = 1. A
        // draw of 0.3 leaves p = 0.575 and hits, 0.89 leaves -0.015 and misses, and 0.95 hits
        // through the second test even though p is negative.
        p = ((skill + 1.0f) * 0.5f) * ((strength / defence) * 0.1f) - u;
        hit = p > 0.0f || u > 0.9f;
    }

    if (hit)
    {
        // With p = 0.575 and an armour value of 100 the damage is 115, so p of 0.5 or more takes
        // the whole value.
        const f32 maxHealth = targetCover->getArmourValue();
        // A lucky hit (p <= 0) never heals the target.
        f32 amount = std::max(2.0f * p * maxHealth, 0.0f);
        // Naval targets are computed afresh from p at a tenth of the rate, 11.5 in the same case,
        // and lose at least 1 even on a lucky hit.
        if (shot.target->hasInformationType(ITNaval)) amount = std::max(0.2f * p * maxHealth, 1.0f);
        if (IBotManager* bots = botManager())
            bots->addPendingDamage(amount, i32(shot.targetBot->getIndex()), i32(shot.bot->getIndex()));
        // record cannot be null here, because hit is set only where a record was found.
        ++record->hitCount;
        if (inTable) record->hitStrength[size_t(shot.weaponIndex)] += strength;
        auto* event = new DangerEvent(shooterPosition, targetPosition, shooterUnit->getScaledBattleStrengths(), 1,
                                      aiClockTime(), 1.0f);
        if (checkAiAllocation(event)) shot.targetBot->addDangerEvent(event, shot.bot->getVehicleHandle());
        // The effect is moved from the target's position toward the shooter by the bounding
        // radius, so it appears near the surface facing the shot.
        const Vec3 impact =
            targetPosition + directionTo(targetPosition, shooterPosition) * targetCover->getBoundingRadius();
        world->queueEvent(impact, u32(weaponTemplate->projectileMaterial), u32(targetCover->getMaterial()));
    }
    else
    {
        // The angle lies within a quarter turn either way of the line back to the shooter, so a
        // miss lands on the shooter's side, up to 4 from the target.
        const f32 a = drawUnit() * HalfTurn - HalfTurn * 0.5f;
        const Vec3 d = directionTo(targetPosition, shooterPosition);
        const f32 t = drawUnit() * 4.0f;
        const f32 c = std::cos(a), s = std::sin(a);
        const Vec3 impact = targetPosition + Vec3(d.x * c - d.z * s, d.y, d.z * c + d.x * s) * t;
        // A miss shows an effect only if its point is less than 3 above the ground, and it uses
        // the ground's material instead of the target's.
        if (impact.y < world->getGroundHeight(impact.x, impact.z) + 3.0f)
            world->queueEvent(impact, u32(weaponTemplate->projectileMaterial),
                              u32(world->getGroundMaterial(impact.x, impact.z)));
    }

    // Hits and misses both reach this point, and the sink is given the target's position, not the
    // scattered impact point.
    if (IAIEventSink* sink = aiEventSink())
    {
        AiObjectHandle* body = shot.bot->getBody();
        IPlayer* player = body ? body->getPlayer() : nullptr;
        sink->notifyShotFired(&targetPosition, player);
        sink->notifyShotLine(player, shot.shooter->getUnit(), &targetPosition, u32(shot.bot->getPlayerValueA()));
    }
}
} // namespace

bool EntryInfoWrapper::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    auto* wrapper = statementAs<BAPInfoWrapper>(statement, ok, finished);
    if (!wrapper) return false;
    // A wrapper without a target just passes its statement through, and no shot is settled.
    auto* targetWrapper = dynamic_cast<BAPInfoWrapperTarget*>(wrapper);
    if (!targetWrapper) return executeThroughInterpreter(wrapper->getWrapped(), bot, ok, finished);

    AiUnitEntry* target = lookupAiHandle(targetWrapper->targetHandle);
    // A lost target fails the action before the wrapped statement gets to run.
    if (!target)
    {
        *ok = false;
        *finished = true;
        return true;
    }
    IBotManager* bots = botManager();
    AiUnit* targetUnit = target->getUnit();
    IBot* targetBot = bots && targetUnit ? bots->getBotByObject(targetUnit) : nullptr;

    const bool handled = executeThroughInterpreter(wrapper->getWrapped(), bot, ok, finished);

    // The wrapped statement may have changed the world: look everything up again.
    Shot shot{bot, targetBot, targetWrapper->targetHandle, nullptr, lookupAiHandle(targetWrapper->targetHandle), -1,
              nullptr};
    shot.shooter = controlledObject(bot);
    AiArmamentComponentBase* armament = armamentOf(shot.shooter);
    if (!armament || !shot.target) return handled;
    shot.weaponIndex = armament->getSelectedWeaponSlot();
    // Slot -1 means no weapon is selected; the null weapon then ends the call with the wrapped
    // result unchanged.
    shot.weapon = shot.weaponIndex == -1 ? nullptr : armament->getWeapon(shot.weaponIndex);
    if (!shot.weapon) return handled;
    // Shots at a target without a bot, from an aircraft, or at a bot in BLLFull clear the flag and
    // skip the roll. In the remaining cases the flag is set before settleShot, even if the weapon
    // turns out not to be firing.
    if (!targetBot || shot.shooter->hasInformationType(ITAir) || targetBot->getControlMode() == BLLFull)
    {
        shot.weapon->setFirearmFlag(false);
        return handled;
    }
    shot.weapon->setFirearmFlag(true);
    settleShot(shot);
    return handled;
}
} // namespace vesk::tyr3::ai
