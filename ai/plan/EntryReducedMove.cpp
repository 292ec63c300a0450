#include "ai/plan/EntryReducedMove.h"

#include "ai/AITemplatePlugIn.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BoatControl.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIInterfaces/MapPos.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "AIPlanInterpreter/PlaneControl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace reducedmove
{
constexpr f32 Pi = 3.14159265f;
// The least turn per update: 0.0025 of a quarter turn.
constexpr f32 MinTurn = 0.0025f * Pi / 2.0f;
// Below this distance a waypoint that a step overshoots is not stepped onto.
constexpr f32 NearWaypoint = 0.5f;
// A lying soldier lies this much below the standing height.
constexpr f32 LyingDrop = 0.5f;
// The light entries' share of maxSpeed.
constexpr f32 LightSpeedShare = 0.65f;

const InterpreterEntryLink mediumLink("MoveToMedium",
                                      [] { return (BAPInterpreterEntry*)new EntryMoveToMedium; });
const InterpreterEntryLink mediumBoatLink("MoveToMediumBoat",
                                          [] { return (BAPInterpreterEntry*)new EntryMoveToMediumBoat; });
const InterpreterEntryLink mediumSoldierLink("MoveToMediumSoldier", []
                                             { return (BAPInterpreterEntry*)new EntryMoveToMediumSoldier; });
const InterpreterEntryLink objectMediumLink("MoveToObjectMedium",
                                            [] { return (BAPInterpreterEntry*)new EntryMoveToObjectMedium; });
const InterpreterEntryLink
    objectMediumBoatLink("MoveToObjectMediumBoat",
                         [] { return (BAPInterpreterEntry*)new EntryMoveToObjectMediumBoat; });
const InterpreterEntryLink
    objectMediumSoldierLink("MoveToObjectMediumSoldier",
                            [] { return (BAPInterpreterEntry*)new EntryMoveToObjectMediumSoldier; });
const InterpreterEntryLink lightLink("MoveToLight",
                                     [] { return (BAPInterpreterEntry*)new EntryMoveToLight; });
const InterpreterEntryLink lightSoldierLink("MoveToLightSoldier",
                                            [] { return (BAPInterpreterEntry*)new EntryMoveToLightSoldier; });

Vec3 crossOf(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Zero when its squared length is below FLT_EPSILON.
Vec3 normalize3(const Vec3& v)
{
    const f32 q = v.lengthSquared();
    return q < FLT_EPSILON ? Vec3() : v * (1.0f / std::sqrt(q));
}

// The unit direction of d; on the waypoint itself (an arrival radius of 0) none.
Vec2 directionOf(const Vec2& d, f32 dist)
{
    return dist > 0.0f ? d * (1.0f / dist) : Vec2(0.0f, 0.0f);
}

f32 frameTime()
{
    IAIMainCore* core = aiMainCore();
    return core ? core->getFrameTime() : 0.0f;
}

// What the entries read of the object's Mobile plug-in; the plug-in's defaults without one.
struct MobileSettings
{
    f32 maxSpeed = 0.0f;
    f32 turnRadius = 0.0f;
    f32 lodHeight = 0.75f;
    i32 vehicleNumber = -1;
};

MobileSettings mobileSettingsOf(const AiUnit& unit)
{
    auto* mobile = instanceAs<AiMobileInstance>(unit.getInstance(AiPlugInType::Mobile));
    const MobilePlugIn* p = mobile ? mobile->getPlugIn() : nullptr;
    if (!p) return {};
    return {p->maxSpeed, p->turnRadius, p->lodHeight, p->vehicleNumber};
}

AiPhysicalInstance* physicalOf(const AiUnit& unit)
{
    return instanceAs<AiPhysicalInstance>(unit.getInstance(AiPlugInType::Physical));
}

void freezePhysics(const AiUnit& unit)
{
    AiPhysicalInstance* physical = physicalOf(unit);
    if (physical && physical->isPhysicsAwake()) physical->freezeForSide(unit.getSide());
}

// Speed factor of a soldier's pose: standing, crouching, lying; nothing else moves.
f32 poseSpeedShare(i32 pose)
{
    switch (pose)
    {
    case AiSoldierPoseStanding:
        return 1.0f;
    case AiSoldierPoseCrouching:
        return 0.5f;
    case AiSoldierPoseLying:
        return 0.25f;
    default:
        return 0.0f;
    }
}

f32 areaValueOf(IBot* bot)
{
    IAiWorld* world = aiWorld();
    return world ? world->getBotAreaValue(2, bot) : 0.0f;
}

struct Support
{
    f32 height = 0.0f;
    Vec3 normal{0.0f, 1.0f, 0.0f};
    f32 extent = 0.0f;
};

// What holds the bot's object up at (x, z): the ground or an object below it.
Support supportAt(IBot* bot, f32 x, f32 z)
{
    Support s;
    if (IAiWorld* world = aiWorld()) world->probeSupportBelow(bot, x, z, s.height, s.normal, s.extent);
    return s;
}

// The object and the parts every reduced-detail entry moves it by.
struct Moved
{
    AiUnitEntry* object = nullptr;
    AiUnit* unit = nullptr;
    MobileSettings mobile;
};

// A finish condition that holds ends the move (ok); then the bot's object, its physics frozen.
// False when the update is over (finished by the condition, or failed without an object).
bool startReducedMove(BAPAMoveToBase& move, IBot* bot, Moved& out, bool* ok, bool* finished)
{
    if (finishedByCondition(move.getFinishCondition(), bot, ok, finished)) return false;
    out.object = controlledObject(bot);
    out.unit = out.object ? out.object->getUnit() : nullptr;
    // Without its unit the object's transform cannot be written.
    if (!out.unit)
    {
        failMove(ok, finished);
        return false;
    }
    out.mobile = mobileSettingsOf(*out.unit);
    freezePhysics(*out.unit);
    return true;
}

void releaseInputs(ReducedMoveKind kind, IBot* bot)
{
    if (kind == ReducedMoveKind::LandVehicle) resetVehicleInputs(bot->getInputs(), true, false, false);
    if (kind == ReducedMoveKind::Soldier) infanteryResetControls(bot->getInputs(), true, false, false);
}

// Where the object heads in this update and where it ends up horizontally.
struct Step
{
    Vec3 heading; // unit, or zero: the object keeps its orientation
    Vec2 position;
    i32 pose = AiSoldierPoseNone;
};

// The turn-limited heading of a vehicle or boat toward dirN, its speed share k of maxSpeed.
// out: the step length.
Vec3 limitedHeading(const Mat4& m, const Vec2& dirN, const Vec2& d, const MobileSettings& mobile, f32 k,
                    f32& step)
{
    const Vec2 fwd = normalizeHorizontal(horizontalOf(m[2].xyz()));
    const f32 cosF = dirN.dot(fwd);
    const Vec2 side(fwd.y, -fwd.x);
    f32 a = std::acos(std::clamp(dirN.dot(side), -1.0f, 1.0f)) - Pi / 2.0f;
    // A waypoint straight behind counts as a half turn, taken at the limited rate like any other.
    if (cosF < 0.0f) a = a == 0.0f ? Pi : planSign(a) * Pi - a;
    const f32 speed = mobile.maxSpeed * m[1].y * std::max(cosF, 0.2f) * k;
    step = frameTime() * speed;
    const f32 maxTurn = std::max(step / std::max(mobile.turnRadius, 1.0f), MinTurn);
    if (maxTurn < 2.0f * Pi && std::fabs(a) > maxTurn)
    {
        const f32 t = planSign(a) * maxTurn;
        return {fwd.x * std::cos(t) - fwd.y * std::sin(t), 0.0f, fwd.y * std::cos(t) + fwd.x * std::sin(t)};
    }
    return {d.x, 0.0f, d.y};
}

// The soldier's wanted pose goes to the bot; answers the step of his current pose.
f32 soldierStep(BAPAMoveToBase& move, IBot* bot, const Moved& o, i32& pose)
{
    bot->requestPose(u32(chooseMovePose(move.poseParam, bot, areaValueOf(bot), o.object->getPosition())));
    pose = o.object->getPose();
    return frameTime() * o.mobile.maxSpeed * poseSpeedShare(pose);
}

// The move to a point: the position goes straight toward the waypoint while the heading turns
// at its limited rate; a waypoint within 0.5 that a step would overshoot is not stepped onto,
// the object edges 0.5 along its forward axis instead.
Step pointStep(ReducedMoveKind kind, BAPAMoveToBase& move, IBot* bot, const Moved& o, const Mat4& m,
               const Vec2& own, const Vec2& d, f32 dist)
{
    Step s;
    const Vec2 dirN = directionOf(d, dist);
    const Vec2 forward = horizontalOf(m[2].xyz());
    if (kind == ReducedMoveKind::Soldier)
    {
        const f32 step = soldierStep(move, bot, o, s.pose);
        if (step <= dist)
        {
            s.position = own + dirN * step;
            s.heading = Vec3(dirN.x, 0.0f, dirN.y);
        }
        else if (dist > NearWaypoint)
        {
            s.position = own + d;
            s.heading = Vec3(d.x, 0.0f, d.y);
        }
        else
        {
            s.position = own + forward * NearWaypoint;
            s.heading = m[2].xyz();
        }
        s.heading = normalize3(s.heading);
        return s;
    }
    f32 step = 0.0f;
    s.heading =
        normalize3(limitedHeading(m, dirN, d, o.mobile, kind == ReducedMoveKind::Boat ? 0.9f : 0.6f, step));
    if (dist >= step)
        s.position = own + dirN * step;
    else if (dist > NearWaypoint)
        s.position = own + d;
    else
        s.position = own + forward * NearWaypoint;
    return s;
}

// The move toward an object: vehicles and boats advance along the limited heading; a waypoint
// nearer than one step is reached in that update.
Step objectStep(ReducedMoveKind kind, BAPAMoveToObject& move, IBot* bot, const Moved& o, const Mat4& m,
                const Vec2& own, const Vec2& d, f32 dist)
{
    Step s;
    const Vec2 dirN = directionOf(d, dist);
    f32 step = 0.0f;
    if (kind == ReducedMoveKind::Soldier)
    {
        step = soldierStep(move, bot, o, s.pose);
        s.heading = Vec3(dirN.x, 0.0f, dirN.y);
        s.position = step <= dist ? own + dirN * step : own + d;
        return s;
    }
    s.heading = normalize3(limitedHeading(m, dirN, d, o.mobile, 0.6f, step));
    s.position = dist >= step ? own + Vec2(s.heading.x, s.heading.z) * step : own + d;
    return s;
}

// The rows right, up, forward of an object lying on a surface of normal n facing h.
void alignToNormal(Mat4& m, const Vec3& n, const Vec3& h)
{
    const Vec3 r = normalize3(crossOf(n, h));
    m[0] = Vec4(r, m[0].w);
    m[1] = Vec4(n, m[1].w);
    m[2] = Vec4(normalize3(crossOf(r, n)), m[2].w);
}

void upright(Mat4& m, const Vec3& right, const Vec3& forward)
{
    m[0] = Vec4(right, m[0].w);
    m[1] = Vec4(Vec3(0.0f, 1.0f, 0.0f), m[1].w);
    m[2] = Vec4(forward, m[2].w);
}

// A boat's height: floating lodHeight above water deep enough, else aground at half its box
// height. out: the ground normal; answers whether it floats.
bool boatHeight(const Moved& o, f32 x, f32 z, f32& y, Vec3& normal)
{
    IAiWorld* world = aiWorld();
    const f32 ground = world ? world->getGroundHeightAndNormal(x, z, normal) : 0.0f;
    const f32 water = world ? world->getWaterLevel(x, z) : 0.0f;
    if (water - o.mobile.lodHeight > ground)
    {
        y = water + o.mobile.lodHeight;
        return true;
    }
    AiPhysicalInstance* physical = physicalOf(*o.unit);
    const BoundingBox box = physical ? physical->getBoundingBox() : BoundingBox();
    y = ground + (box.max.y - box.min.y) * 0.5f;
    return false;
}

// A land vehicle's or soldier's height: lodHeight above its support, or sinking by its extent
// per update while it hangs more than twice its extent above it.
f32 groundHeight(IBot* bot, const Moved& o, f32 x, f32 z, Vec3& normal)
{
    const Support s = supportAt(bot, x, z);
    normal = s.normal;
    const f32 y0 = o.object->getPosition().y;
    return y0 > s.height && y0 - s.height > 2.0f * s.extent ? y0 - s.extent : s.height + o.mobile.lodHeight;
}

// Places the object at (x, z) on its ground or water, oriented along the step's heading; the
// previous orientation stays when there is no heading. objectBoat: the move-to-object boat forms
// its side axis from its previous forward axis, and aground keeps its previous heading.
Mat4 placedTransform(ReducedMoveKind kind, IBot* bot, const Moved& o, const Mat4& previous, const Step& s,
                     bool objectBoat)
{
    Mat4 m = previous;
    const Vec3 h = s.heading;
    const bool oriented = h.lengthSquared() > 0.0f;
    f32 y = 0.0f;
    Vec3 normal(0.0f, 1.0f, 0.0f);
    if (kind == ReducedMoveKind::Boat)
    {
        const Vec3 f0 = previous[2].xyz();
        const bool floating = boatHeight(o, s.position.x, s.position.y, y, normal);
        if (objectBoat)
        {
            // The side axis from the previous forward axis; aground the previous heading stays.
            if (floating && oriented) upright(m, Vec3(f0.z, 0.0f, -f0.x), h);
            if (!floating) alignToNormal(m, normal, f0);
        }
        else if (oriented)
        {
            if (floating)
                upright(m, Vec3(h.z, 0.0f, -h.x), h);
            else
                alignToNormal(m, normal, h);
        }
    }
    else
    {
        y = groundHeight(bot, o, s.position.x, s.position.y, normal);
        const bool lying = kind == ReducedMoveKind::Soldier && s.pose == AiSoldierPoseLying;
        if (lying) y -= LyingDrop;
        if (oriented)
        {
            if (kind == ReducedMoveKind::Soldier && !lying)
                upright(m, Vec3(h.z, 0.0f, -h.x), h);
            else
                alignToNormal(m, normal, h);
        }
    }
    m[3] = Vec4(Vec3(s.position.x, y, s.position.y), previous[3].w);
    return m;
}

// Steps the route and measures the way to the current waypoint; false when the update is
// over (no waypoint: finished; strictly within the arrival radius: the object stays).
bool wayToWaypoint(BAPAMoveToBase& move, IBot* bot, const Vec2& own, Vec2& d, f32& dist, bool* ok,
                   bool* finished)
{
    move.updatePath(bot, false);
    const Vec2* waypoint = move.getWaypoint(ok);
    if (!*ok || !waypoint)
    {
        *ok = false;
        *finished = true;
        return false;
    }
    d = *waypoint - own;
    dist = std::sqrt(d.lengthSquared());
    return dist >= move.getArrivalRadius();
}

// The light entries' common start; false when the update is over. way: toward the first
// waypoint of the bot's path, unit or zero; pos: the object's position.
bool startLightMove(BAPAMoveToBase* move, IBot* bot, Moved& o, Vec2& way, Vec3& pos, bool* ok, bool* finished)
{
    if (!startReducedMove(*move, bot, o, ok, finished)) return false;
    // No path yet: the bot waits for its route.
    if (bot->getRouteWaypointCount() == 0 || !bot->getRouteWaypoint(0))
    {
        *ok = true;
        *finished = false;
        return false;
    }
    pos = o.object->getPosition();
    way = normalizeHorizontal(mapPosToVec2(*bot->getRouteWaypoint(0)) - horizontalOf(pos));
    return true;
}

// Moves the object distance along way at its height above the ground, facing way; with no way
// it keeps its orientation.
void placeLight(IBot* bot, const Moved& o, const Vec3& pos, const Vec2& way, f32 distance, bool soldier)
{
    const Vec2 moved = horizontalOf(pos) + way * distance;
    const Support before = supportAt(bot, pos.x, pos.z);
    const Support after = supportAt(bot, moved.x, moved.y);
    Mat4 m = o.object->getTransform();
    if (way.lengthSquared() > 0.0f)
    {
        const Vec3 f(way.x, 0.0f, way.y);
        // Vehicles lean with the ground; the rows are not normalised.
        const Vec3 n = soldier ? Vec3(0.0f, 1.0f, 0.0f) : after.normal;
        const Vec3 r = crossOf(n, f);
        m[0] = Vec4(r, m[0].w);
        m[1] = Vec4(n, m[1].w);
        m[2] = Vec4(crossOf(r, n), m[2].w);
    }
    m[3] = Vec4(Vec3(moved.x, pos.y - before.height + after.height, moved.y), m[3].w);
    o.unit->setTransform(m, i32(bot->getSide()));
}
} // namespace reducedmove

bool EntryMoveToMediumBase::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    if (kind == ReducedMoveKind::LandVehicle) tracePlanPoint("AIPlanInterpreter\\EntryMoveToMedium", 89);
    if (kind == ReducedMoveKind::Boat) tracePlanPoint("AIPlanInterpreter\\EntryMoveToMediumBoat", 90);
    if (kind == ReducedMoveKind::Soldier) tracePlanPoint("AIPlanInterpreter\\EntryMoveToMediumSoldier", 77);
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    reducedmove::Moved o;
    if (!reducedmove::startReducedMove(*move, bot, o, ok, finished)) return true;
    if (kind == ReducedMoveKind::Boat)
    {
        bool stopped = false;
        stopBoat(bot, true, false, false, &stopped);
    }
    reducedmove::releaseInputs(kind, bot);
    const Vec3 p = o.unit->getPosition();
    const Vec2 own(p.x, p.z);
    Vec2 d;
    f32 dist = 0.0f;
    if (!reducedmove::wayToWaypoint(*move, bot, own, d, dist, ok, finished))
    {
        if (*ok) *finished = bot->isOnLastLeg();
        return true;
    }
    if (kind == ReducedMoveKind::Boat) o.unit->releaseFromSpawner();
    const Mat4 m = o.unit->getTransform();
    const reducedmove::Step s = reducedmove::pointStep(kind, *move, bot, o, m, own, d, dist);
    if (kind == ReducedMoveKind::Boat && move->usesPathFinding())
    {
        // A boat on a blocked cell of its search map moves only onto a free one.
        ISearchMapQueries* maps = searchMapQueries();
        const i32 map = o.mobile.vehicleNumber;
        if (maps && map >= 0 && !maps->isFree2D(u32(map), own) && !maps->isFree2D(u32(map), s.position))
            return true;
    }
    o.unit->setTransform(reducedmove::placedTransform(kind, bot, o, m, s, false), i32(bot->getSide()));
    move->driveState = 0;
    return true;
}

