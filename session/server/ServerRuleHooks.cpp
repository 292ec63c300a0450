#include "session/server/ServerRuleHooks.h"

#include "game/KVSpawnPoint.h"

namespace kv::session
{
namespace
{
ServerRuleHooks gStandIn;
ServerRuleHooks* gHooks = &gStandIn;
} // namespace

EntryPointSearch ServerRuleHooks::findEntryPoint(i32 team, const vesk::tyr3::Vec3& position, f32 radius, bool)
{
    return {kv::game::findEntryPointNear(position, team, radius), nullptr};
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
