// The collision-avoidance behaviour ("BBAvoid"): each full evaluation looks for units around
// the bot's vehicle (within look-ahead x speed + radius) that its side or every side knows of,
// predicts for each whether the two
// will touch within the look-ahead time, rates each predicted collision (mass x relative
// speed / distance), hands the most dangerous one to the avoid builder and scores the sum of
// the dangers. Units slower than the search maps' moving-speed threshold add nothing; they,
// and the slow units around them, go to the bot's potential obstacles instead.
//
//   aiSettings.setVehicleBehaviour kv_tank Avoid BBAvoid BBPAvoidCollision2d 0 1 avoidCurve none
//
// Ignored: soldiers (always as candidates; by a soldier bot also as obstacles), secondary
// units, units spawned on the bot's own carrier, units of the bot's own vehicle and the
// vehicle the bot is about to enter. A bot without a vehicle entry with Physical and Mobile
// components, or a behaviour without an avoid builder, scores 0.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"
#include "foundation/MathTypes.h"

#include <vector>

namespace vesk::tyr3::ai
{
class AiMobileComponentBase;
class AiPhysicalComponentBase;
class AiUnitEntry;
class BBPAvoidCollisionBase;
class IAiWorld;

class BBAvoid final : public BehaviourBase
{
public:
    BBAvoid(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
            std::shared_ptr<UtilityCurve> curve, const f32* factors);
    BBAvoid(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount);

    f32 think(IBot* bot, bool evaluate, f32 weight) override;

    // Whether the entry takes part: a primary, non-soldier unit that can move or is a ship.
    static bool isAvoidable(AiUnitEntry* entry);

    struct Collision
    {
        bool hit = false;
        // Time of first contact (0 while overlapping); written for a contact beyond the
        // look-ahead too.
        f32 time = 0.0f;
        // Relative position at first contact (the centre difference while overlapping).
        Vec3 offset;
    };
    // Predicts the first contact of two spheres of combined radius R, the other's centre at
    // D relative to ours, moving at u relative to us, within lookAhead seconds.
    static Collision predict(const Vec3& D, const Vec3& u, f32 lookAhead, f32 R);

    // The most dangerous unit of the bot's last full evaluation; NoAiHandle for none.
    AiHandle getTarget(IBot* bot) const;

private:
    // The bot's side, vehicle, its mobile part and the AI world, as think read them.
    struct OwnView
    {
        i32 side;
        AiHandle handle;
        AiUnitEntry* entry;
        AiMobileComponentBase* mobile;
        IAiWorld* world;
    };
    // Registers the obstacle and the slow movers around it as the bot's potential obstacles.
    void registerObstacles(IBot* bot, const OwnView& own, AiHandle obstacle, AiUnitEntry& T,
                           AiPhysicalComponentBase& physical, f32 threshold);

    BBPAvoidCollisionBase* avoidBuilder = nullptr;
    std::vector<AiHandle> candidates;
    std::vector<AiHandle> nearby;
};
} // namespace vesk::tyr3::ai
