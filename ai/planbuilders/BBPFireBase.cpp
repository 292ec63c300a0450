/*
 * Keeps what the fire builders know about each bot's target in parallel arrays indexed by bot, and
 * chooses weapon slots for them. The setters write the arrays and enable the bot, and the getters
 * fall back to neutral values for a bot without an index. The slot choices are free functions
 * without state of their own, which share one test for a usable weapon.
 */
#include "ai/planbuilders/BBPFireBase.h"

#include "ai/AiWeapon.h"
#include "ai/WeaponTemplate.h"

namespace vesk::tyr3::ai
{
BBPFireBase::BBPFireBase(i32 planId, const std::string& name)
    : BBPFireBase(planId, name, botCountFromSettings())
{
}

// The base comes first because its array owner, sized by botCount, hands out the arrays that
// follow.
BBPFireBase::BBPFireBase(i32 planId, const std::string& name, i32 botCount)
    : PlanBuilderBase(planId, name, botCount), targetHandle(arrays.make<AiHandle>(NoAiHandle)),
      weaponSlot(arrays.make<i32>(-1)), rootFlag(arrays.make<u8>(0)), spareFlag(arrays.make<u8>(0))
{
}

AiHandle BBPFireBase::getTargetHandle(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? targetHandle[i] : NoAiHandle;
}

i32 BBPFireBase::getWeaponSlot(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? weaponSlot[i] : -1;
}

u8 BBPFireBase::getRootFlag(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? rootFlag[i] : 0;
}

u8 BBPFireBase::getSpareFlag(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? spareFlag[i] : 0;
}

// Callers use the answer to decide whether to go on to the flags. Enabling comes last, when target
// and slot are already in place.
bool BBPFireBase::storeTarget(IBot* bot, AiHandle target, i32 slot)
{
    const i32 i = indexOf(bot);
    if (i < 0) return false;
    targetHandle[i] = target;
    weaponSlot[i] = slot;
    enable(bot);
    return true;
}

void BBPFireBase::storeFlags(IBot* bot, u8 flagA, u8 flagB)
{
    if (const i32 i = indexOf(bot); i >= 0)
    {
        rootFlag[i] = flagA;
        spareFlag[i] = flagB;
    }
}

bool hasAmmunition(AiWeapon* weapon)
{
    return weapon->getRounds() != 0;
}

namespace
{
// The template of a slot that holds a weapon with ammunition and strength against the type;
// null otherwise. strength receives the strength.
const WeaponTemplate* armedTemplate(AiWeapon* w, i32 combatType, i32& strength)
{
    // The strength may be written even when the answer is null, so callers rely on the return
    // value and not on the number.
    if (!w) return nullptr;
    const WeaponTemplate* t = w->getWeaponTemplate();
    if (!t || !hasAmmunition(w)) return nullptr;
    strength = t->getStrength(combatType);
    return strength > 0 ? t : nullptr;
}
} // namespace

i32 selectWeaponSlotInRange(std::span<AiWeapon* const> weapons, i32 preferred, f32 distance, i32 combatType,
                            bool excludeIndirect, bool healing)
{
    i32 best = -1;
    i32 bestScore = 0;
    bool inRangeFound = false;
    for (size_t k = 0; k < weapons.size(); ++k)
    {
        AiWeapon* w = weapons[k];
        if (!w || !w->getWeaponTemplate()) continue;
        const WeaponTemplate& t = *w->getWeaponTemplate();
        if (t.healing != healing || (excludeIndirect && t.indirect)) continue;
        i32 s = 0;
        if (!armedTemplate(w, combatType, s)) continue;
        // Both bounds are strict: a target exactly at minRange or maxRange counts as out of range.
        const bool inRange = t.maxRange > distance && t.minRange < distance;
        bool take;
        if (inRange)
        {
            // The first slot in range wins even against a higher score from out of range, since
            // that score is not consulted.
            take = !inRangeFound || s >= bestScore;
            inRangeFound = true;
        }
        else
            take = !inRangeFound && s > bestScore;
        if (!take) continue;
        best = i32(k);
        // A preferred slot of strength 5 scores 15: a later one in range with 10 loses to it, and
        // one with 15 replaces it.
        bestScore = i32(k) == preferred ? i32(f64(s) * 3.0) : s;
    }
    return best;
}

i32 selectWeaponSlotByClass(i32 preferred, i32 combatType, std::span<AiWeapon* const> weapons, u8 allow)
{
    i32 best = -1;
    i32 bestScore = 0;
    for (size_t k = 0; k < weapons.size(); ++k)
    {
        AiWeapon* w = weapons[k];
        if (!w || !w->getWeaponTemplate()) continue;
        const WeaponTemplate& t = *w->getWeaponTemplate();
        if (t.healing && !(allow & 4)) continue;
        // An indirect healing weapon therefore needs both bits, 4 and 2.
        if (t.indirect ? !(allow & 2) : !(allow & 1)) continue;
        i32 s = 0;
        if (!armedTemplate(w, combatType, s)) continue;
        const i32 score = i32(k) == preferred ? s * 3 : s;
        if (score > bestScore)
        {
            best = i32(k);
            bestScore = score;
        }
    }
    return best;
}

// Slot order decides here, not strength: a stronger throwable in a later slot is passed over.
i32 findThrowableWeaponSlot(std::span<AiWeapon* const> weapons, f32 distance, i32 combatType)
{
    for (size_t k = 0; k < weapons.size(); ++k)
    {
        i32 s = 0;
        const WeaponTemplate* t = armedTemplate(weapons[k], combatType, s);
        if (t && t->isThrown && t->minRange <= distance) return i32(k);
    }
    return -1;
}
} // namespace vesk::tyr3::ai
