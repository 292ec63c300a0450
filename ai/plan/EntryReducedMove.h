// The move entries of bots below full detail. They drive nothing through inputs and physics:
// at every update they freeze the object's physics node, release its drive inputs, move it a
// frame's worth along its way, put it on the ground or the water and write its transform.
//
//   medium, MoveTo          "MoveToMedium" (land vehicles), "MoveToMediumBoat", "MoveToMediumSoldier":
//                           toward the action's current waypoint with a turn-limited heading;
//                           arrival at the last waypoint finishes the move
//   medium, MoveToObject    "MoveToObjectMedium", "MoveToObjectMediumBoat",
//                           "MoveToObjectMediumSoldier": the same along the limited heading;
//                           arrival never finishes, the object gone finishes it (ok)
//   light, MoveTo           "MoveToLight", "MoveToLightSoldier": toward the first waypoint of
//                           the bot's path, facing it at once, keeping the height above ground
//
// A waypoint on the object's own position gives no heading: the object keeps its orientation.
// The full-detail entries wake the physics again when the bot comes back to full detail.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
// What kind of object a reduced-detail entry moves.
enum class ReducedMoveKind
{
    LandVehicle,
    Boat,
    Soldier,
};

class EntryMoveToMediumBase : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveTo; }

protected:
    explicit EntryMoveToMediumBase(ReducedMoveKind kind) : kind(kind) {}

private:
    ReducedMoveKind kind;
};

class EntryMoveToMedium final : public EntryMoveToMediumBase
{
public:
    EntryMoveToMedium() : EntryMoveToMediumBase(ReducedMoveKind::LandVehicle) {}
};

class EntryMoveToMediumBoat final : public EntryMoveToMediumBase
{
public:
    EntryMoveToMediumBoat() : EntryMoveToMediumBase(ReducedMoveKind::Boat) {}
};

class EntryMoveToMediumSoldier final : public EntryMoveToMediumBase
{
public:
    EntryMoveToMediumSoldier() : EntryMoveToMediumBase(ReducedMoveKind::Soldier) {}
};

class EntryMoveToObjectMediumBase : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveToObject; }

protected:
    explicit EntryMoveToObjectMediumBase(ReducedMoveKind kind) : kind(kind) {}

private:
    ReducedMoveKind kind;
};

class EntryMoveToObjectMedium final : public EntryMoveToObjectMediumBase
{
public:
    EntryMoveToObjectMedium() : EntryMoveToObjectMediumBase(ReducedMoveKind::LandVehicle) {}
};

class EntryMoveToObjectMediumBoat final : public EntryMoveToObjectMediumBase
{
public:
    EntryMoveToObjectMediumBoat() : EntryMoveToObjectMediumBase(ReducedMoveKind::Boat) {}
};

class EntryMoveToObjectMediumSoldier final : public EntryMoveToObjectMediumBase
{
public:
    EntryMoveToObjectMediumSoldier() : EntryMoveToObjectMediumBase(ReducedMoveKind::Soldier) {}
};

class EntryMoveToLightBase : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTMoveTo; }

protected:
    explicit EntryMoveToLightBase(bool soldier) : soldier(soldier) {}

private:
    bool soldier;
};

class EntryMoveToLight final : public EntryMoveToLightBase
{
public:
    EntryMoveToLight() : EntryMoveToLightBase(false) {}
};

// Steers the soldier's pose through the pose inputs and moves at his pose's speed, upright.
class EntryMoveToLightSoldier final : public EntryMoveToLightBase
{
public:
    EntryMoveToLightSoldier() : EntryMoveToLightBase(true) {}
};
} // namespace vesk::tyr3::ai
