// The soldiers' take-cover plan builder ("BBPTakeCoverInfantry"). It takes the requests and
// makes the plan decision of the take-cover builders (BBPTakeCover.h), then picks the spot:
// - without a cover object, the lowest free ground in a 100 x 100 box behind the soldier as
//   seen from the threat (lowestFreeGround);
// - with one, the cover point of the object that faces away from the threat, moved sideways
//   along the cover and checked against the soldier's search map (coverSpot).
//
//   InfoWrapperCover(threat)                   no cover object
//     Serial
//       While not looking at the threat        turn to it (12.5 degrees)
//       SoldierPose   lying
//       MoveTo        path move to the lowest ground, until within 4 of it
//       ResetControls axes
//       SoldierPose   lying
//       While True: LookAt the threat          watch it until the plan is replaced
//
//   InfoWrapperCover(threat)                   cover object
//     Serial
//       While not looking at the threat        turn to it
//       ResetControls axes and buttons
//       Parallel      SoldierPose (chosen: standing, lying or crouching) and
//                     MoveTo the spot, until on the last waypoint and within r of it
//       Parallel      If the threat has a line of fire crouching: lie, else if standing:
//                     crouch, else stand
//       While the threat has no line of fire: LookAt the threat
// A threat object is looked at and tested for a line of fire as the object; a threat position
// through the build-time vector from the soldier and from the point. The loops around the
// looks test their conditions at every call: a look never finishes by itself, so a loop that
// waited for the end of an iteration would never end.
#pragma once

#include "ai/planbuilders/BBPTakeCover.h"

namespace vesk::tyr3::ai
{
class IAiWorld;

class BBPTakeCoverInfantry final : public BBPTakeCoverBase
{
public:
    explicit BBPTakeCoverInfantry(i32 planId);
    BBPTakeCoverInfantry(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;

    // The box of the lowest-ground search, half-open [x0, x1) x [z0, z1): 100 units deep
    // behind the soldier at P as seen from the threat at T, 100 wide, clipped to the map.
    struct GroundBox
    {
        i32 x0, x1, z0, z1;
    };
    static GroundBox searchBox(const Vec3& P, const Vec3& T, f32 mapExtentX, f32 mapExtentZ);
    // The lowest free point of the box on a 4-unit grid, rows in increasing z: one map query
    // per point, one height per free point; P itself unless a point lies strictly lower.
    static Vec3 lowestFreeGround(ISearchMapQueries& maps, u32 vehicleNumber, IAiWorld& world, const Vec3& P,
                                 const GroundBox& box);
    // The cover point of the object facing away from the threat (the first on equal scores);
    // -1 without cover points.
    static i32 chooseCoverPoint(const AiUnitEntry* cover, const Vec3& threat);
    // The horizontal spot at the cover object (see above); the cover point itself when no
    // cell behind it is free.
    static Vec2 coverSpot(const CoverUnit& unit, AiUnitEntry* cover, const Vec3& threat,
                          const Vec3& reference);

    // Turn-to-threat tolerance and the deviation that ends the turn (radians).
    static constexpr f32 TurnTolerance = 12.5f * 0.017453292f;
    static constexpr f32 TurnObjectDeviation = 15.0f * 0.017453292f;
    // The watching look's tolerance (radians).
    static constexpr f32 WatchTolerance = 0.01f;
    // The no-cover move's arrival radius.
    static constexpr f32 GroundArrivalRadius = 4.0f;

private:
    BAPStatement* makeTurn(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat) const;
    // While cond: the watching look at the threat.
    BAPStatement* makeWatch(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat,
                            BAPCondition* cond) const;
    // Whether the threat has a line of fire to the soldier in the pose (0: its current place).
    BAPCondition* lineOfFire(i32 i, const Vec3& threat, i32 pose) const;
    BAPStatement* noCoverTree(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat,
                              const Vec3& spot) const;
    BAPStatement* coverTree(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat,
                            const Vec2& spot) const;
};
} // namespace vesk::tyr3::ai
