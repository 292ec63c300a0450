// The vehicle-change behaviours. Each full evaluation rates the places a bot could take with
// the vehicle-change rating (VehicleChangeRating.h) and, when a place other than the bot's
// own wins, hands it to the change builder (IChangePlanBuilder::setTarget), which takes the
// bot there.
//   "BBChange"              leave the vehicle, move to another place of it, or walk to a
//                           vehicle within 50 and board it;
//   "BBChangeLandingCraft"  the places of the bot's vehicle, and bailing out of a landing craft
//                           that reached a landing zone or tilts too far;
//   "BBChangeTeleport"      the places of the bot's vehicle, staying in a place the game just
//                           seated the bot in.
//
//   aiSettings.setVehicleBehaviour kv_soldier Change BBChange BBPChange 1 0 Flat Calm
//
// The per-bot value is the place the bot was last sent to (-1: none). A behaviour made without
// a change builder (its variant has none) is logged once and never runs: it scores 0.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"
#include "foundation/MathTypes.h"

#include <array>
#include <vector>

namespace vesk::tyr3::ai
{
class AiUnitEntry;
class IChangePlanBuilder;

// The search-map questions the change behaviours ask; the default answers through the
// search-map service (true without one or for an unused vehicle index).
class ChangeSearchMaps
{
public:
    virtual ~ChangeSearchMaps() = default;
    virtual bool isValidPosition(i32 map, const Vec2& p);
    virtual bool findValidPointOnLine(i32 map, const Vec2& from, const Vec2& to, Vec2& out);
    // The maps the behaviours ask; null restores the service.
    static void use(ChangeSearchMaps* maps);
    static ChangeSearchMaps& current();
};

// What the three behaviours share: the demand shares, the rating tables and the hand-over.
class ChangeBehaviour : public BehaviourBase
{
public:
    ChangeBehaviour(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                    const f32* transitionFactors, const char* name, i32 botCount);

    // The place the bot was last sent to; NoAiHandle for none.
    AiHandle getTarget(IBot* bot) const;

protected:
    // One evaluation's view of the bot.
    struct Context
    {
        explicit Context(IBot* bot);
        // Rates the place for the bot; otherPlace leaves the current entry out.
        f32 rate(AiUnitEntry* place, bool otherPlace) const;

        IBot* bot;
        i32 side;
        AiHandle h;
        AiUnitEntry* E;
        f32 moveShare = 0.5f, fireShare = 0.5f;
        std::array<f32, 6> threat{}, presence{};
    };

    // The order factor while the bot's order names this behaviour without objects; else 1.
    f32 orderFactorWithoutObjects(IBot* bot) const;
    // Records the place for the bot (the reselection flag tells a new place) and tells the
    // builder.
    void sendTo(IBot* bot, i32 i, AiHandle place, bool sameVehicle);
    void tellBuilder(IBot* bot, AiHandle place, bool sameVehicle);
    // Deactivates the plan and forgets the place; answers 0.
    f32 stay(IBot* bot, i32 i);

public:
    // The places of the bot's vehicle as the landing-craft and teleport behaviours rate them.
    struct PlaceFactors
    {
        f32 own, primary, other; // the place the bot holds, a primary, any other place
    };
    struct PlaceRating
    {
        AiUnitEntry* primary = nullptr; // the first candidate: the vehicle's primary place
        AiHandle bestHandle = NoAiHandle;
        f32 best = 0.0f;
        f32 current = 0.0f; // the total of the place the bot holds
    };

protected:
    // Rates the primary place of the bot's vehicle and its secondaries with the factors of
    // the table's row for the bot's place (radio and order factors applied). firstIsBest:
    // the primary's total starts the best (else 0.0 with the bot's own place);
    // orderOnOthers: the order factor only for places the bot does not hold. False when the
    // primary does not resolve.
    bool rateVehiclePlaces(IBot* bot, const Context& c, const PlaceFactors (&table)[5], bool firstIsBest,
                           bool orderOnOthers, PlaceRating& out) const;
    // The bot stays out of any place change: the builder gets the place with a false flag
    // and the bot's target is forgotten.
    f32 leavePlaces(IBot* bot, i32 i, AiHandle place, f32 score);

    // The builder as a change builder; null without one.
    IChangePlanBuilder* changer = nullptr;
};

class BBChange final : public ChangeBehaviour
{
public:
    static constexpr const char* TypeName = "BBChange";
    BBChange(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
             const f32* transitionFactors, i32 botCount = botCountFromSettings());
    f32 think(IBot* bot, bool evaluate, f32 weight) override;

private:
    f32 hold(IBot* bot, i32 i);
    f32 cheapUpdate(IBot* bot, i32 i, const Context& c, f32 weight);
    std::vector<AiHandle> candidates;
};

class BBChangeLandingCraft final : public ChangeBehaviour
{
public:
    static constexpr const char* TypeName = "BBChangeLandingCraft";
    BBChangeLandingCraft(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                         const f32* transitionFactors, i32 botCount = botCountFromSettings());
    f32 think(IBot* bot, bool evaluate, f32 weight) override;
};

class BBChangeTeleport final : public ChangeBehaviour
{
public:
    static constexpr const char* TypeName = "BBChangeTeleport";
    BBChangeTeleport(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                     const f32* transitionFactors, i32 botCount = botCountFromSettings());
    f32 think(IBot* bot, bool evaluate, f32 weight) override;
};
} // namespace vesk::tyr3::ai
