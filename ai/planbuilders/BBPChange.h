// The vehicle-change plan builder ("BBPChange"): the plan that takes a bot into another place,
// of its own vehicle or of another one. The change behaviours hand it the place (an AI handle)
// and whether it belongs to the bot's own vehicle; every plan records the place as the bot's
// pending change and presses the input that takes it: the place's select key inside the own
// vehicle, or use next to it.
//
//   change->setTarget(bot, place, sameVehicle);   // enables the builder for the bot
//   BAPStatement* root = change->build(bot);
//
// Every tree has the root InfoWrapperVehicle(place) and, under it, one of:
//   seat change (sameVehicle)      Parallel[ChangeVehicle, Trigger(selectKey)]
//   leave (no mobile part)         Parallel[ChangeVehicle, Trigger(PIUse)]
//   drive                          Parallel[ChangeVehicle, Serial[move, TurnLock on,
//                                    Trigger(PIUse) until enemy-occupied, UpdateVehicle,
//                                    TurnLock off]]
//   on foot (soldier, first)       Parallel[ChangeVehicle, Serial[Parallel-any[move?,
//                                    Trigger(PIUse) within 12.375 (and behind)],
//                                    UpdateVehicle]]
// A place whose unit sets useNoPathfindingToGetToObject is approached from 12 units behind it;
// on foot the move there is Serial[path move, straight move to the point, Wait until the place
// is occupied], so that the bot ends within the press distance.
//
// A running plan of the builder for the same place is handed back; a finished one is rebuilt.
// A bot whose object, place, or the parts the case reads (the place's unit template, the own
// control and mobile parts) are missing gets null and keeps its plan. A select key outside
// the player inputs gives no trigger.
#pragma once

#include "AIInterfaces/ISupportPlanBuilders.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <memory>

namespace vesk::tyr3::ai
{
class AiUnitEntry;
class BAPInfoWrapperVehicle;
class UnitPlugIn;

class BBPChange : public PlanBuilderBase, public IChangePlanBuilder
{
public:
    explicit BBPChange(i32 planId);

    BAPStatement* build(IBot* bot) override;
    void setTarget(IBot* bot, AiHandle place, bool sameVehicle) override;

    // The bot's place and flag as last set; NoAiHandle and false for a bot without entries.
    AiHandle getTarget(const IBot* bot) const;
    bool isSameVehicle(const IBot* bot) const;

    // The point where a place is approached from: the first free cell of the segment between
    // the place and the point 12 units behind it on the given search map (from the place when
    // fromPlace, else towards it); the place's own position when the segment has none.
    static Vec3 approachPoint(const AiUnitEntry* place, i32 map, bool fromPlace);
    // The place's unit template; null without one.
    static const UnitPlugIn* unitTemplateOf(const AiUnitEntry* place);
    // The mask of a select key's trigger: one bit for a player input, 0 for anything else.
    static u64 selectKeyMask(i32 key);

protected:
    BBPChange(i32 planId, const std::string& name);

    // The bot's running plan when it is this builder's and heads for the bot's place.
    BAPStatement* reusablePlan(IBot* bot);
    // Deletes the bot's plan and clears the plan state, as every change build does before it
    // assembles its tree.
    static void dropPlanAndState(IBot* bot);
    // The wrapper carrying the place around the top node; null (top deleted) when either is
    // missing.
    BAPStatement* wrapPlace(AiHandle place, BAPStatement* top) const;
    // Parallel[ChangeVehicle(place), Trigger(key, True, False)]; the trigger is left out for a
    // key that is no player input.
    BAPStatement* makeSelectTree(AiHandle place, i32 key) const;
    // Parallel[ChangeVehicle(place), Trigger(PIUse, True, False)].
    BAPStatement* makeUseTree(AiHandle place) const;
    // Parallel[ChangeVehicle(place), action]; the action is left out when it is missing.
    BAPStatement* makeCommandTree(AiHandle place, BAPStatement* action) const;
    // The build of the builders that never move the bot: the running plan for the place, the
    // disabled exit (the plan kept), the look-ups, the plan drop, then the wrapper around
    // assembleInPlace's tree.
    BAPStatement* buildInPlace(IBot* bot);
    // The tree under the wrapper for a bot whose object and place resolve; key is the place's
    // select key (PINone when its unit template is missing). Null here.
    virtual BAPStatement* assembleInPlace(IBot* bot, AiHandle place, i32 key, bool sameVehicle);
    // The change-vehicle command for the place.
    static BAPStatement* makeChangeCommand(AiHandle place);

    std::unique_ptr<AiHandle[]> target;
    std::unique_ptr<u8[]> sameVehicle;

private:
    BAPStatement* makeDriveTree(IBot* bot, AiHandle place, const AiUnitEntry& own, const AiUnitEntry& other,
                                bool noPathfinding, u64 driveMask, f32 speed, i32 map) const;
    BAPStatement* makeOnFootTree(IBot* bot, AiHandle place, const AiUnitEntry& own, const AiUnitEntry& other,
                                 bool noPathfinding, u64 driveMask, f32 speed, i32 map) const;
};
} // namespace vesk::tyr3::ai
