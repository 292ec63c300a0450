// Plan conditions: small objects that answer a yes-or-no question about a bot and its world
// when asked. If, While and Wait test one; triggers, moves, looks, aims, poses and senses
// carry finish, apply or skip conditions. Each condition has one owner (the statement or
// compound condition that adopted it), which deletes it with itself; each concrete class has
// its own fixed pool.
//
// Type ids of the condition classes (getType):
//   0 BAPCConLookDeviation   1 BAPCConPrecision        2 BAPCConPrecision3d
//   3 BAPCConPrecisionIntercept  4 BAPConAnd   5 BAPConOnLastWaypoint   6 BAPConFalse
//   9 BAPConInsideMap  11 BAPConPointInSight  12 BAPConNot  13 BAPConObjectBehind
//   14 BAPConObjectDistance  15 BAPConObjectEnemyOccupied  16 BAPConObjectExists
//   17 BAPConObjectHealth  18 BAPConObjectInFront  20 BAPConObjectInsideFrustum
//   21 BAPConObjectLineOfFire  22 BAPConObjectMoved  23 BAPConObjectOccupied
//   24 BAPConObjectSpeed  26 BAPCConWithinAimLimits  28 BAPConObjectVisible  29 BAPConOr
//   30 BAPConPointAt  31 BAPConPosition  32 BAPConShared  33 BAPConTime  34 BAPConTrue
//   35 BAPConWeaponMagAmmo  38 BAPConWeaponHeat  39 the builders' comparisons
#pragma once

#include "foundation/Types.h"

#include <list>

namespace vesk::tyr3::ai
{
class IBot;

class BAPCondition
{
public:
    virtual bool evaluate(IBot* bot) = 0;
    virtual i32 getType() const = 0;
    virtual ~BAPCondition() = default;

    BAPCondition() = default;
    BAPCondition(const BAPCondition&) = delete;
    BAPCondition& operator=(const BAPCondition&) = delete;

    // The owner: a statement or a compound condition. Set by the owner.
    void* getParent() const { return parent; }
    void setParent(void* owner) { parent = owner; }

private:
    void* parent = nullptr;
};

// A condition over child conditions, which it owns.
class BAPCompoundCondition : public BAPCondition
{
public:
    ~BAPCompoundCondition() override;

    // Adopts the child (its parent becomes this condition) and answers the number of
    // children. A null child is not added.
    virtual i32 addCondition(BAPCondition* child);

    const std::list<BAPCondition*>& getChildren() const { return children; }

protected:
    void adopt(BAPCondition* child);

    std::list<BAPCondition*> children;
};
} // namespace vesk::tyr3::ai
