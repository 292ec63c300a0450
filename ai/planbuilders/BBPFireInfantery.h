// The infantry fire plan builder ("BBPFireInfantery"): makes a soldier bot fight the target
// its fire behaviour chose. Each build assesses the target (weapons that can hurt it, whether
// the bot sees the aim point, cover near the bot and near the target), keeps a small tactic
// state per bot (fire, throw, advance, take cover), and writes the bot's fire order, from
// which the fire plan is assembled.
//
//   builder->setTarget(bot, enemy, preferredSlot, 0, 0);   // enables the bot
//   BAPStatement* plan = builder->build(bot);
//
// A tactic is chosen at random among the eligible ones, in the order FireAtTarget,
// ThrowAtTarget, ThrowAtCoverPoint, ThrowFromPosition, UseOwnCover, MoveToTargetCover,
// AdvanceOnTarget, one draw of the AI's shared generator per eligible candidate. The state
// resets when the target changes or no decision was taken for 5 seconds of AI time.
#pragma once

#include "ai/planbuilders/BBPFireBase.h"

#include "foundation/BoundingVolumes.h"
#include "foundation/Random.h"

#include <deque>
#include <functional>
#include <vector>

namespace vesk::tyr3::ai
{
class AiArmamentComponentBase;
class AiMobileComponentBase;
class AiPlugInComponent;
class AiUnit;
class AiUnitEntry;
class AiWeapon;
struct KnownEntry;
template <class T> class BAPVariableValue;

enum InfantryFireTactic : i32
{
    IFTNone = 0,
    IFTFireAtTarget = 1,
    IFTThrowAtTarget = 2,
    IFTThrowAtCoverPoint = 3,
    IFTThrowFromPosition = 4,
    IFTAdvanceOnTarget = 5,
    IFTMoveToTargetCover = 6,
    IFTUseOwnCover = 7,
};

// What the bot is to do against its target; the fire plan is assembled from it.
struct InfantryFireOrder
{
    AiHandle targetHandle = NoAiHandle;
    i32 weaponSlot = -1;
    // Shots for this order: 1 for a throw, 0 when the order only moves; -1 until the target
    // is destroyed.
    i32 shotCount = -1;
    // pose (3 lying, 2 crouching, 1 standing) sees the aim point.
    bool poseFound = false;
    i32 pose = 1;
    // The bot may move toward the target while it engages.
    bool followTarget = false;
    bool moveWhileAiming = false;
    bool hasMovePosition = false;
    Vec3 movePosition;
    bool mobileStart = false;
    bool needLineOfFire = false;
    bool hasAimPosition = false;
    Vec3 aimPosition;
    // How close to movePosition counts as arrived.
    f32 arrivalRadius = 0.0f;
};

// The bot's tactic state.
struct InfantryFireState
{
    // AI time of the last tactic decision.
    f32 decisionTime = 0.0f;
    i32 tactic = IFTNone;
    // Tactic ids, most recent first; at most 8 after each decision.
    std::deque<i32> tacticHistory;
    // 0 not started, 1 moving into position, 2 firing or throwing.
    i32 phase = 0;
    f32 lastThrowTime = 0.0f;
    // No new throw is chosen for this long after a throw.
    f32 throwInterval = 10.0f;
    Vec3 approachDirection;
    Vec3 tacticTargetPosition;
    i32 shotsAtStart = 0;
    AiHandle coverObjectHandle = NoAiHandle;
    i32 coverPointIndex = -1;
    f32 preparedTime = 0.0f;
};

// What the tactic choice reads of one assessment. The two ballistic tests are asked only
// when their candidate needs them.
struct InfantryTacticFacts
{
    bool hasRangeWeapon = false;
    bool hasThrowWeapon = false;
    bool mobile = false;
    bool visible = false;
    bool targetIsBot = false;
    // Cover points of the bot's carrier and of the target's carrier (0 without a carrier or
    // a cover part); a carrier without cover points offers no cover tactic.
    i32 ownCoverPoints = 0;
    i32 targetCoverPoints = 0;
    f32 ownCoverValue = 0.0f;
    // Distance to the target's last known position.
    f32 knownDistance = 0.0f;
    f32 now = 0.0f;
    std::function<bool()> canThrowAtTarget;
    std::function<bool()> canThrowFromPosition;
};

// Chooses the tactic (see the top of the file) and stamps the decision time. True when a
// tactic was assigned (a chosen one, or with no tactic running the first eligible one, or
// none), which asks for a new order; false while the running tactic goes on.
bool chooseInfantryTactic(InfantryFireState& state, const InfantryTacticFacts& facts, RandomGenerator& generator);

// How close the aim must come to fire at a target of the box: an armed target at least 1.0
// or its largest extent, another a quarter of its summed extents, at least 0.4.
f32 infantryPrecisionRadius(const BoundingBox& box, bool armed);

class BBPFireInfantery : public BBPFireBase
{
public:
    // One build's view of the bot, its target and its weapons.
    struct Assessment
    {
        AiUnitEntry* own = nullptr;
        AiArmamentComponentBase* armament = nullptr;
        AiPlugInComponent* physical = nullptr;
        AiPlugInComponent* control = nullptr;
        AiMobileComponentBase* mobile = nullptr;
        bool canMoveAndAim = false;
        AiUnitEntry* ownCarrier = nullptr;
        AiPlugInComponent* ownCoverPart = nullptr;
        AiHandle targetHandle = NoAiHandle;
        AiUnitEntry* target = nullptr;
        // The target the bot was told of, when it engages the soldier inside it instead.
        AiUnitEntry* redirectedFrom = nullptr;
        KnownEntry* sensed = nullptr;
        AiPlugInComponent* targetPhysical = nullptr;
        bool targetIsBot = false;
        AiHandle targetCarrierHandle = NoAiHandle;
        AiUnitEntry* targetCarrier = nullptr;
        AiPlugInComponent* targetCoverPart = nullptr;
        // Units whose objects do not block the line tests.
        std::vector<AiUnit*> ignore;
        Vec3 eye;
        Vec3 ownPosition;
        Vec3 targetPosition;
        f32 distance = 0.0f;
        Vec3 knownPosition;
        Vec3 knownDirection;
        f32 knownDistance = 0.0f;
        i32 combatType = 0;
        i32 rangeSlot = -1;
        i32 throwSlot = -1;
        AiWeapon* rangeWeapon = nullptr;
        AiWeapon* throwWeapon = nullptr;
        AiWeapon* orderWeapon = nullptr;
        Vec3 aimPoint;
        bool visible = false;
        f32 now = 0.0f;
        bool hasMoveDistance = false;
        f32 moveDistance = 0.0f;
    };