bool EntryMoveToObjectMediumBase::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    auto* move = statementAs<BAPAMoveToObject>(statement, ok, finished);
    if (!move) return false;
    reducedmove::Moved o;
    if (!reducedmove::startReducedMove(*move, bot, o, ok, finished)) return true;
    reducedmove::releaseInputs(kind, bot);
    // The object gone: the move is over, as a success.
    if (!lookupAiHandle(move->getTargetObjectHandle()))
    {
        *ok = true;
        *finished = true;
        return true;
    }
    const Vec3 p = o.object->getPosition();
    const Vec2 own(p.x, p.z);
    Vec2 d;
    f32 dist = 0.0f;
    // Arrival never finishes the move; it ends by its condition or its object.
    if (!reducedmove::wayToWaypoint(*move, bot, own, d, dist, ok, finished)) return true;
    const Mat4 m = o.unit->getTransform();
    const reducedmove::Step s = reducedmove::objectStep(kind, *move, bot, o, m, own, d, dist);
    o.unit->setTransform(reducedmove::placedTransform(kind, bot, o, m, s, true), i32(bot->getSide()));
    move->driveState = 0;
    return true;
}

bool EntryMoveToLightBase::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    if (soldier)
        tracePlanPoint("AIPlanInterpreter\\EntryMoveToLightSoldier", 76);
    else
        tracePlanPoint("AIPlanInterpreter\\EntryMoveToLight", 75);
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    reducedmove::Moved o;
    Vec2 way;
    Vec3 pos;
    if (!reducedmove::startLightMove(move, bot, o, way, pos, ok, finished)) return true;
    f32 speed = o.mobile.maxSpeed * reducedmove::LightSpeedShare;
    if (soldier)
    {
        // At this level the waiting events stand for the threat.
        const f32 events = f32(bot->getDangerEvents().size());
        const i32 wanted = chooseMovePose(move->poseParam, events, reducedmove::areaValueOf(bot), pos);
        *ok = infanteryPoseControl(bot->getInputs(), o.object->getPose(), wanted);
        speed = o.mobile.maxSpeed * reducedmove::poseSpeedShare(o.object->getPose());
    }
    reducedmove::placeLight(bot, o, pos, way, speed * reducedmove::frameTime(), soldier);
    move->driveState = 0;
    return true;
}
} // namespace vesk::tyr3::ai
