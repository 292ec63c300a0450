/*
 * Answers the server's rule questions from the game rules and the world's object manager until
 * other hooks are installed. Callers reach the current hooks through one file-wide pointer, which
 * setServerRuleHooks swaps and which is never null. The installed object is not owned here, so it
 * must stay alive until it has been replaced.
 */
#include "session/server/ServerRuleHooks.h"

#include "game/rules/ControlPoint.h"
#include "game/rules/VehicleEntry.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"

namespace kv::session
{
namespace
{
ServerRuleHooks gStandIn;
ServerRuleHooks* gHooks = &gStandIn;
} // namespace

EntryPointSearch ServerRuleHooks::findEntryPoint(i32 team, const vesk::tyr3::Vec3& position, f32 radius)
{
    using vesk::tyr3::world::IObject;
    // The second member stays null: this search reports no occupied vehicle.
    return {vesk::tyr3::queryInterfaceAs<IObject>(
                kv::game::findEntryPointNear(position, team, radius, kv::game::EntryModeDistance, nullptr)),
            nullptr};
}

EntryPointSearch ServerRuleHooks::findEntryPointForPlayer(i32 team, const vesk::tyr3::Vec3& position)
{
    // Starts as null so that the answer is defined even if the search leaves it unwritten.
    vesk::tyr3::world::IPlayerControlObject* occupied = nullptr;
    vesk::tyr3::world::IPlayerControlObject* vehicle =
        kv::game::findVehicleForPlayer(position, team, &occupied);
    using vesk::tyr3::world::IObject;
    return {vesk::tyr3::queryInterfaceAs<IObject>(vehicle), vesk::tyr3::queryInterfaceAs<IObject>(occupied)};
}

// Gives an empty list when there is no object manager or no list. Objects that are not a
// KVControlPoint are skipped, so positions here need not match the manager's list. A point without
// a template is kept, with spawn group -1.
std::vector<ControlPointState> ServerRuleHooks::controlPoints()
{
    std::vector<ControlPointState> points;
    vesk::tyr3::world::IObjectManager* m = vesk::tyr3::world::objectManager();
    const std::vector<vesk::tyr3::world::IObject*>* list = m ? m->getControlPoints() : nullptr;
    if (!list) return points;
    for (vesk::tyr3::world::IObject* o : *list)
        if (const kv::game::KVControlPoint* point = kv::game::KVControlPoint::from(o))
        {
            kv::game::ControlPointTemplate* t = point->getPointTemplate();
            points.push_back({point->getTeam(), t ? t->getSpawnGroupId() : -1});
        }
    return points;
}

void ServerRuleHooks::heldAreaValues(vesk::tyr3::u32& team1, vesk::tyr3::u32& team2)
{
    kv::game::sumTeamAreaValues(team1, team2);
}

bool ServerRuleHooks::grantsRemoteView(vesk::tyr3::world::IObject* vehicle)
{
    return kv::game::isArtilleryPosition(vehicle);
}

ServerRuleHooks& serverRuleHooks()
{
    return *gHooks;
}

ServerRuleHooks* setServerRuleHooks(ServerRuleHooks* hooks)
{
    ServerRuleHooks* previous = gHooks == &gStandIn ? nullptr : gHooks;
    gHooks = hooks ? hooks : &gStandIn;
    return previous;
}
} // namespace kv::session