    explicit BBPFireInfantery(i32 planId);
    BBPFireInfantery(i32 planId, i32 botCount);
    ~BBPFireInfantery() override;

    BAPStatement* build(IBot* bot) override;
    // Flags are not kept. A disabled bot's tactic state is reset first.
    void setTarget(IBot* bot, AiHandle target, i32 weaponSlot, u8 flagA, u8 flagB) override;
    i32 getVehicleKind() override { return 4; }

    // The bot's order and state; null for a bot without entries.
    const InfantryFireOrder* getFireOrder(const IBot* bot) const;
    InfantryFireState* getFireState(const IBot* bot);

    // Whether a running plan made for old still serves next: the same target, weapon slot and
    // moveWhileAiming; no shots where old had none; no aim or move position where old had
    // none, and one that moved by at most 0.5 m where both have one.
    static bool ordersMatch(const InfantryFireOrder& old, const InfantryFireOrder& next);
    // The first pose, of lying (3), crouching (2) and standing (1), from whose eye position the
    // soldier sees point past his own and other's objects; with skipTest lying at once. False,
    // pose unchanged, for an object that is no soldier or when no pose sees the point.
    static bool findVisiblePose(i32& pose, AiUnitEntry* soldier, AiUnitEntry* other, const Vec3& point,
                                bool skipTest);
    // The cover point to use: 0 (the first of the bot's own carrier) with an own carrier and no
    // target carrier; otherwise the target carrier's point ranked best for the weapon; -1
    // when there is none to rank.
    static i32 chooseCoverPoint(const Vec3& ownPosition, AiWeapon* weapon, AiUnitEntry* ownCarrier,
                                AiUnitEntry* target, AiUnitEntry* targetCarrier,
                                AiPlugInComponent* targetCoverPart);
    // Where to throw from toward a cover point: a free spot between minRange and maxRange in
    // front of it, and the direction from there to the point. False without such a spot.
    static bool planCoverApproach(Vec3& movePosition, Vec3& approachDirection, i32 vehicleNumber, AiWeapon* weapon,
                                  AiUnitEntry* carrier, i32 index, RandomGenerator& generator);
    // The free spot behind the own carrier's cover point; the point itself when the search
    // map has none.
    static bool planOwnCoverPosition(Vec3& movePosition, i32 vehicleNumber, AiUnitEntry* carrier, i32 index);
    // The aim point 10 m short of point, and, when the aim point lies outside the weapon's
    // range from the bot, a move position 3 m inside it (true).
    static bool planThrowPosition(Vec3& movePosition, Vec3& aimPosition, const Vec3& ownPosition,
                                  i32 vehicleNumber, AiWeapon* weapon, const Vec3& targetPosition,
                                  const Vec3& point);

protected:
    // The soldier inside a target whose Unit template says to target its soldier, as the
    // team sees him; NoAiHandle for none.
    virtual AiHandle targetSoldierHandle(AiUnitEntry* target, i32 team);
    // The fire plan for the bot's stored order; null for none.
    // The bot's stored order; null for a bot without entries.
    InfantryFireOrder* orderEntry(const IBot* bot);
    // Drops the bot's plan and owned records first; null when the bot, its parts, the target
    // or the order's weapon are missing, or when the plan would be empty.
    virtual BAPStatement* assembleFirePlan(IBot* bot, bool targetIsBot);
    // The firing part of the plan: pose, the gate on shots and target health, the pause for
    // reload or heat, and the aim, fire, notify and count sequence. weapon holds a template.
    BAPStatement* buildShotCycle(IBot* bot, const InfantryFireOrder& order, BAPVariableValue<AiWeapon*>* varWeapon,
                                 BAPVariableValue<AiHandle>* varTarget, AiWeapon* weapon, AiPlugInComponent* control,
                                 AiUnitEntry* target, AiPlugInComponent* targetPhysical);

private:
    enum class Gathered
    {
        Ready,
        Missing,  // own parts, target, its physical part or the bot's record of it
        NoWeapon, // nothing of the bot's can hurt the target
    };
    // The assessment's steps up to the weapons; the aim point and visibility follow in build.
    Gathered gather(IBot* bot, i32 i, Assessment& a);
    // Resets the tactic state for a new target or a stale decision.
    void resetWhenStale(i32 i, const Assessment& a);
    // The choice's facts of the assessment.
    InfantryTacticFacts tacticFacts(const Assessment& a) const;
    // Whether the running tactic goes on, advances, ends or is dropped; true when it asks
    // for a new order.
    bool progressTactic(IBot* bot, i32 i, const Assessment& a);
    // The new order for the tactic in force; false when the build is to drop the bot's plan
    // and answer none.
    bool prepareOrder(IBot* bot, i32 i, const Assessment& a, InfantryFireOrder& next, bool ready);
    // The running plan when it still serves the new order; else the order stored and its plan.
    BAPStatement* handOver(IBot* bot, i32 i, const Assessment& a, InfantryFireOrder& next);

    std::unique_ptr<InfantryFireOrder[]> fireOrders;
    std::unique_ptr<InfantryFireState[]> fireStates;
};
} // namespace vesk::tyr3::ai
